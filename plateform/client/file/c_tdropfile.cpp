#include "c_tdropfile.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPointF>

C_TDropfile::~C_TDropfile()
{
    TSTANDIN(QStringLiteral("C_TDropfile::~C_TDropfile"));
}

void C_TDropfile::DropImage(const QImage& image, bool fromPaste)
{
    TSTANDIN(QStringLiteral("C_TDropfile::DropImage(%1x%2,%3)")
                 .arg(image.width())
                 .arg(image.height())
                 .arg(C_TCallTrace::Bool(fromPaste)));
}

void C_TDropfile::CancelConversion(quint32 itemId)
{
    TSTANDIN(QStringLiteral("C_TDropfile::CancelConversion(%1)").arg(itemId));
    m_cancelled.append(itemId);
}

void C_TDropfile::OnDragEnterEvent(QDragEnterEvent* event)
{
    TSTANDIN(QStringLiteral("C_TDropfile::OnDragEnterEvent"));
    if (event) event->ignore();
}

void C_TDropfile::OnDropEvent(QDropEvent* event)
{
    TSTANDIN(QStringLiteral("C_TDropfile::OnDropEvent"));
    if (event) event->ignore();
}

bool C_TDropfile::DropMimeData(const QMimeData* data, const QPointF& point)
{
    TSTANDIN(QStringLiteral("C_TDropfile::DropMimeData(%1,%2,%3)")
                 .arg(data ? data->formats().join(QLatin1Char(';')) : QString())
                 .arg(point.x())
                 .arg(point.y()));
    return C_TArmedAnswers::Answer<bool>("C_TDropfile::DropMimeData", false);
}
