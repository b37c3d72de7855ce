// The drop object's data drop as a stand-in: it takes nothing unless a test arms one answer,
// and the probe reads back the formats and the point of every call.
#include "c_tdropfile.h"

#include "c_tdropfileprobe.h"

#include <gtest/gtest.h>

#include <QMimeData>

namespace {
TEST(DropfileMimeData, TakesNothingUnlessArmedAndRecordsFormatsAndPoint)
{
    C_TDropfile drop;
    QMimeData data;
    data.setText(QStringLiteral("pasted"));
    data.setUrls({QUrl(QStringLiteral("file:///tmp/a.png"))});
    TestSupport::TraceClear();

    EXPECT_FALSE(drop.DropMimeData(&data, QPointF(0, 0)));
    C_TDropfileProbe::ArmOnce(true);
    EXPECT_TRUE(drop.DropMimeData(&data, QPointF(12.5, -3)));
    EXPECT_FALSE(drop.DropMimeData(nullptr, QPointF(1, 2))) << "armed for one call only";

    const QList<C_TDropfileProbe::S_TCall> calls = C_TDropfileProbe::Calls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].formats, data.formats());
    EXPECT_EQ(calls[0].point, QPointF(0, 0));
    EXPECT_EQ(calls[1].point, QPointF(12.5, -3));
    EXPECT_TRUE(calls[2].formats.isEmpty()) << "no data, no formats";
    EXPECT_EQ(calls[2].point, QPointF(1, 2));
}
}  // namespace
