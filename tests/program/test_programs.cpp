// The launcher and the file picker, started as a user would start them, each in a HOME of its
// own. Both are stand-ins that only start and end; the suite name says so, so these checks are
// rewritten when the programs do their work.
#include "c_ttempfoldertest.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {
class StandInPrograms : public C_TTempFolderTest
{
protected:
    int Run(const QString& program, const QStringList& arguments = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_root);
        env.insert("XDG_DATA_HOME", m_root + "/.local/share");
        env.insert("XDG_CONFIG_HOME", m_root + "/.config");
        env.insert("QELLAN_COMMON_APPDATA", m_root + "/common");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(qEnvironmentVariable("QELLAN_BINARY_DIR") + "/" + program, arguments);
        if (!process.waitForFinished(60000)) return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }
    QString LogFolder() const { return m_root + "/.local/share/Qellan/Qellan/Log/"; }
};
}

TEST_F(StandInPrograms, LauncherAndFilePickerStartAndEnd)
{
    EXPECT_EQ(Run("VANTREL_LAUNCHER"), 0);
    EXPECT_EQ(Run("NoluOpenFile"), 0);
}
