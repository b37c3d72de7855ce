/*
 * Hands out the one desktop object through which links are opened and programs started; Get reads
 * an atomic pointer on every call, so what Set stores takes over from the next Get on, whichever
 * thread asks.
 */
#include "c_tdesktop.h"

#include <QDesktopServices>
#include <QProcess>
#include <atomic>

namespace {
class C_TSystemDesktop final : public I_TDesktop
{
public:
    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    bool StartDetached(const QString& program, const QStringList& arguments) override
    {
        // True means only that the program was started: it runs on by itself and its exit code is
        // not seen here.
        return QProcess::startDetached(program, arguments);
    }
    // The installers the back end offers are built for another system: none runs here.
    bool CanRunUpgradeInstaller() override { return false; }
};

std::atomic<I_TDesktop*> g_desktop{nullptr};
}

I_TDesktop* C_TDesktop::Get()
{
    static C_TSystemDesktop system;
    I_TDesktop* desktop = g_desktop.load();
    return desktop ? desktop : &system;
}

void C_TDesktop::Set(I_TDesktop* desktop)
{
    g_desktop.store(desktop);
}
