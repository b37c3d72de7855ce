// The main window's construction, its form, the start and the core tick, the About dialog
// and the GUI shut-down.
#include "c_tcalltracerecorder.h"
#include "c_tcapturecontrol.h"
#include "c_tcapturewindows.h"
#include "c_tchatpanel.h"
#include "c_tnotificatorwidget.h"
#include "c_trecord_on.h"
#include "c_tstyle_tweaks.h"
#include "c_tvisioframe.h"
#include "c_twebcampanel.h"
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
#include "t_keypressfilter.h"
#include "tconfoptions.h"
#include "t_resizehandler.h"
#include "tvantrelworld.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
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
    // The handler is global to the process and s_previous has room for one, so one counter may be
    // installed at a time: a nested one would save Handle as its own predecessor, and Handle would
    // then call itself without end.
    WarningCounter() { s_previous = qInstallMessageHandler(&WarningCounter::Handle); }
    // Puts the earlier handler back, so messages of later tests no longer end up in the list.
    ~WarningCounter() { qInstallMessageHandler(s_previous); }
    // Static because Qt takes a plain function as handler, which has no object to write to. The
    // constructor does not empty the list, so texts stay in it after the counter is gone.
    static inline QStringList s_warnings;

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg) s_warnings << text;
        // Messages of each type are passed on, warnings included, so the log of a test run still
        // shows what was collected here.
        if (s_previous) s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

// A timer's tick, delivered as the event loop would deliver it.
void Fire(QTimer& timer)
{
    // A stopped timer has no id of its own to put in the event, so the tick would mean nothing. A
    // failed assertion leaves just this helper; the test that called it goes on.
    ASSERT_TRUE(timer.isActive());
    // QTimer reacts to an event that carries its own id and ignores others. The event goes through
    // the timer's normal handling, which also stops a single-shot timer before it emits timeout.
    QTimerEvent tick(timer.timerId());
    QCoreApplication::sendEvent(&timer, &tick);
}

class VantrelUnattached : public VantrelWorld
{
protected:
    // Set in the constructor because googletest runs it before SetUp, so the flag is already false
    // when the fixture's set-up begins.
    VantrelUnattached() { m_attach = false; }
};
}  // namespace

TEST_F(VantrelUnattached, BuiltWindowIsQuietHiddenAndOnTheEmptyPage)
{
    Vantrel& w = *m_window;
    EXPECT_EQ(w.objectName(), "main");
    EXPECT_EQ(w.windowTitle(), "Qellan");
    // The form alone ends on index 7, as the VantrelForm test shows, so index 0, page_empty_r, is
    // the work of the window's constructor. The page requested is kept apart from the page shown:
    // 5 against 0 here.
    EXPECT_EQ(C_TVantrelProbe(w).Ui().stackedWidgetTable->currentIndex(), 0);
    EXPECT_EQ(m_probe->RequestedPage(), 5);
    EXPECT_EQ(m_probe->PageAfterNetwork(), -1);
    // The window itself has not been shown, so isVisible() would be false for any child.
    // isHidden() tells whether the panel was hidden explicitly, which keeps it out of sight when
    // the window appears.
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
    // Construction starts no timer. The start timer is armed later, once the settings message has
    // come, and the core tick waits for that start.
    for (QTimer* timer : m_probe->Timers()) EXPECT_FALSE(timer->isActive());
    // Offscreen has no system tray: the icon stays null and nothing uses it.
    EXPECT_EQ(m_probe->TrayIcon(), nullptr);
    EXPECT_TRUE(C_TVantrelProbe(w).Ui().m_cordAdmin->isHidden());
    EXPECT_TRUE(C_TVantrelProbe(w).Ui().m_parameter->isHidden());
    // The two language boxes: French 0, English 1.
    QComboBox* language = Admin().GetSettingsPanel()->m_chooseLanguageOption;
    // Asserted, not just expected, because the two reads below need both items. The octal escapes
    // in the first are the two UTF-8 bytes of the c with cedilla, which keeps the source plain
    // ASCII.
    ASSERT_EQ(language->count(), 2);
    EXPECT_EQ(language->itemText(0), QString::fromUtf8("Fran\303\247ais (French)"));
    EXPECT_EQ(language->itemText(1), "English");
}

TEST_F(VantrelUnattached, EveryConnectionIsMadeWithoutAWarning)
{
    // The fixture's window was built before any counter existed, so its warnings are lost. It is
    // destroyed first, outside the counter, and a second one is built under it; the list then
    // holds the warnings of one construction and none from the teardown.
    m_window.reset();
    WarningCounter counter;
    m_window = std::make_unique<Vantrel>();
    QStringList connectWarnings;
    for (const QString& warning : WarningCounter::s_warnings)
        if (warning.contains(QLatin1String("QObject::connect"))) connectWarnings << warning;
    // Other warnings of the construction are tolerated. On failure the joined texts name the
    // connections that were refused.
    EXPECT_TRUE(connectWarnings.isEmpty()) << connectWarnings.join('\n').toStdString();
}

// A widget signal that reaches one of the later work's slots shows as that slot's entry.
TEST_F(VantrelUnattached, WidgetSignalsReachTheirSlots)
{
    // The widgets are operated here as a user would operate them, by clicks and changed values
    // where they allow it, so the test covers the step from the widget to its signal as well as
    // the connection.
    Vantrel& w = *m_window;
    C_TSettingsPanel* s = Admin().GetSettingsPanel();
    Ui_LoginPanel& login = Admin().GetLoginPanel()->GetUi();
    struct S_TCase
    {
        std::function<void()> act;
        // The text the recording slot leaves in the trace, with its argument where it has one. For
        // a check box that argument is the Qt check state: 2 for checked, 0 for unchecked.
        const char* entry;
    };
    // Qt setters signal a change and stay silent when the value is already there, so each row
    // needs a value the fresh widget does not hold. The export box, for one, has to start checked
    // for setChecked(false) to send 0. The signals without a simple setter are emitted directly.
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
        {[&] { C_TVantrelProbe(w).Ui().m_parameter->click(); }, "Vantrel::optionClick"},
        {[&] { emit C_TVantrelProbe(w).Ui().m_proxyLink_2->linkActivated(QStringLiteral("#")); }, "Vantrel::proxyClick"},
        {[&] { emit Admin().GetSavePanel()->treeHistoric->itemSelectionChanged(); }, "Vantrel::SaveMeetinChanged"},
        {[&] { C_TVantrelProbe(w).ProxyUi().m_enableProxy->setChecked(true); }, "Vantrel::enableProxyChange(2)"},
        {[&] { C_TVantrelProbe(w).ProxyUi().m_proxyType->setCurrentIndex(2); }, "Vantrel::ProxyModeChanged(2)"},
        {[&] { m_probe->ProxyDialog()->done(0); }, "Vantrel::finishedProxy(0)"},
        {[&] { m_probe->SaveDialog()->done(1); }, "Vantrel::finishedSaveMeeting(1)"},
        {[&] { C_TVantrelProbe(w).SaveInMeetingUi().m_exportCheckBox->setChecked(false); }, "Vantrel::exportMWMCheckedChanged(0)"},
        {[&] { Admin().GetSavePanel()->m_editMeetingValidatePushButton->click(); }, "Vantrel::DialogMeetingRename"},
    };
    for (const S_TCase& c : cases) {
        // The trace is shared by the whole process and still holds the construction and the rows
        // before. Emptied here, a count of 1 means this action reached its slot once, neither
        // missed nor doubled.
        TestSupport::TraceClear();
        c.act();
        EXPECT_EQ(TestSupport::TraceCount(QString::fromLatin1(c.entry)), 1) << c.entry;
    }
}

TEST(VantrelForm, SetupAloneKeepsTheNameAndEndsOnTheClosingPage)
{
    QMainWindow named;
    // Given a name before the set-up, the window must keep it; the unnamed window further down
    // takes the other branch and is named after the form's class.
    named.setObjectName(QStringLiteral("given"));
    Ui_VantrelClass form;
    form.setupUi(&named);
    EXPECT_EQ(named.objectName(), "given");
    // The last of the eight pages, page_loading_exit. A window that wants to open elsewhere has to
    // choose its page after setupUi.
    EXPECT_EQ(form.stackedWidgetTable->currentIndex(), 7);
    const QStringList pages = {"page_empty_r", "page_Start",  "page_CreateRoom", "page_Offline",
                               "page_Maintenance", "page_loading", "page_table", "page_loading_exit"};
    // The page numbers used throughout the window's tests are positions in this list, so a page
    // inserted or moved in the form shifts them. The count is asserted first because the loop
    // indexes the form by it.
    ASSERT_EQ(form.stackedWidgetTable->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i) EXPECT_EQ(form.stackedWidgetTable->widget(i)->objectName(), pages[i]);
    EXPECT_EQ(named.minimumSize(), QSize(1024, 640));
    EXPECT_EQ(form.m_waitNetwork->maximum(), 0);
    EXPECT_EQ(form.labelLoading->text(), "CHARGEMENT");
    EXPECT_EQ(form.m_parameter->toolTip(), "REGLAGES");
    // QProgressBar replaces %p by the percentage and keeps the last sign as it is, so 55 of 100
    // reads 55%.
    EXPECT_EQ(form.m_progressBarLoading->format(), "%p%");
    EXPECT_TRUE(form.labelLoading->property("homeBigLabel").toBool());

    // The pictures the form names come with the program.
    const QList<QPair<QString, QSize>> pictures = {{"icon.png", {32, 32}},    {"options.png", {32, 32}},
                                                   {"next.png", {40, 40}},    {"next_d.png", {40, 40}},
                                                   {"back-hand.png", {64, 64}}};
    // A picture missing from the resources loads as a null pixmap of size 0 x 0, without an error.
    // Comparing the size therefore proves that the file is there as well as that it is the right
    // one.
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
    // The sliders are compared with the volumes the window holds, not with fixed numbers, so the
    // test does not depend on the default values.
    EXPECT_EQ(Admin().GetSettingsPanel()->m_micSlide->value(), m_probe->MicVolume());
    EXPECT_EQ(Admin().GetSettingsPanel()->m_soundSlide->value(), m_probe->SoundVolume());
    // At least once, not exactly once: what matters is that the language of the settings reached
    // the slot, however often the filling of the forms set it off.
    EXPECT_GE(TestSupport::TraceCount(QStringLiteral("Vantrel::languageChange(%1)").arg(m_probe->LanguageIndex())), 1);
    EXPECT_EQ(C_TVantrelProbe(w).ProxyUi().m_proxyType->currentIndex(), 0);

    QTimer& start = m_probe->StartTimer();
    EXPECT_TRUE(start.isActive());
    EXPECT_TRUE(start.isSingleShot());
    EXPECT_EQ(start.interval(), 100);
    // The core tick must not run yet: it is the start, fired below, that creates the renderer and
    // sets this timer going.
    EXPECT_FALSE(m_probe->UpdateTimer().isActive());

    // Emptied before the start, so the one refresh of the saved meetings counted at the end
    // belongs to the start and not to the settings message.
    TestSupport::TraceClear();
    Fire(start);
    // The timer is single-shot and stops itself as it handles its tick, so the start cannot run a
    // second time from it.
    EXPECT_FALSE(start.isActive());
    QWidget* renderer = C_TRenderer2DQtSoft::GetInstance();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->parentWidget(), C_TVantrelProbe(w).Ui().page_table);
    // indexOf gives -1 for a widget the layout does not hold. Being a child of the page is not
    // enough: outside the layout the renderer would not be resized with it.
    EXPECT_GE(C_TVantrelProbe(w).Ui().verticalLayout_14->indexOf(renderer), 0);
    EXPECT_TRUE(m_probe->UpdateTimer().isActive());
    EXPECT_EQ(m_probe->UpdateTimer().interval(), 30);
    // The start leaves both device polls with their 2000 ms interval but stopped, so whoever needs
    // them later has just to call start().
    EXPECT_EQ(m_probe->AudioPollTimer().interval(), 2000);
    EXPECT_EQ(m_probe->VideoPollTimer().interval(), 2000);
    EXPECT_FALSE(m_probe->AudioPollTimer().isActive());
    EXPECT_FALSE(m_probe->VideoPollTimer().isActive());
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("Vantrel::RefreshSavedMeetings")), 1);
}

TEST_F(VantrelWorld, VersionTextsAndAboutDialog)
{
    // The settings panel shows the libraries' text and the package's text joined by a dash, on the
    // line below the program's own version. Both are read from the controller, so the test holds
    // whatever libraries it is built with.
    const QString versions = m_main->GetLibrariesVersionText() + " - " + m_main->GetPackageVersionText();
    EXPECT_EQ(Admin().GetSettingsPanel()->m_versionInfo->text(), "Qellan v1.6.8.5679 p5.2\n " + versions);
    QDialog* about = m_probe->AboutDialog();
    EXPECT_EQ(about->size(), QSize(450, 200));
    EXPECT_EQ(about->windowTitle(), "Qellan, A propos...");
    EXPECT_TRUE(m_probe->AboutText()->text().contains("v 1.6.8.5679, protocole 5.2"));
    EXPECT_FALSE(m_probe->AboutText()->text().contains("Qellan"));  // the product name comes with the translator

    m_main->SetPackageVersion(QStringLiteral("Pkg"), QStringLiteral("3.1"));
    // Setting the package version changes the controller's value; this message is what the window
    // is given to rebuild its texts. The name and number then appear as \"Pkg v3.1\" in the
    // settings panel and in the About text alike.
    Message(TGuiMessage::CORE_VERSION_CHANGED);
    EXPECT_EQ(Admin().GetSettingsPanel()->m_versionInfo->text(),
              "Qellan v1.6.8.5679 p5.2\n " + m_main->GetLibrariesVersionText() + " - Pkg v3.1");
    EXPECT_TRUE(m_probe->AboutText()->text().contains("Pkg v3.1"));
}

TEST_F(VantrelWorld, ShutDownStopsTheActionsButNotTheTick)
{
    // The start has to run first, because it is what sets the core tick going; without it the
    // check that the tick survives the shut-down could not hold.
    Fire(m_probe->StartTimer());
    // The start leaves commands of its own in the queue. They are dropped so that the one command
    // counted below is the shut-down's.
    DropCommands();
    // Started by hand, since a timer that never ran would pass the check for a stopped one. The
    // loop below then looks at five timers, all but the core tick.
    m_probe->HomePageTimer().start();
    m_probe->AudioPollTimer().start();
    m_probe->Started() = false;  // the core's start already reported it
    Admin().ShutGUI();
    ASSERT_EQ(Commands().size(), 1);
    EXPECT_EQ(Commands().first(), Hex("4100"));
    // The tick has to outlive the other timers: the core is still to be served after the interface
    // has asked for the shut-down.
    EXPECT_TRUE(m_probe->UpdateTimer().isActive());
    for (QTimer* timer : {&m_probe->StartTimer(), &m_probe->HomePageTimer(), &m_probe->AfterLoginTimer(),
                          &m_probe->AudioPollTimer(), &m_probe->VideoPollTimer()})
        EXPECT_FALSE(timer->isActive());

    // The receiving stage still runs; the action no longer does.
    Message(TGuiMessage::CORE_STARTED, 0);
    EXPECT_FALSE(m_probe->Started());
    // Five fields joined by the separator #|:|~. The message is received as before, but the
    // network flag keeps its value because the action behind it is now refused.
    Message(TGuiMessage::CORE_NETWORK_STATE, 0, QStringLiteral("1#|:|~0#|:|~1#|:|~1#|:|~1"));
    EXPECT_FALSE(m_probe->NetworkFlag(1));
    // The same refusal is checked on the second path. That one goes through the event queue, so
    // the events must be processed before the flag is read, or the check would pass without the
    // message having arrived.
    Admin().MessageFromCoreForceAsynch(TGuiMessage::CORE_STARTED, 0, QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_probe->Started());
}

// The core's quit, through either path, and the restart end in the controller's stop.
TEST_F(VantrelWorld, CoreQuitStopsTheController)
{
    // Shown first, so that the check for an invisible window at the end proves that the quit hid
    // it.
    m_window->show();
    Message(TGuiMessage::CORE_QUIT);
    EXPECT_TRUE(m_main->IsStopRequested());
    // A plain quit and a restart both request the stop; this flag is what tells them apart, and
    // RestartApp is the path that sets it.
    EXPECT_FALSE(m_main->GetRestartAfterExit());
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(VantrelWorld, CoreQuitThroughTheQueuedPathStopsAfterTheEventLoop)
{
    Admin().MessageFromCoreForceAsynch(TGuiMessage::CORE_QUIT, 0, QString());
    // Nothing has stopped yet, because the forced asynchronous path leaves its work to the event
    // loop. The caller can therefore finish what it is doing before the stop.
    EXPECT_FALSE(m_main->IsStopRequested());
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_main->IsStopRequested());
}

TEST_F(VantrelWorld, RestartStopsAndAsksForTheRestart)
{
    Admin().RestartApp();
    EXPECT_TRUE(m_main->IsStopRequested());
    // Both requests are needed together: the stop ends this run, and the second flag asks for a
    // new one afterwards.
    EXPECT_TRUE(m_main->GetRestartAfterExit());
}

TEST_F(VantrelUnattached, MessagesBeforeTheAttachAreActedOn)
{
    // The progress message switches from the empty page 0 to page 5, page_loading in the form's
    // list, although the window has not been attached to the controller. Early loading steps are
    // therefore already visible.
    Message(TGuiMessage::CORE_LOADING_PROGRESS, 55, QStringLiteral("a#|:|~b"));
    EXPECT_EQ(C_TVantrelProbe(*m_window).Ui().stackedWidgetTable->currentIndex(), 5);
}

// The communication widgets, the style, the translators and the kinetic scrolling are built
// in the order of construction, by the window, where the window uses them.
TEST_F(VantrelUnattached, CommunicationWidgetsStyleAndTranslatorsAreTheWindowsOwn)
{
    Vantrel& w = *m_window;
    // Copied before anything else happens, so the list holds what the construction recorded and
    // nothing that the checks below may add.
    const QStringList trace = TestSupport::Trace();
    // Built in this order; each once.
    const QStringList order = {"TTranslator::TTranslator",
                               "C_TStyle_tweaks::C_TStyle_tweaks",
                               "C_TVisioFrame::C_TVisioFrame",
                               "C_TNotificatorWidget::C_TNotificatorWidget(0,34)",
                               "C_TNotificatorWidget::SetShowAvatar(true)",
                               "C_TNotificatorWidget::C_TNotificatorWidget(1,33)",
                               "FlickCharm::ApplyTo(listContact)",
                               "FlickCharm::ApplyTo(listChat)",
                               "FlickCharm::ApplyTo(treeHistoric)",
                               "C_TCaptureWindows::C_TCaptureWindows",
                               "C_TCaptureControl::C_TCaptureControl",
                               "C_TRecord_On::C_TRecord_On"};
    // One before the first entry, so the first search begins at index 0 and an entry found there
    // still counts as greater.
    int previous = -1;
    for (const QString& entry : order) {
        // Searching from just behind the last hit is what checks the order: an entry that came too
        // early is not found, indexOf gives -1 and the comparison fails. The position is then left
        // as it was, so the remaining entries are still checked from the last good one.
        const int at = trace.indexOf(entry, previous + 1);
        EXPECT_GT(at, previous) << entry.toStdString() << "\n" << trace.join('\n').toStdString();
        if (at > previous) previous = at;
    }
    // The order check above finds just the first translator, so the total of two is checked apart;
    // the loop after it skips that entry with mid(1) and wants each of the others once.
    EXPECT_EQ(trace.count("TTranslator::TTranslator"), 2);
    for (const QString& entry : order.mid(1)) EXPECT_EQ(trace.count(entry), 1) << entry.toStdString();
    // Every widget of the settings panel's page stack is offered to the kinetic scrolling.
    const int offered = std::count_if(trace.begin(), trace.end(),
                                      [](const QString& e) { return e.startsWith("FlickCharm::ApplyTo("); });
    // The three lists of the order above, plus each widget found at any depth below the tab
    // widget: with 40 of them, 43 calls. Taking the number from the live panel keeps the test
    // right when a tab gains a control.
    EXPECT_EQ(offered, 3 + Admin().GetSettingsPanel()->tabWidget->findChildren<QWidget*>().size());

    // The cast gives null when another style is installed, so this proves that the window's own
    // style became the application's, not just that it was constructed.
    EXPECT_NE(dynamic_cast<C_TStyle_tweaks*>(QApplication::style()), nullptr);

    // The video-conference frame lives in the right panel's webcams tab, laid out there.
    C_TVisioFrame* visio = m_probe->VisioFrame();
    ASSERT_NE(visio, nullptr);
    QWidget* tab = Admin().GetRightPanel()->tabWebcams;
    EXPECT_EQ(visio->parentWidget(), tab);
    EXPECT_GE(tab->layout()->indexOf(visio), 0);
    // A panel that does not float keeps the place it is given, so the tab's layout positions the
    // frame and the docking leaves it alone. The central layout test relies on the same setting.
    EXPECT_FALSE(visio->IsFloating());
    EXPECT_EQ(visio->GetAdminGUI(), &Admin());
    ASSERT_NE(visio->GetWebcamPanel(), nullptr);
    // The webcam panel may sit at any depth inside the frame, hence the ancestor check in place of
    // a look at its direct parent.
    EXPECT_TRUE(visio->isAncestorOf(visio->GetWebcamPanel()));
    // Looked up by object name, at any depth, so renaming one of these widgets in the form fails
    // here even where the member keeps its name.
    for (const char* name : {"webcamButtonFrame", "webcamLabel", "headerFrame", "webcamRedock", "mosaicFrame", "buttonsFrame"})
        EXPECT_NE(visio->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_NE(visio->headerFrame->layout(), nullptr);
    EXPECT_FALSE(visio->m_mosaicMode || visio->m_selectiveMode || visio->m_mosaicRefresh);
    // The webcams are not a panel the core reaches.
    EXPECT_EQ(Admin().GetWebcamPanel(), nullptr);

    // The two notification pop-ups share one area; only kind 0 shows avatars.
    const QRect area(8, 15, 350, 16777215);
    for (int kind : {0, 1}) {
        C_TNotificatorWidget* notificator = m_probe->Notificator(kind);
        ASSERT_NE(notificator, nullptr);
        EXPECT_EQ(notificator->parentWidget(), &w);
        EXPECT_EQ(notificator->GetKind(), kind);
        // The same pairs as in the constructor entries of the trace: kind 0 with 34, kind 1 with
        // 33. Read from the object, they show that the arguments were kept.
        EXPECT_EQ(notificator->GetPlacement(), kind ? 33 : 34);
        EXPECT_EQ(notificator->GetArea(), area);
        EXPECT_EQ(notificator->IsShowingAvatar(), kind == 0);
        EXPECT_TRUE(notificator->isHidden());
    }

    // The capture window is what the core measures; the control knows it; none is shown.
    C_TCaptureWindows* capture = Admin().GetCaptureWindow();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->parentWidget(), &w);
    // It has a parent and is still a window of its own: the main window owns and deletes it, but
    // it is not drawn inside the main window.
    EXPECT_TRUE(capture->isWindow());
    EXPECT_TRUE(capture->isHidden());
    EXPECT_FALSE(capture->IsActive());
    ASSERT_NE(m_probe->CaptureControl(), nullptr);
    // The control must point to the very window the core measures; a second capture window would
    // let the two drift apart unseen.
    EXPECT_EQ(m_probe->CaptureControl()->GetCaptureWindow(), capture);
    EXPECT_EQ(m_probe->CaptureControl()->parentWidget(), &w);
    ASSERT_NE(m_probe->RecordOn(), nullptr);
    EXPECT_EQ(m_probe->RecordOn()->parentWidget(), &w);
    EXPECT_TRUE(m_probe->RecordOn()->isHidden());
}

// The central layout repositions the video-conference frame with the panels and refreshes
// its webcams.
TEST_F(VantrelUnattached, CentralLayoutRefreshesTheWebcams)
{
    // The construction may already have refreshed the webcams; emptied, the trace counts the
    // single layout call below.
    TestSupport::TraceClear();
    m_window->AdjustCenterPanel(800, 600);
    EXPECT_EQ(TestSupport::TraceCount("C_TWebcamPanel::RefreshCams"), 1);
    EXPECT_EQ(m_probe->VisioFrame()->pos(), QPoint(0, 0));  // laid out in its tab, not docked
}

// The active capture window keeps the scripts running when the window is minimised; a
// minimise during a table with the microphone on shows the record-on notice under the top of
// the screen's available area, centred, and its close slot closes it.
TEST_F(VantrelWorld, MinimisingHonoursTheCaptureWindowAndShowsTheRecordOnNotice)
{
    Vantrel& w = *m_window;
    C_TCaptureWindows* capture = Admin().GetCaptureWindow();
    w.show();
    capture->show();
    // Showing the capture window is what makes it active, and closing it ends that. The first half
    // of the test depends on this, so it stops here if it does not hold.
    ASSERT_TRUE(capture->IsActive());
    // Cleared first, so that a pause found after the minimise could come from nothing else.
    m_main->SetScriptPause(false);
    w.showMinimized();
    EXPECT_FALSE(m_main->AreScriptsPaused());
    EXPECT_TRUE(m_probe->RecordOn()->isHidden());  // not in a table
    // Closed before the table of cases, because an active capture window would keep the scripts
    // running and the pause expected in each of them would not come.
    capture->close();
    EXPECT_FALSE(capture->IsActive());
    EXPECT_EQ(TestSupport::TraceCount("C_TCaptureWindows::closeEvent"), 1);

    struct S_TCase
    {
        bool inTable;
        quint32 microphone;
        bool notice;
    };
    // The notice needs both conditions: the first row meets them, and each of the others lacks
    // one, the microphone or the table.
    const S_TCase cases[] = {{true, 1, true}, {true, 0, false}, {false, 1, false}};
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inTable << c.microphone);
        C_TRecord_On* notice = m_probe->RecordOn();
        // The notice and the window are shared by the rows, so both go back to their starting
        // state first. The window has to be restored because minimising an already minimised
        // window would change nothing.
        notice->hide();
        w.showNormal();
        QCoreApplication::processEvents();  // the platform's answer to the restore comes first
        // Table state and microphone are set before the minimise, since the window decides about
        // the notice at that moment.
        m_probe->InTable() = c.inTable;
        m_main->SetConfOption(TConfOption::MICRO_ENABLE, c.microphone);
        // Emptied after the restore and just before the minimise, so the entries counted below
        // belong to this row.
        TestSupport::TraceClear();
        w.showMinimized();
        QCoreApplication::processEvents();
        // Expected in all three rows: with the capture window closed, a minimise pauses the
        // scripts whether or not the notice appears.
        EXPECT_TRUE(m_main->AreScriptsPaused());
        EXPECT_EQ(notice->isVisible(), c.notice);
        EXPECT_EQ(TestSupport::TraceCount("C_TRecord_On::CheckButton"), c.notice ? 1 : 0);
        EXPECT_EQ(TestSupport::TraceCount("C_TRecord_On::ShowContent"), c.notice ? 1 : 0);
        if (!c.notice) continue;
        const QRect available = notice->screen()->availableGeometry();
        // Measured in the available area, which leaves out what the desktop reserves, and from its
        // own corner, which need not be at 0. With 1920 available and a notice 320 wide, it starts
        // 800 from the left edge and 32 below the top.
        EXPECT_EQ(notice->pos(), QPoint(available.left() + (available.width() - notice->width()) / 2, available.top() + 32));
        notice->OnClose();
        EXPECT_FALSE(notice->isVisible());
    }
}

// With one screen left, a running screen share hides both capture windows once the
// application is activated after the share settled.
TEST_F(VantrelWorld, SingleScreenHidesTheCaptureWindows)
{
    // The case depends on the machine: with a second screen the sharing would have somewhere else
    // to go and the windows could stay, so the test stops here if there is more than one.
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    C_TCaptureWindows* capture = Admin().GetCaptureWindow();
    // Both windows are shown first; hidden ones, as construction leaves them, would satisfy the
    // checks without the call doing anything.
    capture->show();
    m_probe->CaptureControl()->show();
    // The probe gives a reference to the window's own flag, so the test claims a running share
    // without starting one. CheckSingleScreen is then called directly in place of the activation.
    m_probe->ScreenSharing() = true;
    m_window->CheckSingleScreen();
    EXPECT_TRUE(capture->isHidden());
    EXPECT_TRUE(m_probe->CaptureControl()->isHidden());
}

// Every connection the constructor makes, by its exact signal and slot. Where the slot is a
// recording stand-in, its signal is fired too and reaches it exactly once.
TEST_F(VantrelUnattached, EveryConnectionOfTheListIsMade)
{
    Vantrel& w = *m_window;
    C_TSettingsPanel* s = Admin().GetSettingsPanel();
    Ui_LoginPanel& login = Admin().GetLoginPanel()->GetUi();
    Ui_CreateAccountPanel& account = Admin().GetCreateAccountPanel()->GetUi();
    Ui_JoinPanel& join = Admin().GetJoinPanel()->GetUi();
    QTreeWidget* tree = Admin().GetSavePanel()->treeHistoric;
    const QList<QAction*> tray = m_probe->TrayActions();
    // The rows below use the actions 0 to 7 by position, so the size is asserted before any of
    // them is read. An action added to or moved in the menu has to be followed in those rows.
    ASSERT_EQ(tray.size(), 8);
    QObject* self = &w;
    const QString link = QStringLiteral("#");

    // One row for one connection. Rows without a fire function are checked by their existence
    // alone, because their slots do real work, such as leaving the program or logging in, that the
    // test must not set off.
    struct S_TConnection
    {
        QObject* sender;
        // Signal and slot are the strings made by the SIGNAL and SLOT macros: a one-digit mark
        // followed by the signature. They have to match the connection's signature, because the
        // second loop finds it by them.
        const char* signal;
        QObject* receiver;
        const char* slot;
        std::function<void()> fire = {};  // only where the slot records
        // Set in the rows that have a fire function, and read for those alone; it stays null in
        // the others.
        const char* entry = nullptr;
    };
    // QTimer::timeout is a private signal that code outside the class cannot emit, so it is
    // invoked by name. The object and the name are captured by value, since the lambda runs after
    // this call has returned.
    auto invoke = [](QObject* object, const char* signal) { return [object, signal] { QMetaObject::invokeMethod(object, signal); }; };
    // Signals are emitted directly here, without changing the widget, so any argument will do: a
    // bitrate of 64 or a null tree item shows that the value is passed on. Giving similar rows
    // different numbers, such as 64, 65 and 66, also exposes crossed connections. The lambdas hold
    // references to the locals above and must not outlive this test.
    const QList<S_TConnection> connections = {
        // login panel
        {login.m_chooseLanguage->GetWidget(), SIGNAL(currentIndexChanged(int)), self, SLOT(languageChange(int)),
         [&] { emit login.m_chooseLanguage->GetWidget()->currentIndexChanged(1); }, "Vantrel::languageChange(1)"},
        {login.m_accountLogin, SIGNAL(clicked()), self, SLOT(loginOKClick())},
        {login.m_mdp, SIGNAL(returnPressed()), self, SLOT(loginOKClick())},
        {login.label_mdp_forgot, SIGNAL(linkActivated(const QString&)), self, SLOT(forgotPassword())},
        {login.label_stayOffline, SIGNAL(linkActivated(const QString&)), self, SLOT(CancelLogin())},
        {login.labelCreateAccount, SIGNAL(linkActivated(const QString&)), self, SLOT(CreateAccountLinkClicked())},
        {login.labelProxy, SIGNAL(linkActivated(const QString&)), self, SLOT(proxyClick()),
         [&] { emit login.labelProxy->linkActivated(link); }, "Vantrel::proxyClick"},
        {login.toEnglish, SIGNAL(clicked()), self, SLOT(languageEnglish()), [&] { emit login.toEnglish->clicked(); },
         "Vantrel::languageEnglish"},
        // create-account panel
        {account.m_accountOK, SIGNAL(clicked()), self, SLOT(accountOKClick())},
        {account.m_confirm, SIGNAL(returnPressed()), self, SLOT(accountOKClick())},
        {account.label_cgu, SIGNAL(linkActivated(const QString&)), self, SLOT(readCGU(const QString&))},
        {account.m_acceptTOS, SIGNAL(clicked()), self, SLOT(acceptTOS())},
        {account.m_sendCrashDump, SIGNAL(clicked()), self, SLOT(confChangedFromCreateAccount()),
         [&] { emit account.m_sendCrashDump->clicked(); }, "Vantrel::confChangedFromCreateAccount"},
        {account.labelProxy, SIGNAL(linkActivated(const QString&)), self, SLOT(proxyClick()),
         [&] { emit account.labelProxy->linkActivated(link); }, "Vantrel::proxyClick"},
        {account.toEnglish, SIGNAL(clicked()), self, SLOT(languageEnglish()), [&] { emit account.toEnglish->clicked(); },
         "Vantrel::languageEnglish"},
        // settings panel
        {s->m_chooseLanguageOption, SIGNAL(currentIndexChanged(int)), self, SLOT(languageChange(int)),
         [&] { emit s->m_chooseLanguageOption->currentIndexChanged(0); }, "Vantrel::languageChange(0)"},
        {s->m_sendLog, SIGNAL(clicked()), self, SLOT(ErrorReport()), [&] { emit s->m_sendLog->clicked(); }, "Vantrel::ErrorReport"},
        {s->m_resetConfFileButton, SIGNAL(clicked()), self, SLOT(ResetConfFile()),
         [&] { emit s->m_resetConfFileButton->clicked(); }, "Vantrel::ResetConfFile"},
        {s->m_changePwd, SIGNAL(clicked()), self, SLOT(forgotPassword())},
        {s->m_pseudoInfo, SIGNAL(editingFinished()), self, SLOT(EditPseudoValidate()),
         [&] { emit s->m_pseudoInfo->editingFinished(); }, "Vantrel::EditPseudoValidate"},
        {s->m_firstname, SIGNAL(editingFinished()), self, SLOT(EditPseudoValidate()),
         [&] { emit s->m_firstname->editingFinished(); }, "Vantrel::EditPseudoValidate"},
        {s->m_lastname, SIGNAL(editingFinished()), self, SLOT(EditPseudoValidate()),
         [&] { emit s->m_lastname->editingFinished(); }, "Vantrel::EditPseudoValidate"},
        {s->m_company, SIGNAL(editingFinished()), self, SLOT(EditPseudoValidate()),
         [&] { emit s->m_company->editingFinished(); }, "Vantrel::EditPseudoValidate"},
        {s->m_phone, SIGNAL(editingFinished()), self, SLOT(EditPseudoValidate()),
         [&] { emit s->m_phone->editingFinished(); }, "Vantrel::EditPseudoValidate"},
        {s->tabWidget, SIGNAL(currentChanged(int)), self, SLOT(optionsTabChange(int)),
         [&] { emit s->tabWidget->currentChanged(4); }, "Vantrel::optionsTabChange(4)"},
        {s->m_proxyBtn, SIGNAL(clicked()), self, SLOT(proxyClick()), [&] { emit s->m_proxyBtn->clicked(); }, "Vantrel::proxyClick"},
        {s->m_showDevToolButton, SIGNAL(clicked()), self, SLOT(showDevToolButtonClick()),
         [&] { emit s->m_showDevToolButton->clicked(); }, "Vantrel::showDevToolButtonClick"},
        {s->m_devShow, SIGNAL(clicked()), self, SLOT(showCustomClick()), [&] { emit s->m_devShow->clicked(); },
         "Vantrel::showCustomClick"},
        {s->m_changeCusto, SIGNAL(clicked()), self, SLOT(changeCustomClick()), [&] { emit s->m_changeCusto->clicked(); },
         "Vantrel::changeCustomClick"},
        {s->m_devBuild, SIGNAL(clicked()), self, SLOT(buildCustomClick()), [&] { emit s->m_devBuild->clicked(); },
         "Vantrel::buildCustomClick"},
        {s->m_custoPackage, SIGNAL(currentIndexChanged(int)), self, SLOT(devModeChanged(int)),
         [&] { emit s->m_custoPackage->currentIndexChanged(2); }, "Vantrel::devModeChanged(2)"},
        {s->m_crashTest, SIGNAL(clicked()), self, SLOT(CrashTest()), [&] { emit s->m_crashTest->clicked(); }, "Vantrel::CrashTest"},
        {s->m_micSlide, SIGNAL(valueChanged(int)), self, SLOT(confChanged()), [&] { emit s->m_micSlide->valueChanged(3); },
         "Vantrel::confChanged"},
        {s->m_soundSlide, SIGNAL(valueChanged(int)), self, SLOT(confChanged()), [&] { emit s->m_soundSlide->valueChanged(3); },
         "Vantrel::confChanged"},
        {s->m_rememberMe_2, SIGNAL(clicked()), self, SLOT(confChanged()), [&] { emit s->m_rememberMe_2->clicked(); },
         "Vantrel::confChanged"},
        {s->m_sendCrashDump_2, SIGNAL(clicked()), self, SLOT(confChanged()), [&] { emit s->m_sendCrashDump_2->clicked(); },
         "Vantrel::confChanged"},
        {s->ListOutputAudio, SIGNAL(currentIndexChanged(int)), self, SLOT(OnOutputAudio_currentIndexChanged(int)),
         [&] { emit s->ListOutputAudio->currentIndexChanged(1); }, "Vantrel::OnOutputAudio_currentIndexChanged(1)"},
        {s->ListInputAudio, SIGNAL(currentIndexChanged(int)), self, SLOT(OnInputAudio_currentIndexChanged(int)),
         [&] { emit s->ListInputAudio->currentIndexChanged(1); }, "Vantrel::OnInputAudio_currentIndexChanged(1)"},
        {s->m_InitialConfigSoundRecordReplay, SIGNAL(clicked()), self, SLOT(OnSoundTest_Clicked()),
         [&] { emit s->m_InitialConfigSoundRecordReplay->clicked(); }, "Vantrel::OnSoundTest_Clicked"},
        {s->m_rtpOnTcp, SIGNAL(stateChanged(int)), self, SLOT(OnTCPChanged(int)), [&] { emit s->m_rtpOnTcp->stateChanged(0); },
         "Vantrel::OnTCPChanged(0)"},
        {s->m_manualBitrate, SIGNAL(stateChanged(int)), self, SLOT(OnManualBitrateChanged(int)),
         [&] { emit s->m_manualBitrate->stateChanged(2); }, "Vantrel::OnManualBitrateChanged(2)"},
        {s->m_audioBitrate, SIGNAL(valueChanged(int)), self, SLOT(OnAudioBitrateChanged(int)),
         [&] { emit s->m_audioBitrate->valueChanged(64); }, "Vantrel::OnAudioBitrateChanged(64)"},
        {s->m_videoBitrate, SIGNAL(valueChanged(int)), self, SLOT(OnVideoBitrateChanged(int)),
         [&] { emit s->m_videoBitrate->valueChanged(65); }, "Vantrel::OnVideoBitrateChanged(65)"},
        {s->m_webcamBitrate, SIGNAL(valueChanged(int)), self, SLOT(OnWebcamBitrateChanged(int)),
         [&] { emit s->m_webcamBitrate->valueChanged(66); }, "Vantrel::OnWebcamBitrateChanged(66)"},
        {s->m_selectCustomPathBtn, SIGNAL(clicked()), self, SLOT(SelectCustomPath()),
         [&] { emit s->m_selectCustomPathBtn->clicked(); }, "Vantrel::SelectCustomPath"},
        {s->m_customPath, SIGNAL(editingFinished()), self, SLOT(SetCustomPath()), [&] { emit s->m_customPath->editingFinished(); },
         "Vantrel::SetCustomPath"},
        {s->m_closeVantrel, SIGNAL(clicked()), self, SLOT(exitApp())},
        {s->m_startWithWindows, SIGNAL(stateChanged(int)), self, SLOT(startWinChanged(int)),
         [&] { emit s->m_startWithWindows->stateChanged(1); }, "Vantrel::startWinChanged(1)"},
        {s->m_soundStart, SIGNAL(stateChanged(int)), self, SLOT(confChanged()), [&] { emit s->m_soundStart->stateChanged(2); },
         "Vantrel::confChanged"},
        {s->m_soundInvite, SIGNAL(stateChanged(int)), self, SLOT(confChanged()), [&] { emit s->m_soundInvite->stateChanged(2); },
         "Vantrel::confChanged"},
        {s->m_soundMsg, SIGNAL(stateChanged(int)), self, SLOT(confChanged()), [&] { emit s->m_soundMsg->stateChanged(2); },
         "Vantrel::confChanged"},
        {s->m_enterMsg, SIGNAL(stateChanged(int)), self, SLOT(confChanged()), [&] { emit s->m_enterMsg->stateChanged(2); },
         "Vantrel::confChanged"},
        {s->m_startMaximised, SIGNAL(stateChanged(int)), self, SLOT(confChanged()),
         [&] { emit s->m_startMaximised->stateChanged(2); }, "Vantrel::confChanged"},
        // the window's form
        {C_TVantrelProbe(w).Ui().m_parameter, SIGNAL(clicked()), self, SLOT(optionClick()), [&] { emit C_TVantrelProbe(w).Ui().m_parameter->clicked(); },
         "Vantrel::optionClick"},
        {C_TVantrelProbe(w).Ui().m_createRoomOK, SIGNAL(clicked()), self, SLOT(createOkClick())},
        {C_TVantrelProbe(w).Ui().m_roomCreateName, SIGNAL(returnPressed()), self, SLOT(createOkClick())},
        {C_TVantrelProbe(w).Ui().m_roomCreateName, SIGNAL(textChanged(const QString&)), self, SLOT(RoomNameChanged(const QString&))},
        {C_TVantrelProbe(w).Ui().m_proxyLink_2, SIGNAL(linkActivated(const QString&)), self, SLOT(proxyClick()),
         [&] { emit C_TVantrelProbe(w).Ui().m_proxyLink_2->linkActivated(link); }, "Vantrel::proxyClick"},
        // contact and join panels
        {Admin().GetContactPanel()->m_infoLabel, SIGNAL(linkActivated(const QString&)), self, SLOT(infoLink(const QString&))},
        {join.m_joinBtn, SIGNAL(clicked()), self, SLOT(JoinClick())},
        {join.m_codeEdit->GetWidget(), SIGNAL(returnPressed()), self, SLOT(JoinClick())},
        // window objects
        {m_probe->ResizeHandler(), SIGNAL(OnResize(int, int)), self, SLOT(AdjustCenterPanel(int, int))},
        {&m_probe->UpdateTimer(), SIGNAL(timeout()), self, SLOT(Update())},
        {&m_probe->StartTimer(), SIGNAL(timeout()), self, SLOT(Start())},
        {&m_probe->HomePageTimer(), SIGNAL(timeout()), self, SLOT(StartHomePageCheckSaveToLoad())},
        {&m_probe->AfterLoginTimer(), SIGNAL(timeout()), self, SLOT(StartHomePageAfterLogin())},
        {&m_probe->AudioPollTimer(), SIGNAL(timeout()), self, SLOT(AudioDevicePoll()), invoke(&m_probe->AudioPollTimer(), "timeout"),
         "Vantrel::AudioDevicePoll"},
        {&m_probe->VideoPollTimer(), SIGNAL(timeout()), self, SLOT(VideoDevicePoll()), invoke(&m_probe->VideoPollTimer(), "timeout"),
         "Vantrel::VideoDevicePoll"},
        // save panel
        {tree, SIGNAL(itemDoubleClicked(QTreeWidgetItem*, int)), self, SLOT(SaveMeetingDoubleClicked(QTreeWidgetItem*, int)),
         [&] { emit tree->itemDoubleClicked(nullptr, 1); }, "Vantrel::SaveMeetingDoubleClicked(1)"},
        {tree, SIGNAL(itemClicked(QTreeWidgetItem*, int)), self, SLOT(SaveMeetinClicked(QTreeWidgetItem*, int)),
         [&] { emit tree->itemClicked(nullptr, 0); }, "Vantrel::SaveMeetinClicked(0)"},
        {tree, SIGNAL(itemSelectionChanged()), self, SLOT(SaveMeetinChanged()), [&] { emit tree->itemSelectionChanged(); },
         "Vantrel::SaveMeetinChanged"},
        {m_probe->KeyPressFilter(), SIGNAL(deletePressed()), self, SLOT(DelSaveMeetingClick()),
         [&] { emit m_probe->KeyPressFilter()->deletePressed(); }, "Vantrel::DelSaveMeetingClick"},
        // the window's own signals
        {self, SIGNAL(MessageFromCoreForceAsynchSignal(int, qlonglong)), self, SLOT(ManageCoreActions(int, qint64))},
        {self, SIGNAL(MessageFromCoreSignal(int, qlonglong)), self, SLOT(ManageCoreActions(int, qint64))},
        {self, SIGNAL(ShowFocusUISignal()), self, SLOT(ShowFocusUI())},
        {self, SIGNAL(HideUISignal()), self, SLOT(HideUI())},
        // tray menu (the icon's own activation needs a system tray, which offscreen has not)
        {tray[4], SIGNAL(triggered()), self, SLOT(ShowFocusUI())},
        {tray[5], SIGNAL(triggered()), self, SLOT(ErrorReport()), [&] { tray[5]->trigger(); }, "Vantrel::ErrorReport"},
        {tray[6], SIGNAL(triggered()), self, SLOT(about())},
        {tray[7], SIGNAL(triggered()), self, SLOT(exitApp())},
        {tray[0], SIGNAL(triggered()), Admin().GetRightPanel(), SLOT(onClose()), [&] { tray[0]->trigger(); },
         "C_TRightPanel::onClose"},
        {tray[1], SIGNAL(triggered()), self, SLOT(ToogleWebcam())},
        {tray[2], SIGNAL(triggered()), self, SLOT(ToogleSpeaker())},
        {tray[3], SIGNAL(triggered()), self, SLOT(ToogleMic())},
        {&m_probe->SaveStateTimer(), SIGNAL(timeout()), self, SLOT(SaveState())},
        // save dialogs
        {m_probe->SaveDialog(), SIGNAL(finished(int)), self, SLOT(finishedSaveMeeting(int)),
         [&] { emit m_probe->SaveDialog()->finished(2); }, "Vantrel::finishedSaveMeeting(2)"},
        {C_TVantrelProbe(w).SaveUi().buttonBox, SIGNAL(clicked(QAbstractButton*)), self, SLOT(SaveMeetingClicked(QAbstractButton*)),
         [&] { emit C_TVantrelProbe(w).SaveUi().buttonBox->clicked(nullptr); }, "Vantrel::SaveMeetingClicked"},
        {C_TVantrelProbe(w).SaveUi().m_exportPathButton, SIGNAL(clicked(bool)), self, SLOT(ExportMeetingChangePathClicked()),
         [&] { emit C_TVantrelProbe(w).SaveUi().m_exportPathButton->clicked(true); }, "Vantrel::ExportMeetingChangePathClicked"},
        {C_TVantrelProbe(w).SaveUi().m_savePathBrowse, SIGNAL(clicked(bool)), self, SLOT(SaveMeetingChangePathClicked()),
         [&] { emit C_TVantrelProbe(w).SaveUi().m_savePathBrowse->clicked(false); }, "Vantrel::SaveMeetingChangePathClicked"},
        {m_probe->SaveInMeetingDialog(), SIGNAL(finished(int)), self, SLOT(finishedSaveMeetingWhileMeeting(int)),
         [&] { emit m_probe->SaveInMeetingDialog()->finished(0); }, "Vantrel::finishedSaveMeetingWhileMeeting(0)"},
        {C_TVantrelProbe(w).SaveInMeetingUi().buttonBox, SIGNAL(clicked(QAbstractButton*)), self, SLOT(SaveMeetingWhileInClicked(QAbstractButton*)),
         [&] { emit C_TVantrelProbe(w).SaveInMeetingUi().buttonBox->clicked(nullptr); }, "Vantrel::SaveMeetingWhileInClicked"},
        {C_TVantrelProbe(w).SaveInMeetingUi().m_exportPathButton, SIGNAL(clicked(bool)), self, SLOT(SaveMeetingWhileInMeetingChangePathClicked()),
         [&] { emit C_TVantrelProbe(w).SaveInMeetingUi().m_exportPathButton->clicked(false); }, "Vantrel::SaveMeetingWhileInMeetingChangePathClicked"},
        {C_TVantrelProbe(w).SaveInMeetingUi().m_saveCheckBox, SIGNAL(stateChanged(int)), self, SLOT(saveMWMCheckedChanged(int)),
         [&] { emit C_TVantrelProbe(w).SaveInMeetingUi().m_saveCheckBox->stateChanged(0); }, "Vantrel::saveMWMCheckedChanged(0)"},
        {C_TVantrelProbe(w).SaveInMeetingUi().m_exportCheckBox, SIGNAL(stateChanged(int)), self, SLOT(exportMWMCheckedChanged(int)),
         [&] { emit C_TVantrelProbe(w).SaveInMeetingUi().m_exportCheckBox->stateChanged(2); }, "Vantrel::exportMWMCheckedChanged(2)"},
        // proxy dialog
        {m_probe->ProxyDialog(), SIGNAL(finished(int)), self, SLOT(finishedProxy(int)),
         [&] { emit m_probe->ProxyDialog()->finished(1); }, "Vantrel::finishedProxy(1)"},
        {C_TVantrelProbe(w).ProxyUi().m_enableProxy, SIGNAL(stateChanged(int)), self, SLOT(enableProxyChange(int)),
         [&] { emit C_TVantrelProbe(w).ProxyUi().m_enableProxy->stateChanged(0); }, "Vantrel::enableProxyChange(0)"},
        {C_TVantrelProbe(w).ProxyUi().m_proxyType, SIGNAL(currentIndexChanged(int)), self, SLOT(ProxyModeChanged(int)),
         [&] { emit C_TVantrelProbe(w).ProxyUi().m_proxyType->currentIndexChanged(1); }, "Vantrel::ProxyModeChanged(1)"},
        // last, the save panel's rename
        {Admin().GetSavePanel()->m_editMeetingValidatePushButton, SIGNAL(clicked()), self, SLOT(DialogMeetingRename()),
         [&] { emit Admin().GetSavePanel()->m_editMeetingValidatePushButton->clicked(); }, "Vantrel::DialogMeetingRename"},
    };
    // The list's 99 connections but the tray icon's activation.
    EXPECT_EQ(connections.size(), 98);

    for (const S_TConnection& c : connections) {
        // Adding 1 steps over the macro's leading mark, so a failure reads like \"clicked() ->
        // loginOKClick()\" behind the sender's object name.
        const std::string what = c.sender->objectName().toStdString() + " " + (c.signal + 1) + " -> " + (c.slot + 1);
        // An empty function counts as false, which skips the rows that give no fire function.
        if (c.fire) {
            TestSupport::TraceClear();
            c.fire();
            // Exactly one entry: none means the connection is missing, two that it was made twice,
            // which the disconnect below could not tell since it removes both at once.
            EXPECT_EQ(TestSupport::TraceCount(QString::fromLatin1(c.entry)), 1) << what;
        }
    }
    // Each pair exists with its exact signature: disconnecting it finds it. Done after every
    // firing, since removing one pair must not hide another row's check.
    for (const S_TConnection& c : connections) {
        const std::string what = c.sender->objectName().toStdString() + " " + (c.signal + 1) + " -> " + (c.slot + 1);
        // disconnect returns true when it removed something, so it serves as the test for
        // existence. It removes all connections of the same pair, so a pair listed twice in the
        // table would fail on its second row.
        EXPECT_TRUE(QObject::disconnect(c.sender, c.signal, c.receiver, c.slot)) << what;
    }
}
