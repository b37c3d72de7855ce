#pragma once
#include "c_twidgetlua.h"

class C_TWebcamPanel;
class QFrame;
class QLabel;
class QToolButton;

// The video-conference frame in the right panel's webcams tab. Until its form lands it
// carries the widgets the dock code moves, its webcam panel and its three mode flags, and its
// operations record their call and do nothing more.
class C_TVisioFrame : public C_TWidgetLua
{
    Q_OBJECT
public:
    C_TVisioFrame(QWidget* parent, I_TAdminGUI* gui);

    // Re-applies the frame's texts.
    void Retranslate();
    // The table has ended: home view shown, media buttons synchronised with the options.
    void ShowHome();
    C_TWebcamPanel* GetWebcamPanel() const { return m_webcamPanel; }

    QFrame* webcamButtonFrame = nullptr;
    QLabel* webcamLabel = nullptr;
    QFrame* headerFrame = nullptr;
    QToolButton* webcamRedock = nullptr;
    QFrame* mosaicFrame = nullptr;
    QFrame* buttonsFrame = nullptr;

    bool m_mosaicMode = false;
    bool m_selectiveMode = false;
    bool m_mosaicRefresh = false;

public slots:
    void mosaicSelected();
    void visioInRightPanel();

private:
    C_TWebcamPanel* m_webcamPanel = nullptr;  // a child
};
