#pragma once
#include <QList>
#include <QPixmap>

class QDragEnterEvent;
class QDropEvent;
class QImage;
class QMimeData;
class QPointF;

// The drop object: dropped and pasted files and images, and the last captured picture. The
// body is a stand-in until dropped files are built: it records its calls in the call trace.
class C_TDropfile
{
public:
    Q_DISABLE_COPY(C_TDropfile)
    C_TDropfile() = default;
    ~C_TDropfile();

    // Counted, not traced: it runs in every step while a package runs.
    void ProcessDrops() { ++m_processCount; }
    int GetProcessCount() const { return m_processCount; }
    // Records "C_TDropfile::DropImage(<width>x<height>,<fromPaste>)".
    void DropImage(const QImage& image, bool fromPaste);

    // Drops the item's pending conversions; records "C_TDropfile::CancelConversion(<id>)".
    void CancelConversion(quint32 itemId);
    const QList<quint32>& GetCancelledConversions() const { return m_cancelled; }

    // The renderer widget's drag and drop. The stand-ins record
    // "C_TDropfile::OnDragEnterEvent" and "C_TDropfile::OnDropEvent" and take nothing: the
    // drag is refused and the drop ignored.
    void OnDragEnterEvent(QDragEnterEvent* event);
    void OnDropEvent(QDropEvent* event);

    // Pasted or dropped data at a scene point: true when it took it. The stand-in records
    // "C_TDropfile::DropMimeData(<formats joined by ;>,<x>,<y>)" and takes nothing (false).
    bool DropMimeData(const QMimeData* data, const QPointF& point);

    // The current captured picture.
    QPixmap m_pixmap;

private:
    int m_processCount = 0;
    QList<quint32> m_cancelled;
};
