/*
 * Assembles the video-conference frame as four stacked frames and puts the webcam panel inside the
 * mosaic one. Everything is created in the constructor, so the public frames and GetWebcamPanel
 * are usable once it returns. The other methods record their call and leave the three mode flags
 * unchanged.
 */
#include "c_tvisioframe.h"

#include "c_tcalltrace.h"
#include "c_twebcampanel.h"
#include "tshellwidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using TShellWidgets::Add;

C_TVisioFrame::C_TVisioFrame(QWidget* parent, I_TAdminGUI* gui) : C_TWidgetLua(parent, gui)
{
    setObjectName(QStringLiteral("VisioFrame"));
    auto* layout = new QVBoxLayout(this);
    headerFrame = Add<QFrame>(this, "headerFrame");
    new QHBoxLayout(headerFrame);  // the dock code moves the room header into it
    webcamButtonFrame = Add<QFrame>(this, "webcamButtonFrame");
    // The label and the redock button are children of webcamButtonFrame, so hiding or moving that
    // frame takes both along.
    webcamLabel = Add<QLabel>(webcamButtonFrame, "webcamLabel");
    webcamRedock = Add<QToolButton>(webcamButtonFrame, "webcamRedock");
    mosaicFrame = Add<QFrame>(this, "mosaicFrame");
    // Owned by mosaicFrame through Qt's parent link and deleted with it, so the pointer must not
    // be deleted separately.
    m_webcamPanel = new C_TWebcamPanel(mosaicFrame);
    buttonsFrame = Add<QFrame>(this, "buttonsFrame");
    // This list sets the order from top to bottom: header, webcam buttons, mosaic, bottom buttons.
    for (QWidget* widget : std::initializer_list<QWidget*>{headerFrame, webcamButtonFrame, mosaicFrame, buttonsFrame})
        layout->addWidget(widget);
    // Laid out in its tab, not placed by a dock mode.
    SetFloating(false);
    TSTANDIN(QStringLiteral("C_TVisioFrame::C_TVisioFrame"));
}

void C_TVisioFrame::Retranslate()
{
    TSTANDIN(QStringLiteral("C_TVisioFrame::Retranslate"));
}

void C_TVisioFrame::ShowHome()
{
    TSTANDIN(QStringLiteral("C_TVisioFrame::ShowHome"));
}

void C_TVisioFrame::mosaicSelected()
{
    TSTANDIN(QStringLiteral("C_TVisioFrame::mosaicSelected"));
}

void C_TVisioFrame::visioInRightPanel()
{
    TSTANDIN(QStringLiteral("C_TVisioFrame::visioInRightPanel"));
}
