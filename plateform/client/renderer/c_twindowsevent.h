#pragma once
#include <QAbstractNativeEventFilter>
#include <QtGlobal>

// Pen and eraser contact from the native messages, through the helper library's
// GetPointerInfos, as StylusDetect script events while a table runs. The library is asked for
// once, at the first native message: without it (as on Linux) the filter stays off for the
// process and costs one test per message. Every message goes on to Qt.
class C_TWindowsEvent : public QAbstractNativeEventFilter
{
public:
    Q_DISABLE_COPY(C_TWindowsEvent)
    static constexpr quint32 kPointerDown = 0x246;
    static constexpr quint32 kPointerUp = 0x247;
    static constexpr quint32 kPointerTypePen = 3;
    static constexpr quint32 kPenFlagEraser = 0x4;

    C_TWindowsEvent() = default;
    ~C_TWindowsEvent() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    // Tests make the native filter ask for the helper library again, as a new process would.
    friend class C_TInputProbe;

    enum E_Library { kNotAsked, kAbsent, kPresent };
    // Process-wide, as the library handle is. GUI thread only.
    static inline E_Library s_library = kNotAsked;
};
