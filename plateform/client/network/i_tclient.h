#pragma once
#include <QList>
#include <QString>
#include <QtGlobal>
#include <atomic>

// Who the local client is on one server connection: user id, slot and session on that
// server, where the connection goes, its status, and the local user's zones and flags that
// the servers need. Every connection carries one; the room-server manager implements the
// same operations as a facade over the records of its channels.
//
// Threads: the connection thread writes the status while the GUI thread polls it, so the
// status is atomic, and so are the user and session ids, which media senders read on their
// own threads. Every other field is set by the GUI thread, or before the connection
// thread starts.
class I_TClient
{
public:
    I_TClient() = default;
    I_TClient(const I_TClient&) = delete;
    I_TClient& operator=(const I_TClient&) = delete;

    virtual ~I_TClient();

    // Also logs the current user id.
    virtual void SetClientID(qint32 id);
    virtual qint32 GetClientID() const;
    virtual void SetUserID(quint64 id);
    virtual quint64 GetUserID() const;
    virtual void SetExtraText1(const QString& text);
    virtual QString GetExtraText1() const;
    // 0 to 119; a value above 119 means no slot.
    virtual void SetUserSlot(quint8 slot);
    virtual quint8 GetUserSlot() const;
    virtual void SetSessionID(quint64 id);
    virtual quint64 GetSessionID() const;
    virtual void SetExtraText2(const QString& text);
    virtual QString GetExtraText2() const;
    virtual void SetExtraText3(const QString& text);
    virtual QString GetExtraText3() const;
    virtual void SetExtraValue1(quint32 value);
    virtual quint32 GetExtraValue1() const;
    virtual void SetExtraValue2(qint32 value);
    virtual qint32 GetExtraValue2() const;
    // Server IPv4 address in host byte order; 0 means not configured.
    virtual void SetIPv4(quint32 address);
    virtual quint32 GetIPv4() const;
    virtual void SetPort(quint16 port);
    virtual quint16 GetPort() const;
    virtual void SetPorts(const QList<quint16>& ports);
    virtual QList<quint16> GetPorts() const;
    // The raw connection status: no port failure, no log, no socket test.
    virtual void SetStatusValue(qint32 status);
    virtual qint32 GetStatusValue() const;
    virtual void SetTokenBO(const QString& token);
    virtual QString GetTokenBO() const;
    // Entry index (0 to 3) of the four listening zones; other indexes are ignored.
    virtual void SetListeningZone(int index, quint8 zone);
    // The four zones as one word, entry 0 in the lowest byte.
    virtual quint32 GetListeningZones() const;
    virtual void SetSpeakingZone(int index, quint8 zone);
    virtual quint32 GetSpeakingZones() const;
    // Sets the video-show and the video-receive zone together.
    virtual void SetVideoZone(quint8 zone);
    // The video-show zone when it equals the video-receive zone, else 0.
    virtual quint8 GetVideoZone() const;
    virtual void SetVideoShowZone(quint8 zone);
    virtual quint8 GetVideoShowZone() const;
    virtual void SetVideoReceiveZone(quint8 zone);
    virtual quint8 GetVideoReceiveZone() const;
    virtual void SetActionZone(quint8 zone);
    virtual quint8 GetActionZone() const;
    virtual void SetExtraFlag2(quint8 flag);
    virtual quint8 GetExtraFlag2() const;
    virtual void SetWebcamID(qint32 id);
    virtual qint32 GetWebcamID() const;
    virtual void SetExtraFlag3(quint8 flag);
    virtual quint8 GetExtraFlag3() const;
    virtual void SetExtraFlag4(quint8 flag);
    virtual quint8 GetExtraFlag4() const;
    virtual void SetExtraFlag5(quint8 flag);
    virtual quint8 GetExtraFlag5() const;
    virtual void SetExtraFlag6(quint8 flag);
    virtual quint8 GetExtraFlag6() const;
    virtual quint8 GetExtraFlag7() const;
    virtual void SetExtraFlag7(quint8 flag);
    virtual void SetOption1(quint8 value);
    virtual quint8 GetOption1() const;
    virtual void SetOption2(quint8 value);
    virtual quint8 GetOption2() const;
    virtual void SetOption3(quint8 value);
    virtual quint8 GetOption3() const;
    virtual void SetOption4(quint8 value);
    virtual quint8 GetOption4() const;
    virtual void SetOption5(quint8 value);
    virtual quint8 GetOption5() const;
    virtual void SetOption6(quint8 value);
    virtual quint8 GetOption6() const;
    virtual void SetOption7(quint8 value);
    virtual quint8 GetOption7() const;
    // The marks can only be set, never cleared.
    virtual bool IsMarkedA() const;
    virtual void MarkA();
    virtual bool IsMarkedB() const;
    virtual void MarkB();

protected:
    static constexpr int kZoneCount = 4;

    qint32 m_clientId = 0;
    // Read by media senders on their own threads.
    std::atomic<quint64> m_sessionId{0};
    std::atomic<quint64> m_userId{0};
    quint8 m_userSlot = 0;
    quint32 m_extraValue1 = 0xAAAAAA;
    qint32 m_extraValue2 = 0;
    QString m_extraText1;
    QString m_extraText2;
    QString m_extraText3;
    QString m_tokenBO;             // the back-end token kept for a later reconnection
    quint32 m_ipv4 = 0;
    quint16 m_port = 0;
    QList<quint16> m_ports;
    std::atomic<qint32> m_status{2};  // written by the connection thread, polled by the GUI thread
    quint8 m_extraFlag7 = 0;
    quint8 m_listeningZones[kZoneCount] = {1, 0, 0, 0};
    quint8 m_speakingZones[kZoneCount] = {1, 0, 0, 0};
    quint8 m_videoShowZone = 1;
    quint8 m_videoReceiveZone = 1;
    quint8 m_actionZone = 1;
    qint32 m_webcamId = 0;
    quint8 m_extraFlag2 = 0;
    quint8 m_extraFlag4 = 0;
    quint8 m_extraFlag5 = 0;
    quint8 m_extraFlag6 = 0;
    quint8 m_extraFlag3 = 0;
    bool m_markA = false;
    bool m_markB = false;
    quint8 m_options[7] = {1, 1, 1, 1, 1, 1, 1};
};
