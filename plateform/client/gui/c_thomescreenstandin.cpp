/*
 * Turns sign-in events into what the user sees before and after joining a table: the login, join
 * and account panels handed out by the gui interface, and a room list built here. The constructor
 * hooks an observer into the event manager, which forwards three event types to OnEvent on this
 * object's thread, and OnEvent picks a Show method. Each Show method hides panels that no longer
 * apply, then docks, shows and repositions its own and logs it. The room list is refilled from the
 * back end and the logo cache at each signed-in display.
 */
#include "c_thomescreenstandin.h"

#include "c_tcalltrace.h"
#include "c_tcreateaccountpanel.h"
#include "c_teventmanager.h"
#include "c_tjoinpanel.h"
#include "c_tloginpanel.h"
#include "c_tmain.h"
#include "c_tmirelcache.h"
#include "c_tnolube.h"
#include "c_twidgetlua.h"
#include "i_tadmingui.h"
#include "tevent.h"
#include "tguithread.h"
#include "tscripteventtypes.h"

#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

namespace HomeScreenLocal {
constexpr int kStatusSignedIn = 1;
constexpr int kStatusCreateAccount = 5;
constexpr int kRoomListWidth = 260;
constexpr int kRoomListHeight = 400;
constexpr int kRoomListMargin = 20;
constexpr int kRoomIconSize = 32;
}  // namespace HomeScreenLocal
using namespace HomeScreenLocal;

// gui may be null during construction, but the Show methods need it and its three panels once
// events arrive. The room panel belongs to parent and the list to the room panel, so the
// destructor deletes neither.
C_THomeScreenStandIn::C_THomeScreenStandIn(I_TAdminGUI* gui, QWidget* parent, QObject* roomSlotOwner)
    : QObject(parent), m_gui(gui)
{
    TSTANDIN(QStringLiteral("C_THomeScreenStandIn::C_THomeScreenStandIn"));
    m_roomPanel = new C_TWidgetLua(parent, gui);
    m_roomPanel->setObjectName(QStringLiteral("RoomListPanel"));
    m_roomPanel->resize(kRoomListWidth, kRoomListHeight);
    auto* layout = new QVBoxLayout(m_roomPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_rooms = new QListWidget(m_roomPanel);
    m_rooms->setObjectName(QStringLiteral("roomList"));
    m_rooms->setIconSize(QSize(kRoomIconSize, kRoomIconSize));
    layout->addWidget(m_rooms);
    // The panel base takes its offsets from its geometry at construction: set them as a
    // script would.
    m_roomPanel->SetDock(C_TWidgetLua::DK_Left);
    m_roomPanel->SetY(0);
    m_roomPanel->SetMarginLeft(kRoomListMargin);
    m_roomPanel->hide();
    // The home panels sit at the centre whichever path shows them (the login panel shows the
    // account panel itself when an address is unknown): the dock is theirs from the start.
    if (gui)
        for (C_TWidgetLua* panel : std::initializer_list<C_TWidgetLua*>{gui->GetLoginPanel(), gui->GetJoinPanel(),
                                                                        gui->GetCreateAccountPanel()})
            if (panel) panel->SetDock(C_TWidgetLua::DK_Center);
    // Connected by signature text because the receiver is known here just as a QObject: its slot
    // is looked up at run time, so renaming it there still compiles but breaks the activation.
    if (roomSlotOwner)
        connect(m_rooms, SIGNAL(itemActivated(QListWidgetItem*)), roomSlotOwner, SLOT(itemDoubleClicked(QListWidgetItem*)));

    C_TMain* main = C_TMain::Get();
    if (C_TEventManager* events = main ? main->GetEventManager() : nullptr) {
        QPointer<C_THomeScreenStandIn> self(this);
        // The observer runs on whichever thread posts the event, so it filters by type first and
        // touches no widget itself.
        events->SetObserver([self](const TEvent& event) {
            if (event.m_type != TScriptEvent::OnLoginStatusChanged && event.m_type != TScriptEvent::ShowCreateAccount
                && event.m_type != TScriptEvent::HideAll)
                return;
            if (!self) return;
            // On the owner's thread the panels change before the poster continues. From another
            // thread the event is copied into a queued call, which checks again that the object
            // still exists when it runs.
            if (QThread::currentThread() == self->thread())
                self->OnEvent(event);
            else
                QMetaObject::invokeMethod(self, [self, event] { if (self) self->OnEvent(event); }, Qt::QueuedConnection);
        });
    }
}

C_THomeScreenStandIn::~C_THomeScreenStandIn()
{
    C_TMain* main = C_TMain::Get();
    // Drops the callback set in the constructor, so the event manager does not keep an observer
    // for an object that is gone.
    if (C_TEventManager* events = main ? main->GetEventManager() : nullptr) events->SetObserver(nullptr);
}

void C_THomeScreenStandIn::OnEvent(const TEvent& event)
{
    TASSERT_GUI_THREAD();
    switch (event.m_type) {
    case TScriptEvent::OnLoginStatusChanged:
        // Status 1 opens the signed-in home, 5 the account panel, and 0, 2 or 3 the login panel.
        // Another value, such as 4, leaves the panels as they are.
        if (event.m_value == kStatusSignedIn)
            ShowSignedIn();
        else if (event.m_value == kStatusCreateAccount)
            ShowAccountCreation();
        else if (event.m_value == 0 || event.m_value == 2 || event.m_value == 3)
            ShowSignedOut();
        break;
    case TScriptEvent::ShowCreateAccount: ShowAccountCreation(); break;
    case TScriptEvent::HideAll: m_roomPanel->SetVisible(false); break;
    default: break;
    }
}

void C_THomeScreenStandIn::OnTableLeft(bool signedIn)
{
    // Without a signed-in user nothing changes here; a login status event places the panels
    // instead.
    TASSERT_GUI_THREAD();
    if (signedIn) ShowSignedIn();
}

void C_THomeScreenStandIn::Log(const QString& panel)
{
    if (C_TMain* main = C_TMain::Get()) main->LogUI(QStringLiteral("HOME > ") + panel);
}

void C_THomeScreenStandIn::ShowSignedOut()
{
    m_gui->GetJoinPanel()->SetVisible(false);
    m_gui->GetCreateAccountPanel()->SetVisible(false);
    m_roomPanel->SetVisible(false);
    C_TLoginPanel* login = m_gui->GetLoginPanel();
    login->SetDock(C_TWidgetLua::DK_Center);
    login->SetVisible(true);
    // Reposition works from the parent's current size, so the panel needs a parent widget.
    login->Reposition(login->parentWidget()->width(), login->parentWidget()->height());
    Log(QStringLiteral("login panel"));
}

void C_THomeScreenStandIn::ShowSignedIn()
{
    m_gui->GetLoginPanel()->SetVisible(false);
    m_gui->GetCreateAccountPanel()->SetVisible(false);
    C_TJoinPanel* join = m_gui->GetJoinPanel();
    join->SetDock(C_TWidgetLua::DK_Center);
    join->SetVisible(true);
    join->Reposition(join->parentWidget()->width(), join->parentWidget()->height());
    join->GiveFocus();
    Log(QStringLiteral("join panel"));
    // Filled before the panel is shown, so no rooms from an earlier sign-in appear and the logged
    // count is current.
    FillRooms();
    m_roomPanel->SetVisible(true);
    // Raised above its siblings, so that the join panel shown just before cannot cover it.
    m_roomPanel->raise();
    m_roomPanel->Reposition(m_roomPanel->parentWidget()->width(), m_roomPanel->parentWidget()->height());
    Log(QStringLiteral("room list (%1)").arg(m_rooms->count()));
}

void C_THomeScreenStandIn::ShowAccountCreation()
{
    m_gui->GetLoginPanel()->SetVisible(false);
    C_TCreateAccountPanel* account = m_gui->GetCreateAccountPanel();
    account->SetDock(C_TWidgetLua::DK_Center);
    account->SetVisible(true);
    account->Reposition(account->parentWidget()->width(), account->parentWidget()->height());
    Log(QStringLiteral("account panel"));
}

void C_THomeScreenStandIn::FillRooms()
{
    // clear deletes the old items; without a back end the list then stays empty.
    m_rooms->clear();
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return;
    C_TMirelCache* cache = C_TMirelCache::GetInstance();
    for (const s_TRoomInfo& room : backEnd->GetRooms()) {
        // Constructing the item with the list as parent appends it and gives the list ownership.
        auto* item = new QListWidgetItem(room.m_name, m_rooms);
        const QString logo = cache ? cache->GetRoomFile(room.m_roomId) : QString();
        // Folder and file name are joined without a separator, so the strings themselves must
        // supply it. With no logo the pixmap stays null and the item gets no icon.
        const QPixmap picture = logo.isEmpty() ? QPixmap() : QPixmap(C_TMirelCache::GetCacheFolder() + logo);
        // At the list's icon size: an icon never enlarges a smaller picture, and logos may be tiny.
        if (!picture.isNull())
            item->setIcon(QIcon(picture.scaled(m_rooms->iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        // Keeps the meeting code with the item, which is all the activation slot receives.
        item->setStatusTip(room.m_meetingCode);
        // A room without a meeting code cannot be joined from here.
        if (room.m_meetingCode.isEmpty()) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
}
