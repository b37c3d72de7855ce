/*
 * Keeps the three texts given at construction until Export records them in one line. Export then
 * returns true only when C_TArmedAnswers answers true under its name; otherwise it logs the title
 * and returns false.
 */
#include "c_tpermaroomexporter.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "tlog.h"

C_TPermaRoomExporter::C_TPermaRoomExporter(const QString& path, const QString& title, const QString& name)
    : m_path(path)
    , m_title(title)
    , m_name(name)
{
}

bool C_TPermaRoomExporter::Export()
{
    TSTANDIN(
        QStringLiteral("C_TPermaRoomExporter::Export(%1,%2,%3)").arg(m_path, m_title, m_name));
    if (C_TArmedAnswers::Answer<bool>("C_TPermaRoomExporter::Export", false)) return true;
    TLOG_ERROR(QStringLiteral("C_TPermaRoomExporter::Export() > ") + m_title + QStringLiteral(" not exported: no exporter"));
    return false;
}
