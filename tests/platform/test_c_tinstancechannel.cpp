/*
 * Exercises the local socket through which a second program start hands its start values to the
 * running instance. Both ends live in this process, so the event loop has to be turned for the
 * server to read anything, which the fixture's Run and Settle do while they gather log lines. The
 * server cuts the bytes into numbered messages, queues them until delivery is switched on, then
 * passes them to a callback in order. Damaged input, fed through raw clients or directly to the
 * frame reader, must end in a single warning and never lose the whole frames before it.
 */
#include "c_tinstancechannel.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
using T_Message = C_TInstanceChannel::T_Message;
using T_Messages = QList<T_Message>;

const QString kWarning = QStringLiteral(" <WARNING> ");

// Waits for loopback I/O between the two ends in this process; bounded, so a fault fails
// the test instead of hanging it.
bool SpinUntil(const std::function<bool()>& done, int limitMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // turning the loop.
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Builds a frame by hand, apart from the code under test: four bytes of number and two of length,
// both little-endian, then the text. Frame(3029, "t") gives d5 0b 00 00 01 00 74. The length
// counts UTF-8 bytes, not characters, and has to fit in 16 bits.
QByteArray Frame(quint32 number, const QByteArray& utf8)
{
    QByteArray bytes(6, '\0');
    qToLittleEndian<quint32>(number, reinterpret_cast<uchar*>(bytes.data()));
    qToLittleEndian<quint16>(quint16(utf8.size()), reinterpret_cast<uchar*>(bytes.data()) + 4);
    return bytes + utf8;
}

QByteArray Frame(quint32 number, const QString& text)
{
    return Frame(number, text.toUtf8());
}

int CountWarnings(const QStringList& lines)
{
    int count = 0;
    for (const QString& line : lines)
        if (line.contains(kWarning)) ++count;
    return count;
}

class InstanceChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The runtime folder must be owner-only, and set before any runtime path is asked for.
        const QString runtime = TestSupport::HomeDir() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        // Removes the socket file an earlier test may have left, so that each test starts with no
        // instance.
        QFile::remove(C_TInstanceChannel::SocketPath());
        // Throws away lines logged before the test, which would otherwise be counted among its
        // warnings.
        TestSupport::TakeLogLines();
    }

    // Runs the server until the condition holds, keeping every log line seen meanwhile.
    bool Run(const std::function<bool()>& done)
    {
        // Log lines are gathered before the condition is asked, so a condition that counts
        // warnings sees those of the latest pass.
        return SpinUntil([&]() {
            m_lines += TestSupport::TakeLogLines();
            return done();
        });
    }
    // A few more passes of the loop, so late effects (a second warning) would show.
    void Settle()
    {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        m_lines += TestSupport::TakeLogLines();
    }

    void Collect(C_TInstanceChannel& channel)
    {
        // The callback holds this. The channels are locals of the test bodies and go before the
        // fixture does.
        channel.SetHandOverReceived([this](quint32 number, const QString& text) { m_received.append({number, text}); });
    }

    // Connects a raw client, writes the bytes and, unless asked to stay, closes its end.
    std::unique_ptr<QLocalSocket> SendRaw(const QByteArray& bytes, bool close = true)
    {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(C_TInstanceChannel::SocketPath());
        // The kernel completes the connection from the listen backlog, so this works although the
        // server shares the thread and has not accepted yet.
        EXPECT_TRUE(socket->waitForConnected(1000));
        socket->write(bytes);
        // write() only fills the socket's buffer. The loop pushes it out and gives up when a wait
        // fails, for instance because the server has hung up.
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(1000)) {}
        if (close) socket->disconnectFromServer();
        return socket;
    }

    T_Messages m_received;
    // Adds up over all passes, because a warning may appear in an earlier pass than the one that
    // ends the wait.
    QStringList m_lines;
};

TEST_F(InstanceChannelTest, HandOverOrderSkipsEmptyValues)
{
    const QString link = QStringLiteral("room-7");
    const QString code = QStringLiteral("4411");
    const QString package = QStringLiteral("pkg.one");
    const QString token = QStringLiteral("tok");
    const QString file = QStringLiteral("/home/u/a.nlso");
    struct S_Case {
        QString link, code, package, token, file;
        T_Messages expected;
    };
    // The arguments come as link, code, package, token, file, but the messages go out as 3025,
    // 3027, 3028 link, 3031 code, 3029 token, 3030 package. A file adds just the empty 3027; its
    // name is not sent. With all five values given that makes six messages.
    const S_Case cases[] = {
        {{}, {}, {}, {}, {}, {{3025, {}}}},
        {link, code, package, token, file,
         {{3025, {}}, {3027, {}}, {3028, link}, {3031, code}, {3029, token}, {3030, package}}},
        {{}, code, {}, {}, {}, {{3025, {}}, {3031, code}}},
        {{}, {}, {}, {}, QStringLiteral("notes.txt"), {{3025, {}}, {3027, {}}}},
        {link, {}, package, {}, {}, {{3025, {}}, {3028, link}, {3030, package}}},
        {{}, {}, {}, token, file, {{3025, {}}, {3027, {}}, {3029, token}}},
    };
    for (const S_Case& c : cases)
        EXPECT_EQ(C_TInstanceChannel::BuildHandOver(c.link, c.code, c.package, c.token, c.file), c.expected)
            << c.link.toStdString() << "|" << c.code.toStdString() << "|" << c.file.toStdString();
}

TEST_F(InstanceChannelTest, FramesAreNumberThenLengthPrefixedUtf8)
{
    // 3025 is 0x0BD1, hence d1 0b 00 00, followed by a zero length. "é1" has two characters but
    // three bytes, c3 a9 31, so its length field is 03 00.
    const QByteArray frames = C_TInstanceChannel::WriteFrames({{3025, {}}, {3028, QStringLiteral("é1")}});
    EXPECT_EQ(frames, QByteArray::fromHex("d10b00000000" "d40b00000300c3a931"));
}

TEST_F(InstanceChannelTest, SecondStartHandsOverAndWaitsForDelivery)
{
    C_TInstanceChannel running;
    Collect(running);
    ASSERT_TRUE(running.Listen());
    const QString path = C_TInstanceChannel::SocketPath();
    EXPECT_EQ(path, TestSupport::HomeDir() + QStringLiteral("/runtime/Qellan-instance"));
    const QFileInfo info(path);
    ASSERT_TRUE(info.exists());
    // On Linux, connecting to a socket file takes write permission on it, so these bits decide
    // whether other users can reach the instance.
    EXPECT_FALSE(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));

    // 300 characters that take 600 bytes in UTF-8. The expected cut to 255 below counts
    // characters, so a cut by bytes would show.
    const QString longLink = QString(300, QChar(0x00e9));
    const T_Messages handOver = C_TInstanceChannel::BuildHandOver(
        longLink, QStringLiteral("c0de"), QStringLiteral("pkg"), QStringLiteral("tok&x"), QStringLiteral("a.nlso"));
    {
        // The client is destroyed at the end of the block, before anything is delivered, so the
        // queue must not depend on the sender.
        C_TInstanceChannel second;
        ASSERT_TRUE(second.ConnectToRunning(1000));
        ASSERT_TRUE(second.SendHandOver(handOver));
        second.Close();
    }
    {
        C_TInstanceChannel third;
        ASSERT_TRUE(third.ConnectToRunning(1000));
        ASSERT_TRUE(third.SendHandOver(C_TInstanceChannel::BuildHandOver({}, QStringLiteral("2"), {}, {}, {})));
        third.Close();
    }
    // Six messages from the full hand-over and two, 3025 and 3031, from the one that has only a
    // code.
    ASSERT_TRUE(Run([&]() { return running.QueuedCount() == 8; }));
    Settle();
    EXPECT_TRUE(m_received.isEmpty());

    // Switching delivery on empties the queue within the call: the result is compared without
    // turning the loop again.
    running.SetDelivering(true);
    T_Messages expected = handOver;
    // Entry 2 is the link, after 3025 and the 3027 that stands for the file.
    expected[2].second = longLink.left(255);
    expected += T_Messages{{3025, {}}, {3031, QStringLiteral("2")}};
    EXPECT_EQ(m_received, expected);
    EXPECT_EQ(CountWarnings(m_lines), 0);

    // Once delivering, messages go out as they arrive.
    m_received.clear();
    C_TInstanceChannel fourth;
    ASSERT_TRUE(fourth.ConnectToRunning(1000));
    ASSERT_TRUE(fourth.SendHandOver({{3025, {}}, {3030, {}}}));
    fourth.Close();
    ASSERT_TRUE(Run([&]() { return m_received.size() == 2; }));
    // An empty text stands for a failed atom: delivered empty, for the receiver to ignore.
    EXPECT_EQ(m_received, (T_Messages{{3025, {}}, {3030, {}}}));
}

TEST_F(InstanceChannelTest, NoInstanceMeansConnectFailsAndSendRefuses)
{
    // SetUp has removed the socket file, so there is nothing to connect to, and sending without a
    // connection must return false.
    C_TInstanceChannel second;
    EXPECT_FALSE(second.ConnectToRunning(200));
    EXPECT_FALSE(second.SendHandOver({{3025, {}}}));
}

TEST_F(InstanceChannelTest, StaleSocketIsRemovedAndListenSucceeds)
{
    // A socket file that no process answers, as a crashed instance leaves it.
    const QByteArray path = QFile::encodeName(C_TInstanceChannel::SocketPath());
    // bind() creates the file, and closing the descriptor does not delete it. As listen() was
    // never called, a connection attempt to it is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that a zero byte from the cleared structure remains behind the copied
    // path.
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    // Without the leftover file Listen() would succeed anyway and the test would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(path)));

    C_TInstanceChannel running;
    Collect(running);
    running.SetDelivering(true);
    ASSERT_TRUE(running.Listen());
    C_TInstanceChannel second;
    ASSERT_TRUE(second.ConnectToRunning(1000));
    ASSERT_TRUE(second.SendHandOver({{3025, {}}}));
    second.Close();
    ASSERT_TRUE(Run([&]() { return m_received.size() == 1; }));
}

TEST_F(InstanceChannelTest, SecondListenerLosesAndHandsOverInstead)
{
    C_TInstanceChannel running;
    Collect(running);
    running.SetDelivering(true);
    ASSERT_TRUE(running.Listen());

    C_TInstanceChannel late;
    // The socket file exists here too, but a live instance answers on it, so it must be left in
    // place instead of being replaced as a stale one.
    EXPECT_FALSE(late.Listen());
    EXPECT_FALSE(late.IsListening());
    ASSERT_TRUE(late.ConnectToRunning(1000));
    ASSERT_TRUE(late.SendHandOver({{3025, {}}, {3028, QStringLiteral("l")}}));
    late.Close();
    ASSERT_TRUE(Run([&]() { return m_received.size() == 2; }));
    Settle();
    // The probe's empty connection is no fault.
    EXPECT_EQ(CountWarnings(m_lines), 0);
    EXPECT_TRUE(running.IsListening());
}

TEST_F(InstanceChannelTest, BadConnectionsAreClosedWithOneWarning)
{
    // This whole frame goes ahead of the damage in two cases, to show that what was read before a
    // fault is still delivered.
    const QByteArray good = Frame(3029, QStringLiteral("t"));
    QByteArray unknownLength(6, '\0');
    // A header that claims 40 bytes; the case below sends only the five of "short" after it.
    qToLittleEndian<quint32>(3031, reinterpret_cast<uchar*>(unknownLength.data()));
    qToLittleEndian<quint16>(40, reinterpret_cast<uchar*>(unknownLength.data()) + 4);
    struct S_Case {
        const char* name;
        QByteArray bytes;
        T_Messages expected;
    };
    // The first two faults are known only once the peer has closed, since the missing bytes could
    // still arrive. The third shows in the header itself: ff ff claims 65535 bytes.
    const S_Case cases[] = {
        {"truncated header", good + QByteArray::fromHex("d10b00"), {{3029, QStringLiteral("t")}}},
        {"length past the end", good + unknownLength + QByteArray("short"), {{3029, QStringLiteral("t")}}},
        {"frame over the bound", QByteArray::fromHex("d10b0000ffff") + QByteArray(100, 'x'), {}},
    };
    C_TInstanceChannel running;
    Collect(running);
    running.SetDelivering(true);
    ASSERT_TRUE(running.Listen());
    for (const S_Case& c : cases) {
        m_received.clear();
        m_lines.clear();
        auto socket = SendRaw(c.bytes);
        ASSERT_TRUE(Run([&]() { return CountWarnings(m_lines) > 0; })) << c.name;
        Settle();
        EXPECT_EQ(CountWarnings(m_lines), 1) << c.name;
        EXPECT_EQ(m_received, c.expected) << c.name;
    }

    // An oversized claim is refused without waiting for the peer: the server hangs up.
    m_lines.clear();
    // The bytes fb ff claim 65531 bytes and none follow. This client keeps its end open, so the
    // disconnect can only come from the server.
    auto open = SendRaw(QByteArray::fromHex("d40b0000fbff"), false);
    ASSERT_TRUE(Run([&]() { return open->state() == QLocalSocket::UnconnectedState; }));
    Settle();
    EXPECT_EQ(CountWarnings(m_lines), 1);
}

TEST_F(InstanceChannelTest, WaitingMessagesAreBounded)
{
    C_TInstanceChannel running;
    Collect(running);
    ASSERT_TRUE(running.Listen());
    QByteArray many;
    // The loop runs up to and including the limit, so it sends one message more than the queue may
    // hold while delivery is off.
    for (int i = 0; i <= C_TInstanceChannel::kMaxQueuedMessages; ++i) many += Frame(3025, QByteArray());
    auto socket = SendRaw(many);
    ASSERT_TRUE(Run([&]() { return CountWarnings(m_lines) > 0; }));
    Settle();
    EXPECT_EQ(CountWarnings(m_lines), 1);
    EXPECT_LE(running.QueuedCount(), C_TInstanceChannel::kMaxQueuedMessages);
    running.SetDelivering(true);
    EXPECT_EQ(m_received.size(), running.QueuedCount() + m_received.size());
    EXPECT_EQ(running.QueuedCount(), 0);
}

TEST_F(InstanceChannelTest, UnknownNumbersAreDroppedAndLongTextsCut)
{
    C_TInstanceChannel running;
    Collect(running);
    running.SetDelivering(true);
    ASSERT_TRUE(running.Listen());
    // 256 letters and "tail" make 260 characters, of which 255 are delivered.
    const QString longText = QString(256, QLatin1Char('a')) + QStringLiteral("tail");
    // 3024 and 3032 lie just outside the known range of 3025 to 3031. Unknown frames must be
    // skipped together with their text, or the frames after them would be read from the wrong
    // place.
    const QByteArray bytes = Frame(3024, QStringLiteral("x")) + Frame(3032, QByteArray()) + Frame(17, QStringLiteral("q")) +
                             Frame(0xFFFFFFFFu, QStringLiteral("y")) + Frame(3026, QByteArray()) + Frame(3030, longText);
    auto socket = SendRaw(bytes);
    // The last frame sent is a known one, so two received messages mean that the unknown ones were
    // passed as well.
    ASSERT_TRUE(Run([&]() { return m_received.size() == 2; }));
    Settle();
    EXPECT_EQ(m_received, (T_Messages{{3026, {}}, {3030, longText.left(255)}}));
    EXPECT_EQ(CountWarnings(m_lines), 0);
}

// Feeds the bytes in pieces the way a connection does; returns what was delivered.
T_Messages ParseInPieces(const QByteArray& bytes, QRandomGenerator& random, bool& malformed)
{
    // Carries an unfinished frame over to the next piece. ParseFrames has to remove what it has
    // read, or the same frame would be delivered twice.
    QByteArray buffer;
    T_Messages out;
    malformed = false;
    int offset = 0;
    while (offset < bytes.size() && !malformed) {
        // Pieces of 1 to 300 bytes, so that headers, texts and even single UTF-8 characters get
        // split.
        const int piece = std::min<int>(bytes.size() - offset, 1 + int(random.bounded(300)));
        buffer += bytes.mid(offset, piece);
        offset += piece;
        // With false, more bytes may follow, and an incomplete frame at the end simply waits in
        // the buffer.
        C_TInstanceChannel::ParseFrames(buffer, false, out, malformed);
    }
    // With true, the input is over, and what is left of an unfinished frame makes it malformed.
    if (!malformed) C_TInstanceChannel::ParseFrames(buffer, true, out, malformed);
    return out;
}

TEST_F(InstanceChannelTest, FrameReaderFuzz)
{
    // The fixed seed repeats the same rounds on each run, so a failing round number can be
    // reproduced.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 400; ++round) {
        // Well-formed frames, known and unknown, then one kind of damage.
        T_Messages expected;
        QByteArray bytes;
        const int frames = int(random.bounded(6));
        for (int i = 0; i < frames; ++i) {
            // Numbers from 3020 to 3035, so that unknown ones occur on both sides of the known
            // range.
            const quint32 number = 3020 + random.bounded(16);
            QString text;
            const int length = int(random.bounded(3)) == 0 ? 0 : int(random.bounded(400));
            // Characters from 0x20 to 0x201F take one to three bytes each. The range stays below
            // the surrogates, so every text survives the way through UTF-8 unchanged.
            for (int k = 0; k < length; ++k) text += QChar(ushort(0x20 + random.bounded(0x2000)));
            bytes += Frame(number, text);
            if (number >= 3025 && number <= 3031) expected.append({number, text.left(255)});
        }
        const int damage = int(random.bounded(5));
        bool expectMalformed = true;
        if (damage == 0) {
            expectMalformed = false;
        } else if (damage == 1) {  // truncated inside a frame
            const QByteArray extra = Frame(3028, QStringLiteral("cut"));
            // The frame has nine bytes and one to eight of them are kept, so something is always
            // there and something always missing.
            bytes += extra.left(1 + int(random.bounded(extra.size() - 1)));
        } else if (damage == 2) {  // length past the end
            QByteArray head = Frame(3029, QByteArray(int(10 + random.bounded(500)), 'z'));
            // The header claims at least ten bytes while at most nine follow, so the frame can
            // never be complete.
            bytes += head.left(6 + int(random.bounded(10)));
        } else if (damage == 3) {  // a claim over the bound
            // The low byte runs from fb to ff and the high byte is ff, which makes claims of 65531
            // to 65535.
            bytes += QByteArray::fromHex("d10b0000") + QByteArray(1, char(0xFB + random.bounded(5))) + char(0xFF);
        } else {  // plain noise
            QByteArray noise(int(1 + random.bounded(200)), '\0');
            for (char& b : noise) b = char(random.bounded(256));
            bytes += noise;
            expectMalformed = false;  // noise may or may not form frames; checked below
        }
        bool malformed = false;
        const T_Messages out = ParseInPieces(bytes, random, malformed);
        for (const T_Message& m : out) {
            EXPECT_TRUE(C_TInstanceChannel::IsKnownMessage(m.first));
            EXPECT_LE(m.second.size(), 255);
        }
        // Whatever the pieces, the reader sees what a single pass sees.
        QByteArray whole = bytes;
        T_Messages once;
        bool onceMalformed = false;
        C_TInstanceChannel::ParseFrames(whole, true, once, onceMalformed);
        EXPECT_EQ(out, once) << "round " << round;
        EXPECT_EQ(malformed, onceMalformed) << "round " << round;
        if (damage != 4) {
            EXPECT_EQ(malformed, expectMalformed) << "round " << round;
            EXPECT_EQ(out, expected) << "round " << round;
        } else {
            // The noise follows whole frames, so the expected messages must come first; the noise
            // may add others that happen to parse.
            ASSERT_GE(out.size(), expected.size());
            EXPECT_EQ(out.mid(0, expected.size()), expected) << "round " << round;
        }
    }
}

TEST_F(InstanceChannelTest, RandomBytesOverTheSocket)
{
    C_TInstanceChannel running;
    Collect(running);
    running.SetDelivering(true);
    ASSERT_TRUE(running.Listen());
    QRandomGenerator random(7);
    for (int round = 0; round < 25; ++round) {
        QByteArray bytes(int(1 + random.bounded(2000)), '\0');
        for (char& b : bytes) b = char(random.bounded(256));
        // Make some frames plausible, so both outcomes occur.
        if (round % 2 == 0) bytes = Frame(3025 + random.bounded(7), QStringLiteral("ok")) + bytes;
        // ParseFrames changes the buffer it is given, so it works on a copy and the original bytes
        // are sent over the socket. Its answer is what the server is measured against.
        QByteArray copy = bytes;
        T_Messages reference;
        bool malformed = false;
        C_TInstanceChannel::ParseFrames(copy, true, reference, malformed);
        // A closing frame tells when a well-formed connection has been read.
        if (!malformed) {
            // 3027 is a known number and so gets delivered. Without it, input holding only unknown
            // frames would have an empty reference, and the wait below would end before anything
            // was read.
            bytes += Frame(3027, QByteArray());
            reference.append({3027, {}});
        }
        m_received.clear();
        m_lines.clear();
        auto socket = SendRaw(bytes);
        if (malformed)
            ASSERT_TRUE(Run([&]() { return CountWarnings(m_lines) > 0; })) << round;
        else
            ASSERT_TRUE(Run([&]() { return m_received.size() == reference.size(); })) << round;
        Settle();
        EXPECT_EQ(CountWarnings(m_lines), malformed ? 1 : 0) << round;
        EXPECT_EQ(m_received, reference) << round;
    }
    // None of the malformed connections may have stopped the listener itself.
    EXPECT_TRUE(running.IsListening());
}
}  // namespace
