#pragma once
// The room-server peer and two table drivers that sit at its table: A creates the session
// and builds the table, B joins it. What the live tests share.
#include "c_tdriverprocess.h"
#include "c_troomserverpeer.h"
#include "s_taskadditem.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <QList>

class C_TLiveTableFixture : public ::testing::Test
{
protected:
    static constexpr int kFrameMs = 60;
    static constexpr int kJoinMs = 30000;
    static constexpr quint32 kScene = 50;
    static constexpr quint32 kReferencer = 1024;

    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(C_TDriverProcess::Program())) << C_TDriverProcess::Program().toStdString();
        ASSERT_TRUE(m_peer.Start({QStringLiteral("--frame-ms"), QString::number(kFrameMs)}))
            << m_peer.ErrorText().toStdString();
        ASSERT_TRUE(Join(m_a, QStringLiteral("a"), QStringLiteral("token-of-a"), m_userA));
        ASSERT_TRUE(Join(m_b, QStringLiteral("b"), QStringLiteral("token-of-b"), m_userB));
    }

    void TearDown() override
    {
        for (C_TDriverProcess* d : {&m_a, &m_b, &m_c}) EXPECT_EQ(d->Stop(), 0) << d->Name().toStdString() << " did not end cleanly";
        m_peer.Stop();
    }

    // Starts a driver (in that home folder, or one of its own) and waits until its session is
    // ready; its user id.
    bool Join(C_TDriverProcess& driver, const QString& name, const QString& token, quint64& user,
              const QString& home = QString())
    {
        if (!driver.Start(m_peer, name, token, home)) {
            ADD_FAILURE() << name.toStdString() << " did not start";
            return false;
        }
        const C_TDriverProcess::S_TAnswer in = driver.Command(QStringLiteral("waitintable %1").arg(kJoinMs), kJoinMs);
        if (!in.m_ok) {
            ADD_FAILURE() << in.m_line.toStdString();
            return false;
        }
        user = in.Word(1).toULongLong(nullptr, 16);
        const C_TDriverProcess::S_TAnswer ready = driver.Command(QStringLiteral("waitready %1").arg(kJoinMs), kJoinMs);
        if (!ready.m_ok) {
            ADD_FAILURE() << ready.m_line.toStdString();
            return false;
        }
        return true;
    }

    // Every driver has applied two frames past the peer's current one: whatever the peer
    // had received is answered, in a frame or right after one.
    bool Sync()
    {
        const qint64 frame = m_peer.FrameNumber();
        if (frame < 0) {
            ADD_FAILURE() << "no session on the peer";
            return false;
        }
        bool ok = true;
        for (C_TDriverProcess* d : Drivers()) {
            if (!d->WaitFrame(frame + 2)) {
                ADD_FAILURE() << d->Name().toStdString() << " did not reach frame " << frame + 2;
                ok = false;
            }
        }
        return ok;
    }

    // Runs the command on the driver, waits until the peer has received count more messages
    // of that type, then Sync.
    C_TDriverProcess::S_TAnswer Request(C_TDriverProcess& driver, const QString& command, int type, int count = 1)
    {
        const int before = m_peer.Frames(type).size();
        const C_TDriverProcess::S_TAnswer answer = driver.Command(command);
        if (!answer.m_ok) {
            ADD_FAILURE() << answer.m_line.toStdString();
            return answer;
        }
        if (m_peer.WaitForFrames(before + count, type).size() < before + count)
            ADD_FAILURE() << "the peer did not receive " << count << " message(s) of type " << type << " after "
                          << answer.m_line.toStdString();
        Sync();
        return answer;
    }

    // A new item of class "Card" made by the driver and received by the others.
    quint32 CreateCard(C_TDriverProcess& driver, quint32 parent = kScene)
    {
        const C_TDriverProcess::S_TAnswer a = Request(driver, QStringLiteral("create %1 Card").arg(parent), S_TAskAddItem::kType);
        return a.m_ok ? a.Word(0).toUInt() : 0;
    }

    // The drivers that were started.
    QList<C_TDriverProcess*> Drivers()
    {
        QList<C_TDriverProcess*> out{&m_a, &m_b};
        if (!m_c.Name().isEmpty()) out << &m_c;
        return out;
    }

    static bool Has(const QList<C_TDriverProcess::S_TEvent>& events, int type, quint32 item)
    {
        for (const C_TDriverProcess::S_TEvent& e : events)
            if (e.m_type == type && e.m_item == item) return true;
        return false;
    }
    static QString Hex(quint64 value) { return QString::number(value, 16); }

    C_TRoomServerPeer m_peer;
    C_TDriverProcess m_a;
    C_TDriverProcess m_b;
    C_TDriverProcess m_c;  // started only by the cases that need a third client
    quint64 m_userA = 0;
    quint64 m_userB = 0;
};
