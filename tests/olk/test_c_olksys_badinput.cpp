// Bad script arguments to every Sys function and Editor method, in the document world: each
// gets the kit's conversion or error text, or the function's own line and neutral result, and
// nothing crashes (the sanitizer twin runs the same table).
#include "c_tdocworld.h"

#include "c_tpackage.h"
#include "i_tpackagemanager.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {
// Values a script may hand over in place of the expected one.
const char* const kValues[] = {"nil",
                               "true",
                               "0/0",
                               "math.huge",
                               "-math.huge",
                               "2^53 + 1",
                               "-1",
                               "-2^63",
                               "1e300",
                               "2^31",
                               "'12'",
                               "'\\255\\254'",
                               "'a\\0b'",
                               "string.rep('x', 10000)",
                               "{}",
                               "OLK.Color(1, 2, 3, 4)",
                               "OLK.StringList()",
                               "'..'",
                               "'...'",
                               "'a/../b'",
                               "'/etc/passwd'",
                               "':/QRCPackage/DocFixture/img/card.png'",
                               "''"};

// Every bound name with its argument count; the value under test goes in each place in turn,
// the others get a plain value of their kind.
const struct
{
    const char* call;
    int arguments;
    const char* plain;  // the arguments a correct call passes
} kCalls[] = {{"OLK.Sys.Debug", 3, "'g', 'n', 'v'"},
              {"OLK.Sys.Log", 1, "'t'"},
              {"OLK.Sys.Err", 1, "'t'"},
              {"OLK.Sys.Warning", 1, "'t'"},
              {"OLK.Sys.Usage", 2, "'k', 'v'"},
              {"OLK.Sys.New", 3, "'Sprite', false, ''"},
              {"OLK.Sys.Delete", 1, "nil"},
              {"OLK.Sys.Request", 5, "'http://127.0.0.1:1/', 'get', OLK.StringList(), OLK.StringList(), ''"},
              {"OLK.Sys.FileExists", 1, "'img/card.png'"},
              {"OLK.Sys.NewDocument", 5, "'docs/a.pdf', 1, 2, 3, 4"},
              {"OLK.Sys.Upper", 1, "'a'"},
              {"OLK.Sys.DeployTxt", 1, "'txt/crlf.txt'"},
              {"OLK.Sys.ConfigureVideoSource", 1, "1"},
              {"OLK.Sys.nbDayInMonth", 2, "2, 2024"},
              {"e:AddDeployment", 1, "'A'"},
              {"e:RemoveDeployment", 1, "1"},
              {"e:SavePackageToFile", 2, "1, 't'"},
              {"e:LoadPackageFromFile", 1, "1"}};

QStringList Split(const char* plain)
{
    // The plain arguments hold no comma inside a value.
    QStringList parts = QString::fromLatin1(plain).split(QStringLiteral(", "));
    return parts;
}

class OLKSysBadInput : public C_TDocWorld
{
};

TEST_F(OLKSysBadInput, EveryArgumentPlaceTakesEveryValue)
{
    ASSERT_EQ(Run("e = OLK.Editor() e:AddDeployment('A')"), QString());
    lua_State* L = State();
    const int top = lua_gettop(L);
    static const QRegularExpression kitError(
        QStringLiteral("^(Error number of arguments \\(given \\d+ -> expected \\d+\\)|Can not get a reference of class .*|"
                       "Invalid object for this method)$"));
    int calls = 0;
    for (const auto& c : kCalls) {
        const QStringList plain = Split(c.plain);
        for (int place = 0; place < c.arguments; ++place) {
            for (const char* value : kValues) {
                QStringList arguments = plain;
                arguments[place] = QString::fromLatin1(value);
                const QByteArray call = QByteArray(c.call) + "(" + arguments.join(QStringLiteral(", ")).toLatin1() + ")";
                const QString error = Run("r = {pcall(function() return " + call + " end)} "
                                          "if not r[1] then error(r[2], 0) end");
                ++calls;
                if (!error.isEmpty())
                    EXPECT_TRUE(kitError.match(error.section(QStringLiteral(": "), -1)).hasMatch())
                        << call.constData() << " -> " << error.toStdString();
                EXPECT_EQ(lua_gettop(L), top) << call.constData();
            }
        }
    }
    EXPECT_GT(calls, 700);
    Log();
    // The editor still answers, and its list holds what the calls added.
    EXPECT_EQ(Eval("e:GetDeployments():size() > 1"), "true");
}

// The neutral answers and lines of the values the functions themselves judge.
TEST_F(OLKSysBadInput, NeutralAnswersOfTheFunctionsOwnChecks)
{
    const struct
    {
        const char* expression;
        const char* result;
    } kCases[] = {{"OLK.Sys.Upper(nil)", ""},
                  {"OLK.Sys.Upper(12)", "12"},
                  {"OLK.Sys.Upper({})", ""},
                  {"#OLK.Sys.Upper('a\\0b')", "3"},
                  {"OLK.Sys.nbDayInMonth('2', '2024')", "29"},
                  {"OLK.Sys.nbDayInMonth('x', 2024)", "0"},
                  // The resource folder itself, as Qt's exists answers for a folder.
                  {"OLK.Sys.FileExists('')", "true"},
                  {"OLK.Sys.FileExists('/etc/passwd')", "false"},
                  {"OLK.Sys.FileExists(':x')", "false"},
                  {"OLK.Sys.DeployTxt('...')", ""},
                  {"OLK.Sys.DeployTxt('')", ""},
                  {"select('#', OLK.Sys.New(string.rep('x', 10000)))", "0"},
                  {"select('#', OLK.Sys.New('\\255'))", "0"},
                  {"select('#', OLK.Sys.New('a\\0b'))", "0"},
                  {"e:LoadPackageFromFile(2^31)", ""},
                  {"e:LoadPackageFromFile(-1)", ""},
                  {"e:AddDeployment(nil)", "1"}};
    C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage();
    ASSERT_NE(package, nullptr);
    QFile::remove(package->GetPath() + (package->GetPath().endsWith('/') ? "" : "/") + "deploys.json");
    ASSERT_EQ(Run("e = OLK.Editor()"), QString());
    for (const auto& c : kCases) EXPECT_EQ(Eval(c.expression), QString::fromUtf8(c.result)) << c.expression;
    const QStringList log = Log();
    EXPECT_EQ(log.filter(QStringLiteral("ERROR DeployTxt ... forbidden")).size(), 1) << log.join('|').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral(" > invalid script class name")).size(), 2);
}
}  // namespace
