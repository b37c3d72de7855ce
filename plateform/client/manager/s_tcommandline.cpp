#include "s_tcommandline.h"

namespace {
// The scheme is the application name with "_" and " " turned into "-".
const QString kScheme = QStringLiteral("Qellan");
// Longer arguments cannot travel in a hand-over text of 255 characters.
constexpr int kMaxArgumentLength = 255;

bool IsProductUrl(const QString& argument)
{
    return argument.startsWith(kScheme + QStringLiteral("://?"), Qt::CaseInsensitive)
           || argument.startsWith(kScheme + QStringLiteral(":///?"), Qt::CaseInsensitive);
}

// A key found after the start yields the text behind it up to the next "&" (or the end);
// a missing key leaves the value as it was. No percent-decoding.
void ReadKey(const QString& url, const QString& key, QString& value)
{
    const int at = url.indexOf(key);
    if (at <= 0) return;
    const int start = at + key.size();
    const int amp = url.indexOf(QLatin1Char('&'), at);
    value = amp < 0 ? url.mid(start) : url.mid(start, amp - start);
}
}  // namespace

S_TCommandLine S_TCommandLine::Parse(const QList<QByteArray>& arguments)
{
    S_TCommandLine line;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString argument = QString::fromUtf8(arguments[i]);
        if (argument == QLatin1String("/restart")) {
            line.restart = true;
            continue;
        }
        if (argument == QLatin1String("/hide")) {
            line.hide = true;
            continue;
        }
        if (argument == QLatin1String("/maximize")) {
            line.maximize = true;
            continue;
        }
        if (i == 0 || !line.filePath.isEmpty() || argument.size() > kMaxArgumentLength) continue;
        if (IsProductUrl(argument)) {
            ReadKey(argument, QStringLiteral("auth_token="), line.authToken);
            ReadKey(argument, QStringLiteral("link="), line.link);
            ReadKey(argument, QStringLiteral("code="), line.code);
            ReadKey(argument, QStringLiteral("privatepackage="), line.privatePackage);
            continue;
        }
        line.filePath = argument;
        line.filePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    return line;
}
