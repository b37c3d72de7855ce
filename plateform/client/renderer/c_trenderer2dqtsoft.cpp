#include "c_trenderer2dqtsoft.h"

#include "c_tplaceholderjournal.h"

namespace {
C_TRenderer2DQtSoft* g_renderer = nullptr;
}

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
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRenderer2DQtSoft::~C_TRenderer2DQtSoft"));
    if (g_renderer == this) g_renderer = nullptr;
}

C_TRenderer2DQtSoft* C_TRenderer2DQtSoft::Create()
{
    if (!g_renderer) g_renderer = new C_TRenderer2DQtSoft();
    return g_renderer;
}

C_TRenderer2DQtSoft* C_TRenderer2DQtSoft::GetInstance()
{
    return g_renderer;
}

void C_TRenderer2DQtSoft::DeleteInstance()
{
    C_TRenderer2DQtSoft* renderer = g_renderer;
    g_renderer = nullptr;
    delete renderer;
}

void C_TRenderer2DQtSoft::CreatePainter()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRenderer2DQtSoft::CreatePainter"));
}

void C_TRenderer2DQtSoft::DeletePainter()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRenderer2DQtSoft::DeletePainter"));
}

void C_TRenderer2DQtSoft::paintEvent(QPaintEvent*)
{
}
