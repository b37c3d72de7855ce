/*
 * Runs the client core without a window, steered by text lines on standard input and answered on
 * standard output. Start parses the join argument, creates the core and hands it the pending join;
 * once the event loop runs, the core is started and a repeating tick drives it through Step.
 * ReadInput cuts the input into lines, Run carries out one line, and Answer writes one "@OK" or
 * "@ERR" line for it. The calls the core makes on its GUI are recorded in m_gui and handed out by
 * the gui command. Either a quit command or the end of the input asks the core to stop.
 */
#include "c_tjoindriver.h"

#include "c_titem.h"
#include "c_tjoindriveraudio.h"
#include "c_tjoindrivercontacts.h"
#include "c_tjoindriverroom.h"
#include "c_tmain.h"
#include "c_tprocotolservermanager.h"
#include "i_tproperty.h"
#include "s_tcommandline.h"
#include "s_tsoundbuffer.h"
#include "tconcretemanagers.h"
#include "tguimessagecodes.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// What a sound buffer of the driver carries: an Opus-sized frame of a known pattern.
constexpr int kSoundHeaderSize = 16;
constexpr int kSoundPayloadSize = 60;
constexpr quint8 kSoundPayloadType = 111;

// Compact form keeps the object on one line, which the protocol needs because the reader takes a
// newline as the end of the answer.
QString JoinDriverJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Lower case, without prefix or padding: 0x1a2b gives "1a2b", the form in which the tests compare
// user ids.
QString JoinDriverHex(quint64 value)
{
    return QString::number(value, 16);
}
}  // namespace

void C_TJoinDriver::C_TDriverGUI::MessageFromCore(qint32 code, qint64 value, const QString& text)
{
    C_TRecordingAdminGUI::MessageFromCore(code, value, text);
    // The window's answer to the core's "quit now".
    if (code == TGuiMessage::CORE_QUIT)
        if (C_TMain* main = C_TMain::Get()) main->RequestStop();
}

// The quit code is handled here as well, so the stop request does not depend on which of the two
// calls delivers it.
void C_TJoinDriver::C_TDriverGUI::MessageFromCoreForceAsynch(qint32 code, qint64 value, const QString& text)
{
    C_TRecordingAdminGUI::MessageFromCoreForceAsynch(code, value, text);
    if (code == TGuiMessage::CORE_QUIT)
        if (C_TMain* main = C_TMain::Get()) main->RequestStop();
}

C_TJoinDriver::C_TJoinDriver() = default;

C_TJoinDriver::~C_TJoinDriver()
{
    m_tick.stop();
}

// Returns false before any core exists when the argument yields no link, code or package. On true,
// nothing has joined yet: the caller still has to run the event loop.
bool C_TJoinDriver::Start(const QString& joinArgument)
{
    const S_TCommandLine args = S_TCommandLine::Parse({QByteArray("join_driver"), joinArgument.toUtf8()});
    if (args.link.isEmpty() && args.code.isEmpty() && args.privatePackage.isEmpty()) {
        std::fprintf(stderr, "join driver: \"%s\" names no code, link or package\n", qPrintable(joinArgument));
        return false;
    }
    m_main = C_TMain::Create();
    m_main->Init();
    m_main->LogUI(QString());
    m_main->AttachGUI(&m_gui, nullptr, false, false, true);
    m_main->SetLinkToJoin(args.link, QString());
    m_main->SetPendingJoinCode(args.code);
    m_main->SetPrivatePackage(args.privatePackage);

    // As the program's window does: the controller starts on the event loop, then the
    // update step runs every 30 ms (the sign-in and the pending joins run inside it).
    m_tick.setTimerType(Qt::PreciseTimer);
    m_tick.setInterval(kTickMs);
    QObject::connect(&m_tick, &QTimer::timeout, [this] { Step(); });
    // The zero timeout fires only once the event loop runs, after the pending join was set above.
    // The tick starts after the core, so no update step comes before m_main->Start().
    QTimer::singleShot(0, [this] {
        m_main->Start();
        m_tick.start();
    });

    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    // The descriptor was made non-blocking first, because ReadInput reads until nothing is left; a
    // blocking read there would hold up the event loop and with it the update steps.
    m_input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(m_input.get(), &QSocketNotifier::activated, [this] { ReadInput(); });
    return true;
}

void C_TJoinDriver::Step()
{
    // The update step ends the event loop itself once the stop has deleted the components.
    m_main->Update();
}

void C_TJoinDriver::ReadInput()
{
    char buffer[4096];
    bool closed = false;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            m_inputBuffer.append(buffer, static_cast<int>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes mean the writer closed its end. EAGAIN only means nothing more for now; other
        // errors count as closed.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed = true;
        break;
    }
    int end;
    // A partial line stays in the buffer for the next read: "sta" followed by "tus\nroom\n" runs
    // status, then room. Blank lines get no answer.
    while ((end = m_inputBuffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_inputBuffer.left(end)).trimmed();
        m_inputBuffer.remove(0, end + 1);
        if (!line.isEmpty()) Run(line);
    }
    if (closed) {
        // At end of input the descriptor stays readable, so an enabled notifier would fire again
        // and again.
        m_input->setEnabled(false);
        if (!m_quitAsked) Run(QStringLiteral("quit"));
    }
}

void C_TJoinDriver::Run(const QString& line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0);
    bool numberOk = false;
    // A missing or non-numeric word leaves numberOk false. Such a zone or sound command, or "zone
    // 256", matches no branch of its own and ends in the last one.
    const int number = words.value(1).toInt(&numberOk);
    if (command == QLatin1String("status")) {
        Answer(true, JoinDriverJson(Status()));
    } else if (command == QLatin1String("room")) {
        const QJsonObject room = Room();
        if (room.isEmpty())
            Answer(false, QStringLiteral("no room"));
        else
            Answer(true, JoinDriverJson(room));
    } else if (command == QLatin1String("gui")) {
        Answer(true, GuiSinceLastCall());
    } else if (command == QLatin1String("zone") && numberOk && number >= 0 && number <= 255) {
        QString error;
        const bool ok = JoinDriverRoom::SetLocalActionZone(m_main->GetRoom(), number, error);
        Answer(ok, error);
    } else if (command == QLatin1String("sound") && numberOk && number > 0) {
        const QString sent = Sound(number);
        Answer(!sent.isEmpty(), sent.isEmpty() ? QStringLiteral("no room-server manager") : sent);
    } else if (command == QLatin1String("quit")) {
        // Answered before the stop is requested, so the reader gets its line while the process
        // still runs. A repeated quit is answered too, but requests no second stop.
        Answer(true, QString());
        if (!m_quitAsked) {
            m_quitAsked = true;
            m_main->RequestStop();
        }
    } else {
        bool ok = false;
        QString answer;
        // The return value tells whether a helper took the command, ok and answer how it went; the
        // audio helper is asked only if the contacts helper declined.
        if (JoinDriverContacts::Run(m_main, words, ok, answer) || JoinDriverAudio::Run(m_main, words, ok, answer))
            Answer(ok, answer);
        else
            Answer(false, QStringLiteral("unknown command ") + line);
    }
}

void C_TJoinDriver::Answer(bool ok, const QString& text)
{
    const QByteArray line = (ok ? QByteArrayLiteral("@OK") : QByteArrayLiteral("@ERR"))
                            + (text.isEmpty() ? QByteArray() : ' ' + text.toUtf8()) + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    // Output to a pipe is buffered in blocks; without the flush the test would wait for its answer
    // until the time-out.
    std::fflush(stdout);
}

// Without a server manager the ids read "0" and the slot -1. Ids travel as hex text because a JSON
// number read as a double is exact only up to 2^53.
QJsonObject C_TJoinDriver::Status() const
{
    const C_TProcotolServerManager* servers = ConcreteServersManager();
    return QJsonObject{{QStringLiteral("started"), m_main->IsStarted()},
                       {QStringLiteral("online"), m_main->IsOnline()},
                       {QStringLiteral("in_table"), m_main->IsInTable()},
                       {QStringLiteral("room_ready"), m_main->IsRoomReady()},
                       {QStringLiteral("progress"), m_main->GetProgress()},
                       {QStringLiteral("user"), JoinDriverHex(servers ? servers->GetUserID() : 0)},
                       {QStringLiteral("slot"), servers ? static_cast<int>(servers->GetUserSlot()) : -1},
                       {QStringLiteral("session"), JoinDriverHex(servers ? servers->GetSessionID() : 0)}};
}

QJsonObject C_TJoinDriver::Room() const
{
    return JoinDriverRoom::State(m_main->GetRoom(), [this](int slot) { return ItemProperties(slot); });
}

// Keys are the property ids in decimal. A property that can't be read is left out, so a missing
// status differs from status 0; an empty slot gives an empty object.
QJsonObject C_TJoinDriver::ItemProperties(int slot) const
{
    QJsonObject out;
    const C_TProcotolServerManager* servers = ConcreteServersManager();
    const C_TItem* item = servers ? servers->GetUserItem(slot) : nullptr;
    if (!item) return out;
    qint32 status = 0;
    if (item->GetPropertyValue(I_TProperty::PROPERTY_SLOT_STATUS, 0, status))
        out.insert(QString::number(I_TProperty::PROPERTY_SLOT_STATUS), status);
    for (const quint16 id : {quint16(I_TProperty::PROPERTY_USER_ID), quint16(I_TProperty::PROPERTY_USER_NAME)}) {
        QString text;
        if (item->GetPropertyValue(id, 0, text)) out.insert(QString::number(id), text);
    }
    return out;
}

// m_guiRead keeps its place in the recorded list between calls, so each call is reported once and
// an immediate second request gives "[]".
QString C_TJoinDriver::GuiSinceLastCall()
{
    QJsonArray out;
    const QList<C_TRecordingAdminGUI::S_TCall>& calls = m_gui.m_calls;
    for (; m_guiRead < calls.size(); ++m_guiRead) {
        const C_TRecordingAdminGUI::S_TCall& call = calls.at(m_guiRead);
        out.append(QJsonObject{{QStringLiteral("op"), call.operation},
                               {QStringLiteral("code"), call.code},
                               {QStringLiteral("value"), static_cast<qint64>(call.value)},
                               {QStringLiteral("text"), call.text}});
    }
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

QString C_TJoinDriver::Sound(int count)
{
    C_TProcotolServerManager* servers = ConcreteServersManager();
    if (!servers) return QString();
    const quint64 user = servers->GetUserID();
    const QByteArray payload(kSoundPayloadSize, '\x5a');
    int accepted = 0;
    for (int i = 0; i < count; ++i) {
        // The sequence carries on across commands: a second "sound 3" continues where the first
        // ended.
        ++m_soundSequence;
        QByteArray header(kSoundHeaderSize, '\0');
        header[1] = static_cast<char>(kSoundPayloadType);
        // Fields are little-endian on any host. The header takes the low 16 bits of the sequence
        // and the low 32 bits of the user id; the stamp grows by 960 a buffer, so sequence 3 gives
        // 2880.
        qToLittleEndian<quint16>(m_soundSequence, header.data() + 6);
        qToLittleEndian<quint32>(static_cast<quint32>(user & 0xFFFFFFFFu), header.data() + 8);
        qToLittleEndian<quint32>(960u * m_soundSequence, header.data() + 12);
        S_TSoundBuffer buffer;
        buffer.m_senderId = user;
        buffer.m_sessionId = servers->GetSessionID();
        buffer.m_counter = m_soundSequence;
        buffer.m_mediaHeader = header;
        buffer.SetSamples(payload.constData(), static_cast<quint16>(payload.size()));
        // The manager routes it to the audio channel's media client; the caller keeps it.
        if (servers->TSendMessage(&buffer)) ++accepted;
    }
    // Asked, then accepted: "5 3" means three of five sends returned true. The test side reads the
    // second number.
    return QStringLiteral("%1 %2").arg(count).arg(accepted);
}
