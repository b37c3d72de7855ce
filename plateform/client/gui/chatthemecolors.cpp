/*
 * Holds the current chat colours in one table that starts from compiled-in defaults and changes
 * through Set or SetNamed. A second, constant table pairs each placeholder with its default, and
 * an E_TColor value is the index into both. SetNamed finds that index by searching for the
 * placeholder; the other methods check the one they are given.
 */
#include "chatthemecolors.h"

#include <array>

namespace {
struct S_TEntry
{
    const char* m_placeholder;
    QRgb m_default;
};

// The rows follow the order of E_TColor: a row out of place would give a colour the placeholder
// and default of another.
constexpr std::array<S_TEntry, ChatThemeColors::COLOR_COUNT> kChatColourEntries{{
    {"@CHAT_COLOR_ME_FG@", qRgb(2, 149, 244)},
    {"@CHAT_COLOR_ME_BG@", qRgb(255, 255, 255)},
    {"@CHAT_COLOR_OTHER_FG@", qRgb(242, 142, 2)},
    {"@CHAT_COLOR_OTHER_BG@", qRgb(255, 255, 255)},
    {"@CHAT_COLOR_NOTIFICATION@", qRgb(255, 255, 255)},
    {"@CHAT_COLOR_NOTIFICATION_BG@", qRgb(37, 53, 74)},
    {"@CHAT_COLOR_NOTIF_HIGHLIGHTED@", qRgb(179, 23, 23)},
    {"@CHAT_COLOR_NOTIFIER_TXT@", qRgb(255, 255, 255)},
}};

std::array<QColor, ChatThemeColors::COLOR_COUNT>& ChatColourTable()
{
    // Filled on first use, so even a call made during static initialisation finds the defaults.
    static std::array<QColor, ChatThemeColors::COLOR_COUNT> table = [] {
        std::array<QColor, ChatThemeColors::COLOR_COUNT> t;
        for (int i = 0; i < ChatThemeColors::COLOR_COUNT; ++i) t[i] = QColor(kChatColourEntries[i].m_default);
        return t;
    }();
    return table;
}

// Rejects COLOR_COUNT too, which is an enum value but has no row; the getters then return an
// invalid colour or a null string.
bool ValidChatColour(ChatThemeColors::E_TColor which) { return which >= 0 && which < ChatThemeColors::COLOR_COUNT; }
}  // namespace

QColor ChatThemeColors::Get(E_TColor which) { return ValidChatColour(which) ? ChatColourTable()[which] : QColor(); }

void ChatThemeColors::Set(E_TColor which, const QColor& colour)
{
    if (ValidChatColour(which)) ChatColourTable()[which] = colour;
}

QString ChatThemeColors::Placeholder(E_TColor which)
{
    return ValidChatColour(which) ? QString::fromLatin1(kChatColourEntries[which].m_placeholder) : QString();
}

QColor ChatThemeColors::Default(E_TColor which) { return ValidChatColour(which) ? QColor(kChatColourEntries[which].m_default) : QColor(); }

bool ChatThemeColors::SetNamed(const QString& placeholder, const QString& colourName)
{
    for (int i = 0; i < COLOR_COUNT; ++i) {
        if (placeholder == QLatin1String(kChatColourEntries[i].m_placeholder)) {
            // A theme value that names no colour keeps the colour there was.
            if (!QColor::isValidColor(colourName)) return false;
            ChatColourTable()[i].setNamedColor(colourName);
            return true;
        }
    }
    return false;
}
