#pragma once
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

class C_TConverter;
class QDragEnterEvent;
class QDropEvent;
class QImage;
class QMimeData;
class QPointF;
class QUrl;
class QProcess;

// The drop object: dropped and pasted files and images, the file picker's and the workbook
// dialog's answers, screenshots and the last captured picture, and the high-definition page
// requests of converted documents. Most bodies are stand-ins until dropped files are built:
// they record their calls in the call trace. Built here: the screenshot (scheduled, taken in
// the update step), the picker process and its answer, the chosen workbook, RequestHDPage,
// and the deploy values and paths to convert that the scripts' NewDocument fills.
//
// Threads: GUI thread only, except what the converters reach (m_converters), which m_mutex
// guards. Lock order: m_mutex before a converter's own mutex.
class C_TDropfile : public QObject
{
    Q_OBJECT
public:
    Q_DISABLE_COPY(C_TDropfile)
    C_TDropfile() = default;
    ~C_TDropfile() override;

    // Runs in every update step while a package runs (counted, not traced); takes the
    // screenshot once its due time has come.
    void ProcessDrops();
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

    // Hides the window and takes the screenshot in the first update step 500 ms or more later.
    // Nothing without a window.
    void ScheduleScreenShot();
    bool IsScreenShotScheduled() const { return m_screenShotDue >= 0; }

    // The file-picker program (beside this one) and the settings store it shares with us:
    // we write "last_path" and "title_translation" before it starts, it writes "selected_file".
    static constexpr char kPickerProgram[] = "NoluOpenFile";
    static constexpr char kPickerOrganisation[] = "Qellan";
    static constexpr char kPickerApplication[] = "NoluOpenFile";

    // Starts the file-picker program, one process object kept for the whole run; while it runs
    // nothing more starts. Its end reads the picker's answer (LoadFileFromProcess).
    void StartFilePicker(const QString& program);

    // The document converter of that item, when there is one, is asked for the page counted
    // from 1 (0 or less: none).
    void RequestHDPage(quint32 itemId, qint32 page);

    // The four values a package deploys a converted document with (TDeployADocument), by the
    // document's full path; a later call for a path replaces its values.
    struct S_TDeployValues
    {
        qint32 m_a = 0;
        qint32 m_b = 0;
        qint32 m_c = 0;
        qint32 m_d = 0;
    };
    void SetDeployValues(const QString& path, qint32 a, qint32 b, qint32 c, qint32 d);
    const QHash<QString, S_TDeployValues>& GetDeployValues() const { return m_deployValues; }
    // The documents whose conversion is to be deployed, in the order given.
    void AddPathToConvert(const QString& path) { m_pathsToConvert << path; }
    const QStringList& GetPathsToConvert() const { return m_pathsToConvert; }

    // A local file handled as if dropped at the scene point (none for the null point). The
    // stand-in records "C_TDropfile::DropFile(<path>,<flag>,<x>,<y>)", or "...,null)" for the
    // null point, and handles nothing.
    void DropFile(const QString& path, qint32 flag, const QPointF& point);
    // A link handled as if dropped. The stand-in records "C_TDropfile::DropUrl(<url>)" and
    // downloads nothing.
    void DropUrl(const QUrl& url);
    // The spreadsheet the user last dropped while a package ran; empty until then.
    const QString& GetDroppedSpreadsheet() const { return m_droppedSpreadsheet; }

    // The current captured picture.
    QPixmap m_pixmap;

public slots:
    // Grabs the primary screen, shows the window again and hands the picture to it (53).
    void TakeScreenShot();
    // Loads a local file as if dropped. The stand-in records "C_TDropfile::LoadFile(<path>)"
    // and loads nothing.
    void LoadFile(const QString& path);
    // The file picker's answer: "selected_file" of its settings store, loaded when not empty.
    void LoadFileFromProcess();
    // The workbook dialog's answer: the controller's chosen workbook, then event 108.
    void UserHasChosenExcelFile(const QString& path);

private:
    friend class C_TDropfileProbe;

    // The screenshot's delay after the window is asked to hide.
    static constexpr qint64 kScreenShotDelayMs = 500;
    // How long the end of a picker still open may take when the drop object goes.
    static constexpr int kPickerEndMs = 2000;

    int m_processCount = 0;
    QList<quint32> m_cancelled;
    qint64 m_screenShotDue = -1;  // the clock's monotonic ms; -1: none scheduled
    QProcess* m_picker = nullptr;  // a child: made on first use, deleted with this object
    QHash<QString, S_TDeployValues> m_deployValues;
    QStringList m_pathsToConvert;
    QString m_droppedSpreadsheet;

    QMutex m_mutex;
    QMap<quint32, C_TConverter*> m_converters;  // not owned; guarded by m_mutex
};
