// Reading back the date-time form the settings store ("LastUpgrade") and the log write.
#include "tdatetimeutils.h"

#include <gtest/gtest.h>

TEST(ParseDateTimeText, ReadsOnlyTheDottedFormWithSeconds)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"2026.12.16 14:05:09", true},  {"1999.01.01 00:00:00", true},  {"2026-12-16 14:05:09", false},
        {"2026.12.16 14:05", false},    {"2026.12.16", false},          {"2026.12.16 14:05:09.123", false},
        {"2026.13.16 14:05:09", false}, {"2026.02.30 14:05:09", false}, {"2026.12.16 25:05:09", false},
        {" 2026.12.16 14:05:09", false}, {"", false},                   {"abc", false},
    };
    for (const Case& c : cases) {
        const QDateTime read = ParseDateTimeText(QString::fromLatin1(c.text));
        EXPECT_EQ(read.isValid(), c.valid) << c.text;
    }
    // The fields land where the text puts them, in local time, and the log's form reads back.
    const QDateTime read = ParseDateTimeText(QStringLiteral("2026.12.16 14:05:09"));
    EXPECT_EQ(read, QDateTime(QDate(2026, 12, 16), QTime(14, 5, 9), Qt::LocalTime));
    EXPECT_EQ(DateTimeToLogString(read, false), QStringLiteral("2026.12.16 14:05:09"));
}
