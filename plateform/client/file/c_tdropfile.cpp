#include "c_tdropfile.h"

#include "c_tcalltrace.h"
#include "c_tclock.h"
#include "c_teventmanager.h"
#include "c_thttp.h"
#include "c_tinput.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_tpackage.h"
#include "c_tpathmanager.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_troom.h"
#include "c_tscene.h"
#include "i_tadmingui.h"
#include "i_tpackagemanager.h"
#include "i_tscriptbridge.h"
#include "tevent.h"
#include "tfileutils.h"
#include "tguimessagecodes.h"
#include "tlog.h"
#include "tscripteventtypes.h"
#include "tsessionerrorcodes.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QThread>

#include <cmath>

namespace {
// Kinds of documents as the scripts number them.
constexpr int kKindImage = 1;
constexpr int kKindPdfLike = 2;
constexpr int kKindOffice = 3;
// The origin flag of content the program made or opened.
constexpr qint32 kOpened = 1;
// Codes of a conversion that gave no document: 3 too large (more than kMaxPages pages, or the
// office converter's own 3), 4 the office converter's 4; others positive are its other codes.
constexpr int kResultTooLarge = 3;
constexpr int kResultOfficeExit4 = 4;
// Documents of more pages are not placed at all.
constexpr int kMaxPages = 50;

const QString& UsageKey()
{
    static const QString key = QStringLiteral("Vantrel_Usage");
    return key;
}

// Kind of a document as the scripts get it: the tests in this order, the last match winning.
int DocumentKind(const QString& path, int otherwise)
{
    int kind = otherwise;
    if (IsImageFile(path)) kind = kKindImage;
    if (IsPdfLikeFile(path)) kind = kKindPdfLike;
    if (IsOfficeFile(path)) kind = kKindOffice;
    return kind;
}

C_TResourceManager* Resources()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetResourceManager() : nullptr;
}
}  // namespace

C_TDropfile::C_TDropfile() = default;

C_TDropfile::~C_TDropfile()
{
    TTRACE(QStringLiteral("C_TDropfile::~C_TDropfile"));
    // A converter or a download still running would call back into a freed owner: each is
    // cancelled, then waited for.
    const QSet<C_TConverter*> started = m_started;
    m_started.clear();
    for (C_TConverter* converter : started) {
        converter->disconnect(this);
        converter->Cancel();
    }
    for (C_TConverter* converter : started) {
        converter->wait();
        delete converter;
    }
    if (m_download) {
        m_download->m_cancelled = true;
        {
            QMutexLocker lock(&m_download->m_httpMutex);
            if (m_download->m_http) m_download->m_http->Cancel();
        }
        m_download->m_thread->wait();
        delete m_download->m_thread;
        delete m_download;
        m_download = nullptr;
    }
    // A picker still open goes with its owner, ended rather than left to Qt's warning.
    if (m_picker && m_picker->state() != QProcess::NotRunning) {
        m_picker->disconnect(this);
        m_picker->kill();
        m_picker->waitForFinished(kPickerEndMs);
    }
    QMutexLocker lock(&m_mutex);
    qDeleteAll(m_pageJobs);
    m_pageJobs.clear();
}

I_TScriptBridge* C_TDropfile::Bridge()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    return package ? package->GetScriptBridge() : nullptr;
}

void C_TDropfile::SessionError(int code)
{
    if (I_TScriptBridge* bridge = Bridge()) bridge->SessionError(code);
}

void C_TDropfile::LogUsage(const QString& value)
{
    if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->LogInfo(UsageKey(), value);
}

bool C_TDropfile::PassesChecks(bool checkTable)
{
    C_TMain* main = C_TMain::Get();
    if (checkTable && !(main && main->IsTableRunning())) return false;
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    if (view && view->IsCameraSynch()) {
        SessionError(TSessionErrorCode::CAMERA_SYNCHRONISED);
        return false;
    }
    C_TRoom* room = main ? main->GetRoom() : nullptr;
    if (room && C_TRoom::GetCurrentZone() <= 1 && !room->GetZoneNames().isEmpty()) {
        SessionError(TSessionErrorCode::NOT_SEATED);
        return false;
    }
    return true;
}

int C_TDropfile::WaitingPageJobs()
{
    QMutexLocker lock(&m_mutex);
    return m_pageJobs.size();
}

bool C_TDropfile::Paced()
{
    QMutexLocker lock(&m_mutex);
    if (m_delayTicks > 0) {
        --m_delayTicks;
        return false;
    }
    return true;
}

void C_TDropfile::SetDelay(int ticks)
{
    QMutexLocker lock(&m_mutex);
    m_delayTicks = ticks;
}

void C_TDropfile::DragEnterEvent(QDragEnterEvent* event)
{
    if (!event) return;
    C_TMain* main = C_TMain::Get();
    if (!(main && main->IsTableRunning())) {
        TLOG_WARNING(QStringLiteral("DragEnterEvent : Table not started"));
        return;
    }
    const QMimeData* data = event->mimeData();
    if (!data) {
        TLOG_WARNING(QStringLiteral("DragEnterEvent : no mime data"));
        return;
    }
    if (data->hasImage()) event->acceptProposedAction();
    if (!data->hasUrls()) {
        TLOG_WARNING(QStringLiteral("DragEnterEvent : no url"));
        return;
    }
    if (!data->urls().isEmpty()) event->acceptProposedAction();
}

void C_TDropfile::DropEvent(QDropEvent* event)
{
    if (!event || !PassesChecks(false)) return;
    const QMimeData* data = event->mimeData();
    if (!data) return;
    // The pointer goes where the drop is, so the scripts' hover state matches the drop.
    if (C_TInput* input = C_TInput::GetInstance()) {
        QMouseEvent move(QEvent::MouseMove, event->posF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        input->OnMouseEvent(&move);
    }
    if (DropMimeData(data, event->posF())) event->acceptProposedAction();
}

bool C_TDropfile::DropMimeData(const QMimeData* data, const QPointF& point)
{
    if (!data) return false;
    if (data->hasImage()) {
        DropImage(qvariant_cast<QImage>(data->imageData()), false);
        return true;
    }
    if (!data->hasUrls()) return false;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            DropFile(url.toLocalFile(), 0, point);
        else
            DropUrl(url);
    }
    return !urls.isEmpty();
}

void C_TDropfile::DropImage(const QImage& image, bool origin)
{
    if (!PassesChecks(true)) return;
    LogUsage(QStringLiteral("Drop an image"));
    // A picture that did not decode would hold the first slot for ever.
    if (image.isNull()) {
        TLOG_WARNING(QStringLiteral("C_TDropfile::DropImage() > the picture does not decode: ignored"));
        return;
    }
    if (WaitingPageJobs() >= kPageJobLimit) return;
    if (m_image.isNull()) {
        m_image = image;
        m_imageOrigin = origin;
        SetDelay(1);
    } else {
        m_waitingImages << image;
        m_waitingOrigins << origin;
    }
}

void C_TDropfile::DropFile(const QString& path, qint32 origin, const QPointF& point)
{
    if (!PassesChecks(true)) return;
    C_TMain* main = C_TMain::Get();
    if (!point.isNull()) {
        C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
        C_TRendererDisplay* display = view ? view->GetDisplay() : nullptr;
        C_TItem* item = nullptr;
        // Truncated toward zero; a point out of the int range hits nothing.
        if (display && std::fabs(point.x()) < 1e9 && std::fabs(point.y()) < 1e9)
            item = display->FindObjectAt(int(point.x()), int(point.y()), C_TScene::kNoFlag, nullptr, -1, 0);
        if (item) {
            const qint64 size = QFileInfo(path).size();
            if (size >= kMaxItemFileBytes) {
                SessionError(TSessionErrorCode::TOO_LARGE);
                return;
            }
            TEvent event(TScriptEvent::OnFileDrop);
            event.m_itemId = item->GetID();
            event.m_text = GetFileName(path);
            event.m_value = qint32(size);
            C_TEventManager* events = main ? main->GetEventManager() : nullptr;
            if (events && events->DispatchEvent(event)) {
                C_TResourceManager* resources = Resources();
                const quint32 resource = resources ? resources->CreateSharedFile(path) : 0;
                if (resource != 0) {
                    event.m_value2 = qint32(resource);
                    events->PostEvent(event);
                }
                return;
            }
        }
    }
    if (IsSpreadsheetFile(path)) {
        if (I_TScriptBridge* bridge = Bridge()) {
            m_droppedSpreadsheet = path;
            if (bridge->CheckExcelFile(path)) return;
        }
    }
    LogUsage(QStringLiteral("Drop a file : ") + GetFileExtension(path));
    if (IsConvertibleFile(path)) {
        if (WaitingPageJobs() >= kPageJobLimit) return;
        // A document of the scripts is converted once, from the direct list.
        if (m_deployValues.contains(path)) return;
        m_documents << path;
        m_fileOrigin = origin != 0;
        SetDelay(1);
        return;
    }
    if (path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
        QFile file(path);
        if (file.size() > kMaxTextBytes) {
            SessionError(TSessionErrorCode::TOO_LARGE);
            return;
        }
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            TLOG_WARNING(QStringLiteral("C_TDropfile::DropFile() > cannot read ") + path);
            return;
        }
        // Read with a bound: the file may have grown since its size was taken.
        m_droppedText = QString::fromUtf8(file.read(kMaxTextBytes));
        SetDelay(1);
        return;
    }
    if (I_TAdminGUI* gui = main ? main->GetGUI() : nullptr) gui->MessageFromCore(TGuiMessage::CORE_UNSUPPORTED_FILE, 0, path);
}

void C_TDropfile::DropUrl(const QUrl& url)
{
    C_TMain* main = C_TMain::Get();
    if (!(main && main->IsTableRunning())) return;
    LogUsage(QStringLiteral("Drop an url : ") + GetFileExtension(url.path()));
    m_urls << url;
}

void C_TDropfile::DropDocumentAt(const QString& path, qint32 a, qint32 b, qint32 c, qint32 d)
{
    S_TDeployValues values;
    values.m_a = a;
    values.m_b = b;
    values.m_c = c;
    values.m_d = d;
    m_deployValues.insert(path, values);
    m_directDocuments << path;
    DropFile(path, 0, QPointF());
}

void C_TDropfile::ProcessDrops()
{
    if (m_screenShotDue >= 0 && C_TClock::MonotonicMs() >= m_screenShotDue) {
        m_screenShotDue = -1;
        TakeScreenShot();
    }
    C_TMain* main = C_TMain::Get();
    I_TScriptBridge* bridge = Bridge();
    if (!(main && main->IsTableRunning()) || !bridge) return;

    S_TResult result;
    bool haveResult = false;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_results.isEmpty()) {
            result = m_results.takeFirst();
            haveResult = true;
        }
    }
    if (haveResult) {
        // A direct conversion has no placeholder (0).
        C_TItemManager* items = main->GetItemManager();
        if (items && result.m_placeholderId != 0) items->DeleteItem(quint32(result.m_placeholderId));
        int code = TSessionErrorCode::CONVERSION_FAILED;
        if (result.m_code == kResultTooLarge)
            code = TSessionErrorCode::TOO_LARGE;
        else if (result.m_code == kResultOfficeExit4)
            code = TSessionErrorCode::OFFICE_EXIT_4;
        else if (result.m_code > 0)
            code = TSessionErrorCode::OFFICE_EXIT_OTHER;
        bridge->SessionError(code);
    }

    if (!m_image.isNull() && Paced()) PlaceFirstImage(bridge);
    bool secondImage = false;
    {
        QMutexLocker lock(&m_mutex);
        secondImage = !m_pageImage.isNull();
    }
    if (secondImage && Paced()) PlaceSecondImage(bridge);
    if (!m_droppedText.isEmpty() && Paced()) {
        bridge->CreateATxtDoc(QString(), m_droppedText);
        m_droppedText.clear();
    }
    if (!m_documents.isEmpty() && Paced()) PlaceDocument(bridge);
    StepDownload();
    if (!m_directDocuments.isEmpty() && Paced()) StartConverter(0, m_directDocuments.takeFirst());
    bool ready = false;
    bool jobs = false;
    {
        QMutexLocker lock(&m_mutex);
        ready = !m_readyConverters.isEmpty();
    }
    if (ready && Paced()) PlaceReadyConverter(bridge);
    {
        QMutexLocker lock(&m_mutex);
        jobs = !m_pageJobs.isEmpty();
    }
    if (jobs && Paced()) PlacePageJob(bridge);
}

void C_TDropfile::PlaceFirstImage(I_TScriptBridge* bridge)
{
    const int width = m_image.width();
    const int height = m_image.height();
    double s = 1;
    if (width > kMaxImageSide) s = double(kMaxImageSide) / width;
    if (height > kMaxImageSide) s = qMin(s, double(kMaxImageSide) / height);
    const int w = int(width * s);
    const int h = int(height * s);
    // w and h already keep the aspect ratio; Qt's own fitting would give 4095 x 2457 for
    // 5000 x 3000, a pixel short of the document's size.
    const QImage scaled = s < 1 ? m_image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : m_image;
    const int doc = bridge->CreateADocument(QString(), 1, w, h, 0, m_imageOrigin, kKindImage, m_image.hasAlphaChannel());
    C_TResourceManager* resources = Resources();
    const quint32 resource = resources ? resources->CreateSharedImageFromImage(scaled, false) : 0;
    bridge->AddPageToDocument(doc, int(resource));
    auto* end = new PageJob;
    end->m_pageCount = 1;
    end->m_pageIndex = -1;
    end->m_docId = doc;
    {
        QMutexLocker lock(&m_mutex);
        m_pageJobs << end;
        m_delayTicks = kImagePause;
    }
    if (!m_waitingImages.isEmpty()) {
        m_image = m_waitingImages.takeFirst();
        m_imageOrigin = m_waitingOrigins.takeFirst();
    } else {
        m_image = QImage();
        m_imageOrigin = false;
    }
}

void C_TDropfile::PlaceSecondImage(I_TScriptBridge* bridge)
{
    QImage image;
    {
        QMutexLocker lock(&m_mutex);
        image = m_pageImage;
    }
    const int doc = bridge->CreateADocument(QString(), 1, image.width(), image.height(), 0, true, kKindImage, false);
    C_TResourceManager* resources = Resources();
    const quint32 resource = resources ? resources->CreateSharedImageFromImage(image, false) : 0;
    bridge->AddPageToDocument(doc, int(resource));
    auto* end = new PageJob;
    end->m_pageCount = 1;
    end->m_pageIndex = -1;
    end->m_docId = doc;
    QMutexLocker lock(&m_mutex);
    m_pageJobs << end;
    m_pageImage = QImage();
    m_delayTicks = kImagePause;
}

void C_TDropfile::PlaceDocument(I_TScriptBridge* bridge)
{
    const QString path = m_documents.takeFirst();
    const int kind = DocumentKind(path, 0);
    const int placeholder = bridge->CreateADocument(QString(), 0, 0, 0, 0, m_fileOrigin, kind, false);
    if (placeholder != 0) StartConverter(placeholder, path);
}

void C_TDropfile::StartConverter(int placeholderId, const QString& path)
{
    auto* converter = new C_TConverter(this);
    m_started.insert(converter);
    // Queued from the converter's thread: the entry goes before the object's deleteLater runs.
    connect(converter, &QThread::finished, this, [this, converter] { m_started.remove(converter); });
    converter->Start(placeholderId, path);
}

void C_TDropfile::StepDownload()
{
    if (m_download && m_download->m_thread->isFinished()) {
        const int result = m_download->m_result;
        const QString local = m_download->m_local;
        delete m_download->m_thread;
        delete m_download;
        m_download = nullptr;
        // A failed download places nothing and reports nothing.
        if (result == 0) DropFile(local, kOpened, QPointF());
    }
    if (m_download || m_urls.isEmpty()) return;
    const QUrl url = m_urls.takeFirst();
    const int n = m_downloadCounter++;
    C_TPathManager* paths = C_TPathManager::GetInstance();
    auto* download = new S_TDownload;
    download->m_local = (paths ? paths->GetCacheFolder() : QString()) + QStringLiteral("td_") + QString::number(n) +
                        GetFileExtension(url.path());
    const QString text = url.toString();
    const QString local = download->m_local;
    // The worker owns its C_THttp, made and deleted on its own thread: a download of up to
    // five minutes must not hold the update step.
    download->m_thread = QThread::create([download, text, local] {
        auto* http = new C_THttp;
        {
            QMutexLocker lock(&download->m_httpMutex);
            download->m_http = http;
        }
        if (download->m_cancelled) http->Cancel();
        const int result = http->DownloadFile(text, local, false, kDownloadTimeoutMs);
        {
            QMutexLocker lock(&download->m_httpMutex);
            download->m_http = nullptr;
        }
        delete http;
        download->m_result = result;
    });
    m_download = download;
    download->m_thread->start();
}

void C_TDropfile::PlaceReadyConverter(I_TScriptBridge* bridge)
{
    C_TConverter* converter = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (m_readyConverters.isEmpty()) return;
        converter = m_readyConverters.takeFirst();
    }
    const QString source = converter->GetSourcePath();
    const int kind = DocumentKind(source, kKindImage);
    const QString name = GetFileBaseName(source);
    int doc = 0;
    if (m_deployValues.contains(source)) {
        const S_TDeployValues v = m_deployValues.value(source);
        m_deployValues.remove(source);
        doc = bridge->DeployADocument(name, v.m_a, v.m_b, v.m_c, v.m_d, converter->GetPageCount(),
                                      converter->GetWidth(), converter->GetHeight(), kind, converter->HasAlpha());
    } else {
        doc = bridge->CreateADocument(name, converter->GetPageCount(), converter->GetWidth(), converter->GetHeight(),
                                      converter->GetPlaceholderId(), false, kind, converter->HasAlpha());
    }
    QMutexLocker lock(&m_mutex);
    if (doc == 0) {
        // The converter would wait for a document id for ever.
        TLOG_WARNING(QStringLiteral("C_TDropfile::ProcessDrops() > no document for ") + source);
        converter->Cancel();
    } else {
        m_converters.insert(quint32(doc), converter);
        converter->SetDocId(quint32(doc));
    }
    m_delayTicks = kPagePause;
}

void C_TDropfile::PlacePageJob(I_TScriptBridge* bridge)
{
    PageJob* job = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (m_pageJobs.isEmpty()) return;
        job = m_pageJobs.takeFirst();
    }
    if (job->m_pageIndex == -1) {
        bridge->EndDocument(job->m_docId);
    } else {
        C_TResourceManager* resources = Resources();
        const quint32 resource =
            resources ? resources->CreateSharedImageFromFiles(job->m_basePath, job->m_format, job->m_pageIndex == 0) : 0;
        if (auto* image = dynamic_cast<C_TResourceImage*>(resources ? resources->GetResource(resource) : nullptr))
            image->SetSize(job->m_width, job->m_height);
        bridge->AddPageToDocument(job->m_docId, int(resource));
    }
    delete job;
    SetDelay(kPagePause);
}

void C_TDropfile::ReportConverterInfo(C_TConverter* converter, int code)
{
    if (!converter) return;
    QMutexLocker lock(&m_mutex);
    if (converter->GetPageCount() == 0 || converter->GetWidth() == 0 || converter->GetHeight() == 0)
        m_results << S_TResult{converter->GetPlaceholderId(), code};
    else if (converter->GetPageCount() > kMaxPages)
        m_results << S_TResult{converter->GetPlaceholderId(), kResultTooLarge};
    else
        m_readyConverters << converter;
}

void C_TDropfile::AddPageJob(PageJob* job)
{
    if (!job) return;
    QMutexLocker lock(&m_mutex);
    m_pageJobs << job;
}

void C_TDropfile::RemoveConverter(quint32 docId)
{
    QMutexLocker lock(&m_mutex);
    m_converters.remove(docId);
}

void C_TDropfile::OfferPageImage(const QString& path)
{
    C_TMain* main = C_TMain::Get();
    if (!(main && main->IsTableRunning())) return;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_pageImage.isNull()) return;
    }
    // Loaded outside the lock: a large page takes a while, and the GUI thread steps meanwhile.
    const QImage image(path);
    if (image.isNull()) return;
    QMutexLocker lock(&m_mutex);
    if (!m_pageImage.isNull()) return;
    m_pageImage = image;
    m_delayTicks = 1;
}

void C_TDropfile::RequestHDPage(quint32 docId, qint32 page)
{
    QMutexLocker lock(&m_mutex);
    if (C_TConverter* converter = m_converters.value(docId, nullptr)) converter->RequestHDPage(page);
}

void C_TDropfile::CancelConversion(quint32 docId)
{
    QMutexLocker lock(&m_mutex);
    for (int i = m_pageJobs.size() - 1; i >= 0; --i) {
        if (quint32(m_pageJobs[i]->m_docId) != docId) continue;
        delete m_pageJobs.takeAt(i);
    }
    if (C_TConverter* converter = m_converters.value(docId, nullptr)) converter->Cancel();
}

void C_TDropfile::ScheduleScreenShot()
{
    C_TMain* main = C_TMain::Get();
    I_TAdminGUI* gui = main ? main->GetGUI() : nullptr;
    if (!gui) return;
    gui->AskHideUI();
    // A due time the update step checks, in place of a timer: the window has 500 ms to hide.
    m_screenShotDue = C_TClock::MonotonicMs() + kScreenShotDelayMs;
}

void C_TDropfile::PasteScreenShot()
{
    DropImage(m_screenshot.toImage(), true);
}

void C_TDropfile::TakeScreenShot()
{
    C_TMain* main = C_TMain::Get();
    I_TAdminGUI* gui = main ? main->GetGUI() : nullptr;
    if (!gui) return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QPixmap picture = screens.isEmpty() ? QPixmap() : screens.at(0)->grabWindow(0);
    if (C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance()) widget->activateWindow();
    gui->AskShowFocusUI(main->GetMaximise());
    main->HideSplash();
    m_screenshot = picture;
    gui->SaveScreenshot(I_TAdminGUI::SCREENSHOT_SHOW, m_screenshot);
}

void C_TDropfile::StartFilePicker(const QString& program)
{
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
    if (m_picker->state() != QProcess::NotRunning) return;
    m_picker->start(QIODevice::ReadWrite);
}

void C_TDropfile::LoadFile(const QString& path)
{
    const QString folder = GetFileDirectory(path);
    if (!folder.isEmpty()) {
        // Stores "OpenFilePath" in the configuration and saves it.
        if (C_TPathManager* paths = C_TPathManager::GetInstance()) paths->SetOpenFilePath(folder);
    }
    DropFile(path, kOpened, QPointF());
}

void C_TDropfile::LoadFileFromProcess()
{
    QSettings settings(QString::fromLatin1(kPickerOrganisation), QString::fromLatin1(kPickerApplication));
    // The picker wrote the store from its own process: read the file again.
    settings.sync();
    const QString path = settings.value(QStringLiteral("selected_file")).toString();
    if (!path.isEmpty()) LoadFile(path);
}

void C_TDropfile::StoreKalvorne(const char* key, const QString& text)
{
    const QString name = QString::fromLatin1(key);
    TLOG1(name + QLatin1Char(' ') + text);
    if (C_TMain* main = C_TMain::Get()) main->SetConfString(name, text, true);
}

void C_TDropfile::KalvorneSetDBProcessSourceFile(const QString& text)
{
    StoreKalvorne("KalvorneSetDBProcessSourceFile", text);
}

void C_TDropfile::KalvorneSetExportFolder(const QString& text)
{
    StoreKalvorne("KalvorneSetExportFolder", text);
}

void C_TDropfile::KalvorneSetGeometrySourceFile(const QString& text)
{
    StoreKalvorne("KalvorneSetGeometrySourceFile", text);
}

void C_TDropfile::UserHasChosenExcelFile(const QString& path)
{
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    main->SetChosenExcelFile(path);
    TEvent event(TScriptEvent::ExcelChooseFileDialogBoxEvent);
    event.m_text = path;
    if (C_TEventManager* events = main->GetEventManager()) events->PostEvent(event);
}
