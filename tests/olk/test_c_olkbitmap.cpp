// The script class "Bitmap" on the resource base: a wrapper without resource, the file
// initialisers with their location names, the ".." rule and the resource model's refusals,
// cut-outs and nine-slice borders, rounding and the alpha test, a resource of another kind,
// and the wrapper's lifetime with its resource (deleted with it, replaced, re-attached).
#include "c_tshapesworld.h"

#include "c_tbitmask.h"
#include "c_ttexture.h"
#include "s_taskadditem.h"
#include "tresourcetestfiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace BitmapTest {
// Fixture for the cases below. A case runs a piece of script, reads the wrapper back through
// Answers or Eval, and then looks at the log and at the messages sent. Log and TakeAdded empty
// what they read, so each check covers the time since the previous one, and a line left unread
// turns up in the next check.
class Bitmap : public C_TShapesWorld
{
protected:
    // A named resource gets the same id on every run, so the cases can write it as a literal, and
    // a second "card" collides with the first.
    static constexpr quint32 kCard = 409379395;  // the local id of "card"

    void SetUp() override
    {
        C_TShapesWorld::SetUp();
        if (HasFatalFailure()) return;
        // A package folder of its own: "img/card.png" (64 x 32, opaque) and a text file.
        ASSERT_TRUE(m_package.isValid());
        ASSERT_TRUE(QDir(m_package.path()).mkpath(QStringLiteral("img")));
        // The folder "a" has to exist for "a/../img/card.png" to resolve where the system walks
        // each part of a path.
        ASSERT_TRUE(QDir(m_package.path()).mkpath(QStringLiteral("a")));
        ASSERT_TRUE(ResourceTestFiles::Save(ResourceTestFiles::Filled(64, 32, QColor(250, 0, 250)),
                                            m_package.filePath(QStringLiteral("img/card.png")), "PNG"));
        m_text = m_package.filePath(QStringLiteral("notes.txt"));
        ASSERT_TRUE(ResourceTestFiles::WriteBytes(m_text, "a text, not a picture"));
        m_resources->SetPackagePath(m_package.path() + QLatin1Char('/'));
        // What the set-up logged and sent is thrown away, so that a case's first check sees its
        // own lines and messages.
        Log();
        TakeSent();
    }
    // The WARNING and ERROR lines logged since the last call.
    static QStringList Log()
    {
        QStringList lines;
        // The base's log is emptied as a whole: lines of other levels are dropped here, not kept
        // for a later call.
        for (const QString& line : C_TShapesWorld::Log())
            if (line.startsWith(QStringLiteral("WARNING ")) || line.startsWith(QStringLiteral("ERROR "))) lines << line;
        return lines;
    }
    // The ASK_ADD_RES messages channel 0 got since the last call.
    int TakeAdded()
    {
        // Takes every waiting message, so those of other kinds are lost to later checks.
        return int(TakeSent().count(S_TAskAddItem::kResourceType));
    }
    // The answers of a wrapper's readers, in one line.
    QString Answers(const QByteArray& wrapper)
    {
        // The order is id, type, location, width, height, cut-out or not, cut-out rectangle,
        // nine-slice borders and file name. The wrapper's expression is evaluated once, as the
        // function's argument. table.concat takes only strings and numbers, so the boolean goes
        // through tostring and a missing rectangle is written as "nil".
        return Eval("(function(b) local function r(x) if x == nil then return 'nil' end return x:GetX() .. ' ' .. "
                    "x:GetY() .. ' ' .. x:GetWidth() .. ' ' .. x:GetHeight() end "
                    "return table.concat({b:GetID(), b:GetType(), b:GetLocation(), b:GetWidth(), b:GetHeight(), "
                    "tostring(b:IsSubImage()), r(b:GetSubrect()), r(b:GetPatch9()), '[' .. b:GetFileName() .. ']'}, ', ') end)(" +
                    wrapper + ")");
    }

    // Made when the fixture is constructed, before SetUp, so the test home must already exist by
    // then. The folder is removed together with the fixture.
    QTemporaryDir m_package{TestSupport::HomeDir() + QStringLiteral("/package-XXXXXX")};
    QString m_text;
};

TEST_F(Bitmap, WithoutResourceEveryReaderAnswersNeutrally)
{
    const QString neutral = QStringLiteral("0, 0, 0, 0, 0, false, nil, nil, []");
    // Id 0 stands for "no resource" and is not reported, unlike the unknown id 5000 below.
    EXPECT_EQ(Answers("OLK.Bitmap(0)"), neutral);
    EXPECT_EQ(Log(), QStringList());
    EXPECT_EQ(Answers("OLK.Bitmap(5000)"), neutral);
    // A single line although nine readers ran: an unknown id is reported once for the wrapper, not
    // once per reader.
    EXPECT_EQ(Log(), QStringList{QStringLiteral("WARNING C_TResourceManager::GetResource() > invalid resource ID=5000")});
    // Nothing to act on: no line, no change.
    ASSERT_EQ(Run("b = OLK.Bitmap(0) b:DisableAlphaTest() b:SetID(7)"), QString());
    // SetID(7) left the id at 0: it does not attach a wrapper to a resource.
    EXPECT_EQ(Answers("b"), neutral);
    EXPECT_EQ(Log(), QStringList());
}

TEST_F(Bitmap, InitializeMakesANamedPackagePictureAndKeepsItOnEveryRefusal)
{
    ASSERT_EQ(Run("b = OLK.Bitmap(0) b:Initialize('card', 'TPackage', 'img/card.png', false, false)"), QString());
    EXPECT_EQ(Log(), QStringList());
    // Type 1, location 1, the whole picture as its rectangle, and four times -1 where no
    // nine-slice borders are set. The file name is the one the script gave, not the resolved path.
    EXPECT_EQ(Answers("b"), QStringLiteral("409379395, 1, 1, 64, 32, false, 0 0 64 32, -1 -1 -1 -1, [img/card.png]"));
    // A named picture stays on this client.
    EXPECT_EQ(TakeAdded(), 0);
    // SetID changes nothing on a wrapper with a resource either.
    ASSERT_EQ(Run("b:SetID(7)"), QString());
    EXPECT_EQ(Eval("b:GetID()"), QString::number(kCard));
    // The wrapper is now the resource's object; this link is what makes the two end together.
    EXPECT_NE(m_resources->GetResource(kCard)->GetObject(), nullptr);

    // The state every refusal must leave as it is: a failed initialiser does not detach the
    // wrapper from the picture it had.
    const QString kept = Answers("b");
    // Each row names the complete log it expects, in order; an empty list demands silence. In the
    // first row the name is held by b itself, which does not help: the old picture is not released
    // before the new one is asked for.
    const struct
    {
        const char* call;
        QStringList lines;
    } refusals[] = {
        {"b:Initialize('card', 'TPackage', 'img/card.png', false, false)",
         {QStringLiteral("ERROR C_TResourceManager::GetNewLocalID(card) already exists"),
          QStringLiteral("ERROR C_OLKBitmap::C_OLKBitmap() Create ressource fail img/card.png")}},
        {"b:Initialize('up', 'TPackage', '../../b.png', false, false)",
         {QStringLiteral("ERROR C_OLKBitmap::C_OLKBitmap() ../../b.png forbidden")}},
        // Three dots hold two overlapping climbs.
        {"b:InitializeRound('up', 'TPackage', 'a...b.png', false, 4)",
         {QStringLiteral("ERROR C_OLKBitmap::C_OLKBitmap() a...b.png forbidden")}},
        // Location names are exact: nothing happens and nothing is said.
        {"b:Initialize('low', 'tlocal', 'img/card.png', false, false)", {}},
        {"b:Initialize('low', '', 'img/card.png', false, false)", {}},
        {"b:InitializeRound('low', 'TPackages', 'img/card.png', false, 4)", {}},
    };
    for (const auto& row : refusals) {
        ASSERT_EQ(Run(row.call), QString()) << row.call;
        EXPECT_EQ(Log(), row.lines) << row.call;
        EXPECT_EQ(Answers("b"), kept) << row.call;
    }
    // The id after the card's is still free: the second "card" was refused, not moved on to a
    // neighbouring number.
    EXPECT_FALSE(m_resources->HasResource(409379395u + 1));
    EXPECT_EQ(TakeAdded(), 0);
    // One climb is accepted.
    ASSERT_EQ(Run("c = OLK.Bitmap(0) c:Initialize('climb', 'TPackage', 'a/../img/card.png', false, false)"), QString());
    EXPECT_EQ(Log(), QStringList());
    // The name is kept as written, with its climb, although the file was found through it.
    EXPECT_EQ(Eval("c:GetWidth() .. ' ' .. c:GetFileName()"), "64 a/../img/card.png");
}

TEST_F(Bitmap, AnUnnamedLocalFileIsSharedOnlyWhenItIsAPicture)
{
    const QByteArray text = m_text.toUtf8();
    // The file exists and can be read, so the refusal comes from decoding it. The image provider
    // reports first, then the wrapper, which stays without a resource, and no message goes out.
    ASSERT_EQ(Run("b = OLK.Bitmap(0) b:Initialize('', 'TLocal', '" + text + "', false, false)"), QString());
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("ERROR C_TResourceImageProvider::GenerateTextureFromfiles() : ") + m_text +
                                      QStringLiteral(" is not a picture"),
                                  QStringLiteral("ERROR C_OLKBitmap::C_OLKBitmap() Create ressource fail ") + m_text}));
    EXPECT_EQ(Eval("b:GetID()"), "0");
    EXPECT_EQ(TakeAdded(), 0);

    const QString png = m_package.filePath(QStringLiteral("img/card.png"));
    // The same wrapper can be initialised again after a failure.
    ASSERT_EQ(Run("b:Initialize('', 'TLocal', '" + png.toUtf8() + "', true, true)"), QString());
    EXPECT_EQ(Log(), QStringList());
    const quint32 id = Eval("b:GetID()").toUInt();
    // Without a name the id comes from the shared range, which starts at kShared, instead of being
    // tied to a name.
    EXPECT_GE(id, kShared);
    EXPECT_EQ(Eval("b:GetType() .. ' ' .. b:GetLocation() .. ' ' .. b:GetWidth()"), "1 4 64");
    // Unlike a named picture, this one is announced, with exactly one message.
    EXPECT_EQ(TakeAdded(), 1);
    // The flags are the resource's.
    C_TResourceImage* picture = Picture(id);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->GetReducedCopies());
    EXPECT_TRUE(picture->GetSpriteFlag());
    // The mask was not switched off, so the alpha test still applies to this picture.
    EXPECT_FALSE(picture->GetNoMask());
}

TEST_F(Bitmap, CutOutsAndNineSlicesOfAnotherBitmap)
{
    // Both calls take x, y, width, height and a name; the nine-slice call adds its four borders at
    // the end.
    ASSERT_EQ(Run("b = OLK.Bitmap(0) b:Initialize('card', 'TPackage', 'img/card.png', false, false)"
                  " s = OLK.Bitmap(0) s:InitSubBitmap(b, 10, 5, 20, 10, 'sub')"
                  " p = OLK.Bitmap(0) p:InitPatch9Bitmap(b, 0, 0, 64, 32, 'p9', 4, 5, 6, 7)"),
              QString());
    EXPECT_EQ(Log(), QStringList());
    // section() skips the first three answers (id, type and location) and compares from the width
    // on. The size is the cut-out's own, 20 x 10, while the file name is that of the picture it
    // was cut from.
    EXPECT_EQ(Answers("s").section(QStringLiteral(", "), 3), QStringLiteral("20, 10, true, 10 5 20 10, -1 -1 -1 -1, [img/card.png]"));
    // A nine-slice counts as a cut-out even when its rectangle covers the whole picture, as 0 0 64
    // 32 does here.
    EXPECT_EQ(Answers("p").section(QStringLiteral(", "), 3), QStringLiteral("64, 32, true, 0 0 64 32, 4 5 6 7, [img/card.png]"));
    // A cut-out of a cut-out lies in the root at the sum of both offsets.
    ASSERT_EQ(Run("ss = OLK.Bitmap(0) ss:InitSubBitmap(s, 2, 3, 4, 5, '')"), QString());
    // 10 + 2 = 12 and 5 + 3 = 8; the width remains the inner cut-out's 4.
    EXPECT_EQ(Eval("(function(r) return r:GetX() .. ' ' .. r:GetY() .. ' ' .. r:GetWidth() end)(ss:GetSubrect())"), "12 8 4");

    // An object of another class, such as the Color, is treated like nil. The row with the taken
    // name "p9" gets two lines, the manager's and then the wrapper's, which is worded as for a
    // missing parent although b has its picture.
    const struct
    {
        const char* call;
        const char* line;
    } refusals[] = {
        {"s:InitSubBitmap(nil, 1, 1, 2, 2, 'x')", "ERROR C_OLKBitmap::InitSubBitmap() Bitmap NULL"},
        {"s:InitSubBitmap(OLK.Color(1, 2, 3, 4), 1, 1, 2, 2, 'x')", "ERROR C_OLKBitmap::InitSubBitmap() Bitmap NULL"},
        {"s:InitSubBitmap(OLK.Bitmap(0), 1, 1, 2, 2, 'sub2')", "ERROR C_OLKBitmap::InitSubBitmap() parent resource is NULL sub2"},
        {"s:InitSubBitmap(b, 1, 1, 2, 2, 'p9')",
         "ERROR C_TResourceManager::GetNewLocalID(p9) already exists\nERROR C_OLKBitmap::InitSubBitmap() parent resource is NULL p9"},
        {"p:InitPatch9Bitmap(nil, 0, 0, 1, 1, 'y', 1, 1, 1, 1)", "ERROR C_OLKBitmap::InitPatch9Bitmap() Bitmap NULL"},
        {"p:InitPatch9Bitmap(OLK.Bitmap(0), 0, 0, 1, 1, 'y', 1, 1, 1, 1)", "ERROR C_OLKBitmap::C_OLKBitmap() Create ressource fail"},
    };
    // Both wrappers are compared after every row, the one called as well as the one left alone.
    const QString sub = Answers("s");
    const QString patch = Answers("p");
    for (const auto& row : refusals) {
        ASSERT_EQ(Run(row.call), QString()) << row.call;
        EXPECT_EQ(Log().join(QLatin1Char('\n')), QString::fromUtf8(row.line)) << row.call;
        EXPECT_EQ(Answers("s"), sub) << row.call;
        EXPECT_EQ(Answers("p"), patch) << row.call;
    }
    // A font is no picture to cut.
    const quint32 font = m_resources->GetResourceByName(QStringLiteral("verdana_medium"))->GetID();
    // A Bitmap over a font's id is a real wrapper, so it passes the check for nil; the resource
    // manager is what turns the font down.
    ASSERT_EQ(Run("s:InitSubBitmap(OLK.Bitmap(" + QByteArray::number(font) + "), 1, 1, 2, 2, 'z')"), QString());
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("ERROR C_TResourceManager::CreateSubResource() > invalid ressource type to create sub ressource"),
                                  QStringLiteral("ERROR C_OLKBitmap::InitSubBitmap() parent resource is NULL z")}));
    EXPECT_EQ(Answers("s"), sub);
}

TEST_F(Bitmap, RoundingCutsTheCornersAndTheAlphaTestCanBeTurnedOff)
{
    // The last argument is the corner radius in pixels.
    ASSERT_EQ(Run("r = OLK.Bitmap(0) r:InitializeRound('r', 'TPackage', 'img/card.png', false, 8)"), QString());
    C_TResourceImage* picture = Picture(Eval("r:GetID()").toUInt());
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->GetSpriteFlag());
    C_TTexture* texture = picture->GetPixmap();
    ASSERT_NE(texture, nullptr);
    const QImage image = texture->toImage();
    // The file itself is opaque, so a transparent pixel can come only from the rounding.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(32, 16)), 255);
    // The rounding is a radius of 8 pixels: the corner's pixel (1, 1) lies outside it, the
    // edges' middles inside.
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    // The mirror of (1, 1) in the opposite corner. The arc's centre lies 8 pixels from both edges;
    // the middle of pixel (1, 1) is 6.5 away from it in each direction, about 9.2 in all, and so
    // beyond the radius.
    EXPECT_EQ(qAlpha(image.pixel(62, 30)), 0);
    EXPECT_EQ(qAlpha(image.pixel(32, 0)), 255);
    EXPECT_EQ(qAlpha(image.pixel(0, 16)), 255);

    // "sub" is cut from the card, and the alpha test is then switched off through the card's
    // wrapper alone.
    ASSERT_EQ(Run("b = OLK.Bitmap(0) b:Initialize('card', 'TPackage', 'img/card.png', false, false)"
                  " s = OLK.Bitmap(0) s:InitSubBitmap(b, 0, 0, 8, 8, 'sub')"),
              QString());
    C_TResourceImage* card = Picture(kCard);
    C_TResourceImage* sub = Picture(Eval("s:GetID()").toUInt());
    ASSERT_NE(card, nullptr);
    ASSERT_NE(sub, nullptr);
    // The mask has to be there first, or the null after DisableAlphaTest would prove nothing.
    EXPECT_NE(card->GetBitMask(), nullptr);
    ASSERT_EQ(Run("b:DisableAlphaTest()"), QString());
    EXPECT_EQ(card->GetBitMask(), nullptr);
    // Nothing was called on the cut-out, yet it has no mask either: switching off the root's alpha
    // test reaches its cut-outs.
    EXPECT_EQ(sub->GetBitMask(), nullptr);
}

TEST_F(Bitmap, OnAResourceOfAnotherKindThePictureReadersAnswerAsWithoutOne)
{
    const quint32 font = m_resources->GetResourceByName(QStringLiteral("verdana_medium"))->GetID();
    EXPECT_EQ(font, 412640149u);
    // The id and the type, 9, are the font's own. The rest is what a wrapper without resource
    // answers, and no script error is raised.
    EXPECT_EQ(Answers("OLK.Bitmap(" + QByteArray::number(font) + ")"),
              QString::number(font) + QStringLiteral(", 9, 0, 0, 0, false, nil, nil, []"));
    // Accepted without a script error, though a font has no picture mask to remove.
    ASSERT_EQ(Run("OLK.Bitmap(" + QByteArray::number(font) + "):DisableAlphaTest()"), QString());
    // The font still serves its texts.
    EXPECT_EQ(Eval("OLK.Font('verdana', 12):GetID()"), QString::number(font));
}

TEST_F(Bitmap, AWrapperLivesAndDiesWithItsResource)
{
    const quint32 id = LocalPicture(QStringLiteral("pic"), 8, 8);
    const QByteArray n = QByteArray::number(id);
    // The later wrapper is the resource's object; the sprite's getter gives it back.
    ASSERT_EQ(Run("a = OLK.Bitmap(" + n + ") sp = OLK.Sprite(0, false) sp:SetBitmap(a) b = OLK.Bitmap(" + n + ")"), QString());
    // rawptr compares the objects behind the script values. The sprite was given a but hands back
    // b: its getter goes through the resource to the wrapper attached last.
    EXPECT_EQ(Eval("OLK.rawptr(sp:GetBitmap()) == OLK.rawptr(b)"), "true");
    // Losing its place as the resource's object does not cut a off: it still reads the same
    // resource.
    EXPECT_EQ(Eval("a:GetID() .. ' ' .. b:GetID()"), QString::number(id) + QLatin1Char(' ') + QString::number(id));
    // Deleting the resource deletes its attached wrapper b, so a method on b raises a script
    // error. The replaced wrapper a is not deleted and turns neutral, with id 0.
    ASSERT_TRUE(m_resources->DeleteResource(id));
    // The replaced one stays usable and answers as without a resource; the attached one is gone.
    EXPECT_EQ(Eval("a:GetID()"), "0");
    EXPECT_EQ(Error("return b:GetID()"), "Invalid object for this method");
    EXPECT_EQ(Eval("sp:GetBitmap()"), "nil");
    // (The sprite names a resource that is gone: the manager says so, the wrappers do not.)
    EXPECT_EQ(Log(), QStringList{QStringLiteral("WARNING C_TResourceManager::GetResource() > invalid resource ID=") + QString::number(id)});

    // A wrapper of no resource becomes the new picture's object when it initialises, and
    // leaves the picture it wrapped before: deleting that one does not delete it.
    ASSERT_EQ(Run("c = OLK.Bitmap(0) c:Initialize('first', 'TPackage', 'img/card.png', false, false)"), QString());
    const quint32 first = Eval("c:GetID()").toUInt();
    ASSERT_NE(first, 0u);
    // The name differs because "first" is still taken: c leaves that picture, but the picture
    // itself stays with the manager.
    ASSERT_EQ(Run("c:Initialize('second', 'TPackage', 'img/card.png', false, false)"), QString());
    const quint32 second = Eval("c:GetID()").toUInt();
    ASSERT_NE(second, 0u);
    // The first picture no longer has an object, so deleting it below cannot take c along.
    EXPECT_EQ(m_resources->GetResource(first)->GetObject(), nullptr);
    ASSERT_TRUE(m_resources->DeleteResource(first));
    EXPECT_EQ(Eval("c:GetID()"), QString::number(second));
    ASSERT_TRUE(m_resources->DeleteResource(second));
    // c was tied to the second picture and ended with it, which shows that the link had really
    // moved.
    EXPECT_EQ(Error("return c:GetID()"), "Invalid object for this method");

    // A replaced wrapper that initialises again belongs to its new picture, not to the state.
    const quint32 third = LocalPicture(QStringLiteral("third"), 4, 4);
    const QByteArray t = QByteArray::number(third);
    // e replaces d on the third picture, then d takes a new one as its cut-out. If the state still
    // owned d after that, the collector would free an object its picture had already deleted.
    ASSERT_EQ(Run("d = OLK.Bitmap(" + t + ") e = OLK.Bitmap(" + t + ") d:InitSubBitmap(e, 0, 0, 2, 2, 'part')"), QString());
    const quint32 part = Eval("d:GetID()").toUInt();
    ASSERT_NE(part, 0u);
    ASSERT_TRUE(m_resources->DeleteResource(part));
    EXPECT_EQ(Error("return d:GetID()"), "Invalid object for this method");
    // e stayed attached to the third picture, so the end of the cut-out and of d does not touch
    // it.
    EXPECT_EQ(Eval("e:GetID()"), QString::number(third));
    EXPECT_EQ(Log(), QStringList());
}

// Drawn script values on every member of both wrappers, then the Parts' own bad inputs: the
// kit's texts or the Parts' lines and neutral results, never a crash, the stack as found.
TEST_F(Bitmap, BadArgumentsGetTheKitsTextsOrThePartsLines)
{
    // b stays a global of the script state: the drawn calls and the table's rows below both use
    // it.
    ASSERT_EQ(Run("b = OLK.Bitmap(0) b:Initialize('card', 'TPackage', 'img/card.png', false, false)"), QString());
    // The variable must name the source folder; without it the path starts at the root, and the
    // open below fails the case.
    const QString dir = qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/olk/scripts/");
    for (const char* fixture : {"kit_errors.lua", "classes_fuzz.lua"}) {
        QFile file(dir + QLatin1String(fixture));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << fixture;
        ASSERT_EQ(Run(file.readAll()), QString()) << fixture;
    }
    lua_State* L = State();
    // Measured after the scripts are loaded, so that the comparisons cover only the calls that
    // follow.
    const int top = lua_gettop(L);
    // Each function makes a fresh object for the drawn calls. About half of the Bitmaps wrap
    // nothing and half wrap the card, so members run with and without a resource; the Font sizes
    // include zero and negative ones.
    ASSERT_EQ(Run("unexpected, calls = classesFuzz({"
                  " Bitmap = function() return OLK.Bitmap(math.random(0, 1) == 0 and 0 or b:GetID()) end,"
                  " Font = function() return OLK.Font('verdana', math.random(-2, 100)) end,"
                  "}, nil, 20261228, 20)"),
              QString());
    EXPECT_EQ(Eval("unexpected"), QString());
    // Guards against an empty success: "unexpected" would be empty too if hardly any call had been
    // made.
    EXPECT_GT(Eval("calls").toInt(), 300);
    EXPECT_EQ(lua_gettop(L), top);
    // The drawn calls worked on other wrappers of the same card; b and its picture must have come
    // through unchanged.
    EXPECT_EQ(Eval("b:GetID() .. ' ' .. b:GetWidth()"), "409379395 64");
    // The lines the drawn calls caused are dropped, since each row below compares its own.
    Log();

    const QString longName(10000, QLatin1Char('n'));
    // The rows share one resource manager, so each picture needs a name of its own: a repeated one
    // would be refused as already existing.
    const struct
    {
        // Ids are unsigned with 32 bits, so -1 arrives as 4294967295 and is reported as unknown.
        // 2^53 + 1, not-a-number and a table end as 0 without a line, while a string of digits is
        // read as the number.
        QByteArray call;
        // Compared as text. Rows ending in "~= 0" ask only whether a resource was made, not which
        // id it got. Out-of-range geometry is accepted: borders of -1 and -5 are read back as
        // given.
        QString answer;
        // Holds only the lines that name a C_OLK class or GetResource(), because the check filters
        // the log for those. A location name with a zero byte behind it is not "TPackage", so that
        // row makes nothing and expects no line.
        QStringList lines;
    } rows[] = {
        {"OLK.Bitmap(-1):GetID()", "0", {QStringLiteral("WARNING C_TResourceManager::GetResource() > invalid resource ID=4294967295")}},
        {"OLK.Bitmap(2^53 + 1):GetID()", "0", {}},
        {"OLK.Bitmap(0/0):GetID()", "0", {}},
        {"OLK.Bitmap('409379395'):GetID()", "409379395", {}},
        {"OLK.Bitmap({}):GetID()", "0", {}},
        // One climb is accepted; what the resolved file gives is the resource model's.
        {"(function() local x = OLK.Bitmap(0) x:Initialize('dd', 'TPackage', '..', false, false) return x:GetID() ~= 0 end)()", "true", {}},
        {"(function() local x = OLK.Bitmap(0) x:Initialize('e', 'TPackage', '', false, false) return x:GetID() ~= 0 end)()", "true", {}},
        {"(function() local x = OLK.Bitmap(0) x:Initialize('abs', 'TPackage', '/etc/passwd', false, false) return x:GetType() end)()",
         "1", {}},
        {"(function() local x = OLK.Bitmap(0) x:Initialize('rc', 'TPackage', ':/x.png', false, false) return x:GetType() end)()",
         "1", {}},
        {"(function() local x = OLK.Bitmap(0) x:Initialize('', 'TLocal', '', false, false) return x:GetID() end)()", "0",
         {QStringLiteral("ERROR C_OLKBitmap::C_OLKBitmap() Create ressource fail ")}},
        {"(function() local x = OLK.Bitmap(0) x:Initialize('a\\0b', 'TPackage', 'img/card.png', false, false) return x:GetWidth() end)()",
         "64", {}},
        {"(function() local x = OLK.Bitmap(0) x:Initialize('\\255\\254', 'TPackage\\0', 'img/card.png', false, false) return x:GetID() end)()",
         "0", {}},
        {"(function() local x = OLK.Bitmap(0) x:Initialize('" + longName.toUtf8() + "', 'TPackage', 'img/card.png', 0/0, 1/0) return x:GetWidth() end)()",
         "64", {}},
        {"(function() local x = OLK.Bitmap(0) x:InitializeRound('rr', 'TPackage', 'img/card.png', false, 2^31) return x:GetWidth() end)()",
         "64", {}},
        {"(function() local x = OLK.Bitmap(0) x:InitSubBitmap(OLK.Font('verdana', 12), 0, 0, 1, 1, 'f') return x:GetID() end)()", "0",
         {QStringLiteral("ERROR C_OLKBitmap::InitSubBitmap() Bitmap NULL")}},
        {"(function() local x = OLK.Bitmap(0) x:InitSubBitmap(b, -1, -1, 2^31, -5, 'neg') return x:IsSubImage() end)()", "true", {}},
        {"(function() local x = OLK.Bitmap(0) x:InitPatch9Bitmap(b, 0, 0, 64, 32, 'p', -1, -5, 0/0, 1e300) "
         "local r = x:GetPatch9() return r:GetX() .. ' ' .. r:GetY() end)()",
         "-1 -5", {}},
        {"OLK.Font('verdana', 0/0):GetID()", "406182446", {}},
        {"OLK.Font('" + longName.toUtf8() + "', 12):GetID()", "0", {}},
        {"OLK.Font('verdana\\0', 12):GetID()", "0", {}},
        {"OLK.Font({}, {}):GetName()", "", {}},
    };
    for (const auto& row : rows) {
        // The call is cut to 200 characters in the failure text, as two rows carry the name of
        // 10000 letters.
        EXPECT_EQ(Eval(row.call), row.answer) << row.call.left(200).constData();
        // The resource model's own lines (loading, the image provider) are its business.
        EXPECT_EQ(Log().filter(QRegularExpression(QStringLiteral("C_OLK|GetResource\\(\\)"))), row.lines) << row.call.left(200).constData();
    }
    // The refused and odd calls must leave the Lua stack as deep as they found it, just like the
    // drawn ones.
    EXPECT_EQ(lua_gettop(L), top);
}
}  // namespace BitmapTest
