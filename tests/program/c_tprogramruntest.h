#pragma once
#include "c_tprogramrunner.h"
#include "c_ttempfoldertest.h"

#include <QString>

#include <memory>

// A case that runs the client program in a HOME of its own and waits for its start to end.
class C_TProgramRunTest : public C_TTempFolderTest
{
protected:
    static constexpr char kStartEnd[] = "--------------C_TMain::Start() End ------------------------";

    void SetUp() override
    {
        C_TTempFolderTest::SetUp();
        m_runner = std::make_unique<C_TProgramRunner>(m_root);
    }
    // The installed script-library bundle.
    QString Installed() const { return m_runner->UserDataFolder() + QStringLiteral("nlolk.dat"); }
    // Starts the program and waits until its start is over; the run's index.
    int StartRunning()
    {
        const int index = m_runner->Start();
        EXPECT_TRUE(m_runner->WaitForLaunchLine(1, kStartEnd)) << m_runner->ReadLog().toStdString();
        return index;
    }

    std::unique_ptr<C_TProgramRunner> m_runner;
};
