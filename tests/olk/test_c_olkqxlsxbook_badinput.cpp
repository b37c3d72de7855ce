// The workbook classes under drawn script values, in a running package: the kit's errors or
// the Part's neutral results, never a crash, the stack as high as found.
#include "c_olkqxlsxbook.h"
#include "c_tolkrendererworld.h"

#include <QFile>

namespace {
class C_TExcelBadInputTest : public C_TOLKRendererWorld
{
protected:
    static QString Fixture(const char* name)
    {
        QFile file(qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/olk/scripts/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read ") + QLatin1String(name);
        return Run(file.readAll());
    }
};
}  // namespace

TEST_F(C_TExcelBadInputTest, EveryMemberWithDrawnArgumentsRaisesOnlyTheKitsTexts)
{
    lua_State* L = PackageScript::State();
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(Fixture("kit_errors.lua"), QString());
    ASSERT_EQ(Fixture("classes_fuzz.lua"), QString());
    const int top = lua_gettop(L);
    ASSERT_EQ(Run("fuzzBook = OLK.ExcelBook(); fuzzBook:CreateBook('f.xlsx'); fuzzBook:AddSheet('S')"
                  " unexpected, calls = classesFuzz({"
                  " ExcelBook = function() return OLK.ExcelBook() end,"
                  " ExcelSheet = function() return fuzzBook:GetSheet(0) end,"
                  "}, nil, 20261228, 40)"),
              QString());
    EXPECT_EQ(Eval("unexpected"), QString());
    EXPECT_GT(Eval("calls").toInt(), 200);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(C_TExcelBadInputTest, PositionsNumbersAndPathsAtTheirEdges)
{
    ASSERT_EQ(Run("b = OLK.ExcelBook(); b:CreateBook('e.xlsx'); b:AddSheet('S'); s = b:GetSheet(0)"), QString());
    // Positions outside the sheet: false, or the neutral read.
    for (const char* position : {"-1, 0", "0, -1", "1048576, 0", "0, 16384", "2^31, 0", "0/0, 0", "1/0, 0", "-1/0, 0", "2^53 + 1, 0",
                                 "'x', 0", "{}, 0", "nil, 0"}) {
        SCOPED_TRACE(position);
        const QByteArray p(position);
        const QString written = Eval("s:WriteNum(" + p + ", 5)");
        const QString read = Eval("s:ReadStr(" + p + ")");
        // Values the kit converts to 0 address A1; the others are outside.
        EXPECT_TRUE(written == QStringLiteral("false") || written == QStringLiteral("true")) << written.toStdString();
        EXPECT_TRUE(read.isEmpty() || read == QStringLiteral("5")) << read.toStdString();
        EXPECT_EQ(Run("s:SetCellFormat(" + p + ", 3); s:setColWidth(" + p + "); s:setRowHeight(" + p + ")"), QString());
    }
    EXPECT_EQ(Eval("s:ReadBlank(1048575, 16383)"), QStringLiteral("true"));
    // Numbers that are no finite doubles stay writable and read back.
    for (const char* number : {"0/0", "1/0", "-1/0", "2^53 + 1", "-1e308", "'12'", "'abc'"}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(Eval(QByteArray("s:WriteNum(2, 2, ") + number + ")"), QStringLiteral("true"));
        (void)Eval("s:ReadNum(2, 2)");
    }
    // Texts: NUL bytes, invalid UTF-8, 10,000 characters.
    ASSERT_EQ(Run("long = string.rep('n', 10000)"), QString());
    EXPECT_EQ(Eval("s:WriteStr(3, 3, 'a\\0b'), s:WriteStr(4, 3, '\\255\\254'), s:WriteStr(5, 3, long)"), QStringLiteral("true"));
    EXPECT_EQ(Eval("#s:ReadStr(5, 3)"), QStringLiteral("10000"));
    ASSERT_EQ(Run("s:SetName(long); b:AddSheet(long); b:AddSheet('a\\0b'); s:SetName('')"), QString());
    EXPECT_EQ(Eval("s:GetName(), b:GetSheetCount()"), QStringLiteral("S"));
    // The name keeps its first 256 characters: with the date, more than a file name may hold.
    EXPECT_EQ(Eval("b:Save(long .. '.xlsx')"), QStringLiteral("false"));
    // Paths: at most one "..".
    for (const char* path : {"..", "...", "a/../b", "/etc/passwd", ":/QRCPackage/x.xlsx", "", "a\\0b.xlsx"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Eval(QByteArray("b:Load('") + path + "')"), QStringLiteral("false"));
    }
    EXPECT_EQ(Eval("b:GetSheetCount(), b:GetName(-1), b:GetName(2^31), b:GetSheet(0/0)"), QStringLiteral("0"));
    for (const char* index : {"-1", "2^31", "0/0", "1/0"}) EXPECT_EQ(Eval(QByteArray("b:GetName(") + index + ")"), QString()) << index;
}
