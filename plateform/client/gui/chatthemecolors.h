#pragma once
#include <QColor>
#include <QString>

// The process-wide chat colours. Each is known by the theme placeholder whose value replaces
// it when a theme loads; the chat panels and notifications read them when they paint. GUI
// thread only.
class ChatThemeColors
{
public:
    enum E_TColor
    {
        ME_FG = 0,
        ME_BG,
        OTHER_FG,
        OTHER_BG,
        NOTIFICATION,
        NOTIFICATION_BG,
        NOTIF_HIGHLIGHTED,
        NOTIFIER_TXT,
        COLOR_COUNT
    };

    static QColor Get(E_TColor which);
    static void Set(E_TColor which, const QColor& colour);
    // The placeholder that names a colour ("@CHAT_COLOR_ME_FG@", ...).
    static QString Placeholder(E_TColor which);
    // The theme step: the colour of that placeholder takes the colour name (as
    // QColor::setNamedColor reads it). False, and nothing changes, for a placeholder that
    // names no chat colour or a name that is no colour.
    static bool SetNamed(const QString& placeholder, const QString& colourName);
    static QColor Default(E_TColor which);
};
