/*
 * Gives scripts a "Settings" object whose methods pass straight through to stores kept elsewhere.
 * Media options travel through two helpers that address the controller's options by number, the
 * home refresh values come from the back end's configuration record, and the language is a named
 * string of the controller. Nothing is cached, so each getter sees the value of the moment.
 * RegisterScriptClass binds the methods by name, and Shared supplies one instance for the whole
 * process.
 */
#include "c_olksettings.h"

#include "c_tmain.h"
#include "c_tnolube.h"
#include "s_tbeconf.h"
#include "slb.h"
#include "tconfoptions.h"
#include "tguithread.h"

namespace {
// Every media setter ends here, so the thread check covers them all. The value is handed on as
// given, with no range check at this level.
void SettingsSetOption(int n, int value)
{
    TASSERT_GUI_THREAD();
    if (C_TMain* main = C_TMain::Get()) main->SetConfOption(n, value, false);
}

// The stored option is narrowed to int. A result of 0 may be a stored 0 or a missing controller,
// and the boolean getters read both as off.
int SettingsOption(int n)
{
    C_TMain* main = C_TMain::Get();
    return main ? int(main->GetConfOption(n)) : 0;
}

// Returns the record by value, so a getter reads its field from a copy that stays valid whatever
// happens to the client afterwards.
s_TBEConf SettingsBEConf()
{
    const C_TNoluBE* backEnd = C_TNoluBE::Get();
    return backEnd ? backEnd->GetBEConf() : s_TBEConf();
}
}  // namespace

// Switches are stored as 1 or 0, but the matching getters take any non-zero value as on, so a
// stored 2 also reads as true.
void C_OLKSettings::SetMicroEnable(bool on)
{
    SettingsSetOption(TConfOption::MICRO_ENABLE, on ? 1 : 0);
}

bool C_OLKSettings::GetMicroEnable() const
{
    return SettingsOption(TConfOption::MICRO_ENABLE) != 0;
}

// Takes a number rather than a switch and stores it unchanged, under an option separate from
// MICRO_ENABLE; setting one does not alter the other here.
void C_OLKSettings::SetMicroStart(int value)
{
    SettingsSetOption(TConfOption::START_SESSION_MIC, value);
}

int C_OLKSettings::GetMicroStart() const
{
    return SettingsOption(TConfOption::START_SESSION_MIC);
}

void C_OLKSettings::SetMicroVolume(int volume)
{
    SettingsSetOption(TConfOption::MICRO_VOLUME, volume);
}

int C_OLKSettings::GetMicroVolume() const
{
    return SettingsOption(TConfOption::MICRO_VOLUME);
}

void C_OLKSettings::SetSoundEnable(bool on)
{
    SettingsSetOption(TConfOption::SOUND_ENABLE, on ? 1 : 0);
}

bool C_OLKSettings::GetSoundEnable() const
{
    return SettingsOption(TConfOption::SOUND_ENABLE) != 0;
}

void C_OLKSettings::SetSoundVolume(int volume)
{
    SettingsSetOption(TConfOption::SOUND_VOLUME, volume);
}

int C_OLKSettings::GetSoundVolume() const
{
    return SettingsOption(TConfOption::SOUND_VOLUME);
}

void C_OLKSettings::SetWebcamEnable(bool on)
{
    SettingsSetOption(TConfOption::WEBCAM_ENABLE, on ? 1 : 0);
}

bool C_OLKSettings::GetWebcamEnable() const
{
    return SettingsOption(TConfOption::WEBCAM_ENABLE) != 0;
}

// Same scheme as SetMicroStart, with the webcam's own option.
void C_OLKSettings::SetWebcamStart(int value)
{
    SettingsSetOption(TConfOption::START_SESSION_CAM, value);
}

int C_OLKSettings::GetWebcamStart() const
{
    return SettingsOption(TConfOption::START_SESSION_CAM);
}

int C_OLKSettings::GetHomeRefreshChange1() const
{
    return SettingsBEConf().m_homeRefreshChange1;
}

int C_OLKSettings::GetHomeRefreshChange2() const
{
    return SettingsBEConf().m_homeRefreshChange2;
}

int C_OLKSettings::GetHomeRefreshDelay1() const
{
    return SettingsBEConf().m_homeRefreshDelay1;
}

int C_OLKSettings::GetHomeRefreshDelay2() const
{
    return SettingsBEConf().m_homeRefreshDelay2;
}

int C_OLKSettings::GetHomeRefreshDelay3() const
{
    return SettingsBEConf().m_homeRefreshDelay3;
}

// Looked up by its text key instead of an option number, so it bypasses SettingsOption and makes
// its own controller test.
QString C_OLKSettings::GetLanguage() const
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetConfString(QStringLiteral("Language")) : QString();
}

C_OLKSettings* C_OLKSettings::Shared()
{
    // A function-local static is built on the first call, and the language guarantees a single
    // construction even if threads race. It is never deleted, so callers must not delete it
    // either.
    static C_OLKSettings* const s_settings = new C_OLKSettings();  // lives until exit
    return s_settings;
}

void C_OLKSettings::RegisterScriptClass()
{
    // The strings are the names scripts call, so renaming one breaks the scripts that use it.
    // Scripts may also construct their own object; as it has no state, it reads and writes the
    // same options as the shared one.
    OLK::Class<C_OLKSettings, OLK::Instance::NoCopy>("Settings")
        .constructor()
        .set("SetMicroEnable", &C_OLKSettings::SetMicroEnable)
        .set("GetMicroEnable", &C_OLKSettings::GetMicroEnable)
        .set("SetMicroStart", &C_OLKSettings::SetMicroStart)
        .set("GetMicroStart", &C_OLKSettings::GetMicroStart)
        .set("SetMicroVolume", &C_OLKSettings::SetMicroVolume)
        .set("GetMicroVolume", &C_OLKSettings::GetMicroVolume)
        .set("SetSoundEnable", &C_OLKSettings::SetSoundEnable)
        .set("GetSoundEnable", &C_OLKSettings::GetSoundEnable)
        .set("SetSoundVolume", &C_OLKSettings::SetSoundVolume)
        .set("GetSoundVolume", &C_OLKSettings::GetSoundVolume)
        .set("SetWebcamEnable", &C_OLKSettings::SetWebcamEnable)
        .set("GetWebcamEnable", &C_OLKSettings::GetWebcamEnable)
        .set("SetWebcamStart", &C_OLKSettings::SetWebcamStart)
        .set("GetWebcamStart", &C_OLKSettings::GetWebcamStart)
        .set("GetHomeRefreshChange1", &C_OLKSettings::GetHomeRefreshChange1)
        .set("GetHomeRefreshChange2", &C_OLKSettings::GetHomeRefreshChange2)
        .set("GetHomeRefreshDelay1", &C_OLKSettings::GetHomeRefreshDelay1)
        .set("GetHomeRefreshDelay2", &C_OLKSettings::GetHomeRefreshDelay2)
        .set("GetHomeRefreshDelay3", &C_OLKSettings::GetHomeRefreshDelay3)
        .set("GetLanguage", &C_OLKSettings::GetLanguage);
}
