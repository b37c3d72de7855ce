#pragma once
#include "slb_typeid.h"

#include <QCursor>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <array>
#include <optional>

class C_OLKBitmap;

// The script class "Hand": the table's mouse pointer, one picture per (mode, state) with an
// optional colour icon (the user's colour mark) stamped on every picture and overlay icons
// stamped on the applied pointer on demand. Choosing a mode, state or overlay sets the
// application's override pointer at once (taking the last one off its stack first); the mode
// also switches the display's delete, acquire and delete-link click tools. The script value
// owns the hand; native code keeps no reference to one. GUI thread only.
class C_OLKHand
{
public:
    static constexpr int kFirstMode = 1;
    static constexpr int kModeCount = 10;

    C_OLKHand() = default;

    void SetColorIcon(C_OLKBitmap* bitmap, int x, int y);
    void SetIconForMode(int mode, C_OLKBitmap* bitmap, int hotX, int hotY);
    void AddStateInMode(int mode, int state, C_OLKBitmap* bitmap, int hotX, int hotY);
    void AddOverlayIcon(int id, C_OLKBitmap* bitmap, int x, int y);
    // An invalid mode falls back to mode 1; state and overlay go back to 0.
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    void SetState(int state);
    int GetState() const { return m_state; }
    // The current id again changes nothing.
    void SetOverlay(int id);
    int GetOverlay() const { return m_overlay; }

    // The stored pointer of (mode, state); null when there is none.
    const QCursor* GetCursor(int mode, int state) const;

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    struct S_Icon
    {
        QPoint m_offset;
        QPixmap m_picture;
    };

    // The bitmap's picture, or nothing with the context's script-error line.
    static std::optional<QPixmap> Picture(C_OLKBitmap* bitmap, const QString& context);
    // Draws the icon centred on the point plus its offset, growing the canvas by the icon's
    // size when the icon passes its right or bottom edge.
    static void Stamp(QPixmap& canvas, const QPoint& at, const S_Icon& icon);
    void AddPointer(const char* method, int mode, int state, C_OLKBitmap* bitmap, int hotX, int hotY,
                    const QString& context);
    void Apply();
    static int DisplayScale();

    int m_mode = kFirstMode;
    int m_state = 0;
    int m_overlay = 0;
    std::array<QMap<int, QCursor>, kModeCount> m_cursors;  // by mode - 1, then state
    QMap<int, S_Icon> m_overlays;
    std::optional<S_Icon> m_colorIcon;
};
OLK_TYPE_NAME(C_OLKHand, "class C_OLKHand")
