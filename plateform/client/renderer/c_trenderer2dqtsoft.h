#pragma once
#include "c_tsingleton.h"

#include <QRegion>
#include <QWidget>

// The process-wide software renderer widget. The body is a stand-in until the scene engine
// is built: a real widget, hidden at creation, carrying the repaint state the controller
// reads and writes; it paints nothing.
class C_TRenderer2DQtSoft : public QWidget
{
    Q_OBJECT
public:
    // Makes the widget when none exists (no parent, hidden) and returns it.
    static C_TRenderer2DQtSoft* Create();
    static C_TRenderer2DQtSoft* GetInstance();
    static void DeleteInstance();

    void CreatePainter();
    void DeletePainter();

    bool IsWholeAreaRepaint() const { return m_wholeArea; }
    QRegion GetDirtyRegion() const { return m_dirtyRegion; }
    void RequestFullRender() { m_fullRenderRequest = true; }
    void ResetPartialRenderCount() { m_partialRenderCount = 0; }

    bool m_wholeArea = false;
    QRegion m_dirtyRegion;
    bool m_fullRenderRequest = false;
    int m_partialRenderCount = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class C_TSingleton<C_TRenderer2DQtSoft>;

    C_TRenderer2DQtSoft();
    ~C_TRenderer2DQtSoft() override;
};
