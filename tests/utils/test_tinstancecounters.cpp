#include "tinstancecounters.h"

#include "testsupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// The text of each LOG1 line, without the time stamp and the line end.
QStringList CounterLog1Texts(const QStringList& lines)
{
    QStringList texts;
    const QLatin1String tag(" <LOG1> ");
    for (QString line : lines) {
        const int at = line.indexOf(tag);
        if (at < 0) continue;
        EXPECT_TRUE(line.endsWith(QLatin1String("\r\n"))) << line.toStdString();
        line.chop(2);
        texts << line.mid(at + tag.size());
    }
    return texts;
}
}

TEST(InstanceCounters, ReportLines)
{
    for (int i = 0; i < 3; ++i) CountInstanceCreated("T_Thing");
    for (int i = 0; i < 2; ++i) CountInstanceDeleted("T_Thing");
    CountInstanceCreated("T_Kept");
    CountInstanceCreated("T_Gone");
    CountInstanceDeleted("T_Gone");
    CountInstanceDeleted("T_OnlyDeleted");
    CountInstanceDeleted("T_OnlyDeleted");
    EXPECT_EQ(GetInstanceCreatedCount("T_Thing"), 3);
    EXPECT_EQ(GetInstanceDeletedCount("T_Thing"), 2);
    EXPECT_EQ(GetInstanceCreatedCount("T_OnlyDeleted"), 0);

    TestSupport::TakeLogLines();
    LogInstanceCounters();
    const QStringList texts = CounterLog1Texts(TestSupport::TakeLogLines());

    const QString stars(47, QLatin1Char('*'));
    ASSERT_GE(texts.size(), 5);
    EXPECT_EQ(texts.first(), stars);
    EXPECT_EQ(texts.last(), stars);
    const QStringList body = texts.mid(1, texts.size() - 2);
    EXPECT_TRUE(body.contains("Instance (new/delete) counter 1 (3/2) class=T_Thing"));
    EXPECT_TRUE(body.contains("Instance (new/delete) counter 1 (1/0) class=T_Kept"));
    EXPECT_TRUE(body.contains("Instance (new/delete) counter 0 (1/1) class=T_Gone"));
    // Every created name has one line (the log counts its own creation too), and nothing else.
    const QRegularExpression form(QStringLiteral("^Instance \\(new/delete\\) counter (-?\\d+) \\((\\d+)/(\\d+)\\) class=(.+)$"));
    QStringList names;
    for (const QString& line : body) {
        const QRegularExpressionMatch m = form.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_EQ(m.captured(1).toInt(), m.captured(2).toInt() - m.captured(3).toInt());
        EXPECT_EQ(m.captured(2).toInt(), GetInstanceCreatedCount(m.captured(4)));
        names << m.captured(4);
    }
    EXPECT_FALSE(names.contains("T_OnlyDeleted"));
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_TRUE(names.contains("C_TLogFile"));
}
