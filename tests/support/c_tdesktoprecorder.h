#pragma once
#include "c_tdesktop.h"

#include <QList>
#include <QPair>

// Records what the program would open or start; installed for one scope.
class C_TDesktopRecorder final : public I_TDesktop
{
public:
    C_TDesktopRecorder() { C_TDesktop::Set(this); }
    ~C_TDesktopRecorder() override { C_TDesktop::Set(nullptr); }

    bool OpenUrl(const QUrl& url) override
    {
        m_urls << url;
        return m_answer;
    }
    bool StartDetached(const QString& program, const QStringList& arguments) override
    {
        m_started << qMakePair(program, arguments);
        return m_answer;
    }
    // No, as on this system, unless the test says otherwise.
    bool CanRunUpgradeInstaller() override { return m_canRunInstaller; }

    void SetAnswer(bool answer) { m_answer = answer; }
    void SetCanRunInstaller(bool can) { m_canRunInstaller = can; }
    QList<QUrl> m_urls;
    QList<QPair<QString, QStringList>> m_started;

private:
    bool m_answer = true;
    bool m_canRunInstaller = false;
};
