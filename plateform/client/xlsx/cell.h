#pragma once
#include "cellformula.h"

#include <QVariant>

namespace QXlsx {
// One stored cell: its type as the file's "t" attribute gave it or as the writing call made
// it, its value, its formula and the index of its cell format in the workbook's styles (-1:
// none).
class Cell
{
public:
    enum CellType : quint8 {
        BooleanType,       // "b"
        DateType,          // "d"
        ErrorType,         // "e"
        InlineStringType,  // "inlineStr"
        NumberType,        // "n" or none
        SharedStringType,  // "s"
        StringType,        // "str": a formula's text result
        CustomType,        // any other: written back under its own type text
    };

    Cell() = default;
    Cell(CellType type, const QVariant& value) : m_type(type), m_value(value) {}

    CellType cellType() const { return m_type; }
    QVariant value() const { return m_value; }
    bool hasFormula() const { return m_formula.isValid(); }
    CellFormula formula() const { return m_formula; }
    int styleIndex() const { return m_style; }

private:
    friend class Worksheet;
    friend class Document;

    CellType m_type = NumberType;
    int m_style = -1;
    QVariant m_value;
    CellFormula m_formula;
    QString m_customType;  // the "t" text of a CustomType cell
};
}  // namespace QXlsx
