/*
 * Calls two functions of an optional native library that is looked up at run time, and falls back
 * to fixed answers when the library or a function is missing. The calls that need the library go
 * through Load, which keeps one QLibrary in g_library until FreeHelperLibrary drops it. Functions
 * are resolved again on every call, so no function pointer is left over after unloading.
 */
#include "c_thelperlibrary.h"

#include <QLibrary>

namespace {
using DPIScaleFunction = int (*)(void* window);
using PointerInfosFunction = int (*)(void* message, quint32* messageCode, quint32* pointerType,
                                     quint32* penFlags, qint32* x, qint32* y);

// Used from the GUI thread only: no lock. Null before the first load and after unloading.
QLibrary* g_library = nullptr;
QString g_libraryName;  // empty: the maker's name
}

void C_THelperLibrary::SetLibraryName(const QString& name)
{
    g_libraryName = name;
}

// Only a successful load is remembered. While one is held, a name given to SetLibraryName has no
// effect until FreeHelperLibrary has run.
QLibrary* C_THelperLibrary::Load()
{
    if (g_library) return g_library;
    auto* library = new QLibrary(g_libraryName.isEmpty() ? QStringLiteral("NoluW10") : g_libraryName);
    if (!library->load()) {
        // Forgotten, so the next call tries again.
        delete library;
        return nullptr;
    }
    g_library = library;
    return g_library;
}

// Both limits are included: 25 and 800 pass unchanged, while 24, 801, 0 and negative answers
// become 100.
int C_THelperLibrary::AcceptedScale(int answer)
{
    return (answer >= kMinScale && answer <= kMaxScale) ? answer : kDefaultScale;
}

bool C_THelperLibrary::IsNewerThanWindows8()
{
    return true;
}

int C_THelperLibrary::GetWindowDPIScale(quintptr nativeWindow)
{
    if (!IsNewerThanWindows8()) return kDefaultScale;
    QLibrary* library = Load();
    if (!library) return kDefaultScale;
    // The cast is unchecked: the alias must match the export's real signature, or the call itself
    // is undefined.
    auto function = reinterpret_cast<DPIScaleFunction>(library->resolve("GetDPIScaleFactor"));
    if (!function) return kDefaultScale;
    return AcceptedScale(function(reinterpret_cast<void*>(nativeWindow)));
}

// When 0 is returned for a missing library or export, the five result places have not been
// written.
int C_THelperLibrary::GetPointerInfos(void* nativeMessage, quint32* messageCode, quint32* pointerType,
                                      quint32* penFlags, qint32* x, qint32* y)
{
    QLibrary* library = Load();
    if (!library) return 0;
    auto function = reinterpret_cast<PointerInfosFunction>(library->resolve("GetPointerInfos"));
    if (!function) return 0;
    return function(nativeMessage, messageCode, pointerType, penFlags, x, y);
}

bool C_THelperLibrary::HasPointerInfos()
{
    QLibrary* library = Load();
    return library && library->resolve("GetPointerInfos");
}

void C_THelperLibrary::FreeHelperLibrary()
{
    if (!g_library) return;
    // Deleting a QLibrary does not unload it, so the unload has to be explicit. Clearing the
    // pointer afterwards lets a later call load the library afresh.
    g_library->unload();
    delete g_library;
    g_library = nullptr;
}

bool C_THelperLibrary::IsLoaded()
{
    return g_library != nullptr;
}
