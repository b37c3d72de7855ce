#include "c_trenderer2dqtsoft.h"

#include "c_tcalltrace.h"

C_TRenderer2DQtSoft::C_TRenderer2DQtSoft()
    : QWidget(nullptr, Qt::WindowOverridesSystemGestures)
{
    setAcceptDrops(true);
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::TapGesture);
    grabGesture(Qt::TapAndHoldGesture);
    grabGesture(Qt::PanGesture);
    grabGesture(Qt::PinchGesture);
    grabGesture(Qt::SwipeGesture);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    hide();
}

C_TRenderer2DQtSoft::~C_TRenderer2DQtSoft()
{
    TSTANDIN(QStringLiteral("C_TRenderer2DQtSoft::~C_TRenderer2DQtSoft"));
    C_TSingleton<C_TRenderer2DQtSoft>::Forget(this);
}

C_TRenderer2DQtSoft* C_TRenderer2DQtSoft::Create()
{
    return C_TSingleton<C_TRenderer2DQtSoft>::Create();
}

C_TRenderer2DQtSoft* C_TRenderer2DQtSoft::GetInstance()
{
    return C_TSingleton<C_TRenderer2DQtSoft>::Get();
}

void C_TRenderer2DQtSoft::DeleteInstance()
{
    C_TSingleton<C_TRenderer2DQtSoft>::Destroy();
}

void C_TRenderer2DQtSoft::CreatePainter()
{
    TSTANDIN(QStringLiteral("C_TRenderer2DQtSoft::CreatePainter"));
}

void C_TRenderer2DQtSoft::DeletePainter()
{
    TSTANDIN(QStringLiteral("C_TRenderer2DQtSoft::DeletePainter"));
}

void C_TRenderer2DQtSoft::paintEvent(QPaintEvent*)
{
    TSTANDIN(QStringLiteral("C_TRenderer2DQtSoft::paintEvent"));
}
