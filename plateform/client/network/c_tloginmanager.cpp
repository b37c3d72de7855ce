/*
 * Runs the user's sign-in as one sequence on the GUI thread and reports its end through a
 * callback. RequestLogin, called directly or by AutoLogin, lets RunSequence work through its
 * steps, with a progress value between them. m_loggedIn and m_lastResult carry the outcome from
 * step to step, and LoginResult turns it into a script event and a message to the main window.
 * Each progress value also runs pending events, which may delete the manager, so RunSequence gives
 * up once Alive() fails.
 */
#include "c_tloginmanager.h"

#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tmirelcache.h"
#include "c_tnetworkmanager.h"
#include "c_tnolube.h"
#include "c_tcalltrace.h"
#include "c_tthemesmanager.h"
#include "i_tloginstate.h"
#include "s_tguiloginresult.h"
#include "tguimessagecodes.h"
#include "tguiresultcodes.h"
#include "tguithread.h"
#include "tlog.h"
#include "tscripteventtypes.h"

#include <QCoreApplication>
#include <QImage>
#include <QStringList>

#include <atomic>

namespace {
// Null in the program.
std::atomic<I_TLoginState*> g_loginState{nullptr};

const QString kFreeCatalog = QStringLiteral("NoluFree");

TEvent LoginEvent(int status)
{
    TEvent event(TScriptEvent::OnLoginStatusChanged);
    event.m_value = status;
    return event;
}

void PostStatus(int status)
{
    C_TMain* main = C_TMain::Get();
    if (C_TEventManager* events = main ? main->GetEventManager() : nullptr) events->PostEvent(LoginEvent(status));
}

// A missing controller or network manager counts as no access, so an automatic sign-in is then not
// tried.
bool HasFullAccess()
{
    C_TMain* main = C_TMain::Get();
    C_TNetworkManager* network = main ? main->GetNetworkManager() : nullptr;
    return network && network->HasFullAccess();
}

void SendToGUI(qint32 code, qint64 value, const QString& text)
{
    if (C_TMain* main = C_TMain::Get()) main->SendToGUI(code, value, text);
}
}  // namespace

void C_TLoginManager::Create()
{
    C_TSingleton<C_TLoginManager>::Create();
}

C_TLoginManager* C_TLoginManager::GetInstance()
{
    return C_TSingleton<C_TLoginManager>::Get();
}

void C_TLoginManager::Delete()
{
    C_TSingleton<C_TLoginManager>::Destroy();
}

C_TLoginManager::~C_TLoginManager()
{
    // The controller's shutdown order is followed through these entries.
    TTRACE(QStringLiteral("C_TLoginManager::~C_TLoginManager"));
}

// A pending event may delete the manager here, so on false a caller must leave without touching a
// member. Alive() only compares pointers and reads no member.
bool C_TLoginManager::Progress(int value)
{
    SendToGUI(TGuiMessage::CORE_LOADING_PROGRESS, value, QString());
    QCoreApplication::processEvents();
    return Alive();
}

// An installed state gets the sign-in's own flag and may answer differently; the methods here that
// test m_loggedIn directly are not affected by it.
bool C_TLoginManager::IsLoggedIn() const
{
    I_TLoginState* state = g_loginState.load(std::memory_order_acquire);
    return state ? state->IsLoggedIn(m_loggedIn) : m_loggedIn;
}

void C_TLoginManager::SetLoginState(I_TLoginState* state)
{
    // The release pairs with the acquire in IsLoggedIn, so a thread that sees the new pointer also
    // sees the object as set up before this call.
    g_loginState.store(state, std::memory_order_release);
}

// m_callBack is null until the first AutoLogin, so a RequestLogin made before it ends without a
// reported result.
void C_TLoginManager::Announce()
{
    if (m_callBack) m_callBack->LoginResult(m_loggedIn);
}

void C_TLoginManager::RequestLogin(const QString& email, const QString& password)
{
    TASSERT_GUI_THREAD();
    // The controller's tests follow where a sign-in starts; the password is never recorded.
    TTRACE(QStringLiteral("C_TLoginManager::RequestLogin(%1)").arg(email));
    // Pending events run inside the sequence: a second start from there (the hand-over of a new
    // token by a second instance, a window slot) would interleave two sequences on one state.
    if (m_inSequence) {
        TLOG_WARNING(QStringLiteral("C_TLoginManager::RequestLogin() > a sign-in is already running, ignored"));
        return;
    }
    // Cleared only when RunSequence returns true: after false the object is gone, and resetting
    // the flag would write to freed memory.
    m_inSequence = true;
    if (!RunSequence(email, password)) return;  // deleted meanwhile: touch nothing
    m_inSequence = false;
    Announce();
}

// The return value says only whether the manager still exists; success or failure of the sign-in
// is left in m_loggedIn and m_lastResult.
bool C_TLoginManager::RunSequence(const QString& email, const QString& password)
{
    if (!Progress(0)) return false;
    C_TMain* main = C_TMain::Get();
    if (C_TEventManager* events = main ? main->GetEventManager() : nullptr)
        events->DispatchEvent(LoginEvent(kStatusStarting));

    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) {
        TLOG_ERROR(QStringLiteral("C_TLoginManager::RequestLogin() > no back-end client"));
        // The same code as in CreateAccount for a missing client. True is returned below because
        // the manager still exists, so that RequestLogin announces the failure.
        m_lastResult = 666;
        m_loggedIn = false;
        return true;
    }

    // The account, twice at most: a refusal of the credentials is not asked again, as it
    // would come back the same and count twice towards the account's lockout.
    m_lastResult = backEnd->Login(email, password);
    if (!Alive()) return false;
    m_loggedIn = m_lastResult == 0;
    if (!Progress(12)) return false;
    if (!m_loggedIn && !backEnd->LastLoginRefusedCredentials()) {
        m_lastResult = backEnd->Login(email, password);
        if (!Alive()) return false;
        m_loggedIn = m_lastResult == 0;
    }
    if (!m_loggedIn) {
        TLOG_ERROR(QStringLiteral("C_TLoginManager::RequestLogin() > Not logged because of credentials"));
        return true;
    }

    // The room list, three times at most.
    if (!Progress(25)) return false;
    // From here m_loggedIn holds the outcome of the current step, not of the whole sign-in: a
    // failed list puts it back to false and a retry may set it again. m_lastResult keeps the
    // account's 0.
    m_loggedIn = backEnd->ListRooms() == 0;
    if (!Alive()) return false;
    if (!Progress(33)) return false;
    if (!m_loggedIn) {
        m_loggedIn = backEnd->ListRooms() == 0;
        if (!Alive()) return false;
    }
    if (!Progress(41)) return false;
    if (!m_loggedIn) {
        m_loggedIn = backEnd->ListRooms() == 0;
        if (!Alive()) return false;
        if (!m_loggedIn) {
            // The account step left 0 in m_lastResult, which the result message would carry as a
            // success, so a later failure replaces it.
            if (m_lastResult == TLoginResult::OK) m_lastResult = TLoginResult::FAILED_AFTER_SIGN_IN;
            return true;
        }
    }

    // Room logos into the disk cache. A copy: a request may replace the client's list.
    if (!Progress(50)) return false;
    const QList<s_TRoomInfo> rooms = backEnd->GetRooms();
    const int count = rooms.size();
    for (int i = 1; i <= count; ++i) {
        const s_TRoomInfo& room = rooms.at(i - 1);
        const QString key = C_TMirelCache::RoomKey(room.m_roomId);
        C_TMirelCache* cache = C_TMirelCache::GetInstance();
        // m_logoSha serves as the cache version, so only a logo that differs from the cached one
        // costs a request.
        if (cache && cache->GetVersion(key) != room.m_logoSha) {
            QByteArray bytes;
            const int result = backEnd->GetRoomLogo(room.m_roomId, bytes);
            if (!Alive()) return false;
            // A logo that cannot be fetched or decoded is skipped: the old picture and stamp stay.
            cache = C_TMirelCache::GetInstance();
            // QImage decodes the bytes only as a test; the bytes are stored as received. With the
            // new version beside them, the next sign-in skips this logo.
            if (result == 0 && cache && QImage().loadFromData(bytes)) cache->Store(key, bytes, room.m_logoSha);
        }
        // The logos fill the range from 50 to 80 in whole numbers: with 4 rooms the values are 57,
        // 65, 72 and 80. An empty list skips the loop, so the division by count cannot meet 0.
        if (!Progress(50 + (30 * i) / count)) return false;
    }

    // The free catalogue, twice at most; the themes follow in any case.
    if (!Progress(80)) return false;
    m_loggedIn = backEnd->ListCatalogs({kFreeCatalog}) == 0;
    if (!Alive()) return false;
    if (!Progress(85)) return false;
    if (!m_loggedIn) {
        m_loggedIn = backEnd->ListCatalogs({kFreeCatalog}) == 0;
        if (!Alive()) return false;
        if (!m_loggedIn)
            TLOG_ERROR(QStringLiteral("C_TLoginManager::RequestLogin() > Not logged because of catalogs"));
    }
    if (!Progress(90)) return false;
    main = C_TMain::Get();
    if (C_TThemesManager* themes = main ? main->GetThemesManager() : nullptr)
        themes->UpdateThemes(backEnd->GetAllPackages());

    if (m_loggedIn) {
        if (!Progress(100)) return false;
        // LoginOK can itself quit the program, hence the Alive() answer below instead of a plain
        // true.
        if ((main = C_TMain::Get())) main->LoginOK();
        return Alive();
    }
    if (m_lastResult == TLoginResult::OK) m_lastResult = TLoginResult::FAILED_AFTER_SIGN_IN;
    return true;
}

// Without full access the message carries NO_NETWORK whatever the given result, while the script
// event still carries that result.
void C_TLoginManager::LoginResult(bool loggedIn)
{
    TASSERT_GUI_THREAD();
    PostStatus(loggedIn ? kStatusSignedIn : kStatusFailed);
    if (!HasFullAccess()) {
        SendToGUI(TGuiMessage::CORE_LOGIN_RESULT, TLoginResult::NO_NETWORK, QString());
        return;
    }
    SendToGUI(TGuiMessage::CORE_LOGIN_RESULT, m_lastResult, AccountText());
}

QString C_TLoginManager::AccountText()
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return QString();
    S_TGuiLoginResult account;
    account.m_contactRoom = backEnd->GetContactRoom();
    account.m_email = backEnd->GetEmail();
    account.m_nickname = backEnd->GetNickname();
    account.m_firstName = backEnd->GetFirstName();
    account.m_lastName = backEnd->GetLastName();
    account.m_society = backEnd->GetSociety();
    account.m_phone = backEnd->GetPhone();
    account.m_daysToConfirm = backEnd->GetDaysLeftToConfirm();
    return account.ToText();
}

void C_TLoginManager::AutoLogin()
{
    TASSERT_GUI_THREAD();
    if (m_inSequence) {
        // Reached from inside a running sign-in: resetting the last result here would change
        // the running sign-in's outcome.
        TLOG_WARNING(QStringLiteral("C_TLoginManager::AutoLogin() > a sign-in is already running, ignored"));
        return;
    }
    // Set before the early returns below, so that a later RequestLogin or CancelLogin has a
    // receiver even when this call starts nothing.
    m_callBack = this;
    m_lastResult = 0;
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    const QString login = main->GetConfString(QStringLiteral("Login"));
    QString password = main->GetConfString(QStringLiteral("Pswd"));
    if (password.isEmpty())
        if (C_TNoluBE* backEnd = C_TNoluBE::Get()) password = backEnd->GetPassword();

    if (!HasFullAccess()) {
        m_callBack->LoginResult(false);
        return;
    }
    main->SetUnpluggedMode(false);
    if (!login.isEmpty() && !password.isEmpty()) {
        RequestLogin(login, password);
        return;
    }
    // A missing login or password is not a failed sign-in: the window gets a message of its own
    // and no CORE_LOGIN_RESULT.
    SendToGUI(TGuiMessage::CORE_NO_AUTOLOGIN, 0, QString());
    PostStatus(kStatusNoCredentials);
}

void C_TLoginManager::Logout()
{
    TASSERT_GUI_THREAD();
    if (!m_loggedIn) return;
    // Cleared before the steps below, so a second call arriving during them returns at the test
    // above.
    m_loggedIn = false;
    C_TMain* main = C_TMain::Get();
    if (main && main->IsInTable()) {
        C_TNoluBE* backEnd = C_TNoluBE::Get();
        // One disconnection report per table.
        if (main->GetGraceFlag()) {
            main->SetGraceFlag(false);
            if (backEnd && backEnd->GetUserBEConf().m_logInfo) backEnd->DisconnectLog(QStringLiteral("Disconnect"));
        }
        // 0 would mean "no disconnection".
        if (main->GetPendingEndReason() == 0) main->SetDisconnectionTime(qMax<qint64>(1, main->GetLast40msMark()));
        main->EndTable(true);
    }
    PostStatus(kStatusLoggedOut);
    SendToGUI(TGuiMessage::CORE_USED_ELSEWHERE, 0, QString());
    if ((main = C_TMain::Get())) main->Logout(true);
}

// CancelLogin takes an empty authentication token for "no account read", so after this call it
// skips the post-login work.
void C_TLoginManager::ForgetLogin()
{
    TASSERT_GUI_THREAD();
    if (C_TNoluBE* backEnd = C_TNoluBE::Get()) {
        backEnd->SetAuthToken(QString());
        backEnd->SetDeviceToken(QString());
    }
    m_loggedIn = false;
    PostStatus(kStatusFailed);
}

void C_TLoginManager::CancelLogin()
{
    TASSERT_GUI_THREAD();
    m_loggedIn = false;
    // The post-login work applies the rights of the account it read: without a token no
    // account was read, and its developer right of 0 would reset option 18 or quit the
    // program.
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    C_TMain* main = C_TMain::Get();
    if (main && backEnd && !backEnd->GetAuthToken().isEmpty()) {
        main->LoginOK();
        // LoginOK may have ended the program and deleted the manager, and m_callBack could then no
        // longer be read.
        if (!Alive()) return;
    }
    if (m_callBack) m_callBack->LoginResult(false);
}

// Success sends only the message with 0; a failure posts the script status first. The sign-in
// state is not touched, so the new account still has to go through RequestLogin.
void C_TLoginManager::CreateAccount(const QString& email, const QString& nickname, const QString& firstName,
                                    const QString& lastName, const QString& society, const QString& phone,
                                    const QString& password, const QString& confirmation)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    const int result = backEnd ? backEnd->CreateAccount(email, nickname, firstName, lastName, society, phone,
                                                        password, confirmation)
                               : 666;
    if (!Alive()) return;
    if (result != 0) PostStatus(kStatusCreateFailed);
    SendToGUI(TGuiMessage::CORE_ACCOUNT_RESULT, result, QString());
}
