#pragma once
#include "tconfoptions.h"
#include "tguirecordfields.h"

// CORE_CONF: the stored settings the core sends the window first. Key fields are texts of the
// client configuration under that key, Option fields its numbered options ("#<n>#") as
// stored, which the window reads as flags ("1", or "not 0") or as numbers.
class S_TGuiConf : public S_TGuiRecord<S_TGuiConf>
{
public:
    static constexpr bool kTerminated = true;

    template <class V>
    void Fields(V& v)
    {
        v.Key("Login", m_login);
        v.Key("Pseudo", m_pseudo);
        v.Key("Phone", m_phone);
        v.Key("Pswd", m_password);
        v.Text("joinCode", m_joinCode);
        v.Option("rememberPassword", TConfOption::REMEMBER_PASSWD, m_rememberPassword);
        v.Option("microVolume", TConfOption::MICRO_VOLUME, m_microVolume);
        v.Option("soundVolume", TConfOption::SOUND_VOLUME, m_soundVolume);
        v.Option("microDevice", TConfOption::MICRO_DEVICE, m_microDevice);
        v.Option("soundDevice", TConfOption::SOUND_DEVICE, m_soundDevice);
        v.Key("Language", m_language);
        v.Option("sendCrashReports", TConfOption::AUTHORIZE_SENDCRASH, m_sendCrashReports);
        v.Option("proxyEnable", TConfOption::PROXY_ENABLE, m_proxyEnable);
        v.Option("proxyType", TConfOption::PROXY_TYPE, m_proxyType);
        v.Key("ProxyHost", m_proxyHost);
        v.Option("proxyPort", TConfOption::PROXY_PORT, m_proxyPort);
        v.Key("ProxyUser", m_proxyUser);
        v.Key("ProxyPswd", m_proxyPassword);
        // The sounds in this order: launch, invitation, message, entering and leaving.
        v.Option("soundStart", TConfOption::SOUND_ENABLE_START, m_soundStart);
        v.Option("soundInvite", TConfOption::SOUND_ENABLE_INVITE, m_soundInvite);
        v.Option("soundMessage", TConfOption::SOUND_ENABLE_MESSAGE, m_soundMessage);
        v.Option("soundEnterLeave", TConfOption::SOUND_ENABLE_ENTERLEAVE, m_soundEnterLeave);
        v.Option("maximisedAtStartup", TConfOption::MAXIMISED_AT_STARTUP, m_maximisedAtStartup);
        v.Option("serverPort", TConfOption::SERVER_PORT, m_serverPort);
    }

    QString m_login;
    QString m_pseudo;
    QString m_phone;
    QString m_password;
    QString m_joinCode;  // no key: always empty from the core
    qint64 m_rememberPassword = 0;
    qint64 m_microVolume = 0;
    qint64 m_soundVolume = 0;
    qint64 m_microDevice = 0;
    qint64 m_soundDevice = 0;
    QString m_language;
    qint64 m_sendCrashReports = 0;
    qint64 m_proxyEnable = 0;
    qint64 m_proxyType = 0;
    QString m_proxyHost;
    qint64 m_proxyPort = 0;
    QString m_proxyUser;
    QString m_proxyPassword;
    qint64 m_soundStart = 0;
    qint64 m_soundInvite = 0;
    qint64 m_soundMessage = 0;
    qint64 m_soundEnterLeave = 0;
    qint64 m_maximisedAtStartup = 0;
    qint64 m_serverPort = 0;
};
