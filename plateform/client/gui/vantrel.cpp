// The main window's construction, lifecycle and its side of I_TAdminGUI.
#include "vantrel.h"

#include "c_tbackgroundframe.h"
#include "c_tcalltrace.h"
#include "c_tcapturecontrol.h"
#include "c_tcapturewindows.h"
#include "c_tchatpanel.h"
#include "c_tchatmanager.h"
#include "c_tcontactpanel.h"
#include "c_tcreateaccountpanel.h"
#include "c_teditpanel.h"
#include "c_teventmanager.h"
#include "c_tjoinpanel.h"
#include "c_tloginpanel.h"
#include "c_tmain.h"
#include "c_tnotificatorwidget.h"
#include "c_tpathmanager.h"
#include "c_tratingpanel.h"
#include "c_trecord_on.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trightpanel.h"
#include "c_tsavepanel.h"
#include "c_tsettingspanel.h"
#include "c_tstyle_tweaks.h"
#include "c_tvisioframe.h"
#include "c_twebcampanel.h"
#include "t_keypressfilter.h"
#include "t_resizehandler.h"
#include "t_transparentmousehandler.h"
#include "tconfoptions.h"
#include "tevent.h"
#include "tguicommandbuilder.h"
#include "tguicommandcodes.h"
#include "tguithread.h"
#include "tscripteventtypes.h"
#include "tversion.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMoveEvent>
#include <QProgressBar>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace VantrelLocal {
const QString kAppVersion = QString::fromLatin1(TVersion::kText);
const QString kProtocolVersion = QString::fromLatin1(TVersion::kProtocol);
// SaveState writes both keys together. RestoreGeometry takes the first one as the sign that
// anything was stored at all, and reads the second one before it uses the first.
const char* const kGeometryKey = "geometry_admin_v2";
const char* const kMaximizeKey = "geometry_admin_v2_maximize";
// Home pictures below this lightness (0-255) take light panel texts and links.
constexpr int kDarkPictureLightness = 128;
const QColor kLightText(232, 237, 245);
const QColor kLightLink(120, 176, 255);
// Quiet time after the last move or resize before the window state is written, so that dragging
// the window does not write the settings at every step.
constexpr int kSaveStateDelayMs = 250;
// Activations of the application within this time after a screen share begins are ignored by
// eventFilter.
constexpr int kScreenShareSettleMs = 500;
constexpr int kRecordOnNoticeMs = 5000;
constexpr int kRecordOnTopOffset = 32;
// The notification pop-ups: 8 pixels from the side edge, 15 from the top or bottom edge, at
// most 350 x 16777215.
const QRect kNotificationArea(QPoint(8, 15), QPoint(357, 16777229));
constexpr int kNotificationBottomRight = 34;
constexpr int kNotificationBottomLeft = 33;

// Opens the settings store anew for each caller; the object writes its changes back when it goes
// out of scope. QSettings cannot be copied, so it has to be returned directly like this, without a
// named local variable.
QSettings GuiSettings()
{
    return QSettings(QStringLiteral("Qellan"), QStringLiteral("VantrelGUI"));
}
}  // namespace VantrelLocal
using namespace VantrelLocal;

// Builds the whole window in one pass, and the order matters. The form comes before the panels
// that lie on it, the style sheet before the dialogs that copy it, and panels, tray and dialogs
// before MakeConnections, which uses their pointers without checks. Nothing is shown here: that
// happens later through ShowFocusUI.
Vantrel::Vantrel() : QMainWindow(nullptr)
{
    // 1-3: the base, the timers (members), the style, the object name the form keeps.
    QApplication::setStyle(new C_TStyle_tweaks());
    // Has to come before setupUi, which gives the window its default name only when it has none.
    setObjectName(QStringLiteral("main"));

    // 4: the full translation is installed last and so searched first; a missing file leaves
    // the French source texts.
    if (C_TPathManager* paths = C_TPathManager::GetInstance()) {
        // The folder is joined to the rest without a separator, so it must end in a slash.
        const QString languages = paths->GetUserDataFolder() + QStringLiteral("Languages/");
        // Qt keeps only a pointer to an installed translator. Both translators are therefore
        // members and live as long as the window.
        if (m_qtTranslator.load(languages + QStringLiteral("qt_en.qm")))
            QCoreApplication::installTranslator(&m_qtTranslator);
        if (m_fullTranslator.load(languages + QStringLiteral("full_translation_en.qm")))
            QCoreApplication::installTranslator(&m_fullTranslator);
    }

    // 5-6
    QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents, false);
    m_requestedPage = TCentralPage::LOADING;
    ui.setupUi(this);

    // 7-10
    CreatePanels();
    InitDedock();
    // The area's corners are inclusive: from 8 to 357 makes 350 pixels of width, and from 15 to
    // 16777229 makes 16777215 of height, which is Qt's largest widget size and so sets no real
    // limit.
    m_notificatorKind0 = new C_TNotificatorWidget(this, 0, kNotificationBottomRight, kNotificationArea);
    m_notificatorKind0->SetShowAvatar(true);
    m_notificatorKind1 = new C_TNotificatorWidget(this, 1, kNotificationBottomLeft, kNotificationArea);
    // A child widget that was never hidden explicitly appears together with its parent. Without
    // this loop these panels would all show up at once when the window is first shown.
    for (QWidget* panel : std::initializer_list<QWidget*>{m_loginPanel, m_createAccountPanel, m_contactPanel,
                                                          m_joinPanel, m_editPanel, m_savePanel, m_rightPanel,
                                                          m_ratingPanel, m_settingsPanel->m_uploadProgress})
        panel->setVisible(false);

    // 11-13
    LoadFontsAndStyleSheet();
    setWindowTitle(TVantrel::kProduct);
    m_contactPanel->stackedWidget->setCurrentIndex(0);
    // setupUi leaves the stack on the closing page; this puts it on the empty one until
    // ApplyCentralPage chooses another.
    ui.stackedWidgetTable->setCurrentIndex(TCentralPage::EMPTY);
    // With these attributes Qt no longer clears the area before painting, so page and frame have
    // to cover every pixel themselves.
    for (QWidget* widget : {static_cast<QWidget*>(ui.page_empty_r), static_cast<QWidget*>(ui.m_frameEmpty)}) {
        widget->setAutoFillBackground(false);
        widget->setAttribute(Qt::WA_OpaquePaintEvent, true);
        widget->setAttribute(Qt::WA_NoSystemBackground, true);
    }

    // 14-16
    for (QWidget* widget : std::initializer_list<QWidget*>{ui.m_labelUpgrade, ui.m_progressBar, ui.m_upgradePercent,
                                                           ui.m_tryLabel, ui.m_parameter, ui.m_waitNetwork,
                                                           ui.m_progressBarLoading})
        widget->hide();
    m_savePanel->treeHistoric->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui.m_roomCreateName->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_joinPanel->GetUi().m_codeEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_savePanel->treeHistoric->setAlternatingRowColors(true);
    LoadThemeImages();

    // 17-18: the program-wide language indexes are French 0 and English 1.
    for (QComboBox* box : {m_loginPanel->GetUi().m_chooseLanguage->GetWidget(), m_settingsPanel->m_chooseLanguageOption}) {
        // Both boxes get the same entries in the same order, because the index itself is the
        // language number. They are filled before MakeConnections on purpose: adding the first
        // entry to an empty box already changes its current index from -1 to 0, which would
        // otherwise call languageChange during construction.
        box->addItem(QString::fromUtf8("Fran\303\247ais (French)"));
        box->addItem(QStringLiteral("English"));
    }
    // A set option gives -1, an unset one 0. Without a C_TMain the member keeps the value it had.
    if (C_TMain* main = C_TMain::Get()) m_customPackageIndex = main->GetConfOption(TConfOption::PACKAGE_CUSTOM) ? -1 : 0;

    // 19-20
    m_keyPressFilter = new T_KeyPressFilter(this);
    m_resizeHandler = new T_ResizeHandler(this);
    m_transparentMouseHandler = new T_TransparentMouseHandler(this);
    // Installed on the application object, so eventFilter sees the events of every widget, not
    // only those of this window. The destructor takes it off again.
    qApp->installEventFilter(this);
    m_savePanel->treeHistoric->installEventFilter(m_keyPressFilter);
    // m_frameMain has no layout for its children. This handler turns its size changes into the
    // OnResize signal, which MakeConnections leads to AdjustCenterPanel.
    ui.m_frameMain->installEventFilter(m_resizeHandler);
    m_savePanel->treeHistoric->setMouseTracking(true);
    m_savePanel->treeHistoric->verticalScrollBar()->setSingleStep(16);
    m_flickCharm.ApplyTo(m_contactPanel->listContact);
    m_flickCharm.ApplyTo(m_contactPanel->listChat);
    m_flickCharm.ApplyTo(m_savePanel->treeHistoric);
    // findChildren searches the whole subtree, so widgets nested deep inside the tabs are covered
    // too, but only those that exist at this moment.
    for (QWidget* widget : m_settingsPanel->tabWidget->findChildren<QWidget*>()) m_flickCharm.ApplyTo(widget);

    // 21-22
    m_rightPanel->FinishSetup();
    BuildTray();

    // 23-25
    BuildAboutDialog();
    BuildDialogs();
    // Created before the capture control, which receives it as an argument.
    m_captureWindow = new C_TCaptureWindows(this);
    m_captureControl = new C_TCaptureControl(this, m_captureWindow);
    m_recordOn = new C_TRecord_On(this);

    // 26
    MakeConnections();

    // 27-28
    m_settingsPanel->m_startWithWindows->setChecked(IsStartEntryPresent());
    m_settingsPanel->m_startMaximised->setEnabled(m_settingsPanel->m_startWithWindows->isChecked());
    QTreeWidget* tree = m_savePanel->treeHistoric;
    // Column 1 is the sort key although it is hidden further down: a hidden column still takes
    // part in sorting. The user sees column 0, in descending order of column 1.
    tree->sortByColumn(1, Qt::DescendingOrder);
    tree->setColumnWidth(0, 230);
    tree->setColumnWidth(1, 20);
    tree->setColumnHidden(1, true);

    // 29-31
    m_startTimer.setSingleShot(true);
    // Only the intervals and the single-shot mode are set here; constructing the window does not
    // start these timers.
    m_startTimer.setInterval(100);
    m_homePageTimer.setSingleShot(true);
    m_homePageTimer.setInterval(1000);
    setWindowTitle(TVantrel::kProduct);
    m_settingsPanel->m_versionInfo->setText(VersionInfoText());
    m_rightPanel->FinishLayout();
    m_contactPanel->removeTabFocus();
}

// Connections and the application-wide filter go first, so that no signal or event gets into a
// half-destroyed window. The About dialog, the tray menu and the tray icon have no parent and are
// deleted by hand; the tray actions are children of the window and go with it.
Vantrel::~Vantrel()
{
    disconnect(this, nullptr, nullptr, nullptr);
    qApp->removeEventFilter(this);
    delete m_aboutDialog;
    delete m_trayMenu;
    if (m_trayIcon) {
        m_trayIcon->hide();
        delete m_trayIcon;
    }
}

// Has to run before anything that walks over the panels, such as HideAllPanels or
// AdjustCenterPanel, since those use the pointers without checks. The right panel must exist
// before the video frame, which is created inside its webcam tab and added to that tab's layout.
void Vantrel::CreatePanels()
{
    m_loginPanel = new C_TLoginPanel(this, this);
    m_createAccountPanel = new C_TCreateAccountPanel(this, this);
    m_contactPanel = new C_TContactPanel(this, this);
    m_joinPanel = new C_TJoinPanel(this, this);
    m_editPanel = new C_TEditPanel(this, this);
    m_savePanel = new C_TSavePanel(this, this);
    m_rightPanel = new C_TRightPanel(this, this);
    m_visioFrame = new C_TVisioFrame(m_rightPanel->tabWebcams, this);
    m_rightPanel->tabWebcams->layout()->addWidget(m_visioFrame);
    m_settingsPanel = new C_TSettingsPanel(this, this);
    m_settingsPanel->setVisible(false);
    m_headerPanel = nullptr;
    m_ratingPanel = new C_TRatingPanel(this, this);
}

// Two lines: product, version and protocol on the first, libraries and package on the second.
// Without a C_TMain both parts of the second line are empty, and only the separating dash is left.
QString Vantrel::VersionInfoText() const
{
    C_TMain* main = C_TMain::Get();
    const QString libraries = main ? main->GetLibrariesVersionText() : QString();
    const QString package = main ? main->GetPackageVersionText() : QString();
    return TVantrel::kProduct + QStringLiteral(" v") + kAppVersion + QStringLiteral(" p") + kProtocolVersion + QStringLiteral("\n ")
           + libraries + QStringLiteral(" - ") + package;
}

// Returns rich text. The short form has one version line, the long one adds libraries and package
// below it. The values go into a single arg call, which replaces all place markers in one pass, so
// a percent sign inside a version text is not taken for another marker.
QString Vantrel::AboutText(bool withVersions) const
{
    QString first = tr("$PRODUCT v %1, protocole %2").arg(kAppVersion, kProtocolVersion);
    if (withVersions) {
        C_TMain* main = C_TMain::Get();
        const QString versions = main ? main->GetLibrariesVersionText() + QStringLiteral(" - ") + main->GetPackageVersionText()
                                      : QString();
        first = tr("$PRODUCT v %1, protocole %2<br/>%3").arg(kAppVersion, kProtocolVersion, versions);
    }
    return QStringLiteral("<html><body>") + first + QStringLiteral("<br/><br/>")
           + tr("Un espace de r\303\251union virtuel pour travailler ensemble autour d'une m\303\252me table.")
           + QStringLiteral("<br/><br/>") + tr("Support et informations l\303\251gales sur $WEBSITE")
           + QStringLiteral("</body></html>");
}

// The dialog has no parent, so it inherits nothing from the window: style sheet and icon are
// copied by hand. The copy is taken once, and a later change of the window's style sheet does not
// reach it by itself.
void Vantrel::BuildAboutDialog()
{
    m_aboutDialog = new QDialog();
    m_aboutDialog->setStyleSheet(styleSheet());
    m_aboutDialog->setFixedSize(450, 200);
    m_aboutDialog->setWindowIcon(windowIcon());
    m_aboutDialog->setWindowTitle(tr("%1, A propos...").arg(TVantrel::kProduct));
    m_aboutText = new QLabel(m_aboutDialog);
    m_aboutText->setText(AboutText(false));
    m_aboutText->setGeometry(15, 30, 430, 155);
    m_aboutText->setWordWrap(true);
    m_aboutText->setAlignment(Qt::AlignHCenter);
}

void Vantrel::BuildDialogs()
{
    // With CustomizeWindowHint only the listed decorations are asked for. The title bar stays, but
    // no close button or system menu is requested, which steers the user to the dialog's own
    // buttons.
    const Qt::WindowFlags dialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    m_saveDialog = new QDialog(this);
    m_saveUi.setupUi(m_saveDialog);
    // setWindowFlags replaces the complete set of flags, so the common ones have to be repeated
    // together with the stay-on-top flag.
    m_saveDialog->setWindowFlags(dialogFlags | Qt::WindowStaysOnTopHint);
    m_saveInMeetingDialog = new QDialog(this);
    m_saveInMeetingUi.setupUi(m_saveInMeetingDialog);
    m_saveInMeetingDialog->setWindowFlags(dialogFlags | Qt::WindowStaysOnTopHint);
    m_proxyDialog = new QDialog(this);
    m_proxyUi.setupUi(m_proxyDialog);
    m_proxyDialog->setWindowFlags(dialogFlags);
    for (QDialog* dialog : {m_saveDialog, m_saveInMeetingDialog, m_proxyDialog}) dialog->setStyleSheet(styleSheet());
    m_saveUi.m_saveName->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_saveInMeetingUi.m_saveName->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The standard delegate of a combo box ignores much of the item styling in a style sheet;
    // QStyledItemDelegate follows it. The box does not take ownership of a delegate, so each one
    // gets its box as parent.
    for (QComboBox* box : {m_proxyUi.m_proxyType, m_proxyUi.m_portCombo}) box->setItemDelegate(new QStyledItemDelegate(box));
    for (QLineEdit* edit : {m_proxyUi.m_host, m_proxyUi.m_port, m_proxyUi.m_user, m_proxyUi.m_pwd})
        edit->setAttribute(Qt::WA_MacShowFocusRect, false);
}

void Vantrel::BuildTray()
{
    // Without a system tray the icon stays null; every use checks it.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_trayIcon = new QSystemTrayIcon(windowIcon());
        m_trayIcon->show();
    }
    // Built even when there is no tray icon, because MakeConnections and UpdateTrayMenu use the
    // actions without asking for the icon.
    m_trayMenu = new QMenu();
    // The position in this list is the action's identity: MakeConnections connects the entries by
    // index and UpdateTrayMenu renames and hides the first four. A new entry in the middle means
    // changing both of them as well.
    const char* const texts[] = {QT_TR_NOOP("Quitter la session"),    QT_TR_NOOP("Activer la webcam"),
                                 QT_TR_NOOP("Activer le haut parleur"), QT_TR_NOOP("Activer le micro"),
                                 QT_TR_NOOP("Afficher l'application"),
                                 QT_TR_NOOP("Cr\303\251er un rapport d'erreur"), QT_TR_NOOP("A propos"),
                                 QT_TR_NOOP("Quitter")};
    for (int i = 0; i < 8; ++i) {
        // Separates the four entries that only matter during a meeting, 0 to 3, from the general
        // ones, 4 to 7.
        if (i == 4) m_trayMenu->addSeparator();
        auto* action = new QAction(QCoreApplication::translate("VantrelClass", texts[i]), this);
        m_trayMenu->addAction(action);
        m_trayActions << action;
    }
    if (m_trayIcon) {
        m_trayIcon->setContextMenu(m_trayMenu);
        m_trayIcon->setToolTip(TVantrel::kProduct);
    }
}

// These connections name signals and slots as text, which Qt resolves only at run time. A renamed
// slot or a changed parameter list still compiles and leaves nothing but a warning in the log, so
// both ends have to be changed together.
void Vantrel::MakeConnections()
{
    Ui_LoginPanel& login = m_loginPanel->GetUi();
    connect(login.m_chooseLanguage->GetWidget(), SIGNAL(currentIndexChanged(int)), this, SLOT(languageChange(int)));
    connect(login.m_accountLogin, SIGNAL(clicked()), this, SLOT(loginOKClick()));
    // Return in the password field does the same as a click on the login button.
    connect(login.m_mdp, SIGNAL(returnPressed()), this, SLOT(loginOKClick()));
    connect(login.label_mdp_forgot, SIGNAL(linkActivated(const QString&)), this, SLOT(forgotPassword()));
    connect(login.label_stayOffline, SIGNAL(linkActivated(const QString&)), this, SLOT(CancelLogin()));
    connect(login.labelCreateAccount, SIGNAL(linkActivated(const QString&)), this, SLOT(CreateAccountLinkClicked()));
    connect(login.labelProxy, SIGNAL(linkActivated(const QString&)), this, SLOT(proxyClick()));
    connect(login.toEnglish, SIGNAL(clicked()), this, SLOT(languageEnglish()));

    Ui_CreateAccountPanel& account = m_createAccountPanel->GetUi();
    connect(account.m_accountOK, SIGNAL(clicked()), this, SLOT(accountOKClick()));
    connect(account.m_confirm, SIGNAL(returnPressed()), this, SLOT(accountOKClick()));
    connect(account.label_cgu, SIGNAL(linkActivated(const QString&)), this, SLOT(readCGU(const QString&)));
    connect(account.m_acceptTOS, SIGNAL(clicked()), this, SLOT(acceptTOS()));
    connect(account.m_sendCrashDump, SIGNAL(clicked()), this, SLOT(confChangedFromCreateAccount()));
    connect(account.labelProxy, SIGNAL(linkActivated(const QString&)), this, SLOT(proxyClick()));
    connect(account.toEnglish, SIGNAL(clicked()), this, SLOT(languageEnglish()));

    C_TSettingsPanel* s = m_settingsPanel;
    // This box and the one on the login panel lead to the same slot with the same index numbers.
    connect(s->m_chooseLanguageOption, SIGNAL(currentIndexChanged(int)), this, SLOT(languageChange(int)));
    connect(s->m_sendLog, SIGNAL(clicked()), this, SLOT(ErrorReport()));
    connect(s->m_resetConfFileButton, SIGNAL(clicked()), this, SLOT(ResetConfFile()));
    connect(s->m_changePwd, SIGNAL(clicked()), this, SLOT(forgotPassword()));
    // editingFinished comes on Return and also when the field loses the focus, so the slot can run
    // without the user having confirmed anything.
    for (QLineEdit* edit : {s->m_pseudoInfo, s->m_firstname, s->m_lastname, s->m_company, s->m_phone})
        connect(edit, SIGNAL(editingFinished()), this, SLOT(EditPseudoValidate()));
    connect(s->tabWidget, SIGNAL(currentChanged(int)), this, SLOT(optionsTabChange(int)));
    connect(s->m_proxyBtn, SIGNAL(clicked()), this, SLOT(proxyClick()));
    connect(s->m_showDevToolButton, SIGNAL(clicked()), this, SLOT(showDevToolButtonClick()));
    connect(s->m_devShow, SIGNAL(clicked()), this, SLOT(showCustomClick()));
    connect(s->m_changeCusto, SIGNAL(clicked()), this, SLOT(changeCustomClick()));
    connect(s->m_devBuild, SIGNAL(clicked()), this, SLOT(buildCustomClick()));
    connect(s->m_custoPackage, SIGNAL(currentIndexChanged(int)), this, SLOT(devModeChanged(int)));
    connect(s->m_crashTest, SIGNAL(clicked()), this, SLOT(CrashTest()));
    // Sliders, buttons and check boxes of the settings all end in the one slot confChanged, which
    // gets no hint about which control has changed.
    connect(s->m_micSlide, SIGNAL(valueChanged(int)), this, SLOT(confChanged()));
    connect(s->m_soundSlide, SIGNAL(valueChanged(int)), this, SLOT(confChanged()));
    connect(s->m_rememberMe_2, SIGNAL(clicked()), this, SLOT(confChanged()));
    connect(s->m_sendCrashDump_2, SIGNAL(clicked()), this, SLOT(confChanged()));
    connect(s->ListOutputAudio, SIGNAL(currentIndexChanged(int)), this, SLOT(OnOutputAudio_currentIndexChanged(int)));
    connect(s->ListInputAudio, SIGNAL(currentIndexChanged(int)), this, SLOT(OnInputAudio_currentIndexChanged(int)));
    connect(s->m_InitialConfigSoundRecordReplay, SIGNAL(clicked()), this, SLOT(OnSoundTest_Clicked()));
    connect(s->m_rtpOnTcp, SIGNAL(stateChanged(int)), this, SLOT(OnTCPChanged(int)));
    connect(s->m_manualBitrate, SIGNAL(stateChanged(int)), this, SLOT(OnManualBitrateChanged(int)));
    connect(s->m_audioBitrate, SIGNAL(valueChanged(int)), this, SLOT(OnAudioBitrateChanged(int)));
    connect(s->m_videoBitrate, SIGNAL(valueChanged(int)), this, SLOT(OnVideoBitrateChanged(int)));
    connect(s->m_webcamBitrate, SIGNAL(valueChanged(int)), this, SLOT(OnWebcamBitrateChanged(int)));
    connect(s->m_selectCustomPathBtn, SIGNAL(clicked()), this, SLOT(SelectCustomPath()));
    connect(s->m_customPath, SIGNAL(editingFinished()), this, SLOT(SetCustomPath()));
    connect(s->m_closeVantrel, SIGNAL(clicked()), this, SLOT(exitApp()));
    connect(s->m_startWithWindows, SIGNAL(stateChanged(int)), this, SLOT(startWinChanged(int)));
    for (QCheckBox* box : {s->m_soundStart, s->m_soundInvite, s->m_soundMsg, s->m_enterMsg, s->m_startMaximised})
        connect(box, SIGNAL(stateChanged(int)), this, SLOT(confChanged()));

    connect(ui.m_parameter, SIGNAL(clicked()), this, SLOT(optionClick()));
    connect(ui.m_createRoomOK, SIGNAL(clicked()), this, SLOT(createOkClick()));
    connect(ui.m_roomCreateName, SIGNAL(returnPressed()), this, SLOT(createOkClick()));
    connect(ui.m_roomCreateName, SIGNAL(textChanged(const QString&)), this, SLOT(RoomNameChanged(const QString&)));
    connect(ui.m_proxyLink_2, SIGNAL(linkActivated(const QString&)), this, SLOT(proxyClick()));

    connect(m_contactPanel->m_infoLabel, SIGNAL(linkActivated(const QString&)), this, SLOT(infoLink(const QString&)));

    Ui_JoinPanel& join = m_joinPanel->GetUi();
    connect(join.m_joinBtn, SIGNAL(clicked()), this, SLOT(JoinClick()));
    connect(join.m_codeEdit->GetWidget(), SIGNAL(returnPressed()), this, SLOT(JoinClick()));

    connect(m_resizeHandler, SIGNAL(OnResize(int, int)), this, SLOT(AdjustCenterPanel(int, int)));
    // The program's regular tick: once Start has started this timer, each timeout calls Update,
    // which passes it on to C_TMain.
    connect(&m_updateTimer, SIGNAL(timeout()), this, SLOT(Update()));
    connect(&m_startTimer, SIGNAL(timeout()), this, SLOT(Start()));
    connect(&m_homePageTimer, SIGNAL(timeout()), this, SLOT(StartHomePageCheckSaveToLoad()));
    connect(&m_afterLoginTimer, SIGNAL(timeout()), this, SLOT(StartHomePageAfterLogin()));
    connect(&m_audioPollTimer, SIGNAL(timeout()), this, SLOT(AudioDevicePoll()));
    connect(&m_videoPollTimer, SIGNAL(timeout()), this, SLOT(VideoDevicePoll()));

    QTreeWidget* tree = m_savePanel->treeHistoric;
    connect(tree, SIGNAL(itemDoubleClicked(QTreeWidgetItem*, int)), this,
            SLOT(SaveMeetingDoubleClicked(QTreeWidgetItem*, int)));
    connect(tree, SIGNAL(itemClicked(QTreeWidgetItem*, int)), this, SLOT(SaveMeetinClicked(QTreeWidgetItem*, int)));
    connect(tree, SIGNAL(itemSelectionChanged()), this, SLOT(SaveMeetinChanged()));
    connect(m_keyPressFilter, SIGNAL(deletePressed()), this, SLOT(DelSaveMeetingClick()));

    // Both core signals end in the same slot. This one is queued, so the slot runs from the event
    // loop after the sender has returned; the next one uses the default connection and runs at
    // once when sender and window share a thread.
    connect(this, SIGNAL(MessageFromCoreForceAsynchSignal(int, qlonglong)), this, SLOT(ManageCoreActions(int, qint64)),
            Qt::QueuedConnection);
    connect(this, SIGNAL(MessageFromCoreSignal(int, qlonglong)), this, SLOT(ManageCoreActions(int, qint64)));
    connect(this, SIGNAL(ShowFocusUISignal()), this, SLOT(ShowFocusUI()));
    connect(this, SIGNAL(HideUISignal()), this, SLOT(HideUI()));

    // The icon is the only part of the tray that can be missing, so only this connection needs a
    // check.
    if (m_trayIcon)
        connect(m_trayIcon, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
                SLOT(systrayActivated(QSystemTrayIcon::ActivationReason)));
    // Leaving the session goes straight to the right panel's onClose, not through a slot of this
    // window.
    connect(m_trayActions[0], SIGNAL(triggered()), m_rightPanel, SLOT(onClose()));
    connect(m_trayActions[1], SIGNAL(triggered()), this, SLOT(ToogleWebcam()));
    connect(m_trayActions[2], SIGNAL(triggered()), this, SLOT(ToogleSpeaker()));
    connect(m_trayActions[3], SIGNAL(triggered()), this, SLOT(ToogleMic()));
    connect(m_trayActions[4], SIGNAL(triggered()), this, SLOT(ShowFocusUI()));
    connect(m_trayActions[5], SIGNAL(triggered()), this, SLOT(ErrorReport()));
    connect(m_trayActions[6], SIGNAL(triggered()), this, SLOT(about()));
    connect(m_trayActions[7], SIGNAL(triggered()), this, SLOT(exitApp()));

    // Started by moveEvent and resizeEvent; SaveState stops it again.
    connect(&m_saveStateTimer, SIGNAL(timeout()), this, SLOT(SaveState()));

    connect(m_saveDialog, SIGNAL(finished(int)), this, SLOT(finishedSaveMeeting(int)));
    connect(m_saveUi.buttonBox, SIGNAL(clicked(QAbstractButton*)), this, SLOT(SaveMeetingClicked(QAbstractButton*)));
    connect(m_saveUi.m_exportPathButton, SIGNAL(clicked(bool)), this, SLOT(ExportMeetingChangePathClicked()));
    connect(m_saveUi.m_savePathBrowse, SIGNAL(clicked(bool)), this, SLOT(SaveMeetingChangePathClicked()));
    connect(m_saveInMeetingDialog, SIGNAL(finished(int)), this, SLOT(finishedSaveMeetingWhileMeeting(int)));
    connect(m_saveInMeetingUi.buttonBox, SIGNAL(clicked(QAbstractButton*)), this,
            SLOT(SaveMeetingWhileInClicked(QAbstractButton*)));
    connect(m_saveInMeetingUi.m_exportPathButton, SIGNAL(clicked(bool)), this,
            SLOT(SaveMeetingWhileInMeetingChangePathClicked()));
    connect(m_saveInMeetingUi.m_saveCheckBox, SIGNAL(stateChanged(int)), this, SLOT(saveMWMCheckedChanged(int)));
    connect(m_saveInMeetingUi.m_exportCheckBox, SIGNAL(stateChanged(int)), this, SLOT(exportMWMCheckedChanged(int)));

    connect(m_proxyDialog, SIGNAL(finished(int)), this, SLOT(finishedProxy(int)));
    connect(m_proxyUi.m_enableProxy, SIGNAL(stateChanged(int)), this, SLOT(enableProxyChange(int)));
    connect(m_proxyUi.m_proxyType, SIGNAL(currentIndexChanged(int)), this, SLOT(ProxyModeChanged(int)));

    // Page 0 is chosen before the rename button is connected, whatever page the form itself leaves
    // on top.
    m_savePanel->m_stackedWidget->setCurrentIndex(0);
    connect(m_savePanel->m_editMeetingValidatePushButton, SIGNAL(clicked()), this, SLOT(DialogMeetingRename()));
}

// ---- start and tick ----------------------------------------------------------------------

void Vantrel::Start()
{
    TASSERT_GUI_THREAD();
    RefreshSavedMeetings();
    // Sets the interval only. The two device polls stay idle here, and CloseSettingsPanel and
    // ShutGUI are the places that stop them.
    m_audioPollTimer.setInterval(2000);
    m_videoPollTimer.setInterval(2000);
    C_TMain* main = C_TMain::Get();
    // The core starts before the renderer is asked for, and without a renderer instance the table
    // page simply stays empty.
    if (main) main->Start();
    if (C_TRenderer2DQtSoft* renderer = C_TRenderer2DQtSoft::GetInstance()) {
        // The table page's layout takes the renderer in, so the page becomes its parent.
        ui.verticalLayout_14->addWidget(renderer);
        // The home screen's panels sit on the table page before any package draws there: it
        // shows the loading page's picture meanwhile, so every page behind them looks alike.
        ui.m_frameLoading->LoadBackground();
        renderer->SetIdleBackground(ui.m_frameLoading->GetBackground());
        renderer->show();
    }
    // Reads the picture of the loading page, so it has to follow the load above. A null picture
    // makes it return without changing a colour.
    ApplyHomeContrast(ui.m_frameLoading->GetBackground());
    m_settingsPanel->SetVisible(false);
    m_updateTimer.setInterval(30);
    // Started last, when panels, renderer and colours are ready for the first tick. At 30
    // milliseconds this makes about 33 ticks per second.
    m_updateTimer.start();
}

void Vantrel::ApplyHomeContrast(const QPixmap& home)
{
    // Until the theme's style sheet gives the home panels their colours, their texts and links
    // keep Qt's defaults, dark, which a dark home picture swallows: light ones are taken there.
    if (home.isNull()) return;
    // Smooth scaling to a single pixel gives the average colour of the picture. An average of (30,
    // 40, 60) has the lightness (60 + 30) / 2 = 45, which is below 128, so the light colours are
    // taken. With (120, 140, 160) it is 140, and the defaults stay.
    const QColor mean = home.toImage().scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(0, 0);
    if (mean.lightness() >= kDarkPictureLightness) return;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_loginPanel, m_createAccountPanel, m_joinPanel,
                                                           ui.stackedWidgetTable}) {
        // Works on a copy of the widget's own palette and changes two roles, so the other colours
        // stay as they are.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, kLightText);
        palette.setColor(QPalette::Link, kLightLink);  // links whose text names no colour
        widget->setPalette(palette);
    }
    // The panels write the link colour into their rich texts, from the application's palette.
    QPalette application = QApplication::palette();
    // Has to be set before the RefreshTexts calls below, since those rebuild the rich texts with
    // the link colour they find at that moment.
    application.setColor(QPalette::Link, kLightLink);
    QApplication::setPalette(application);
    m_loginPanel->RefreshTexts();
    m_createAccountPanel->RefreshTexts();
    m_joinPanel->RefreshTexts();
}

void Vantrel::Update()
{
    TASSERT_GUI_THREAD();
    if (C_TMain* main = C_TMain::Get()) main->Update();
}

// ---- central pages -------------------------------------------------------------------------

bool Vantrel::AreNetworkFlagsSet() const
{
    // Four separate conditions, and one missing flag is enough to count as offline.
    return m_networkFlags[0] && m_networkFlags[1] && m_networkFlags[2] && m_networkFlags[3];
}

// Unplugged mode counts as ready whatever the flags say. Without a C_TMain only the flags decide.
bool Vantrel::IsNetworkReady() const
{
    C_TMain* main = C_TMain::Get();
    return (main && main->IsUnpluggedMode()) || AreNetworkFlagsSet();
}

// Bar, background frame and text label each show the percentage on their own, so the three have to
// be reset together.
void Vantrel::ResetLoadingProgress()
{
    ui.m_progressBarLoading->setValue(0);
    ui.m_frameLoading->SetPercent(0);
    ui.m_loadingPercent->setText(QStringLiteral("0%"));
}

// The order of the tests is the priority: while nobody is logged in, the plain connection text
// wins even during a reconnection, and the text for the demo room appears only when neither of the
// first two cases holds.
void Vantrel::SetLoadingText()
{
    QString text;
    if (!m_loggedIn)
        text = tr("Connexion en cours...");
    else if (m_reconnecting)
        text = tr("RECONNECTION");
    else if (m_roomText == QLatin1String("demo_room"))
        text = tr("Veuillez patienter, nous v\303\251rifions la disponibilit\303\251 de la salle");
    else
        text = tr("Connexion en cours...");
    ui.labelLoading->setText(text);
}

// Remembers the page as it was asked for, not as it is shown. If the table is requested while it
// is not allowed, m_requestedPage is TABLE although the stack goes to EMPTY.
void Vantrel::ShowCentralPage(int page)
{
    TASSERT_GUI_THREAD();
    m_requestedPage = page;
    ApplyCentralPage(page);
}

// Decides what the stack really shows. With the network ready and no maintenance it is the
// requested page; otherwise it is the maintenance or offline page, and the wanted one is kept in
// m_pageAfterNetwork. Asking for LOADING while offline, for example, shows OFFLINE and stores
// LOADING for later.
void Vantrel::ApplyCentralPage(int page)
{
    const int effective = (page == TCentralPage::TABLE && !m_tablePageAllowed) ? TCentralPage::EMPTY : page;
    // Read before any switch, because the test further down needs to know whether the stack really
    // came from another page.
    const int before = ui.stackedWidgetTable->currentIndex();
    C_TMain* main = C_TMain::Get();
    if (IsNetworkReady() && !m_maintenance) {
        // Cleared first, so that a request for the offline or maintenance page itself leaves -1
        // and not an older page.
        m_pageAfterNetwork = -1;
        if (m_started) {
            // Before m_started is set the stack is left alone; the page is only noted in
            // m_pageAfterNetwork below.
            ui.stackedWidgetTable->setCurrentIndex(effective);
            if (effective == TCentralPage::TABLE) {
                // The table page may have been hidden for a while, so a fresh picture is requested
                // and the panels are laid out again for the current size.
                if (main) main->ForceNewRender();
                RefreshCenterPanel();
            }
        }
        if (effective != TCentralPage::OFFLINE && effective != TCentralPage::MAINTENANCE) {
            m_pageAfterNetwork = effective;
            // A join that was waiting for the network is tried here. In unplugged mode it is
            // dropped, and while the user is already at a table it is left waiting.
            if (!m_pendingJoin.isEmpty()) {
                if (main && main->IsUnpluggedMode()) {
                    m_pendingJoin.clear();
                } else if (!m_inTable) {
                    // A local copy, so the name stays valid even if m_pendingJoin is changed while
                    // the join is under way.
                    const QString pending = m_pendingJoin;
                    JoinRoom(pending, m_joinLink, m_joinPassword);
                }
            }
        }
    } else {
        if (effective != TCentralPage::OFFLINE && effective != TCentralPage::MAINTENANCE)
            m_pageAfterNetwork = effective;
        // Maintenance wins over offline when both apply.
        ui.stackedWidgetTable->setCurrentIndex(m_maintenance ? TCentralPage::MAINTENANCE : TCentralPage::OFFLINE);
    }

    if (effective == TCentralPage::LOADING) {
        // The loading page starts from 0 % whenever the stack comes to it from another page.
        if (before != TCentralPage::LOADING && ui.stackedWidgetTable->currentIndex() == TCentralPage::LOADING)
            ResetLoadingProgress();
        // The text is set on each request for this page, also when it is already showing, because
        // login or reconnection may have changed which text fits.
        SetLoadingText();
        HideAllPanels();
    } else if (effective == TCentralPage::OFFLINE || effective == TCentralPage::MAINTENANCE
               || effective == TCentralPage::CLOSING) {
        HideAllPanels();
    } else if (m_maintenance) {
        // Under maintenance no panel may lie over the page, whichever page was asked for.
        HideAllPanels();
    }
    // Lets the new page appear at once, even if the caller goes on with long work. Waiting events,
    // timers and queued slots run inside this call too, so callers must not assume that the
    // window's state is the same afterwards.
    QCoreApplication::processEvents();
}

// Clears the area above the page stack. The settings panel is not in the list and stays as it is.
// The first six panels go through their own SetVisible, the save and rating panels through the
// plain widget call.
void Vantrel::HideAllPanels()
{
    TASSERT_GUI_THREAD();
    for (C_TWidgetLua* panel : std::initializer_list<C_TWidgetLua*>{m_rightPanel, m_contactPanel, m_editPanel,
                                                                    m_loginPanel, m_joinPanel, m_createAccountPanel})
        panel->SetVisible(false);
    m_savePanel->setVisible(false);
    m_ratingPanel->setVisible(false);
    C_TMain* main = C_TMain::Get();
    // Scripts are told as well, through a HideAll event, provided that the event manager already
    // exists.
    if (C_TEventManager* events = main ? main->GetEventManager() : nullptr) {
        const TEvent hideAll(TScriptEvent::HideAll);
        events->PostEvent(hideAll);
    }
}

// Lays out by hand what has no layout: the page stack, two of the tool buttons and the ten panels.
// It runs on each size change of m_frameMain and from RefreshCenterPanel.
void Vantrel::AdjustCenterPanel(int witdh, int height)
{
    TASSERT_GUI_THREAD();
    ui.frameForStack->resize(witdh, height);
    // Keeps the button 10 pixels from the right and top edges. With a width of 1000 and a button
    // 39 pixels wide, x is 1000 - 10 - 39 = 951.
    ui.m_parameter->move(witdh - 10 - ui.m_parameter->width(), 10);
    ui.m_cordAdmin->move(0, height / 2);
    for (C_TWidgetLua* panel : std::initializer_list<C_TWidgetLua*>{m_loginPanel, m_createAccountPanel, m_contactPanel,
                                                                    m_joinPanel, m_editPanel, m_savePanel,
                                                                    m_visioFrame, m_settingsPanel, m_rightPanel,
                                                                    m_ratingPanel})
        panel->Reposition(witdh, height);
    // Comes after the loop, when the video frame around the webcam pictures has its new place and
    // size.
    m_visioFrame->GetWebcamPanel()->RefreshCams();
}

// Repeats the layout for the size the stack has now, for cases where the content has changed but
// the window has not.
void Vantrel::RefreshCenterPanel()
{
    TASSERT_GUI_THREAD();
    if (C_TMain* main = C_TMain::Get()) main->MarkRendererDirty();
    AdjustCenterPanel(ui.frameForStack->width(), ui.frameForStack->height());
}

// ---- show, hide, close -------------------------------------------------------------------

void Vantrel::PauseScriptsUnlessInMeeting()
{
    // A running meeting needs its scripts even when nobody sees the window, so only an idle
    // program is paused. ShowFocusUI, changeEvent and eventFilter lift the pause again.
    C_TMain* main = C_TMain::Get();
    if (main && !main->IsInAMeeting()) main->SetScriptPause(true);
}

void Vantrel::ShowFocusUI()
{
    TASSERT_GUI_THREAD();
    if (m_trayIcon) m_trayIcon->show();
    // The first show picks the window's state: maximised if that was asked for, else the stored
    // geometry, else maximised because nothing usable is stored. Later calls keep the state the
    // window has.
    if (m_firstShow) {
        if (m_maximizeOnFirstShow) {
            showMaximized();
            m_maximizeOnFirstShow = false;
        } else if (!RestoreGeometry()) {
            showMaximized();
        }
        m_firstShow = false;
    } else if (isMaximized()) {
        // A window that was minimised while maximised still carries the maximised flag, so it
        // comes back maximised and not in its normal size.
        showMaximized();
    } else {
        showNormal();
    }
    activateWindow();
    setFocus();
    raise();
    if (C_TMain* main = C_TMain::Get()) main->SetScriptPause(false);
    // The panel is already visible; calling its own SetVisible again runs whatever that method
    // does on showing.
    if (m_loginPanel->isVisible() && !m_maintenance) m_loginPanel->SetVisible(true);
}

void Vantrel::HideUI()
{
    TASSERT_GUI_THREAD();
    // Saved before the window is minimised, while it still has the place and size the user gave
    // it.
    SaveState();
    showMinimized();
    PauseScriptsUnlessInMeeting();
}

bool Vantrel::event(QEvent* e)
{
    if (e->type() == QEvent::Close) {
        C_TMain* main = C_TMain::Get();
        // At a table the window does not close by itself. The event is refused and C_TMain is
        // asked to quit instead, so the session can be ended in an orderly way.
        if (m_inTable) {
            e->ignore();
            if (main) main->TryToQuit();
            return true;
        }
        // Closing does not end the program. The state is saved and the window minimised; with a
        // tray icon the event then goes on to QMainWindow, which closes the window, and the icon
        // can bring it back.
        SaveState();
        showMinimized();
        PauseScriptsUnlessInMeeting();
        if (!m_trayIcon) {
            // Without a tray the window would be gone with no way back: it stays minimised.
            e->ignore();
            return true;
        }
    } else if (e->type() == QEvent::WindowStateChange && isMinimized()) {
        C_TMain* main = C_TMain::Get();
        // While a capture is active the window may be minimised on purpose, so the scripts must go
        // on. That is why PauseScriptsUnlessInMeeting is not enough here.
        const bool capturing = m_captureWindow && m_captureWindow->IsActive();
        if (main && !capturing && !main->IsInAMeeting()) main->SetScriptPause(true);
        // The user at a table can no longer see the window while the microphone is enabled, so a
        // notice appears on the screen for a while.
        if (m_inTable && m_recordOn && main && main->GetConfOption(TConfOption::MICRO_ENABLE)) ShowRecordOnNotice();
    }
    return QMainWindow::event(e);
}

void Vantrel::changeEvent(QEvent* e)
{
    // ActivationChange comes both on gaining and on losing the focus; only the gain is of
    // interest. The counter is set to 0 before the icon is refreshed, and scripts that were paused
    // on minimising go on.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        m_unseenNotifications = 0;
        RefreshWindowIcon();
        if (C_TMain* main = C_TMain::Get()) main->SetScriptPause(false);
    }
    QMainWindow::changeEvent(e);
}

// Watches only for the activation of the application itself. It returns false in each case, so no
// event is swallowed and all other filters and widgets still get theirs.
bool Vantrel::eventFilter(QObject* object, QEvent* e)
{
    if (object == qApp && e->type() == QEvent::ApplicationActivate) {
        if (C_TMain* main = C_TMain::Get()) main->SetScriptPause(false);
        // Skips activations right after a share begins. With a start at 10000 ms, an activation at
        // 10400 is ignored and one at 10600 leads to the check.
        if (m_screenSharing && QDateTime::currentMSecsSinceEpoch() - m_screenShareStartMs > kScreenShareSettleMs)
            CheckSingleScreen();
    }
    return false;
}

// Expects m_recordOn to exist, which event() tests beforehand.
void Vantrel::ShowRecordOnNotice()
{
    m_recordOn->CheckButton();
    m_recordOn->ShowContent();
    const QScreen* screen = m_recordOn->screen() ? m_recordOn->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // Centred at the top of the usable area, which leaves out task bars. On an area 1920 wide
    // starting at 0, a notice of 400 pixels lands at x = (1920 - 400) / 2 = 760.
    m_recordOn->move(area.left() + (area.width() - m_recordOn->width()) / 2, area.top() + kRecordOnTopOffset);
    m_recordOn->show();
    // The notice itself is the timer's context object, so the call is dropped if the notice is
    // destroyed before the five seconds are over.
    QTimer::singleShot(kRecordOnNoticeMs, m_recordOn, &C_TRecord_On::OnClose);
}

void Vantrel::CheckSingleScreen()
{
    TASSERT_GUI_THREAD();
    // Acts only when exactly one screen is left; with two or more the capture windows stay as they
    // are.
    if (QGuiApplication::screens().size() != 1) return;
    TSTANDIN(QStringLiteral("C_TMain::SetScreenShare(-1,true)"));
    if (m_captureWindow) m_captureWindow->hide();
    if (m_captureControl) m_captureControl->hide();
}

// ---- geometry ------------------------------------------------------------------------------

void Vantrel::moveEvent(QMoveEvent* e)
{
    e->accept();
    // Each move starts the wait anew, so a drag leads to one save 250 ms after it ends. Moves
    // before the window is visible are ignored; otherwise the setup could overwrite the stored
    // geometry before RestoreGeometry has read it.
    if (isVisible()) m_saveStateTimer.start(kSaveStateDelayMs);
}

void Vantrel::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // Follows the same rule as moveEvent, after the base class has laid out the window's content.
    if (e->isAccepted() && isVisible()) m_saveStateTimer.start(kSaveStateDelayMs);
}

void Vantrel::SaveState()
{
    TASSERT_GUI_THREAD();
    // Ends the timer after a timed save, and cancels a pending one when the method is called
    // directly, because this call does its work.
    m_saveStateTimer.stop();
    // The window's place during a screen share is temporary and must not become the stored one.
    // The timer is already stopped at this point, so no save is made up for later.
    if (m_screenSharing) return;
    QSettings settings = GuiSettings();
    settings.setValue(QLatin1String(kGeometryKey), saveGeometry());
    settings.setValue(QLatin1String(kMaximizeKey), isMaximized());
}

// Shows the window itself when it succeeds. False means that nothing usable is stored and the
// window has not been shown, so the caller has to do it.
bool Vantrel::RestoreGeometry()
{
    TASSERT_GUI_THREAD();
    QSettings settings = GuiSettings();
    if (!settings.contains(QLatin1String(kGeometryKey))) return false;
    // A window that was maximised last time is simply maximised again, without applying the stored
    // rectangle.
    if (settings.value(QLatin1String(kMaximizeKey)).toBool()) {
        showMaximized();
        return true;
    }
    // A stored geometry that does not restore counts as none.
    if (!restoreGeometry(settings.value(QLatin1String(kGeometryKey)).toByteArray())) return false;
    showNormal();
    return true;
}

// ---- restart, quit, shut-down ------------------------------------------------------------

void Vantrel::RestartApp()
{
    TASSERT_GUI_THREAD();
    SaveState();
    showMinimized();
    PauseScriptsUnlessInMeeting();
    hide();
    // Has to be set before QuitApplication, which asks the core to stop. The saving and hiding
    // done above is repeated there and does no harm.
    if (C_TMain* main = C_TMain::Get()) main->SetRestartAfterExit(true);
    QuitApplication();
}

// Takes the window and the tray icon off the screen and asks the core to stop. It does not end the
// process itself, so code after the call still runs.
void Vantrel::QuitApplication()
{
    TASSERT_GUI_THREAD();
    SaveState();
    showMinimized();
    PauseScriptsUnlessInMeeting();
    hide();
    if (m_trayIcon) m_trayIcon->hide();
    if (C_TMain* main = C_TMain::Get()) main->RequestStop();
}

// Ends the window's part in the program while the object itself lives on. The command that stops
// an audio test goes out first, then the core's signals are cut and the start timers stopped.
void Vantrel::ShutGUI()
{
    TASSERT_GUI_THREAD();
    QueueCommand(TGuiCommandBuilder(TGuiCommand::GUI_STOP_AUDIO_TEST).Bytes());
    m_audioPollTimer.stop();
    m_videoPollTimer.stop();
    // From here on MessageFromCore still hands its text to ReceiveCoreMessage, but its signal no
    // longer reaches ManageCoreActions.
    disconnect(this, SIGNAL(MessageFromCoreSignal(int, qlonglong)), this, nullptr);
    disconnect(this, SIGNAL(MessageFromCoreForceAsynchSignal(int, qlonglong)), this, nullptr);
    disconnect(this, SIGNAL(ShowFocusUISignal()), this, nullptr);
    disconnect(this, SIGNAL(HideUISignal()), this, nullptr);
    m_shut = true;
    m_startTimer.stop();
    m_homePageTimer.stop();
    m_afterLoginTimer.stop();
}

// The window's way to the core: it queues a finished command and does not wait for a result.
// Without a C_TMain the command is dropped silently.
void Vantrel::QueueCommand(const QByteArray& command)
{
    if (C_TMain* main = C_TMain::Get()) main->QueueGUICommand(command);
}

// ---- tray and About ----------------------------------------------------------------------

void Vantrel::systrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    TASSERT_GUI_THREAD();
    // Only a plain click brings the window up; the context menu and other kinds of activation are
    // left to Qt.
    if (reason == QSystemTrayIcon::Trigger) ShowFocusUI();
}

void Vantrel::about()
{
    TASSERT_GUI_THREAD();
    m_aboutDialog->show();
    m_aboutDialog->setFocus();
}

void Vantrel::exitApp()
{
    TASSERT_GUI_THREAD();
    // Done first, so that the command to stop an audio test is in the queue ahead of the exit
    // command.
    CloseSettingsPanel();
    RequestExit();
}

void Vantrel::stdinRead(const QString& text)
{
    TASSERT_GUI_THREAD();
    // The mark may stand anywhere in the text, so surrounding characters or a line end do not
    // matter. Any other input is ignored.
    if (!text.contains(QLatin1String("#STOP#"))) return;
    CloseSettingsPanel();
    RequestExit();
}

// The header panel carries the media buttons; this system has none.
void Vantrel::ToogleWebcam() {}
void Vantrel::ToogleSpeaker() {}
void Vantrel::ToogleMic() {}

// Each entry names what a click would do, not the present state: with the webcam on it offers to
// switch it off. The texts are set anew on each call, so they also follow a change of language.
void Vantrel::UpdateTrayMenu()
{
    TASSERT_GUI_THREAD();
    C_TMain* main = C_TMain::Get();
    // Without a C_TMain each option counts as off.
    auto option = [main](int n) { return main && main->GetConfOption(n) != 0; };
    m_trayActions[0]->setText(tr("Quitter la session"));
    m_trayActions[1]->setText(option(TConfOption::WEBCAM_ENABLE) ? tr("D\303\251sactiver la webcam") : tr("Activer la webcam"));
    m_trayActions[2]->setText(option(TConfOption::SOUND_ENABLE) ? tr("D\303\251sactiver le haut parleur")
                                                                : tr("Activer le haut parleur"));
    m_trayActions[3]->setText(option(TConfOption::MICRO_ENABLE) ? tr("D\303\251sactiver le micro") : tr("Activer le micro"));
    const bool meeting = main && main->IsInAMeeting();
    // The four session entries are hidden outside a meeting; the separator and the general entries
    // stay.
    for (int i = 0; i < 4; ++i) m_trayActions[i]->setVisible(meeting);
}

// Besides hiding the panel this ends what runs for it: the audio test and the two device polls.
void Vantrel::CloseSettingsPanel()
{
    TASSERT_GUI_THREAD();
    m_settingsPanel->SetVisible(false);
    QueueCommand(TGuiCommandBuilder(TGuiCommand::GUI_STOP_AUDIO_TEST).Bytes());
    m_audioPollTimer.stop();
    m_videoPollTimer.stop();
}

// Only asks for the exit. The flag records that a request is open, and CancelExitRequest takes it
// back if the program stays.
void Vantrel::RequestExit()
{
    TASSERT_GUI_THREAD();
    m_exitRequested = true;
    QueueCommand(TGuiCommandBuilder(TGuiCommand::GUI_EXIT).Bytes());
}

// ---- I_TAdminGUI ---------------------------------------------------------------------------

void Vantrel::CancelExitRequest()
{
    TASSERT_GUI_THREAD();
    // Only the flag is reset; an exit command that is already queued is not removed.
    m_exitRequested = false;
}

// Splits a core message in two. Code, value and text go to ReceiveCoreMessage at once, while the
// action follows later from the event loop. The signal carries only code and value, so the text
// has to be taken up in the first step.
void Vantrel::MessageFromCoreForceAsynch(qint32 code, qint64 value, const QString& text)
{
    TASSERT_GUI_THREAD();
    ReceiveCoreMessage(code, value, text);
    emit MessageFromCoreForceAsynchSignal(code, value);
}

// Same split as in the forced variant, but the connection is a default one: on the window's own
// thread ManageCoreActions has already run when this returns, so the core must be ready for calls
// back into it.
void Vantrel::MessageFromCore(qint32 code, qint64 value, const QString& text)
{
    TASSERT_GUI_THREAD();
    ReceiveCoreMessage(code, value, text);
    emit MessageFromCoreSignal(code, value);
}

// The wish to maximise is stored before the signal, because ShowFocusUI reads it. It counts for
// the first show only; after that the window keeps its own state.
void Vantrel::AskShowFocusUI(bool maximise)
{
    TASSERT_GUI_THREAD();
    m_maximizeOnFirstShow = maximise;
    emit ShowFocusUISignal();
}

void Vantrel::AskHideUI()
{
    TASSERT_GUI_THREAD();
    emit HideUISignal();
}

// The first entry is the first in the tree's current sort order, not the first one added. With an
// empty tree topLevelItem gives null, and the preview fields are cleared so that no details of a
// deleted meeting stay visible.
void Vantrel::SelectFirstSavedMeeting()
{
    TASSERT_GUI_THREAD();
    QTreeWidget* tree = m_savePanel->treeHistoric;
    if (QTreeWidgetItem* first = tree->topLevelItem(0)) {
        tree->setCurrentItem(first);
        TSTANDIN(QStringLiteral("Vantrel::ShowSavedMeetingDetails(0)"));
        return;
    }
    m_savePanel->roomPreview->setText(tr("No savefile available"));
    m_savePanel->m_previewPageMeetingName->clear();
    m_savePanel->m_previewPageDate->clear();
    m_savePanel->m_previewPageUserList->clear();
}

void Vantrel::StartHomePageCheckSaveToLoad()
{
    TASSERT_GUI_THREAD();
    C_TMain* main = C_TMain::Get();
    const QString save = main ? main->CheckSaveToLoad() : QString();
    // Opens a save that the core reports as waiting, with empty link and password. Nothing happens
    // when there is none or when the user is already at a table.
    if (!save.isEmpty() && !m_inTable) JoinRoom(save, QString(), QString());
}

void Vantrel::StartHomePageAfterLogin() {}

bool Vantrel::IsContactPanelVisible()
{
    TASSERT_GUI_THREAD();
    // Asks the inner frame and not the panel. Qt reports a widget as visible only if its parents
    // are too, so a hidden panel also gives false.
    return m_contactPanel->m_frameAdmin->isVisible();
}

bool Vantrel::IsVideoVisible()
{
    TASSERT_GUI_THREAD();
    // Undocked webcams and the video-conference mode come with the dedock work.
    return m_rightPanel->tabWidget->currentIndex() == 0 && m_rightPanel->isVisible();
}
