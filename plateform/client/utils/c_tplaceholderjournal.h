#pragma once
#include <QString>
#include <QStringList>

// One process-wide record of the calls that reach the stand-ins of managers whose
// subsystems are built later. Entries read "Class::Method" or "Class::Method(a,b)";
// a destruction reads "Class::~Class". Any thread may record.
class C_TPlaceholderJournal
{
public:
    static void Record(const QString& entry);
    static QStringList Entries();
    static void Clear();

    // "true" / "false", as entries write booleans.
    static QString Bool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
};
