#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>

// The desktop's handlers (browser, file manager, detached programs) behind one seam,
// so tests record what would be opened instead of opening it.
class I_TDesktop
{
public:
    virtual ~I_TDesktop() = default;
    virtual bool OpenUrl(const QUrl& url) = 0;
    virtual bool StartDetached(const QString& program, const QStringList& arguments) = 0;
    // Whether a downloaded upgrade installer can be started on this system at all.
    virtual bool CanRunUpgradeInstaller() = 0;
};
