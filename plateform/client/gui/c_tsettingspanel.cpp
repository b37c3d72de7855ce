/*
 * Creates the settings panel's controls in one constructor pass and leaves them in public pointers
 * that the main window fills, reads and connects. Each pointer starts null in the class and is
 * assigned here, so it can be used as soon as construction ends. Most controls are added straight
 * to the panel; the webcam selector instead sits inside the scroll area's content, so it moves
 * with the scrolling. The operations below the constructor only record their call through TSTANDIN
 * and leave the widgets as they are.
 */
#include "c_tsettingspanel.h"

#include "c_tcalltrace.h"
#include "tshellwidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

using TShellWidgets::Add;

namespace {
// The scroll area's screen and its content, which puts the webcam selector below that screen.
constexpr int kScrollAreaWidth = 400;
constexpr int kScrollAreaHeight = 300;
constexpr int kScrollContentHeight = 1200;
// The selector spans 1000 to 1040, past the 300 visible at the top and within the 1200 of content.
// Keep top plus height at or below kScrollContentHeight, or the selector is cut off.
constexpr int kStartWebcamTop = 1000;
constexpr int kStartWebcamWidth = 300;
constexpr int kStartWebcamHeight = 40;
}  // namespace

C_TSettingsPanel::C_TSettingsPanel(QWidget* parent, I_TAdminGUI* gui) : C_TWidgetLua(parent, gui)
{
    setObjectName(QStringLiteral("SettingsPanel"));
    m_chooseLanguageOption = Add<QComboBox>(this, "m_chooseLanguageOption");
    m_sendLog = Add<QPushButton>(this, "m_sendLog");
    m_resetConfFileButton = Add<QPushButton>(this, "m_resetConfFileButton");
    m_changePwd = Add<QPushButton>(this, "m_changePwd");
    m_emailInfo = Add<QLineEdit>(this, "m_emailInfo");
    m_pseudoInfo = Add<QLineEdit>(this, "m_pseudoInfo");
    m_firstname = Add<QLineEdit>(this, "m_firstname");
    m_lastname = Add<QLineEdit>(this, "m_lastname");
    m_company = Add<QLineEdit>(this, "m_company");
    m_phone = Add<QLineEdit>(this, "m_phone");
    tabWidget = Add<QTabWidget>(this, "tabWidget");
    // Makes eight empty pages whose title is their own index, "0" to "7", so that page indexes up
    // to 7 exist. GetFirstPageIndex returns 0, the first of them.
    for (int page = 0; page < 8; ++page) tabWidget->addTab(new QWidget(tabWidget), QString::number(page));
    m_comboBox = Add<QComboBox>(this, "m_comboBox");
    m_proxyBtn = Add<QPushButton>(this, "m_proxyBtn");
    m_showDevToolButton = Add<QPushButton>(this, "m_showDevToolButton");
    m_devShow = Add<QPushButton>(this, "m_devShow");
    m_changeCusto = Add<QPushButton>(this, "m_changeCusto");
    m_devBuild = Add<QPushButton>(this, "m_devBuild");
    m_custoPackage = Add<QComboBox>(this, "m_custoPackage");
    m_crashTest = Add<QPushButton>(this, "m_crashTest");
    m_micSlide = Add<QSlider>(this, "m_micSlide");
    m_soundSlide = Add<QSlider>(this, "m_soundSlide");
    // Both ends are included. QSlider's default maximum is 99, so without this a value of 100
    // would be cut to 99.
    for (QSlider* slider : {m_micSlide, m_soundSlide}) slider->setRange(0, 100);
    m_rememberMe_2 = Add<QCheckBox>(this, "m_rememberMe_2");
    m_sendCrashDump_2 = Add<QCheckBox>(this, "m_sendCrashDump_2");
    ListOutputAudio = Add<QComboBox>(this, "ListOutputAudio");
    ListInputAudio = Add<QComboBox>(this, "ListInputAudio");
    m_InitialConfigSoundRecordReplay = Add<QPushButton>(this, "m_InitialConfigSoundRecordReplay");
    m_rtpOnTcp = Add<QCheckBox>(this, "m_rtpOnTcp");
    m_manualBitrate = Add<QCheckBox>(this, "m_manualBitrate");
    m_audioBitrate = Add<QSpinBox>(this, "m_audioBitrate");
    m_videoBitrate = Add<QSpinBox>(this, "m_videoBitrate");
    m_webcamBitrate = Add<QSpinBox>(this, "m_webcamBitrate");
    m_selectCustomPathBtn = Add<QPushButton>(this, "m_selectCustomPathBtn");
    m_customPath = Add<QLineEdit>(this, "m_customPath");
    m_closeVantrel = Add<QPushButton>(this, "m_closeVantrel");
    m_startWithWindows = Add<QCheckBox>(this, "m_startWithWindows");
    m_startMaximised = Add<QCheckBox>(this, "m_startMaximised");
    m_soundStart = Add<QCheckBox>(this, "m_soundStart");
    m_soundInvite = Add<QCheckBox>(this, "m_soundInvite");
    m_soundMsg = Add<QCheckBox>(this, "m_soundMsg");
    m_enterMsg = Add<QCheckBox>(this, "m_enterMsg");
    m_uploadProgress = Add<QProgressBar>(this, "m_uploadProgress");
    m_versionInfo = Add<QLabel>(this, "m_versionInfo");
    m_iconSettings = Add<QLabel>(this, "m_iconSettings");
    m_audioSettingsLabel = Add<QLabel>(this, "m_audioSettingsLabel");
    m_ButtonDeconnect = Add<QPushButton>(this, "m_ButtonDeconnect");
    m_resetPackageButton = Add<QPushButton>(this, "m_resetPackageButton");
    comboTheme = Add<QComboBox>(this, "comboTheme");
    frame_3 = Add<QFrame>(this, "frame_3");
    frame_5 = Add<QFrame>(this, "frame_5");
    frame_7 = Add<QFrame>(this, "frame_7");
    frame_8 = Add<QFrame>(this, "frame_8");
    frame_9 = Add<QFrame>(this, "frame_9");
    scrollArea = Add<QScrollArea>(this, "scrollArea");
    scrollArea->resize(kScrollAreaWidth, kScrollAreaHeight);
    auto* content = Add<QWidget>(scrollArea, "scrollAreaWidgetContents");
    // The explicit size is needed because the content has no layout to give it one. By default a
    // scroll area does not resize its widget, so the content stays 400 by 1200 and can scroll.
    content->resize(kScrollAreaWidth, kScrollContentHeight);
    // The parent is the content, not the panel, so the geometry below is in content coordinates
    // and the selector scrolls with the page. Showing all of it takes a scroll of at least 1040 -
    // 300 = 740.
    StartWebcam = Add<C_TIconedWidget<QComboBox>>(content, "StartWebcam");
    StartWebcam->setGeometry(0, kStartWebcamTop, kStartWebcamWidth, kStartWebcamHeight);
    // Hands the content to the scroll area, which takes ownership and moves it under its viewport.
    // The selector goes along as the content's child, so neither needs deleting here.
    scrollArea->setWidget(content);
}

// The page number goes into the recorded text, so SetActivePage(3) is recorded with "(3)"; the
// current tab of tabWidget is not touched.
void C_TSettingsPanel::SetActivePage(int page)
{
    TSTANDIN(QStringLiteral("C_TSettingsPanel::SetActivePage(%1)").arg(page));
}

void C_TSettingsPanel::StartRefresh()
{
    TSTANDIN(QStringLiteral("C_TSettingsPanel::StartRefresh"));
}

void C_TSettingsPanel::StartNetworkCheck()
{
    TSTANDIN(QStringLiteral("C_TSettingsPanel::StartNetworkCheck"));
}

void C_TSettingsPanel::Retranslate()
{
    TSTANDIN(QStringLiteral("C_TSettingsPanel::Retranslate"));
}
