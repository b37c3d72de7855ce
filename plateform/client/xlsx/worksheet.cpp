/*
 * Holds the cells of one sheet and converts them from and to the sheet's XML. Cells live in a map
 * keyed by row and then column, so walking it gives the order in which the XML lists them. The
 * typed writers pass through Place(), which empties a cell but keeps its style, and write()
 * chooses among them by the value's type. On loading, readXml() hands the rows to readSheetData(),
 * which replaces shared string indexes by their text and expands shared formulas. On saving,
 * writeXml() merges cells with row attributes and numbers the strings afresh.
 */
#include "worksheet.h"

#include "document.h"
#include "tlog.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace QXlsx {
namespace {
const QString kSheetNamespace = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kSheetRelationshipNamespace = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// ASCII letters only. ParseReference() subtracts 'A' from what passes here, so letters of other
// scripts must not get through.
bool IsLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsNameChar(QChar c)
{
    return IsLetter(c) || IsDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('.');
}

// The fewest digits that still parse back to the same double: 0.1 gives "0.1", not
// "0.10000000000000001". The decimal sign is a point in any locale.
QString NumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The attribute's value, or the empty text.
QString Attribute(const QXmlStreamAttributes& attributes, const char* name)
{
    return attributes.value(QLatin1String(name)).toString();
}
}  // namespace

Worksheet::Worksheet(Document* document, const QString& name, SheetType type) : m_document(document), m_name(name), m_type(type)
{
}

// Base 26 without a zero digit, last letter first; the "- 1" in both steps makes Z the last single
// letter. For 28, 27 % 26 = 1 gives B and 27 / 26 = 1 gives A, so "AB". Zero or a negative column
// gives an empty text.
QString Worksheet::ColumnName(int column)
{
    QString name;
    while (column > 0) {
        const int digit = (column - 1) % 26;
        name.prepend(QChar('A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

// Takes one to three letters followed by digits to the very end, without "$". Letters of either
// case count. The outputs are set only on success, so a caller's defaults survive a false.
bool Worksheet::ParseReference(const QString& reference, int& row, int& column)
{
    int i = 0;
    const int n = reference.size();
    qint64 c = 0;
    // A fourth letter is still read, so that the check below can reject "ABCD1" for having too
    // many letters.
    while (i < n && IsLetter(reference[i]) && i < 4) {
        c = c * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    if (i == 0 || i == n || i > 3) return false;
    qint64 r = 0;
    const int digits = i;
    // Stops after eight digits, which keeps the sum small. A ninth digit leaves i short of n, and
    // the reference is rejected.
    while (i < n && IsDigit(reference[i]) && i - digits < 8) {
        r = r * 10 + (reference[i].unicode() - '0');
        ++i;
    }
    if (i != n || i == digits) return false;
    // Values beyond the limits are cut to one past the limit before narrowing to int, so they
    // still fail IsInside(). "A0" fails here too, with row 0.
    if (!IsInside(int(std::min<qint64>(r, kMaxRows + 1)), int(std::min<qint64>(c, kMaxColumns + 1)))) return false;
    row = int(r);
    column = int(c);
    return true;
}

// One pass from left to right that copies everything but cell references. With an offset of one
// row and one column, "A1+$B$2" becomes "B2+$B$2", since a part marked "$" stays put. In
// "Sheet1!A1" the name is copied whole and A1 is moved, because "!" ends a word.
QString Worksheet::ShiftFormula(const QString& formula, int rowOffset, int columnOffset)
{
    QString out;
    out.reserve(formula.size());
    const int n = formula.size();
    int i = 0;
    while (i < n) {
        const QChar ch = formula[i];
        // Quoted stretches are copied as they are, so that "A1" inside a text constant or a sheet
        // name is not moved. A doubled quote is part of the content and does not end the stretch.
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            // A text or a quoted sheet name, doubled quotes inside.
            int j = i + 1;
            while (j < n) {
                if (formula[j] == ch) {
                    if (j + 1 < n && formula[j + 1] == ch) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Without a closing quote j has reached n, and the min keeps the copy within the
            // formula; the rest is then copied as quoted text.
            out += formula.midRef(i, std::min(j + 1, n) - i);
            i = j + 1;
            continue;
        }
        // A word can only start where the previous character is not part of a name. In "1E5" the E
        // follows a digit, so the number is not taken for cell E5.
        const bool startsWord = (IsLetter(ch) || ch == QLatin1Char('$')) && (i == 0 || !IsNameChar(formula[i - 1]));
        if (!startsWord) {
            out += ch;
            ++i;
            continue;
        }
        // $?LETTERS$?DIGITS not followed by a name character or "(": a cell reference.
        int j = i;
        const bool absoluteColumn = formula[j] == QLatin1Char('$');
        if (absoluteColumn) ++j;
        const int letters = j;
        while (j < n && IsLetter(formula[j])) ++j;
        const int lettersEnd = j;
        const bool absoluteRow = j < n && formula[j] == QLatin1Char('$');
        if (absoluteRow) ++j;
        const int digits = j;
        while (j < n && IsDigit(formula[j])) ++j;
        // The character after the digits decides: "LOG10(" is a function and "A1_x" a name, so
        // both are copied. Names such as "Sheet1" fail on the limit of three letters.
        const bool isReference = lettersEnd > letters && lettersEnd - letters <= 3 && j > digits &&
                                 (j == n || (!IsNameChar(formula[j]) && formula[j] != QLatin1Char('(')));
        int row = 0;
        int column = 0;
        if (isReference &&
            ParseReference(formula.mid(letters, lettersEnd - letters) + formula.mid(digits, j - digits), row, column)) {
            if (!absoluteRow) row += rowOffset;
            if (!absoluteColumn) column += columnOffset;
            // A reference pushed off the sheet turns into an error value: A1 moved up by one row
            // has row 0.
            if (!IsInside(row, column)) {
                out += QStringLiteral("#REF!");
            } else {
                out += (absoluteColumn ? QStringLiteral("$") : QString()) + ColumnName(column) +
                       (absoluteRow ? QStringLiteral("$") : QString()) + QString::number(row);
            }
            i = j;
            continue;
        }
        // A name or a function: copied whole, so that its tail is not read as a reference.
        j = i + (absoluteColumn ? 1 : 0);
        while (j < n && IsNameChar(formula[j])) ++j;
        if (j == i) j = i + 1;
        out += formula.midRef(i, j - i);
        i = j;
    }
    return out;
}

// Escapes control characters, 0xFFFE, 0xFFFF and surrogates without their partner; a proper
// surrogate pair passes unchanged. Character 0x1f becomes "_x001F_": toUpper() raises the hex
// digits but also the "x", which the replace then puts back.
QString Worksheet::EscapeText(const QString& text, bool stringItem)
{
    static const QRegularExpression escaped(QStringLiteral("_x[0-9A-Fa-f]{4}_"));
    QString out;
    out.reserve(text.size());
    // For string items, a literal "_x0041_" is written as "_x005F_x0041_". UnescapeText() turns
    // the first seven characters into "_" and goes on after them, where "x0041_" no longer
    // matches, so the original text returns. The match is anchored at i, so an escape further on
    // does not cause this underscore to be escaped.
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text[i].unicode();
        const bool control = (c < 0x20 && c != 0x09 && c != 0x0a && c != 0x0d) || c == 0xfffe || c == 0xffff;
        const bool surrogate = QChar::isSurrogate(c) &&
                               !(QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) &&
                               !(QChar::isLowSurrogate(c) && i > 0 && text[i - 1].isHighSurrogate());
        if (control || surrogate)
            out += QStringLiteral("_x%1_").arg(c, 4, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("_X"), QLatin1String("_x"));
        else if (stringItem && c == '_' && escaped.match(text, i, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption).hasMatch())
            out += QStringLiteral("_x005F_");
        else
            out += text[i];
    }
    return out;
}

QString Worksheet::UnescapeText(const QString& text)
{
    if (!text.contains(QLatin1String("_x"))) return text;
    static const QRegularExpression escaped(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    // End of the last match. The text between two matches is copied from here, and the tail after
    // the loop. Replaced characters are not scanned again, so an underscore produced here cannot
    // begin another escape.
    int from = 0;
    for (auto it = escaped.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.midRef(from, m.capturedStart() - from);
        out += QChar(ushort(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    out += text.midRef(from);
    return out;
}

QVariant Worksheet::read(int row, int column) const
{
    const Cell* cell = cellAt(row, column);
    if (!cell) return QVariant();
    // The formula goes before the value, so a result loaded along with a formula is not returned
    // here.
    if (cell->hasFormula()) return QVariant(QStringLiteral("=") + cell->formula().formulaText());
    return cell->value();
}

Cell* Worksheet::cellAt(int row, int column) const
{
    // The check must come before Key(): the column has only the low 16 bits, and a negative or too
    // large one would spill into the row's bits and name another cell.
    if (!IsInside(row, column)) return nullptr;
    auto it = m_cells.find(Key(row, column));
    return it == m_cells.end() ? nullptr : const_cast<Cell*>(&it->second);
}

// Finds or creates the cell and resets all but its style, so that an old formula or custom type
// does not outlive the new value. Callers check IsInside() first, since Key() itself checks
// nothing.
Cell& Worksheet::Place(int row, int column)
{
    Cell& cell = m_cells[Key(row, column)];
    const int style = cell.m_style;
    cell = Cell();
    cell.m_style = style;
    return cell;
}

bool Worksheet::writeString(int row, int column, const QString& value)
{
    if (m_type != WorksheetType || !IsInside(row, column)) return false;
    Cell& cell = Place(row, column);
    cell.m_type = Cell::SharedStringType;
    cell.m_value = value;
    return true;
}

bool Worksheet::writeNumeric(int row, int column, double value)
{
    if (m_type != WorksheetType || !IsInside(row, column)) return false;
    Cell& cell = Place(row, column);
    cell.m_type = Cell::NumberType;
    cell.m_value = value;
    return true;
}

bool Worksheet::writeBool(int row, int column, bool value)
{
    if (m_type != WorksheetType || !IsInside(row, column)) return false;
    Cell& cell = Place(row, column);
    cell.m_type = Cell::BooleanType;
    cell.m_value = value;
    return true;
}

// The cell stays in the map, so it still counts in dimension() and is written with its style.
bool Worksheet::writeBlank(int row, int column)
{
    if (m_type != WorksheetType || !IsInside(row, column)) return false;
    Place(row, column).m_type = Cell::NumberType;
    return true;
}

bool Worksheet::write(int row, int column, const QVariant& value, const Format& format)
{
    if (m_type != WorksheetType || !IsInside(row, column)) return false;
    bool written = true;
    switch (value.userType()) {
    case QMetaType::UnknownType:
        written = writeBlank(row, column);
        break;
    case QMetaType::Bool:
        written = writeBool(row, column, value.toBool());
        break;
    // All numbers are stored as double. Integers beyond 2^53 may be rounded: 9007199254740993
    // becomes 9007199254740992.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        written = writeNumeric(row, column, value.toDouble());
        break;
    // A date without a time becomes the start of that day. writeXml() puts such cells out as ISO
    // text of type "d", not as a serial number.
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        Cell& cell = Place(row, column);
        cell.m_type = Cell::DateType;
        cell.m_value = value.toDateTime();
        break;
    }
    default: {
        const QString text = value.toString();
        // The formula is stored without its "=", which read() puts back. A lone "=" has no formula
        // after it and is written as a string.
        if (text.startsWith(QLatin1Char('=')) && text.size() > 1) {
            Cell& cell = Place(row, column);
            cell.m_type = Cell::NumberType;
            cell.m_formula = CellFormula(text.mid(1));
        } else {
            written = writeString(row, column, text);
        }
    }
    }
    // Done last, once the cell exists. With an empty format the style Place() carried over
    // remains, and the document is not asked for an index.
    if (written && !format.isEmpty()) m_cells[Key(row, column)].m_style = m_document->styleIndex(format);
    return written;
}

// Rows are the high part of the key, so the first and last entries give the row limits. Columns
// are not ordered across rows and need the full scan. Cells C2 and A5 give rows 2 to 5 and columns
// 1 to 3, which is A2:C5.
CellRange Worksheet::dimension() const
{
    if (m_cells.empty()) return CellRange();
    const int firstRow = int(m_cells.begin()->first >> 16);
    const int lastRow = int(m_cells.rbegin()->first >> 16);
    int firstColumn = kMaxColumns;
    int lastColumn = 1;
    for (const auto& entry : m_cells) {
        const int column = int(entry.first & 0xffff);
        firstColumn = std::min(firstColumn, column);
        lastColumn = std::max(lastColumn, column);
    }
    return CellRange(firstRow, firstColumn, lastRow, lastColumn);
}

// Cuts the new range out of the existing ones and then adds it. Setting 4 to 5 over an existing 2
// to 8 leaves 2 to 3 and 6 to 8 with their old attributes, and 4 to 5 with the new width. The
// final sort restores the ascending order m_columns is kept in. NaN, infinite and negative widths
// are refused.
bool Worksheet::setColumnWidth(int first, int last, double width)
{
    if (m_type != WorksheetType || first < 1 || last > kMaxColumns || first > last || !std::isfinite(width) || width < 0) return false;
    QVector<S_Column> columns;
    for (const S_Column& range : qAsConst(m_columns)) {
        if (range.last < first || range.first > last) {
            columns << range;
            continue;
        }
        if (range.first < first) columns << S_Column{range.first, first - 1, range.attributes};
        if (range.last > last) columns << S_Column{last + 1, range.last, range.attributes};
    }
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("width"), NumberText(width));
    attributes.append(QStringLiteral("customWidth"), QStringLiteral("1"));
    columns << S_Column{first, last, attributes};
    std::sort(columns.begin(), columns.end(), [](const S_Column& a, const S_Column& b) { return a.first < b.first; });
    m_columns = columns;
    return true;
}

// Each row gets its own entry in m_rows, so the cost grows with the range. Attributes other than
// the height are carried over. A row without cells is still written because of its entry.
bool Worksheet::setRowHeight(int first, int last, double height)
{
    if (m_type != WorksheetType || first < 1 || last > kMaxRows || first > last || !std::isfinite(height) || height < 0) return false;
    for (int row = first; row <= last; ++row) {
        QXmlStreamAttributes kept;
        for (const QXmlStreamAttribute& a : m_rows.value(row))
            if (a.qualifiedName() != QLatin1String("ht") && a.qualifiedName() != QLatin1String("customHeight")) kept.append(a);
        kept.append(QStringLiteral("ht"), NumberText(height));
        kept.append(QStringLiteral("customHeight"), QStringLiteral("1"));
        m_rows.insert(row, kept);
    }
    return true;
}

// ---- reading

QString Worksheet::ReadTextItem(QXmlStreamReader& reader)
{
    // The text of every "t" of the item, runs joined, phonetic runs left out.
    QString text;
    // The reader already stands on the item's start element, which counts as depth 1; the loop
    // ends once its end element is consumed. Malformed input ends it through atEnd(), with the
    // text gathered so far.
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (reader.name() == QLatin1String("rPh")) ++phonetic;
            if (reader.name() == QLatin1String("t") && phonetic == 0) {
                // readElementText() also consumes the end element of "t", so the loop will not see
                // it and the depth is taken back here.
                text += UnescapeText(reader.readElementText(QXmlStreamReader::SkipChildElements));
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (reader.name() == QLatin1String("rPh") && phonetic > 0) --phonetic;
        }
    }
    return text;
}

// Every branch must consume its element up to the end, because readNextStartElement() would
// otherwise descend into it and take its children for siblings. False means a different root
// element, a part that failed to read, or an XML error.
bool Worksheet::readXml(QXmlStreamReader& reader, S_LoadContext& context)
{
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("worksheet")) return false;
    m_rootAttributes.clear();
    // Prefix declarations are kept because fragments written back later may use those prefixes.
    // The default namespace is left out, as writeXml() always writes its own.
    for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations())
        if (!ns.prefix().isEmpty()) m_rootAttributes.append(QStringLiteral("xmlns:") + ns.prefix(), ns.namespaceUri().toString());
    for (const QXmlStreamAttribute& a : reader.attributes()) m_rootAttributes.append(a.qualifiedName().toString(), a.value().toString());
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.name();
        if (name == QLatin1String("sheetData")) {
            if (!readSheetData(reader, context)) return false;
        } else if (name == QLatin1String("dimension")) {
            // Not kept: writeXml() works the range out again from the cells, which may have
            // changed by then.
            reader.skipCurrentElement();
        } else if (name == QLatin1String("cols")) {
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("col")) {
                    const QXmlStreamAttributes all = reader.attributes();
                    bool okFirst = false;
                    bool okLast = false;
                    const int first = Attribute(all, "min").toInt(&okFirst);
                    const int last = Attribute(all, "max").toInt(&okLast);
                    S_Column column{first, last, {}};
                    for (const QXmlStreamAttribute& a : all)
                        if (a.qualifiedName() != QLatin1String("min") && a.qualifiedName() != QLatin1String("max")) column.attributes.append(a);
                    // Comparing with the last accepted range is enough to keep m_columns ascending
                    // and free of overlaps. After 1 to 3, a range 3 to 5 is dropped, while 4 to 5
                    // is taken.
                    const bool overlaps = !m_columns.isEmpty() && m_columns.last().last >= first;
                    if (okFirst && okLast && first >= 1 && last <= kMaxColumns && first <= last && !overlaps) m_columns << column;
                }
                reader.skipCurrentElement();
            }
        } else {
            XmlFragment fragment;
            if (!fragment.read(reader)) return false;
            if (name == QLatin1String("sheetPr"))
                m_properties = fragment;
            else if (name == QLatin1String("sheetViews"))
                m_views = fragment;
            else if (name == QLatin1String("sheetFormatPr"))
                m_formatProperties = fragment;
            else
                m_after << fragment;
            // The first view's tab selection is the sheet's.
            if (name == QLatin1String("sheetViews"))
                m_selected = fragment.childAttribute(QStringLiteral("sheetView"), QStringLiteral("tabSelected")) == QLatin1String("1") ||
                             fragment.childAttribute(QStringLiteral("sheetView"), QStringLiteral("tabSelected")) == QLatin1String("true");
        }
    }
    return !reader.hasError();
}

// Reads the cells in one pass and fills in shared formulas afterwards, so a child may come before
// its master. Rows and cells with unusable positions are skipped, and the rest of the sheet still
// loads.
bool Worksheet::readSheetData(QXmlStreamReader& reader, S_LoadContext& context)
{
    struct S_Shared
    {
        int row;
        int column;
        QString text;  // the master's formula, or the child's shared index
    };
    QHash<QString, S_Shared> masters;
    QVector<S_Shared> children;
    // Last row position, kept across rows: one without "r" takes the next number, so after row 5
    // it becomes 6. A row with an invalid number leaves the position as it was.
    int row = 0;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("row")) {
            reader.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        if (attributes.hasAttribute(QLatin1String("r"))) {
            bool ok = false;
            const int r = Attribute(attributes, "r").toInt(&ok);
            if (!ok || r < 1 || r > kMaxRows) {
                // The flag lives in the shared context and also covers bad cell references, so a
                // damaged document logs one such warning instead of one per row or cell.
                if (!context.badReferenceLogged) TLOG_WARNING(QStringLiteral("QXlsx::Worksheet > invalid row number ") + Attribute(attributes, "r") + QStringLiteral(" in ") + m_name);
                context.badReferenceLogged = true;
                reader.skipCurrentElement();
                continue;
            }
            row = r;
        } else if (++row > kMaxRows) {
            reader.skipCurrentElement();
            continue;
        }
        QXmlStreamAttributes kept;
        // The number is the map's key already, and spans would become stale once cells are added,
        // so neither is stored.
        for (const QXmlStreamAttribute& a : attributes)
            if (a.qualifiedName() != QLatin1String("r") && a.qualifiedName() != QLatin1String("spans")) kept.append(a);
        if (!kept.isEmpty()) m_rows.insert(row, kept);
        int column = 0;
        while (reader.readNextStartElement()) {
            if (reader.name() != QLatin1String("c")) {
                reader.skipCurrentElement();
                continue;
            }
            // The defaults are this row and the column after the last stored cell. A reference on
            // the cell overrides both, even the row. The null check tells a missing attribute,
            // which is fine, from an empty one, which is rejected.
            int cellRow = row;
            int cellColumn = column + 1;
            const QString reference = reader.attributes().value(QLatin1String("r")).toString();
            if (!reference.isNull() && !ParseReference(reference, cellRow, cellColumn)) {
                if (!context.badReferenceLogged)
                    TLOG_WARNING(QStringLiteral("QXlsx::Worksheet > invalid cell reference ") + reference.left(32) + QStringLiteral(" in ") + m_name);
                context.badReferenceLogged = true;
                reader.skipCurrentElement();
                continue;
            }
            // Catches a cell without a reference that follows one in the last column, as its
            // default would be 16385.
            if (!IsInside(cellRow, cellColumn)) {
                reader.skipCurrentElement();
                continue;
            }
            column = cellColumn;
            const QXmlStreamAttributes cellAttributes = reader.attributes();
            const QString type = Attribute(cellAttributes, "t");
            Cell cell;
            bool okStyle = false;
            const int style = Attribute(cellAttributes, "s").toInt(&okStyle);
            // An index outside the style table becomes -1, for which writeXml() leaves the
            // attribute out.
            cell.m_style = okStyle && style >= 0 && style < context.styleCount ? style : -1;
            QString value;
            bool hasValue = false;
            QString formula;
            QString inlineText;
            QXmlStreamAttributes formulaAttributes;
            while (reader.readNextStartElement()) {
                const QStringRef child = reader.name();
                if (child == QLatin1String("v")) {
                    value = reader.readElementText(QXmlStreamReader::SkipChildElements);
                    hasValue = true;
                } else if (child == QLatin1String("f")) {
                    // The attributes are taken first, because reading the text moves the reader
                    // past the start element.
                    formulaAttributes = reader.attributes();
                    formula = reader.readElementText(QXmlStreamReader::SkipChildElements);
                } else if (child == QLatin1String("is")) {
                    inlineText = ReadTextItem(reader);
                } else {
                    reader.skipCurrentElement();
                }
            }
            if (type.isEmpty() || type == QLatin1String("n")) {
                cell.m_type = Cell::NumberType;
                if (hasValue) cell.m_value = value.trimmed().toDouble();
            } else if (type == QLatin1String("b")) {
                cell.m_type = Cell::BooleanType;
                cell.m_value = value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true");
            } else if (type == QLatin1String("s")) {
                cell.m_type = Cell::SharedStringType;
                bool ok = false;
                const int index = value.trimmed().toInt(&ok);
                // The cell holds the text, not the index, so it no longer depends on the loaded
                // table. A bad index gives an empty string cell.
                if (ok && index >= 0 && index < context.sharedStrings->size()) {
                    cell.m_value = context.sharedStrings->at(index);
                } else {
                    if (!context.badStringLogged)
                        TLOG_WARNING(QStringLiteral("QXlsx::Worksheet > shared string index ") + value.left(32) + QStringLiteral(" out of range in ") + m_name);
                    context.badStringLogged = true;
                    cell.m_value = QString();
                }
            } else if (type == QLatin1String("inlineStr")) {
                cell.m_type = Cell::InlineStringType;
                cell.m_value = inlineText;
            } else if (type == QLatin1String("str")) {
                cell.m_type = Cell::StringType;
                cell.m_value = value;
            } else if (type == QLatin1String("e")) {
                cell.m_type = Cell::ErrorType;
                cell.m_value = value;
            } else if (type == QLatin1String("d")) {
                cell.m_type = Cell::DateType;
                const QDateTime date = QDateTime::fromString(value.trimmed(), Qt::ISODateWithMs);
                // A date that does not parse is kept as text, and writeXml() writes that text back
                // unchanged.
                cell.m_value = date.isValid() ? QVariant(date) : QVariant(value);
            } else {
                cell.m_type = Cell::CustomType;
                cell.m_customType = type.left(64);
                if (hasValue) cell.m_value = value;
            }
            if (!formula.isEmpty()) cell.m_formula = CellFormula(formula);
            if (Attribute(formulaAttributes, "t") == QLatin1String("shared") && formulaAttributes.hasAttribute(QLatin1String("si"))) {
                const QString index = Attribute(formulaAttributes, "si");
                // The element that has text is the master; an empty one with the same index only
                // points to it. For a child, the text field holds that index.
                if (!formula.isEmpty())
                    masters.insert(index, S_Shared{cellRow, cellColumn, formula});
                else
                    children << S_Shared{cellRow, cellColumn, index};
            }
            // If a position occurs twice, the later cell replaces the earlier one.
            m_cells[Key(cellRow, cellColumn)] = cell;
        }
    }
    // A master "A1*2" in C1 gives a child in C3 an offset of two rows, so "A3*2". A child whose
    // master never appeared keeps its loaded value and gets no formula.
    for (const S_Shared& child : qAsConst(children)) {
        auto master = masters.constFind(child.text);
        if (master == masters.constEnd()) continue;
        m_cells[Key(child.row, child.column)].m_formula =
            CellFormula(ShiftFormula(master->text, child.row - master->row, child.column - master->column));
    }
    return !reader.hasError();
}

// ---- writing

void Worksheet::writeXml(QXmlStreamWriter& writer, bool current, QVector<QString>& strings, QHash<QString, int>& stringIndex) const
{
    writer.writeStartElement(QStringLiteral("worksheet"));
    writer.writeAttribute(QStringLiteral("xmlns"), kSheetNamespace);
    // The "r" prefix must be declared exactly once: kept fragments may refer to relationships
    // through it, and a repeated attribute would make the XML invalid.
    bool relationships = false;
    for (const QXmlStreamAttribute& a : m_rootAttributes) {
        if (a.qualifiedName() == QLatin1String("xmlns")) continue;
        if (a.qualifiedName() == QLatin1String("xmlns:r")) relationships = true;
        writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
    }
    if (!relationships) writer.writeAttribute(QStringLiteral("xmlns:r"), kSheetRelationshipNamespace);

    // From here to the end the order of the elements is fixed by the format: properties,
    // dimension, views, row defaults, columns, rows, then the rest.
    if (!m_properties.isEmpty()) m_properties.write(writer);
    const CellRange range = dimension();
    writer.writeEmptyElement(QStringLiteral("dimension"));
    writer.writeAttribute(QStringLiteral("ref"),
                          range.isValid() ? ColumnName(range.firstColumn()) + QString::number(range.firstRow()) + QLatin1Char(':') +
                                                ColumnName(range.lastColumn()) + QString::number(range.lastRow())
                                          : QStringLiteral("A1"));
    // Works on a copy, since this method is const and the tab selection comes from the caller and
    // not from the loaded view. A sheet without views gets a minimal one to carry it.
    XmlFragment views = m_views;
    if (views.isEmpty() || views.childCount() == 0) {
        views = XmlFragment(QStringLiteral("sheetViews"));
        QXmlStreamAttributes attributes;
        attributes.append(QStringLiteral("workbookViewId"), QStringLiteral("0"));
        views.appendChild(XmlFragment(QStringLiteral("sheetView"), attributes));
    }
    views.setChildAttribute(QStringLiteral("sheetView"), QStringLiteral("tabSelected"), current ? QStringLiteral("1") : QStringLiteral("0"));
    views.write(writer);
    if (!m_formatProperties.isEmpty()) {
        m_formatProperties.write(writer);
    } else {
        writer.writeEmptyElement(QStringLiteral("sheetFormatPr"));
        writer.writeAttribute(QStringLiteral("defaultRowHeight"), QStringLiteral("15"));
    }
    if (!m_columns.isEmpty()) {
        writer.writeStartElement(QStringLiteral("cols"));
        for (const S_Column& column : m_columns) {
            writer.writeEmptyElement(QStringLiteral("col"));
            writer.writeAttribute(QStringLiteral("min"), QString::number(column.first));
            writer.writeAttribute(QStringLiteral("max"), QString::number(column.last));
            for (const QXmlStreamAttribute& a : column.attributes) writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        }
        writer.writeEndElement();
    }

    writer.writeStartElement(QStringLiteral("sheetData"));
    auto cell = m_cells.begin();
    auto rowAttributes = m_rows.constBegin();
    // Merges two sorted sequences, with kMaxRows + 1 standing for one that has run out. Cells in
    // rows 2 and 5 and attributes for rows 3 and 5 give rows 2, 3 and 5, the last with both. Each
    // turn advances at least one side, so the loop ends.
    while (cell != m_cells.end() || rowAttributes != m_rows.constEnd()) {
        const int cellRow = cell != m_cells.end() ? int(cell->first >> 16) : kMaxRows + 1;
        const int attributeRow = rowAttributes != m_rows.constEnd() ? rowAttributes.key() : kMaxRows + 1;
        const int row = std::min(cellRow, attributeRow);
        writer.writeStartElement(QStringLiteral("row"));
        writer.writeAttribute(QStringLiteral("r"), QString::number(row));
        // Has to happen before the cells, because the writer accepts attributes only until the
        // element gets content.
        if (attributeRow == row) {
            for (const QXmlStreamAttribute& a : rowAttributes.value()) writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            ++rowAttributes;
        }
        for (; cell != m_cells.end() && int(cell->first >> 16) == row; ++cell) {
            const Cell& c = cell->second;
            writer.writeStartElement(QStringLiteral("c"));
            writer.writeAttribute(QStringLiteral("r"), ColumnName(int(cell->first & 0xffff)) + QString::number(row));
            if (c.m_style >= 0) writer.writeAttribute(QStringLiteral("s"), QString::number(c.m_style));
            QString type;
            QString value;
            bool hasValue = c.m_value.isValid();
            switch (c.m_type) {
            case Cell::BooleanType:
                type = QStringLiteral("b");
                value = c.m_value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
                break;
            case Cell::DateType:
                type = QStringLiteral("d");
                value = c.m_value.userType() == QMetaType::QDateTime ? c.m_value.toDateTime().toString(Qt::ISODateWithMs) : c.m_value.toString();
                break;
            case Cell::ErrorType:
                type = QStringLiteral("e");
                value = c.m_value.toString();
                break;
            case Cell::InlineStringType:
            // Inline strings join the shared table too. The index is the table's size before
            // appending, so strings and stringIndex must be passed on together: "a", "b", "a" give
            // 0, 1, 0 when the table starts empty.
            case Cell::SharedStringType: {
                const QString text = c.m_value.toString();
                auto found = stringIndex.constFind(text);
                int index = 0;
                if (found == stringIndex.constEnd()) {
                    index = strings.size();
                    strings << text;
                    stringIndex.insert(text, index);
                } else {
                    index = found.value();
                }
                type = QStringLiteral("s");
                value = QString::number(index);
                hasValue = true;
                break;
            }
            case Cell::StringType:
                type = QStringLiteral("str");
                value = c.m_value.toString();
                break;
            case Cell::NumberType: {
                const double number = c.m_value.toDouble();
                // Infinity and NaN have no number form in the file, so they go out as an error
                // cell; the stored value is not changed.
                if (hasValue && !std::isfinite(number)) {
                    type = QStringLiteral("e");
                    value = QStringLiteral("#NUM!");
                } else {
                    value = NumberText(number);
                }
                break;
            }
            case Cell::CustomType:
                type = c.m_customType;
                value = c.m_value.toString();
                break;
            }
            // Ordinary numbers have no type attribute, which readSheetData() takes as a number.
            if (!type.isEmpty()) writer.writeAttribute(QStringLiteral("t"), type);
            // The formula must precede the value. Both use the form that leaves a literal
            // "_xHHHH_" alone, because readSheetData() does not unescape them.
            if (c.hasFormula()) writer.writeTextElement(QStringLiteral("f"), EscapeText(c.m_formula.formulaText(), false));
            if (hasValue) writer.writeTextElement(QStringLiteral("v"), EscapeText(value, false));
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();  // sheetData
    for (const XmlFragment& fragment : m_after) fragment.write(writer);
    writer.writeEndElement();  // worksheet
}

}  // namespace QXlsx
