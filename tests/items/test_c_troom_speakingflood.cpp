// The room's speaking table under a flood: media threads mark and clear speakers while the
// GUI thread lets users enter and leave, folds the table and resets the room. Built again
// under AddressSanitizer (items_<test>_asan): the media threads must never reach a user
// object the GUI thread deletes.
#include "c_olkuser.h"
#include "c_tcalltrace.h"
#include "c_tcalltracerecorder.h"
#include "c_troom.h"
#include "c_troomprobe.h"
#include "s_tnewuserdescription.h"
#include "s_tsessiondescription.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
void FloodDescribe(C_TRoom& room, QVector<quint8> occupied)
{
    S_TSessionDescription d;
    d.max_user = 120;
    d.nb_user = quint16(occupied.size());
    d.m_occupiedSlots = occupied;
    C_TRoomProbe::SkipRoomInfo(room);
    room.OnSessionDescription(&d);
}

void FloodEnter(C_TRoom& room, quint64 id, quint8 slot)
{
    S_TNewUserDescription u;
    u.m_user_ids = id;
    u.name = QStringLiteral("u");
    u.slot = slot;
    room.OnNewUser(&u);
}
}  // namespace

TEST(RoomSpeakingFlood, MediaThreadsNeverReachTheUserObjects)
{
    // Millions of entries would otherwise fill the test's call trace.
    C_TCallTrace::Set(nullptr);
    C_TRoom room;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&room, &stop, t] {
            quint64 n = quint64(t) * 7919;
            while (!stop.load()) {
                room.MarkSpeaker(1 + (n++ % 130));
                if (t == 2 && n % 64 == 0) room.ClearStaleSpeakers();
            }
        });
    std::thread clearer([&room, &stop] {
        while (!stop.load()) room.ClearStaleSpeakers();
    });

    for (int round = 0; round < 150; ++round) {
        QVector<quint8> occupied;
        for (int slot = round % 3; slot < 120; slot += 3) {
            occupied << quint8(slot);
            FloodEnter(room, quint64(1 + (slot + round) % 130), quint8(slot));
        }
        room.Start();
        for (int i = 0; i < 5; ++i) room.Update();
        // Some leave; their objects stay in their slots.
        FloodDescribe(room, occupied.mid(0, occupied.size() / 2));
        room.Update();
        if (round % 4 == 3) room.Reset();
    }
    stop = true;
    for (std::thread& t : threads) t.join();
    clearer.join();
    C_TCallTrace::Set(&TestSupport::TraceRecorder());

    // The table still works after the flood.
    room.Reset();
    FloodEnter(room, 0x2c3d, 4);
    room.Start();
    room.Update();
    room.MarkSpeaker(0x2c3d);
    room.Update();
    ASSERT_NE(room.GetUserBySlot(4), nullptr);
    EXPECT_NE(room.GetUserBySlot(4)->GetSpeaking(), 0u);
    EXPECT_EQ(C_TRoomProbe::Occupant(room, 4), 0x2c3du);
}
