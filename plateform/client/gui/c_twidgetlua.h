#pragma once
#include <QWidget>

class I_TAdminGUI;

// The base of every panel the package scripts can place on the main window. It places itself
// from a dock mode, four margins, an offset of its centre from the parent's centre (used when
// it is not docked) and a floating flag. It does not watch its parent: the main window calls
// Reposition on its panels whenever its central area changes size, and the margin and offset
// setters call it too. The virtual operations keep their order: the script wrappers forward to
// them by position.
class C_TWidgetLua : public QWidget
{
public:
    // The dock modes, as the scripts know them; any other value places the panel as DK_None.
    enum E_TDock
    {
        DK_None = 0,  // centre at the parent's centre plus (X, Y)
        DK_Top = 1,
        DK_Bottom = 2,
        DK_Left = 3,
        DK_Right = 4,
        DK_TopLeft = 5,
        DK_TopRight = 6,
        DK_BottomLeft = 7,
        DK_BottomRight = 8,
        DK_Center = 9,  // centred, shifted by the margin differences
    };

    // gui may be null; it is kept for the derived panels, never owned. X and Y are derived
    // from the geometry the widget has now; the panel is not moved.
    C_TWidgetLua(QWidget* parent, I_TAdminGUI* gui);
    ~C_TWidgetLua() override;

    virtual int GetDock();
    // Stores only: the panel moves at the next Reposition.
    virtual void SetDock(int mode);
    virtual int GetMarginLeft();
    virtual int GetMarginRight();
    virtual int GetMarginTop();
    virtual int GetMarginBottom();
    // Each margin setter stores the value, then repositions the panel in its parent's size.
    virtual void SetMarginLeft(int margin);
    virtual void SetMarginRight(int margin);
    virtual void SetMarginTop(int margin);
    virtual void SetMarginBottom(int margin);
    virtual void GiveFocus();
    // Shows or hides the panel, then hands the keyboard focus to the table's renderer widget
    // so that keys keep reaching the table.
    virtual void SetVisible(bool visible);
    // Places the panel in an area of that size; never changes the panel's size.
    virtual void Reposition(int parentWidth, int parentHeight);

    void SetX(int x);
    int GetX() const { return m_x; }
    void SetY(int y);
    int GetY() const { return m_y; }
    // false moves the panel to (0, 0) at once; a panel laid out by a Qt layout clears it.
    void SetFloating(bool floating);
    bool IsFloating() const { return m_floating; }

    I_TAdminGUI* GetAdminGUI() const { return m_gui; }

protected:
    // A floating panel that appears or disappears asks for a redraw of the table under it.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    void RepositionInParent();

    int m_x = 0;  // offset of the centre from the parent's centre
    int m_y = 0;
    int m_dock = DK_None;
    int m_marginTop = 0;
    int m_marginBottom = 0;
    int m_marginLeft = 0;
    int m_marginRight = 0;
    bool m_floating = true;
    I_TAdminGUI* m_gui = nullptr;  // the main window, not owned
};
