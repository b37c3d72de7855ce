// A signed-in client left running passes trace points every update step. The program installs
// no call trace hook, so those points record nothing and it does not grow however long it runs.
// What the step keeps on the heap is measured in bench_c_tmain_update_trace
// (BM_SignedInStepHeapGrowth), not here: a process's resident size under a loaded machine
// moves by more than any per-step growth worth catching.
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

// The hook can only be installed through C_TCallTrace::Set, and only by an implementation of
// I_TCallTrace: neither is in the program.
TEST(SignedInRun, TheProgramInstallsNoCallTraceHook)
{
    const QString source = qEnvironmentVariable("QELLAN_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    QStringList setters;
    int files = 0;
    for (const char* folder : {"plateform", "launcher", "filepicker"}) {
        QDirIterator it(source + QLatin1Char('/') + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++files;
            if (path.endsWith(QLatin1String("/utils/c_tcalltrace.h"))) continue;  // where Set is defined
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            if (file.readAll().contains("C_TCallTrace::Set")) setters << path;
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(setters.isEmpty()) << setters.join(", ").toStdString();

    // A class implementing the hook brings the interface's type name into the binary.
    QFile binary(qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/Qellan"));
    ASSERT_TRUE(binary.open(QIODevice::ReadOnly)) << binary.fileName().toStdString();
    const QByteArray bytes = binary.readAll();
    ASSERT_TRUE(bytes.contains(QByteArray("C_TMain")));
    EXPECT_FALSE(bytes.contains(QByteArray("12I_TCallTrace", 15)));  // with its closing zero
    EXPECT_FALSE(bytes.contains(QByteArray("C_TCallTraceRecorder")));
}
