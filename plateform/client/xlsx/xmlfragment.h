#pragma once
#include <QString>
#include <QVector>
#include <QXmlStreamAttributes>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace QXlsx {
// One element of a part kept as it was read, to be written back where the library does not
// model it (defined names, merged cells, drawings, sheet views, style lists). Read and
// written without recursion: a deeply nested element costs tokens, not stack.
class XmlFragment
{
public:
    XmlFragment() = default;
    // A new element without content.
    XmlFragment(const QString& name, const QXmlStreamAttributes& attributes = {});

    // Reads from the reader's current start element through its end; false on a reader error.
    bool read(QXmlStreamReader& reader);
    void write(QXmlStreamWriter& writer) const;

    bool isEmpty() const { return m_tokens.isEmpty(); }
    QString name() const;  // qualified, as read
    QXmlStreamAttributes attributes() const;
    void setAttribute(const QString& name, const QString& value);
    // The number of direct child elements.
    int childCount() const;
    // Appends an element (whole) as the last child.
    void appendChild(const XmlFragment& child);
    // The same attribute on the first child element of that name (none: nothing).
    void setChildAttribute(const QString& child, const QString& name, const QString& value);
    QString childAttribute(const QString& child, const QString& name) const;
    // Appends a text node as the last content.
    void appendText(const QString& text);

private:
    struct S_Token
    {
        enum E_Kind : quint8 { kStart, kEnd, kText, kComment } kind;
        QString name;  // element name, or the text
        QXmlStreamAttributes attributes;
    };
    static void SetIn(QXmlStreamAttributes& attributes, const QString& name, const QString& value);

    QVector<S_Token> m_tokens;
};
}  // namespace QXlsx
