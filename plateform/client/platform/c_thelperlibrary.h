#pragma once
#include <QString>
#include <QtGlobal>

class QLibrary;

// The maker's helper library "NoluW10": display scale of a window and pointer details of
// a native pointer message. It is loaded by name on first need; a failed load is tried
// again on the next call. Without it the scale is 100 and no pointer details exist.
class C_THelperLibrary
{
public:
    static constexpr int kDefaultScale = 100;
    static constexpr int kMinScale = 25;
    static constexpr int kMaxScale = 800;

    // Scale of the window in percent.
    static int GetWindowDPIScale(quintptr nativeWindow);
    // Forwards the native message and the five result places (message code, pointer type,
    // pen flags, x, y) to the library; 0 when the library or its export is missing.
    static int GetPointerInfos(void* nativeMessage, quint32* messageCode, quint32* pointerType,
                               quint32* penFlags, qint32* x, qint32* y);
    // Whether the library loads and has its GetPointerInfos export: one load attempt.
    static bool HasPointerInfos();
    // Unloads the library when loaded; called once at shutdown.
    static void FreeHelperLibrary();

    // The library's answer when it is a plausible scale, else 100.
    static int AcceptedScale(int answer);
    // The library's scale export is only trusted on systems newer than Windows 8; every
    // system this program runs on here counts as newer.
    static bool IsNewerThanWindows8();
    static bool IsLoaded();
    // Loads the library under another name or path than "NoluW10" (empty: that one). The
    // GUI thread's; takes effect on the next load.
    static void SetLibraryName(const QString& name);

private:
    static QLibrary* Load();
};
