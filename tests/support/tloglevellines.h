#pragma once
#include "testsupport.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace TestLogLines {
// The lines logged since the last call as "LEVEL text", without launch counter and time
// stamp; a text may span several lines (stack texts, dumps). A line of another form is kept
// whole.
inline QStringList TakeLevelAndText()
{
    static const QRegularExpression format(QStringLiteral(
        "^(?:\\[\\d+\\] )?\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} <([A-Z0-9]+)> (.*)\\r\\n$"),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    for (const QString& line : TestSupport::TakeLogLines()) {
        const QRegularExpressionMatch match = format.match(line);
        out << (match.hasMatch() ? match.captured(1) + QLatin1Char(' ') + match.captured(2) : line);
    }
    return out;
}
}  // namespace TestLogLines
