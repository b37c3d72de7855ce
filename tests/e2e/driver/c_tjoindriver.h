#pragma once
#include "c_trecordingadmingui.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class C_TMain;

// One client for the join tests, run as the program runs: the controller's Init, the
// recording GUI attached, the controller started and its update step every 30 ms, the
// sign-in from the stored credentials of its HOME, and the join of its "Qellan://?code=…" or
// "Qellan://?link=…" argument through the controller's pending joins. Line commands come
// on stdin.
//
// Protocol. One command per line; every command gets exactly one answer line on stdout,
// "@OK" or "@ERR", each followed by one blank and its text; lines of stdout that do not
// start with "@" are not answers. JSON answers are compact (one line). End of input runs
// "quit".
//
//   status    @OK {"started", "online", "in_table", "room_ready", "progress", "user" (hex),
//             "slot", "session" (hex)}
//   room      @OK the room (c_tjoindriverroom.h); @ERR without a room
//   gui       @OK [{"op", "code", "value", "text"}, ...]: the GUI calls since the last "gui"
//   zone <n>  SetActionZone(n) on the local user's object: @OK, or @ERR no local user
//   sound <n> n SOUND_BUFFERs (a 16-byte media header: payload type 111, sequence numbers
//             from 1 on at byte 6 and the SSRC, the local user id's low 32 bits, at byte 8,
//             little-endian) to the room-server manager's TSendMessage: @OK <sent> <true>
//             where <true> counts the sends that answered true
//   chat, chats, contacts, add, accept, invite, remove: c_tjoindrivercontacts.h
//   mic, vad, audio: c_tjoindriveraudio.h (the device module is the program's: PulseAudio on
//             the server the driver's PULSE_SERVER names)
//   quit      @OK, then the controller's stop step (its next update step stops it) and the
//             end of the program with the controller's exit code
class C_TJoinDriver final
{
public:
    static constexpr int kTickMs = 30;

    C_TJoinDriver();
    ~C_TJoinDriver();
    C_TJoinDriver(const C_TJoinDriver&) = delete;
    C_TJoinDriver& operator=(const C_TJoinDriver&) = delete;

    // Init, the GUI attached, the join values of the argument set; the start follows on the
    // event loop. False with an error line on stderr.
    bool Start(const QString& joinArgument);

private:
    // The recording GUI, which also acts on the core's "quit now" as the window does.
    class C_TDriverGUI final : public C_TRecordingAdminGUI
    {
    public:
        void MessageFromCore(qint32 code, qint64 value, const QString& text) override;
        void MessageFromCoreForceAsynch(qint32 code, qint64 value, const QString& text) override;
    };

    void Step();
    void ReadInput();
    void Run(const QString& line);
    static void Answer(bool ok, const QString& text);

    QJsonObject Status() const;
    QJsonObject Room() const;
    QString GuiSinceLastCall();
    QString Sound(int count);
    QJsonObject ItemProperties(int slot) const;

    C_TMain* m_main = nullptr;
    C_TDriverGUI m_gui;
    QTimer m_tick;
    std::unique_ptr<QSocketNotifier> m_input;
    QByteArray m_inputBuffer;
    int m_guiRead = 0;
    quint16 m_soundSequence = 0;
    bool m_quitAsked = false;
};
