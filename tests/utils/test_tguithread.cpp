// ctest: one process per case
// (Each entry point writes its line once per process, which the second case counts.)
// The GUI-thread check as the shipped build runs it, at each entry point that only the GUI
// thread may call: reached from a worker thread it writes one ERROR line per site, however
// often the site is reached, and carries on; on the GUI thread it writes nothing. (Its debug
// form, Q_ASSERT, is checked in test_tguithread_debug.cpp.)
#include "c_tbandwitdthmanager.h"
#include "c_tcontactmanager.h"
#include "c_teventmanager.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_tpackagemanager.h"
#include "c_tprocotolservermanager.h"
#include "c_tproperty.h"
#include "c_tresourcemanager.h"
#include "c_troom.h"
#include "c_tthreadednetworkclienttcp.h"
#include "tguithread.h"
#include "tloglevellines.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {
const QString kOffGui = QStringLiteral(" called off the GUI thread");

QStringList OffGuiLines(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines)
        if (line.endsWith(kOffGui)) out << line;
    return out;
}

void OnWorker(const std::function<void()>& call)
{
    std::thread worker(call);
    worker.join();
}
}  // namespace

TEST(GuiThreadCheck, AnswersForTheApplicationsThreadOnly)
{
    EXPECT_TRUE(IsGuiThread());
    bool onWorker = true;
    OnWorker([&] { onWorker = IsGuiThread(); });
    EXPECT_FALSE(onWorker);
}

TEST(GuiThreadCheck, EachGuiOnlyEntryPointReachedFromAWorkerWritesOneErrorLine)
{
    C_TMain* main = C_TMain::Create();  // not started: its update step ends early
    C_TBandwitdthManager::Create();
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    ASSERT_NE(bandwidth, nullptr);
    C_TProcotolServerManager servers;
    C_TThreadedNetworkClientTCP connection;
    C_TItem item(nullptr, C_TItem::ItemFirstLocal);  // a local item: every write is allowed
    C_TProperty property(500, nullptr, I_TProperty::TLong, 1, true);
    C_TResourceManager resources;
    C_TItemManager items(&resources, nullptr);
    C_TRoom room;
    C_TEventManager events;
    C_TPackageManager packages;
    C_TContactManager contacts;

    const struct {
        const char* function;  // in the line, as the compiler names it
        std::function<void()> call;
    } sites[] = {
        // The option store's side effects.
        {"C_TMain::SetConfOption(", [&] { main->SetConfOption(60, 1); }},
        {"C_TMain::SetConfString(", [&] { main->SetConfString(QStringLiteral("Language"), QStringLiteral("en")); }},
        {"C_TMain::SetConfString(", [&] { main->SetConfString(QStringLiteral("Video_Type1"), QStringLiteral("2")); }},
        // The update step and the managers' updates.
        {"C_TMain::Update(", [&] { main->Update(); }},
        {"C_TBandwitdthManager::Update(", [&] { bandwidth->Update(); }},
        {"C_TProcotolServerManager::Update(", [&] { servers.Update(false); }},
        {"C_TProcotolServerManager::UpdateSequencers(", [&] { servers.UpdateSequencers(false); }},
        {"C_TItemManager::ProcessPendingItems(", [&] { items.ProcessPendingItems(false); }},
        {"C_TResourceManager::ProcessPendingItems(", [&] { resources.ProcessPendingItems(false); }},
        {"C_TRoom::Update(", [&] { room.Update(); }},
        {"C_TEventManager::Update(", [&] { events.Update(); }},
        {"C_TPackageManager::FrameUpdate(", [&] { packages.FrameUpdate(false, false); }},
        {"C_TContactManager::Update(", [&] { contacts.Update(); }},
        // The item's setters.
        {"C_TItem::SetType(", [&] { item.SetType(C_TItem::TypeSprite); }},
        {"C_TItem::SetID(", [&] { item.SetID(C_TItem::ItemFirstLocal); }},
        {"C_TItem::SetClass(", [&] { item.SetClass(QStringLiteral("card")); }},
        {"C_TItem::SetName(", [&] { item.SetName(QStringLiteral("ace")); }},
        {"C_TItem::SetZone(", [&] { item.SetZone(2); }},
        {"C_TItem::SetParentID(", [&] { item.SetParentID(C_TItem::ItemRootID); }},
        {"C_TItem::SetFlag(", [&] { item.SetFlag(C_TItem::FLAG_HIDE, true); }},
        {"C_TItem::SetModified(", [&] { item.SetModified(false); }},
        {"C_TItem::SetMemberOf(", [&] { item.SetMemberOf(nullptr); }},
        {"C_TItem::SetData(", [&] { item.SetData(501, QByteArray()); }},
        // The property's setters.
        {"C_TProperty::SetString(", [&] { property.SetString(0, QStringLiteral("x")); }},
        {"C_TProperty::SetDouble(", [&] { property.SetDouble(0, 1.0f); }},
        {"C_TProperty::SetBool(", [&] { property.SetBool(0, true); }},
        {"C_TProperty::SetLong(", [&] { property.SetLong(0, 7); }},
        // The session key of a connection changes on its owner's thread.
        {"C_TThreadedNetworkClientTCP::SetCryptKey(", [&] { connection.SetCryptKey(QByteArray()); }},
    };

    TestLogLines::TakeLevelAndText();
    for (const auto& site : sites) {
        const QString function = QString::fromLatin1(site.function);
        site.call();  // on the GUI thread: nothing
        EXPECT_EQ(OffGuiLines(TestLogLines::TakeLevelAndText()), QStringList()) << site.function;
        OnWorker(site.call);
        OnWorker(site.call);
        const QStringList lines = OffGuiLines(TestLogLines::TakeLevelAndText());
        ASSERT_EQ(lines.size(), 1) << site.function << ": " << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ERROR "))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(function)) << lines[0].toStdString();
    }

    // A key without side effects is stored from any thread, and says nothing.
    OnWorker([&] { main->SetConfString(QStringLiteral("FailingPort1"), QStringLiteral("5000")); });
    EXPECT_EQ(main->GetConfString(QStringLiteral("FailingPort1")), QStringLiteral("5000"));
    EXPECT_EQ(OffGuiLines(TestLogLines::TakeLevelAndText()), QStringList());
}
