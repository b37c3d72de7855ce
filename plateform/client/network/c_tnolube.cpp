#include "c_tnolube.h"

#include "c_tmain.h"
#include "c_tmirelcache.h"
#include "c_tplaceholderjournal.h"
#include "tjsonutils.h"
#include "tlog.h"

#include <QMutexLocker>
#include <QStringList>

#include <cjson/cJSON.h>

namespace {
QString Entry(const char* method)
{
    return QStringLiteral("C_TNoluBE::") + QLatin1String(method);
}

QString Entry(const char* method, const QString& args)
{
    return Entry(method) + QLatin1Char('(') + args + QLatin1Char(')');
}
}

C_TNoluBE* C_TNoluBE::Create()
{
    return C_TSingleton<C_TNoluBE>::Create();
}

C_TNoluBE* C_TNoluBE::Get()
{
    return C_TSingleton<C_TNoluBE>::Get();
}

void C_TNoluBE::Destroy()
{
    C_TSingleton<C_TNoluBE>::Destroy();
}

C_TNoluBE::~C_TNoluBE()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TNoluBE::~C_TNoluBE"));
}

void C_TNoluBE::Stop()
{
    C_TPlaceholderJournal::Record(Entry("Stop"));
}

int C_TNoluBE::Answer(const QString& method, const QString& entry)
{
    C_TPlaceholderJournal::Record(entry);
    QMutexLocker lock(&m_mutex);
    return m_nextResults.take(method);  // 0 when nothing is armed
}

void C_TNoluBE::SetNextResult(const QString& method, int result)
{
    QMutexLocker lock(&m_mutex);
    m_nextResults.insert(method, result);
}

int C_TNoluBE::LogInfo(const QString& key, const QString& value, bool async)
{
    const QString kept = value.left(255);
    {
        QMutexLocker lock(&m_mutex);
        m_logged.append({key, kept, async});
    }
    const int result = Answer(QStringLiteral("LogInfo"),
                              Entry("LogInfo", key + QLatin1Char(',') + kept + QLatin1Char(',') +
                                                   (async ? QLatin1Char('1') : QLatin1Char('0'))));
    // Outside the lock: the hook may log, and logging may reach LogInfo again.
    if (m_hook) m_hook();
    return result;
}

QList<C_TNoluBE::S_LogEntry> C_TNoluBE::GetLoggedInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_logged;
}

int C_TNoluBE::ReadAccount()
{
    return Answer(QStringLiteral("ReadAccount"), Entry("ReadAccount"));
}

int C_TNoluBE::ReLogin()
{
    return Answer(QStringLiteral("ReLogin"), Entry("ReLogin"));
}

int C_TNoluBE::CreateAccount(const QString& email, const QString&, const QString&, const QString&,
                             const QString&, const QString&, const QString&, const QString&)
{
    return Answer(QStringLiteral("CreateAccount"), Entry("CreateAccount", email));
}

int C_TNoluBE::UpdateAccount(const QString& email, const QString& language, const QString& nickname,
                             const QString& firstName, const QString& lastName, const QString& society,
                             const QString& phone)
{
    const QStringList args{email, language, nickname, firstName, lastName, society, phone};
    return Answer(QStringLiteral("UpdateAccount"), Entry("UpdateAccount", args.join(QLatin1Char(','))));
}

int C_TNoluBE::ResetPassword(const QString& email)
{
    return Answer(QStringLiteral("ResetPassword"), Entry("ResetPassword", email));
}

int C_TNoluBE::ResendConfirmation()
{
    return Answer(QStringLiteral("ResendConfirmation"), Entry("ResendConfirmation"));
}

int C_TNoluBE::AddFriendship(const QString& email, const QString& message)
{
    return Answer(QStringLiteral("AddFriendship"), Entry("AddFriendship", email + QLatin1Char(',') + message));
}

int C_TNoluBE::ConfirmFriendship(const QString& email)
{
    return Answer(QStringLiteral("ConfirmFriendship"), Entry("ConfirmFriendship", email));
}

int C_TNoluBE::AddFriendshipConfirmed(const QString& email)
{
    return Answer(QStringLiteral("AddFriendshipConfirmed"), Entry("AddFriendshipConfirmed", email));
}

// ---- Readers of the back end's answers ----

namespace {
using FlatHash = QHash<QString, QString>;

// Unreadable or missing numbers read as 0.
qint32 ReadInt(const FlatHash& hash, const QString& key)
{
    return hash.value(key).toInt();
}

bool ReadFlag(const FlatHash& hash, const QString& key)
{
    return hash.value(key) == QLatin1String("1");
}

QStringList StringMembers(const cJSON* array)
{
    QStringList texts;
    if (!cJSON_IsArray(array)) return texts;
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, array)
    {
        if (cJSON_IsString(element) && element->valuestring) texts << QString::fromUtf8(element->valuestring);
    }
    return texts;
}

struct S_IntField
{
    const char* key;
    qint32 s_TBEConf::*field;
};

struct S_FlagField
{
    const char* key;
    bool s_TBEConf::*field;
};

const S_IntField kConfInts[] = {
    {"image_quality", &s_TBEConf::m_imageQuality},
    {"screen_sharing_quality", &s_TBEConf::m_screenSharingQuality},
    {"webcam_width", &s_TBEConf::m_webcamWidth},
    {"webcam_height", &s_TBEConf::m_webcamHeight},
    {"audio_min_bitrate", &s_TBEConf::m_audioMinBitrate},
    {"audio_max_bitrate", &s_TBEConf::m_audioMaxBitrate},
    {"audio_bitrate", &s_TBEConf::m_audioBitrate},
    {"webcam_min_bitrate", &s_TBEConf::m_webcamMinBitrate},
    {"webcam_max_bitrate", &s_TBEConf::m_webcamMaxBitrate},
    {"video_hd_min_bitrate", &s_TBEConf::m_videoHDMinBitrate},
    {"video_hd_max_bitrate", &s_TBEConf::m_videoHDMaxBitrate},
    {"video_hd_bitrate", &s_TBEConf::m_videoHDBitrate},
    {"webcam_bitrate", &s_TBEConf::m_webcamBitrate},
    {"webcam_fps", &s_TBEConf::m_webcamFps},
    {"webcam_rtt_stop", &s_TBEConf::m_webcamRttStop},
    {"webcam_rtt_restart", &s_TBEConf::m_webcamRttRestart},
    {"udp_max_loss_up", &s_TBEConf::m_udpMaxLossUp},
    {"tcp_rtt_start_drop", &s_TBEConf::m_tcpRttStartDrop},
    {"tcp_rtt_stop", &s_TBEConf::m_tcpRttStop},
    {"tcp_stop_duration_ms", &s_TBEConf::m_tcpStopDurationMs},
    {"tcp_reset_period_ms", &s_TBEConf::m_tcpResetPeriodMs},
    {"max_video_widget", &s_TBEConf::m_maxVideoWidget},
    {"home_refresh_change_1", &s_TBEConf::m_homeRefreshChange1},
    {"home_refresh_change_2", &s_TBEConf::m_homeRefreshChange2},
    {"home_refresh_delay_1", &s_TBEConf::m_homeRefreshDelay1},
    {"home_refresh_delay_2", &s_TBEConf::m_homeRefreshDelay2},
    {"home_refresh_delay_3", &s_TBEConf::m_homeRefreshDelay3},
    {"rtt_file_very_good", &s_TBEConf::m_rttFileVeryGood},
    {"rtt_file_low", &s_TBEConf::m_rttFileLow},
    {"rtt_file_max", &s_TBEConf::m_rttFileMax},
    {"file_min_bitrate", &s_TBEConf::m_fileMinBitrate},
    {"file_max_bitrate", &s_TBEConf::m_fileMaxBitrate},
};

const S_FlagField kConfFlags[] = {
    {"flip_webcam_dedock_180", &s_TBEConf::m_flipWebcamDedock180},
    {"log_info", &s_TBEConf::m_logInfo},
    {"disable_webcams", &s_TBEConf::m_disableWebcams},
    {"disable_vad", &s_TBEConf::m_disableVad},
};
}  // namespace

void C_TNoluBE::ParseRoomInfo(const cJSON* room, s_TRoomInfo& info)
{
    const FlatHash hash = JSONToHash(room);
    info.m_roomId = hash.value(QStringLiteral("id"));
    info.m_name = hash.value(QStringLiteral("name"));
    info.m_kind = ReadInt(hash, QStringLiteral("kind"));
    info.m_passwordRequired = ReadFlag(hash, QStringLiteral("password"));
    info.m_description = hash.value(QStringLiteral("description"));
    info.m_description2 = hash.value(QStringLiteral("description2"));
    info.m_description3 = hash.value(QStringLiteral("description3"));
    info.m_email = hash.value(QStringLiteral("email"));
    info.m_phone = hash.value(QStringLiteral("phone"));
    info.m_logoSha = hash.value(QStringLiteral("logo_sha"));
    info.m_pdfLogoSha = hash.value(QStringLiteral("pdf_logo_sha"));
    info.m_posX = hash.value(QStringLiteral("posx"));
    info.m_posY = hash.value(QStringLiteral("posy"));
    info.m_posZ = hash.value(QStringLiteral("posz"));
    info.m_city = hash.value(QStringLiteral("city"));
    info.m_country = hash.value(QStringLiteral("country"));
    info.m_language = hash.value(QStringLiteral("language"));
    info.m_meetingCode = hash.value(QStringLiteral("meeting_code"));
    info.m_packageKey = hash.value(QStringLiteral("package_key"));
    info.m_active = ReadFlag(hash, QStringLiteral("active"));
    info.m_sessionKey = hash.value(QStringLiteral("_session_key"));
    info.m_sessionPackageKey = hash.value(QStringLiteral("_session_package_key"));
    if (info.m_sessionPackageKey.isEmpty()) info.m_sessionPackageKey = info.m_packageKey;
    info.m_roomUserCount = ReadInt(hash, QStringLiteral("room_user_count"));
    info.m_rightOpener = ReadFlag(hash, QStringLiteral("_user_rights_opener"));
    info.m_rightEnterer = ReadFlag(hash, QStringLiteral("_user_rights_enterer"));
    info.m_rightRoomOwner = ReadFlag(hash, QStringLiteral("_user_rights_room_owner"));
    info.m_rightAdmin = ReadFlag(hash, QStringLiteral("_user_rights_admin"));
    info.m_rightCreateLink = ReadFlag(hash, QStringLiteral("_user_rights_create_link"));
    info.m_rightAnimator = ReadFlag(hash, QStringLiteral("_user_rights_animator"));

    info.m_users.clear();
    if (hash.value(QStringLiteral("room_user_list")) == QLatin1String("[]")) {
        C_TMirelCache* cache = C_TMirelCache::GetInstance();
        for (int n = 1;; ++n) {
            const QString prefix = QStringLiteral("_room_user_list#%1_").arg(n);
            if (hash.value(prefix) != QLatin1String("{}")) break;
            s_TRoomUser user;
            user.m_userKey = hash.value(prefix + QLatin1String("user_key"));
            user.m_nickname = hash.value(prefix + QLatin1String("nickname"));
            user.m_avatarSha = hash.value(prefix + QLatin1String("avatar_sha"));
            user.m_webcamSha = hash.value(prefix + QLatin1String("webcam_sha"));
            // A key that is not hexadecimal reads as 0.
            const quint64 userId = user.m_userKey.toULongLong(nullptr, 16);
            if (cache) user.m_pictureFile = cache->GetUserFile(userId);
            info.m_users.append(user);
        }
    }

    info.m_catalogs = cJSON_IsObject(room) ? StringMembers(cJSON_GetObjectItemCaseSensitive(room, "catalog"))
                                           : QStringList();
}

void C_TNoluBE::ParseJoinAnswer(const cJSON* answer, QString& packageKey, QString& roomName, qint32& roomKind,
                                QString& sessionKey)
{
    const FlatHash hash = JSONToHash(answer);
    m_sessionToken = hash.value(QStringLiteral("token"));
    m_sessionKey = hash.value(QStringLiteral("_session_key"));
    m_sessionCode = hash.value(QStringLiteral("_session_code"));
    m_numberOfGuests = ReadInt(hash, QStringLiteral("_session_guests"));
    m_sessionInfo.m_ownerId = hash.value(QStringLiteral("_session_owner_id"));
    packageKey = hash.value(QStringLiteral("_session_package_key"));
    roomName = hash.value(QStringLiteral("_room_name"));
    roomKind = ReadInt(hash, QStringLiteral("_room_kind"));
    sessionKey = m_sessionKey;

    struct S_Channel
    {
        const char* prefix;
        QString s_TSessionInfo::*host;
        QList<quint16> s_TSessionInfo::*ports;
    };
    static const S_Channel kChannels[] = {
        {"_logical_", &s_TSessionInfo::m_logicalHost, &s_TSessionInfo::m_logicalPorts},
        {"_audio_", &s_TSessionInfo::m_audioHost, &s_TSessionInfo::m_audioPorts},
        {"_video_", &s_TSessionInfo::m_videoHost, &s_TSessionInfo::m_videoPorts},
        {"_application_", &s_TSessionInfo::m_applicationHost, &s_TSessionInfo::m_applicationPorts},
        {"_file_", &s_TSessionInfo::m_fileHost, &s_TSessionInfo::m_filePorts},
        {"_contact_", &s_TSessionInfo::m_contactHost, &s_TSessionInfo::m_contactPorts},
    };
    for (const S_Channel& channel : kChannels) {
        QString host;
        QString ports;
        ReadChannelAddress(hash, QLatin1String(channel.prefix), host, ports);
        m_sessionInfo.*channel.host = host;
        ParsePortList(ports, m_sessionInfo.*channel.ports);
    }

    const auto conf = hash.constFind(QStringLiteral("_room_r_conf"));
    if (conf != hash.constEnd()) ApplyBEConf(conf.value(), true);

    m_sessionCryptKey = hash.value(QStringLiteral("cryptkey"));
}

void C_TNoluBE::ReadChannelAddress(const QHash<QString, QString>& hash, const QString& prefix, QString& host,
                                   QString& ports) const
{
    host = hash.value(prefix + QLatin1String("ip_address"));
    ports = hash.value(prefix + QLatin1String("port"));
    const auto redirection = m_redirections.constFind(host + QLatin1Char(':') + ports);
    if (redirection == m_redirections.constEnd()) return;
    const QStringList parts = redirection.value().split(QLatin1Char(':'));
    if (parts.size() != 2) return;
    host = parts.at(0);
    ports = parts.at(1);
}

void C_TNoluBE::ParsePortList(const QString& portText, QList<quint16>& target)
{
    QList<quint16> kept;
    for (const QString& part : portText.split(QLatin1Char('@'))) {
        const qint64 value = part.toLongLong();  // unreadable: 0
        const quint16 port = static_cast<quint16>(((value % 65536) + 65536) % 65536);
        if (port != 0) kept.append(port);
    }
    for (quint16 port : kept)
        if (!m_advertisedPorts.contains(port)) m_advertisedPorts.append(port);

    QList<quint16> allowed;
    for (quint16 port : kept)
        if (m_allowedPorts.contains(port)) allowed.append(port);
    if (!allowed.isEmpty())
        target.append(allowed);
    else if (m_forcedServerPort != 0)
        target.append(static_cast<quint16>(m_forcedServerPort));
    else
        target.append(kept);
}

void C_TNoluBE::ApplyBEConf(const QString& text, bool room)
{
    TLOG1(QStringLiteral("C_TNoluBE::ApplyBEConf() > Conf ") +
          (room ? QStringLiteral("room > ") : QStringLiteral("user > ")) + text);
    cJSON* tree = cJSON_Parse(text.toUtf8().constData());
    if (!tree) return;
    const FlatHash hash = JSONToHash(tree);
    cJSON_Delete(tree);

    if (room) m_roomConf = m_userConf;
    s_TBEConf& target = room ? m_roomConf : m_userConf;
    const auto format = hash.constFind(QStringLiteral("document_format"));
    if (format != hash.constEnd()) target.m_documentFormat = format.value();
    for (const S_IntField& entry : kConfInts) {
        const auto found = hash.constFind(QLatin1String(entry.key));
        if (found != hash.constEnd()) target.*entry.field = found.value().toInt();
    }
    for (const S_FlagField& entry : kConfFlags) {
        const auto found = hash.constFind(QLatin1String(entry.key));
        if (found != hash.constEnd()) target.*entry.field = found.value().toInt() != 0;
    }
}

s_TBEConf C_TNoluBE::GetBEConf() const
{
    const C_TMain* main = C_TMain::Get();
    return (main && main->IsInTable()) ? m_roomConf : m_userConf;
}

void C_TNoluBE::ClearSession()
{
    m_sessionToken.clear();
    m_joinedRoomId.clear();
    m_meetingPackageKey.clear();
    m_numberOfGuests = 0;
    m_sessionInfo = s_TSessionInfo();
}
