/*
 * Paints a picture resolved through the custom resources, centred and cropped to fill the frame,
 * then multiplies a grey over the columns the percentage has not reached. The constructor runs
 * before the picture's property can be set, so painting retries the load for as long as there is
 * no picture.
 */
#include "c_tbackgroundframe.h"

#include "c_tcustoresmgr.h"
#include "c_tmain.h"

#include <QPainter>
#include <QVariant>

namespace {
const QColor kBackgroundUndoneShade(160, 160, 160);
}

C_TBackgroundFrame::C_TBackgroundFrame(QWidget* parent) : QFrame(parent) { LoadBackground(); }

C_TBackgroundFrame::~C_TBackgroundFrame() = default;

void C_TBackgroundFrame::LoadBackground()
{
    const QString name = property("background_res").toString();
    if (name.isEmpty()) return;
    C_TMain* main = C_TMain::Get();
    C_TCustoResMgr* custo = main ? main->GetCustoManager() : nullptr;
    if (!custo) return;
    m_background = QPixmap(custo->GetPath(name));
}

void C_TBackgroundFrame::SetPercent(int percent)
{
    m_percent = percent;
    update();
}

void C_TBackgroundFrame::paintEvent(QPaintEvent*)
{
    if (m_background.isNull()) LoadBackground();
    const int w = width();
    const int h = height();
    QPainter painter(this);
    // A frame that promises to paint all of itself must, even without its picture: what lay
    // there before would show through otherwise.
    if (m_background.isNull() && testAttribute(Qt::WA_OpaquePaintEvent)) painter.fillRect(rect(), palette().window());
    if (!m_background.isNull()) {
        // Expanding keeps the proportions and lets one side overflow: a 200×100 picture in a
        // 100×100 frame stays 200×100 and is drawn from x = -50, losing 50 columns at each side.
        const QPixmap scaled =
            m_background.scaled(w, h, Qt::KeepAspectRatioByExpanding, Qt::FastTransformation);
        painter.drawPixmap((w - scaled.width()) / 2, (h - scaled.height()) / 2, scaled);
    }
    if (m_percent >= 0 && m_percent < 100) {
        // A width of 200 at 25 percent gives 50, so columns 50 to 199 are darkened.
        const int from = w * m_percent / 100;
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillRect(QRect(from, 0, w - from, h), kBackgroundUndoneShade);
    }
}
