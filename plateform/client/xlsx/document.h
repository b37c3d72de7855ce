#pragma once
#include "format.h"
#include "worksheet.h"
#include "xmlfragment.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

class QIODevice;
class QuaZip;

namespace QXlsx {
// An Office Open XML workbook (ECMA-376 SpreadsheetML): made empty, or read from a file. It
// models sheets in order with their cells, shared strings, the cell formats by index and the
// current sheet; on writing, everything else a loaded file had is written back as it was: the
// zip entries it does not own byte for byte, with their content types and relationships (a
// macro part stays), and the workbook's and worksheets' elements it does not model (defined
// names, merged cells, drawings, ...). Parts are read as streams. Writes go through a
// QSaveFile: a failed write leaves the old file whole. Not thread-safe; one thread at a time.
class Document
{
public:
    Document();
    // Reads the file; isLoadPackage tells whether it was read (if not, the document is empty).
    explicit Document(const QString& fileName);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    bool isLoadPackage() const { return m_loaded; }
    QString fileName() const { return m_fileName; }

    // Every sheet's name, of every kind, in workbook order.
    QStringList sheetNames() const;
    Worksheet* sheet(const QString& name) const;
    // Makes the sheet of that name current; false when there is none.
    bool selectSheet(const QString& name);
    Worksheet* currentWorksheet() const;
    // Appends a worksheet and makes it current; false for an invalid name or one in use
    // (letter case ignored). An empty name gives "Sheet" + the next free number.
    bool addSheet(const QString& name = QString());
    bool renameSheet(const QString& name, const QString& newName);

    // Writes to the file it was read from (false for a document made empty), or to that name.
    bool save() const;
    bool saveAs(const QString& name) const;

    // The index of the format in the cell formats, appended the first time.
    int styleIndex(const Format& format);

    // A sheet name the format accepts: 1 to 31 characters, none of []:*?/\ .
    static bool IsValidSheetName(const QString& name);

private:
    struct S_Relationship
    {
        QString id;
        QString type;
        QString target;  // as written
        QString mode;    // TargetMode
    };
    struct S_SheetEntry
    {
        std::unique_ptr<Worksheet> sheet;
        QString relationshipId;
        QString part;                     // the zip entry
        QXmlStreamAttributes attributes;  // of the workbook's "sheet" element but name and r:id
    };
    struct S_Entry
    {
        QString name;
        QByteArray bytes;
    };

    bool load(const QString& fileName);
    bool readContentTypes(QuaZip& zip);
    bool readRelationships(QuaZip& zip, const QString& part, QVector<S_Relationship>& out);
    bool readWorkbook(QuaZip& zip);
    bool readSharedStrings(QuaZip& zip, const QString& part, QVector<QString>& strings);
    bool readStyles(QuaZip& zip, const QString& part);
    // The target of a relationship of a part in that folder, as a zip entry name; empty for an
    // external target or one that leaves the archive.
    static QString ResolveTarget(const QString& folder, const QString& target);
    QString freshPart(const QString& folder, const QString& base, const QString& extension) const;
    QString freshRelationshipId() const;
    void ensureStyles();

    QByteArray workbookXml() const;
    QByteArray stylesXml() const;
    QByteArray contentTypesXml(const QString& name, const QString& sharedStringsPart) const;
    QByteArray relationshipsXml(const QVector<S_Relationship>& relationships) const;
    bool writeTo(const QString& name) const;

    bool m_loaded = false;
    QString m_fileName;
    std::vector<S_SheetEntry> m_sheets;
    int m_current = -1;

    QString m_workbookPart = QStringLiteral("xl/workbook.xml");
    QString m_mainContentType;
    QXmlStreamAttributes m_workbookRootAttributes;
    QVector<XmlFragment> m_workbookBefore;  // elements before bookViews, as read
    XmlFragment m_bookViews;
    QVector<XmlFragment> m_workbookAfter;   // elements after sheets, as read
    QVector<S_Relationship> m_workbookRelationships;  // but sheets, styles and shared strings
    QHash<QString, QString> m_defaults;   // extension -> content type
    QVector<QPair<QString, QString>> m_overrides;  // part ("/xl/...") -> content type
    QVector<S_Entry> m_kept;                 // entries copied as read

    // The style sheet: its children in order, the lists the formats extend among them.
    QString m_stylesPart = QStringLiteral("xl/styles.xml");
    QXmlStreamAttributes m_stylesRootAttributes;
    QVector<XmlFragment> m_styles;
    QHash<QString, int> m_formatIndex;  // Format::key -> cell format
};
}  // namespace QXlsx
