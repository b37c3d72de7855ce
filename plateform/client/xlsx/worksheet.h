#pragma once
#include "cell.h"
#include "cellrange.h"
#include "format.h"
#include "xmlfragment.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QVector>
#include <map>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace QXlsx {
class Document;

// One sheet of a document. A worksheet holds its cells (rows and columns from 1, at most
// 1048576 rows and 16384 columns), column widths and row heights and its view's selection;
// a sheet of another kind (a chart sheet) holds nothing and is written back as it was read.
// What a loaded worksheet has beyond that (merged cells, drawings, conditional formats, ...)
// is kept and written back in its place. The document owns its sheets.
class Worksheet
{
public:
    enum SheetType { WorksheetType, ChartsheetType };
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    QString sheetName() const { return m_name; }
    SheetType sheetType() const { return m_type; }
    // The file's sheet view marked the tab as selected.
    bool isSelected() const { return m_selected; }

    // The value; a formula cell reads as "=" + its formula. Invalid without a cell.
    QVariant read(int row, int column) const;
    // Null without a cell there. Valid until the cell is written again or the sheet goes.
    Cell* cellAt(int row, int column) const;

    // False outside the sheet's limits. A written cell keeps the cell format it had.
    bool writeString(int row, int column, const QString& value);
    bool writeNumeric(int row, int column, double value);
    bool writeBool(int row, int column, bool value);
    bool writeBlank(int row, int column);
    // The general write: a text beginning with "=" becomes a formula, a boolean a boolean
    // cell, a number a number cell, an invalid value a cell without value; other values are
    // written as their text. A non-empty format replaces the cell's format.
    bool write(int row, int column, const QVariant& value, const Format& format = Format());

    // The block the stored cells cover; the default range without cells.
    CellRange dimension() const;
    bool setColumnWidth(int first, int last, double width);
    bool setRowHeight(int first, int last, double height);

    static bool IsInside(int row, int column) { return row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns; }
    // "A1" -> (1, 1); false for a reference outside the sheet or not one.
    static bool ParseReference(const QString& reference, int& row, int& column);
    static QString ColumnName(int column);
    // The formula with its relative references moved by the offset (a shared formula's child).
    static QString ShiftFormula(const QString& formula, int rowOffset, int columnOffset);
    // Characters XML cannot carry (controls but tab and line ends) as the format's "_xHHHH_".
    // In string items, which are read back unescaped, a literal "_xHHHH_" is escaped too
    // ("_x005F_"); values and formulas are read as they are.
    static QString EscapeText(const QString& text, bool stringItem = true);
    static QString UnescapeText(const QString& text);

private:
    friend class Document;
    struct S_Column
    {
        int first;
        int last;
        QXmlStreamAttributes attributes;  // everything but min and max
    };
    // Loading state shared by the sheets of one document.
    struct S_LoadContext
    {
        const QVector<QString>* sharedStrings = nullptr;
        int styleCount = 0;
        bool badReferenceLogged = false;
        bool badStringLogged = false;
    };

    Worksheet(Document* document, const QString& name, SheetType type);
    static quint64 Key(int row, int column) { return (quint64(row) << 16) | quint64(column); }
    Cell& Place(int row, int column);

    // The text of a string item ("si", "is") at the reader's start element, through its end.
    static QString ReadTextItem(QXmlStreamReader& reader);
    bool readXml(QXmlStreamReader& reader, S_LoadContext& context);
    bool readSheetData(QXmlStreamReader& reader, S_LoadContext& context);
    bool readCell(QXmlStreamReader& reader, S_LoadContext& context, int row, int& column);
    // Writes the part; string cells take their index in strings.
    void writeXml(QXmlStreamWriter& writer, bool current, QVector<QString>& strings, QHash<QString, int>& stringIndex) const;

    Document* m_document;  // owns this sheet
    QString m_name;
    SheetType m_type;
    bool m_selected = false;
    std::map<quint64, Cell> m_cells;
    QMap<int, QXmlStreamAttributes> m_rows;  // row -> its attributes but r and spans
    QVector<S_Column> m_columns;               // ascending, not overlapping
    // Kept from the file: the root's namespaces and attributes, sheetPr, sheetViews,
    // sheetFormatPr, and everything after sheetData in order.
    QXmlStreamAttributes m_rootAttributes;
    XmlFragment m_properties;
    XmlFragment m_views;
    XmlFragment m_formatProperties;
    QVector<XmlFragment> m_after;
};
}  // namespace QXlsx
