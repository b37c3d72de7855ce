#pragma once
#include <QString>
#include <QStringList>

class C_TMain;

// The join driver's contact commands, the calls the chat and contact panels make:
//
//   chat <hex id> <text...>   GetPrivateChat, else CreatePrivateChat, then SendMessage(text, 255):
//                             @OK <chat id>, @ERR without a contact-server connection
//   chats                     @OK [{"id", "owner" (hex), "members" [hex], "ended",
//                             "lines" [{"type", "sender" (hex), "text"}], oldest first}]
//   contacts                  @OK {"<address>": {"id" (hex), "status", "pending", "blocked"}}
//   add|accept|remove <address>, invite <address> [message...]
//                             GUI commands 29, 30, 36 and 39 for the next update step: @OK
namespace JoinDriverContacts {
// True when the command is one of these, with its answer; false leaves it to the driver.
bool Run(C_TMain* main, const QStringList& words, bool& ok, QString& answer);
}  // namespace JoinDriverContacts
