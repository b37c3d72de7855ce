/*
 * Checks a wrapper that loads a native library at the first call that needs it and gives fixed
 * answers when the library or one of its functions is absent. The tests compile small C sources
 * into a library, point the wrapper at it by name and compare what comes back. Library handle and
 * name are static and outlive a test, so the fixture frees the one and clears the other after
 * each. The name has to be set before the first call that should find the library.
 */
#include "c_thelperlibrary.h"

#include "c_ttestanswers.h"
#include "testsupport.h"
#include "thelperlibrarystandin.h"

#include <gtest/gtest.h>

namespace {
using TestSupport::BuildHelperLibraryStandIn;

// The first function returns its window argument, so a test picks the library's answer through the
// value it passes. The second writes five distinct values, which shows up swapped pointers, and a
// negative y, which shows up a lost sign.
const QByteArray kStandIn = R"(
int GetDPIScaleFactor(void* window) { return (int)(long)window; }
int GetPointerInfos(void* message, unsigned* code, unsigned* type, unsigned* pen, int* x, int* y)
{
    if (!message) return 0;
    *code = 0x0245; *type = 3; *pen = 1; *x = 640; *y = -12;
    return 1;
}
)";

class HelperLibrary : public ::testing::Test
{
protected:
    void TearDown() override
    {
        C_THelperLibrary::FreeHelperLibrary();
        C_THelperLibrary::SetLibraryName(QString());
    }
};
}

TEST_F(HelperLibrary, AcceptedScaleRange)
{
    // Answers from 25 to 800 pass, both ends included; the rest become 100. So 25 stays 25 while
    // 24 gives 100, and 800 stays 800 while 801 gives 100.
    const struct { int answer, scale; } cases[] = {
        {20, 100}, {900, 100}, {150, 150}, {25, 25}, {800, 800}, {24, 100}, {801, 100}, {0, 100}, {-150, 100},
    };
    for (const auto& c : cases) EXPECT_EQ(C_THelperLibrary::AcceptedScale(c.answer), c.scale) << c.answer;
    EXPECT_TRUE(C_THelperLibrary::IsNewerThanWindows8());
}

TEST_F(HelperLibrary, MissingLibraryGivesTheFallbacks)
{
    EXPECT_EQ(C_THelperLibrary::GetWindowDPIScale(150), 100);
    // Nine is a marker: finding it again after the call shows that a failed call leaves the
    // caller's variables alone.
    quint32 code = 9, type = 9, pen = 9;
    qint32 x = 9, y = 9;
    int message = 0;
    EXPECT_EQ(C_THelperLibrary::GetPointerInfos(&message, &code, &type, &pen, &x, &y), 0);
    EXPECT_EQ(code, 9u);
    EXPECT_EQ(x, 9);
    EXPECT_FALSE(C_THelperLibrary::IsLoaded());
    // Freeing when nothing is loaded has to be allowed, since TearDown does it after every test.
    C_THelperLibrary::FreeHelperLibrary();
    EXPECT_FALSE(C_THelperLibrary::IsLoaded());
}

TEST_F(HelperLibrary, LoadsOnNeedRetriesAfterFailureAndUnloads)
{
    const QString folder = TestSupport::HomeDir() + QStringLiteral("/helper");
    C_THelperLibrary::SetLibraryName(folder + QStringLiteral("/NoluW10"));

    // Not there yet: the fallback, and nothing kept.
    EXPECT_EQ(C_THelperLibrary::GetWindowDPIScale(150), 100);
    EXPECT_FALSE(C_THelperLibrary::IsLoaded());

    ASSERT_TRUE(BuildHelperLibraryStandIn(folder, kStandIn)) << "the C compiler (build-essential) did not build the stand-in library";

    // The next call tries again and finds it. The stand-in answers the window value itself.
    EXPECT_EQ(C_THelperLibrary::GetWindowDPIScale(150), 150);
    EXPECT_TRUE(C_THelperLibrary::IsLoaded());
    // The library answers 20 and 900 here, and the accepted range turns both into 100.
    EXPECT_EQ(C_THelperLibrary::GetWindowDPIScale(20), 100);
    EXPECT_EQ(C_THelperLibrary::GetWindowDPIScale(900), 100);
    EXPECT_EQ(C_THelperLibrary::GetWindowDPIScale(800), 800);

    // All start at 0 and every expected value differs from 0, so each must have been written by
    // the library.
    quint32 code = 0, type = 0, pen = 0;
    qint32 x = 0, y = 0;
    int message = 1;
    EXPECT_EQ(C_THelperLibrary::GetPointerInfos(&message, &code, &type, &pen, &x, &y), 1);
    EXPECT_EQ(code, 0x0245u);
    EXPECT_EQ(type, 3u);
    EXPECT_EQ(pen, 1u);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, -12);
    EXPECT_EQ(C_THelperLibrary::GetPointerInfos(nullptr, &code, &type, &pen, &x, &y), 0);

    C_THelperLibrary::FreeHelperLibrary();
    EXPECT_FALSE(C_THelperLibrary::IsLoaded());
    // 300 can only come from the library, as the fallback is 100; the call after an unload has
    // therefore loaded it again.
    EXPECT_EQ(C_THelperLibrary::GetWindowDPIScale(300), 300);
    EXPECT_TRUE(C_THelperLibrary::IsLoaded());
}

TEST_F(HelperLibrary, LibraryWithoutTheExports)
{
    // A folder of its own keeps the library with the real exports, built by another test, from
    // being found here.
    const QString folder = TestSupport::HomeDir() + QStringLiteral("/helper-empty");
    ASSERT_TRUE(BuildHelperLibraryStandIn(folder, "int SomethingElse(void) { return 7; }\n"))
        << "the C compiler (build-essential) did not build the stand-in library";
    C_THelperLibrary::SetLibraryName(folder + QStringLiteral("/NoluW10"));
    EXPECT_EQ(C_THelperLibrary::GetWindowDPIScale(150), 100);
    // Loading and finding a function are separate steps: the library counts as loaded although the
    // missing function made the scale fall back to 100.
    EXPECT_TRUE(C_THelperLibrary::IsLoaded());
    quint32 code = 5, type = 5, pen = 5;
    qint32 x = 5, y = 5;
    int message = 1;
    EXPECT_EQ(C_THelperLibrary::GetPointerInfos(&message, &code, &type, &pen, &x, &y), 0);
    EXPECT_EQ(code, 5u);
}
