#pragma once
#include "c_tchatinstance.h"

// The chat of the current table, split into zones (255 the whole room). Its lines travel as
// table-chat dispatches, its history arrives as ALL_CHAT, and a saved table keeps it in
// "chat.txt". It writes no month files.
class C_TRoomChat : public C_TChatInstance
{
    Q_OBJECT
public:
    // The newest lines a save and a transcript take.
    static constexpr int kSavedLines = 1000;

    explicit C_TRoomChat(quint64 ownerId);

    // "chat.txt": the message lines of the newest 1000, oldest first, written beside and
    // renamed, so a failed write leaves the old file whole.
    bool Save(const QString& folder) override;
    // The plain-text transcript of one zone; no file when the zone has no message.
    bool Save(const QString& folder, quint8 zone) override;
    // Reads "chat.txt" into the history; the ALL_CHAT to send, or null.
    S_TMessage* Load(const QString& folder) override;
    void SendMessage(const QString& text, quint8 zone) override;
    void NotifyScript() override;

private:
    // Writes the bytes through a file beside and renames it; false with the error line.
    static bool WriteWhole(const QString& path, const QByteArray& bytes);
};
