#pragma once
// The fake back end's world W1 pointed at a contact peer: "contact_server" at its ports,
// both accounts' contact key the peer's, contact ids 1a2b (ann) and 2c3d (bob), and the
// contact lists: W1's (ann's holds bob), mutual (bob's holds ann too) or none.
#include "c_tbackendpeer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace TestSupport {
// 32 hexadecimal digits: AES-128.
inline const QString kContactKey = QStringLiteral("00112233445566778899aabbccddeeff");

enum class E_ContactLists { W1, Mutual, None };

inline bool UseContactWorld(C_TBackendPeer& backEnd, const QList<quint16>& ports, const QString& key = kContactKey,
                            E_ContactLists lists = E_ContactLists::W1)
{
    const QJsonObject world = backEnd.Control("GET", QStringLiteral("/world"));
    QJsonArray accounts = world.value(QStringLiteral("accounts")).toArray();
    for (int i = 0; i < accounts.size(); ++i) {
        QJsonObject account = accounts[i].toObject();
        const QString room = account.value(QStringLiteral("contact_room")).toString();
        if (room == QLatin1String("CR-ann")) account[QStringLiteral("contact_id")] = QStringLiteral("1a2b");
        if (room == QLatin1String("CR-bob")) {
            account[QStringLiteral("contact_id")] = QStringLiteral("2c3d");
            if (lists == E_ContactLists::Mutual)
                account[QStringLiteral("contacts")] = QJsonArray{QJsonObject{{"contact_room", "CR-ann"}, {"contact_id", "1a2b"},
                                                                             {"nickname", "ann"}, {"pending", "0"},
                                                                             {"blacklist", "0"}}};
        }
        if (lists == E_ContactLists::None) account[QStringLiteral("contacts")] = QJsonArray();
        account[QStringLiteral("contact_cryptkey")] = key;
        accounts[i] = account;
    }
    QStringList portTexts;
    for (quint16 port : ports) portTexts << QString::number(port);
    return backEnd.SetWorld({{QStringLiteral("accounts"), accounts},
                             {QStringLiteral("contact_server"),
                              QJsonObject{{"ip_address", "127.0.0.1"}, {"port", portTexts.join(QLatin1Char('@'))}}}});
}
}  // namespace TestSupport
