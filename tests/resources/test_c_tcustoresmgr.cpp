// ctest: one process per case
// The custom resources' paths (the manager of plateform/client/manager/, tested here beside the
// system resources that read them): the two font files the system resources register, a table
// that tests fill, and an unknown name, which is logged, posted to the scripts and still
// answered with a path where no file is.
#include "c_tcustoresmgr.h"
#include "c_tcustoresmgrprobe.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "tloglevellines.h"
#include "tscripteventtypes.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <gtest/gtest.h>

TEST(CustomResourcePaths, TheTwoFontFilesAreLiberationFonts)
{
    C_TCustoResMgr custo;
    const QString mono = custo.GetPath(QStringLiteral("LiberationMono-Regular.ttf"));
    const QString segoe = custo.GetPath(QStringLiteral("segoeui.ttf"));
    ASSERT_TRUE(QFileInfo(mono).isFile()) << mono.toStdString();
    ASSERT_TRUE(QFileInfo(segoe).isFile()) << segoe.toStdString();
    const int monoId = QFontDatabase::addApplicationFont(mono);
    const int segoeId = QFontDatabase::addApplicationFont(segoe);
    ASSERT_GE(monoId, 0);
    ASSERT_GE(segoeId, 0);
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(monoId), QStringList{"Liberation Mono"});
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(segoeId), QStringList{"Liberation Sans"});
}

TEST(CustomResourcePaths, TheWindowPicturesAreTheBuiltInOnes)
{
    C_TCustoResMgr custo;
    for (const char* name : {"icon.png", "options.png", "next.png", "next_d.png", "back-hand.png"})
        EXPECT_EQ(custo.GetPath(QString::fromLatin1(name)), QStringLiteral(":/Vantrel/Themes/Dark/UI/") + QString::fromLatin1(name));
}

TEST(CustomResourcePaths, AnUnknownNameIsLoggedPostedAndAnsweredWithAMissingPath)
{
    C_TMain* main = C_TMain::Create();
    main->Init();
    C_TCustoResMgr* custo = main->GetCustoManager();
    ASSERT_NE(custo, nullptr);
    const int posted = main->GetEventManager()->GetPosted().size();
    TestLogLines::TakeLevelAndText();

    const QString path = custo->GetPath(QStringLiteral("tile.jpg"));
    EXPECT_EQ(path, C_TPathManager::GetInstance()->GetCurrentThemeFolder() + QStringLiteral("tile.jpg"));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(), QStringList{"WARNING tile.jpg does not exist."});
    const QList<TEvent> events = main->GetEventManager()->GetPosted().mid(posted);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().m_type, TScriptEvent::LuaErrorEvent);
    EXPECT_EQ(events.first().m_text1, QStringLiteral("tile.jpg does not exist."));

    // A name the table holds answers its path, silently.
    C_TCustoResMgrProbe::SetPath(*custo, QStringLiteral("tile.jpg"), QStringLiteral("/themes/blue/tile.jpg"));
    EXPECT_EQ(custo->GetPath(QStringLiteral("tile.jpg")), QStringLiteral("/themes/blue/tile.jpg"));
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().isEmpty());
    EXPECT_EQ(main->GetEventManager()->GetPosted().size(), posted + 1);
}
