/*
 * Keeps the local client's identity, address, zones and flags for one connection as values behind
 * virtual setters and getters, which a derived class can override. Setters store what they are
 * given without a range check, apart from the index into the two zone arrays, and none of them
 * sends a message. Listening and speaking zones are held as four bytes each and packed into one
 * word when read. Only the user id, session id and status are atomic; the other fields have no
 * lock, so their use must stay on one thread at a time.
 */
#include "i_tclient.h"

#include "tlog.h"

namespace {
// Reads exactly four entries, so the array must hold at least that many. Each byte is widened to
// quint32 before its shift; otherwise it would be promoted to a signed int, and a zone of 128 or
// more shifted by 24 would reach the sign bit. Zones {1, 2, 0, 0} give 0x0201, which is 513.
quint32 ZonesWord(const quint8* zones)
{
    return quint32(zones[0]) | quint32(zones[1]) << 8 | quint32(zones[2]) << 16 | quint32(zones[3]) << 24;
}
}  // namespace

I_TClient::~I_TClient() = default;

void I_TClient::SetClientID(qint32 id)
{
    m_clientId = id;
    TLOG1(QStringLiteral("C_TNetworkClientTCP::SetClientID() > user ID=0x") + QString::number(m_userId.load(), 16));
}

qint32 I_TClient::GetClientID() const { return m_clientId; }
// The atomic store keeps a media sender on another thread from reading half of an old 64-bit id
// and half of a new one.
void I_TClient::SetUserID(quint64 id) { m_userId = id; }
quint64 I_TClient::GetUserID() const { return m_userId; }
void I_TClient::SetExtraText1(const QString& text) { m_extraText1 = text; }
QString I_TClient::GetExtraText1() const { return m_extraText1; }
void I_TClient::SetUserSlot(quint8 slot) { m_userSlot = slot; }
quint8 I_TClient::GetUserSlot() const { return m_userSlot; }
void I_TClient::SetSessionID(quint64 id) { m_sessionId = id; }
quint64 I_TClient::GetSessionID() const { return m_sessionId; }
void I_TClient::SetExtraText2(const QString& text) { m_extraText2 = text; }
QString I_TClient::GetExtraText2() const { return m_extraText2; }
void I_TClient::SetExtraText3(const QString& text) { m_extraText3 = text; }
QString I_TClient::GetExtraText3() const { return m_extraText3; }
void I_TClient::SetExtraValue1(quint32 value) { m_extraValue1 = value; }
quint32 I_TClient::GetExtraValue1() const { return m_extraValue1; }
void I_TClient::SetExtraValue2(qint32 value) { m_extraValue2 = value; }
qint32 I_TClient::GetExtraValue2() const { return m_extraValue2; }
void I_TClient::SetIPv4(quint32 address) { m_ipv4 = address; }
quint32 I_TClient::GetIPv4() const { return m_ipv4; }
void I_TClient::SetPort(quint16 port) { m_port = port; }
quint16 I_TClient::GetPort() const { return m_port; }
void I_TClient::SetPorts(const QList<quint16>& ports) { m_ports = ports; }
QList<quint16> I_TClient::GetPorts() const { return m_ports; }
void I_TClient::SetStatusValue(qint32 status) { m_status.store(status); }
qint32 I_TClient::GetStatusValue() const { return m_status.load(); }
void I_TClient::SetTokenBO(const QString& token) { m_tokenBO = token; }
QString I_TClient::GetTokenBO() const { return m_tokenBO; }

void I_TClient::SetListeningZone(int index, quint8 zone)
{
    // An index of 4 or -1 would write outside the array. The zone itself is not checked, and the
    // same zone may stand in several entries.
    if (index >= 0 && index < kZoneCount) m_listeningZones[index] = zone;
}

quint32 I_TClient::GetListeningZones() const { return ZonesWord(m_listeningZones); }

void I_TClient::SetSpeakingZone(int index, quint8 zone)
{
    if (index >= 0 && index < kZoneCount) m_speakingZones[index] = zone;
}

quint32 I_TClient::GetSpeakingZones() const { return ZonesWord(m_speakingZones); }

void I_TClient::SetVideoZone(quint8 zone)
{
    m_videoShowZone = zone;
    m_videoReceiveZone = zone;
}

// With show zone 3 and receive zone 3 the answer is 3; with 3 and 5 it is 0. Both zones set to 0
// also give 0, so a caller that must tell the cases apart has to read the two zones separately.
quint8 I_TClient::GetVideoZone() const { return m_videoShowZone == m_videoReceiveZone ? m_videoShowZone : 0; }
void I_TClient::SetVideoShowZone(quint8 zone) { m_videoShowZone = zone; }
quint8 I_TClient::GetVideoShowZone() const { return m_videoShowZone; }
void I_TClient::SetVideoReceiveZone(quint8 zone) { m_videoReceiveZone = zone; }
quint8 I_TClient::GetVideoReceiveZone() const { return m_videoReceiveZone; }
void I_TClient::SetActionZone(quint8 zone) { m_actionZone = zone; }
quint8 I_TClient::GetActionZone() const { return m_actionZone; }
void I_TClient::SetExtraFlag2(quint8 flag) { m_extraFlag2 = flag; }
quint8 I_TClient::GetExtraFlag2() const { return m_extraFlag2; }
void I_TClient::SetWebcamID(qint32 id) { m_webcamId = id; }
qint32 I_TClient::GetWebcamID() const { return m_webcamId; }
void I_TClient::SetExtraFlag3(quint8 flag) { m_extraFlag3 = flag; }
quint8 I_TClient::GetExtraFlag3() const { return m_extraFlag3; }
void I_TClient::SetExtraFlag4(quint8 flag) { m_extraFlag4 = flag; }
quint8 I_TClient::GetExtraFlag4() const { return m_extraFlag4; }
void I_TClient::SetExtraFlag5(quint8 flag) { m_extraFlag5 = flag; }
quint8 I_TClient::GetExtraFlag5() const { return m_extraFlag5; }
void I_TClient::SetExtraFlag6(quint8 flag) { m_extraFlag6 = flag; }
quint8 I_TClient::GetExtraFlag6() const { return m_extraFlag6; }
quint8 I_TClient::GetExtraFlag7() const { return m_extraFlag7; }
void I_TClient::SetExtraFlag7(quint8 flag) { m_extraFlag7 = flag; }
// Option n lives at index n - 1 of the array, and each starts at 1 until it is set.
void I_TClient::SetOption1(quint8 value) { m_options[0] = value; }
quint8 I_TClient::GetOption1() const { return m_options[0]; }
void I_TClient::SetOption2(quint8 value) { m_options[1] = value; }
quint8 I_TClient::GetOption2() const { return m_options[1]; }
void I_TClient::SetOption3(quint8 value) { m_options[2] = value; }
quint8 I_TClient::GetOption3() const { return m_options[2]; }
void I_TClient::SetOption4(quint8 value) { m_options[3] = value; }
quint8 I_TClient::GetOption4() const { return m_options[3]; }
void I_TClient::SetOption5(quint8 value) { m_options[4] = value; }
quint8 I_TClient::GetOption5() const { return m_options[4]; }
void I_TClient::SetOption6(quint8 value) { m_options[5] = value; }
quint8 I_TClient::GetOption6() const { return m_options[5]; }
void I_TClient::SetOption7(quint8 value) { m_options[6] = value; }
quint8 I_TClient::GetOption7() const { return m_options[6]; }
bool I_TClient::IsMarkedA() const { return m_markA; }
void I_TClient::MarkA() { m_markA = true; }
bool I_TClient::IsMarkedB() const { return m_markB; }
void I_TClient::MarkB() { m_markB = true; }
