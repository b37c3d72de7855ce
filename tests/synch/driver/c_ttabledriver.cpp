/*
 * Runs a whole client under the control of text lines: commands come in on standard input, answers
 * and script notes go out on standard output. Start builds the controller, renderer, package and
 * channels; from then on a timer calls Step, which updates the network, resources, items, events
 * and view before it looks at the commands. ReadInput queues the lines, and RunQueued passes them
 * one at a time to Run, which answers at once or leaves a wait for later steps to test. While a
 * wait is open no further command runs, so answers come in the order of the commands. Finish,
 * reached by "quit" or by the end of the input, closes the session and ends the event loop.
 */
#include "c_ttabledriver.h"

#include "c_tchatinstance.h"
#include "c_tchatmanager.h"
#include "c_tclientsynchitem.h"
#include "c_teventmanager.h"
#include "c_tinput.h"
#include "c_tinputprobe.h"
#include "c_titem.h"
#include "c_titemhistory.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_tprocotolservermanager.h"
#include "i_tserversmanager.h"
#include "c_tproperty.h"
#include "c_tresource.h"
#include "c_tresourceimage.h"
#include "c_tresourcelocalfile.h"
#include "c_tresourcemanager.h"
#include "c_tresourcemanagerprobe.h"
#include "c_tresourcestream.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trendererview2dm.h"
#include "c_troom.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "c_tsceneobjectannotation.h"
#include "c_ttablechatmanager.h"
#include "c_ttexture.h"
#include "c_tbandwitdthmanager.h"
#include "c_tlogfile.h"
#include "c_tnetworkobserver.h"
#include "c_tpathmanager.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcestreamimageprovider.h"
#include "c_tresourcestreamvideoprovider.h"
#include "c_tresourcestreamvideoproviderprobe.h"
#include "c_tsharedfileprobe.h"
#include "c_twrtcvideodecoder.h"
#include "tfileutils.h"
#include "i_tmessageemitter.h"
#include "i_tpackagemanager.h"
#include "i_tproperty.h"
#include "i_tresource.h"
#include "i_tscriptbridge.h"
#include "i_tsequencerclient.h"
#include "s_tdispatchmessage.h"
#include "slb.h"
#include "tchannels.h"
#include "tconcretemanagers.h"
#include "tinstancecounters.h"
#include "tscriptbundles.h"
#include "tsystemutils.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QHash>
#include <QMouseEvent>
#include <QRect>
#include <QTouchEvent>
#include <QUrl>
#include <lua.hpp>

#include <cerrno>
#include <thread>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Lower-case hexadecimal without a prefix: 0x1a2b becomes "1a2b". User ids are written this way,
// so a reader has to parse them with base 16.
QString TableDriverHex(quint64 value)
{
    return QString::number(value, 16);
}

// Makes one word of a text for the blank-separated answer lines: "a b" becomes "a%20b". Line
// breaks, ':' and ',' are encoded as well, so a text can also stand inside an entry that is joined
// with those signs.
QString TableDriverText(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The way back for command words. A word without '%' comes back unchanged, and a '+' stays a plus
// sign.
QString TableDriverDecoded(const QString& word)
{
    return QUrl::fromPercentEncoding(word.toLatin1());
}

// False for an empty word, one that is not decimal, or one above 4294967295; out is 0 then, so
// callers have to look at the result and not at the number.
bool TableDriverNumber(const QString& word, quint32& out)
{
    bool ok = false;
    out = word.toUInt(&ok);
    return ok;
}

// The MD5 of a picture's pixels as RGBA8888, row by row without padding; "-" for none.
QString TableDriverPixelsMd5(const QImage& image)
{
    if (image.isNull()) return QStringLiteral("-");
    // One common format first, so that pictures held in different formats can be compared by their
    // hash; it also fixes the 4 bytes a pixel used below.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (int y = 0; y < rgba.height(); ++y)
        hash.addData(reinterpret_cast<const char*>(rgba.constScanLine(y)), rgba.width() * 4);
    return QString::fromLatin1(hash.result().toHex());
}

// ShowRenderer refuses to go on when the widget has another size, so the screen points of the
// input commands refer to an area of 800 by 600.
constexpr int kTableDriverWidth = 800;
constexpr int kTableDriverHeight = 600;
// Used with and without an ending: "DragFixture.dat" is the bundle that gets installed and
// registered, and the bare name is what the package manager is asked to load.
const char kTableDriverPackage[] = "DragFixture";
const char kTableDriverPicture[] = "drag_picture";

// The driver whose scripts write notes; one per process.
C_TTableDriver* s_noteDriver = nullptr;

// OLK.Test.Note(text): [text] -> []; what is no text notes as "".
int TableDriverNote(lua_State* L)
{
    // The type is tested instead of letting Lua convert, because lua_tolstring would turn a number
    // on the stack into a string in place. The length is passed on, so zero bytes inside the text
    // are kept; for anything but a string it stays 0.
    size_t length = 0;
    const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &length) : "";
    // Without a driver the note is dropped: the destructor clears the pointer, while a script
    // state could still call this function.
    if (s_noteDriver) s_noteDriver->AddNote(QString::fromUtf8(text, int(length)));
    return 0;
}

lua_State* TableDriverLuaState()
{
    // Any link of the chain may be missing, and the result is null then. The state is looked up
    // for each use and not kept, so a caller gets the one of the package loaded at that moment.
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    I_TScriptBridge* bridge = package ? package->GetScriptBridge() : nullptr;
    return bridge ? bridge->GetLuaState() : nullptr;
}

// A missing word means the left button. "none" gives the same value as a word that is not known,
// so ok is what tells the two apart.
Qt::MouseButton TableDriverButton(const QString& word, bool& ok)
{
    ok = true;
    if (word.isEmpty() || word == QLatin1String("left")) return Qt::LeftButton;
    if (word == QLatin1String("right")) return Qt::RightButton;
    if (word == QLatin1String("middle")) return Qt::MiddleButton;
    if (word == QLatin1String("none")) return Qt::NoButton;
    ok = false;
    return Qt::NoButton;
}

}  // namespace

C_TTableDriver::C_TTableDriver()
{
    // The deadlines of Wait are milliseconds counted from this start.
    m_clock.start();
}

C_TTableDriver::~C_TTableDriver()
{
    // Clears the pointer only when it is this driver's own, so a later driver would keep its
    // notes.
    if (s_noteDriver == this) s_noteDriver = nullptr;
    // Finish has already unsubscribed after a normal run; this covers a driver that ends without
    // it, such as one whose Start failed after subscribing.
    if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Unsubscribe(this);
}

void C_TTableDriver::AddNote(const QString& text)
{
    // The position in this list is the index that "notes" and "waitnote" work with. The line
    // written below can fall between a command and its answer; its start "NOTE " sets it apart
    // from "@OK" and "@ERR".
    m_notes << text;
    const QByteArray line = QByteArrayLiteral("NOTE ") + TableDriverText(text).toLatin1() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    // Standard output to a pipe is buffered in blocks, so without the flush a reader would wait
    // for a line that is still held here.
    std::fflush(stdout);
}

bool C_TTableDriver::ShowRenderer()
{
    // As at a session start: the widget has its size before the view lays its scenes out.
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    if (!widget) widget = C_TRenderer2DQtSoft::Create();
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    if (!widget || !view) {
        std::fprintf(stderr, "table driver: no renderer widget or view\n");
        return false;
    }
    // The painter comes first: making it hides the widget.
    widget->CreatePainter();
    widget->setGeometry(0, 0, kTableDriverWidth, kTableDriverHeight);
    widget->show();
    // Delivers the show and resize events now, so that the size test below sees the outcome and
    // not the request.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (widget->size() != QSize(kTableDriverWidth, kTableDriverHeight)) {
        std::fprintf(stderr, "table driver: the renderer widget is %dx%d\n", widget->width(), widget->height());
        return false;
    }
    return view->Init();
}

bool C_TTableDriver::MakePicture()
{
    // An id of 0 means that no resource was made; it is tested below together with the script
    // state.
    m_picture = m_resources->CreateResource(I_TResource::TBitmap, I_TResource::TPackage, QStringLiteral("picture.png"),
                                            QLatin1String(kTableDriverPicture), false, false, 1, 0);
    lua_State* L = TableDriverLuaState();
    if (m_picture == 0 || !L) {
        std::fprintf(stderr, "table driver: no picture resource or no script state\n");
        return false;
    }
    // The package's scripts and the "lua" chunks find the picture's id under this global name, and
    // the "picture" command answers the same id. lua_setglobal takes the value off again, which
    // leaves the stack as it was.
    lua_pushinteger(L, lua_Integer(m_picture));
    lua_setglobal(L, "DRAG_PICTURE");
    return true;
}

// Each stage needs the ones before it, and the first that fails makes the method return false with
// the earlier ones left standing. The timer and the input notifier come last: no step runs and no
// command is read until everything else is in place. Each entry of ports has the form
// "channel:port".
bool C_TTableDriver::Start(const QStringList& ports, const QString& token, const QByteArray& key,
                           const QString& permanentFolder)
{
    m_main = C_TMain::Create();
    m_main->Init();
    // The commands use methods of the concrete class that its interface does not offer; a manager
    // of another class ends the start below.
    m_resources = dynamic_cast<C_TResourceManager*>(m_main->GetResourceManager());
    // As the controller does before a package loads: the providers, fonts and placeholders.
    if (!m_resources || !m_resources->InitSystemResources()) {
        std::fprintf(stderr, "table driver: no resource manager\n");
        return false;
    }
    // The same relative path is used to install the bundle and, behind the application's data
    // folder, to register it. The chain below stops at the first failure, so a bundle that was not
    // installed is not registered.
    const QString packageBundle = QStringLiteral("Packages/") + QLatin1String(kTableDriverPackage) + QStringLiteral(".dat");
    if (!TestSupport::InstallTestScriptBundle()
        || !TestSupport::InstallTestBundle(QLatin1String(kTableDriverPackage) + QStringLiteral(".dat"), packageBundle)
        || !RegisterResourceFile(GetAppDataLocation() + packageBundle)) {
        std::fprintf(stderr, "table driver: no test script bundles in %s\n", qPrintable(TestSupport::TestBundleDir()));
        return false;
    }
    if (!ShowRenderer()) return false;
    // Before the package's state is made: the state takes the natives registered by then.
    s_noteDriver = this;
    OLK::setFunction("Test::Note", &TableDriverNote);
    if (!I_TPackageManager::Get()->Load(QLatin1String(kTableDriverPackage))) {
        std::fprintf(stderr, "table driver: the package \"%s\" did not load\n", kTableDriverPackage);
        return false;
    }
    if (!MakePicture()) return false;
    // As the session set-up does: the session's cache folder, after the package load made
    // the providers again.
    C_TPathManager* paths = C_TPathManager::GetInstance();
    // A permanent folder named "room1" gives "room1/" behind the permanents folder; without one it
    // is "driver/" behind the sessions folder.
    const QString cache = permanentFolder.isEmpty() ? paths->GetSessionsFolder() + QStringLiteral("driver/")
                                                    : paths->GetPermanentsFolder() + permanentFolder + QLatin1Char('/');
    if (!SetCacheFolder(cache)) {
        std::fprintf(stderr, "table driver: no cache folder %s\n", qPrintable(cache));
        return false;
    }
    m_servers = ConcreteServersManager();
    m_items = dynamic_cast<C_TItemManager*>(m_main->GetItemManager());
    if (!m_servers || !m_items) {
        std::fprintf(stderr, "table driver: no room-server or item manager\n");
        return false;
    }
    // Done before the channels connect, so that no dispatch message is missed by m_dispatches.
    I_TMessageEmitter::Get()->Subscribe(this, S_TDispatchMessage::kType);
    for (const QString& entry : ports) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        bool channelOk = false, portOk = false;
        const int channel = parts.value(0).toInt(&channelOk);
        const quint16 port = parts.value(1).toUShort(&portOk);
        // "2:40001" sets channel 2 to port 40001, provided 2 is below kCount. "2", "2:x", "2:1:3"
        // and "2:70000" are refused, the last because a port has to fit 16 bits.
        if (parts.size() != 2 || !channelOk || !portOk || channel < 0 || channel >= TChannel::kCount) {
            std::fprintf(stderr, "table driver: bad port entry \"%s\"\n", qPrintable(entry));
            return false;
        }
        m_servers->SetServerConfig(channel, QStringLiteral("127.0.0.1"), {port});
    }
    // Has to be in place before ConnectAll and Authenticate start the exchange with the server;
    // with an empty key the call is left out.
    if (!key.isEmpty()) m_servers->SetSessionKey(key);
    if (!m_servers->ConnectAll(false) || !m_servers->Authenticate(token)) {
        std::fprintf(stderr, "table driver: the channels did not connect\n");
        return false;
    }

    // Qt's default coarse timer may be off by some percent of the interval. Step hands kTickMs to
    // the view as the time that has passed, so the real interval should stay close to it.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
    m_timer.start();
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    // The notifier calls ReadInput from the same event loop that runs Step, so commands and steps
    // take turns on one thread and need no lock.
    m_input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(m_input.get(), &QSocketNotifier::activated, [this] { ReadInput(); });
    return true;
}

void C_TTableDriver::ReceiveMessage(S_TMessage* message)
{
    // Messages of other classes are ignored. The three values are copied out, so nothing here
    // depends on how long the message lives.
    const auto* dispatch = dynamic_cast<S_TDispatchMessage*>(message);
    if (!dispatch) return;
    m_dispatches.append({dispatch->m_senderId, dispatch->m_messageID, dispatch->m_zone});
}

// One turn of the client. The network comes first, so what arrives in a turn can be handled by the
// resource, item and event passes of that same turn. The commands come last, so a wait is tested
// against the result of a complete turn.
void C_TTableDriver::Step()
{
    // Finish has closed the session by then; a timer event that was still under way must not
    // update it again.
    if (m_finished) return;
    m_servers->Update(true);
    m_servers->UpdateSequencers(true);
    // The period's own rate update would replace the rate a test set.
    if (m_fileRate >= 0) SetFileRate(quint32(m_fileRate));
    // The package's order: the resources' pass before the items'.
    m_resources->ProcessPendingItems(true);
    m_items->ProcessPendingItems(true);
    if (C_TEventManager* events = m_main->GetEventManager()) events->Update();
    if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->Update(kTickMs);
    // Taking the lines empties the log's own store, so they are collected here; "log" counts its
    // index from the first line ever taken.
    if (C_TLogFile* log = C_TLogFile::GetInstance()) m_log << log->TakePendingLines();
    RunQueued();
}

// Reads what is there, cuts it into lines and runs them. Lines and reads need not match:
// "frame\nstat" queues "frame" and keeps "stat" in m_inputBuffer until the rest of that line
// comes.
void C_TTableDriver::ReadInput()
{
    char buffer[4096];
    for (;;) {
        // Start made the descriptor non-blocking, so an empty pipe gives -1 with EAGAIN and ends
        // the loop. A blocking read would stop the timer's steps until the next command.
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            m_inputBuffer.append(buffer, static_cast<int>(n));
            continue;
        }
        if (n == 0) {
            // A read of 0 bytes is the end of the input. The notifier has to be switched off,
            // since a closed pipe stays readable and would wake the event loop again and again.
            m_inputClosed = true;
            m_input->setEnabled(false);
        } else if (errno == EINTR) {
            // A signal broke the read off before it got anything; it is simply tried again.
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            // Errors other than "nothing there yet" are handled like the end of the input, so the
            // driver still works off its queue and ends.
            m_inputClosed = true;
            m_input->setEnabled(false);
        }
        break;
    }
    int end;
    while ((end = m_inputBuffer.indexOf('\n')) >= 0) {
        // Trimming also removes the '\r' of a line that ends in "\r\n". A blank line is dropped
        // without an answer.
        const QString line = QString::fromUtf8(m_inputBuffer.left(end)).trimmed();
        m_inputBuffer.remove(0, end + 1);
        if (!line.isEmpty()) m_queue.append(line);
    }
    // Runs the new commands right away instead of at the next tick; if a wait is open, this call
    // tests it once more.
    RunQueued();
}

// The one place that takes commands from the queue, called by both Step and ReadInput. An open
// wait is settled first, and as long as it is neither met nor over time the queue stays untouched.
void C_TTableDriver::RunQueued()
{
    if (m_finished) return;
    if (m_wait) {
        // The condition is asked before the deadline, so a wait whose condition holds by now is
        // answered with "@OK" even when its time has just run out.
        if (m_wait->m_done()) {
            // The text is made before the reset because the function that makes it belongs to the
            // wait. The wait is gone before the answer is written, so the next command can set its
            // own.
            const QString answer = m_wait->m_answer();
            m_wait.reset();
            Answer(true, answer);
        } else if (m_clock.elapsed() >= m_wait->m_deadlineMs) {
            // The status is added so that a timeout shows how far the client had come, for example
            // in the table but not ready.
            const QString text = m_wait->m_timeoutText + QStringLiteral(" ") + Status();
            m_wait.reset();
            Answer(false, QStringLiteral("timeout ") + text);
        } else {
            return;
        }
    }
    while (!m_queue.isEmpty() && !m_finished) {
        // False means that the command has set a wait; the lines behind it stay queued until that
        // wait is answered.
        if (!Run(m_queue.takeFirst())) return;
    }
    // The end of the input ends the driver only when the queue is empty and no wait is open. A
    // caller may therefore write its commands, close the pipe at once and still get the answers.
    if (m_inputClosed && m_queue.isEmpty() && !m_wait) Finish();
}

// Writes one answer line: "@OK" or "@ERR", then a blank and the text if there is any. The text
// must not hold a line break, since the reader takes one line for one answer; free text therefore
// goes through TableDriverText first.
void C_TTableDriver::Answer(bool ok, const QString& text)
{
    const QByteArray line = (ok ? QByteArrayLiteral("@OK") : QByteArrayLiteral("@ERR"))
                            + (text.isEmpty() ? QByteArray() : ' ' + text.toUtf8()) + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

// Ends the session and asks the event loop to stop. "quit" calls it from inside RunQueued, whose
// last line may call it again when the input is closed too; m_finished makes the second call do
// nothing.
void C_TTableDriver::Finish()
{
    if (m_finished) return;
    m_finished = true;
    m_timer.stop();
    if (m_input) m_input->setEnabled(false);
    I_TMessageEmitter::Get()->Unsubscribe(this);
    // The session is ended while the channels are still connected; the timer was stopped above, so
    // no step comes in between.
    m_servers->DestroySession();
    m_servers->DisconnectAll();
    // This only tells the event loop to end; the call returns, and the code that led here still
    // runs to its end.
    QCoreApplication::exit(0);
}

bool C_TTableDriver::InTable() const
{
    // Being in the table on the channels is not enough: as long as IsFirstDescription answers
    // true, the wait of "waitintable" goes on.
    return m_servers->AreAllInTable() && !m_servers->IsFirstDescription();
}

quint32 C_TTableDriver::Frame() const
{
    I_TSequencerClient* logical = m_servers->GetSequencerClient(TChannel::kLogical);
    qint64 ms = 0;
    // Without a logical client the frame is 0, so a "waitframe" given early just keeps waiting
    // instead of failing.
    return logical ? logical->GetFrame(ms) : 0;
}

QString C_TTableDriver::Status() const
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    const I_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    // Pairs of a name and a value on one line, also added to the text of a timeout. "started"
    // stands last, and the script fixture tests that the answer ends in "started 1", so a new pair
    // belongs before it.
    return QStringLiteral("intable %1 ready %2 user %3 slot %4 frame %5 started %6")
        .arg(InTable() ? 1 : 0)
        .arg(m_main->IsSessionReady() ? 1 : 0)
        .arg(TableDriverHex(m_servers->GetUserID()))
        .arg(int(m_servers->GetUserSlot()))
        .arg(Frame())
        .arg(package && package->IsStarted() ? 1 : 0);
}

// Finds the item that a command names, or returns null with the reason in error: "bad id x" for a
// word that is no number, "none 12" for a number without an item. On success error is left as it
// was.
C_TItem* C_TTableDriver::Item(const QString& word, QString& error) const
{
    quint32 id = 0;
    if (!TableDriverNumber(word, id)) {
        error = QStringLiteral("bad id ") + word;
        return nullptr;
    }
    // Silent: the manager's table lookup would log a miss and move its counters.
    C_TItem* item = dynamic_cast<C_TItem*>(m_items->C_TSynchCommonManager::GetItem(id));
    if (!item) error = QStringLiteral("none ") + word;
    return item;
}

// Leaves a wait for RunQueued to test. The functions are called in later turns, after Run has
// returned, so they must capture values and not references to its locals. A command that calls
// this has to return false from Run. At clock 5000 with a timeout of 20000 the deadline is 25000.
void C_TTableDriver::Wait(int timeoutMs, std::function<bool()> done, std::function<QString()> answer,
                          const QString& timeoutText)
{
    m_wait = std::make_unique<S_TWait>();
    m_wait->m_done = std::move(done);
    m_wait->m_answer = std::move(answer);
    m_wait->m_timeoutText = timeoutText;
    m_wait->m_deadlineMs = m_clock.elapsed() + timeoutMs;
}

// Carries out one command. It returns true when the answer has been written and false when a wait
// will write it later. The other side reads one answer line for a command, so a new branch has to
// call Answer once, or Wait and return false.
bool C_TTableDriver::Run(const QString& line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0);
    // A missing word, one that is no number, zero and negative numbers give the default time;
    // "waitframe 120 20000" reads 20000 at index 2.
    const auto timeout = [&](int index) {
        bool ok = false;
        const int ms = words.value(index).toInt(&ok);
        return ok && ms > 0 ? ms : kDefaultWaitMs;
    };
    C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance();
    QString error;

    if (command == QLatin1String("status")) {
        Answer(true, Status());
    } else if (command == QLatin1String("waitintable")) {
        // Answers for instance "user 1a2b slot 3"; the live table fixture takes the word after
        // "user" as the hexadecimal user id.
        Wait(timeout(1), [this] { return InTable(); },
             [this] {
                 return QStringLiteral("user %1 slot %2").arg(TableDriverHex(m_servers->GetUserID())).arg(int(m_servers->GetUserSlot()));
             },
             QStringLiteral("not in the table"));
        return false;
    } else if (command == QLatin1String("waitready")) {
        Wait(timeout(1), [this] { return m_main->IsSessionReady(); }, [this] { return QString::number(Frame()); },
             QStringLiteral("session not ready"));
        return false;
    } else if (command == QLatin1String("frame")) {
        Answer(true, QString::number(Frame()));
    } else if (command == QLatin1String("waitframe")) {
        quint32 frame = 0;
        if (!TableDriverNumber(words.value(1), frame)) {
            Answer(false, QStringLiteral("bad frame ") + words.value(1));
        } else {
            // Tested after a whole step: the frame's messages, the checking pass and the
            // events are through.
            Wait(timeout(2), [this, frame] { return Frame() >= frame; }, [this] { return QString::number(Frame()); },
                 QStringLiteral("frame ") + QString::number(frame) + QStringLiteral(" not reached"));
            return false;
        }
    } else if (command == QLatin1String("create")) {
        bool ok = false;
        const QString text = Create(words, ok);
        Answer(ok, text);
    } else if (command == QLatin1String("acquire")) {
        // The list is read to its end before anything is asked for, so one bad id means that no
        // request goes out for the good ones before it.
        QList<quint32> ids;
        for (int i = 1; i < words.size(); ++i) {
            quint32 id = 0;
            if (!TableDriverNumber(words[i], id)) {
                error = QStringLiteral("bad id ") + words[i];
                break;
            }
            ids << id;
        }
        if (error.isEmpty() && ids.isEmpty()) error = QStringLiteral("no id");
        if (!error.isEmpty()) Answer(false, error);
        else Answer(synch && synch->AskAcquireList(ids), QString());
    } else if (command == QLatin1String("release")) {
        // A release needs the item object itself, so an id this client does not hold is refused
        // here. "lock" and "unlock" below pass on the bare id and leave that decision to the
        // exchange.
        C_TItem* item = Item(words.value(1), error);
        if (!item) Answer(false, error);
        else Answer(synch && synch->AskRelease(item), QString());
    } else if (command == QLatin1String("lock") || command == QLatin1String("unlock")) {
        quint32 id = 0;
        if (!TableDriverNumber(words.value(1), id)) Answer(false, QStringLiteral("bad id"));
        else if (!synch) Answer(false, QStringLiteral("no exchange"));
        else Answer(command == QLatin1String("lock") ? synch->AskLock(id) : synch->AskUnlock(id), QString());
    } else if (command == QLatin1String("delete")) {
        quint32 id = 0;
        if (!TableDriverNumber(words.value(1), id)) Answer(false, QStringLiteral("bad id"));
        else Answer(m_items->DeleteItem(id), QString());
    } else if (command == QLatin1String("set")) {
        bool ok = false;
        const QString text = SetProperty(words, ok);
        Answer(ok, text);
    } else if (command == QLatin1String("move")) {
        bool ok = false;
        // Rewritten as a "set" of floats: "move 12 30 40" becomes "set 12 <position> f 30 40". On
        // an existing position just the first two values change and the others stay; a missing
        // coordinate is an empty word, which "set" refuses as a bad float.
        QStringList set{QStringLiteral("set"), words.value(1), QString::number(I_TProperty::PROPERTY_POSITION_VALUE),
                        QStringLiteral("f"), words.value(2), words.value(3)};
        // A new position gets the scenes' neutral z, angle and scale.
        C_TItem* item = Item(words.value(1), error);
        if (item && !item->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE))
            set << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("1");
        const QString text = SetProperty(set, ok);
        Answer(ok, text);
    } else if (command == QLatin1String("begin") || command == QLatin1String("end")) {
        // Two separate commands, so that a test can run others between BeginChangeItem and
        // EndChangeItem, such as "set" or "move".
        C_TItem* item = Item(words.value(1), error);
        C_TItemHistory* history = m_items->GetHistory();
        if (!item) {
            Answer(false, error);
        } else if (!history) {
            Answer(false, QStringLiteral("no history"));
        } else {
            if (command == QLatin1String("begin")) history->BeginChangeItem(item);
            else history->EndChangeItem(item);
            Answer(true, QString());
        }
    } else if (command == QLatin1String("undo") || command == QLatin1String("redo")) {
        C_TItemHistory* history = m_items->GetHistory();
        if (!history) Answer(false, QStringLiteral("no history"));
        else Answer(true, QString::number(command == QLatin1String("undo") ? history->Undo() : history->Redo()));
    } else if (command == QLatin1String("chat")) {
        quint32 zone = 0;
        // The zone is sent as one byte, hence the limit of 255. The text is a single encoded word;
        // further words are not looked at.
        if (!TableDriverNumber(words.value(1), zone) || zone > 255 || words.size() < 3) {
            Answer(false, QStringLiteral("chat <zone> <text>"));
        } else {
            // As the room chat panel sends: through the room chat, which shows the line at once.
            C_TChatManager* chats = m_main->GetChatManager();
            if (C_TRoomChat* room = chats ? chats->GetRoomChat() : nullptr) {
                room->SendMessage(TableDriverDecoded(words[2]), static_cast<quint8>(zone));
            } else {
                // Without a room chat the line is sent through a sender made just for it.
                C_TTableChatManager sender;
                sender.SendChatMessage(static_cast<quint8>(zone), TableDriverDecoded(words[2]));
            }
            Answer(true, QString());
        }
    } else if (command == QLatin1String("clearchat") || command == QLatin1String("zone")) {
        // Both commands take one zone and share its check; the command's own name starts the usage
        // text.
        quint32 zone = 0;
        if (!TableDriverNumber(words.value(1), zone) || zone > 255) {
            Answer(false, command + QStringLiteral(" <zone>"));
        } else if (command == QLatin1String("zone")) {
            // The local user's action zone, as the zone buttons set it.
            if (I_TServersManager* servers = I_TServersManager::Get()) servers->SetActionZone(static_cast<quint8>(zone));
            Answer(true, QString());
        } else {
            C_TTableChatManager* tableChat = m_main->GetTableChatManager();
            if (tableChat) tableChat->SendClearChat(static_cast<quint8>(zone));
            Answer(tableChat != nullptr, tableChat ? QString() : QStringLiteral("no table chat"));
        }
    } else if (command == QLatin1String("item")) {
        C_TItem* item = Item(words.value(1), error);
        if (!item) Answer(false, error);
        else Answer(true, ItemText(item));
    } else if (command == QLatin1String("prop")) {
        C_TItem* item = Item(words.value(1), error);
        quint32 property = 0;
        if (!item) Answer(false, error);
        else if (!TableDriverNumber(words.value(2), property) || property > 0xFFFF) Answer(false, QStringLiteral("bad property"));
        else {
            const QString text = PropertyText(item, static_cast<quint16>(property));
            // An empty text stands for a property the item does not have, as PropertyText puts the
            // kind in front of an existing one.
            Answer(!text.isEmpty(), text.isEmpty() ? QStringLiteral("none") : text);
        }
    } else if (command == QLatin1String("ids")) {
        QStringList ids;
        for (quint32 id : m_items->GetItemIDs()) ids << QString::number(id);
        Answer(true, ids.join(QLatin1Char(' ')));
    } else if (command == QLatin1String("dump")) {
        // The whole item table as hexadecimal, so a test can compare the tables of two drivers
        // byte for byte.
        Answer(true, QString::fromLatin1(m_items->Serialize().toHex()));
    } else if (command == QLatin1String("posted") || command == QLatin1String("dispatched")) {
        Answer(true, Events(command == QLatin1String("posted"), words));
    } else if (command == QLatin1String("chatlines")) {
        Answer(true, ChatLines());
    } else if (command == QLatin1String("dispatches")) {
        Answer(true, Dispatches());
    } else if (RunSharing(command, words)) {
    } else if (command.startsWith(QLatin1String("res")) || command == QLatin1String("counters")) {
        // RunSharing is asked before this branch on purpose: "resrequest", "ressave" and "resload"
        // begin with "res" too, and would end here as unknown commands.
        if (!RunResource(command, words)) Answer(false, QStringLiteral("unknown command ") + command);
    } else if (RunInput(command, words)) {
    } else if (command == QLatin1String("waitnote")) {
        quint32 from = 0;
        if (!TableDriverNumber(words.value(1), from) || words.size() < 3) {
            Answer(false, QStringLiteral("waitnote <from> <prefix> [ms]"));
        } else {
            const QString prefix = TableDriverDecoded(words[2]);
            // Searches from the given index on, so older notes do not count. It captures copies,
            // since it runs after this method has returned. It is called again for the answer;
            // notes are only ever added at the end, so the index found still fits. "waitnote 5
            // Drag" may answer "7 Drag%201".
            const auto found = [this, from, prefix] {
                for (int i = int(from); i < m_notes.size(); ++i)
                    if (m_notes[i].startsWith(prefix)) return i;
                return -1;
            };
            Wait(timeout(3), [found] { return found() >= 0; },
                 [this, found] {
                     const int i = found();
                     return QStringLiteral("%1 %2").arg(i).arg(TableDriverText(m_notes[i]));
                 },
                 QStringLiteral("no note ") + words[2]);
            return false;
        }
    } else if (RunScript(command, words)) {
    } else if (command == QLatin1String("quit")) {
        Answer(true, QString());
        // Commands queued behind "quit" are dropped without an answer.
        m_queue.clear();
        Finish();
    } else {
        Answer(false, QStringLiteral("unknown command ") + command);
    }
    return true;
}

// Makes an item and answers its id. "-" as the class leaves the class unset, and a type of 0
// leaves the new item's type alone. "local" is looked for in the fifth word, so it needs a type
// before it: "create 50 Card 0 local".
QString C_TTableDriver::Create(const QStringList& words, bool& ok)
{
    ok = false;
    quint32 parent = 0, type = 0;
    if (words.size() < 3 || !TableDriverNumber(words[1], parent))
        return QStringLiteral("create <parent> <class> [type] [local]");
    if (words.size() > 3 && (!TableDriverNumber(words[3], type) || type > 255)) return QStringLiteral("bad type");
    const bool local = words.value(4) == QLatin1String("local");
    C_TItem* item = m_items->CreateItem(parent, local, 0);
    if (!item) return QStringLiteral("not created");
    if (words[2] != QLatin1String("-")) item->SetClass(TableDriverDecoded(words[2]));
    if (type != 0) item->SetType(static_cast<quint8>(type));
    ok = true;
    return QString::number(item->GetID());
}

// Handles "set <id> <property> <kind> <values>". A property the item lacks is added with the whole
// list; on an existing one the values are set from index 0 on, and values beyond the list stay as
// they are. The words are converted before the item is touched, so a bad one changes nothing.
QString C_TTableDriver::SetProperty(const QStringList& words, bool& ok)
{
    ok = false;
    QString error;
    C_TItem* item = Item(words.value(1), error);
    if (!item) return error;
    quint32 property = 0;
    if (!TableDriverNumber(words.value(2), property) || property > 0xFFFF) return QStringLiteral("bad property");
    const QString kind = words.value(3);
    const QStringList values = words.mid(4);
    if (values.isEmpty()) return QStringLiteral("no value");
    const quint32 id = item->GetID();
    const quint16 prop = static_cast<quint16>(property);
    const bool exists = item->FindProperty(prop) != nullptr;

    if (kind == QLatin1String("f")) {
        QList<float> list;
        for (const QString& v : values) {
            bool good = false;
            list << v.toFloat(&good);
            if (!good) return QStringLiteral("bad float ") + v;
        }
        if (!exists) ok = m_items->AddItemProperty(id, prop, list, false, true) != nullptr;
        else {
            ok = true;
            // The call stands before "&& ok", so one value that fails does not keep the later ones
            // from being set; the answer still becomes "not set".
            for (int i = 0; i < list.size(); ++i) ok = item->SetPropertyValue(prop, i, list[i]) && ok;
        }
    } else if (kind == QLatin1String("i")) {
        QList<qint32> list;
        for (const QString& v : values) {
            bool good = false;
            list << v.toInt(&good);
            if (!good) return QStringLiteral("bad integer ") + v;
        }
        if (!exists) ok = m_items->AddItemProperty(id, prop, list, false, true) != nullptr;
        else {
            ok = true;
            for (int i = 0; i < list.size(); ++i) ok = item->SetPropertyValue(prop, i, list[i]) && ok;
        }
    } else if (kind == QLatin1String("b")) {
        QList<bool> list;
        for (const QString& v : values) {
            // Exactly "0" or "1": words such as "true" are refused rather than taken as false.
            if (v != QLatin1String("0") && v != QLatin1String("1")) return QStringLiteral("bad boolean ") + v;
            list << (v == QLatin1String("1"));
        }
        if (!exists) ok = m_items->AddItemProperty(id, prop, list, false, true) != nullptr;
        else {
            ok = true;
            for (int i = 0; i < list.size(); ++i) ok = item->SetPropertyValue(prop, i, list[i]) && ok;
        }
    } else if (kind == QLatin1String("s")) {
        QStringList list;
        // Each value is one encoded word, so a string with blanks stays one value of the property.
        for (const QString& v : values) list << TableDriverDecoded(v);
        if (!exists) ok = m_items->AddItemProperty(id, prop, list, false, true) != nullptr;
        else {
            ok = true;
            for (int i = 0; i < list.size(); ++i) ok = item->SetPropertyValue(prop, i, list[i]) && ok;
        }
    } else {
        return QStringLiteral("kind is f, i, b or s");
    }
    return ok ? QString() : QStringLiteral("not set");
}

// The total comes first, then the events from the asked index on, each as
// type:item:user:file:value with the user in hexadecimal. The total counts the earlier events too,
// so a test can use it as the start of its next question.
QString C_TTableDriver::Events(bool posted, const QStringList& words) const
{
    C_TEventManager* events = m_main->GetEventManager();
    const QList<TEvent> all = events ? (posted ? events->GetPosted() : events->GetDispatched()) : QList<TEvent>();
    // Brings the index into the list: a negative or unreadable one becomes 0, one beyond the end
    // becomes the size. Asking from 1 << 30 on thus answers the bare total, which is how the test
    // side counts events.
    const int from = qBound(0, words.value(1).toInt(), all.size());
    QStringList out{QString::number(all.size())};
    for (int i = from; i < all.size(); ++i)
        out << QStringLiteral("%1:%2:%3:%4:%5")
                   .arg(all[i].m_type)
                   .arg(all[i].m_itemId)
                   .arg(TableDriverHex(all[i].m_userId))
                   .arg(all[i].m_fileId)
                   .arg(all[i].m_value2);
    return out.join(QLatin1Char(' '));
}

// Answers the number of message lines, then one entry for each as sender:zone:text. The text is
// encoded, so the ':' between the fields stays unique.
QString C_TTableDriver::ChatLines() const
{
    C_TChatManager* chats = m_main->GetChatManager();
    C_TChatInstance* room = chats ? chats->GetRoomChat() : nullptr;
    if (!room) return QStringLiteral("0");
    // The message lines, oldest first, as they arrived; members' join and leave lines aside.
    QList<C_TChatLine> lines;
    // Prepending turns the order of the history round while the other kinds of lines are left out.
    for (const C_TChatLine& line : room->GetHistory()->GetLines())
        if (line.m_type == C_TChatLine::kMessage) lines.prepend(line);
    QStringList out{QString::number(lines.size())};
    for (const C_TChatLine& line : lines)
        out << QStringLiteral("%1:%2:%3").arg(TableDriverHex(line.m_senderId)).arg(line.m_zone).arg(TableDriverText(line.m_text));
    return out.join(QLatin1Char(' '));
}

QString C_TTableDriver::Dispatches() const
{
    QStringList out{QString::number(m_dispatches.size())};
    for (const S_TDispatch& d : m_dispatches)
        out << QStringLiteral("%1:%2:%3").arg(TableDriverHex(d.m_sender)).arg(d.m_kind).arg(d.m_zone);
    return out.join(QLatin1Char(' '));
}

QString C_TTableDriver::ItemText(C_TItem* item) const
{
    // The answer is made of names and values in turn, and the test side reads it two words at a
    // time. Each value therefore has to be one word that is not empty, which is why "-" stands for
    // no lockers, no class and no holder.
    QStringList lockers;
    for (quint64 locker : item->GetLockers()) lockers << TableDriverHex(locker);
    const QString className = item->GetClass();
    // The item whose scene object holds this item's; "-" without either.
    const C_TSceneObject* object = item->GetSceneObject();
    const C_TSceneObject* holder = object ? object->GetParentObject() : nullptr;
    // In one pass: an encoded class holds "%2C" and the like, which a chained arg would fill.
    return QStringLiteral("owner %1 lockers %2 parent %3 class %4 record %5 sceneparent %6")
        .arg(TableDriverHex(item->GetOwner()), lockers.isEmpty() ? QStringLiteral("-") : lockers.join(QLatin1Char(',')),
             QString::number(item->GetParentID()), className.isEmpty() ? QStringLiteral("-") : TableDriverText(className),
             QString::fromLatin1(item->SerializeFullRecord().toHex()),
             holder ? QString::number(holder->GetItemID()) : QStringLiteral("-"));
}

// The kind letter and then the values, such as "f 30 40 0 0 1"; empty when the item has no such
// property. The type of the property picks the getter, since each one fills a variable of its own
// type.
QString C_TTableDriver::PropertyText(C_TItem* item, quint16 id) const
{
    const C_TProperty* property = item->FindProperty(id);
    if (!property) return QString();
    QStringList out;
    for (int i = 0; i < property->GetSize(); ++i) {
        switch (property->GetType()) {
        case I_TProperty::TDouble: {
            float v = 0;
            item->GetPropertyValue(id, i, v);
            // Written with six significant digits: the float nearest to 0.1 reads "0.1" again, but
            // 1234567 becomes "1.23457e+06".
            out << QString::number(double(v));
            break;
        }
        case I_TProperty::TLong: {
            qint32 v = 0;
            item->GetPropertyValue(id, i, v);
            out << QString::number(v);
            break;
        }
        case I_TProperty::TBool: {
            bool v = false;
            item->GetPropertyValue(id, i, v);
            out << QString::number(v ? 1 : 0);
            break;
        }
        case I_TProperty::TString: {
            QString v;
            item->GetPropertyValue(id, i, v);
            out << TableDriverText(v);
            break;
        }
        default: out << QStringLiteral("?");
        }
    }
    // The letters are looked up by the number of the type, so their order has to follow the values
    // of the I_TProperty type constants. A number outside 0 to 4 gives "?".
    static const char* const kinds[] = {"-", "i", "f", "b", "s"};
    const int type = property->GetType();
    out.prepend(QLatin1String(type >= 0 && type <= 4 ? kinds[type] : "?"));
    return out.join(QLatin1Char(' '));
}

// The resource commands. False means that the command is not known here and nothing was answered;
// wrong arguments are answered here and return true, or the caller would write a second answer.
bool C_TTableDriver::RunResource(const QString& command, const QStringList& words)
{
    const auto number = [&](int index, qint64& out) {
        bool ok = false;
        out = words.value(index).toLongLong(&ok);
        return ok;
    };
    // "-" stands for an empty text, because an empty word would vanish when the line is split at
    // blanks.
    const auto text = [&](int index) {
        const QString word = words.value(index);
        return word == QLatin1String("-") ? QString() : TableDriverDecoded(word);
    };
    // Adds count numbers to the list, starting at word from. Calls add up: "rescreate" reads words
    // 1 and 2 into v[0] and v[1], then words 5 to 8 into v[2] to v[5], past the path and the name.
    const auto numbers = [&](int from, int count, QList<qint64>& out) {
        for (int i = from; i < from + count; ++i) {
            qint64 v = 0;
            if (!number(i, v)) return false;
            out << v;
        }
        return true;
    };
    // An id of 0 means that nothing was made and gives "@ERR 0".
    const auto created = [&](quint32 id) { Answer(id != 0, QString::number(id)); };
    // The resource the map holds, without the lookup's placeholders.
    const auto held = [&](int index) -> C_TResource* {
        quint32 id = 0;
        return TableDriverNumber(words.value(index), id) ? m_resources->GetMappedResource(id) : nullptr;
    };
    QList<qint64> v;

    if (command == QLatin1String("rescreate")) {
        if (words.size() != 9 || !numbers(1, 2, v) || !numbers(5, 4, v)) {
            Answer(false, QStringLiteral("rescreate <kind> <location> <path|-> <name|-> <a> <b> <c> <d>"));
            return true;
        }
        created(m_resources->CreateResource(qint32(v[0]), qint32(v[1]), text(3), text(4), v[2] != 0, v[3] != 0,
                                            qint32(v[4]), qint32(v[5])));
    } else if (command == QLatin1String("ressub")) {
        C_TResource* source = held(1);
        // Words 2 to 5 are the rectangle in v[0] to v[3], word 6 is the name, and words 7 to 10
        // are the borders in v[4] to v[7]. The form is checked before the source, so a malformed
        // command gets the usage text even if its id is unknown too.
        if (words.size() != 11 || !numbers(2, 4, v) || !numbers(7, 4, v)) {
            Answer(false, QStringLiteral("ressub <id> <x> <y> <w> <h> <name|-> <b1> <b2> <b3> <b4>"));
            return true;
        }
        if (!source) {
            Answer(false, QStringLiteral("none ") + words.value(1));
            return true;
        }
        created(m_resources->CreateSubResource(source, int(v[0]), int(v[1]), int(v[2]), int(v[3]), text(6), int(v[4]),
                                               int(v[5]), int(v[6]), int(v[7])));
    } else if (command == QLatin1String("rescolor")) {
        C_TResource* source = held(1);
        // Words 3 to 7 become v[0] to v[4]: red, green, blue, alpha and the overlay flag, of which
        // anything but 0 counts as set.
        if (words.size() != 8 || !numbers(3, 5, v)) {
            Answer(false, QStringLiteral("rescolor <id> <name|-> <r> <g> <b> <a> <overlay>"));
            return true;
        }
        if (!source) {
            Answer(false, QStringLiteral("none ") + words.value(1));
            return true;
        }
        created(m_resources->CreateColoredResource(source, text(2), QColor(int(v[0]), int(v[1]), int(v[2]), int(v[3])),
                                                   v[4] != 0));
    } else if (command == QLatin1String("resqr")) {
        if (words.size() != 3 || !numbers(2, 1, v)) {
            Answer(false, QStringLiteral("resqr <text> <size>"));
            return true;
        }
        created(m_resources->CreateQRCodeResource(text(1), int(v[0])));
    } else if (command == QLatin1String("resdelete")) {
        quint32 id = 0;
        if (!TableDriverNumber(words.value(1), id)) Answer(false, QStringLiteral("bad id"));
        else Answer(m_resources->DeleteResource(id), QString());
    } else if (command == QLatin1String("resdump")) {
        quint32 id = 0;
        if (!TableDriverNumber(words.value(1), id)) {
            Answer(false, QStringLiteral("bad id"));
        } else {
            QString dump;
            // The dump is free text that may run over several lines; encoded, it stays one word of
            // the answer.
            m_resources->Dump(id, dump);
            Answer(true, TableDriverText(dump));
        }
    } else if (command == QLatin1String("res")) {
        C_TResource* resource = held(1);
        if (!resource) Answer(false, QStringLiteral("none"));
        else Answer(true, ResourceText(resource));
    } else if (command == QLatin1String("resget")) {
        quint32 id = 0;
        // Unlike "res", this goes through the manager's full lookup, which may hand out a
        // placeholder. The answer is the id of the resource that came back, so a test can see when
        // it is not the one it asked for.
        C_TResource* resource = TableDriverNumber(words.value(1), id) ? m_resources->GetResource(id) : nullptr;
        if (!resource) Answer(false, QStringLiteral("null"));
        else Answer(true, QString::number(resource->GetID()));
    } else if (command == QLatin1String("resids")) {
        QStringList ids;
        for (quint32 id : m_resources->GetResourceIDs()) ids << QString::number(id);
        Answer(true, ids.join(QLatin1Char(' ')));
    } else if (command == QLatin1String("resforms")) {
        Answer(true, ResourceForms());
    } else if (command == QLatin1String("counters")) {
        const QString name = words.value(1);
        // Created first, then deleted: "5 3" means that two instances of that name still exist.
        Answer(!name.isEmpty(), QStringLiteral("%1 %2").arg(GetInstanceCreatedCount(name)).arg(GetInstanceDeletedCount(name)));
    } else {
        return false;
    }
    return true;
}

// One line that describes a resource, with the same fields for every kind; those that do not apply
// stay "-".
QString C_TTableDriver::ResourceText(C_TResource* resource) const
{
    const QString none = QStringLiteral("-");
    QString path = none, owner = none, parent = none, x = none, y = none, width = none, height = none, borders = none;
    if (auto* file = dynamic_cast<C_TResourceLocalFile*>(resource)) {
        path = file->GetPath().isEmpty() ? none : TableDriverText(file->GetPath());
        owner = TableDriverHex(file->GetOwner());
    } else if (auto* stream = dynamic_cast<C_TResourceStream*>(resource)) {
        owner = TableDriverHex(stream->GetOwner());
        width = QString::number(stream->GetWidth());
        height = QString::number(stream->GetHeight());
    }
    // Asked on its own and not as a further else, so a resource that is both an image and a local
    // file shows its path and owner as well as its picture fields.
    if (auto* image = dynamic_cast<C_TResourceImage*>(resource)) {
        parent = QString::number(image->GetParent() ? image->GetParent()->GetID() : 0);
        x = QString::number(image->GetX());
        y = QString::number(image->GetY());
        // The stored sizes: a picture that has them loads nothing here.
        width = QString::number(image->GetWidth());
        height = QString::number(image->GetHeight());
        borders = QStringLiteral("%1,%2,%3,%4")
                      .arg(image->GetBorder1())
                      .arg(image->GetBorder2())
                      .arg(image->GetBorder3())
                      .arg(image->GetBorder4());
    }
    QString preview = none, live = none, texture = none;
    if (auto* image = dynamic_cast<C_TResourceImage*>(resource)) {
        preview = QString::number(image->IsPreview() ? 1 : 0);
        live = QString::number(image->IsLive() ? 1 : 0);
        // What the picture holds now: the lookup would load it.
        if (const C_TTexture* held = image->GetTexture()) texture = TableDriverPixelsMd5(held->toImage());
    }
    // The eight strings go in with one call. With single calls in a row, the "%20" of an encoded
    // path would be taken for a place to fill. The last three fields have a string of their own,
    // since one such call takes at most nine.
    return QStringLiteral("kind %1 location %2 path %3 owner %4 parent %5 x %6 y %7 width %8 height %9 borders %10")
               .arg(resource->GetType())
               .arg(resource->GetLocation())
               .arg(path, owner, parent, x, y, width, height, borders)
           + QStringLiteral(" preview %1 live %2 texture %3").arg(preview, live, texture);
}

bool C_TTableDriver::SetCacheFolder(const QString& folder)
{
    C_TResourceImageProvider* provider = m_resources->GetImageProvider();
    // Makes the folder on disk if needed and refuses an empty name. The provider gets the name
    // with a slash at the end: "cache/a" is set as "cache/a/".
    if (!provider || folder.isEmpty() || !CreatePath(folder)) return false;
    provider->SetDownloadFolder(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    return true;
}

// Sets the rate of the file channel's observer for the moment; without a bandwidth manager or
// observer nothing happens. Step repeats the call each turn while m_fileRate is not negative.
void C_TTableDriver::SetFileRate(quint32 bytesPerSecond)
{
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    C_TNetworkObserver* observer = bandwidth ? bandwidth->GetObserver(C_TBandwitdthManager::kFile) : nullptr;
    if (observer) observer->SetBitrate(bytesPerSecond);
}

// The provider's operations on one file, as "file <operation> <id>". It writes the answer on each
// of its paths, so RunSharing adds none of its own.
void C_TTableDriver::RunFile(const QStringList& words)
{
    C_TResourceImageProvider* provider = m_resources->GetImageProvider();
    const QString operation = words.value(1);
    quint32 id = 0;
    if (!provider || words.size() != 3 || !TableDriverNumber(words.value(2), id)) {
        Answer(false, QStringLiteral("file <GetSize|StartDownload|PauseDownload|CancelDownload|IsDownloaded|Remove> <id>"));
        return;
    }
    // The download operations refuse with a log line of the provider's; the answer names the
    // operation only.
    const auto handed = [&](bool ok) { Answer(ok, ok ? QString() : operation + QStringLiteral(" refused")); };
    if (operation == QLatin1String("GetSize")) {
        // Answers whatever size the provider reports; an id it does not know is not turned into an
        // error here.
        Answer(true, QString::number(provider->GetResourceSize(id)));
    } else if (operation == QLatin1String("StartDownload")) {
        handed(provider->DownloadFile(id));
    } else if (operation == QLatin1String("PauseDownload")) {
        handed(provider->PauseDownloadFile(id));
    } else if (operation == QLatin1String("CancelDownload")) {
        handed(provider->CancelDownloadFile(id));
    } else if (operation == QLatin1String("IsDownloaded")) {
        // The state is in the text and not in the result: a file that is not there answers "@OK
        // 0".
        Answer(true, provider->HaveFile(id) ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (operation == QLatin1String("Remove")) {
        provider->RemoveFile(id);
        Answer(true, QString());
    } else {
        Answer(false, QStringLiteral("unknown file operation ") + TableDriverText(operation));
    }
}

// The commands about shared files, streams and the log, with the same contract as RunResource:
// false when the command is not known here, otherwise it has been answered. Its text helper does
// not treat "-" as empty.
bool C_TTableDriver::RunSharing(const QString& command, const QStringList& words)
{
    const auto text = [&](int index) { return TableDriverDecoded(words.value(index)); };
    quint32 id = 0;
    if (command == QLatin1String("cache")) {
        // Without a folder the command just reports the present one. With one it sets it first, so
        // the answer shows the name as the provider holds it, with the slash added.
        if (words.size() == 2 && !SetCacheFolder(text(1))) {
            Answer(false, QStringLiteral("no folder ") + words.value(1));
            return true;
        }
        C_TResourceImageProvider* provider = m_resources->GetImageProvider();
        Answer(provider != nullptr, provider ? TableDriverText(provider->GetDownloadFolder()) : QStringLiteral("no provider"));
    } else if (command == QLatin1String("filerate")) {
        bool ok = false;
        const quint32 rate = words.value(1).toUInt(&ok);
        if (!ok) {
            Answer(false, QStringLiteral("filerate <bytes per second>"));
            return true;
        }
        // From now on Step sets this rate again each turn. No command takes it back, and a rate of
        // 0 counts as set, because Step tests for negative values.
        m_fileRate = rate;
        SetFileRate(rate);
        Answer(true, QString::number(rate));
    } else if (command == QLatin1String("shareimage")) {
        const QImage image(text(1));
        if (words.size() != 3 || image.isNull()) {
            Answer(false, QStringLiteral("shareimage <readable picture> <flag>"));
            return true;
        }
        // The flag is true for any word but "0". An unreadable picture was refused above, so an id
        // of 0 here comes from the resource manager.
        const quint32 made = m_resources->CreateSharedImageFromImage(image, words.value(2) != QLatin1String("0"));
        Answer(made != 0, QString::number(made));
    } else if (command == QLatin1String("sharefile")) {
        if (words.size() != 2) {
            Answer(false, QStringLiteral("sharefile <path>"));
            return true;
        }
        const quint32 made = m_resources->CreateSharedFile(text(1));
        Answer(made != 0, QString::number(made));
    } else if (command == QLatin1String("resrequest")) {
        C_TResource* resource = TableDriverNumber(words.value(1), id) ? m_resources->GetMappedResource(id) : nullptr;
        // The answer says that the resource exists and was asked for its data; whether the data
        // comes has to be watched by other commands, such as "provider" or "res".
        if (resource) resource->RequestData();
        Answer(resource != nullptr, resource ? QString() : QStringLiteral("none"));
    } else if (command == QLatin1String("provider")) {
        C_TResourceImageProvider* provider = m_resources->GetImageProvider();
        if (!provider) {
            Answer(false, QStringLiteral("no provider"));
            return true;
        }
        const auto joined = [](const QStringList& list) {
            return list.isEmpty() ? QStringLiteral("-") : list.join(QLatin1Char(','));
        };
        // Only the ids in the resource map are asked for a preview, so one kept for an id outside
        // that map is not listed.
        QStringList previews;
        for (quint32 held : m_resources->GetResourceIDs())
            if (provider->HasPreview(held)) previews << QString::number(held);
        QStringList data;
        // Each entry is id:kind:state and a 1 or 0 for data held in memory. The lists are joined
        // with ',' and an empty one is "-", which keeps the answer in pairs of name and value.
        for (const C_TSharedFileProbe::S_TEntry& e : C_TSharedFileProbe::ImageDataEntries(*provider))
            data << QStringLiteral("%1:%2:%3:%4").arg(e.m_id).arg(e.m_kind).arg(e.m_state).arg(e.m_inMemory ? 1 : 0);
        QStringList files;
        for (quint32 held : C_TSharedFileProbe::FileIds(*provider)) files << QString::number(held);
        QStringList uploads;
        for (C_TResourcePacketizer* sender : C_TSharedFileProbe::Uploads(*provider))
            uploads << QString::number(sender->GetDescription().m_resID);
        Answer(true, QStringLiteral("previews %1 data %2 files %3 uploads %4")
                         .arg(joined(previews), joined(data), joined(files), joined(uploads)));
    } else if (command == QLatin1String("file")) {
        RunFile(words);
    } else if (command == QLatin1String("ressave") || command == QLatin1String("resload")) {
        if (words.size() != 2) {
            Answer(false, command + QStringLiteral(" <folder>"));
            return true;
        }
        const bool saved = command == QLatin1String("ressave") ? m_resources->Save(text(1)) : m_resources->Load(text(1));
        Answer(saved, QString());
    } else if (command == QLatin1String("stream")) {
        auto* stream = TableDriverNumber(words.value(1), id) ? dynamic_cast<C_TResourceStream*>(m_resources->GetMappedResource(id))
                                                             : nullptr;
        if (!stream) {
            Answer(false, QStringLiteral("none"));
            return true;
        }
        // Left as it is, the rectangle is invalid and the whole picture is hashed. A width or
        // height of 0 is refused below, because such a rectangle would be invalid too and pass for
        // "no area".
        QRect area;
        if (words.size() != 2) {
            quint32 x = 0, y = 0, w = 0, h = 0;
            if (words.size() != 6 || !TableDriverNumber(words[2], x) || !TableDriverNumber(words[3], y) || !TableDriverNumber(words[4], w)
                || !TableDriverNumber(words[5], h) || w == 0 || h == 0) {
                Answer(false, QStringLiteral("stream <id> [<x> <y> <w> <h>]"));
                return true;
            }
            area = QRect(int(x), int(y), int(w), int(h));
        }
        const C_TTexture* texture = stream->GetTexture();
        QImage pixels = texture ? texture->toImage() : QImage();
        if (!pixels.isNull() && area.isValid()) {
            // QImage::copy fills what lies outside with zero pixels, and their hash would say
            // nothing about the texture. In a picture 100 wide, "90 0 20 10" would reach column
            // 109 and is refused.
            if (!pixels.rect().contains(area)) {
                Answer(false, QStringLiteral("outside the texture"));
                return true;
            }
            pixels = pixels.copy(area);
        }
        Answer(true, QStringLiteral("width %1 height %2 texture %3")
                         .arg(stream->GetWidth())
                         .arg(stream->GetHeight())
                         .arg(TableDriverPixelsMd5(pixels)));
    } else if (command == QLatin1String("pushframe")) {
        // From a thread of its own, as a capture thread pushes.
        C_TResourceStreamImageProvider* streams = m_resources->GetImageStreamProvider();
        const QImage picture(text(2));
        if (!streams || !TableDriverNumber(words.value(1), id) || picture.isNull() || words.size() > 4) {
            Answer(false, QStringLiteral("pushframe <id> <picture path> [force]"));
            return true;
        }
        const bool force = words.value(3) == QLatin1String("force");
        bool pushed = false;
        int width = 0;
        int height = 0;
        // The lambda captures by reference, which works because join waits for the thread before
        // any of the variables is read or goes away. The event loop stands still meanwhile, so
        // PushFrame must not wait for this thread.
        std::thread producer([&] { pushed = streams->PushFrame(id, picture, width, height, force); });
        producer.join();
        Answer(pushed, QStringLiteral("%1 %2").arg(width).arg(height));
    } else if (command == QLatin1String("video")) {
        C_TResourceStreamVideoProvider* videos = m_resources->GetVideoStreamProvider();
        if (!videos || !TableDriverNumber(words.value(1), id)) {
            Answer(false, QStringLiteral("video <id>"));
            return true;
        }
        C_TWRTCVideoDecoder* decoder = C_TResourceStreamVideoProviderProbe::Decoder(*videos, id);
        // A stream without a decoder is still an "@OK" answer: "decoder 0 kind - packets 0".
        Answer(true, QStringLiteral("decoder %1 kind %2 packets %3")
                         .arg(decoder ? 1 : 0)
                         .arg(decoder ? QString::number(decoder->GetKind()) : QStringLiteral("-"))
                         .arg(decoder ? decoder->GetInsertedCount() : 0));
    } else if (command == QLatin1String("log")) {
        // Index and total work as in Events: the total first, then the lines from the asked index
        // on, so a test can ask for what was logged since its last question.
        const int from = qBound(0, words.value(1).toInt(), int(m_log.size()));
        QStringList out{QString::number(m_log.size())};
        for (int i = from; i < m_log.size(); ++i) out << TableDriverText(m_log[i]);
        Answer(true, out.join(QLatin1Char(' ')));
    } else {
        return false;
    }
    return true;
}

// Each resource entry in its serialized form, as id:hex behind the number of entries; "-" marks
// one that does not offer I_TSerialize or is not found.
QString C_TTableDriver::ResourceForms() const
{
    QStringList out;
    const QList<quint32> ids = m_resources->GetItemIDs();
    out << QString::number(ids.size());
    for (quint32 id : ids) {
        // Silent: the manager's own lookup logs a miss.
        const auto* form = dynamic_cast<const I_TSerialize*>(m_resources->C_TSynchCommonManager::GetItem(id));
        out << QStringLiteral("%1:%2").arg(id).arg(form ? QString::fromLatin1(form->Serialize().toHex()) : QStringLiteral("-"));
    }
    return out.join(QLatin1Char(' '));
}

// Reads a point in one of two forms: "<x> <y>" on the screen, or "item <id>" with an optional
// offset. next becomes the index of the first word behind the point, where the caller looks for
// further arguments. False leaves the reason in error.
bool C_TTableDriver::Point(const QStringList& words, int index, QPoint& point, int& next, QString& error) const
{
    bool xOk = false, yOk = false;
    if (words.value(index) != QLatin1String("item")) {
        point = QPoint(words.value(index).toInt(&xOk), words.value(index + 1).toInt(&yOk));
        next = index + 2;
        if (!xOk || !yOk) error = QStringLiteral("a point is <x> <y> or item <id> [<dx> <dy>]");
        return xOk && yOk;
    }
    C_TItem* item = Item(words.value(index + 1), error);
    if (!item) return false;
    const C_TSceneObject* object = item->GetSceneObject();
    const C_TScene* scene = object ? object->GetScene() : nullptr;
    if (!scene) {
        error = QStringLiteral("no scene object ") + words.value(index + 1);
        return false;
    }
    QPointF global;
    double angle = 0;
    object->GetGlobalTransform(global, angle);
    // The item's position in the scene is turned into screen pixels first; the offset is added
    // after that, so it counts in pixels whatever the view's scale is.
    point = scene->SceneToScreen(float(global.x()), float(global.y()));
    next = index + 2;
    const int dx = words.value(next).toInt(&xOk);
    const int dy = words.value(next + 1).toInt(&yOk);
    // The offset counts only if both words are numbers; otherwise they are left for the caller. In
    // "mouse press item 12 right" next stays 4 and finds "right"; in "mouse press item 12 5 -3
    // right" it moves on to 6.
    if (xOk && yOk) {
        point += QPoint(dx, dy);
        next += 2;
    }
    return true;
}

// The pointer commands and "container". Events are put straight into the event manager, so they
// are handled in the next Step and not before the answer. False means that the command is not
// known here.
bool C_TTableDriver::RunInput(const QString& command, const QStringList& words)
{
    C_TEventManager* events = m_main->GetEventManager();
    QString error;
    QPoint point;
    int next = 0;
    if (command == QLatin1String("mouse")) {
        const QString kind = words.value(1);
        static const QHash<QString, QEvent::Type> kTypes{{QStringLiteral("press"), QEvent::MouseButtonPress},
                                                         {QStringLiteral("move"), QEvent::MouseMove},
                                                         {QStringLiteral("release"), QEvent::MouseButtonRelease},
                                                         {QStringLiteral("dblclick"), QEvent::MouseButtonDblClick},
                                                         {QStringLiteral("click"), QEvent::None}};
        // In the chain below Point has to run before the button is read, since it sets next, the
        // place of the button word.
        bool buttonOk = false;
        if (!kTypes.contains(kind)) {
            Answer(false, QStringLiteral("mouse <press|move|release|dblclick|click> <point> [button]"));
        } else if (!Point(words, 2, point, next, error)) {
            Answer(false, error);
        } else if (const Qt::MouseButton button = TableDriverButton(words.value(next), buttonOk); !buttonOk) {
            Answer(false, QStringLiteral("bad button ") + words.value(next));
        } else if (!events) {
            Answer(false, QStringLiteral("no event manager"));
        } else {
            // The same point serves as local, window and screen position, so the window is taken
            // to sit at the screen's origin, where ShowRenderer put the widget.
            const QPointF at(point);
            const auto push = [&](QEvent::Type type) {
                // A move names the buttons held, the others the button that changed.
                const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
                const Qt::MouseButtons held =
                    type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
                events->PushMouseEvent(new QMouseEvent(type, at, at, at, changed, held, Qt::NoModifier));
            };
            // "click" stands in the table as QEvent::None, which here means a press and a release
            // together.
            const QEvent::Type type = kTypes.value(kind);
            if (type != QEvent::None) {
                push(type);
            } else {
                // Both in one step's input: no press is ever held.
                push(QEvent::MouseButtonPress);
                push(QEvent::MouseButtonRelease);
            }
            // The input object keeps the left button in slot 0 from the widget's events, which
            // these copies bypass: what the drawing objects read of it is set here.
            if (button == Qt::LeftButton)
                if (C_TInput::GetInstance()) {
                    S_TPointerSlot& slot = C_TInputProbe::Slot(0);
                    slot.m_x = slot.m_screenX = point.x();
                    slot.m_y = slot.m_screenY = point.y();
                    // A move changes the position and leaves m_pressed as the last press or
                    // release set it. After a click the slot reads as released, because both
                    // halves are already in the queue.
                    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) slot.m_pressed = true;
                    if (type == QEvent::MouseButtonRelease || type == QEvent::None) slot.m_pressed = false;
                }
            Answer(true, QStringLiteral("%1 %2").arg(point.x()).arg(point.y()));
        }
    } else if (command == QLatin1String("touch")) {
        const QString kind = words.value(1);
        bool idOk = false;
        const int id = words.value(2).toInt(&idOk);
        C_TInput* input = C_TInput::GetInstance();
        if ((kind != QLatin1String("begin") && kind != QLatin1String("update") && kind != QLatin1String("end")) || !idOk) {
            Answer(false, QStringLiteral("touch <begin|update|end> <touch id> <point>"));
        } else if (!Point(words, 3, point, next, error)) {
            Answer(false, error);
        } else if (!events || !input) {
            Answer(false, QStringLiteral("no event manager or input object"));
        } else {
            // The copy goes straight to the event manager: the finger's slot is bound here, as
            // the input object binds a new finger to a free slot.
            int slot = input->FindFingerSlot(id);
            // Only "begin" binds a finger. The search starts at 1 because slot 0 belongs to the
            // left mouse button, and a negative m_id marks a free slot. If none is free, or an
            // "update" names an unknown finger, slot stays -1; the event is pushed all the same
            // and the answer shows the -1.
            if (slot < 0 && kind == QLatin1String("begin")) {
                for (int i = 1; i < C_TInput::kPointerCount && slot < 0; ++i)
                    if (input->GetPointer(i)->m_id < 0) slot = i;
                if (slot > 0) C_TInputProbe::Slot(slot).m_id = id;
            }
            const bool begin = kind == QLatin1String("begin");
            const bool end = kind == QLatin1String("end");
            // The type of the event and the state of its one point have to agree: begin with
            // pressed, update with moved, end with released.
            const QEvent::Type type = begin ? QEvent::TouchBegin : end ? QEvent::TouchEnd : QEvent::TouchUpdate;
            const Qt::TouchPointState state =
                begin ? Qt::TouchPointPressed : end ? Qt::TouchPointReleased : Qt::TouchPointMoved;
            QTouchEvent::TouchPoint touch(id);
            touch.setState(state);
            touch.setPos(QPointF(point));
            touch.setScreenPos(QPointF(point));
            events->PushMouseEvent(new QTouchEvent(type, nullptr, Qt::NoModifier, state, {touch}));
            Answer(true, QStringLiteral("%1 %2 %3").arg(point.x()).arg(point.y()).arg(slot));
        }
    } else if (command == QLatin1String("container")) {
        bool slotOk = false;
        const int slot = words.value(1).toInt(&slotOk);
        quint32 id = 0;
        C_TRoom* room = m_main->GetRoom();
        if (!slotOk || !TableDriverNumber(words.value(2), id)) {
            Answer(false, QStringLiteral("container <slot> <id>"));
        } else if (!room) {
            Answer(false, QStringLiteral("no room"));
        } else {
            // The command names the slot first, the method takes the id first.
            room->SetDragContainer(id, slot);
            Answer(true, QString());
        }
    } else {
        return false;
    }
    return true;
}

// The commands that look into the package's script state and what its scripts left: "lua",
// "notes", "picture" and "strokes". False means that the command is not known here.
bool C_TTableDriver::RunScript(const QString& command, const QStringList& words)
{
    if (command == QLatin1String("lua")) {
        lua_State* L = TableDriverLuaState();
        const QByteArray chunk = TableDriverDecoded(words.value(1)).toUtf8();
        if (!L) {
            // Written in encoded form, because the test side takes the first word of a failed
            // "lua" as the whole error text and decodes it.
            Answer(false, QStringLiteral("no%20script%20state"));
            return true;
        }
        // The stack belongs to the package's state and may hold values already. Its height is kept
        // so that results are counted from here and the stack is put back at the end.
        const int top = lua_gettop(L);
        // The '=' tells Lua to use the name as it stands, so an error reads "driver:1: ..."
        // instead of quoting the chunk.
        int status = luaL_loadbuffer(L, chunk.constData(), size_t(chunk.size()), "=driver");
        // Runs only if the chunk compiled. In both cases of failure the error value is on top of
        // the stack, so one branch below serves both; LUA_MULTRET keeps every result.
        if (status == LUA_OK) status = lua_pcall(L, 0, LUA_MULTRET, 0);
        QStringList out;
        if (status != LUA_OK) {
            size_t length = 0;
            // An error value need not be a string; luaL_tolstring turns any value into text and
            // pushes it, and lua_settop below removes it.
            const char* text = luaL_tolstring(L, -1, &length);
            out << TableDriverText(QString::fromUtf8(text, int(length)));
        } else {
            // The number of results comes first: "return 1, nil" answers "@OK 2 1 nil".
            out << QString::number(lua_gettop(L) - top);
            // The last index is fixed before the loop, because luaL_tolstring pushes a text for
            // each value and moves the top.
            for (int i = top + 1, last = lua_gettop(L); i <= last; ++i) {
                size_t length = 0;
                const char* text = luaL_tolstring(L, i, &length);
                out << TableDriverText(QString::fromUtf8(text, int(length)));
                lua_pop(L, 1);
            }
        }
        // Removes the results, or the error and its text, in one go; without this each "lua"
        // command would leave values on the package's stack.
        lua_settop(L, top);
        Answer(status == LUA_OK, out.join(QLatin1Char(' ')));
    } else if (command == QLatin1String("notes")) {
        // An index beyond the end gives the bare total; the test side asks from 1 << 30 on to
        // count the notes.
        const int from = qBound(0, words.value(1).toInt(), int(m_notes.size()));
        QStringList out{QString::number(m_notes.size())};
        for (int i = from; i < m_notes.size(); ++i) out << TableDriverText(m_notes[i]);
        Answer(true, out.join(QLatin1Char(' ')));
    } else if (command == QLatin1String("picture")) {
        Answer(true, QString::number(m_picture));
    } else if (command == QLatin1String("strokes")) {
        QString error;
        C_TItem* item = Item(words.value(1), error);
        // An item without a scene object gives null here as well, and the cast passes that on; "no
        // annotation" then covers a missing object, one of another class, and one without its
        // sprite.
        auto* annotation = item ? dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject()) : nullptr;
        if (!item) {
            Answer(false, error);
        } else if (!annotation || !annotation->GetAnnotationSprite()) {
            Answer(false, QStringLiteral("no%20annotation"));
        } else {
            QStringList strokes;
            for (const SplineData* stroke : annotation->GetAnnotationSprite()->GetStrokes()) {
                // A stroke without points would be an empty word and get lost in the line, so it
                // is left out and not counted.
                if (stroke->m_points.empty()) continue;
                QStringList numbers;
                // Nine significant digits are enough to get the same float back when the text is
                // read, so a test can compare the points exactly.
                for (const SplineData::S_TPoint& p : stroke->m_points)
                    numbers << QString::number(double(p.x), 'g', 9) << QString::number(double(p.y), 'g', 9);
                strokes << numbers.join(QLatin1Char(','));
            }
            // The number of strokes, then one word for each with x and y in turn: "2 0,0,5,5
            // 1,1,3,4" is two strokes of two points.
            Answer(true, QString::number(strokes.size()) + (strokes.isEmpty() ? QString() : QStringLiteral(" ") + strokes.join(QLatin1Char(' '))));
        }
    } else {
        return false;
    }
    return true;
}
