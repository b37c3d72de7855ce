#pragma once
#include "c_olkstringlist.h"
#include "s_troominfo.h"
#include "slb_typeid.h"

#include <QString>

// The script class "RoomItem": a back-end room record plus one text of the script's own, the
// option (the room's GetInfo and SetInfo keep it; "Join" hands it to the next package as its
// start argument). A value: native code hands out copies, and a copy never changes the back
// end's data. Registered with "RoomList" by C_OLKRoomList::RegisterScriptClass.
//
// Every bound method is a changing one, the getters included: the read-only copy that the
// list's "at" hands out serves only as an argument, and each method refuses it. GUI thread.
class C_OLKRoomItem
{
public:
    C_OLKRoomItem() = default;
    C_OLKRoomItem(const s_TRoomInfo& info, const QString& extraText) : m_info(info), m_extraText(extraText) {}

    const s_TRoomInfo& GetInfo() const { return m_info; }
    void SetInfo(const s_TRoomInfo& info) { m_info = info; }
    QString GetExtraText() const { return m_extraText; }
    void SetExtraText(const QString& text) { m_extraText = text; }

    // ---- the record, read by scripts
    QString GetID() { return m_info.m_roomId; }
    QString GetName() { return m_info.m_name; }
    QString GetDescription() { return m_info.m_description; }
    QString GetDescription2() { return m_info.m_description2; }
    QString GetDescription3() { return m_info.m_description3; }
    QString GetPosx() { return m_info.m_posX; }
    QString GetPosy() { return m_info.m_posY; }
    QString GetPosz() { return m_info.m_posZ; }
    QString GetCity() { return m_info.m_city; }
    QString GetCountry() { return m_info.m_country; }
    QString GetLanguage() { return m_info.m_language; }
    bool GetOpener() { return m_info.m_rightOpener; }
    bool GetActive() { return m_info.m_active; }
    bool GetEnterer() { return m_info.m_rightEnterer; }
    bool GetOwner() { return m_info.m_rightRoomOwner; }
    bool GetAdmin() { return m_info.m_rightAdmin; }
    bool GetAnimator() { return m_info.m_rightAnimator; }
    bool GetLinkCreator() { return m_info.m_rightCreateLink; }
    QString GetSessionID() { return m_info.m_sessionKey; }
    QString GetSessionPackage() { return m_info.m_sessionPackageKey; }
    C_OLKStringList GetSessionUsers();
    C_OLKStringList GetSessionUsersName();
    C_OLKStringList GetSessionUsersAvatar();
    // The count less the room's own seat in a kind-1 room (so −1 there with nobody in).
    int GetSessionUsersCount();
    C_OLKStringList GetCatalogs() { return C_OLKStringList(m_info.m_catalogs); }
    // The picture cache's file of the room's logo; empty when the cache holds none.
    QString GetResFile();
    int GetKind() { return m_info.m_kind; }
    QString GetOption() { return m_extraText; }
    bool NeedPassword() { return m_info.m_passwordRequired; }

    // ---- setters scripts may call that change nothing: the record is the back end's
    void SetText(const QString&) {}
    void SetFlag(bool) {}
    void SetNothing() {}
    void SetList(const C_OLKStringList&) {}
    void SetCount(int) {}
    void SetOption(const QString& option) { m_extraText = option; }

    // ---- the way into the room
    // The option becomes the start argument of the next package, and the controller keeps
    // the room, package and password for its next update step; always true.
    bool Join(const QString& package, const QString& password);
    // The room's web link ("https://<web manager host>/weblink?link=..."); empty on failure.
    QString CreateLink(const QString& begin, int seconds, const QString& comment);
    // Opens the room's edit page of the web manager; false when no temporary token came.
    bool OpenAdmin();
    // Reloads the record from the back end; on failure it stays as it was. The option stays.
    void Refresh();

private:
    s_TRoomInfo m_info;
    QString m_extraText;
};
OLK_TYPE_NAME(C_OLKRoomItem, "class C_OLKRoomItem")
