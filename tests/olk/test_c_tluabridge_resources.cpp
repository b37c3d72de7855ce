// The resource globals as a package's scripts call them: named and shared numbers by mode,
// the kind, location and path checks, fonts and bitmap options, cut-outs, coloured copies,
// sizes, deletion, stream snapshots and the shift of the shared numbers.
#include "c_titemglobalsworld.h"
#include "c_tresourcefont.h"
#include "c_tresourcestream.h"
#include "c_ttexture.h"
#include "tresourcetestfiles.h"

#include <QFont>

// Drives the resource functions of the Lua scripts from outside: a test hands a script line to
// Call(), compares the text of what it returned, then looks at the log lines and at the resource
// manager's state. The fixture adds two files to C_TItemGlobalsWorld, a real 64 x 32 PNG and a
// text under a .png name, with helpers for numbers, messages and pixels. Shared numbers are handed
// out in sequence and announced by a message; named resources get local numbers and no message.
// The static C_TLUABridge::s_globalMode decides whether an unnamed resource is accepted, so it is
// set before the call concerned. NextShared() has to be read before a creation uses the number up,
// and reading Log() empties it.
class ResourceGlobals : public C_TItemGlobalsWorld
{
protected:
    static constexpr quint32 kFirstLocal = C_TSynchCommonManager::kFirstLocalID;
    static constexpr quint32 kPic = 409906854;    // the local number of "pic"
    static constexpr quint32 kSnap = 420529347;   // the local number of "snap"

    // The base set-up comes first because the files, the log and the channel belong to it. The
    // last two steps drop what the set-up itself logged and sent, so a test starts with an empty
    // log and a message count of zero.
    void SetUp() override
    {
        C_TItemGlobalsWorld::SetUp();
        m_png = m_files.filePath(QStringLiteral("p64x32.png"));
        ASSERT_TRUE(ResourceTestFiles::Save(ResourceTestFiles::Filled(64, 32, QColor(10, 200, 30)), m_png, "PNG"));
        m_text = m_files.filePath(QStringLiteral("x.png"));
        ASSERT_TRUE(ResourceTestFiles::WriteBytes(m_text, "a text, not a picture"));
        Log();
        // m_addedBase is still 0 here, so AddedResources() returns the raw count, and storing it
        // makes the next reading 0.
        m_addedBase = AddedResources();
    }

    // The shared number the resource manager gives next.
    quint32 NextShared() const { return kFirstShared + (C_TSynchCommonManager::kItemUserDefined - m_resources->GetFreeItemIDs()); }
    // The ASK_ADD_RES messages channel 0 got since the set-up.
    int AddedResources() const
    {
        // Starting at minus the base gives the difference directly: 3 messages in the channel with
        // a base of 1 make 2. A test that wants to start counting again adds the current result to
        // m_addedBase.
        int count = -m_addedBase;
        for (S_TMessage* m : m_channel.m_sent)
            if (m->GetType() == S_TAskAddItem::kResourceType) ++count;
        return count;
    }
    // A script error line that is not one of the "SYSTEM > " family.
    static QString PlainScriptError(const QString& text, const QString& values)
    {
        return QStringLiteral("ERROR <SCRIPT> ") + text + Stack(values);
    }
    static QString Quoted(const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }
    // Text that is not a single number, such as an empty result or "64, 32", becomes 0, which no
    // created resource has. A failed call therefore shows up as a null picture in the check that
    // follows.
    static quint32 Number(const QString& result) { return quint32(result.toDouble()); }
    // A stream of the local user that has shown a picture of that colour.
    quint32 StreamWithPicture(const QColor& colour, int width = 8, int height = 4)
    {
        const quint32 id = ImageStream();
        auto* stream = dynamic_cast<C_TResourceStream*>(m_resources->GetResource(id));
        EXPECT_NE(stream, nullptr);
        if (stream) stream->SetFrame(ResourceTestFiles::Filled(width, height, colour));
        return id;
    }
    // Returns 0 for a missing picture or texture, which is also the value of a fully transparent
    // black pixel. Check Picture() as well where that difference matters.
    QRgb FirstPixel(quint32 id)
    {
        C_TResourceImage* picture = Picture(id);
        C_TTexture* texture = picture ? picture->GetPixmap() : nullptr;
        return texture ? texture->toImage().pixel(0, 0) : 0;
    }

    QString m_png;
    QString m_text;
    int m_addedBase = 0;
};

TEST_F(ResourceGlobals, AnUnnamedResourceIsRefusedOutsideTheGlobalModeAndSharedInIt)
{
    EXPECT_EQ(Call(QStringLiteral("TCreateResource('', 1, 'TPackage', 'a.png')")), QStringLiteral("0"));
    // The logged values start with a comma because the first argument, the name, is empty.
    EXPECT_EQ(ScriptErrors(), QStringList{PlainScriptError(QStringLiteral("No string id for local ressource "),
                                                           QStringLiteral(", 1, TPackage, a.png"))});
    EXPECT_EQ(AddedResources(), 0);

    C_TLUABridge::s_globalMode = true;
    // Read before the call, since the creation takes this number and moves the next one on.
    const quint32 expected = NextShared();
    EXPECT_EQ(Call(QStringLiteral("TCreateResource('', 1, 'TPackage', 'a.png')")), QString::number(expected));
    EXPECT_TRUE(m_resources->HasResource(expected));
    EXPECT_EQ(AddedResources(), 1);
    EXPECT_EQ(ScriptErrors(), QStringList());
}

TEST_F(ResourceGlobals, ANamedResourceIsFoundAgainOutsideTheGlobalModeOnlyWhileItExists)
{
    EXPECT_EQ(Call(QStringLiteral("TCreateResource('pic', 1, 'TPackage', 'a.png')")), QString::number(kPic));
    EXPECT_EQ(AddedResources(), 0) << "a named resource stays local";
    // Drops the lines of the first creation, so that the exact comparison below sees those of the
    // repeated call alone.
    Log();
    // The other arguments are not compared.
    EXPECT_EQ(Call(QStringLiteral("TCreateResource('pic', 2, 'TLocal', 'b.png')")), QString::number(kPic));
    EXPECT_EQ(Log(), QStringList{QStringLiteral("LOG1 SYSTEM > TCreateResource() Resource pic already created.")});

    // The global mode skips the lookup: the name is taken.
    C_TLUABridge::s_globalMode = true;
    EXPECT_EQ(Call(QStringLiteral("TCreateResource('pic', 1, 'TPackage', 'a.png')")), QStringLiteral("0"));
    // Kept in a variable because reading the log empties it and two lines are looked for. The
    // manager reports the taken name, then the global reports the 0 it got back.
    const QStringList lines = Log();
    EXPECT_TRUE(lines.contains(QStringLiteral("ERROR C_TResourceManager::GetNewLocalID(pic) already exists")));
    EXPECT_TRUE(lines.contains(ScriptError(QStringLiteral("TCreateResource() > ressourceID 0 : failed "),
                                           QStringLiteral("pic, 1, TPackage, a.png"))))
        << lines.join('\n').toStdString();

    // A deleted resource is not answered again: its name stays registered, so the new
    // creation fails instead of handing out a number without a resource.
    C_TLUABridge::s_globalMode = false;
    EXPECT_EQ(Call(QStringLiteral("TDeleteResource(%1)").arg(kPic)), QStringLiteral("true"));
    Log();
    EXPECT_EQ(Call(QStringLiteral("TCreateResource('pic', 1, 'TPackage', 'a.png')")), QStringLiteral("0"));
    // The missing "already created." line shows that the 0 came from a failed creation and not
    // from the lookup by name.
    EXPECT_TRUE(Containing(Log(), QStringLiteral("already created.")).isEmpty());
}

TEST_F(ResourceGlobals, KindsLocationsAndPathsAreCheckedInTheirOrder)
{
    struct S_TCase
    {
        const char* call;
        // The two kinds of refusal differ: an unknown kind or location returns nothing at all,
        // while a forbidden path or a failed creation returns 0.
        const char* result;
        const char* line;  // the one line the call writes, "" for none
    };
    // Kind 7 passes the kind check and fails only when the resource is made, hence its 0. A kind
    // of 0/0 is read as 0, and a location that is no string is logged as empty. The path rule
    // counts "..": one is accepted, two are refused, even inside a file name as in a..b..c.png.
    const S_TCase cases[] = {
        {"TCreateResource('k8', 8, 'TPackage', 'a.png')", "",
         "ERROR <SCRIPT> SYSTEM > TCreateResource() > unknow resource type=8"},
        {"TCreateResource('k9', 9, 'TPackage', 'a.png')", "",
         "ERROR <SCRIPT> SYSTEM > TCreateResource() > unknow resource type=9"},
        {"TCreateResource('k0', 0, 'TPackage', 'a.png')", "",
         "ERROR <SCRIPT> SYSTEM > TCreateResource() > unknow resource type=0"},
        {"TCreateResource('kn', 0/0, 'TPackage', 'a.png')", "",
         "ERROR <SCRIPT> SYSTEM > TCreateResource() > unknow resource type=0"},
        {"TCreateResource('k7', 7, 'TPackage', 'a.html')", "0",
         "ERROR <SCRIPT> SYSTEM > TCreateResource() > ressourceID 0 : failed "},
        {"TCreateResource('lc', 1, 'tpackage', 'a.png')", "",
         "ERROR <SCRIPT> SYSTEM > TCreateResource() > unknow resource location=tpackage"},
        {"TCreateResource('nl', 1, 5, 'a.png')", "", "ERROR <SCRIPT> SYSTEM > TCreateResource() > unknow resource location="},
        // The kind is checked before the location, the location before the path.
        {"TCreateResource('ord', 8, 'nowhere', '../../a.png')", "",
         "ERROR <SCRIPT> SYSTEM > TCreateResource() > unknow resource type=8"},
        {"TCreateResource('up1', 1, 'TPackage', '../a.png')", "", ""},
        {"TCreateResource('up2', 1, 'TPackage', '../../a.png')", "0", "ERROR SYSTEM > TCreateResource() ../../a.png forbidden"},
        {"TCreateResource('up3', 1, 'TPackage', 'a..b..c.png')", "0", "ERROR SYSTEM > TCreateResource() a..b..c.png forbidden"},
        {"TCreateResource('up4', 1, 'TLocal', '/tmp/../../etc/passwd')", "0",
         "ERROR SYSTEM > TCreateResource() /tmp/../../etc/passwd forbidden"},
    };
    for (const S_TCase& test : cases) {
        const QString result = Call(QLatin1String(test.call));
        const QStringList lines = Log();
        // The accepted row returns a number that the table does not hold, so it is checked against
        // the start of the local range and skips the comparison below.
        if (QLatin1String(test.call).contains(QLatin1String("'up1'"))) {
            EXPECT_GE(Number(result), kFirstLocal) << "accepted: " << result.toStdString();
            EXPECT_TRUE(ScriptErrors().isEmpty());
            continue;
        }
        EXPECT_EQ(result, QLatin1String(test.result)) << test.call;
        // Lines are matched by their beginning because the script errors go on with the argument
        // values. Lines from elsewhere, such as the resource manager's, are left out by the second
        // condition, and exactly one must remain.
        QStringList starting;
        for (const QString& line : lines)
            if (line.startsWith(QLatin1String(test.line)) && (line.contains(QStringLiteral("SYSTEM > TCreateResource()"))))
                starting << line;
        EXPECT_EQ(starting.size(), 1) << test.call << "\n" << lines.join('\n').toStdString();
    }
}

TEST_F(ResourceGlobals, FontsAndBitmapsGetTheirOptionsAndDefaults)
{
    // For kind 2 the fourth argument is the family name instead of a path. Without further
    // arguments the font is not bold and has point size 1.
    const quint32 f = Number(Call(QStringLiteral("TCreateResource('f', 2, 'TPackage', 'Arial')")));
    auto* font = dynamic_cast<C_TResourceFont*>(m_resources->GetResource(f));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFamily(), QStringLiteral("Arial"));
    EXPECT_EQ(font->GetPointSize(), 1);
    ASSERT_NE(font->GetFont(), nullptr);
    EXPECT_FALSE(font->GetFont()->bold());

    // The fifth argument turns bold on and the seventh is the point size.
    const quint32 f2 = Number(Call(QStringLiteral("TCreateResource('f2', 2, 'TPackage', 'Arial', true, false, 24)")));
    auto* bold = dynamic_cast<C_TResourceFont*>(m_resources->GetResource(f2));
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->GetPointSize(), 24);
    ASSERT_NE(bold->GetFont(), nullptr);
    EXPECT_TRUE(bold->GetFont()->bold());

    // Without options a bitmap makes reduced copies, keeps its mask, is no sprite and has square
    // corners. These defaults are what a script with four arguments relies on.
    const quint32 b = Number(Call(QStringLiteral("TCreateResource('b', 1, 'TLocal', %1)").arg(Quoted(m_png))));
    C_TResourceImage* plain = Picture(b);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->GetReducedCopies());
    EXPECT_FALSE(plain->GetNoMask());
    EXPECT_FALSE(plain->GetSpriteFlag());
    EXPECT_EQ(plain->GetCornerRounding(), 0);

    // The values are chosen to differ from each default. The 0 counts as true, since in Lua only
    // nil and false are false, so both the no-mask and the sprite flag end up set.
    const quint32 b2 = Number(Call(QStringLiteral("TCreateResource('b2', 1, 'TLocal', %1, false, true, 0, 6)").arg(Quoted(m_png))));
    C_TResourceImage* options = Picture(b2);
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(options->GetReducedCopies());
    EXPECT_TRUE(options->GetNoMask());
    EXPECT_TRUE(options->GetSpriteFlag());
    EXPECT_EQ(options->GetCornerRounding(), 6);
    EXPECT_EQ(ScriptErrors(), QStringList());
}

TEST_F(ResourceGlobals, AnUnnamedLocalBitmapMustReadAsAPicture)
{
    C_TLUABridge::s_globalMode = true;
    // The number and the resource count are taken before the refused calls, to show afterwards
    // that these left both unchanged.
    const quint32 next = NextShared();
    const int resources = m_resources->GetResourceCount();
    // A text with a .png name, a missing file and a folder: the content has to read as a picture,
    // the extension is not enough.
    for (const QString& path : {m_text, m_files.filePath(QStringLiteral("missing.png")), m_files.path()}) {
        EXPECT_EQ(Call(QStringLiteral("TCreateResource('', 1, 'TLocal', %1)").arg(Quoted(path))), QStringLiteral("0"));
        EXPECT_EQ(Log(), QStringList{QStringLiteral("ERROR SYSTEM > TCreateResource() ") + path +
                                     QStringLiteral(" is not a picture")});
    }
    // A NUL cuts no check short.
    EXPECT_EQ(Call(QStringLiteral("TCreateResource('', 1, 'TLocal', %1 .. '\\0.png')").arg(Quoted(m_png))), QStringLiteral("0"));
    // Cut at the NUL, the path would be that of the real PNG and would pass. The refusal shows
    // that the check sees the whole string.
    EXPECT_EQ(Containing(Log(), QStringLiteral(" is not a picture")).size(), 1);
    EXPECT_EQ(AddedResources(), 0);
    EXPECT_EQ(m_resources->GetResourceCount(), resources) << "no resource made";
    EXPECT_EQ(NextShared(), next) << "no shared number spent";

    // A named one stays on this machine and is not checked here.
    EXPECT_NE(Call(QStringLiteral("TCreateResource('t', 1, 'TLocal', %1)").arg(Quoted(m_text))), QStringLiteral("0"));
    // The picture is shared.
    EXPECT_EQ(Call(QStringLiteral("TCreateResource('', 1, 'TLocal', %1)").arg(Quoted(m_png))), QString::number(next));
    // The shared picture got the number read at the start, so neither the refused calls nor the
    // named resource in between used one up.
    EXPECT_EQ(AddedResources(), 1);
}

TEST_F(ResourceGlobals, ACutOutKeepsItsFourExtraValuesOnlyWithExactlyTenArguments)
{
    const quint32 source = LocalPicture(QStringLiteral("src"), 64, 32);
    struct S_TCase
    {
        const char* name;
        const char* tail;
        // The expected values go through quint16 before the comparison, so -1 stands for 65535,
        // the value of a border that was not given.
        int e1, e2, e3, e4;  // kept as 16-bit values
    };
    // The tail follows six fixed arguments, so four more make the ten that count. With 9 or 11
    // arguments the extra values are dropped together, not used in part. The nil row does pass
    // ten, but a nil as the first extra value also leaves all four unset.
    const S_TCase cases[] = {
        {"c10", ", 1, 2, 3, 4", 1, 2, 3, 4},
        {"c9", ", 1, 2, 3", -1, -1, -1, -1},
        {"c7nil", ", nil, 2, 3, 4", -1, -1, -1, -1},
        {"c6", "", -1, -1, -1, -1},
        {"c11", ", 1, 2, 3, 4, 5", -1, -1, -1, -1},
    };
    for (const S_TCase& test : cases) {
        const QString result =
            Call(QStringLiteral("TCreateSubResource('%1', %2, 4, 5, 16, 8%3)").arg(QLatin1String(test.name)).arg(source).arg(QLatin1String(test.tail)));
        C_TResourceImage* cut = Picture(Number(result));
        ASSERT_NE(cut, nullptr) << test.name << " " << result.toStdString();
        // The cut-out refers to the source picture itself as its parent, which is why the same
        // pointer is expected.
        EXPECT_EQ(cut->GetParent(), Picture(source));
        EXPECT_EQ(QList<int>({cut->GetX(), cut->GetY(), cut->GetWidth(), cut->GetHeight()}), QList<int>({4, 5, 16, 8}));
        EXPECT_EQ(QList<int>({cut->GetBorder1(), cut->GetBorder2(), cut->GetBorder3(), cut->GetBorder4()}),
                  QList<int>({quint16(test.e1), quint16(test.e2), quint16(test.e3), quint16(test.e4)}))
            << test.name;
    }
    EXPECT_EQ(ScriptErrors(), QStringList());

    // Unnamed: refused outside the global mode, shared in it.
    EXPECT_EQ(Call(QStringLiteral("TCreateSubResource('', %1, 0, 0, 2, 2)").arg(source)), QStringLiteral("0"));
    // This refusal returns 0, unlike a bad source, which gives no result.
    EXPECT_EQ(ScriptErrors(), QStringList{PlainScriptError(QStringLiteral("No string id for local subressource "),
                                                           QStringLiteral(", %1, 0, 0, 2, 2").arg(StackNumber(source)))});
    C_TLUABridge::s_globalMode = true;
    const quint32 next = NextShared();
    EXPECT_EQ(Call(QStringLiteral("TCreateSubResource('', %1, 0, 0, 2, 2)").arg(source)), QString::number(next));
    EXPECT_EQ(AddedResources(), 1);
}

TEST_F(ResourceGlobals, ABadSourceGivesTheGlobalsOwnLinesAndNoResult)
{
    const quint32 font = Font(QStringLiteral("ft"), QStringLiteral("Arial"));
    // A number in the local range, far above those this test makes, so that the lookup finds
    // nothing there.
    const quint32 unknown = kFirstLocal + 0x00FFFFFF;
    struct S_TCase
    {
        QString call;
        QString line;
    };
    // The rows follow the stages a call passes: a source number of 0, a number without a resource,
    // then a resource of the wrong kind. A font is found by the lookup, so the two creating calls
    // fail one step later, with a new number of 0, and the size call reports that a font has no
    // size.
    const QList<S_TCase> cases = {
        {QStringLiteral("TCreateSubResource('s', 0, 0, 0, 1, 1)"),
         ScriptError(QStringLiteral("TCreateSubResource() > resource ID  = 0"), QStringLiteral("s, 0, 0, 0, 1, 1"))},
        {QStringLiteral("TCreateSubResource('s', %1, 0, 0, 1, 1)").arg(unknown),
         ScriptError(QStringLiteral("TCreateSubResource() > resource NULL"), QStringLiteral("s, %1, 0, 0, 1, 1").arg(StackNumber(unknown)))},
        {QStringLiteral("TCreateSubResource('s', %1, 0, 0, 1, 1)").arg(font),
         ScriptError(QStringLiteral("TCreateSubResource() > new Resource ID  = 0"), QStringLiteral("s, %1, 0, 0, 1, 1").arg(StackNumber(font)))},
        {QStringLiteral("TCreateColoredResource('c', 0, '#ff0000')"),
         ScriptError(QStringLiteral("TCreateColoredResource() > resource ID  = 0"), QStringLiteral("c, 0, #ff0000"))},
        {QStringLiteral("TCreateColoredResource('c', %1, '#ff0000')").arg(unknown),
         ScriptError(QStringLiteral("TCreateColoredResource() > resource NULL"), QStringLiteral("c, %1, #ff0000").arg(StackNumber(unknown)))},
        {QStringLiteral("TCreateColoredResource('c', %1, '#ff0000')").arg(font),
         ScriptError(QStringLiteral("TCreateColoredResource() > new Resource ID  = 0"), QStringLiteral("c, %1, #ff0000").arg(StackNumber(font)))},
        {QStringLiteral("TGetResourceSize(0)"), ScriptError(QStringLiteral("TGetResourceSize() > resource ID  = 0"), QStringLiteral("0"))},
        {QStringLiteral("TGetResourceSize(%1)").arg(unknown),
         ScriptError(QStringLiteral("TGetResourceSize() > resource NULL"), StackNumber(unknown))},
        {QStringLiteral("TGetResourceSize(%1)").arg(font),
         ScriptError(QStringLiteral("TGetResourceSize() > resource has no size (not bitamp) "), StackNumber(font))},
        {QStringLiteral("TDeleteResource(0)"), ScriptError(QStringLiteral("TDeleteResource() > resource ID  = 0"), QStringLiteral("0"))},
    };
    for (const S_TCase& test : cases) {
        EXPECT_EQ(Call(test.call), QString()) << test.call.toStdString();
        // The comparison with a one-element list also shows that a call stops at its first failure
        // and does not report the later stages.
        EXPECT_EQ(ScriptErrors(), QStringList{test.line}) << test.call.toStdString();
    }
}

TEST_F(ResourceGlobals, AColouredCopyNeedsANameInEveryModeAndSurvivesAColourThatDoesNotRead)
{
    const quint32 source = LocalPicture(QStringLiteral("src"), 4, 4, QColor(255, 255, 255));
    // The global mode makes no difference here: a coloured copy without a name is refused in both,
    // whereas an unnamed bitmap or cut-out is accepted in the global one.
    for (bool global : {false, true}) {
        C_TLUABridge::s_globalMode = global;
        EXPECT_EQ(Call(QStringLiteral("TCreateColoredResource('', %1, '#ff0000')").arg(source)), QStringLiteral("0"));
        EXPECT_EQ(ScriptErrors(), QStringList{PlainScriptError(QStringLiteral("No string id for local colored ressource "),
                                                               QStringLiteral(", %1, #ff0000").arg(StackNumber(source)))});
    }
    C_TLUABridge::s_globalMode = false;
    const quint32 red = Number(Call(QStringLiteral("TCreateColoredResource('red', %1, '#ff0000')").arg(source)));
    ASSERT_NE(Picture(red), nullptr);
    EXPECT_EQ(qRed(FirstPixel(red)), 255);
    // The source is white, with green at 255, so a green of 0 shows that the colour was applied.
    EXPECT_EQ(qGreen(FirstPixel(red)), 0);
    for (const char* colour : {"#12", "", "notacolour"}) {
        // The hash of the colour text gives each copy a name of its own, because a name already
        // taken would make the creation fail for another reason.
        const QString result =
            Call(QStringLiteral("TCreateColoredResource('bad%1', %2, '%3', true)").arg(qHash(QLatin1String(colour))).arg(source).arg(QLatin1String(colour)));
        EXPECT_FALSE(result.startsWith(QStringLiteral("error"))) << colour;
        // Reading a pixel makes the texture get used, which is where a bad colour could still do
        // harm. The value is not compared, and a result of 0 leads to the null picture that
        // FirstPixel() handles.
        FirstPixel(Number(result));
    }
    EXPECT_EQ(AddedResources(), 0) << "coloured copies stay local";
}

TEST_F(ResourceGlobals, SizesAndDeletion)
{
    const quint32 b = Number(Call(QStringLiteral("TCreateResource('png', 1, 'TLocal', %1)").arg(Quoted(m_png))));
    EXPECT_EQ(Call(QStringLiteral("TGetResourceSize(%1)").arg(b)), QStringLiteral("64, 32"));
    // An unknown number other than 0 answers false with a warning from the manager. The number 0
    // is a script error without a result instead.
    EXPECT_EQ(Call(QStringLiteral("TDeleteResource(%1)").arg(kFirstLocal + 0x00FFFFFF)), QStringLiteral("false"));
    EXPECT_TRUE(Log().contains(QStringLiteral("WARNING C_TResourceManager::DeleteResource() > invalid resource ID=%1").arg(kFirstLocal + 0x00FFFFFF)));
    EXPECT_EQ(Call(QStringLiteral("TDeleteResource(%1)").arg(b)), QStringLiteral("true"));
    EXPECT_FALSE(m_resources->HasResource(b));
    EXPECT_EQ(Call(QStringLiteral("TDeleteResource(%1)").arg(b)), QStringLiteral("false"));
    // A deleted number is treated like one that was never given: the size call returns nothing.
    EXPECT_EQ(Call(QStringLiteral("TGetResourceSize(%1)").arg(b)), QString());
}

TEST_F(ResourceGlobals, ASnapshotIsTakenOnlyFromAStreamWithAPicture)
{
    const quint32 bitmap = LocalPicture(QStringLiteral("bmp"), 4, 4);
    const quint32 empty = ImageStream();
    for (const QString& call : {QStringLiteral("TTakeResourceSnapshot(%1)").arg(bitmap),
                                QStringLiteral("TTakeResourceSnapshot(%1, false, 'snap')").arg(empty),
                                QStringLiteral("TTakeResourceSnapshot(0)"), QStringLiteral("TTakeResourceSnapshot('x')"),
                                QStringLiteral("TTakeResourceSnapshot(%1)").arg(kFirstLocal + 0x00FFFFFF)})
        EXPECT_EQ(Call(call), QStringLiteral("0")) << call.toStdString();
    // The refused call with the name 'snap' must leave nothing behind, as the first successful
    // snapshot below expects to get that name and its number.
    EXPECT_FALSE(m_resources->HasResource(kSnap));

    const quint32 stream = StreamWithPicture(QColor(200, 100, 50));
    // Moves the base up to the current count, so that messages sent while the streams were made do
    // not count against the snapshots.
    m_addedBase += AddedResources();
    EXPECT_EQ(Call(QStringLiteral("TTakeResourceSnapshot(%1, false, 'snap')").arg(stream)), QString::number(kSnap));
    EXPECT_EQ(qRed(FirstPixel(kSnap)), 200);
    EXPECT_TRUE(Log().contains(QStringLiteral("LOG1 TTakeResourceSnapshot() OK")));
    // A snapshot under a taken name does not fail, unlike TCreateResource() in the global mode: it
    // gets another name and number, and the first picture stays.
    const quint32 second = Number(Call(QStringLiteral("TTakeResourceSnapshot(%1, false, 'snap')").arg(stream)));
    EXPECT_NE(second, kSnap);
    QStringList named;
    // The new name is the old one with a digit added. Which digit is left open, so all ten are
    // tried and exactly one must exist.
    for (int digit = 0; digit < 10; ++digit) {
        const QString name = QStringLiteral("snap%1").arg(digit);
        if (m_resources->GetResourceByName(name)) named << name;
    }
    // This has to stop the test on failure, because first() on an empty list is undefined.
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(m_resources->FindLocalID(named.first()), second);
    EXPECT_NE(Picture(second), nullptr);

    // Grey: v = int(0.299 r + 0.587 g + 0.114 b), opaque.
    const quint32 grey = Number(Call(QStringLiteral("TTakeResourceSnapshot(%1, true, 'grey')").arg(stream)));
    // For the stream's colour (200, 100, 50) the sum is 59.8 + 58.7 + 5.7 = 124.2, cut to 124 in
    // all three channels.
    EXPECT_EQ(FirstPixel(grey), qRgba(124, 124, 124, 255));
    EXPECT_EQ(AddedResources(), 0) << "named snapshots stay local";
}

TEST_F(ResourceGlobals, AnUnnamedSnapshotIsASharedPicture)
{
    const quint32 stream = StreamWithPicture(QColor(20, 40, 60), 64, 48);
    m_addedBase += AddedResources();
    const quint32 next = NextShared();
    EXPECT_EQ(Call(QStringLiteral("TTakeResourceSnapshot(%1)").arg(stream)), QString::number(next));
    EXPECT_TRUE(Log().contains(QStringLiteral("LOG1 TTakeResourceSnapshot() OK")));
    EXPECT_TRUE(m_resources->HasResource(next));
    // The number is a shared one although the location is TLocal: the number range and the
    // location are separate properties.
    EXPECT_EQ(m_resources->GetLocation(next), I_TResource::TLocal);
    EXPECT_EQ(AddedResources(), 1);
}

TEST_F(ResourceGlobals, TheSharedNumbersShiftByAPositiveCountInsideTheBlock)
{
    // Switched on so that a line for the call itself would appear in the log if the global wrote
    // one.
    C_TLUABridge::s_scriptDebugMode = true;
    struct S_TCase
    {
        const char* call;
        quint32 shift;
    };
    // No argument and two arguments both shift by 1, so the 5 of the two-argument row is ignored.
    // Negative, nil, NaN and infinite counts shift by 0, fractions are cut, and a numeric string
    // is converted.
    const S_TCase cases[] = {
        {"TMigrateShiftGlobalResource(3)", 3},    {"TMigrateShiftGlobalResource(0)", 0},
        {"TMigrateShiftGlobalResource(-2)", 0},   {"TMigrateShiftGlobalResource()", 1},
        {"TMigrateShiftGlobalResource(5, 9)", 1}, {"TMigrateShiftGlobalResource(nil)", 0},
        {"TMigrateShiftGlobalResource(0/0)", 0},  {"TMigrateShiftGlobalResource(1/0)", 0},
        {"TMigrateShiftGlobalResource(2.9)", 2},  {"TMigrateShiftGlobalResource('4')", 4},
    };
    for (const S_TCase& test : cases) {
        // Read again for each row, because the shifts add up: after the last row the next number
        // has moved by 3 + 1 + 1 + 2 + 4 = 11.
        const quint32 before = NextShared();
        EXPECT_EQ(Call(QLatin1String(test.call)), QString()) << test.call;
        EXPECT_EQ(NextShared(), before + test.shift) << test.call;
        EXPECT_EQ(Log(), QStringList()) << "neither a call line nor an error: " << test.call;
    }

    // The next unnamed resource takes the shifted number.
    C_TLUABridge::s_scriptDebugMode = false;
    C_TLUABridge::s_globalMode = true;
    const quint32 before = NextShared();
    Call(QStringLiteral("TMigrateShiftGlobalResource(3)"));
    EXPECT_EQ(Call(QStringLiteral("TCreateResource('', 1, 'TPackage', 'a.png')")), QString::number(before + 3));

    // Past the block the numbers would be the next user's.
    const quint32 free = m_resources->GetFreeItemIDs();
    for (const QString& count : {QString::number(free), QStringLiteral("1000000000")}) {
        // A refused shift is not shortened to what would fit; the next number stays exactly where
        // it was.
        const quint32 kept = NextShared();
        Call(QStringLiteral("TMigrateShiftGlobalResource(%1)").arg(count));
        EXPECT_EQ(NextShared(), kept);
        EXPECT_EQ(Log(), QStringList{QStringLiteral("ERROR SYSTEM > TMigrateShiftGlobalResource() > count too large ") + count});
    }
    // Up to the block's last number.
    Call(QStringLiteral("TMigrateShiftGlobalResource(%1)").arg(free - 1));
    EXPECT_EQ(m_resources->GetFreeItemIDs(), 1u);
    EXPECT_EQ(NextShared(), kFirstShared + C_TSynchCommonManager::kItemUserDefined - 1);
}

TEST_F(ResourceGlobals, OddArgumentsGiveTheGlobalsOwnAnswersAndTheScriptGoesOn)
{
    const quint32 source = LocalPicture(QStringLiteral("src"), 16, 16);
    const quint32 stream = StreamWithPicture(QColor(1, 2, 3));
    // The header claims 60000 x 60000 pixels, which at 4 bytes each would take 14.4 billion bytes
    // if memory were reserved on its word.
    const QString crafted = m_files.filePath(QStringLiteral("huge.png"));
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(crafted, ResourceTestFiles::CraftedPngHeader(60000, 60000)));
    // These Lua globals are used by the calls below: a string of a million characters, one with a
    // NUL inside, one that is not valid UTF-8, and a function where a value is expected.
    ASSERT_EQ(Run(QStringLiteral("big = string.rep('x', 1000000); nul = 'a\\0b'; bad = '\\255\\254'; f = function() end")),
              QString());
    const QString calls[] = {
        QStringLiteral("TCreateResource(big, 1, 'TPackage', 'a.png')"),
        QStringLiteral("TCreateResource(nul, 1, 'TPackage', nul)"),
        QStringLiteral("TCreateResource(bad, 2, 'TPackage', bad)"),
        QStringLiteral("TCreateResource({}, f, {}, f)"),
        QStringLiteral("TCreateResource('inf', 1/0, 'TPackage', 'a.png')"),
        QStringLiteral("TCreateResource('big53', 2^53, 'TPackage', 'a.png')"),
        QStringLiteral("TCreateResource('path', 1, 'TPackage', big)"),
        QStringLiteral("TCreateResource('neg', 1, 'TPackage', 'a.png', nil, nil, -1/0, 0/0)"),
        QStringLiteral("TCreateResource('huge', 1, 'TLocal', '%1')").arg(crafted),
        QStringLiteral("TCreateSubResource('s1', 2^53, 0, 0, 1, 1)"),
        QStringLiteral("TCreateSubResource('s2', %1, -5, -5, -10, 0)").arg(source),
        QStringLiteral("TCreateSubResource('s3', %1, 2^31, 1/0, 0/0, -2^31, 2^53, {}, f, 'x')").arg(source),
        QStringLiteral("TCreateColoredResource('c1', %1, {}, f)").arg(source),
        QStringLiteral("TCreateColoredResource(nul, %1, bad)").arg(source),
        QStringLiteral("TGetResourceSize(0/0)"),
        QStringLiteral("TGetResourceSize(-1)"),
        QStringLiteral("TDeleteResource(1/0)"),
        QStringLiteral("TDeleteResource({})"),
        QStringLiteral("TTakeResourceSnapshot(%1, {}, big)").arg(stream),
        QStringLiteral("TTakeResourceSnapshot(%1, f, nul)").arg(stream),
        QStringLiteral("TTakeResourceSnapshot(f, f, f)"),
        QStringLiteral("TMigrateShiftGlobalResource(2^53)"),
        QStringLiteral("TMigrateShiftGlobalResource(-2^31)"),
        QStringLiteral("TMigrateShiftGlobalResource({})"),
    };
    // The results are not fixed here, since many answers are acceptable. What counts is that no
    // call raises a Lua error and that the statement after it still runs.
    for (const QString& call : calls) {
        const QString result = Call(call);
        EXPECT_FALSE(result.startsWith(QStringLiteral("error:"))) << call.toStdString() << ": " << result.toStdString();
        // The call runs a second time, so the rows that create something under a name also meet
        // that name already in use.
        EXPECT_EQ(Run(call + QStringLiteral("; after = true")), QString()) << call.toStdString();
        EXPECT_EQ(Call(QStringLiteral("after")), QStringLiteral("true"));
        // Cleared so that the next row cannot pass on the value left by this one.
        Run(QStringLiteral("after = nil"));
    }
    // The crafted header gives its size without a picture behind it.
    const quint32 huge = m_resources->FindLocalID(QStringLiteral("huge"));
    ASSERT_NE(huge, 0u);
    EXPECT_FALSE(Call(QStringLiteral("TGetResourceSize(%1)").arg(huge)).startsWith(QStringLiteral("error")));
    Log();
}
