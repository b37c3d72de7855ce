#pragma once
// A controller driven in-process: fake clock, recording GUI, call trace, the test script
// bundle. Every case starts with a fresh controller: the fixture ends the one the case made
// (TestSupport::EndController), so a file's cases can share a process.
#include "taudioengine.h"
#include "c_tbackendpeer.h"
#include "c_tcalltracerecorder.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_trecordingadmingui.h"
#include "c_ttestanswers.h"
#include "c_ttestclock.h"
#include "tcontrollerreset.h"
#include "testsupport.h"
#include "tscriptbundles.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

class C_TControllerTest : public ::testing::Test
{
protected:
    // "Main" starts for real from the test script bundle in the test HOME.
    C_TControllerTest()
    {
        TestSupport::MarkHome();
        TestSupport::InstallTestScriptBundle();
    }
    // After the derived fixtures' members, which may hold the controller's objects, are gone.
    ~C_TControllerTest() override { TestSupport::EndController(); }

    // "LEVEL text" for each log line, e.g. "LOG2 C_TMain::Init() > new C_TDropfile()". WebRTC's
    // own messages are left out: the audio engine's threads write them at their own pace.
    static QStringList LevelAndText(const QStringList& lines)
    {
        static const QRegularExpression format(QStringLiteral(
            "^(?:\\[\\d+\\] )?\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} <([A-Z0-9]+)> (.*)\\r\\n$"));
        QStringList out;
        for (const QString& line : lines) {
            if (line.contains(QLatin1String(" <WEBRTC> "))) continue;
            const QRegularExpressionMatch match = format.match(line);
            out << (match.hasMatch() ? match.captured(1) + QLatin1Char(' ') + match.captured(2)
                                     : QStringLiteral("<unparsed> ") + line);
        }
        return out;
    }

    // The audio engine logs on its own thread: what it was asked before is in.
    static QStringList TakeLog()
    {
        TestSupport::SyncAudioEngine();
        return LevelAndText(TestSupport::TakeLogLines());
    }

    // Log-0.txt as written so far; the only record left once the controller shut its log.
    static QStringList LogFileLines()
    {
        QFile file(C_TPathManager::GetInstance()->GetUserDataFolder() + QStringLiteral("Log/Log-0.txt"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) lines << QString::fromUtf8(line) + QLatin1Char('\n');
        return LevelAndText(lines);
    }

    void CreateAndInit()
    {
        m_main = C_TMain::Create();
        m_main->Init();
    }

    // The start state main hands over, then the 100 ms until the window's first Start.
    void Attach(bool showMainWindow = true, bool maximise = false, bool notRestarted = true, QWidget* splash = nullptr)
    {
        m_main->AttachGUI(&m_gui, splash, showMainWindow, maximise, notRestarted);
        m_clock->Advance(100);
    }

    void Start() { m_main->Start(); }

    // Init and start against the fake back end as the API host, signed in with a token: the
    // start's own requests (versions, upgrade) go to the peer too, and its first reply is
    // spent. Callers check HasFatalFailure().
    void StartWithBackEnd(C_TBackendPeer& peer)
    {
        CreateAndInit();
        ASSERT_TRUE(peer.StartAsApiHost()) << peer.ErrorText().toStdString();
        C_TNoluBE::Get()->SetAuthToken(QStringLiteral("tok-1"));
        Attach();
        Start();
        ASSERT_TRUE(peer.SpendFirstReply()) << peer.ErrorText().toStdString();
    }

    void Step(qint64 ms)
    {
        m_clock->Advance(ms);
        m_main->Update();
    }

    // Steps of stepMs until the total reaches ms (or stop() says so); false when stopped early.
    bool StepFor(qint64 ms, qint64 stepMs, const std::function<bool()>& stop = nullptr)
    {
        for (qint64 done = 0; done < ms; done += stepMs) {
            Step(stepMs);
            if (stop && stop()) return false;
        }
        return true;
    }

    int Calls(const QString& operation) const
    {
        int count = 0;
        for (const auto& call : m_gui.m_calls)
            if (call.operation == operation) ++count;
        return count;
    }

    static int Count(const QString& entry) { return TestSupport::TraceCount(entry); }

    enum E_Occurrences { kAnyNumber, kEachOnce };
    // The entries stand in the trace in this order, by their first occurrence; with
    // kEachOnce, each stands there exactly once.
    static ::testing::AssertionResult TraceInOrder(const QStringList& order, E_Occurrences occurrences = kAnyNumber)
    {
        const QStringList trace = TestSupport::Trace();
        int last = -1;
        for (const QString& entry : order) {
            const int at = trace.indexOf(entry);
            if (at < 0) return ::testing::AssertionFailure() << entry.toStdString() << " is not in the trace";
            if (at <= last)
                return ::testing::AssertionFailure()
                       << entry.toStdString() << " does not come after " << trace[last].toStdString();
            const int count = trace.count(entry);
            if (occurrences == kEachOnce && count != 1)
                return ::testing::AssertionFailure() << entry.toStdString() << " stands " << count << " times";
            last = at;
        }
        return ::testing::AssertionSuccess();
    }

    C_TScopedTestClock m_clock{1700000000000LL};
    C_TRecordingAdminGUI m_gui;
    C_TMain* m_main = nullptr;
};
