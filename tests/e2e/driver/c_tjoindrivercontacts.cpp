/*
 * Carries out the join driver's chat and contact commands and writes the managers' state back as
 * compact JSON. Chat messages and reads call the managers directly, while add, accept, remove and
 * invite are only encoded as GUI commands and queued on the controller. Success for those four
 * therefore means queued, not done; the outcome has to be read later through contacts or queues.
 * The managers are fetched anew on each call and may be null, so each branch checks what it uses.
 */
#include "c_tjoindrivercontacts.h"

#include "c_tchatinstance.h"
#include "c_tchatmanager.h"
#include "c_tcontactmanager.h"
#include "c_tcontactserver.h"
#include "c_tmain.h"
#include "tguicommandcodes.h"
#include "tprotocolfields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

namespace {
QString ContactsHex(quint64 value)
{
    // Lower-case digits without a prefix: 255 becomes "ff", which the chat command parses back to
    // 255.
    return QString::number(value, 16);
}

QString ContactsJson(const QJsonValue& value)
{
    // A value that is neither array nor object would come out as "{}".
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

QByteArray GuiCommand(quint16 code, const QStringList& texts)
{
    // The code takes the first two bytes, low byte first: 29 gives 1d 00. Each text then goes in
    // at the current size, right after the one before, so the order of the list is the order in
    // the command.
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(code, reinterpret_cast<uchar*>(bytes.data()));
    for (const QString& text : texts) StringToByte(bytes, bytes.size(), text);
    return bytes;
}

QJsonArray Chats(C_TChatManager* chats)
{
    QJsonArray out;
    for (C_TChatInstance* chat : chats->GetChats()) {
        QJsonArray members;
        for (quint64 id : chat->GetMembers()) members << ContactsHex(id);
        QJsonArray lines;
        const QList<C_TChatLine> history = chat->GetHistory()->GetLines();
        // Walking down from the last index gives the promised oldest-first order only while
        // GetLines puts the newest line first. An empty history starts at -1 and adds nothing.
        for (int i = history.size() - 1; i >= 0; --i)
            lines << QJsonObject{{"type", history[i].m_type}, {"sender", ContactsHex(history[i].m_senderId)},
                                 {"text", history[i].m_text}};
        // The chat id is a decimal string, the same text the chat command answers with, and stays
        // exact above 2^53, where a JSON number read as a double would not.
        out << QJsonObject{{"id", QString::number(chat->GetChatId())}, {"owner", ContactsHex(chat->GetOwnerId())},
                           {"members", members}, {"ended", chat->IsEnded()}, {"lines", lines}};
    }
    return out;
}
}  // namespace

bool JoinDriverContacts::Run(C_TMain* main, const QStringList& words, bool& ok, QString& answer)
{
    const QString command = words.value(0);
    C_TChatManager* chats = main ? main->GetChatManager() : nullptr;
    C_TContactManager* book = main ? main->GetContactManager() : nullptr;
    ok = false;
    if (command == QLatin1String("chat")) {
        bool idOk = false;
        const quint64 id = words.value(1).toULongLong(&idOk, 16);
        // A null chat manager ends here as well, so the calls below can use it unchecked.
        if (!idOk || words.size() < 3 || !chats) {
            answer = QStringLiteral("chat <hex id> <text>");
            return true;
        }
        C_TChatInstance* chat = chats->GetPrivateChat(id);
        if (!chat) chat = chats->CreatePrivateChat(id, QString(), true);
        if (!chat) {
            answer = QStringLiteral("no contact-server connection");
            return true;
        }
        // The text was split into words by the caller and is joined again with single blanks.
        chat->SendMessage(words.mid(2).join(QLatin1Char(' ')), 255);
        ok = true;
        answer = QString::number(chat->GetChatId());
        return true;
    }
    if (command == QLatin1String("chats")) {
        ok = chats != nullptr;
        answer = chats ? ContactsJson(Chats(chats)) : QStringLiteral("no chat manager");
        return true;
    }
    if (command == QLatin1String("contacts")) {
        QJsonObject out;
        if (book) {
            // The named local keeps both iterators on one container.
            const QHash<QString, C_TContactManager::S_TContact> contacts = book->GetContacts();
            for (auto it = contacts.constBegin(); it != contacts.constEnd(); ++it)
                out[it.key()] = QJsonObject{{"id", ContactsHex(it->m_id)}, {"status", it->m_status},
                                            {"pending", it->m_pending}, {"blocked", it->m_blocked}};
        }
        // Without a contact manager the answer is still "{}", but as an error.
        ok = book != nullptr;
        answer = ContactsJson(out);
        return true;
    }
    if (command == QLatin1String("queues")) {
        // What is left to send: the book's queues, then the contact connection's.
        const C_TContactServer* server = C_TContactServer::GetInstance();
        // Only the contact manager decides success; a missing connection counts as 0, so "3 0"
        // does not prove that one exists.
        ok = book != nullptr;
        answer = QStringLiteral("%1 %2").arg(book ? book->GetQueueSizes().Total() : 0).arg(server ? server->GetPendingCount() : 0);
        return true;
    }
    const struct
    {
        const char* name;
        quint16 code;
    } queued[] = {{"add", TGuiCommand::GUI_ADD_CONTACT},
                  {"accept", TGuiCommand::GUI_ACCEPT_INVITATION},
                  {"remove", TGuiCommand::GUI_REMOVE_CONTACT},
                  {"invite", TGuiCommand::GUI_INVITE}};
    for (const auto& q : queued) {
        if (command != QLatin1String(q.name)) continue;
        if (words.size() < 2 || !main) {
            answer = command + QStringLiteral(" <address>");
            return true;
        }
        QStringList texts{words[1]};
        // An invitation carries a second text even without a message; it is then empty.
        if (q.code == TGuiCommand::GUI_INVITE) texts << words.mid(2).join(QLatin1Char(' '));
        main->QueueGUICommand(GuiCommand(q.code, texts));
        ok = true;
        return true;
    }
    return false;
}
