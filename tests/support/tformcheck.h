#pragma once
// Small readers for the form tests: where a widget or a layout sits in a grid, and the
// contents margins of a layout.
#include <QGridLayout>
#include <QLayout>
#include <QRect>
#include <QWidget>

namespace TestSupport {
// The cell of a widget or a nested layout as (column, row, column span, row span); an empty
// rectangle when the grid does not hold it.
inline QRect GridCell(QGridLayout* grid, const QObject* item)
{
    for (int i = 0; i < grid->count(); ++i) {
        QLayoutItem* entry = grid->itemAt(i);
        if (entry->widget() != item && entry->layout() != item) continue;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        return QRect(column, row, columnSpan, rowSpan);
    }
    return QRect();
}

// The cell of a spacer of the grid, found by its size hint, as GridCell gives it.
inline QRect GridSpacerCell(QGridLayout* grid, const QSpacerItem* spacer)
{
    for (int i = 0; i < grid->count(); ++i) {
        if (grid->itemAt(i)->spacerItem() != spacer) continue;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        return QRect(column, row, columnSpan, rowSpan);
    }
    return QRect();
}

// The next widget of the focus chain that Tab can reach (whatever its visibility): the
// chain also holds the labels between the fields.
inline QWidget* NextTabStop(QWidget* widget)
{
    for (QWidget* next = widget->nextInFocusChain(); next && next != widget; next = next->nextInFocusChain())
        if (next->focusPolicy() & Qt::TabFocus) return next;
    return nullptr;
}

inline QMargins LayoutMargins(const QLayout* layout)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    layout->getContentsMargins(&left, &top, &right, &bottom);
    return QMargins(left, top, right, bottom);
}
}  // namespace TestSupport
