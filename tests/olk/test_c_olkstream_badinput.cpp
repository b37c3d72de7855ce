// Stream, Hand and Sharedfile under drawn script values on the real view: every member with
// receivers and arguments from the fuzz pool (nil, booleans, NaN, infinities, 2^53 + 1, huge
// and negative numbers, numeric texts, invalid UTF-8, NUL bytes, tables, objects of other
// classes in place of a Bitmap) raises only the kit's texts, the stack stays as high as found,
// and the application keeps no stray override pointer of a hand once the state is gone.
#include "c_tdesktoprecorder.h"
#include "c_tolkrendererworld.h"
#include "c_tresourcemanager.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>

namespace {
class C_TStreamHandFileBadInputTest : public C_TOLKRendererWorld
{
protected:
    static QString Fixture(const char* name)
    {
        QFile file(qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/olk/scripts/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read ") + QLatin1String(name);
        return Run(file.readAll());
    }
    C_TDesktopRecorder m_desktop;  // the download folder is never opened for real
};
}  // namespace

TEST_F(C_TStreamHandFileBadInputTest, EveryMemberWithDrawnArgumentsRaisesOnlyTheKitsTexts)
{
    I_TResourceManager* resources = m_main->GetResourceManager();
    ASSERT_NE(resources, nullptr);
    const QString png = QDir::homePath() + QStringLiteral("/fuzz.png");
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(png));
    const quint32 picture = resources->CreateResource(I_TResource::TBitmap, I_TResource::TLocal, png,
                                                      QStringLiteral("fuzz"), true, false, 1, 0);
    ASSERT_NE(picture, 0u);
    lua_State* L = PackageScript::State();
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(Run("fuzzBitmap = OLK.Bitmap(" + QByteArray::number(picture) + ")"), QString());
    ASSERT_EQ(Fixture("kit_errors.lua"), QString());
    ASSERT_EQ(Fixture("classes_fuzz.lua"), QString());
    const int top = lua_gettop(L);
    ASSERT_EQ(Run("unexpected, calls = classesFuzz({"
                  " Stream = function() return OLK.Stream(0) end,"
                  " Hand = function() return OLK.Hand() end,"
                  " Sharedfile = function() return OLK.Sharedfile(0) end,"
                  "}, fuzzBitmap, 20261228, 40)"),
              QString());
    EXPECT_EQ(Eval("unexpected"), QString());
    EXPECT_GT(Eval("calls").toInt(), 500);
    EXPECT_EQ(lua_gettop(L), top);
    // Every opened folder was the day's export folder.
    for (const QUrl& url : m_desktop.m_urls) EXPECT_TRUE(url.toLocalFile().contains(QStringLiteral("/Export/")));
    I_TPackageManager::Get()->StopPackage();
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}
