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
        return QProcess::startDetached(program, arguments);
    }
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
