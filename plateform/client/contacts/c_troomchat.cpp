/*
 * Saves, exports, reloads and sends the lines of the table's chat. The history lists the newest
 * line first, so both Save methods take the front kSavedLines and walk them backwards to write the
 * oldest first, and both write through WriteWhole. Load fills the history from the saved file and,
 * in the same pass, a C_TSynchChat whose bytes become the message to send. SendMessage hands a
 * line to the table chat and then enters it locally through ReceiveMessage.
 */
#include "c_troomchat.h"

#include "c_olkuser.h"
#include "c_tclock.h"
#include "c_tcontactmanager.h"
#include "c_tmain.h"
#include "c_troom.h"
#include "c_tsavemanager.h"
#include "c_tsynchchat.h"
#include "c_ttablechatmanager.h"
#include "i_tserversmanager.h"
#include "s_tallchat.h"
#include "tlog.h"
#include "tscripteventtypes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

namespace {
constexpr int kChatRoomSlots = 120;

QString NickOf(quint64 userId)
{
    C_TMain* main = C_TMain::Get();
    C_TContactManager* contacts = main ? main->GetContactManager() : nullptr;
    return contacts ? contacts->GetNickById(userId) : QCoreApplication::translate("ChatClass", "Inconnu");
}
}  // namespace

C_TRoomChat::C_TRoomChat(quint64 ownerId) : C_TChatInstance(ownerId)
{
    m_isRoomChat = true;
}

bool C_TRoomChat::WriteWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // The order of the tests matters: commit, which puts the new file in place of the old one, is
    // reached only after every byte was written.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        TLOG_ERROR(QStringLiteral("C_TRoomChat::Save() > cannot open ") + path);
        return false;
    }
    return true;
}

bool C_TRoomChat::Save(const QString& folder)
{
    const QList<C_TChatLine> lines = m_history.GetLines().mid(0, kSavedLines);
    QByteArray bytes("[\n");
    bool first = true;
    for (int i = lines.size() - 1; i >= 0; --i) {
        // The filter comes after the cut to kSavedLines, so other kinds of line use up places:
        // 1000 lines with 100 of another type save 900 messages.
        if (lines[i].m_type != C_TChatLine::kMessage) continue;
        // The separator goes before each line except the first, since it is not known in advance
        // whether another message line follows.
        if (!first) bytes += ",\n";
        bytes += lines[i].ToJsonText();
        first = false;
    }
    bytes += "\n]";
    const QString path = folder + QStringLiteral("chat.txt");
    if (!WriteWhole(path, bytes)) return false;
    C_TMain* main = C_TMain::Get();
    // The hash is refreshed only after a successful write, so that it matches the new content.
    if (C_TSaveManager* saves = main ? main->GetSaveManager() : nullptr) saves->UpdateHashFile(path);
    return true;
}

bool C_TRoomChat::Save(const QString& folder, quint8 zone)
{
    const QList<C_TChatLine> lines = m_history.GetLines().mid(0, kSavedLines);
    const auto inZone = [zone](const C_TChatLine& line) { return line.m_zone == zone && !line.m_text.isEmpty(); };
    // Nothing to write counts as success, and a transcript written earlier stays as it is.
    if (std::none_of(lines.begin(), lines.end(), inZone)) return true;
    QString text;
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (!inZone(lines[i])) continue;
        text += lines[i].m_time.toString(QLatin1String(C_TChatLine::kTimeFormat)) + QStringLiteral(" - ") +
                NickOf(lines[i].m_senderId) + QStringLiteral(" > ") + lines[i].m_text;
        if (i != 0) text += QStringLiteral("\r\n");
    }
    return WriteWhole(folder + QCoreApplication::translate("ChatClass", "chatfilename.txt"), text.toUtf8());
}

S_TMessage* C_TRoomChat::Load(const QString& folder)
{
    const QString path = folder + QStringLiteral("chat.txt");
    if (!QFileInfo::exists(path)) return nullptr;
    C_TSynchChat synch;
    if (!m_history.LoadFile(path, &synch)) return nullptr;
    auto* message = new S_TAllChat();
    message->m_buff = synch.Serialize();
    return message;
}

void C_TRoomChat::SendMessage(const QString& text, quint8 zone)
{
    C_TMain* main = C_TMain::Get();
    if (C_TTableChatManager* tableChat = main ? main->GetTableChatManager() : nullptr) tableChat->SendChatMessage(zone, text);
    quint64 own = 0;
    I_TServersManager* servers = I_TServersManager::Get();
    C_TRoom* room = main ? main->GetRoom() : nullptr;
    // 0xFF fails the range test below, so without a servers manager the sender stays 0.
    const quint8 slot = servers ? servers->GetUserSlot() : 0xFF;
    if (slot < kChatRoomSlots && room)
        if (const C_OLKUser* user = room->GetUserBySlot(slot)) own = user->GetID();
    // The line enters the own history at once, even when there was no table chat manager to send
    // it.
    ReceiveMessage(own, text, QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs(), Qt::UTC), zone);
}

void C_TRoomChat::NotifyScript()
{
    PostChatEvent(TScriptEvent::ChatRoomReceive);
}
