// The client program's resources: loading "Main" makes the system resources (their two font
// files found, "nores.png" found beside the program), and at the end every resource, texture
// and bit mask is freed. Each case has a HOME of its own.
#include "c_tprogramruntest.h"

#include <QRegularExpression>

#include <csignal>

namespace {
class QellanResources : public C_TProgramRunTest
{
protected:
    // Created and deleted of a class in the shutdown's counter report; (-1, -1) without a line.
    static QPair<int, int> Counted(const QString& log, const QString& className)
    {
        const QRegularExpression line(QStringLiteral("Instance \\(new/delete\\) counter (-?\\d+) \\((\\d+)/(\\d+)\\) class=")
                                      + QRegularExpression::escape(className) + QStringLiteral("\\r?\\n"));
        const QRegularExpressionMatch match = line.match(log);
        if (!match.hasMatch()) return {-1, -1};
        EXPECT_EQ(match.captured(1), QStringLiteral("0")) << className.toStdString() << " is not balanced";
        return {match.captured(2).toInt(), match.captured(3).toInt()};
    }
};
}  // namespace

TEST_F(QellanResources, TheSystemResourcesAreMadeWithTheirFilesAndFreedAtTheEnd)
{
    const int a = StartRunning();
    EXPECT_TRUE(m_runner->WaitForLogLine(QStringLiteral("***°°°+++--- InitLocal ---+++°°°***")));
    ASSERT_EQ(m_runner->Signal(a, SIGTERM), 0);
    const QString log = m_runner->ReadLog();
    EXPECT_FALSE(log.contains(QStringLiteral("LiberationMono-Regular.ttf does not exist."))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("segoeui.ttf does not exist.")));
    EXPECT_FALSE(log.contains(QStringLiteral("C_TResourceImage::LoadRessource() Loading img #empty# failed")));

    // The 28 fonts and the 2 placeholders at least, each freed.
    const QPair<int, int> resources = Counted(log, QStringLiteral("C_TResource"));
    EXPECT_GE(resources.first, 30) << log.toStdString();
    EXPECT_EQ(resources.second, resources.first);
    // The placeholders loaded "nores.png": a texture, its reduced copies and a mask each.
    const QPair<int, int> textures = Counted(log, QStringLiteral("C_TTexture"));
    EXPECT_GE(textures.first, 2);
    EXPECT_EQ(textures.second, textures.first);
    const QPair<int, int> masks = Counted(log, QStringLiteral("C_TBitMask"));
    EXPECT_GE(masks.first, 2);
    EXPECT_EQ(masks.second, masks.first);
}
