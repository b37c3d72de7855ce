#pragma once
#include "i_tmessagereceiver.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class C_TItem;
class C_TItemManager;
class C_TMain;
class C_TProcotolServerManager;
class C_TResource;
class C_TResourceManager;

// One table client for the live tests: the controller started headless with the
// "DragFixture" package (tests/olk/bundles/DragFixture), an 800 x 600 renderer widget shown
// before the view's Init (scene 15 active, identity camera), its channels 0, 1, 2 and 4
// connected straight to a room server (no back end, no join), the table step run every
// 30 ms, and line commands read from standard input.
//
// The table step: the room-server manager's Update and UpdateSequencers, the item manager's
// checking pass ProcessPendingItems(true), the event manager's Update, then the view's Update
// with the step's 30 ms. The controller's own Update is not run (it would go online to a back
// end).
//
// Once the package is loaded, the driver makes the named picture resource "drag_picture"
// (kind 1, location 1: the package's "picture.png"), whose number is the same on every
// client, and puts it in the script global DRAG_PICTURE. Every note a script writes with
// OLK.Test.Note(text) is kept and printed at once as the line "NOTE <text, encoded>".
//
// Protocol. One command per line on stdin, words separated by blanks; every command gets
// exactly one answer line on stdout, "@OK" or "@ERR", each followed by its words. Lines of
// stdout that do not start with "@" are not answers. Numbers are decimal unless said; user
// ids are lower-case hexadecimal; texts are percent-encoded UTF-8 (a blank is "%20"). A
// waiting command holds back the commands after it until it answers. End of input (or
// "quit") leaves the session and ends the program with 0.
//
//   status                         @OK intable <0|1> ready <0|1> user <hex> slot <n> frame <n>
//                                  started <0|1> (the package's IsStarted)
//   waitintable [ms]               waits until every channel is in the table and the session
//                                  described: @OK user <hex> slot <n>
//   waitready [ms]                 waits until the session is ready: @OK frame <n>
//   frame                          @OK <logical frame number>
//   waitframe <n> [ms]             waits until frame n has been applied (its messages, then
//                                  the checking pass and the event step): @OK <frame>
//   create <parent> <class> [type] [local]
//                                  CreateItem(parent, local, 0) with that class ("-": none)
//                                  and item type: @OK <id>
//   acquire <id> [<id>…]           AskAcquireList: @OK, or @ERR when nothing was sent
//   release <id>                   AskRelease (the item and the items below it)
//   lock <id> | unlock <id>        AskLock, AskUnlock
//   delete <id>                    the item manager's DeleteItem
//   set <id> <prop> <f|i|b|s> <v>… sets the property's elements from 0 (made when missing,
//                                  with notification)
//   move <id> <x> <y>              elements 0 and 1 of property 1 (made as x, y, 0, 0, 1
//                                  when missing)
//   begin <id> | end <id>          the history's BeginChangeItem, EndChangeItem
//   undo | redo                    @OK <the history's answer>
//   chat <zone> <text>             the table chat's SendChatMessage
//   clearchat <zone>               the table chat's SendClearChat
//   zone <zone>                    the local user's action zone
//   item <id>                      @OK owner <hex> lockers <hex,…|-> parent <id> class <c|->
//                                  record <full record hex> sceneparent <the item whose scene
//                                  object holds the item's, or ->, or @ERR none
//   prop <id> <prop>               @OK <f|i|b|s> <element>… (texts percent-encoded), or
//                                  @ERR none
//   ids                            @OK <every id of the item manager, ascending>
//   dump                           @OK <the item manager's item list (Serialize) in hex>
//   posted [from] | dispatched [from]
//                                  @OK <count> then <type>:<item>:<user id hex>:<file
//                                  id>:<m_value2> for each event from that index (0 by
//                                  default)
//   chatlines                      @OK <count> then <sender hex>:<zone>:<text> per line of
//                                  the room chat
//   dispatches                     @OK <count> then <sender hex>:<kind>:<zone> for every
//                                  DISPATCH_MESSAGE the logical channel delivered
//   rescreate <kind> <location> <path|-> <name|-> <a> <b> <c> <d>
//                                  the resource manager's CreateResource (a, b: 0 or 1; path
//                                  and name percent-encoded): @OK <id>, or @ERR 0
//   ressub <id> <x> <y> <w> <h> <name|-> <b1> <b2> <b3> <b4>
//                                  CreateSubResource of the resource the map holds: @OK <id>
//   rescolor <id> <name|-> <r> <g> <b> <a> <overlay 0|1>
//                                  CreateColoredResource: @OK <id>
//   resqr <text> <size>            CreateQRCodeResource: @OK <id>
//   resdelete <id>                 DeleteResource: @OK, or @ERR when the id had none
//   resdump <id>                   @OK <the manager's Dump of the id (0: all), encoded>
//   res <id>                       the fields of the resource the map holds (no placeholder):
//                                  @OK kind <k> location <l> path <p|-> owner <hex> parent
//                                  <id> x <x> y <y> width <w> height <h> borders <b1,b2,b3,b4>
//                                  preview <0|1> live <0|1> texture <MD5 of the held
//                                  texture's pixels as RGBA8888, or -> (path, owner and
//                                  picture fields "-" where the kind has none), or @ERR none
//   resrequest <id>                the resource's RequestData: @OK, or @ERR none
//   cache [folder]                 the image provider's SetDownloadFolder (made when
//                                  missing; at start "<cache folder>Sessions/driver/",
//                                  or "Permanents/<folder>/" with --permanent):
//                                  @OK <the folder, encoded>
//   filerate <bytes per second>    the file channel's allowed rate, set again at every step
//   shareimage <path> <flag>       CreateSharedImageFromImage of the file read as a QImage:
//                                  @OK <id>, or @ERR 0
//   sharefile <path>               CreateSharedFile: @OK <id>, or @ERR 0
//   provider                       the image provider: @OK previews <ids of the resource
//                                  map it holds a preview of, comma-separated, or -> data
//                                  <id>:<kind>:<state>:<in memory 0|1> of each picture data
//                                  object, or -> files <ids of the shared files held, or ->
//                                  uploads <ids of the listed transfers in order, or ->
//   file <operation> <id>          the shared-file operations: GetSize (@OK <bytes>),
//                                  StartDownload, PauseDownload, CancelDownload (@OK, or @ERR
//                                  <operation> refused), IsDownloaded (@OK <0|1>), Remove
//                                  (@OK)
//   ressave <folder> | resload <folder>
//                                  the resource manager's Save or Load: @OK or @ERR
//   stream <id> [<x> <y> <w> <h>]  @OK width <w> height <h> texture <MD5 as for res | ->
//                                  of the stream the map holds (of that area of its texture
//                                  when given), or @ERR none
//   log [from]                     @OK <count> then every log line from that index on,
//                                  encoded
//   resget <id>                    GetResource: @OK <id of the resource it answers>, or @ERR
//                                  null
//   resids                         @OK <the ids of the resource map, ascending>
//   resforms                       @OK <count> then <id>:<synchronised form hex> for each
//                                  form of the manager's item map, ascending
//   counters <class>               @OK <created> <deleted> of the instance counters
//   mouse <press|move|release|dblclick|click> <point> [left|right|middle|none]
//                                  a copy of that mouse event (click: a press and a release)
//                                  pushed to the event manager, handled together at the next
//                                  step. The button is the event's (press, release, double
//                                  click) or the buttons held (move); left by default; the
//                                  left button also sets slot 0 of the input object (its
//                                  point, and pressed from a press to a release). A
//                                  point is "<x> <y>" in widget pixels or "item <id>
//                                  [<dx> <dy>]": the item's global position through its
//                                  scene's scene-to-screen transform, moved by (dx, dy):
//                                  @OK <x> <y>, or @ERR when the item has no scene object
//   touch <begin|update|end> <touch id> <point>
//                                  one touch point of that id (pressed, moved, released) in a
//                                  touch event pushed to the event manager; begin binds the
//                                  id to a free touch slot (1 to 8) of the input object:
//                                  @OK <x> <y> <slot>
//   container <slot> <id>          C_TRoom::SetDragContainer(id, slot): @OK
//   lua <chunk, encoded>           runs the chunk in the package's state: @OK <count>
//                                  <result>… (each tostring'ed and encoded), or @ERR <error,
//                                  encoded>
//   notes [from]                   @OK <count> then every note from that index on, encoded
//   waitnote <from> <prefix, encoded> [ms]
//                                  waits until a note from that index on starts with the
//                                  prefix: @OK <index> <note, encoded>
//   picture                        @OK <the number of the picture resource>
//   strokes <id>                   the item's annotation strokes that hold points, in
//                                  drawing order: @OK <count> then per stroke its raw points
//                                  x,y,x,y,… (single precision, 9 digits), or @ERR when the
//                                  item shows no annotation
//   quit                           @OK, then the program ends
class C_TTableDriver final : public I_TMessageReceiver
{
public:
    static constexpr int kTickMs = 30;
    static constexpr int kDefaultWaitMs = 20000;

    C_TTableDriver();
    ~C_TTableDriver() override;
    C_TTableDriver(const C_TTableDriver&) = delete;
    C_TTableDriver& operator=(const C_TTableDriver&) = delete;

    // The note a fixture script wrote (OLK.Test.Note): kept and printed.
    void AddNote(const QString& text);

    // Starts the controller, the renderer and "DragFixture", points the channels at the
    // server ("<channel>:<port>" entries) and connects and authenticates; false with an error
    // line on stderr. A key (hex) is the session's AES key, as a join would set it. With a
    // permanent room folder the cache folder is "Permanents/<folder>/", else "Sessions/driver/".
    bool Start(const QStringList& ports, const QString& token, const QByteArray& key = QByteArray(),
               const QString& permanentFolder = QString());

    // DISPATCH_MESSAGE as the logical channel delivers it.
    void ReceiveMessage(S_TMessage* message) override;

private:
    // A command that waits: its condition is tested after every step until it holds or the
    // time is over.
    struct S_TWait
    {
        std::function<bool()> m_done;
        std::function<QString()> m_answer;
        QString m_timeoutText;
        qint64 m_deadlineMs = 0;
    };
    struct S_TDispatch
    {
        quint64 m_sender = 0;
        quint8 m_kind = 0;
        quint8 m_zone = 0;
    };

    void Step();
    void ReadInput();
    void RunQueued();
    // Runs one command; false when it waits (m_wait set).
    bool Run(const QString& line);
    void Answer(bool ok, const QString& text);
    void Finish();

    QString Status() const;
    bool InTable() const;
    quint32 Frame() const;
    C_TItem* Item(const QString& word, QString& error) const;
    void Wait(int timeoutMs, std::function<bool()> done, std::function<QString()> answer, const QString& timeoutText);

    QString Create(const QStringList& words, bool& ok);
    QString SetProperty(const QStringList& words, bool& ok);
    QString Events(bool posted, const QStringList& words) const;
    QString ChatLines() const;
    QString Dispatches() const;
    QString ItemText(C_TItem* item) const;
    // The property's kind letter and its elements; empty without the property.
    QString PropertyText(C_TItem* item, quint16 id) const;
    // The resource commands; false when the words are not the command's.
    bool RunResource(const QString& command, const QStringList& words);
    // The sharing commands (cache, rates, shared pictures and files, saves, streams, the
    // log); false when the words are not theirs.
    bool RunSharing(const QString& command, const QStringList& words);
    // The shared-file operations of "file <operation> <id>".
    void RunFile(const QStringList& words);
    // The image provider's download folder, made when missing; false without a provider.
    bool SetCacheFolder(const QString& folder);
    // The file channel's allowed rate on its observer.
    void SetFileRate(quint32 bytesPerSecond);
    QString ResourceText(C_TResource* resource) const;
    QString ResourceForms() const;
    // The renderer widget and the view's scenes; false with an error line on stderr.
    bool ShowRenderer();
    // The package's picture resource and its script global.
    bool MakePicture();
    // The pointer, touch, container, script and note commands; false when the words are
    // not theirs.
    bool RunInput(const QString& command, const QStringList& words);
    bool RunScript(const QString& command, const QStringList& words);
    // The widget point the words from index on name ("<x> <y>" or "item <id> [<dx> <dy>]");
    // next is the index after them.
    bool Point(const QStringList& words, int index, QPoint& point, int& next, QString& error) const;

    C_TMain* m_main = nullptr;
    C_TProcotolServerManager* m_servers = nullptr;
    C_TItemManager* m_items = nullptr;
    C_TResourceManager* m_resources = nullptr;
    QTimer m_timer;
    std::unique_ptr<QSocketNotifier> m_input;
    QByteArray m_inputBuffer;
    QStringList m_queue;
    std::unique_ptr<S_TWait> m_wait;
    QElapsedTimer m_clock;
    QList<S_TDispatch> m_dispatches;
    QStringList m_notes;
    QStringList m_log;       // every log line since the start, taken at each step
    qint64 m_fileRate = -1;  // the file channel's rate a test set, -1: the manager's own
    quint32 m_picture = 0;
    bool m_inputClosed = false;
    bool m_finished = false;
};
