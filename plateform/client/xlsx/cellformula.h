#pragma once
#include <QString>

namespace QXlsx {
// A cell's formula, without its leading "=". A shared formula's child holds its master's text
// with the relative references moved, as read.
class CellFormula
{
public:
    CellFormula() = default;
    explicit CellFormula(const QString& text) : m_text(text) {}
    bool isValid() const { return !m_text.isEmpty(); }
    QString formulaText() const { return m_text; }

private:
    QString m_text;
};
}  // namespace QXlsx
