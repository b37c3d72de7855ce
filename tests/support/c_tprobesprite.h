#pragma once
#include "c_titemsprite.h"
#include "c_trenderer2dqtsoft.h"

#include <QList>

// A sprite that follows the paint protocol as a bitmap does (the widget's smooth flag set to
// the opposite of changing when it paints) and records, for each Draw, whether it painted and
// the widget's smooth flag at that moment. It paints nothing itself.
class C_TProbeSprite : public C_TItemSprite
{
public:
    struct S_TDraw
    {
        bool painted = false;
        bool smooth = false;
    };

    C_TProbeSprite()
    {
        InitPoints(4);
        SetTypeCode(kTypeDummy);
    }

    void Draw() override
    {
        const bool painted = BeginDraw();
        C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
        if (painted && !m_shown) {
            m_draws.append({true, widget && widget->IsSmooth()});
            return;
        }
        if (painted && widget) widget->SetSmooth(!m_changing);
        m_draws.append({painted, widget && widget->IsSmooth()});
        EndDraw();
    }
    void DrawTo(C_TExportPainter&) override { ++m_exportDraws; }

    // The draws recorded since the last call.
    QList<S_TDraw> TakeDraws()
    {
        const QList<S_TDraw> out = m_draws;
        m_draws.clear();
        return out;
    }
    int Painted() const
    {
        int n = 0;
        for (const S_TDraw& d : m_draws) n += d.painted ? 1 : 0;
        return n;
    }
    int SmoothPaints() const
    {
        int n = 0;
        for (const S_TDraw& d : m_draws) n += d.painted && d.smooth ? 1 : 0;
        return n;
    }

    QList<S_TDraw> m_draws;
    int m_exportDraws = 0;
};
