// ctest: one process per case
// The registry values kept in settings files: the two hives' files, the group a key path
// maps to, the text reads (missing values, other types, zero bytes) and writes that report an
// unwritable machine-wide folder. One process per case: the machine-wide folder is fixed at
// its first use.
#include "c_tregistry.h"
#include "c_ttempfoldertest.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {
const QString kDumpKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\Windows Error Reporting\\LocalDumps\\Qellan.exe");
const QString kBoxKey = QStringLiteral("SOFTWARE\\Qellan\\box");
}  // namespace

TEST(RegistryLayer, KeyPathsMapToGroupsAndHivesToTheirFiles)
{
    EXPECT_EQ(C_TRegistry::GroupOf(kDumpKey),
              QStringLiteral("SOFTWARE/Microsoft/Windows/Windows Error Reporting/LocalDumps/Qellan"));
    EXPECT_EQ(C_TRegistry::GroupOf(kBoxKey), QStringLiteral("SOFTWARE/Qellan/box"));
    EXPECT_EQ(C_TRegistry::HiveFile(C_TRegistry::kCurrentUser),
              TestSupport::HomeDir() + QStringLiteral("/.config/Qellan/registry.conf"));
    EXPECT_EQ(C_TRegistry::HiveFile(C_TRegistry::kLocalMachine),
              TestSupport::CommonAppDataDir() + QStringLiteral("/Qellan/registry.conf"));
}

TEST(RegistryLayer, WrittenTextsReadBackInEitherHive)
{
    for (const C_TRegistry::E_Hive hive : {C_TRegistry::kCurrentUser, C_TRegistry::kLocalMachine}) {
        SCOPED_TRACE(int(hive));
        EXPECT_FALSE(C_TRegistry::KeyExists(hive, kDumpKey));
        ASSERT_TRUE(C_TRegistry::WriteValues(
            hive, kDumpKey, {{QStringLiteral("DumpFolder"), QStringLiteral("/home/é/Crash")}, {QStringLiteral("DumpType"), 1}}));
        EXPECT_TRUE(C_TRegistry::KeyExists(hive, kDumpKey));
        EXPECT_FALSE(C_TRegistry::KeyExists(hive, kBoxKey));
        bool present = false;
        EXPECT_EQ(C_TRegistry::ReadText(hive, kDumpKey, QStringLiteral("DumpFolder"), &present),
                  QByteArray("/home/\xc3\xa9/Crash"));
        EXPECT_TRUE(present);
        EXPECT_EQ(C_TRegistry::ReadText(hive, kDumpKey, QStringLiteral("DumpType")), QByteArray("1"));
        EXPECT_EQ(C_TRegistry::ReadText(hive, kDumpKey, QStringLiteral("missing"), &present), QByteArray());
        EXPECT_FALSE(present);
    }
}

TEST(RegistryLayer, ValuesOfAnotherTypeAndGroupsWithoutValuesReadAsAbsent)
{
    {
        QSettings user(QSettings::UserScope, QStringLiteral("Qellan"), QStringLiteral("registry"));
        user.setValue(QStringLiteral("SOFTWARE/Qellan/box/login"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
        user.setValue(QStringLiteral("SOFTWARE/Qellan/box/pwd/inner"), QStringLiteral("x"));
        user.setValue(QStringLiteral("SOFTWARE/Qellan/box/serial"), QStringLiteral("SN") + QChar(0) + QStringLiteral("tail"));
        user.setValue(QStringLiteral("SOFTWARE/Qellan/other/k"), QStringLiteral("v"));
        user.sync();
        ASSERT_EQ(user.status(), QSettings::NoError);
    }
    bool present = true;
    EXPECT_EQ(C_TRegistry::ReadText(C_TRegistry::kCurrentUser, kBoxKey, QStringLiteral("login"), &present), QByteArray());
    EXPECT_FALSE(present);
    // "pwd" is a group here, not a value.
    EXPECT_EQ(C_TRegistry::ReadText(C_TRegistry::kCurrentUser, kBoxKey, QStringLiteral("pwd"), &present), QByteArray());
    EXPECT_FALSE(present);
    // A text ends at its first zero byte, as the registry's raw bytes are read.
    EXPECT_EQ(C_TRegistry::ReadText(C_TRegistry::kCurrentUser, kBoxKey, QStringLiteral("serial"), &present),
              QByteArray("SN"));
    EXPECT_TRUE(present);
    // A key whose group holds only a sub-group does not open.
    EXPECT_FALSE(C_TRegistry::KeyExists(C_TRegistry::kCurrentUser, QStringLiteral("SOFTWARE")));
    EXPECT_TRUE(C_TRegistry::KeyExists(C_TRegistry::kCurrentUser, QStringLiteral("SOFTWARE\\Qellan\\other")));
}

TEST(RegistryLayer, AMachineFolderThatCannotBeWrittenRefusesTheWrite)
{
    const QString blocker = TestSupport::HomeDir() + QStringLiteral("/plain-file");
    TestSupport::WriteFile(blocker, "not a folder");
    qputenv("QELLAN_COMMON_APPDATA", (blocker + QStringLiteral("/common")).toUtf8());

    EXPECT_FALSE(C_TRegistry::WriteValues(C_TRegistry::kLocalMachine, kDumpKey, {{QStringLiteral("DumpType"), 1}}));
    EXPECT_FALSE(C_TRegistry::KeyExists(C_TRegistry::kLocalMachine, kDumpKey));
    EXPECT_FALSE(QFileInfo::exists(C_TRegistry::HiveFile(C_TRegistry::kLocalMachine)));
    // The user's hive is not the machine's.
    EXPECT_TRUE(C_TRegistry::WriteValues(C_TRegistry::kCurrentUser, kDumpKey, {{QStringLiteral("DumpType"), 1}}));
}
