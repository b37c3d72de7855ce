// The native filter of the input object: pen and eraser contact through a stand-in of the
// helper library compiled for the test, which answers from the bytes of the message it gets.
#include "c_teventmanager.h"
#include "c_thelperlibrary.h"
#include "c_tinput.h"
#include "c_tinputprobe.h"
#include "c_tmain.h"
#include "c_ttestanswers.h"
#include "c_ttestclock.h"
#include "c_twindowsevent.h"
#include "tcontrollerreset.h"
#include "testsupport.h"
#include "thelperlibrarystandin.h"
#include "tscripteventtypes.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// What the stand-in reads: a message is a pointer message when it starts with kMagic.
struct S_TNativeMessage
{
    quint32 magic;
    quint32 code;
    quint32 type;
    quint32 pen;
};
constexpr quint32 kMagic = 0x4e4f4c55;

const QByteArray kStandIn = R"(
struct message { unsigned magic, code, type, pen; };
int GetPointerInfos(void* m, unsigned* code, unsigned* type, unsigned* pen, int* x, int* y)
{
    const struct message* msg = (const struct message*)m;
    if (!msg || msg->magic != 0x4e4f4c55u) return 0;
    *code = msg->code; *type = msg->type; *pen = msg->pen; *x = 0; *y = 0;
    return 1;
}
)";

class C_TWindowsEventTest : public ::testing::Test
{
protected:
    ~C_TWindowsEventTest() override { TestSupport::EndController(); }
    void SetUp() override
    {
        TestSupport::MarkHome();
        m_main = C_TMain::Create();
        m_main->Init();
        ASSERT_NE(C_TInput::GetInstance(), nullptr);
        m_folder = TestSupport::HomeDir() + QStringLiteral("/pen-helper");
        C_THelperLibrary::SetLibraryName(m_folder + QStringLiteral("/NoluW10"));
        // The filter's answer lasts the process: each case starts as the process's first.
        C_TInputProbe::ForgetHelperLibraryAnswer();
    }
    void TearDown() override
    {
        C_THelperLibrary::FreeHelperLibrary();
        C_THelperLibrary::SetLibraryName(QString());
    }

    // Through the application's filters, where Init installed the input's.
    static bool Deliver(S_TNativeMessage message)
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        EXPECT_NE(dispatcher, nullptr);
        long result = 0;
        return dispatcher && dispatcher->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"), &message, &result);
    }
    // "<code> <flag> <text>" of the pen events posted since the last call.
    QStringList TakePen()
    {
        QStringList out;
        const QList<TEvent> posted = m_main->GetEventManager()->GetPosted();
        for (int i = m_seen; i < posted.size(); ++i)
            if (posted[i].m_type == TScriptEvent::StylusUp || posted[i].m_type == TScriptEvent::StylusDown)
                out << QStringLiteral("%1 %2 %3").arg(posted[i].m_type).arg(posted[i].m_flag).arg(posted[i].m_text);
        m_seen = posted.size();
        return out;
    }

    C_TScopedTestClock m_clock;
    C_TMain* m_main = nullptr;
    QString m_folder;
    int m_seen = 0;
};

TEST_F(C_TWindowsEventTest, PenDownAndUpPostStylusDetectWhileATableRuns)
{
    ASSERT_TRUE(TestSupport::BuildHelperLibraryStandIn(m_folder, kStandIn))
        << "the C compiler (build-essential) did not build the stand-in library";
    m_main->SetTableRunning(true);
    struct S_TCase
    {
        const char* name;
        S_TNativeMessage message;
        QStringList posted;
    };
    const S_TCase cases[] = {
        {"eraser down", {kMagic, 0x246, 3, 0x4}, {"92 1 ERASER"}},
        {"eraser down, other bits", {kMagic, 0x246, 3, 0x5}, {"92 1 ERASER"}},
        {"pen down", {kMagic, 0x246, 3, 0x1}, {"92 1 PEN"}},
        {"pen up", {kMagic, 0x247, 3, 0x4}, {"91 0 PEN"}},
        {"touch pointer down", {kMagic, 0x246, 2, 0x4}, {}},
        {"mouse pointer up", {kMagic, 0x247, 4, 0}, {}},
        {"another pointer message", {kMagic, 0x245, 3, 0}, {}},
        {"a message the library does not know", {0x12345678, 0x246, 3, 0x4}, {}},
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Deliver(c.message));
        EXPECT_EQ(TakePen(), c.posted);
    }
    EXPECT_TRUE(C_THelperLibrary::IsLoaded());

    // No table running: nothing, and the message still goes on.
    m_main->SetTableRunning(false);
    EXPECT_FALSE(Deliver({kMagic, 0x246, 3, 0x4}));
    EXPECT_FALSE(Deliver({kMagic, 0x247, 3, 0}));
    EXPECT_EQ(TakePen(), QStringList());
}

// Absent at the first native message, the library is never tried again in this process: one
// made afterwards is not used.
TEST_F(C_TWindowsEventTest, ALibraryAbsentAtTheFirstMessageIsNotTriedAgain)
{
    m_main->SetTableRunning(true);
    EXPECT_FALSE(Deliver({kMagic, 0x246, 3, 0x4}));
    EXPECT_FALSE(C_THelperLibrary::IsLoaded());
    ASSERT_TRUE(TestSupport::BuildHelperLibraryStandIn(m_folder, kStandIn))
        << "the C compiler (build-essential) did not build the stand-in library";
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Deliver({kMagic, 0x246, 3, 0x4}));
    EXPECT_EQ(TakePen(), QStringList());
    EXPECT_FALSE(C_THelperLibrary::IsLoaded());

    // Asked again, the filter finds it.
    C_TInputProbe::ForgetHelperLibraryAnswer();
    EXPECT_FALSE(Deliver({kMagic, 0x246, 3, 0x4}));
    EXPECT_EQ(TakePen(), QStringList{"92 1 ERASER"});
}

// A library without the export counts as absent.
TEST_F(C_TWindowsEventTest, ALibraryWithoutTheExportIsAbsent)
{
    ASSERT_TRUE(TestSupport::BuildHelperLibraryStandIn(m_folder, "int GetDPIScaleFactor(void* w) { return 150; }\n"))
        << "the C compiler (build-essential) did not build the stand-in library";
    m_main->SetTableRunning(true);
    EXPECT_FALSE(Deliver({kMagic, 0x246, 3, 0x4}));
    EXPECT_EQ(TakePen(), QStringList());
    EXPECT_FALSE(C_THelperLibrary::HasPointerInfos());
}

}  // namespace
