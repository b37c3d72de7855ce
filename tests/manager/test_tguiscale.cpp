// The interface size: the factor for each kind and screen as "GuiScale" holds it, and main's
// step that hands the stored factor to Qt at the next start.
#include "c_ttempfoldertest.h"
#include "tfileutils.h"
#include "tguiscale.h"

#include <gtest/gtest.h>

namespace {
// The cases read and write the file directly, so this path has to stay the one ComputeGuiScale
// writes and ApplyStoredGuiScale reads.
QString GuiScaleStoredFile()
{
    return GetAppDataLocation() + QStringLiteral("GuiScale");
}

// Keeps the test program's own QT_SCALE_FACTOR (none) around each case.
class GuiScaleFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
        // whether it was set is kept apart from its value.
        m_hadVariable = qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
        m_variable = qgetenv("QT_SCALE_FACTOR");
        qunsetenv("QT_SCALE_FACTOR");
        QFile::remove(GuiScaleStoredFile());
    }
    void TearDown() override
    {
        // The environment belongs to the process and outlives the case, so a variable that was
        // absent is removed again rather than set to an empty text.
        if (m_hadVariable)
            qputenv("QT_SCALE_FACTOR", m_variable);
        else
            qunsetenv("QT_SCALE_FACTOR");
        QFile::remove(GuiScaleStoredFile());
    }

    bool m_hadVariable = false;
    QByteArray m_variable;
};
}  // namespace

TEST_F(GuiScaleFile, EachKindWritesItsFactorForTheScreenInExactlyTheseBytes)
{
    struct Case
    {
        int width, height;
        const char* small;
        const char* medium;
        const char* big;
    };
    // The rows fit height / 700 for the big kind and the midpoint between 1 and that for the
    // medium one. For 1040 that is 1.48571 and (1 + 1.48571) / 2 = 1.24286, with six significant
    // digits. A height under 700 gives factors below 1.
    const Case cases[] = {
        {1920, 1040, "1", "1.24286", "1.48571"}, {2560, 1400, "1", "1.5", "2"},
        {1366, 728, "1", "1.02", "1.04"},        {1280, 680, "1", "0.985714", "0.971429"},
        {1024, 700, "1", "1", "1"},
    };
    for (const Case& c : cases) {
        const QRect screen(0, 0, c.width, c.height);
        const char* expected[] = {c.small, c.medium, c.big};
        for (quint32 kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " kind " << kind);
            // One call both returns the factor and writes the file, so the stored bytes and the
            // text made from the factor are compared after it.
            const float factor = ComputeGuiScale(kind, screen);
            EXPECT_EQ(TestSupport::ReadFile(GuiScaleStoredFile()), QByteArray(expected[kind]));
            EXPECT_EQ(GuiScaleText(factor), QString::fromLatin1(expected[kind]));
        }
    }
    // Any other kind is the small one, and each computation replaces the whole file.
    ComputeGuiScale(2, QRect(0, 0, 1920, 1040));
    // The file holds "1.48571" from the call before, so a shorter "1" written without truncation
    // would leave old digits behind it. On this screen the big kind would give 2, which tells the
    // fallback to small apart.
    EXPECT_EQ(ComputeGuiScale(7, QRect(0, 0, 2560, 1400)), 1.0f);
    EXPECT_EQ(TestSupport::ReadFile(GuiScaleStoredFile()), QByteArray("1"));
}

TEST_F(GuiScaleFile, StartStepAppliesAFileOnlyWhenNoVariableIsSetAndTheValueIsSane)
{
    struct Case
    {
        const char* variable;  // null: not set
        const char* file;      // null: no file
        bool applied;
        const char* after;     // null: not set afterwards
    };
    // The limits 0.1 and 10 are themselves accepted, while 0.09 and 10.5 are refused. A variable
    // set to an empty text still counts as set and keeps the file from being applied.
    const Case cases[] = {
        {nullptr, "2", true, "2"},
        {nullptr, "1.24286", true, "1.24286"},
        {nullptr, "0.1", true, "0.1"},
        {nullptr, "10", true, "10"},
        {"1.5", "2", false, "1.5"},
        {"", "2", false, ""},
        {nullptr, nullptr, false, nullptr},
        {nullptr, "", false, nullptr},
        {nullptr, "abc", false, nullptr},
        {nullptr, "0", false, nullptr},
        {nullptr, "-1", false, nullptr},
        {nullptr, "0.09", false, nullptr},
        {nullptr, "10.5", false, nullptr},
        {nullptr, "nan", false, nullptr},
        {nullptr, "inf", false, nullptr},
        {nullptr, "1e30", false, nullptr},
        {nullptr, "2 3", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.variable ? c.variable : "<unset>") << " / "
                                        << (c.file ? c.file : "<no file>"));
        qunsetenv("QT_SCALE_FACTOR");
        if (c.variable) qputenv("QT_SCALE_FACTOR", c.variable);
        QFile::remove(GuiScaleStoredFile());
        if (c.file) TestSupport::WriteFile(GuiScaleStoredFile(), c.file);

        const bool applied = ApplyStoredGuiScale();
        EXPECT_EQ(applied, c.applied);
        EXPECT_EQ(qEnvironmentVariableIsSet("QT_SCALE_FACTOR"), c.after != nullptr);
        if (c.after) { EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), QByteArray(c.after)); }

        // The restart's hook removes only what the start step set.
        RemoveAppliedGuiScale(applied);
        // A row that applied the file had no variable before, so none may remain. A row that
        // applied nothing must keep the variable it started with, even an empty one.
        EXPECT_EQ(qEnvironmentVariableIsSet("QT_SCALE_FACTOR"), c.variable != nullptr);
    }
}
