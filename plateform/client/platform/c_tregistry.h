#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The few registry values the program reads and writes, kept in settings files: the current
// user's hive is the user settings "Qellan"/"registry", the machine's hive is "registry.conf"
// in the machine-wide folder. A key path keeps its Windows form ("SOFTWARE\\Qellan\\box");
// its group is the path with "/" for "\\" and without ".exe".
class C_TRegistry
{
public:
    enum E_Hive { kCurrentUser, kLocalMachine };

    static QString GroupOf(const QString& keyPath);
    // The file that holds the hive; "" for the machine's hive without a machine-wide folder.
    static QString HiveFile(E_Hive hive);

    // The key opens for reading: its group holds at least one value.
    static bool KeyExists(E_Hive hive, const QString& keyPath);
    // A value's bytes as text (UTF-8; a number as its decimal text) up to the first zero byte;
    // present is false when the value is missing or has no single text (a list, a group).
    static QByteArray ReadText(E_Hive hive, const QString& keyPath, const QString& name, bool* present = nullptr);
    // Writes the values in order and syncs the hive file; true only when it was written
    // without an error, so a user who may not write the machine's hive is refused here.
    static bool WriteValues(E_Hive hive, const QString& keyPath, const QList<QPair<QString, QVariant>>& values);

private:
    C_TRegistry() = delete;
};
