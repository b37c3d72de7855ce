// The option store: settings keys, defaults, side effects and the configuration start-up.
#include "c_tmain.h"

#include "c_tappinterface.h"
#include "c_taudiomanager.h"
#include "c_tbandwitdthmanager.h"
#include "c_tclock.h"
#include "c_teventmanager.h"
#include "c_tlogfile.h"
#include "c_tloginmanager.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_tproxymanager.h"
#include "c_tresourcemanager.h"
#include "c_tvideomanager.h"
#include "s_tguiconf.h"
#include "s_tproxyentry.h"
#include "tapihostpool.h"
#include "tconfoptions.h"
#include "tevent.h"
#include "tfileutils.h"
#include "tguithread.h"
#include "tguimessagecodes.h"
#include "tjsonutils.h"
#include "tlog.h"
#include "tscripteventtypes.h"
#include "tversion.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <cjson/cJSON.h>

namespace {
// SetConfString writes every key to the per-user store, and the keys IsCommonConfKey accepts to
// the machine-wide store too. At start LoadCommonConf brings part of the machine-wide values back
// over the user's own.
const QString kClientConfName = QStringLiteral("nolu.client.conf");
const QString kCommonConfName = QStringLiteral("nolu.common.conf");
const QString kUnknownOption = QStringLiteral("!Error_Unknwon_Key!");

// Unsigned decimal, low 32 bits kept; anything else (a negative number included) is 0.
quint32 ReadOptionValue(const QString& text)
{
    // The text is read at 64 bits first and cut afterwards: "4294967297" (2^32 + 1) gives 1, while
    // a number too large for 64 bits fails the conversion and gives 0.
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    return ok ? static_cast<quint32>(value & 0xFFFFFFFFu) : 0;
}

// Fills S_TGuiConf's Key and Option fields from the stored configuration (its lock held); a
// key not stored gives an empty text or the option 0.
class S_TGuiConfFiller
{
public:
    // The filler keeps a reference, so the store must outlive it and the caller must hold
    // m_confMutex for as long as fields are being filled.
    explicit S_TGuiConfFiller(C_TConfFile& conf) : m_conf(conf) {}

    // Fields of this kind do not come from the store; whatever the S_TGuiConf object already holds
    // stays in them.
    void Text(const char*, QString&) {}
    void Key(const char* key, QString& value) { value = Stored(QLatin1String(key)); }
    void Option(const char*, int number, qint64& value) { value = ReadOptionValue(Stored(MakeConfKey(number))); }

private:
    // Value is also the call through which entries are written, so a missing key is answered here
    // without calling it.
    QString Stored(const QString& key) { return m_conf.Contains(key) ? m_conf.Value(key) : QString(); }

    C_TConfFile& m_conf;
};

// The n of a "#n#" key. A middle that is not a decimal number is no option, so such a
// key never turns into "#0#".
bool OptionOfKey(const QString& key, int* n)
{
    // The size test comes first because "#" and "##" also start and end with the sign but have no
    // middle to read.
    if (key.size() < 3 || !key.startsWith(QLatin1Char('#')) || !key.endsWith(QLatin1Char('#'))) return false;
    const QStringRef middle = key.midRef(1, key.size() - 2);
    // toInt alone would accept a sign or surrounding blanks, so "#-5#" or "# 5#" would pass as
    // options. Only plain digits get through: "#12#" gives 12.
    for (const QChar c : middle)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    bool ok = false;
    const int value = middle.toInt(&ok);
    // Digits alone can still overflow an int, as in "#99999999999#". Such a key is refused, and
    // the caller's n is left as it was.
    if (!ok) return false;
    *n = value;
    return true;
}

// Confidential settings: never written to the log.
bool IsNeverLogged(const QString& key)
{
    // InitConf writes the whole store to the log apart from these keys, so the key of any new
    // secret has to be added here.
    static const QSet<QString> kNames = {
        QStringLiteral("Pswd"),           QStringLiteral("CrashReportUrl"),  QStringLiteral("CrashReportLogin"),
        QStringLiteral("CrashReportPWD"), QStringLiteral("ProxyPswd"),       QStringLiteral("PackageFtpUrl"),
        QStringLiteral("PackageFtpLogin"), QStringLiteral("PackageFtpPWD"),  QStringLiteral("RoomPswd"),
        // kept while "MigrationConf" equals the version: a password like the others
        QStringLiteral("PswdTmp"),
    };
    // AddProxyConf puts the proxy's host and port in front of these two names, so only the end of
    // the key is fixed and can be compared.
    return kNames.contains(key) || key.endsWith(QLatin1String("ask_proxy_credentials_login")) ||
           key.endsWith(QLatin1String("ask_proxy_credentials_pwd")) || key.startsWith(QLatin1String("CONTACT_PSEUDO_"));
}

// true, 1, "1" or "true" in any case, as the flat hash gives them.
bool IsTrueFlag(const QString& value)
{
    // A key missing from the hash reads as an empty text and therefore counts as false, as does
    // "yes" or "2".
    return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Unlike ReadOptionValue this keeps negative numbers. A text that is no number gives 0, so a
// caller that must tell 0 from a missing entry checks the hash first.
int ReadInt(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

// 0 for anything that is not a number from 0 to 65535.
quint16 ReadPort(const QString& text)
{
    // The number is read at full width before the range test, so 65536 is refused instead of
    // wrapping round to 0 and 65537 does not become port 1.
    bool ok = false;
    const uint value = text.toUInt(&ok);
    return ok && value <= 65535u ? static_cast<quint16>(value) : 0;
}

// The flat hash of a JSON document whose root is an object; false for anything else.
bool ReadJsonObject(QByteArray bytes, QHash<QString, QString>* hash)
{
    // The three bytes are the UTF-8 byte order mark that some editors put at the start of a file.
    // The parameter is a copy, so the caller's data stays whole.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // A raw NUL would end the text early for the parser and hide what follows it.
    if (bytes.contains('\0')) return false;
    // The terminating NUL is passed too, so that text after the value fails the parse.
    cJSON* tree = cJSON_ParseWithLengthOpts(bytes.constData(), size_t(bytes.size()) + 1, nullptr, 1);
    if (!tree) return false;
    // The tree is freed whichever way the test goes, and the caller's hash is written only for an
    // object, so after a false result it is unchanged.
    const bool isObject = cJSON_IsObject(tree);
    if (isObject) *hash = JSONToHash(tree);
    cJSON_Delete(tree);
    return isObject;
}

QStringList SortedKeys(const QHash<QString, QString>& hash)
{
    // QHash gives its keys in no fixed order; sorting them makes the log lines of two starts
    // comparable.
    QStringList keys = hash.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Loads a configuration file when it exists. A file whose envelope does not open, or
// whose text gives no entry, loads as nothing, and the next save would write the defaults
// over the user's settings: it is moved aside as path + ".bad" (replacing an older one).
// A torn file that gives good lines is copied there by the file itself, unless the load
// is only a look before the one that reports it.
void LoadKeepingDamaged(C_TConfFile& conf, bool keepTorn = true)
{
    const QString path = conf.GetPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    conf.SetKeepDamaged(false);
    conf.SetKeepTorn(keepTorn);
    conf.Load();
    const C_TConfFile::S_TLoadInfo& info = conf.GetLastLoadInfo();
    // A file that could not be read says nothing about its content, so it stays where it is and is
    // not taken for a damaged one.
    if (!info.read) return;
    // An envelope that opens on an empty text is a valid empty configuration. Text without a
    // single entry is not: 200 bytes with 0 entries is moved aside, 0 bytes with 0 entries is
    // kept.
    if (info.opened && (info.textBytes == 0 || info.entries > 0)) return;
    const QString bad = path + QStringLiteral(".bad");
    // QFile::rename does not replace an existing file, so an older ".bad" has to go first or the
    // rename would fail.
    QFile::remove(bad);
    if (QFile::rename(path, bad))
        TLOG_ERROR(QStringLiteral("C_TMain > ") + path + QStringLiteral(" damaged, kept as ") + bad);
    else
        TLOG_ERROR(QStringLiteral("C_TMain > ") + path + QStringLiteral(" damaged, cannot rename it to ") + bad);
}

// Files directly in the folder go, sub-folders lose their files and go when that empties
// them. Links are removed, never followed.
void CleanFolder(const QString& folder)
{
    // Hidden and system entries must be asked for explicitly. If they were left out, a hidden file
    // would stay behind and keep rmdir from removing its folder.
    const QDir::Filters every = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    const QFileInfoList entries = QDir(folder).entryInfoList(every);
    for (const QFileInfo& entry : entries) {
        // isDir answers for the target of a link, so a link to a folder needs the second test;
        // otherwise the files in the folder it points to would be deleted.
        if (!entry.isDir() || entry.isSymLink()) {
            QFile::remove(entry.filePath());
            continue;
        }
        const QFileInfoList inside = QDir(entry.filePath()).entryInfoList(every);
        for (const QFileInfo& item : inside)
            if (!item.isDir() || item.isSymLink()) QFile::remove(item.filePath());
        // rmdir removes only an empty folder. Cleaning goes one level down, so with "a/b/file" the
        // folder "b" is not touched and "a" stays as well.
        QDir().rmdir(entry.filePath());
    }
}
}  // namespace

// OptionOfKey is the reverse of this: option 9 is stored under "#9#" and read back from it as 9.
// The two formats must change together.
QString MakeConfKey(int n)
{
    return QStringLiteral("#%1#").arg(n);
}

bool IsCommonConfKey(const QString& key)
{
    // The set is built once, on the first call, and C++ guarantees that this is done by one thread
    // only; SetConfString may ask from any thread.
    static const QSet<QString> kKeys = [] {
        QSet<QString> keys = {QStringLiteral("ProxyHost"), QStringLiteral("ProxyUser"), QStringLiteral("ProxyPswd")};
        // Every option whose scope is not kUser is written to both stores, but LoadCommonConf
        // copies back only those marked kMachine. The scope in the option table thus decides both
        // directions.
        for (const TConfOption::S_TOption& option : TConfOption::kOptions)
            if (option.m_scope != TConfOption::kUser) keys.insert(MakeConfKey(option.m_number));
        return keys;
    }();
    return kKeys.contains(key);
}

QString GetConfOptionName(int n)
{
    // An unknown number is recognised by an empty name, so LogName must return a valid pointer for
    // every number.
    const char* name = TConfOption::LogName(n);
    return *name ? QString::fromLatin1(name) : kUnknownOption;
}

bool IsScriptConfRefused(E_TScriptConfUse use, const QString& key, const QString& value)
{
    // A write is refused only when it would switch one of three options on. The value goes through
    // the store's own reader, so the answer matches what GetConfOption would later return: "1" is
    // refused, while "0" and "abc" pass because both read as 0.
    if (use == E_TScriptConfUse::kWrite) {
        int n = 0;
        if (!OptionOfKey(key, &n)) return false;
        if (n != TConfOption::DEV_MODE && n != TConfOption::THEME_CUSTOM && n != TConfOption::PACKAGE_CUSTOM)
            return false;
        // Zero, or what the store reads as zero, turns the right off: always allowed.
        return ReadOptionValue(value) != 0;
    }
    // For any other use the value plays no part and only the key counts. The list is shorter than
    // that of IsNeverLogged, which also holds addresses and logins; a new password key belongs in
    // both.
    static const QSet<QString> kPasswords = {
        QStringLiteral("Pswd"),           QStringLiteral("PswdTmp"),        QStringLiteral("ProxyPswd"),
        QStringLiteral("RoomPswd"),       QStringLiteral("CrashReportPWD"), QStringLiteral("PackageFtpPWD"),
    };
    return kPasswords.contains(key) || key.endsWith(QLatin1String("ask_proxy_credentials_pwd"));
}

// ---- option store ------------------------------------------------------------------------

quint32 C_TMain::GetConfOption(int n)
{
    // A missing option and a stored 0 both give 0; HasConfOption tells them apart.
    return ReadOptionValue(GetConfString(MakeConfKey(n)));
}

// The effects run first because they may change n, and the key is built from the n they leave.
// With the microphone held by the bandwidth regulation, a new MICRO_ENABLE value is stored under
// SAVED_MICRO, MICRO_ENABLE keeps its old value, and no media message goes to the GUI.
void C_TMain::SetConfOption(int n, int value, bool save)
{
    TASSERT_GUI_THREAD();
    ApplyOptionEffects(n, value);
    SetConfString(MakeConfKey(n), QString::number(value), save);
    if (n == TConfOption::MICRO_ENABLE || n == TConfOption::SOUND_ENABLE || n == TConfOption::WEBCAM_ENABLE)
        SendToGUI(TGuiMessage::CORE_MEDIA_OPTION_CHANGED, 0, QString());
}

// The effects that come before the value is stored; n becomes SAVED_WEBCAM or SAVED_MICRO
// when the bandwidth regulation holds the webcam or the microphone.
void C_TMain::ApplyOptionEffects(int& n, int value)
{
    // Any of the managers may be null here; the option is then still stored by SetConfOption, only
    // without the effect.
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    C_TAudioManager* audio = m_audioManager;
    // Outside a running table these three options are only stored: no device is switched and no
    // value is diverted to a SAVED_ option.
    if (m_tableRunning) {
        if (n == TConfOption::MICRO_ENABLE) {
            if (bandwidth && bandwidth->IsMicroBlocked())
                n = TConfOption::SAVED_MICRO;
            else if (audio)
                audio->EnableMicro(value != 0);
        } else if (n == TConfOption::SOUND_ENABLE) {
            if (audio) audio->EnableSpeaker(value != 0);
        } else if (n == TConfOption::WEBCAM_ENABLE) {
            if (bandwidth && bandwidth->IsWebcamBlocked())
                n = TConfOption::SAVED_WEBCAM;
            else if (m_videoManager)
                EnableWebcam(value != 0, 0, 0, 0);
        }
    }

    // The switch looks at n after a possible change, so SAVED_MICRO and SAVED_WEBCAM fall through
    // to the default and have no further effect.
    const bool engine = audio && audio->HasEngine();
    switch (n) {
    case TConfOption::MICRO_VOLUME:
        if (engine) emit audio->S_SetMicroVolume(value);
        break;
    case TConfOption::SOUND_VOLUME:
        if (engine) emit audio->S_SetSpeakerVolume(value);
        break;
    case TConfOption::REMEMBER_PASSWD:
        // The password is emptied before SetConfOption stores the option, so when that call saves,
        // a single write carries both changes. InitConf leaves this option out of its loop for the
        // same reason: a stored 0 would wipe the password.
        if (value == 0) SetConfString(QStringLiteral("Pswd"), QString(), false);
        break;
    case TConfOption::MICRO_DEVICE:
        if (audio) {
            // The device number is kept in the audio manager even without an engine; only the
            // signal needs one.
            audio->m_recordingDevice = value;
            if (engine) emit audio->S_SetRecordingDevice(value);
        }
        break;
    case TConfOption::SOUND_DEVICE:
        if (audio) {
            audio->m_playingDevice = value;
            if (engine) emit audio->S_SetPlayingDevice(value);
        }
        break;
    case TConfOption::GUI_SCALE:
        SetGuiScale(value);
        break;
    case TConfOption::ENABLE_AGC:
        if (engine) emit audio->S_SetAGC(value != 0);
        break;
    case TConfOption::VOICE_DETECTION:
        if (engine) emit audio->S_SetVAD(value != 0);
        break;
    default:
        break;
    }
}

QString C_TMain::GetConfString(const QString& key)
{
    // The result is a copy taken under the lock. An empty text can mean a missing key or an empty
    // value; HasConf makes the difference.
    C_TMutexLocker lock(&m_confMutex);
    return m_clientConf.Contains(key) ? m_clientConf.Value(key) : QString();
}

// A "#n#" key passed here directly is stored without the effects of ApplyOptionEffects and without
// the media message. Code that wants those calls SetConfOption.
void C_TMain::SetConfString(const QString& key, const QString& value, bool save)
{
    {
        C_TMutexLocker lock(&m_confMutex);
        m_clientConf.Value(key) = value;
        if (save) m_clientConf.Save();
        if (IsCommonConfKey(key)) {
            m_commonConf.Value(key) = value;
            // No path while the machine-wide folder is unavailable.
            if (save && !m_commonConf.GetPath().isEmpty()) m_commonConf.Save();
        }
    }

    // Side effects run without the lock (a handler may read settings) and on the GUI thread;
    // keys without one are stored from any thread.
    if (key == QLatin1String("Language")) {
        TASSERT_GUI_THREAD();
        // Until m_onlineStarted is set the language is only stored. Afterwards the account is
        // updated only for a logged-in user, while the application interface gets the language in
        // either case.
        if (m_onlineStarted) {
            C_TLoginManager* login = C_TLoginManager::GetInstance();
            C_TNoluBE* backEnd = C_TNoluBE::Get();
            if (login && login->IsLoggedIn() && backEnd)
                backEnd->UpdateAccount(QString(), value, QString(), QString(), QString(), QString(), QString());
            if (m_appInterface) m_appInterface->SendLanguage(value);
        }
    }

    if (key.startsWith(QLatin1String("Video_Type"))) {
        TASSERT_GUI_THREAD();
        bool kindOk = false;
        // The number starts after the 10 characters of "Video_Type", so "Video_Type3" gives kind
        // 3. A key without a number posts nothing.
        const int kind = key.midRef(10).toInt(&kindOk);
        // Value 1 posts SourceConfigured and 0 posts SourceDisabled. An empty or unreadable value
        // reads as 0 and so also disables, while 2 or -1 posts no event.
        const int type = ReadInt(value);
        if (kindOk && (type == 0 || type == 1) && m_eventManager) {
            TEvent event(type == 1 ? TScriptEvent::SourceConfigured : TScriptEvent::SourceDisabled);
            event.m_value = kind;
            m_eventManager->PostEvent(event);
        }
    }
}

// A key stored with an empty text counts as present.
bool C_TMain::HasConf(const QString& key)
{
    C_TMutexLocker lock(&m_confMutex);
    return m_clientConf.Contains(key);
}

bool C_TMain::HasConfOption(int n)
{
    return HasConf(MakeConfKey(n));
}

// Only the user's store in memory changes: the file follows at the next save, and a copy of the
// key in the machine-wide store stays.
void C_TMain::RemoveConf(const QString& key)
{
    C_TMutexLocker lock(&m_confMutex);
    m_clientConf.Remove(key);
}

// The list is a copy, so the caller can go through it without the lock, but a key in it may have
// been removed by the time it is read.
QStringList C_TMain::GetConfKeys()
{
    C_TMutexLocker lock(&m_confMutex);
    return m_clientConf.GetKeys();
}

void C_TMain::RemoveConfOption(int n)
{
    RemoveConf(MakeConfKey(n));
}

// This writes the user's file only; the machine-wide file is written by SetConfString when a
// shared key is set with save.
void C_TMain::SaveConf()
{
    C_TMutexLocker lock(&m_confMutex);
    m_clientConf.Save();
}

// Nothing here is saved. InitConf calls this before it loads the user's file, and a save at that
// point would write the defaults over the stored settings.
void C_TMain::SetDefaultConf()
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    {
        C_TMutexLocker lock(&m_confMutex);
        if (paths) m_clientConf.SetPath(paths->GetUserDataFolder() + kClientConfName);
    }

    // Each row is an option and its value. The rows go through SetConfOption, so the effects run
    // for defaults too; REMEMBER_PASSWD is 1 here and leaves "Pswd" alone.
    static const int kFirstDefaults[][2] = {
        {TConfOption::MICRO_ENABLE, 1}, {TConfOption::SOUND_ENABLE, 1}, {TConfOption::WEBCAM_ENABLE, 1},
        {TConfOption::MICRO_VOLUME, 70}, {TConfOption::SOUND_VOLUME, 70}, {TConfOption::WEBCAM_FPS, 30},
        {TConfOption::FEED_BACK_COUNT, 0}, {TConfOption::REMEMBER_PASSWD, 1}, {TConfOption::PROXY_TYPE, 10},
        {TConfOption::PROXY_ENABLE, 1}, {TConfOption::AUTHORIZE_SENDCRASH, 1}};
    static const int kLaterDefaults[][2] = {
        {TConfOption::SOUND_ENABLE_START, 1}, {TConfOption::SOUND_ENABLE_INVITE, 1},
        {TConfOption::SOUND_ENABLE_MESSAGE, 1}, {TConfOption::SOUND_ENABLE_ENTERLEAVE, 1},
        {TConfOption::ENABLE_AGC, 0}, {TConfOption::VOICE_DETECTION, 1}, {TConfOption::LOCK_ROOM, 0},
        {TConfOption::LOCK_ROOM_PWD, 0}, {TConfOption::CONFIDENTIAL_ROOM, 0},
        {TConfOption::SHOW_CONTACT_EMAIL, 0}, {TConfOption::CLOSE_PROPERLY, 1},
        {TConfOption::ROOM_PASWD_KEEP, 1}, {TConfOption::CRYPT_SESSION, 1},
        {TConfOption::START_SESSION_MIC, 2}, {TConfOption::START_SESSION_CAM, 2},
        {TConfOption::DEFAULT_DEVICE, 0}};
    for (const auto& option : kFirstDefaults) SetConfOption(option[0], option[1], false);
    SetConfString(QStringLiteral("OpenFilePath"), paths ? paths->GetOpenFilePath() : QString(), false);
    for (const auto& option : kLaterDefaults) SetConfOption(option[0], option[1], false);

    // Any system language other than French starts in English. A language found in the user's file
    // replaces this when it is loaded.
    const bool french = QLocale::system().language() == QLocale::French;
    SetConfString(QStringLiteral("Language"), french ? QStringLiteral("fr") : QStringLiteral("en"), false);

    SetConfString(QStringLiteral("ImageBankFolder"), GetPicturesLocation(), false);
    SetConfString(QStringLiteral("fade_cords"), QStringLiteral("true"), false);
    SetConfString(QStringLiteral("max_video_widget"), QStringLiteral("4"), false);
    SetConfString(QStringLiteral("SaveChecked"), QStringLiteral("true"), false);
    SetConfString(QStringLiteral("ExportChecked"), QStringLiteral("true"), false);

    // Unlike the defaults above, a path already in the store is kept. The folder is created before
    // the key is set, so the stored path points to an existing place where creation succeeds.
    if (paths && !HasConf(QStringLiteral("CUSTOM_DEV_PATH"))) {
        const QString documents = paths->GetDocumentsFolder();
        CreatePath(documents + QStringLiteral("Customization"));
        SetConfString(QStringLiteral("CUSTOM_DEV_PATH"), documents + QStringLiteral("Customization/"), false);
    }
}

// ---- configuration start-up --------------------------------------------------------------

void C_TMain::ResetConfIfRequested()
{
    // The request is read through a separate store, so m_clientConf is untouched. It must run
    // before InitConf, which would otherwise load the very settings that are to be dropped.
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!paths) return;
    const QString path = paths->GetUserDataFolder() + kClientConfName;
    C_TConfFile stored;
    stored.SetPath(path);
    LoadKeepingDamaged(stored, false);  // InitConf loads it next
    const QString reset = QStringLiteral("RESET_CONF_ON_NEXT_INIT_CONF");
    // Any non-empty text counts as a request, even "0" or "false". Only the user's file goes; the
    // machine-wide values are still applied by LoadCommonConf.
    if (stored.Contains(reset) && !stored.Value(reset).isEmpty()) QFile::remove(path);
}

void C_TMain::InitConf()
{
    // The order sets the priority: defaults first, then the user's file, then the machine-wide
    // values, and near the end the two custom files. Each step writes over the one before.
    SetDefaultConf();

    {
        C_TMutexLocker lock(&m_confMutex);
        LoadKeepingDamaged(m_clientConf);
    }
    LoadCommonConf();

    // The number of this start: a store without the option reads as 0 and gives 1. It reaches the
    // file with the SaveConf further down.
    const quint32 launch = GetConfOption(TConfOption::LOG_SESSION_ID) + 1;
    SetConfOption(TConfOption::LOG_SESSION_ID, int(launch), false);
    if (C_TLogFile* log = C_TLogFile::GetInstance()) log->SetSessionNumber(int(launch));

    SetConfString(QStringLiteral("RateMeeting"), QStringLiteral("false"), false);

    // Each start begins without automatic gain control and with voice detection.
    SetConfOption(TConfOption::ENABLE_AGC, 0, false);
    // Both options are set after loading and before the loop below reads the store, so the loop
    // applies these values and not those from the file.
    SetConfOption(TConfOption::VOICE_DETECTION, 1, false);

    // The stored options take effect; REMEMBER_PASSWD is not re-applied, so "Pswd" survives.
    QStringList keys;
    {
        // Only the list of keys is taken under the lock. The loop writes to the store and runs
        // effects that may read settings, so it works without it.
        C_TMutexLocker lock(&m_confMutex);
        keys = m_clientConf.GetKeys();
    }
    for (const QString& key : keys) {
        int n = 0;
        if (OptionOfKey(key, &n)) {
            // Storing the value again also tidies it: an option whose text is "abc" becomes "0".
            if (n != TConfOption::REMEMBER_PASSWD) SetConfOption(n, int(ReadOptionValue(GetConfString(key))), false);
        } else if (key.startsWith(QLatin1String("Video_DID"))) {
            bool kindOk = false;
            // "Video_DID" has 9 characters, so "Video_DID2" gives kind 2. The device is handed
            // over only when the video manager reports type 1 for that kind.
            const int kind = key.midRef(9).toInt(&kindOk);
            if (kindOk && m_videoManager && m_videoManager->GetConfDeviceType(kind) == 1)
                m_videoManager->SetVideoSourceDevice(kind, GetConfString(key));
        }
    }

    MigrateConf();

    // AUTO_JOIN survives a start only when the flag is exactly "true". The flag is cleared right
    // after, so it holds for one start and has to be set again for the next.
    if (GetConfString(QStringLiteral("PreserveLastParam")) != QLatin1String("true")) SetConfOption(TConfOption::AUTO_JOIN, 0, false);
    SetConfString(QStringLiteral("PreserveLastParam"), QStringLiteral("false"), false);

    if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->SetForcedServerPort(int(GetConfOption(TConfOption::SERVER_PORT)));

    const QString openFilePath = GetConfString(QStringLiteral("OpenFilePath"));
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!openFilePath.isEmpty() && paths) paths->SetOpenFilePath(openFilePath);

    // The custom files come after all stored values so that they win, and before SaveConf so that
    // their settings are written to the user's file.
    OverwriteConfNetwork();
    OverwriteConfApplication();

    SaveConf();

    // Until the orderly shutdown sets it back.
    SetConfOption(TConfOption::CLOSE_PROPERLY, 0, false);

    CleanCacheFolders();

    // The lines are collected under the lock and logged after it is released, so the log is never
    // called while the store is held.
    QStringList lines;
    {
        C_TMutexLocker lock(&m_confMutex);
        for (const QString& key : m_clientConf.GetKeys()) {
            if (IsNeverLogged(key)) continue;
            int n = 0;
            const QString name = OptionOfKey(key, &n) ? GetConfOptionName(n) : key;
            lines << QStringLiteral("<CONF> C_TMain::InitConf() > CONF ") + name + QStringLiteral(" : ") +
                         m_clientConf.Value(key);
        }
    }
    for (const QString& line : lines) TLOG1(line);
    TLOG1(QStringLiteral("C_TMain::InitConf() > OK"));
}

void C_TMain::LoadCommonConf()
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    // Without a folder m_commonConf never gets a path, and SetConfString then keeps shared keys in
    // memory without trying to save them.
    const QString folder = paths ? paths->GetCommonFolder() : QString();
    if (folder.isEmpty()) return;
    CreatePath(folder);

    // Only what the file holds is copied: the defaults already in the common store must
    // not replace the user's own values when the machine-wide file lacks them.
    C_TConfFile stored;
    stored.SetPath(folder + kCommonConfName);
    QList<QPair<QString, QString>> copied;
    {
        C_TMutexLocker lock(&m_confMutex);
        m_commonConf.SetPath(folder + kCommonConfName);
        // Meant for every user of the machine: it keeps its mode.
        m_commonConf.SetOwnerOnly(false);
        LoadKeepingDamaged(stored);
        // The common store takes over every key of the machine-wide file, so a later save does not
        // lose the ones this code does not know. The user's store gets only the selected ones
        // below.
        for (const QString& key : stored.GetKeys()) m_commonConf.Value(key) = stored.Value(key);
        QStringList keys;
        for (const TConfOption::S_TOption& option : TConfOption::kOptions)
            if (option.m_scope == TConfOption::kMachine) keys << MakeConfKey(option.m_number);
        keys << QStringLiteral("ProxyUser") << QStringLiteral("ProxyPswd") << QStringLiteral("ProxyHost");
        for (const QString& key : keys)
            if (stored.Contains(key)) copied.append({key, stored.Value(key)});
    }
    // This runs after the lock is released because SetConfString takes it itself. No option
    // effects run here; InitConf applies them later in its loop over all keys.
    for (const auto& entry : copied) SetConfString(entry.first, entry.second, false);
}

void C_TMain::MigrateConf()
{
    const QString key = QStringLiteral("MigrationConf");
    // Three cases: the same version returns at once, another version records the time as
    // "LastUpgrade", and a store without the key skips that, as there was no earlier version to
    // upgrade from.
    if (HasConf(key)) {
        if (GetConfString(key) == QLatin1String(TVersion::kText)) return;
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs()).toLocalTime();
        SetConfString(QStringLiteral("LastUpgrade"), now.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")), true);
    }
    // The temporary password is dropped whenever the version is new or unknown. It is removed
    // before the last SetConfString, whose save writes the removal and the new version together.
    RemoveConf(QStringLiteral("PswdTmp"));
    SetConfString(key, QLatin1String(TVersion::kText), true);
}

void C_TMain::CleanCacheFolders()
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!paths) return;
    CleanFolder(paths->GetSessionsFolder());
    CleanFolder(paths->GetGeneratedFolder());
    const QString cache = paths->GetCacheFolder();
    QFile::remove(cache + QStringLiteral("nlinfo.dat"));
    QFile::remove(cache + QStringLiteral("nlpackage.dat"));
}

// Without a readable, valid file nothing set earlier is changed. With one, the allowed ports are
// always handed over, the hosts only when the list is usable, and the redirections only when the
// entry is an array.
void C_TMain::OverwriteConfNetwork()
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!paths) return;
    QFile file(paths->GetUserDataFolder() + QStringLiteral("CustomConf/network.conf"));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
    QHash<QString, QString> hash;
    if (!ReadJsonObject(file.readAll(), &hash)) {
        TLOG_ERROR(QStringLiteral("OverwriteConfNetwork() >  network.conf invalid JSON file."));
        return;
    }

    TLOG1(QStringLiteral("C_TMain::OverwriteConfNetwork() > "));
    for (const QString& key : SortedKeys(hash)) {
        // Keys are flat, so the test on the ending also catches "_proxy#1_password"; for these
        // only the name is logged.
        if (key.endsWith(QLatin1String("password"), Qt::CaseInsensitive))
            TLOG1(key + QStringLiteral(" : "));
        else
            TLOG1(key + QStringLiteral(" : ") + hash.value(key));
    }

    // In the flat hash an array shows as "[]" and its elements as "_proxy#1_", "_proxy#2_" and so
    // on, each "{}" when it is an object. A single object has the prefix "_proxy_". One proxy can
    // therefore be written with or without an array.
    const QString proxy = hash.value(QStringLiteral("proxy"));
    if (proxy == QLatin1String("[]")) {
        for (int n = 1;; ++n) {
            const QString prefix = QStringLiteral("_proxy#%1_").arg(n);
            // Counting ends at the first element that is missing or not an object, so proxies
            // listed after such an element are not added.
            if (hash.value(prefix) != QLatin1String("{}")) break;
            AddProxyConf(hash, prefix);
        }
    } else if (proxy == QLatin1String("{}")) {
        AddProxyConf(hash, QStringLiteral("_proxy_"));
    }

    C_TNoluBE* backEnd = C_TNoluBE::Get();

    QList<quint16> ports;
    const QString portsKey = QStringLiteral("ports");
    if (hash.value(portsKey) == QLatin1String("[]")) {
        for (int n = 1;; ++n) {
            const QString element = QStringLiteral("_ports#%1_").arg(n);
            if (!hash.contains(element)) break;
            // A bad port is skipped without ending the list: 80, "x", 443 gives 80 and 443.
            // ReadPort returns 0 for anything unusable, so 0 never enters the list.
            if (const quint16 port = ReadPort(hash.value(element))) ports.append(port);
        }
    } else if (hash.contains(portsKey)) {
        if (const quint16 port = ReadPort(hash.value(portsKey))) ports.append(port);
    }
    // The call is made even with an empty list, so that a "ports" entry taken out of the file is
    // passed on when ReapplyCustomConf reads it again.
    if (backEnd) backEnd->SetAllowedPorts(ports);

    const QString hostsKey = QStringLiteral("hosts");
    if (hash.contains(hostsKey)) {
        QStringList hosts;
        if (hash.value(hostsKey) == QLatin1String("[]")) {
            for (int n = 1;; ++n) {
                const QString host = hash.value(QStringLiteral("_hosts#%1_").arg(n));
                if (host.isEmpty()) break;
                hosts.append(host);
            }
        } else if (!hash.value(hostsKey).isEmpty()) {
            hosts.append(hash.value(hostsKey));
        }
        // A list of more than 10 hosts is not shortened but ignored as a whole, and the hosts in
        // use stay.
        if (!hosts.isEmpty() && hosts.size() <= 10) SetApiHosts(hosts);
    }

    if (hash.value(QStringLiteral("rt_redirection")) == QLatin1String("[]")) {
        QMap<QString, QString> redirections;
        for (int n = 1;; ++n) {
            const QString prefix = QStringLiteral("_rt_redirection#%1_").arg(n);
            if (!hash.contains(prefix)) break;
            // An element that is not an object is passed over and counting goes on, unlike in the
            // proxy list. When two elements name the same source, the later target replaces the
            // earlier one in the map.
            if (hash.value(prefix) != QLatin1String("{}")) continue;
            const QString source = hash.value(prefix + QStringLiteral("src"));
            const QString target = hash.value(prefix + QStringLiteral("dst"));
            if (!source.isEmpty() && !target.isEmpty()) redirections.insert(source, target);
        }
        if (backEnd) backEnd->SetRedirections(redirections);
    }
}

void C_TMain::OverwriteConfApplication()
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!paths) return;
    QFile file(paths->GetUserDataFolder() + QStringLiteral("CustomConf/application.conf"));
    // Values taken from an earlier application.conf may have been saved, so a deleted file has to
    // put these three back. A file that exists but cannot be opened or parsed leaves them as they
    // are.
    if (!file.exists()) {
        SetConfString(QStringLiteral("max_video_widget"), QStringLiteral("4"), false);
        SetConfString(QStringLiteral("IS_MASTER"), QStringLiteral("false"), false);
        SetConfString(QStringLiteral("ROTATE_WEBCAM_180"), QStringLiteral("false"), false);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) return;
    QHash<QString, QString> hash;
    if (!ReadJsonObject(file.readAll(), &hash)) {
        TLOG_ERROR(QStringLiteral("OverwriteConfApplication() >  application.conf invalid JSON file."));
        return;
    }

    TLOG1(QStringLiteral("C_TMain::OverwriteConfApplication() > "));
    for (const QString& key : SortedKeys(hash)) TLOG1(key + QStringLiteral(" : ") + hash.value(key));

    auto has = [&hash](const char* key) { return hash.contains(QLatin1String(key)); };
    auto text = [&hash](const char* key) { return hash.value(QLatin1String(key)); };
    // A missing entry would read as 0 here, which is why each use below is guarded by has.
    auto number = [&hash](const char* key) { return ReadInt(hash.value(QLatin1String(key))); };

    if (has("interface_size")) {
        const QString size = text("interface_size");
        // Any text other than "medium" or "big", a misspelt one included, gives scale 0.
        const int scale = size == QLatin1String("medium") ? 1 : size == QLatin1String("big") ? 2 : 0;
        // The option's own effect hands the scale to SetGuiScale.
        SetConfOption(TConfOption::GUI_SCALE, scale, false);
    }
    if (has("max_video_widget"))
        SetConfString(QStringLiteral("max_video_widget"), text("max_video_widget"), true);
    else
        SetConfString(QStringLiteral("max_video_widget"), QStringLiteral("4"), false);
    SetConfString(QStringLiteral("IS_MASTER"), IsTrueFlag(text("master")) ? QStringLiteral("true") : QStringLiteral("false"), false);
    // Any other value writes "false" too, so a saved "true" does not outlive the change.
    SetConfString(QStringLiteral("ROTATE_WEBCAM_180"),
                  IsTrueFlag(text("flip_webcam_dedock_180")) ? QStringLiteral("true") : QStringLiteral("false"), false);

    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    if (bandwidth) {
        if (has("document_format")) bandwidth->ConfigureDocumentFormat(text("document_format"));
        if (has("image_quality")) bandwidth->ConfigureImageCompression(number("image_quality"));
        if (has("screen_sharing_quality")) bandwidth->ConfigureScreenSharingCompression(number("screen_sharing_quality"));
        // Width and height count only as a pair, and so do the minimum and maximum rates; one of
        // them alone is ignored.
        if (has("webcam_width") && has("webcam_height"))
            bandwidth->ConfigureWebcamResolution(number("webcam_width"), number("webcam_height"));
        if (has("audio_min_bitrate") && has("audio_max_bitrate"))
            bandwidth->ConfigureAudioKbps(number("audio_min_bitrate"), number("audio_max_bitrate"));
        // A single rate is used as both limits. It comes after the range and so wins when the file
        // has both: limits 16 and 64 with a rate of 32 end as 32 and 32.
        if (has("audio_bitrate")) bandwidth->ConfigureAudioKbps(number("audio_bitrate"), number("audio_bitrate"));
        if (has("webcam_min_bitrate") && has("webcam_max_bitrate"))
            bandwidth->ConfigureWebcamKbps(number("webcam_min_bitrate"), number("webcam_max_bitrate"));
        if (has("webcam_bitrate")) bandwidth->ConfigureWebcamKbps(number("webcam_bitrate"), number("webcam_bitrate"));
    }
    // The frame rate is an ordinary option, so it is set even when there is no bandwidth manager.
    if (has("webcam_fps")) SetConfOption(TConfOption::WEBCAM_FPS, number("webcam_fps"), false);
    if (bandwidth) {
        if (has("video_hd_min_bitrate") && has("video_hd_max_bitrate"))
            bandwidth->ConfigureHDVideoKbps(number("video_hd_min_bitrate"), number("video_hd_max_bitrate"));
        if (has("video_hd_bitrate")) bandwidth->ConfigureHDVideoKbps(number("video_hd_bitrate"), number("video_hd_bitrate"));
        // The rates are applied once, after all of them have been configured, and also when the
        // file names none.
        bandwidth->ApplyKbps();
    }
}

void C_TMain::AddProxyConf(const QHash<QString, QString>& hash, const QString& prefix)
{
    S_TProxyEntry entry;
    entry.m_type = 0;
    entry.m_host = hash.value(prefix + QStringLiteral("host"));
    entry.m_port = ReadPort(hash.value(prefix + QStringLiteral("port")));
    // This text is also the start of the keys under which typed-in credentials are looked up, for
    // example "myproxy:3128_ask_proxy_credentials_login". With another format the stored
    // credentials would no longer be found.
    const QString address = entry.m_host + QLatin1Char(':') + QString::number(entry.m_port);

    // The user name of the log line: the credentials the user typed in are never logged.
    QString loggedUser;
    if (IsTrueFlag(hash.value(prefix + QStringLiteral("ask_proxy_credentials")))) {
        TLOG1(QStringLiteral("C_TMain::AddProxyConf() > ask_proxy_credentials detected"));
        const QString login = GetConfString(address + QStringLiteral("_ask_proxy_credentials_login"));
        const QString password = GetConfString(address + QStringLiteral("_ask_proxy_credentials_pwd"));
        // Both parts must be stored. With a login but no password the entry goes in without either
        // and is marked for asking, and m_proxyFlag records that at least one proxy needs it.
        if (!login.isEmpty() && !password.isEmpty()) {
            entry.m_user = login;
            entry.m_password = password;
        } else {
            entry.m_askCredentials = true;
            m_proxyFlag = true;
        }
    } else {
        entry.m_user = hash.value(prefix + QStringLiteral("user"));
        entry.m_password = hash.value(prefix + QStringLiteral("password"));
        // A user name written in the file itself may appear in the log; the password is left out
        // in both cases.
        loggedUser = entry.m_user;
    }
    TLOG1(QStringLiteral("C_TProxyManager::AddProxyConf() > ") + address + QLatin1Char(' ') + loggedUser);
    if (m_proxyManager) m_proxyManager->AddProxy(entry);
}

// The steps run in the same order as in InitConf. The save comes last because most application
// settings are stored without being saved.
void C_TMain::ReapplyCustomConf()
{
    OverwriteConfNetwork();
    OverwriteConfApplication();
    SaveConf();
}

void C_TMain::SetUseCommonConf(bool on)
{
    // The option is saved before the folder is copied, so the copied configuration already has it
    // switched on. Switching it off leaves the common copy in place.
    SetConfOption(TConfOption::USE_COMMON_CONF, on ? 1 : 0, true);
    if (!on) return;
    C_TPathManager* paths = C_TPathManager::GetInstance();
    const QString common = paths ? paths->GetCommonFolder() : QString();
    // An existing client configuration in the common folder is never copied over, so only the
    // first switch-on fills it.
    if (common.isEmpty() || QFileInfo::exists(common + kClientConfName)) return;
    CopyDirectory(paths->GetUserDataFolder(), common, false, false, true);
    // The copy holds the passwords as the original does.
    const QString copy = common + kClientConfName;
    if (QFileInfo::exists(copy)) QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void C_TMain::ResetPopupsDisplay()
{
    TLOG1(QStringLiteral("Deleting display of popups..."));
    {
        C_TMutexLocker lock(&m_confMutex);
        // Keys the file holds and the store lacks come back; values the store holds stay,
        // so settings not saved yet (the running start's "#9#" among them) are not undone.
        C_TConfFile stored;
        stored.SetPath(m_clientConf.GetPath());
        LoadKeepingDamaged(stored);
        for (const QString& key : stored.GetKeys())
            if (!m_clientConf.Contains(key)) m_clientConf.Value(key) = stored.Value(key);
        // The keys are a separate list, so entries can be removed during the loop. The names must
        // match the stored ones letter for letter, "followMadiaReminder" included. The removal
        // reaches the file with the next save.
        for (const QString& key : m_clientConf.GetKeys()) {
            if (key == QLatin1String("followMadiaReminder") || key == QLatin1String("followReminder") ||
                key == QLatin1String("ShowCodeDialog") || key.startsWith(QLatin1String("Show_")))
                m_clientConf.Remove(key);
        }
    }
    TLOG1(QStringLiteral("Deletion complete !"));
}

void C_TMain::SendConfToGUI()
{
    S_TGuiConf conf;
    {
        C_TMutexLocker lock(&m_confMutex);
        S_TGuiConfFiller filler(m_clientConf);
        // Fields hands each field to the filler, which reads the store; the whole set is thus
        // filled under one lock and cannot mix values from before and after a change. It is sent
        // after the lock is released.
        conf.Fields(filler);
    }
    SendToGUI(TGuiMessage::CORE_CONF, 0, conf.ToText());
}

bool C_TMain::CanSaveTableResources()
{
    // Without a resource manager there is no full resolution to request, so the answer is yes.
    return m_resourceManager ? m_resourceManager->RequestFullResolution() : true;
}

void C_TMain::SetPermanentExportNames(const QString& title, const QString& name)
{
    // Both texts are kept in members only, not in the option store, so they do not survive a
    // restart.
    m_exportTitle = title;
    m_exportName = name;
}
