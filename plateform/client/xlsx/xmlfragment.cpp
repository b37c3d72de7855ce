/*
 * Keeps one XML element, with everything inside it, as a flat list of tokens in document order, so
 * that it can be inspected, amended and written back. read() fills the list from a stream reader
 * and write() replays it into a stream writer; the methods in between find their place by counting
 * start and end tokens. After construction by name or a successful read, the first token is the
 * element's own start and the last is its end, and the editing methods keep it so by inserting
 * before that last token.
 */
#include "xmlfragment.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace QXlsx {

XmlFragment::XmlFragment(const QString& name, const QXmlStreamAttributes& attributes)
{
    m_tokens.append({S_Token::kStart, name, attributes});
    // The end token needs no name, because writeEndElement() closes the innermost open element.
    m_tokens.append({S_Token::kEnd, QString(), {}});
}

bool XmlFragment::read(QXmlStreamReader& reader)
{
    m_tokens.clear();
    int depth = 0;
    while (!reader.atEnd()) {
        if (reader.tokenType() == QXmlStreamReader::StartElement) {
            // Qt's reader reports namespace declarations apart from attributes(), so without this
            // step the prefixes used below would be undeclared when written back.
            QXmlStreamAttributes attributes;
            // Declarations are kept as the attributes they were written as.
            for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations())
                attributes.append(ns.prefix().isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + ns.prefix(),
                                  ns.namespaceUri().toString());
            for (const QXmlStreamAttribute& a : reader.attributes()) attributes.append(a.qualifiedName().toString(), a.value().toString());
            m_tokens.append({S_Token::kStart, reader.qualifiedName().toString(), attributes});
            ++depth;
        } else if (reader.tokenType() == QXmlStreamReader::EndElement) {
            m_tokens.append({S_Token::kEnd, QString(), {}});
            // For <a><b/></a> the depth runs 1, 2, 1, 0; the reader is left on the closing tag of
            // a, not beyond it.
            if (--depth == 0) return true;
        } else if (reader.tokenType() == QXmlStreamReader::Characters) {
            // White space between elements arrives as characters too, so the indentation survives
            // the round trip.
            m_tokens.append({S_Token::kText, reader.text().toString(), {}});
        } else if (reader.tokenType() == QXmlStreamReader::Comment) {
            m_tokens.append({S_Token::kComment, reader.text().toString(), {}});
        }
        if (depth == 0) return false;  // not started on an element
        reader.readNext();
    }
    return false;
}

void XmlFragment::write(QXmlStreamWriter& writer) const
{
    for (const S_Token& token : m_tokens) {
        switch (token.kind) {
        case S_Token::kStart:
            writer.writeStartElement(token.name);
            for (const QXmlStreamAttribute& a : token.attributes) writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            break;
        case S_Token::kEnd:
            writer.writeEndElement();
            break;
        case S_Token::kText:
            writer.writeCharacters(token.name);
            break;
        case S_Token::kComment:
            writer.writeComment(token.name);
            break;
        }
    }
}

QString XmlFragment::name() const
{
    return m_tokens.isEmpty() ? QString() : m_tokens.first().name;
}

QXmlStreamAttributes XmlFragment::attributes() const
{
    return m_tokens.isEmpty() ? QXmlStreamAttributes() : m_tokens.first().attributes;
}

// Replaces the value in place, which keeps the attribute order, and appends only when the name is
// new; a second attribute of the same name would make the XML malformed.
void XmlFragment::SetIn(QXmlStreamAttributes& attributes, const QString& name, const QString& value)
{
    for (QXmlStreamAttribute& a : attributes) {
        if (a.qualifiedName() == name) {
            a = QXmlStreamAttribute(name, value);
            return;
        }
    }
    attributes.append(name, value);
}

void XmlFragment::setAttribute(const QString& name, const QString& value)
{
    if (!m_tokens.isEmpty()) SetIn(m_tokens.first().attributes, name, value);
}

int XmlFragment::childCount() const
{
    int depth = 0;
    int count = 0;
    for (const S_Token& token : m_tokens) {
        if (token.kind == S_Token::kStart) {
            // The depth is tested before it is raised, so the outer start is seen at 0 and direct
            // children at 1: <a><b><c/></b><d/></a> gives 2.
            if (depth == 1) ++count;
            ++depth;
        } else if (token.kind == S_Token::kEnd) {
            --depth;
        }
    }
    return count;
}

void XmlFragment::appendChild(const XmlFragment& child)
{
    if (m_tokens.isEmpty()) return;
    // Opens a gap before the closing token and copies the child into it. With two tokens in each,
    // the list grows to 4 and the copy starts at 4 - 1 - 2 = 1.
    m_tokens.insert(m_tokens.size() - 1, child.m_tokens.size(), S_Token{});
    std::copy(child.m_tokens.begin(), child.m_tokens.end(), m_tokens.end() - 1 - child.m_tokens.size());
}

void XmlFragment::setChildAttribute(const QString& child, const QString& name, const QString& value)
{
    int depth = 0;
    for (S_Token& token : m_tokens) {
        if (token.kind == S_Token::kStart) {
            // A deeper element of the same name does not match, since only depth 1 counts.
            if (depth == 1 && token.name == child) {
                SetIn(token.attributes, name, value);
                return;
            }
            ++depth;
        } else if (token.kind == S_Token::kEnd) {
            --depth;
        }
    }
}

// The result is empty both when there is no such child and when the child lacks the attribute.
QString XmlFragment::childAttribute(const QString& child, const QString& name) const
{
    int depth = 0;
    for (const S_Token& token : m_tokens) {
        if (token.kind == S_Token::kStart) {
            if (depth == 1 && token.name == child) return token.attributes.value(name).toString();
            ++depth;
        } else if (token.kind == S_Token::kEnd) {
            --depth;
        }
    }
    return QString();
}

void XmlFragment::appendText(const QString& text)
{
    if (m_tokens.isEmpty()) return;
    // Pass the text unescaped: writeCharacters() escapes it in write().
    m_tokens.insert(m_tokens.size() - 1, S_Token{S_Token::kText, text, {}});
}

}  // namespace QXlsx
