#pragma once
#include "slb.h"

#include <QString>

#include <cstddef>

struct TEvent;

// The script class "EventReceiver": a native object that only exists in the event manager's
// receiver list and calls, by name, the script methods a script defined for it. Every global
// event reaches each receiver whose script class defines the event's method.
//
// Made by scripts (the class's constructor), deleted by the event manager's Reset; the script
// state's collector never deletes one. GUI thread only: the calls run script code.
class C_OLKEventReceiver : public OLK::Hybrid<C_OLKEventReceiver>
{
public:
    // Joins the event manager's receivers, behind those made before.
    C_OLKEventReceiver();
    // Leaves the receivers; the hybrid part releases its script references.
    ~C_OLKEventReceiver() override;
    C_OLKEventReceiver(const C_OLKEventReceiver&) = delete;
    C_OLKEventReceiver& operator=(const C_OLKEventReceiver&) = delete;

    // The kit makes receivers in its own blocks; whoever deletes one with delete gives the
    // block back the same way.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
    // Whether native code deletes the object; else its script state does.
    bool IsOwned() const { return m_listed; }


    // The events without arguments: each calls the script method of its name with the
    // receiver only and answers the method's result.
    virtual bool AckZoneChanged();
    virtual bool SessionDisconnect();
    virtual bool SessionLeave();
    virtual bool SessionEndByOwner();
    virtual bool MediaConfChanged();
    virtual bool ChatPrivateReceive();
    virtual bool ChatRoomReceive();
    virtual bool ShowRightPanel();
    virtual bool RoomClicked();
    virtual bool HelpClicked();
    virtual bool LeaveTableClicked();
    virtual bool HideAll();
    virtual bool LanguageChanged();
    virtual bool UserMenuEnded();
    virtual bool CreateLinkRoom();
    virtual bool AppActivated();
    virtual bool RatingCloseClicked();
    virtual bool RatingSendClicked();
    virtual bool RoomCodeDialogBoxEvent();

    // "StylusDetect" of the pen put down (false) or lifted (true).
    bool StylusDetect(const QString& text, bool lifted);

    // Delivers one global event (codes 44 to 110) to this receiver: the script method of the
    // event's name with the arguments its code takes from the record, and the method's
    // result. The caller has checked that the script defines the method. Codes outside the
    // table, and 68, call nothing and answer false; a wheel event without exactly one value
    // calls nothing and answers true.
    bool DeliverEvent(const TEvent& event);

private:
    bool m_listed = false;  // in the event manager's list, which deletes it
};
OLK_TYPE_NAME(C_OLKEventReceiver, "class C_OLKEventReceiver")
