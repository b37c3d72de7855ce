/*
 * Traces the calls on a save and takes their results from C_TArmedAnswers, passing an empty
 * folder, false or -1 along with the request; the record's own fields are neither read nor
 * changed.
 */
#include "c_tsave.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "tlog.h"

C_TSave::~C_TSave()
{
    TSTANDIN(QStringLiteral("C_TSave::~C_TSave"));
}

QString C_TSave::GetFolder() const
{
    TSTANDIN(QStringLiteral("C_TSave::GetFolder"));
    return C_TArmedAnswers::Answer<QString>("C_TSave::GetFolder", QString());
}

bool C_TSave::WriteSessionReport(const QString& path)
{
    TSTANDIN(QStringLiteral("C_TSave::WriteSessionReport(%1)").arg(path));
    // Only a true answer skips the error line, so each false result leaves the path in the log.
    if (C_TArmedAnswers::Answer<bool>("C_TSave::WriteSessionReport", false)) return true;
    TLOG_ERROR(QStringLiteral("C_TSave::WriteSessionReport() > no report written to ") + path);
    return false;
}

int C_TSave::TryABackup(const QString& backupFolder, int index)
{
    TSTANDIN(QStringLiteral("C_TSave::TryABackup(%1,%2)").arg(backupFolder).arg(index));
    TLOG1(QStringLiteral("C_TSave::TryABackup(") + backupFolder + QLatin1Char(')'));
    return C_TArmedAnswers::Answer<int>("C_TSave::TryABackup", -1);
}
