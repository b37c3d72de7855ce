/*
 * Runs the delayed screenshot, the external file picker, the workbook choice and the hand-over of
 * page requests to converters. ScheduleScreenShot only stores a due time; ProcessDrops polls it
 * and calls TakeScreenShot, so a shot depends on the update step going on. The picker is a
 * separate process: its end triggers LoadFileFromProcess, which takes the chosen path from a
 * settings store both programs use, not from the process's output.
 */
#include "c_tdropfile.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "c_tclock.h"
#include "c_tconverter.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_trenderer2dqtsoft.h"
#include "i_tadmingui.h"
#include "tevent.h"
#include "tlog.h"
#include "tscripteventtypes.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMutexLocker>
#include <QPointF>
#include <QProcess>
#include <QScreen>
#include <QSettings>

C_TDropfile::~C_TDropfile()
{
    TSTANDIN(QStringLiteral("C_TDropfile::~C_TDropfile"));
    // A picker still open goes with its owner, ended rather than left to Qt's warning.
    if (m_picker && m_picker->state() != QProcess::NotRunning) {
        // Disconnected first, because the kill and the wait below can emit finished and
        // errorOccurred, and LoadFileFromProcess would then run on an object being destroyed.
        m_picker->disconnect(this);
        m_picker->kill();
        m_picker->waitForFinished(kPickerEndMs);
    }
}

void C_TDropfile::ProcessDrops()
{
    ++m_processCount;
    // The test for -1 comes first, as any clock time would pass the second one. Scheduled at
    // 10000, the shot is due at 10500: a step at 10490 does nothing, one at 10510 takes it.
    if (m_screenShotDue >= 0 && C_TClock::MonotonicMs() >= m_screenShotDue) {
        // Cleared before the call, so one schedule gives one shot.
        m_screenShotDue = -1;
        TakeScreenShot();
    }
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

// A second call before the shot moves the due time instead of adding a shot: due at 10500 and
// called again at 10300, it becomes 10800.
void C_TDropfile::ScheduleScreenShot()
{
    C_TMain* main = C_TMain::Get();
    I_TAdminGUI* gui = main ? main->GetGUI() : nullptr;
    if (!gui) return;
    gui->AskHideUI();
    // A due time the update step checks, in place of a timer: the window has 500 ms to hide.
    m_screenShotDue = C_TClock::MonotonicMs() + kScreenShotDelayMs;
}

void C_TDropfile::TakeScreenShot()
{
    C_TMain* main = C_TMain::Get();
    I_TAdminGUI* gui = main ? main->GetGUI() : nullptr;
    if (!gui) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    // Grabbed before the window is activated and shown again, or the window would cover the
    // picture. Without a primary screen the pixmap is null, yet the steps below still run and
    // bring the window back.
    const QPixmap picture = screen ? screen->grabWindow(0) : QPixmap();
    if (C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance()) widget->activateWindow();
    gui->AskShowFocusUI(main->GetMaximise());
    main->HideSplash();
    m_pixmap = picture;
    gui->SaveScreenshot(I_TAdminGUI::SCREENSHOT_SHOW, m_pixmap);
}

void C_TDropfile::StartFilePicker(const QString& program)
{
    // Program and connections are set once, on first use; connecting at every start would load the
    // chosen file several times. A later call keeps the first call's program.
    if (!m_picker) {
        m_picker = new QProcess(this);
        m_picker->setProgram(program);
        connect(m_picker, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
                &C_TDropfile::LoadFileFromProcess);
        // A picker that does not start never finishes: only the log tells.
        connect(m_picker, &QProcess::errorOccurred, this, [program](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                TLOG_ERROR(QStringLiteral("C_TDropfile::StartFilePicker() > cannot start ") + program);
        });
    }
    // A picker still starting counts as running here too.
    if (m_picker->state() != QProcess::NotRunning) return;
    m_picker->start(QIODevice::ReadWrite);
}

void C_TDropfile::LoadFile(const QString& path)
{
    TSTANDIN(QStringLiteral("C_TDropfile::LoadFile(%1)").arg(path));
}

void C_TDropfile::SetDeployValues(const QString& path, qint32 a, qint32 b, qint32 c, qint32 d)
{
    S_TDeployValues values;
    values.m_a = a;
    values.m_b = b;
    values.m_c = c;
    values.m_d = d;
    m_deployValues.insert(path, values);
}

void C_TDropfile::DropFile(const QString& path, qint32 flag, const QPointF& point)
{
    const QString where = point.isNull() ? QStringLiteral("null")
                                         : QString::number(point.x()) + QLatin1Char(',') + QString::number(point.y());
    TSTANDIN(QStringLiteral("C_TDropfile::DropFile(%1,%2,%3)").arg(path).arg(flag).arg(where));
}

void C_TDropfile::LoadFileFromProcess()
{
    // Organisation and application name select the store, so both must match what the picker
    // writes under.
    QSettings settings(QString::fromLatin1(kPickerOrganisation), QString::fromLatin1(kPickerApplication));
    // The picker wrote the store from its own process: read the file again.
    settings.sync();
    const QString path = settings.value(QStringLiteral("selected_file")).toString();
    // A missing key also reads as an empty string, so no answer loads nothing.
    if (!path.isEmpty()) LoadFile(path);
}

void C_TDropfile::UserHasChosenExcelFile(const QString& path)
{
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    // Stored before the event is posted, so that a handler asking the controller finds the new
    // path. Without an event manager the path is still kept.
    main->SetChosenExcelFile(path);
    TEvent event(TScriptEvent::ExcelChooseFileDialogBoxEvent);
    event.m_text = path;
    if (C_TEventManager* events = main->GetEventManager()) events->PostEvent(event);
}

void C_TDropfile::RequestHDPage(quint32 itemId, qint32 page)
{
    // Counted from 1, as the scripts count; the converter takes 0 and below as none.
    QMutexLocker lock(&m_mutex);
    // The lock spans the call as well as the lookup: converters are not owned here and delete
    // themselves, so this one must not leave the map in between. An unknown id yields null and the
    // request is dropped.
    C_TConverter* converter = m_converters.value(itemId, nullptr);
    if (converter) converter->RequestHDPage(page);
}
