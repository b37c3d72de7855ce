#pragma once
// What tests arm and read of the drop object's DropMimeData: one armed answer, and the
// formats and point of each call from the call trace. Also the drop object's converter map,
// which tests fill as the converter threads will, and the dropped spreadsheet's path.
#include "c_tcalltracerecorder.h"
#include "c_tdropfile.h"
#include "c_ttestanswers.h"

#include <QMutexLocker>
#include <QProcess>

#include <QList>
#include <QPointF>
#include <QRegularExpression>
#include <QStringList>

class C_TDropfileProbe
{
public:
    struct S_TCall
    {
        QStringList formats;
        QPointF point;
    };

    // The answer of the next call only; later calls answer the stand-in's own false.
    static void ArmOnce(bool answer) { TestSupport::Arm(QStringLiteral("C_TDropfile::DropMimeData"), answer, 1); }
    static void Disarm() { TestSupport::Disarm(QStringLiteral("C_TDropfile::DropMimeData")); }

    // Enters the converter of that item (not owned), or removes the entry for null.
    static void SetConverter(C_TDropfile& drops, quint32 itemId, C_TConverter* converter)
    {
        QMutexLocker lock(&drops.m_mutex);
        if (converter)
            drops.m_converters.insert(itemId, converter);
        else
            drops.m_converters.remove(itemId);
    }

    // The spreadsheet the user dropped last, as the drop handling will store it.
    static void SetDroppedSpreadsheet(C_TDropfile& drops, const QString& path) { drops.m_droppedSpreadsheet = path; }

    // Whether the file picker the drop object started is still running.
    static bool PickerRunning(const C_TDropfile& drops)
    {
        return drops.m_picker && drops.m_picker->state() != QProcess::NotRunning;
    }

    // The calls recorded since the trace was last cleared, in order.
    static QList<S_TCall> Calls()
    {
        static const QRegularExpression entry(
            QStringLiteral("^C_TDropfile::DropMimeData\\((.*),([^,]*),([^,]*)\\)$"));
        QList<S_TCall> out;
        for (const QString& line : TestSupport::Trace()) {
            const QRegularExpressionMatch m = entry.match(line);
            if (!m.hasMatch()) continue;
            S_TCall call;
            if (!m.captured(1).isEmpty()) call.formats = m.captured(1).split(QLatin1Char(';'));
            call.point = QPointF(m.captured(2).toDouble(), m.captured(3).toDouble());
            out << call;
        }
        return out;
    }
};
