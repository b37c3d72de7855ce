#pragma once
#include "i_olk.h"
#include "slb_typeid.h"

#include <QString>

// The script class "Settings": the user's media options, the back end's home-screen refresh
// values and the interface language. Holds nothing: every setter is the controller's option
// setter (unsaved, with its side effects on the audio engine, the webcam and the window), every
// getter reads the option store or the back end's configuration record. Without a controller
// the setters do nothing and the getters give 0 or "". GUI thread only.
class C_OLKSettings : public I_OLK
{
public:
    void SetMicroEnable(bool on);
    bool GetMicroEnable() const;
    void SetMicroStart(int value);
    int GetMicroStart() const;
    void SetMicroVolume(int volume);
    int GetMicroVolume() const;
    void SetSoundEnable(bool on);
    bool GetSoundEnable() const;
    void SetSoundVolume(int volume);
    int GetSoundVolume() const;
    void SetWebcamEnable(bool on);
    bool GetWebcamEnable() const;
    void SetWebcamStart(int value);
    int GetWebcamStart() const;
    // The back end's configuration record: the room's in a table, else the user's; the
    // defaults without a back-end client.
    int GetHomeRefreshChange1() const;
    int GetHomeRefreshChange2() const;
    int GetHomeRefreshDelay1() const;
    int GetHomeRefreshDelay2() const;
    int GetHomeRefreshDelay3() const;
    QString GetLanguage() const;

    // The process-wide object App's "GetSettings" hands out: it holds nothing, so one serves
    // every App, and lives until exit.
    static C_OLKSettings* Shared();

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_OLKSettings, "class C_OLKSettings")
