#include "c_tbandwitdthmanager.h"
#include "c_tjournal.h"

#include <gtest/gtest.h>

TEST(BandwitdthManager, DocumentFormatTakesOnlyTheThreeKnownFormatsUpperCased)
{
    C_TBandwitdthManager::Create();
    C_TBandwitdthManager* manager = C_TBandwitdthManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetDocumentFormat(), QStringLiteral("AUTO"));

    // Applied in order to the same manager: a refused text keeps the previous format.
    const struct
    {
        const char* input;
        const char* expected;
    } cases[] = {
        {"jpg", "JPG"},   {"gif", "JPG"},  {"Png", "PNG"}, {"", "PNG"},     {"JPEG", "PNG"},
        {" jpg", "PNG"},  {"auto", "AUTO"}, {"pNg", "PNG"}, {"AUTO", "AUTO"}, {"jpg\n", "AUTO"},
    };
    for (const auto& c : cases) {
        manager->ConfigureDocumentFormat(QString::fromLatin1(c.input));
        EXPECT_EQ(manager->GetDocumentFormat(), QString::fromLatin1(c.expected)) << "input \"" << c.input << '"';
    }
    C_TBandwitdthManager::Destroy();
}

TEST(BandwitdthManager, CreateKeepsOneInstanceAndDestroyRecordsItsDeletion)
{
    TestSupport::JournalClear();
    C_TBandwitdthManager::Create();
    C_TBandwitdthManager* first = C_TBandwitdthManager::GetInstance();
    first->ConfigureAudioKbps(10, 20);
    C_TBandwitdthManager::Create();
    EXPECT_EQ(C_TBandwitdthManager::GetInstance(), first);
    EXPECT_EQ(first->GetAudioMinKbps(), 10);
    EXPECT_EQ(first->GetAudioMaxKbps(), 20);

    C_TBandwitdthManager::Destroy();
    EXPECT_EQ(C_TBandwitdthManager::GetInstance(), nullptr);
    EXPECT_EQ(TestSupport::Journal(),
              QStringList({QStringLiteral("C_TBandwitdthManager::ConfigureAudioKbps(10,20)"),
                           QStringLiteral("C_TBandwitdthManager::~C_TBandwitdthManager")}));
    C_TBandwitdthManager::Destroy();  // nothing left to delete
}
