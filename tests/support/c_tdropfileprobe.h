#pragma once
// What tests arm and read of the drop object's DropMimeData: one armed answer, and the
// formats and point of each call from the call trace.
#include "c_tcalltracerecorder.h"
#include "c_ttestanswers.h"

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
