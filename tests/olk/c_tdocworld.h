#pragma once
// The world of the document classes' tests: the script-object world (controller, managers,
// renderer view, the local user 0x1a2b at slot 0 on a recording channel 0) running the
// "DocFixture" package in place of "Main", with the recording window attached and the clock
// fixed at 2024-05-03 14:07 local time. Script notes: OLK.Test.Note and note(...) both land in
// Notes().
#include "c_tsynchobjectworld.h"

#include "c_trecordingadmingui.h"
#include "c_ttestclock.h"
#include "i_tpackagemanager.h"
#include "slb.h"
#include "tscriptbundles.h"
#include "tscriptnotes.h"
#include "tsystemutils.h"

#include <QDateTime>

class C_TDocWorld : public C_TSynchObjectWorld
{
protected:
    static qint64 DocTimeMs() { return QDateTime(QDate(2024, 5, 3), QTime(14, 7), Qt::LocalTime).toMSecsSinceEpoch(); }

    void SetUp() override
    {
        C_TSynchObjectWorld::SetUp();
        if (HasFatalFailure()) return;
        // Before the package's state is made: the state takes the natives registered by then.
        OLK::setFunction("Test::Note", &TestSupport::ScriptNote);
        // "Main" gives way to the fixture, put in place after "Main" loaded: each load of
        // "Main" removes the package bundles.
        I_TPackageManager::Get()->StopPackage();
        const QString bundle = QStringLiteral("Packages/DocFixture.dat");
        ASSERT_TRUE(TestSupport::InstallTestBundle(QStringLiteral("DocFixture.dat"), bundle));
        ASSERT_TRUE(RegisterResourceFile(GetAppDataLocation() + bundle));
        ASSERT_TRUE(m_main->LoadPackage(QStringLiteral("DocFixture")));
        ASSERT_NE(State(), nullptr);
        ASSERT_EQ(PackageScript::InstallNotes(), QString());
        m_gui.m_windowSize = QSize(800, 600);
        m_main->AttachGUI(&m_gui, nullptr, false);
        m_gui.m_calls.clear();
        m_channel.Channel().ClearSent();
        TestSupport::ScriptNotes().clear();
        TakeEvents();
        Log();
    }
    void TearDown() override
    {
        m_main->DetachGUI(&m_gui);
        C_TSynchObjectWorld::TearDown();
    }
    // The notes of both kinds since the last call.
    static QStringList Notes()
    {
        QStringList notes = TestSupport::ScriptNotes();
        TestSupport::ScriptNotes().clear();
        return notes + TakeNotes();
    }

    C_TScopedTestClock m_clock{DocTimeMs()};
    C_TRecordingAdminGUI m_gui;
};
