// ctest: one process per case
#include "c_tcontactmanager.h"
#include "c_tcalltracerecorder.h"
#include "c_tmain.h"

#include <gtest/gtest.h>

namespace {
// The invitation list as the configuration holds it: "INVITE_1" .. "INVITE_n", "NB_INVITE".
void StoreInvitations(C_TMain* main, C_TContactManager& contacts, const QStringList& invitations)
{
    contacts.m_invitations = invitations;
    for (int i = 0; i < invitations.size(); ++i)
        main->SetConfString(QStringLiteral("INVITE_%1").arg(i + 1), invitations[i]);
    main->SetConfString(QStringLiteral("NB_INVITE"), QString::number(invitations.size()));
}

QStringList StoredInvitations(C_TMain* main)
{
    QStringList stored;
    for (int i = 1; i <= 10; ++i) {
        const QString key = QStringLiteral("INVITE_%1").arg(i);
        if (main->HasConf(key)) stored << QStringLiteral("%1=%2").arg(key, main->GetConfString(key));
    }
    stored << QStringLiteral("NB_INVITE=") + main->GetConfString(QStringLiteral("NB_INVITE"));
    return stored;
}
}

TEST(ContactManager, RemoveInviteRewritesTheInvitationKeys)
{
    C_TMain* main = C_TMain::Create();
    const struct
    {
        QStringList before;
        QString removed;
        bool found;
        QStringList storedAfter;
    } cases[] = {
        {{"a@x", "b@x", "c@x"}, "b@x", true, {"INVITE_1=a@x", "INVITE_2=c@x", "NB_INVITE=2"}},
        {{"a@x", "b@x", "c@x"}, "c@x", true, {"INVITE_1=a@x", "INVITE_2=b@x", "NB_INVITE=2"}},
        {{"a@x"}, "a@x", true, {"NB_INVITE=0"}},
        // A text that is not invited leaves the keys as they were.
        {{"a@x", "b@x"}, "z@x", false, {"INVITE_1=a@x", "INVITE_2=b@x", "NB_INVITE=2"}},
        {{}, "a@x", false, {"NB_INVITE=0"}},
    };
    for (const auto& c : cases) {
        for (int i = 1; i <= 10; ++i) main->RemoveConf(QStringLiteral("INVITE_%1").arg(i));
        C_TContactManager contacts;
        StoreInvitations(main, contacts, c.before);
        EXPECT_EQ(contacts.RemoveInvite(c.removed), c.found) << c.removed.toStdString();
        EXPECT_EQ(StoredInvitations(main), c.storedAfter) << c.removed.toStdString();
        QStringList expectedList = c.before;
        expectedList.removeAll(c.removed);
        EXPECT_EQ(contacts.m_invitations, expectedList);
    }
}

TEST(ContactManager, AddContactQueuesUnknownAddressesAndDropsTheirInvitation)
{
    C_TMain* main = C_TMain::Create();
    C_TContactManager contacts;
    C_TContactManager::S_TContact known;
    known.m_email = QStringLiteral("known@x");
    contacts.m_contacts.insert(known.m_email, known);
    StoreInvitations(main, contacts, {QStringLiteral("new@x"), QStringLiteral("other@x")});
    TestSupport::TraceClear();

    contacts.AddContact(QStringLiteral("known@x"));
    EXPECT_TRUE(contacts.m_requestQueue.isEmpty());

    contacts.AddContact(QStringLiteral("new@x"));
    contacts.AddContact(QStringLiteral("new@x"));
    EXPECT_EQ(contacts.m_requestQueue, QStringList({QStringLiteral("new@x")}));
    EXPECT_EQ(contacts.m_invitations, QStringList({QStringLiteral("other@x")}));
    EXPECT_EQ(StoredInvitations(main), QStringList({QStringLiteral("INVITE_1=other@x"), QStringLiteral("NB_INVITE=1")}));
    EXPECT_EQ(TestSupport::Trace(),
              QStringList({QStringLiteral("C_TContactManager::AddContact(known@x)"),
                           QStringLiteral("C_TContactManager::AddContact(new@x)"),
                           QStringLiteral("C_TContactManager::RemoveInvite(new@x)"),
                           QStringLiteral("C_TContactManager::AddContact(new@x)")}));
}
