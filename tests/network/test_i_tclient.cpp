// The client identity record a connection carries.
#include "i_tclient.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <functional>
#include <thread>

// The defaults are not all zero, and other tests here build on that. Both zone words start at 0x1,
// which is entry 0 holding 1 with entries 1 to 3 at 0. That is why a later write to entry 3 is
// expected to read 0x44000001 and not 0x44000000.
TEST(I_TClient, NewRecordDefaults)
{
    I_TClient c;
    EXPECT_EQ(c.GetClientID(), 0);
    EXPECT_EQ(c.GetSessionID(), 0u);
    EXPECT_EQ(c.GetUserID(), 0u);
    EXPECT_EQ(c.GetUserSlot(), 0);
    EXPECT_EQ(c.GetExtraValue1(), 0xAAAAAAu);
    EXPECT_EQ(c.GetExtraValue2(), 0);
    EXPECT_TRUE(c.GetExtraText1().isEmpty());
    EXPECT_TRUE(c.GetExtraText2().isEmpty());
    EXPECT_TRUE(c.GetExtraText3().isEmpty());
    EXPECT_TRUE(c.GetTokenBO().isEmpty());
    EXPECT_EQ(c.GetIPv4(), 0u);
    EXPECT_EQ(c.GetPort(), 0);
    EXPECT_TRUE(c.GetPorts().isEmpty());
    EXPECT_EQ(c.GetStatusValue(), 2);
    EXPECT_EQ(c.GetListeningZones(), 0x1u);
    EXPECT_EQ(c.GetSpeakingZones(), 0x1u);
    EXPECT_EQ(c.GetVideoShowZone(), 1);
    EXPECT_EQ(c.GetVideoReceiveZone(), 1);
    // This value is worked out from the show and receive zones. Both start at 1, so they agree and
    // 1 comes back.
    EXPECT_EQ(c.GetVideoZone(), 1);
    EXPECT_EQ(c.GetActionZone(), 1);
    EXPECT_EQ(c.GetWebcamID(), 0);
    for (quint8 flag : {c.GetExtraFlag2(), c.GetExtraFlag3(), c.GetExtraFlag4(), c.GetExtraFlag5(),
                        c.GetExtraFlag6(), c.GetExtraFlag7()})
        EXPECT_EQ(flag, 0);
    for (quint8 option : {c.GetOption1(), c.GetOption2(), c.GetOption3(), c.GetOption4(), c.GetOption5(),
                          c.GetOption6(), c.GetOption7()})
        EXPECT_EQ(option, 1);
    EXPECT_FALSE(c.IsMarkedA());
    EXPECT_FALSE(c.IsMarkedB());
}

// Each setter reaches its own field and no other: every field gets a distinct value, then
// every getter is checked.
TEST(I_TClient, EverySetterReachesItsOwnField)
{
    I_TClient c;
    // One row per setter: the closure that writes, the closure that reads back, and the name
    // printed when the check fails. The closures hold the record by reference, so the table must
    // not outlive it.
    struct Pair {
        const char* name;
        std::function<void()> set;
        std::function<bool()> check;
    };
    // Many values sit at the edge of their type, so a field that is too narrow or has the wrong
    // sign shows up: all 64 bits set for the user ID, 65535 for the port, negative numbers for the
    // signed fields. The zone rows expect the default entry 0 to survive: 0x22 in entry 1 is 0x22
    // << 8 = 0x2200, plus 1 gives 0x2201.
    const std::vector<Pair> pairs = {
        {"client id", [&] { c.SetClientID(-7); }, [&] { return c.GetClientID() == -7; }},
        {"user id", [&] { c.SetUserID(0xFFFFFFFFFFFFFFFFULL); }, [&] { return c.GetUserID() == 0xFFFFFFFFFFFFFFFFULL; }},
        {"text 1", [&] { c.SetExtraText1("one"); }, [&] { return c.GetExtraText1() == "one"; }},
        {"slot", [&] { c.SetUserSlot(119); }, [&] { return c.GetUserSlot() == 119; }},
        {"session", [&] { c.SetSessionID(0x8000000000000001ULL); }, [&] { return c.GetSessionID() == 0x8000000000000001ULL; }},
        {"text 2", [&] { c.SetExtraText2("two"); }, [&] { return c.GetExtraText2() == "two"; }},
        {"text 3", [&] { c.SetExtraText3("three"); }, [&] { return c.GetExtraText3() == "three"; }},
        {"value 1", [&] { c.SetExtraValue1(0xFFFFFFFFu); }, [&] { return c.GetExtraValue1() == 0xFFFFFFFFu; }},
        {"value 2", [&] { c.SetExtraValue2(-3); }, [&] { return c.GetExtraValue2() == -3; }},
        {"ipv4", [&] { c.SetIPv4(0x7F000001); }, [&] { return c.GetIPv4() == 0x7F000001u; }},
        {"port", [&] { c.SetPort(65535); }, [&] { return c.GetPort() == 65535; }},
        {"ports", [&] { c.SetPorts({443, 80, 8080}); }, [&] { return c.GetPorts() == QList<quint16>({443, 80, 8080}); }},
        {"status", [&] { c.SetStatusValue(8); }, [&] { return c.GetStatusValue() == 8; }},
        {"token", [&] { c.SetTokenBO("tok"); }, [&] { return c.GetTokenBO() == "tok"; }},
        {"listening", [&] { c.SetListeningZone(3, 0x44); }, [&] { return c.GetListeningZones() == 0x44000001u; }},
        {"speaking", [&] { c.SetSpeakingZone(1, 0x22); }, [&] { return c.GetSpeakingZones() == 0x00002201u; }},
        {"video show", [&] { c.SetVideoShowZone(11); }, [&] { return c.GetVideoShowZone() == 11; }},
        {"video receive", [&] { c.SetVideoReceiveZone(12); }, [&] { return c.GetVideoReceiveZone() == 12; }},
        {"action", [&] { c.SetActionZone(255); }, [&] { return c.GetActionZone() == 255; }},
        {"flag 2", [&] { c.SetExtraFlag2(2); }, [&] { return c.GetExtraFlag2() == 2; }},
        {"webcam", [&] { c.SetWebcamID(-1); }, [&] { return c.GetWebcamID() == -1; }},
        {"flag 3", [&] { c.SetExtraFlag3(3); }, [&] { return c.GetExtraFlag3() == 3; }},
        {"flag 4", [&] { c.SetExtraFlag4(4); }, [&] { return c.GetExtraFlag4() == 4; }},
        {"flag 5", [&] { c.SetExtraFlag5(5); }, [&] { return c.GetExtraFlag5() == 5; }},
        {"flag 6", [&] { c.SetExtraFlag6(6); }, [&] { return c.GetExtraFlag6() == 6; }},
        {"flag 7", [&] { c.SetExtraFlag7(7); }, [&] { return c.GetExtraFlag7() == 7; }},
        {"option 1", [&] { c.SetOption1(21); }, [&] { return c.GetOption1() == 21; }},
        {"option 2", [&] { c.SetOption2(22); }, [&] { return c.GetOption2() == 22; }},
        {"option 3", [&] { c.SetOption3(23); }, [&] { return c.GetOption3() == 23; }},
        {"option 4", [&] { c.SetOption4(24); }, [&] { return c.GetOption4() == 24; }},
        {"option 5", [&] { c.SetOption5(25); }, [&] { return c.GetOption5() == 25; }},
        {"option 6", [&] { c.SetOption6(26); }, [&] { return c.GetOption6() == 26; }},
        {"option 7", [&] { c.SetOption7(0); }, [&] { return c.GetOption7() == 0; }},
        {"mark B", [&] { c.MarkB(); }, [&] { return c.IsMarkedB() && !c.IsMarkedA(); }},
    };
    // All setters run before the first check. With set and check interleaved, a setter that also
    // overwrote a field checked earlier would go unnoticed.
    for (const Pair& p : pairs) p.set();
    for (const Pair& p : pairs) EXPECT_TRUE(p.check()) << p.name;

    // The port list handed out is a copy.
    QList<quint16> ports = c.GetPorts();
    // QList shares its data until one holder writes. The append gives the local list its own
    // storage with four ports, and the record must still report three.
    ports.append(1);
    EXPECT_EQ(c.GetPorts().size(), 3);
}

// A zone word holds four 8-bit entries, with entry i at bit 8 * i. Writing 7 to entry 2 gives 7 <<
// 16 = 0x70000, and the untouched default in entry 0 makes it 0x70001.
TEST(I_TClient, ZoneEntriesPackIntoOneWord)
{
    I_TClient c;
    c.SetSpeakingZone(2, 7);
    EXPECT_EQ(c.GetSpeakingZones(), 0x70001u);
    // Entries run from 0 to 3, so 4 is the first index past the end and would mean a shift by 32
    // bits, which is undefined for a 32-bit word. Both setters must drop such a write without
    // touching the word.
    for (int outside : {4, -1, 100}) {
        c.SetSpeakingZone(outside, 9);
        c.SetListeningZone(outside, 9);
    }
    EXPECT_EQ(c.GetSpeakingZones(), 0x70001u);
    EXPECT_EQ(c.GetListeningZones(), 0x1u);

    // These values all have their top bit set. If a byte were widened as a signed number before
    // the shift, its sign bits would overwrite the entries above it.
    c.SetListeningZone(0, 0xFF);
    c.SetListeningZone(1, 0xFE);
    c.SetListeningZone(2, 0xFD);
    c.SetListeningZone(3, 0xFC);
    EXPECT_EQ(c.GetListeningZones(), 0xFCFDFEFFu) << "entry 0 in the lowest byte, no sign spill";
    EXPECT_EQ(c.GetSpeakingZones(), 0x70001u) << "the two zone sets are apart";
}

// SetVideoZone writes the show and the receive zone. GetVideoZone returns their common value, or 0
// when they differ: 3 and 4 read as 0. Once the single setters bring both to 4 it reads 4 again,
// although SetVideoZone was not called for that value.
TEST(I_TClient, VideoZoneIsSetTogetherAndReadOnlyWhenBothAgree)
{
    I_TClient c;
    c.SetVideoZone(3);
    EXPECT_EQ(c.GetVideoShowZone(), 3);
    EXPECT_EQ(c.GetVideoReceiveZone(), 3);
    EXPECT_EQ(c.GetVideoZone(), 3);
    c.SetVideoReceiveZone(4);
    EXPECT_EQ(c.GetVideoZone(), 0);
    EXPECT_EQ(c.GetVideoShowZone(), 3);
    c.SetVideoShowZone(4);
    EXPECT_EQ(c.GetVideoZone(), 4);
}

// Marking twice must not toggle the mark back, and the two marks are independent of each other in
// both directions.
TEST(I_TClient, MarksCanOnlyBeSet)
{
    I_TClient c;
    c.MarkA();
    c.MarkA();
    EXPECT_TRUE(c.IsMarkedA());
    EXPECT_FALSE(c.IsMarkedB());
    c.MarkB();
    EXPECT_TRUE(c.IsMarkedB());
    EXPECT_TRUE(c.IsMarkedA());
}

// The log line names the user ID in hexadecimal, not the client ID being set, so the user ID has
// to be in the record before SetClientID runs.
TEST(I_TClient, SetClientIDLogsTheUserID)
{
    I_TClient c;
    c.SetUserID(0xab);
    // Discards the lines logged so far, so that the match below can come only from SetClientID.
    TestSupport::TakeLogLines();
    c.SetClientID(5);
    const QStringList lines = TestSupport::TakeLogLines();
    EXPECT_EQ(c.GetClientID(), 5);
    EXPECT_TRUE(TestSupport::AnyLineContains(lines, "C_TNetworkClientTCP::SetClientID() > user ID=0xab"))
        << lines.join('\n').toStdString();
}

TEST(I_TClient, StatusWrittenOnAnotherThreadIsSeen)
{
    I_TClient c;
    // The thread uses the record by reference and must be joined before the record goes out of
    // scope. Destroying a std::thread that is still joinable ends the process, which is why the
    // polling loop uses EXPECT and not ASSERT: an early return would skip the join.
    std::thread connection([&] {
        for (int status = 0; status <= 8; ++status) c.SetStatusValue(status);
    });
    // Polling while the other thread writes only ever sees values it wrote.
    for (int i = 0; i < 1000; ++i) {
        // A read made before the first write gives the default 2, which lies in the accepted range
        // 0 to 8 as well, so the test does not depend on which thread starts first.
        const qint32 seen = c.GetStatusValue();
        EXPECT_TRUE(seen >= 0 && seen <= 8) << seen;
    }
    connection.join();
    // The join orders the last write before this read, so 8 is certain here and not a matter of
    // timing.
    EXPECT_EQ(c.GetStatusValue(), 8);
}

// The room-server manager overrides the operations as a facade; callers that hold the
// interface reach the override.
TEST(I_TClient, OperationsAreOverridable)
{
    // The override keyword makes the build fail if either getter stops being virtual or changes
    // its signature. Both returned values differ from the record's default of 0, so a call that
    // reached the base class would be noticed.
    struct Facade : I_TClient {
        quint8 GetUserSlot() const override { return 42; }
        quint64 GetUserID() const override { return 0xfeed; }
    };
    Facade facade;
    const I_TClient& client = facade;
    EXPECT_EQ(client.GetUserSlot(), 42);
    EXPECT_EQ(client.GetUserID(), 0xfeedu);
}
