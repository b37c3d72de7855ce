// ctest: one process per case
// The main window's construction, its form, the start and the core tick, the About dialog
// and the GUI shut-down.
#include "c_tcalltracerecorder.h"
#include "c_tcontactpanel.h"
#include "c_tcreateaccountpanel.h"
#include "c_teditpanel.h"
#include "c_tratingpanel.h"
#include "c_trightpanel.h"
#include "c_tjoinpanel.h"
#include "c_tloginpanel.h"
#include "c_trenderer2dqtsoft.h"
#include "c_tsavepanel.h"
#include "c_tsettingspanel.h"
#include "tvantrelworld.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimerEvent>
#include <QTreeWidget>

namespace {
// Counts the Qt warnings while installed (a failed connect warns "QObject::connect: ...").
class WarningCounter
{
public:
    WarningCounter() { s_previous = qInstallMessageHandler(&WarningCounter::Handle); }
    ~WarningCounter() { qInstallMessageHandler(s_previous); }
    static inline QStringList s_warnings;

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg) s_warnings << text;
        if (s_previous) s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

// A timer's tick, delivered as the event loop would deliver it.
void Fire(QTimer& timer)
{
    ASSERT_TRUE(timer.isActive());
    QTimerEvent tick(timer.timerId());
    QCoreApplication::sendEvent(&timer, &tick);
}

class VantrelUnattached : public VantrelWorld
{
protected:
    VantrelUnattached() { m_attach = false; }
};
}  // namespace

TEST_F(VantrelUnattached, BuiltWindowIsQuietHiddenAndOnTheEmptyPage)
{
    Vantrel& w = *m_window;
    EXPECT_EQ(w.objectName(), "main");
    EXPECT_EQ(w.windowTitle(), "Qellan");
    EXPECT_EQ(w.ui.stackedWidgetTable->currentIndex(), 0);
    EXPECT_EQ(m_probe->RequestedPage(), 5);
    EXPECT_EQ(m_probe->PageAfterNetwork(), -1);
    for (QWidget* panel : std::initializer_list<QWidget*>{Admin().GetLoginPanel(), Admin().GetCreateAccountPanel(),
                                                          Admin().GetContactPanel(), Admin().GetJoinPanel(),
                                                          Admin().GetEditPanel(), Admin().GetSavePanel(),
                                                          Admin().GetRightPanel(), Admin().GetSettingsPanel(),
                                                          Admin().GetRatingPanel()}) {
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isHidden()) << panel->objectName().toStdString();
    }
    EXPECT_EQ(Admin().GetHeaderPanel(), nullptr);
    EXPECT_EQ(Admin().GetWebcamPanel(), nullptr);
    EXPECT_EQ(Admin().GetSpareWidget1(), nullptr);
    EXPECT_EQ(Admin().GetSpareWidget2(), nullptr);
    EXPECT_EQ(Admin().GetMainWindow(), &w);
    EXPECT_EQ(Admin().GetParentWidget(), &w);
    for (QTimer* timer : m_probe->Timers()) EXPECT_FALSE(timer->isActive());
    // Offscreen has no system tray: the icon stays null and nothing uses it.
    EXPECT_EQ(m_probe->TrayIcon(), nullptr);
    EXPECT_TRUE(w.ui.m_cordAdmin->isHidden());
    EXPECT_TRUE(w.ui.m_parameter->isHidden());
    // The two language boxes: French 0, English 1.
    QComboBox* language = Admin().GetSettingsPanel()->m_chooseLanguageOption;
    ASSERT_EQ(language->count(), 2);
    EXPECT_EQ(language->itemText(0), QString::fromUtf8("Fran\303\247ais (French)"));
    EXPECT_EQ(language->itemText(1), "English");
}

TEST_F(VantrelUnattached, EveryConnectionIsMadeWithoutAWarning)
{
    m_window.reset();
    WarningCounter counter;
    m_window = std::make_unique<Vantrel>();
    QStringList connectWarnings;
    for (const QString& warning : WarningCounter::s_warnings)
        if (warning.contains(QLatin1String("QObject::connect"))) connectWarnings << warning;
    EXPECT_TRUE(connectWarnings.isEmpty()) << connectWarnings.join('\n').toStdString();
}

// A widget signal that reaches one of the later work's slots shows as that slot's entry.
TEST_F(VantrelUnattached, WidgetSignalsReachTheirSlots)
{
    Vantrel& w = *m_window;
    C_TSettingsPanel* s = Admin().GetSettingsPanel();
    Ui_LoginPanel& login = Admin().GetLoginPanel()->GetUi();
    struct S_TCase
    {
        std::function<void()> act;
        const char* entry;
    };
    const QList<S_TCase> cases = {
        {[&] { login.m_chooseLanguage->GetWidget()->setCurrentIndex(1); }, "Vantrel::languageChange(1)"},
        {[&] { s->m_chooseLanguageOption->setCurrentIndex(1); }, "Vantrel::languageChange(1)"},
        {[&] { emit login.labelProxy->linkActivated(QStringLiteral("#")); }, "Vantrel::proxyClick"},
        {[&] { login.toEnglish->click(); }, "Vantrel::languageEnglish"},
        {[&] { s->m_sendLog->click(); }, "Vantrel::ErrorReport"},
        {[&] { s->m_resetConfFileButton->click(); }, "Vantrel::ResetConfFile"},
        {[&] { emit s->m_company->editingFinished(); }, "Vantrel::EditPseudoValidate"},
        {[&] { s->tabWidget->setCurrentIndex(3); }, "Vantrel::optionsTabChange(3)"},
        {[&] { s->m_crashTest->click(); }, "Vantrel::CrashTest"},
        {[&] { s->m_micSlide->setValue(33); }, "Vantrel::confChanged"},
        {[&] { s->m_soundInvite->setChecked(true); }, "Vantrel::confChanged"},
        {[&] { s->m_rtpOnTcp->setChecked(true); }, "Vantrel::OnTCPChanged(2)"},
        {[&] { s->m_startWithWindows->setChecked(true); }, "Vantrel::startWinChanged(2)"},
        {[&] { w.ui.m_parameter->click(); }, "Vantrel::optionClick"},
        {[&] { emit w.ui.m_proxyLink_2->linkActivated(QStringLiteral("#")); }, "Vantrel::proxyClick"},
        {[&] { emit Admin().GetSavePanel()->treeHistoric->itemSelectionChanged(); }, "Vantrel::SaveMeetinChanged"},
        {[&] { w.m_proxyUi.m_enableProxy->setChecked(true); }, "Vantrel::enableProxyChange(2)"},
        {[&] { w.m_proxyUi.m_proxyType->setCurrentIndex(2); }, "Vantrel::ProxyModeChanged(2)"},
        {[&] { m_probe->ProxyDialog()->done(0); }, "Vantrel::finishedProxy(0)"},
        {[&] { m_probe->SaveDialog()->done(1); }, "Vantrel::finishedSaveMeeting(1)"},
        {[&] { w.m_saveInMeetingUi.m_exportCheckBox->setChecked(false); }, "Vantrel::exportMWMCheckedChanged(0)"},
        {[&] { Admin().GetSavePanel()->m_editMeetingValidatePushButton->click(); }, "Vantrel::DialogMeetingRename"},
    };
    for (const S_TCase& c : cases) {
        TestSupport::TraceClear();
        c.act();
        EXPECT_EQ(TestSupport::TraceCount(QString::fromLatin1(c.entry)), 1) << c.entry;
    }
}

TEST(VantrelForm, SetupAloneKeepsTheNameAndEndsOnTheClosingPage)
{
    QMainWindow named;
    named.setObjectName(QStringLiteral("given"));
    Ui_VantrelClass form;
    form.setupUi(&named);
    EXPECT_EQ(named.objectName(), "given");
    EXPECT_EQ(form.stackedWidgetTable->currentIndex(), 7);
    const QStringList pages = {"page_empty_r", "page_Start",  "page_CreateRoom", "page_Offline",
                               "page_Maintenance", "page_loading", "page_table", "page_loading_exit"};
    ASSERT_EQ(form.stackedWidgetTable->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i) EXPECT_EQ(form.stackedWidgetTable->widget(i)->objectName(), pages[i]);
    EXPECT_EQ(named.minimumSize(), QSize(1024, 640));
    EXPECT_EQ(form.m_waitNetwork->maximum(), 0);
    EXPECT_EQ(form.labelLoading->text(), "CHARGEMENT");
    EXPECT_EQ(form.m_parameter->toolTip(), "REGLAGES");
    EXPECT_EQ(form.m_progressBarLoading->format(), "%p%");
    EXPECT_TRUE(form.labelLoading->property("homeBigLabel").toBool());

    // The pictures the form names come with the program.
    const QList<QPair<QString, QSize>> pictures = {{"icon.png", {32, 32}},    {"options.png", {32, 32}},
                                                   {"next.png", {40, 40}},    {"next_d.png", {40, 40}},
                                                   {"back-hand.png", {64, 64}}};
    for (const auto& [name, size] : pictures)
        EXPECT_EQ(QPixmap(":/Vantrel/Themes/Dark/UI/" + name).size(), size) << name.toStdString();
    EXPECT_FALSE(form.label_20->pixmap(Qt::ReturnByValue).isNull());

    QMainWindow unnamed;
    Ui_VantrelClass second;
    second.setupUi(&unnamed);
    EXPECT_EQ(unnamed.objectName(), "VantrelClass");
}

TEST_F(VantrelWorld, SettingsMessageFillsTheFormsAndArmsTheStart)
{
    Vantrel& w = *m_window;
    C_TLoginPanel* login = Admin().GetLoginPanel();
    // A fresh store: no login, so the e-mail step.
    EXPECT_TRUE(login->IsEmailStep());
    EXPECT_EQ(Admin().GetSettingsPanel()->m_micSlide->value(), m_probe->MicVolume());
    EXPECT_EQ(Admin().GetSettingsPanel()->m_soundSlide->value(), m_probe->SoundVolume());
    EXPECT_GE(TestSupport::TraceCount(QStringLiteral("Vantrel::languageChange(%1)").arg(m_probe->LanguageIndex())), 1);
    EXPECT_EQ(w.m_proxyUi.m_proxyType->currentIndex(), 0);

    QTimer& start = m_probe->StartTimer();
    EXPECT_TRUE(start.isActive());
    EXPECT_TRUE(start.isSingleShot());
    EXPECT_EQ(start.interval(), 100);
    EXPECT_FALSE(m_probe->UpdateTimer().isActive());

    TestSupport::TraceClear();
    Fire(start);
    EXPECT_FALSE(start.isActive());
    QWidget* renderer = C_TRenderer2DQtSoft::GetInstance();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->parentWidget(), w.ui.page_table);
    EXPECT_GE(w.ui.verticalLayout_14->indexOf(renderer), 0);
    EXPECT_TRUE(m_probe->UpdateTimer().isActive());
    EXPECT_EQ(m_probe->UpdateTimer().interval(), 30);
    EXPECT_EQ(m_probe->AudioPollTimer().interval(), 2000);
    EXPECT_EQ(m_probe->VideoPollTimer().interval(), 2000);
    EXPECT_FALSE(m_probe->AudioPollTimer().isActive());
    EXPECT_FALSE(m_probe->VideoPollTimer().isActive());
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("Vantrel::RefreshSavedMeetings")), 1);
}

TEST_F(VantrelWorld, VersionTextsAndAboutDialog)
{
    const QString versions = m_main->GetLibrariesVersionText() + " - " + m_main->GetPackageVersionText();
    EXPECT_EQ(Admin().GetSettingsPanel()->m_versionInfo->text(), "Qellan v1.6.8.5679 p5.2\n " + versions);
    QDialog* about = m_probe->AboutDialog();
    EXPECT_EQ(about->size(), QSize(450, 200));
    EXPECT_EQ(about->windowTitle(), "Qellan, A propos...");
    EXPECT_TRUE(m_probe->AboutText()->text().contains("v 1.6.8.5679, protocole 5.2"));
    EXPECT_FALSE(m_probe->AboutText()->text().contains("Qellan"));  // the product name comes with the translator

    m_main->SetPackageVersion(QStringLiteral("Pkg"), QStringLiteral("3.1"));
    Message(TGuiMessage::CORE_VERSION_CHANGED);
    EXPECT_EQ(Admin().GetSettingsPanel()->m_versionInfo->text(),
              "Qellan v1.6.8.5679 p5.2\n " + m_main->GetLibrariesVersionText() + " - Pkg v3.1");
    EXPECT_TRUE(m_probe->AboutText()->text().contains("Pkg v3.1"));
}

TEST_F(VantrelWorld, ShutDownStopsTheActionsButNotTheTick)
{
    Fire(m_probe->StartTimer());
    DropCommands();
    m_probe->HomePageTimer().start();
    m_probe->AudioPollTimer().start();
    m_probe->Started() = false;  // the core's start already reported it
    Admin().ShutGUI();
    ASSERT_EQ(Commands().size(), 1);
    EXPECT_EQ(Commands().first(), Hex("4100"));
    EXPECT_TRUE(m_probe->UpdateTimer().isActive());
    for (QTimer* timer : {&m_probe->StartTimer(), &m_probe->HomePageTimer(), &m_probe->AfterLoginTimer(),
                          &m_probe->AudioPollTimer(), &m_probe->VideoPollTimer()})
        EXPECT_FALSE(timer->isActive());

    // The receiving stage still runs; the action no longer does.
    Message(TGuiMessage::CORE_STARTED, 0);
    EXPECT_FALSE(m_probe->Started());
    Message(TGuiMessage::CORE_NETWORK_STATE, 0, QStringLiteral("1#|:|~0#|:|~1#|:|~1#|:|~1"));
    EXPECT_FALSE(m_probe->NetworkFlag(1));
    Admin().MessageFromCoreForceAsynch(TGuiMessage::CORE_STARTED, 0, QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_probe->Started());
}

// The core's quit, through either path, and the restart end in the controller's stop.
TEST_F(VantrelWorld, CoreQuitStopsTheController)
{
    m_window->show();
    Message(TGuiMessage::CORE_QUIT);
    EXPECT_TRUE(m_main->IsStopRequested());
    EXPECT_FALSE(m_main->GetRestartAfterExit());
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(VantrelWorld, CoreQuitThroughTheQueuedPathStopsAfterTheEventLoop)
{
    Admin().MessageFromCoreForceAsynch(TGuiMessage::CORE_QUIT, 0, QString());
    EXPECT_FALSE(m_main->IsStopRequested());
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_main->IsStopRequested());
}

TEST_F(VantrelWorld, RestartStopsAndAsksForTheRestart)
{
    Admin().RestartApp();
    EXPECT_TRUE(m_main->IsStopRequested());
    EXPECT_TRUE(m_main->GetRestartAfterExit());
}

TEST_F(VantrelUnattached, MessagesBeforeTheAttachAreActedOn)
{
    Message(TGuiMessage::CORE_LOADING_PROGRESS, 55, QStringLiteral("a#|:|~b"));
    EXPECT_EQ(m_window->ui.stackedWidgetTable->currentIndex(), 5);
}
