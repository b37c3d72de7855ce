// The script class "Editor": the deployment list in "deploys.json" of the running package's
// folder and the texts in "deploys_<n>.json", in the document world.
#include "c_tdocworld.h"

#include "c_tfilestoredouble.h"
#include "c_tpackage.h"
#include "c_tpackageprobe.h"
#include "i_tpackagemanager.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
// Drives the script class through Lua snippets and checks three things: what a call returns, which
// log lines it leaves and which bytes end up on disk. An editor reads the list file when it is
// constructed and then works on its own list in memory, so a test that prepares "deploys.json"
// must do so before OLK.Editor() runs. Script positions count from 1 while the numbered files
// count from 0: position 2 belongs to "deploys_1.json". Log() hands over the lines gathered so far
// and empties the log, so each check sees what came after the previous call.
class OLKEditor : public C_TDocWorld
{
protected:
    // A fatal assertion in the base SetUp returns from that function alone, hence the explicit
    // check before the package is used. Removing the list file lets each case start with an empty
    // list.
    void SetUp() override
    {
        C_TDocWorld::SetUp();
        if (HasFatalFailure()) return;
        C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage();
        ASSERT_NE(package, nullptr);
        m_folder = package->GetPath();
        if (!m_folder.endsWith('/')) m_folder += '/';
        QFile::remove(m_folder + "deploys.json");
    }
    // The marker "<missing>" keeps an absent file apart from an empty one, which reads as "".
    QByteArray Read(const QString& name) const
    {
        QFile file(m_folder + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The assertion leaves this helper but not the calling test, which carries on after a failed
    // open.
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(m_folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The editor's names joined by "|".
    static QString Names(const char* editor = "e")
    {
        // Wrapped in a function called on the spot, because Eval needs a single expression. The
        // editor's list is indexed from 0 to size() - 1, the Lua table it is copied into from 1.
        return Eval(QByteArray("(function() local l = ") + editor +
                    ":GetDeployments() local t = {} for i = 0, l:size() - 1 do t[#t + 1] = l:at(i) end "
                    "return table.concat(t, '|') end)()");
    }

    QString m_folder;
};

TEST_F(OLKEditor, ListAndTextsRoundTrip)
{
    ASSERT_EQ(Run("e = OLK.Editor()"), QString());
    EXPECT_EQ(Names(), "");
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(Eval("e:AddDeployment('A')"), "1");
    EXPECT_EQ(Eval("e:AddDeployment('B')"), "2");
    // A name already present is not added again: the call answers its existing position, 1, and
    // logs a warning.
    EXPECT_EQ(Eval("e:AddDeployment('A')"), "1");
    QStringList log = Log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.first(), "WARNING C_OLKEditor::AddDeployment() A already exisits");
    EXPECT_EQ(Names(), "A|B");
    EXPECT_EQ(Read("deploys.json"), "<missing>");  // adding writes nothing

    // One save writes both files: the whole list, then the text under position - 1.
    ASSERT_EQ(Run("e:SavePackageToFile(2, 't')"), QString());
    EXPECT_EQ(Read("deploys.json"), "[\"A\", \"B\"]");
    EXPECT_EQ(Read("deploys_1.json"), "t");
    EXPECT_EQ(Eval("e:LoadPackageFromFile(2)"), "t");
    EXPECT_TRUE(Log().isEmpty());

    // A second editor reads what the first wrote.
    ASSERT_EQ(Run("f = OLK.Editor()"), QString());
    EXPECT_EQ(Names("f"), "A|B");

    // The copy is the script's own.
    ASSERT_EQ(Run("l = e:GetDeployments() l:append('C')"), QString());
    EXPECT_EQ(Names(), "A|B");
}

TEST_F(OLKEditor, PositionsOutsideTheListWriteOnlyTheList)
{
    ASSERT_EQ(Run("e = OLK.Editor() e:AddDeployment('A') e:AddDeployment('B')"), QString());
    Log();
    // Each index is the position minus 1, as the log reports it: 0 gives -1, and 2147483647 gives
    // 2147483646.
    const struct
    {
        const char* position;
        const char* index;
    } kCases[] = {{"0", "-1"}, {"3", "2"}, {"-1", "-2"}, {"2147483647", "2147483646"}};
    for (const auto& c : kCases) {
        // Removed in each round, so that the list found below must come from this very save.
        QFile::remove(m_folder + "deploys.json");
        ASSERT_EQ(Run(QByteArray("e:SavePackageToFile(") + c.position + ", 't')"), QString());
        EXPECT_EQ(Read("deploys.json"), "[\"A\", \"B\"]") << c.position;
        const QStringList log = Log();
        ASSERT_EQ(log.size(), 1) << c.position;
        EXPECT_EQ(log.first(), QStringLiteral("ERROR C_OLKEditor::SaveDeployments() deployement %1 does not exist").arg(c.index));
        EXPECT_EQ(Eval(QByteArray("e:LoadPackageFromFile(") + c.position + ")"), "") << c.position;
        EXPECT_EQ(Log().size(), 1) << c.position;
    }
    // The first two names are what positions 0 and 3 would have produced; the last two belong to
    // the valid positions, for which no text was saved.
    for (const char* name : {"deploys_-1.json", "deploys_2.json", "deploys_0.json", "deploys_1.json"})
        EXPECT_EQ(Read(name), "<missing>") << name;
}

TEST_F(OLKEditor, RemovalShiftsNamesOverTheNumberedTexts)
{
    ASSERT_EQ(Run("e = OLK.Editor() e:AddDeployment('A') e:AddDeployment('B') "
                  "e:SavePackageToFile(1, 'textA') e:SavePackageToFile(2, 'textB') e:RemoveDeployment(1)"),
              QString());
    EXPECT_EQ(Names(), "B");
    // Removing A moves B to position 1, but the text files are not renamed, so position 1 still
    // reads "deploys_0.json" with A's text.
    EXPECT_EQ(Eval("e:LoadPackageFromFile(1)"), "textA");
    // With one name left, 0, 2 and -1 all lie outside the list and change nothing.
    ASSERT_EQ(Run("e:RemoveDeployment(0) e:RemoveDeployment(2) e:RemoveDeployment(-1)"), QString());
    EXPECT_EQ(Names(), "B");
    // The list is empty by now, so position 1 is outside it, yet the list file is still rewritten,
    // as "[]".
    ASSERT_EQ(Run("e:RemoveDeployment(1) e:SavePackageToFile(1, 'x')"), QString());
    EXPECT_EQ(Read("deploys.json"), "[]");
}

TEST_F(OLKEditor, NamesAreWrittenAsJsonStrings)
{
    ASSERT_EQ(Run("e = OLK.Editor() e:AddDeployment('é\"x') e:SavePackageToFile(1, 'é')"), QString());
    // The quote is escaped and é stays as UTF-8 bytes; the text file below holds the script's
    // string as it is, without JSON quoting.
    EXPECT_EQ(Read("deploys.json"), QByteArray("[\"é\\\"x\"]"));
    EXPECT_EQ(Read("deploys_0.json"), QByteArray("é"));
    ASSERT_EQ(Run("f = OLK.Editor()"), QString());
    EXPECT_EQ(Names("f"), QStringLiteral("é\"x"));
}

TEST_F(OLKEditor, ListFilesOfEveryShape)
{
    // A non-string entry costs one log line and is skipped, its neighbours are kept. Anything that
    // is not a complete array yields no names at all, even "12", which is valid JSON, and an empty
    // file, unlike a missing one, is an error. Duplicates survive loading although AddDeployment
    // refuses them, and a stray byte 0xff becomes U+FFFD.
    const struct
    {
        QByteArray file;
        QString names;
        QStringList lines;
    } kCases[] = {
        {"[\"A\", 5, \"B\"]", "A|B", {"ERROR C_OLKEditor::LoadDeployments() invalid string in array"}},
        {"{\"A\": 1}", "", {"ERROR C_OLKEditor::LoadDeployments() invalid json"}},
        {"", "", {"ERROR C_OLKEditor::LoadDeployments() invalid json"}},
        {"12", "", {"ERROR C_OLKEditor::LoadDeployments() invalid json"}},
        {"[\"A\", 5, null, {}, \"B\"]", "A|B",
         {"ERROR C_OLKEditor::LoadDeployments() invalid string in array", "ERROR C_OLKEditor::LoadDeployments() invalid string in array",
          "ERROR C_OLKEditor::LoadDeployments() invalid string in array"}},
        {"[\"A\", \"A\"]", "A|A", {}},
        {"[\"a\xff\"]", QStringLiteral("a\uFFFD"), {}},
        {"[\"A\"", "", {"ERROR C_OLKEditor::LoadDeployments() invalid json"}},
    };
    for (const auto& c : kCases) {
        Write("deploys.json", c.file);
        Log();
        ASSERT_EQ(Run("e = OLK.Editor()"), QString());
        EXPECT_EQ(Names(), c.names) << c.file.constData();
        EXPECT_EQ(Log(), c.lines) << c.file.constData();
    }
    // 1 MB of names.
    QByteArray big = "[";
    for (int i = 0; i < 100000; ++i) big += (i ? ", \"" : "\"") + QByteArray::number(i) + "\"";
    big += "]";
    Write("deploys.json", big);
    ASSERT_EQ(Run("e = OLK.Editor()"), QString());
    EXPECT_EQ(Eval("e:GetDeployments():size()"), "100000");
}

TEST_F(OLKEditor, AFailedWriteLeavesTheOldFilesWhole)
{
    ASSERT_EQ(Run("e = OLK.Editor() e:AddDeployment('A') e:SavePackageToFile(1, 'old')"), QString());
    ASSERT_EQ(Read("deploys.json"), "[\"A\"]");
    ASSERT_EQ(Run("e:AddDeployment('B')"), QString());
    Log();
    // Every write fails: a full disk.
    TestSupport::FileStore().FailWrites(QStringLiteral("deploys"), 0);
    ASSERT_EQ(Run("e:SavePackageToFile(1, 'new')"), QString());
    EXPECT_EQ(Read("deploys.json"), "[\"A\"]");
    EXPECT_EQ(Read("deploys_0.json"), "old");
    const QStringList log = Log();
    // Two lines, because the text is still attempted after the list could not be written.
    ASSERT_EQ(log.size(), 2) << log.join('|').toStdString();
    EXPECT_EQ(log.at(0), "ERROR C_OLKEditor::SaveDeployments() cannot open " + m_folder + "deploys.json for writting");
    EXPECT_EQ(log.at(1), "ERROR C_OLKEditor::SaveDeployments() cannot open " + m_folder + "deploys_0.json for writting");
    TestSupport::FileStore().Clear();
    // The failed save left the list in memory intact, so repeating it writes both names and the
    // new text.
    ASSERT_EQ(Run("e:SavePackageToFile(1, 'new')"), QString());
    EXPECT_EQ(Read("deploys.json"), "[\"A\", \"B\"]");
    EXPECT_EQ(Read("deploys_0.json"), "new");
}

// A folder under a regular file can never be written, even by root (CI runs as root).
TEST_F(OLKEditor, AFolderThatCannotHoldFilesGivesTheLines)
{
    Write("plain", "x");
    C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage();
    const QString saved = package->GetPath();
    const QString folder = m_folder + "plain/sub/";
    // The changed path is needed just while the editor is constructed: the messages below name
    // this folder although the package has its old path back, so the editor keeps the folder it
    // started with.
    C_TPackageProbe::SetPath(*package, folder);
    ASSERT_EQ(Run("e = OLK.Editor()"), QString());
    C_TPackageProbe::SetPath(*package, saved);
    EXPECT_EQ(Names(), "");
    // A list file that cannot be found means an empty list, without a log line.
    EXPECT_TRUE(Log().isEmpty());
    ASSERT_EQ(Run("e:AddDeployment('A') e:SavePackageToFile(1, 't')"), QString());
    EXPECT_EQ(Log(), QStringList({"ERROR C_OLKEditor::SaveDeployments() cannot open " + folder + "deploys.json for writting",
                                  "ERROR C_OLKEditor::SaveDeployments() cannot open " + folder + "deploys_0.json for writting"}));
    EXPECT_EQ(Eval("e:LoadPackageFromFile(1)"), "");
    const QStringList log = Log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith("ERROR C_OLKEditor::LoadPackageFromFile() cannot open " + folder + "deploys_0.json"));
}

TEST_F(OLKEditor, ArgumentErrorsAreTheKits)
{
    ASSERT_EQ(Run("e = OLK.Editor(1, 2)"), QString());
    // Cutting at the last ": " drops whatever precedes the message itself.
    EXPECT_EQ(PackageScript::Run("e:AddDeployment()").section(": ", -1), "Error number of arguments (given 0 -> expected 1)");
    EXPECT_EQ(PackageScript::Run("OLK.Editor.AddDeployment(5, 'A')").section(": ", -1), "Invalid object for this method");
    // A number is accepted as a name and becomes the string "5". Position 1 also shows that the
    // two rejected calls added nothing.
    EXPECT_EQ(Eval("e:AddDeployment(5)"), "1");
    EXPECT_EQ(Names(), "5");
}
}  // namespace
