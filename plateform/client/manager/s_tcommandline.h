#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// What the program's command line asks for: three start flags, and the values a first
// instance uses itself and a second one hands over to the running instance.
struct S_TCommandLine
{
    bool restart = false;   // "/restart"
    bool hide = false;      // "/hide"
    bool maximize = false;  // "/maximize"
    QString filePath;       // the first plain argument, with "/" separators
    QString link;           // URL value "link="
    QString code;           // URL value "code="
    QString privatePackage; // URL value "privatepackage="
    QString authToken;      // URL value "auth_token="

    // Reads every argument in order, the program's own path included. Arguments are UTF-8
    // (invalid bytes become replacement characters); unknown ones are ignored silently.
    static S_TCommandLine Parse(const QList<QByteArray>& arguments);
};
