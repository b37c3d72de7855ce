/*
 * Builds the main window's widget tree in code: one central frame, a stack of eight pages, and
 * three tool buttons laid over the stack. setupUi fills the pages one after another through small
 * helpers that name a widget, make a spacer or put a background frame on a page. A page's index is
 * simply its place in the order of the VcPage calls, and Vantrel switches pages by TCentralPage
 * numbers, so that order must not change on its own. Texts go in last through retranslateUi, which
 * needs the labels to exist. Vantrel's constructor calls setupUi on itself and then works directly
 * with the public pointers.
 */
#include "ui_vantrelclass.h"

#include "c_tbackgroundframe.h"
#include "c_tsectionlabel.h"
#include "tguiresultcodes.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace UiVantrelclassLocal {
// Translation context for the texts looked up here. Vantrel::BuildTray uses the same context for
// the tray entries, so a translation file has to list both groups under this name.
const char* const kVcContext = "VantrelClass";
// Qt resource path. It ends in a slash because the file names are appended to it without a
// separator.
const QString kVcThemeUi = QStringLiteral(":/Vantrel/Themes/Dark/UI/");

// Looks the text up in the installed translators and returns the French source text when none of
// them has an entry. The source is read as UTF-8, which is why accented letters are written as
// octal byte pairs.
QString VcTr(const char* text)
{
    return QCoreApplication::translate(kVcContext, text);
}

// Hands back the same pointer with its own type, so a widget or layout can be created, named and
// stored in one expression. The names are more than labels: connectSlotsByName and the #name
// selectors of style sheets find widgets by them.
template <class T>
T* VcNamed(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The two sizes do not weigh the same. With the Minimum policy w is a firm lower limit for the
// column, while h is only a wish that can shrink to 0 or grow. VcVSpacer(442, 265) therefore keeps
// its grid column at least 442 pixels wide whatever the height.
QSpacerItem* VcVSpacer(int w, int h)
{
    return new QSpacerItem(w, h, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// The mirror image of VcVSpacer: h is the firm lower limit of the row, and w can shrink to 0 or
// take up spare width.
QSpacerItem* VcHSpacer(int w, int h)
{
    return new QSpacerItem(w, h, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// A page: a plain widget whose vertical layout (spacing 0, margins 0) holds one frame.
QWidget* VcPage(QStackedWidget* stack, const char* name, const char* layoutName, QVBoxLayout** layoutOut = nullptr)
{
    // The page starts without a parent; adding it to the stack below makes the stack its owner and
    // gives it the next free index.
    auto* page = VcNamed(new QWidget(), name);
    auto* layout = VcNamed(new QVBoxLayout(page), layoutName);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(page);
    // Passed out only where a caller goes on using the layout: the room creation page adds its
    // rows to it, and the table page keeps it for a widget that arrives later.
    if (layoutOut) *layoutOut = layout;
    return page;
}

// Needs a page that already has a layout, as VcPage makes it, because page->layout() is used
// without a check. The frame then fills the page, since that layout has no margins.
C_TBackgroundFrame* VcBackground(QWidget* page, const char* name, const char* picture)
{
    auto* frame = VcNamed(new C_TBackgroundFrame(page), name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    // Only the bare file name is stored in the property, without a folder or resource prefix.
    frame->setProperty("background_res", QString::fromLatin1(picture));
    page->layout()->addWidget(frame);
    return frame;
}

// Centres its text by default; callers that put an icon beside it set another alignment
// afterwards. The homeBigLabel property is a mark that a style sheet can select on, so the large
// look need not be repeated for each label.
QLabel* VcBigLabel(QWidget* parent, const char* name, const char* text = "")
{
    auto* label = VcNamed(new QLabel(parent), name);
    label->setText(QString::fromUtf8(text));
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("homeBigLabel", true);
    return label;
}

// Creates the label without a picture, so the icon has to be set later by whoever holds the
// pointer. The homeBigIcon property serves style sheets in the same way as homeBigLabel.
QLabel* VcBigIcon(QWidget* parent, const char* name)
{
    auto* label = VcNamed(new QLabel(parent), name);
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("homeBigIcon", true);
    return label;
}

// Set directly on the two buttons of the room creation page. The :disabled rule is the more
// specific one, so it wins over the plain rule as soon as a button is disabled.
const char* const kVcCreateButtonsStyle =
    "QPushButton{background-color: rgb(46,46,46); color: rgb(131,131,131); border: none; margin: 0px;}\n"
    "QPushButton:disabled{background-color: rgb(60,60,60); color: rgb(100,100,100); border: none;}";
}  // namespace UiVantrelclassLocal
using namespace UiVantrelclassLocal;

// Meant to run once per window: a second call would build a second tree and overwrite the pointers
// to the first. Each widget gets its parent when it is created or when a layout or the stack takes
// it in, so no cleanup is needed here.
void Ui_VantrelClass::setupUi(QMainWindow* window)
{
    // Vantrel names itself "main" before it calls this, so the default name is not used there.
    if (window->objectName().isEmpty()) window->setObjectName(QStringLiteral("VantrelClass"));
    window->setEnabled(true);
    window->resize(1024, 640);
    // Start size and minimum size are equal, so the window can grow from here but not get smaller
    // than 1024 x 640.
    window->setMinimumSize(1024, 640);
    window->setWindowIcon(QIcon(kVcThemeUi + QStringLiteral("icon.png")));
    window->setWindowOpacity(1.0);
    window->setStyleSheet(QString());

    centralWidget = VcNamed(new QWidget(window), "centralWidget");
    centralWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    centralLayout = VcNamed(new QGridLayout(centralWidget), "centralLayout");
    centralLayout->setSpacing(0);
    centralLayout->setContentsMargins(0, 0, 0, 0);

    m_globalFrame = VcNamed(new QFrame(centralWidget), "m_globalFrame");
    m_globalFrame->setMinimumWidth(500);
    m_globalFrame->setFrameShape(QFrame::StyledPanel);
    m_globalFrame->setFrameShadow(QFrame::Raised);
    horizontalLayout_5 = VcNamed(new QHBoxLayout(m_globalFrame), "horizontalLayout_5");
    horizontalLayout_5->setSpacing(0);
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);

    m_frameMain = VcNamed(new QFrame(m_globalFrame), "m_frameMain");
    // 255 is the largest stretch a size policy can hold. A neighbour with stretch 0 in the same
    // row would get no share of the spare width.
    QSizePolicy stretch(QSizePolicy::Preferred, QSizePolicy::Preferred);
    stretch.setHorizontalStretch(255);
    m_frameMain->setSizePolicy(stretch);
    m_frameMain->setMinimumWidth(280);
    m_frameMain->setFrameShape(QFrame::NoFrame);
    m_frameMain->setFrameShadow(QFrame::Plain);

    // m_frameMain has no layout, so nothing resizes this frame on its own. The geometry below is
    // only a start value; Vantrel::AdjustCenterPanel resizes the frame whenever the resize handler
    // reports a new size.
    frameForStack = VcNamed(new QFrame(m_frameMain), "frameForStack");
    frameForStack->setGeometry(0, 0, 923, 439);
    frameForStack->setSizePolicy(stretch);
    frameForStack->setFrameShape(QFrame::StyledPanel);
    frameForStack->setFrameShadow(QFrame::Raised);
    verticalLayout_13 = VcNamed(new QVBoxLayout(frameForStack), "verticalLayout_13");
    verticalLayout_13->setSpacing(0);
    verticalLayout_13->setContentsMargins(0, 0, 0, 0);
    stackedWidgetTable = VcNamed(new QStackedWidget(frameForStack), "stackedWidgetTable");
    stackedWidgetTable->setStyleSheet(QString());
    verticalLayout_13->addWidget(stackedWidgetTable);

    // 0 page_empty_r
    page_empty_r = VcPage(stackedWidgetTable, "page_empty_r", "verticalLayout_161");
    // The page under the home screen's panels is marked opaque by the window, so it must paint
    // every pixel itself: it shows the loading page's picture, and the panels on it leave
    // nothing behind when they move or hide, on whichever path the user came.
    m_frameEmpty = VcBackground(page_empty_r, "m_frameEmpty", "waiting.jpg");
    m_frameEmpty->setAutoFillBackground(false);
    {
        // The four spacers sit around cell (1, 1), which stays empty: the page shows only its
        // background picture.
        auto* grid = VcNamed(new QGridLayout(m_frameEmpty), "gridLayout_9");
        grid->setSpacing(6);
        grid->addItem(VcHSpacer(40, 20), 1, 0);
        grid->addItem(VcHSpacer(40, 20), 1, 2);
        grid->addItem(VcVSpacer(20, 40), 0, 1);
        grid->addItem(VcVSpacer(20, 40), 2, 1);
    }

    // 1 page_Start
    page_Start = VcPage(stackedWidgetTable, "page_Start", "verticalLayout");
    frameUpgrade = VcBackground(page_Start, "frameUpgrade", "waiting4.jpg");
    {
        auto* grid = VcNamed(new QGridLayout(frameUpgrade), "gridLayout");
        grid->setSpacing(6);
        // In a Qt layout -1 means the style's default margin, so only the top and bottom margins
        // are fixed at 9 pixels.
        grid->setContentsMargins(-1, 9, -1, 9);
        grid->addItem(VcVSpacer(20, 60), 0, 1);
        frameUpgradeTitle = VcNamed(new QFrame(frameUpgrade), "frameUpgradeTitle");
        frameUpgradeTitle->setFrameShape(QFrame::StyledPanel);
        frameUpgradeTitle->setFrameShadow(QFrame::Raised);
        auto* title = VcNamed(new QHBoxLayout(frameUpgradeTitle), "horizontalLayout");
        title->setSpacing(6);
        title->setContentsMargins(-1, 0, -1, 0);
        m_update_icon = VcBigIcon(frameUpgradeTitle, "m_update_icon");
        // The icon is pushed to the right of its cell and the text to the left of the next one, so
        // the two meet in the middle of the title row.
        m_update_icon->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_labelUpgrade = VcBigLabel(frameUpgradeTitle, "m_labelUpgrade");
        m_labelUpgrade->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        title->addWidget(m_update_icon);
        title->addWidget(m_labelUpgrade);
        grid->addWidget(frameUpgradeTitle, 1, 1);
        grid->addItem(VcVSpacer(442, 265), 3, 1);
        // Row 4 holds spacer, progress bar and spacer, and all three may expand. The bar therefore
        // stays centred and grows with the window instead of filling the full width.
        grid->addItem(VcHSpacer(219, 20), 4, 0);
        m_progressBar = VcNamed(new QProgressBar(frameUpgrade), "m_progressBar");
        m_progressBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_progressBar->setMinimumHeight(28);
        m_progressBar->setValue(0);
        m_progressBar->setTextVisible(true);
        grid->addWidget(m_progressBar, 4, 1);
        grid->addItem(VcHSpacer(219, 20), 4, 2);
        m_upgradePercent = VcBigLabel(frameUpgrade, "m_upgradePercent", "0%");
        grid->addWidget(m_upgradePercent, 5, 1);
        m_tryLabel = VcNamed(new QLabel(frameUpgrade), "m_tryLabel");
        // Set here and not in retranslateUi, so a change of language leaves it alone. The %1 is
        // still in the label after setup.
        m_tryLabel->setText(QStringLiteral("Tentative %1"));
        m_tryLabel->setAlignment(Qt::AlignCenter);
        grid->addWidget(m_tryLabel, 6, 1);
        grid->addItem(VcVSpacer(20, 60), 7, 1);
    }

    // 2 page_CreateRoom
    {
        QVBoxLayout* layout = nullptr;
        page_CreateRoom = VcPage(stackedWidgetTable, "page_CreateRoom", "verticalLayout_3", &layout);
        layout->setSpacing(12);
        // Replaces the zero spacing and margins from VcPage, because this page holds its rows
        // directly and has no background frame.
        layout->setContentsMargins(13, 2, 13, 0);
        layout->addItem(VcVSpacer(20, 40));
        label_9 = VcNamed(new C_TSectionLabel(page_CreateRoom), "label_9");
        label_9->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        label_9->setAlignment(Qt::AlignCenter);
        layout->addWidget(label_9);
        m_errorCreate_2 = VcNamed(new QLabel(page_CreateRoom), "m_errorCreate_2");
        m_errorCreate_2->setAlignment(Qt::AlignCenter);
        m_errorCreate_2->setWordWrap(true);
        m_errorCreate_2->setProperty("Error", true);
        layout->addWidget(m_errorCreate_2);
        label_12 = VcNamed(new QLabel(page_CreateRoom), "label_12");
        layout->addWidget(label_12);
        m_roomCreateName = VcNamed(new QLineEdit(page_CreateRoom), "m_roomCreateName");
        layout->addWidget(m_roomCreateName);
        label_17 = VcNamed(new QLabel(page_CreateRoom), "label_17");
        label_17->setWordWrap(true);
        layout->addWidget(label_17);
        // Two equal spacers in a row take twice the share of spare height that the single one at
        // the top or at the bottom gets, which moves the buttons down, away from the input field.
        layout->addItem(VcVSpacer(20, 40));
        layout->addItem(VcVSpacer(20, 40));
        frame_2 = VcNamed(new QFrame(page_CreateRoom), "frame_2");
        frame_2->setFrameShape(QFrame::StyledPanel);
        frame_2->setFrameShadow(QFrame::Raised);
        auto* buttons = VcNamed(new QHBoxLayout(frame_2), "horizontalLayout_3");
        buttons->setSpacing(2);
        buttons->setContentsMargins(2, 2, 2, 2);
        m_sendAdvice_4 = VcNamed(new QPushButton(frame_2), "m_sendAdvice_4");
        m_createRoomOK = VcNamed(new QPushButton(frame_2), "m_createRoomOK");
        // Both buttons share one look. The right-to-left direction puts the icon to the right of
        // the text, and the height of 60 leaves room around the 40-pixel icon.
        for (QPushButton* button : {m_sendAdvice_4, m_createRoomOK}) {
            button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
            button->setMinimumHeight(60);
            button->setLayoutDirection(Qt::RightToLeft);
            button->setIconSize(QSize(40, 40));
            button->setStyleSheet(QString::fromLatin1(kVcCreateButtonsStyle));
            buttons->addWidget(button);
        }
        m_createRoomOK->setCursor(Qt::PointingHandCursor);
        // The icon holds its own picture for the disabled state; without it Qt would derive a
        // greyed one from next.png.
        QIcon next;
        next.addFile(kVcThemeUi + QStringLiteral("next.png"), QSize(), QIcon::Normal, QIcon::Off);
        next.addFile(kVcThemeUi + QStringLiteral("next_d.png"), QSize(), QIcon::Disabled, QIcon::Off);
        m_createRoomOK->setIcon(next);
        m_createRoomOK->setFlat(false);
        layout->addWidget(frame_2);
        layout->addItem(VcVSpacer(20, 40));
    }

    // 3 page_Offline
    page_Offline = VcPage(stackedWidgetTable, "page_Offline", "verticalLayout_9");
    frameOffline = VcBackground(page_Offline, "frameOffline", "waiting3.jpg");
    {
        auto* grid = VcNamed(new QGridLayout(frameOffline), "gridLayout_2");
        grid->setSpacing(6);
        grid->setContentsMargins(32, 32, 32, 32);
        grid->addItem(VcHSpacer(40, 20), 0, 0);
        grid->addItem(VcHSpacer(40, 20), 0, 2);
        // Created without a parent, since it is a nested layout: the addLayout call further down
        // gives it to the grid.
        auto* row = VcNamed(new QHBoxLayout(), "horizontalLayout_11");
        row->setSpacing(6);
        row->addItem(VcHSpacer(40, 20));
        m_offline_icon = VcBigIcon(frameOffline, "m_offline_icon");
        m_labelOffline = VcBigLabel(frameOffline, "m_labelOffline");
        row->addWidget(m_offline_icon);
        row->addWidget(m_labelOffline);
        row->addItem(VcHSpacer(40, 20));
        grid->addLayout(row, 0, 1);
        grid->addItem(VcVSpacer(20, 40), 1, 1);
        m_waitNetwork = VcNamed(new QProgressBar(frameOffline), "m_waitNetwork");
        // With minimum and maximum both 0 a QProgressBar shows a busy animation instead of a
        // percentage, which suits a wait of unknown length.
        m_waitNetwork->setMaximum(0);
        m_waitNetwork->setValue(-1);
        m_waitNetwork->setFormat(QString());
        grid->addWidget(m_waitNetwork, 2, 1);
        // The first number is the one that counts here: it keeps the middle column, and so the
        // wait bar, at least 486 pixels wide.
        grid->addItem(VcVSpacer(486, 13), 3, 1);
        m_proxyLink_2 = VcNamed(new QLabel(frameOffline), "m_proxyLink_2");
        m_proxyLink_2->setAlignment(Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(m_proxyLink_2, 4, 2);
    }

    // 4 page_Maintenance
    page_Maintenance = VcPage(stackedWidgetTable, "page_Maintenance", "verticalLayout_2");
    frameMaintenance = VcBackground(page_Maintenance, "frameMaintenance", "waiting4.jpg");
    {
        auto* grid = VcNamed(new QGridLayout(frameMaintenance), "gridLayout_3");
        grid->setSpacing(6);
        grid->addItem(VcVSpacer(20, 176), 0, 1);
        grid->addItem(VcHSpacer(250, 20), 1, 0);
        m_labelmaintenance = VcBigLabel(frameMaintenance, "m_labelmaintenance");
        m_labelmaintenance->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        grid->addWidget(m_labelmaintenance, 1, 1);
        grid->addItem(VcHSpacer(249, 20), 1, 2);
        grid->addItem(VcVSpacer(20, 175), 2, 1);
        label_20 = VcNamed(new QLabel(frameMaintenance), "label_20");
        label_20->setPixmap(QPixmap(kVcThemeUi + QStringLiteral("back-hand.png")));
        // The picture keeps its own size and is not stretched to the label.
        label_20->setScaledContents(false);
        grid->addWidget(label_20, 3, 1);
    }

    // 5 page_loading
    page_loading = VcPage(stackedWidgetTable, "page_loading", "verticalLayout_18");
    m_frameLoading = VcBackground(page_loading, "m_frameLoading", "waiting.jpg");
    m_frameLoading->setAutoFillBackground(false);
    {
        auto* grid = VcNamed(new QGridLayout(m_frameLoading), "gridLayout_8");
        grid->setSpacing(6);
        // Two spacers of size 0, each five rows tall, stand in columns 1 and 4 and share the spare
        // width, so the block in columns 2 and 3 stays centred.
        grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1, 5, 1);
        grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4, 5, 1);
        auto* column = VcNamed(new QVBoxLayout(), "verticalLayout_5");
        column->addItem(VcVSpacer(0, 60));
        auto* row = VcNamed(new QHBoxLayout(), "horizontalLayout_8");
        row->addItem(VcHSpacer(40, 20));
        m_load_icon = VcBigIcon(m_frameLoading, "m_load_icon");
        labelLoading = VcBigLabel(m_frameLoading, "labelLoading");
        // Undoes the centring from VcBigLabel, so that the text starts right next to the icon.
        labelLoading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(m_load_icon);
        row->addWidget(labelLoading);
        row->addItem(VcHSpacer(40, 20));
        column->addLayout(row);
        column->addItem(VcVSpacer(20, 40));
        m_progressBarLoading = VcNamed(new QProgressBar(m_frameLoading), "m_progressBarLoading");
        m_progressBarLoading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Only a start value: Vantrel::ResetLoadingProgress sets this bar, the frame's percentage
        // and the label to 0 when the stack arrives at this page from another one.
        m_progressBarLoading->setValue(75);
        m_progressBarLoading->setAlignment(Qt::AlignCenter);
        m_progressBarLoading->setTextVisible(true);
        m_progressBarLoading->setOrientation(Qt::Horizontal);
        m_progressBarLoading->setInvertedAppearance(false);
        m_progressBarLoading->setFormat(QStringLiteral("%p%"));
        column->addWidget(m_progressBarLoading);
        m_loadingPercent = VcBigLabel(m_frameLoading, "m_loadingPercent", "0%");
        column->addWidget(m_loadingPercent);
        column->addItem(VcVSpacer(20, 60));
        grid->addLayout(column, 0, 2, 5, 2);
    }

    // 6 page_table: the renderer widget joins this layout when the core starts.
    page_table = VcPage(stackedWidgetTable, "page_table", "verticalLayout_14", &verticalLayout_14);

    // 7 page_loading_exit
    page_loading_exit = VcPage(stackedWidgetTable, "page_loading_exit", "verticalLayout_17");
    m_frameLoading2 = VcBackground(page_loading_exit, "m_frameLoading2", "waiting2.jpg");
    {
        auto* grid = VcNamed(new QGridLayout(m_frameLoading2), "gridLayout_42");
        grid->setSpacing(6);
        grid->addItem(VcVSpacer(20, 60), 0, 1);
        labelLoading_2 = VcBigLabel(m_frameLoading2, "labelLoading_2");
        grid->addWidget(labelLoading_2, 2, 1);
        grid->addItem(VcVSpacer(20, 40), 3, 1);
        grid->addItem(VcHSpacer(207, 20), 4, 0);
        m_saveProgress = VcNamed(new QProgressBar(m_frameLoading2), "m_saveProgress");
        m_saveProgress->setValue(0);
        m_saveProgress->setAlignment(Qt::AlignCenter);
        m_saveProgress->setTextVisible(true);
        grid->addWidget(m_saveProgress, 4, 1);
        grid->addItem(VcHSpacer(206, 20), 4, 2);
        m_loadingPercent_2 = VcBigLabel(m_frameLoading2, "m_loadingPercent_2", "0%");
        grid->addWidget(m_loadingPercent_2, 5, 1);
        // Works like the spacer of the offline page: the middle column with the save bar stays at
        // least 476 pixels wide.
        grid->addItem(VcVSpacer(476, 60), 6, 1);
    }

    horizontalLayout_5->addWidget(m_frameMain);
    centralLayout->addWidget(m_globalFrame, 0, 1);

    // The three tool buttons are created after frameForStack and share its parent, so they lie
    // above the page stack and stay in place when the page changes. No layout holds them;
    // Vantrel::AdjustCenterPanel moves m_parameter and m_cordAdmin when the size changes.
    m_cordAdmin = VcNamed(new QToolButton(m_frameMain), "m_cordAdmin");
    m_cordAdmin->setGeometry(920, 280, 51, 51);
    m_cordAdmin->setCursor(Qt::PointingHandCursor);
    m_parameter = VcNamed(new QToolButton(m_frameMain), "m_parameter");
    m_parameter->setGeometry(930, 0, 39, 38);
    m_parameter->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_parameter->setCursor(Qt::PointingHandCursor);
    m_parameter->setLayoutDirection(Qt::LeftToRight);
    m_parameter->setIcon(QIcon(kVcThemeUi + QStringLiteral("options.png")));
    m_parameter->setIconSize(QSize(32, 32));
    m_parameter->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_cordroomChat = VcNamed(new QToolButton(m_frameMain), "m_cordroomChat");
    m_cordroomChat->setGeometry(920, 370, 51, 51);
    m_cordroomChat->setCursor(Qt::PointingHandCursor);

    window->setCentralWidget(centralWidget);
    // Each call places its second widget right after its first, so the two calls form one chain:
    // name field, m_sendAdvice_4, then m_createRoomOK.
    QWidget::setTabOrder(m_roomCreateName, m_sendAdvice_4);
    QWidget::setTabOrder(m_sendAdvice_4, m_createRoomOK);

    // Comes after the last widget is built, because it writes to labels on several pages without
    // checking the pointers.
    retranslateUi(window);
    stackedWidgetTable->setCurrentIndex(TCentralPage::CLOSING);
    // Connects slots of the window named on_<object>_<signal> to children with a matching object
    // name, so it has to follow the creation and naming of those children.
    QMetaObject::connectSlotsByName(window);
}

// Sets texts only and creates nothing, so it can run again after a translator has been installed
// or removed. Texts that were changed at run time on these labels are overwritten by their
// defaults.
void Ui_VantrelClass::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(QString());
    m_labelUpgrade->setText(VcTr("MISE \303\200 JOUR"));
    label_9->setText(VcTr("CREER MA SALLE"));
    label_12->setText(VcTr("Email :"));
    label_17->setText(QString());
    m_sendAdvice_4->setText(QString());
    m_createRoomOK->setText(VcTr("CREER"));
    m_labelOffline->setText(VcTr("$PRODUCT EST ACTUELLEMENT HORS LIGNE."));
    // The %1 in the colour attribute is left as it is by this call; the label holds it until
    // somebody fills it in.
    m_proxyLink_2->setText(VcTr("<html><head/><body><p><a href=\"#\"><span style=\"font-size:15px; color:%1\">"
                              "Configurer un proxy</span></a></p></body></html>"));
    m_labelmaintenance->setText(VcTr("$PRODUCT EST ACTUELLEMENT EN MAINTENANCE."));
    labelLoading->setText(VcTr("CHARGEMENT"));
    labelLoading_2->setText(VcTr("Fermeture de la session..."));
    m_parameter->setToolTip(VcTr("REGLAGES"));
}
