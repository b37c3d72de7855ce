/*
 * Loads an xlsx workbook from its zip archive and writes one back. load() parses the workbook, its
 * relationships, shared strings, styles and worksheets; entries it does not own stay as raw bytes
 * in m_kept and go back unchanged. Styles live as XML fragments: ensureStyles() makes sure the
 * lists that formats refer to have a default entry, and styleIndex() appends to them. writeTo()
 * settles part names and relationship ids first, produces the worksheets before the shared strings
 * they fill, and builds the whole archive in memory before it opens the target file.
 */
#include "document.h"

#include "c_tfilestore.h"
#include "tlog.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <functional>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace QXlsx {
namespace {
const QString kMainNamespace = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
// The namespace of the r:id attributes inside a part. The root element of a .rels part uses the
// package namespace below instead; the two are not interchangeable.
const QString kRelationshipNamespace = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPackageRelationshipNamespace = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kContentTypesNamespace = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
// A prefix: the kind, such as "worksheet", is appended to form a full relationship type, and
// Kind() cuts it off again.
const QString kRelationshipTypes = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QString kMainType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
const QString kMacroMainType = QStringLiteral("application/vnd.ms-excel.sheet.macroEnabled.main+xml");
const QString kWorksheetType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QString kStylesType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
const QString kSharedStringsType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
const QString kContentTypesPart = QStringLiteral("[Content_Types].xml");
// An entry the library does not read is held in memory until the next write: bounded, so a
// zip bomb fails the load instead of the process.
constexpr qint64 kMaxKeptEntry = 64ll * 1024 * 1024;
// Four entries of the full 64 MiB reach this total exactly; one byte more fails the load.
constexpr qint64 kMaxKeptTotal = 256ll * 1024 * 1024;
// The style lists in the order of the style sheet's schema.
const QStringList& StyleOrder()
{
    // The position in this list is the rank by which ensureStyles() finds the place for a missing
    // list. A name that is not here has rank -1.
    static const QStringList s_order = {QStringLiteral("numFmts"),      QStringLiteral("fonts"),      QStringLiteral("fills"),
                                        QStringLiteral("borders"),      QStringLiteral("cellStyleXfs"), QStringLiteral("cellXfs"),
                                        QStringLiteral("cellStyles"),   QStringLiteral("dxfs"),       QStringLiteral("tableStyles"),
                                        QStringLiteral("colors"),       QStringLiteral("extLst")};
    return s_order;
}

// Drops a namespace prefix, so that "x:fonts" and "fonts" both compare as "fonts" whatever prefix
// the file's author program chose.
QString LocalName(const QString& qualified)
{
    const int colon = qualified.indexOf(QLatin1Char(':'));
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// The kind of a relationship: the last part of its type ("worksheet", "styles", ...).
QString Kind(const QString& type)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole text is the kind.
    return type.mid(type.lastIndexOf(QLatin1Char('/')) + 1);
}

// The folder with its closing slash: "xl/workbook.xml" gives "xl/", and a part at the root of the
// archive gives an empty text. Callers can therefore append a name directly.
QString Folder(const QString& part)
{
    return part.left(part.lastIndexOf(QLatin1Char('/')) + 1);
}

// Where the package format places the relationships of a part: "xl/workbook.xml" has them in
// "xl/_rels/workbook.xml.rels".
QString RelationshipsPart(const QString& part)
{
    return Folder(part) + QStringLiteral("_rels/") + part.mid(part.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral(".rels");
}

// Moves the archive's current entry and opens it for reading. QuaZip has one current entry per
// archive, so the caller's file object has to be closed or destroyed before the next entry is
// opened. Case is ignored, since the spelling in a relationship may differ from the one in the
// archive.
bool OpenEntry(QuaZip& zip, QuaZipFile& file, const QString& name)
{
    return zip.setCurrentFile(name, QuaZip::csInsensitive) && file.open(QIODevice::ReadOnly);
}

XmlFragment Element(const QString& name, std::initializer_list<QPair<QString, QString>> attributes)
{
    QXmlStreamAttributes list;
    for (const auto& a : attributes) list.append(a.first, a.second);
    return XmlFragment(name, list);
}

XmlFragment ColourElement(const QString& name, const QColor& colour)
{
    return Element(name, {{QStringLiteral("rgb"), Format::ArgbText(colour)}});
}
}  // namespace

// A new workbook has styles but no sheet. No file name is set, so save() refuses it and saveAs()
// has to be used.
Document::Document()
{
    ensureStyles();
}

Document::Document(const QString& fileName) : m_fileName(fileName)
{
    // A failed load may have filled part of the members, so each one it can touch goes back to the
    // state of an empty workbook. The file name stays, but m_loaded is false, which keeps save()
    // from replacing a file that was not understood.
    m_loaded = load(fileName);
    if (!m_loaded) {
        m_sheets.clear();
        m_current = -1;
        m_workbookPart = QStringLiteral("xl/workbook.xml");
        m_mainContentType.clear();
        m_workbookRootAttributes.clear();
        m_workbookBefore.clear();
        m_bookViews = XmlFragment();
        m_workbookAfter.clear();
        m_workbookRelationships.clear();
        m_defaults.clear();
        m_overrides.clear();
        m_kept.clear();
        m_stylesPart = QStringLiteral("xl/styles.xml");
        m_stylesRootAttributes.clear();
        m_styles.clear();
    }
    // Needed on both paths: a file may come without a style part or with empty lists, and after a
    // failure the lists have just been cleared.
    ensureStyles();
}

Document::~Document() = default;

QStringList Document::sheetNames() const
{
    QStringList names;
    for (const S_SheetEntry& entry : m_sheets) names << entry.sheet->sheetName();
    return names;
}

// Compares with case, unlike the uniqueness checks in addSheet() and renameSheet(). The document
// keeps ownership of the sheet returned; null means no sheet has that name.
Worksheet* Document::sheet(const QString& name) const
{
    for (const S_SheetEntry& entry : m_sheets)
        if (entry.sheet->sheetName() == name) return entry.sheet.get();
    return nullptr;
}

// An unknown name leaves the current selection as it was.
bool Document::selectSheet(const QString& name)
{
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        if (m_sheets[i].sheet->sheetName() == name) {
            m_current = int(i);
            return true;
        }
    }
    return false;
}

// Null when m_current is -1, as it is after loading a workbook without sheets.
Worksheet* Document::currentWorksheet() const
{
    return m_current >= 0 && m_current < int(m_sheets.size()) ? m_sheets[size_t(m_current)].sheet.get() : nullptr;
}

bool Document::IsValidSheetName(const QString& name)
{
    // The limit counts UTF-16 units, so a character outside the basic plane uses two of the 31.
    if (name.isEmpty() || name.size() > 31) return false;
    for (QChar c : name)
        if (QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20) return false;
    // An apostrophe is refused at either end but allowed inside, because formulas put apostrophes
    // around sheet names.
    return !name.startsWith(QLatin1Char('\'')) && !name.endsWith(QLatin1Char('\''));
}

bool Document::addSheet(const QString& requested)
{
    QString name = requested;
    const QStringList names = sheetNames();
    // Sheet names must differ by more than case, so "data" counts as used when "Data" exists.
    auto used = [&names](const QString& candidate) {
        for (const QString& n : names)
            if (n.compare(candidate, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    if (name.isEmpty()) {
        // Starts after the number of sheets and moves on past used names: with two sheets, one of
        // them called "Sheet3", the result is "Sheet4". The loop ends because the used names are
        // finite.
        for (int n = int(m_sheets.size()) + 1;; ++n) {
            name = QStringLiteral("Sheet") + QString::number(n);
            if (!used(name)) break;
        }
    }
    if (!IsValidSheetName(name) || used(name)) return false;
    // The new id is one above the highest in use, not the number of sheets plus one: ids 1 and 5
    // give 6. An id that is missing or not a number reads as 0.
    int sheetId = 0;
    for (const S_SheetEntry& entry : m_sheets) sheetId = std::max(sheetId, entry.attributes.value(QLatin1String("sheetId")).toInt());
    S_SheetEntry entry;
    entry.sheet.reset(new Worksheet(this, name, Worksheet::WorksheetType));
    // The id and the part name are both chosen before the entry joins m_sheets, because the two
    // searches go through that list.
    entry.relationshipId = freshRelationshipId();
    entry.part = freshPart(QStringLiteral("xl/worksheets/"), QStringLiteral("sheet"), QStringLiteral(".xml"));
    entry.attributes.append(QStringLiteral("sheetId"), QString::number(sheetId + 1));
    m_sheets.push_back(std::move(entry));
    // A sheet just added becomes the current one.
    m_current = int(m_sheets.size()) - 1;
    return true;
}

bool Document::renameSheet(const QString& name, const QString& newName)
{
    Worksheet* target = sheet(name);
    if (!target || !IsValidSheetName(newName) || name == newName) return false;
    // The sheet itself is left out of the comparison, so a change of case alone, such as "Data" to
    // "data", is allowed. The exact same name was refused above.
    for (const S_SheetEntry& entry : m_sheets)
        if (entry.sheet.get() != target && entry.sheet->sheetName().compare(newName, Qt::CaseInsensitive) == 0) return false;
    target->m_name = newName;
    return true;
}

QString Document::freshPart(const QString& folder, const QString& base, const QString& extension) const
{
    // Names are collected in lower case because entries are looked up without regard to case; two
    // parts that differ only in case would collide.
    QSet<QString> taken;
    for (const S_Entry& entry : m_kept) taken << entry.name.toLower();
    for (const S_SheetEntry& entry : m_sheets) taken << entry.part.toLower();
    // Takes the lowest free number: with sheet1.xml and sheet3.xml in use the result is
    // sheet2.xml.
    for (int n = 1;; ++n) {
        const QString candidate = folder + base + QString::number(n) + extension;
        if (!taken.contains(candidate.toLower())) return candidate;
    }
}

QString Document::freshRelationshipId() const
{
    // Relationship ids share one space in the workbook, so the ids of kept relationships count as
    // well as those of the sheets. They are compared with case, unlike part names.
    QSet<QString> taken;
    for (const S_Relationship& r : m_workbookRelationships) taken << r.id;
    for (const S_SheetEntry& entry : m_sheets) taken << entry.relationshipId;
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("rId") + QString::number(n);
        if (!taken.contains(candidate)) return candidate;
    }
}

// ---- reading

QString Document::ResolveTarget(const QString& folder, const QString& target)
{
    // Gives a path from the root of the archive, or an empty text for no target or a full URL.
    // From the folder "xl/", the target "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml", "/xl/styles.xml" becomes "xl/styles.xml" and "../a.xml" becomes
    // "a.xml".
    if (target.isEmpty() || target.contains(QStringLiteral("://"))) return QString();
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folder + target;
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            // From "xl/", the target "../../a.xml" has nothing left to remove at the second step
            // and yields the empty text.
            if (parts.isEmpty()) return QString();  // outside the archive
            parts.removeLast();
            continue;
        }
        parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

bool Document::readContentTypes(QuaZip& zip)
{
    QuaZipFile file(&zip);
    if (!OpenEntry(zip, file, kContentTypesPart)) return false;
    QXmlStreamReader reader(&file);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("Types")) return false;
    while (reader.readNextStartElement()) {
        const QXmlStreamAttributes a = reader.attributes();
        // Extensions are stored in lower case, so writeTo() can look for "rels" and "xml"
        // directly. Part names in the overrides keep their spelling and their leading slash.
        if (reader.name() == QLatin1String("Default"))
            m_defaults.insert(a.value(QLatin1String("Extension")).toString().toLower(), a.value(QLatin1String("ContentType")).toString());
        else if (reader.name() == QLatin1String("Override"))
            m_overrides.append({a.value(QLatin1String("PartName")).toString(), a.value(QLatin1String("ContentType")).toString()});
        // Steps to the end of this element; without it the loop would go down into its children
        // instead of on to its sibling.
        reader.skipCurrentElement();
    }
    return !reader.hasError();
}

bool Document::readRelationships(QuaZip& zip, const QString& part, QVector<S_Relationship>& out)
{
    QuaZipFile file(&zip);
    // False is left for a part that exists but has the wrong root element or malformed XML; the
    // caller's list then may already hold some entries.
    if (!OpenEntry(zip, file, part)) return true;  // a part without relationships
    QXmlStreamReader reader(&file);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("Relationships")) return false;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = reader.attributes();
            out.append({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                        a.value(QLatin1String("Target")).toString(), a.value(QLatin1String("TargetMode")).toString()});
        }
        reader.skipCurrentElement();
    }
    return !reader.hasError();
}

bool Document::readWorkbook(QuaZip& zip)
{
    QuaZipFile file(&zip);
    if (!OpenEntry(zip, file, m_workbookPart)) return false;
    QXmlStreamReader reader(&file);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("workbook")) return false;
    // The stream reader reports namespace declarations apart from the attributes, so they are
    // turned back into xmlns: attributes here. Fragments kept from this part may use those
    // prefixes. The default namespace is left out, because WriteRoot() writes its own.
    for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations())
        if (!ns.prefix().isEmpty()) m_workbookRootAttributes.append(QStringLiteral("xmlns:") + ns.prefix(), ns.namespaceUri().toString());
    for (const QXmlStreamAttribute& a : reader.attributes()) m_workbookRootAttributes.append(a.qualifiedName().toString(), a.value().toString());
    // Divides the other elements into those before and those after the sheet list, so that writing
    // restores their order around it.
    bool sheetsSeen = false;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("sheets")) {
            sheetsSeen = true;
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("sheet")) {
                    S_SheetEntry entry;
                    QString name;
                    for (const QXmlStreamAttribute& a : reader.attributes()) {
                        // Recognised by namespace and not by prefix, since a file may bind another
                        // prefix than "r" to it. The name is taken out too; what remains, such as
                        // sheetId or state, is kept to be written back as it was.
                        if (a.namespaceUri() == kRelationshipNamespace && a.name() == QLatin1String("id"))
                            entry.relationshipId = a.value().toString();
                        else if (a.qualifiedName() == QLatin1String("name"))
                            name = a.value().toString();
                        else
                            entry.attributes.append(a.qualifiedName().toString(), a.value().toString());
                    }
                    // The sheet is still empty here: its cells are read in load(), once the
                    // relationship id can be resolved to a part.
                    entry.sheet.reset(new Worksheet(this, name, Worksheet::WorksheetType));
                    m_sheets.push_back(std::move(entry));
                }
                reader.skipCurrentElement();
            }
            // The inner loop has consumed the end of the sheet list, so the reader must not go
            // through the fragment code below.
            continue;
        }
        XmlFragment fragment;
        const bool views = reader.name() == QLatin1String("bookViews");
        if (!fragment.read(reader)) return false;
        // Held apart from the other fragments because writeTo() has to set the active tab in it.
        if (views)
            m_bookViews = fragment;
        else
            (sheetsSeen ? m_workbookAfter : m_workbookBefore) << fragment;
    }
    return !reader.hasError();
}

bool Document::readSharedStrings(QuaZip& zip, const QString& part, QVector<QString>& strings)
{
    QuaZipFile file(&zip);
    if (!OpenEntry(zip, file, part)) return false;
    QXmlStreamReader reader(&file);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("sst")) return false;
    // A cell refers to a shared string by its position, so the order of the items must be kept and
    // an item without text still has to take its place in the list.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("si"))
            strings << Worksheet::ReadTextItem(reader);
        else
            reader.skipCurrentElement();
    }
    return !reader.hasError();
}

bool Document::readStyles(QuaZip& zip, const QString& part)
{
    QuaZipFile file(&zip);
    if (!OpenEntry(zip, file, part)) return false;
    QXmlStreamReader reader(&file);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("styleSheet")) return false;
    // Same treatment as the root of the workbook: prefixed declarations first, then the plain
    // attributes, for WriteRoot() to repeat.
    for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations())
        if (!ns.prefix().isEmpty()) m_stylesRootAttributes.append(QStringLiteral("xmlns:") + ns.prefix(), ns.namespaceUri().toString());
    for (const QXmlStreamAttribute& a : reader.attributes()) m_stylesRootAttributes.append(a.qualifiedName().toString(), a.value().toString());
    // Each child of the root is kept whole, including lists this code does not interpret, so they
    // come back in the order in which they were read.
    while (reader.readNextStartElement()) {
        XmlFragment fragment;
        if (!fragment.read(reader)) return false;
        m_styles << fragment;
    }
    // The part keeps the name it had in the file when it is written again.
    m_stylesPart = part;
    return !reader.hasError();
}

bool Document::load(const QString& fileName)
{
    auto fail = [&fileName](const QString& reason) {
        TLOG_WARNING(QStringLiteral("QXlsx::Document > ") + fileName + QStringLiteral(" not read: ") + reason);
        return false;
    };
    // An empty name fails without a warning in the log.
    if (fileName.isEmpty()) return false;
    // Opening a FIFO would wait for a writer.
    if (!QFileInfo(fileName).isFile()) return fail(QStringLiteral("not a regular file"));
    QuaZip zip(fileName);
    if (!zip.open(QuaZip::mdUnzip)) return fail(QStringLiteral("not a zip archive"));
    if (!readContentTypes(zip)) return fail(QStringLiteral("no content types"));
    QVector<S_Relationship> packageRelationships;
    if (!readRelationships(zip, QStringLiteral("_rels/.rels"), packageRelationships)) return fail(QStringLiteral("bad package relationships"));
    // The first relationship of this kind names the workbook part. If its target cannot be
    // resolved, m_workbookPart keeps its earlier value.
    for (const S_Relationship& r : packageRelationships) {
        if (Kind(r.type) != QLatin1String("officeDocument")) continue;
        const QString target = ResolveTarget(QString(), r.target);
        if (!target.isEmpty()) m_workbookPart = target;
        break;
    }
    // Part names in the overrides begin with a slash, which mid(1) removes before the comparison.
    // The type found is written back later, so a workbook with macros stays one.
    for (const auto& o : qAsConst(m_overrides))
        if (o.first.mid(1).compare(m_workbookPart, Qt::CaseInsensitive) == 0) m_mainContentType = o.second;
    // The workbook comes before its relationships: it lists the sheets with their ids, and the
    // relationships then say which part belongs to each id.
    if (!readWorkbook(zip)) return fail(QStringLiteral("no readable workbook part ") + m_workbookPart);
    QVector<S_Relationship> relationships;
    if (!readRelationships(zip, RelationshipsPart(m_workbookPart), relationships)) return fail(QStringLiteral("bad workbook relationships"));

    // Lower-case names of the entries that must not land in m_kept, because writeTo() produces
    // them anew or leaves them out. An entry that is missing here would be kept as bytes and could
    // be written twice.
    QSet<QString> owned = {kContentTypesPart.toLower(), m_workbookPart.toLower(), RelationshipsPart(m_workbookPart).toLower()};
    const QString folder = Folder(m_workbookPart);
    QVector<QString> strings;
    QHash<QString, S_Relationship> byId;
    for (const S_Relationship& r : qAsConst(relationships)) {
        const QString kind = Kind(r.type);
        // An external target lies outside the archive, so it is given no part name.
        const QString target = r.mode == QLatin1String("External") ? QString() : ResolveTarget(folder, r.target);
        if (kind == QLatin1String("sharedStrings") && !target.isEmpty()) {
            if (!readSharedStrings(zip, target, strings)) return fail(QStringLiteral("bad shared strings"));
            owned << target.toLower();
        } else if (kind == QLatin1String("styles") && !target.isEmpty()) {
            if (!readStyles(zip, target)) return fail(QStringLiteral("bad styles"));
            owned << target.toLower();
        } else if (kind == QLatin1String("calcChain")) {
            // Dropped on writing: it would name the formulas as they were.
            if (!target.isEmpty()) owned << target.toLower();
        } else {
            // Kept for the sheet lookup below, whatever the kind. Worksheet relationships do not
            // join m_workbookRelationships, since writeTo() makes them again from the sheet list;
            // others, such as a theme or a chart sheet, are written back with their ids.
            byId.insert(r.id, r);
            if (kind != QLatin1String("worksheet")) m_workbookRelationships << r;
        }
    }

    // Set up after the loop over the relationships, because these may name the strings and the
    // styles in any order and the worksheets need both.
    Worksheet::S_LoadContext context;
    context.sharedStrings = &strings;
    for (const XmlFragment& list : qAsConst(m_styles))
        if (LocalName(list.name()) == QLatin1String("cellXfs")) context.styleCount = list.childCount();
    for (S_SheetEntry& entry : m_sheets) {
        auto r = byId.constFind(entry.relationshipId);
        if (r == byId.constEnd()) return fail(QStringLiteral("sheet ") + entry.sheet->sheetName() + QStringLiteral(" has no part"));
        const QString target = r->mode == QLatin1String("External") ? QString() : ResolveTarget(folder, r->target);
        if (target.isEmpty() || !zip.setCurrentFile(target, QuaZip::csInsensitive))
            return fail(QStringLiteral("sheet ") + entry.sheet->sheetName() + QStringLiteral(" has no part"));
        // The archive's own spelling, which may differ in case from the relationship's target.
        entry.part = zip.getCurrentFileName();
        // A sheet whose relationship is of another kind is not parsed. Its part is not added to
        // the owned names either, so the loop below keeps its bytes and the sheet holds just its
        // place and name.
        if (Kind(r->type) != QLatin1String("worksheet")) {
            entry.sheet->m_type = Worksheet::ChartsheetType;
            continue;
        }
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("sheet ") + entry.sheet->sheetName() + QStringLiteral(" unreadable"));
        QXmlStreamReader reader(&file);
        if (!entry.sheet->readXml(reader, context))
            return fail(QStringLiteral("sheet ") + entry.sheet->sheetName() + QStringLiteral(": ") + reader.errorString());
        owned << entry.part.toLower();
    }

    qint64 total = 0;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (const QString& name : zip.getFileNameList()) {
        // Names that end in a slash are folder entries and carry no data.
        if (name.endsWith(QLatin1Char('/')) || owned.contains(name.toLower())) continue;
        QuaZipFile file(&zip);
        // Here the name comes from the archive's own list, so an exact match picks this very entry
        // even if another one differs from it only in case.
        if (!zip.setCurrentFile(name, QuaZip::csSensitive) || !file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("entry ") + name + QStringLiteral(" unreadable"));
        S_Entry entry{name, QByteArray()};
        // Reads in pieces of 64 KiB and checks the limits on the bytes that really arrive, before
        // they are appended, so memory use does not depend on a size stated in the archive.
        for (;;) {
            const qint64 read = file.read(chunk.data(), chunk.size());
            if (read < 0) return fail(QStringLiteral("entry ") + name + QStringLiteral(" unreadable"));
            if (read == 0) break;
            total += read;
            if (entry.bytes.size() + read > kMaxKeptEntry || total > kMaxKeptTotal) return fail(QStringLiteral("entry ") + name + QStringLiteral(" too large"));
            entry.bytes.append(chunk.constData(), int(read));
        }
        // The read loop also ends at 0 bytes, so the zip error is asked for separately before the
        // entry is accepted.
        if (file.getZipError() != UNZ_OK) return fail(QStringLiteral("entry ") + name + QStringLiteral(" damaged"));
        m_kept << entry;
    }
    if (zip.getZipError() != UNZ_OK) return fail(QStringLiteral("damaged archive"));

    // The first sheet is the default. An activeTab that is missing, not a number or out of range
    // is ignored: 5 in a workbook of three sheets selects sheet 0.
    m_current = m_sheets.empty() ? -1 : 0;
    bool okTab = false;
    const int activeTab = m_bookViews.childAttribute(QStringLiteral("workbookView"), QStringLiteral("activeTab")).toInt(&okTab);
    if (okTab && activeTab >= 0 && activeTab < int(m_sheets.size())) m_current = activeTab;
    return true;
}

// ---- styles

void Document::ensureStyles()
{
    // May be called repeatedly: a list that has at least one child is left alone. The defaults
    // matter because cell formats refer to fonts, fills and borders by position, and position 0
    // has to exist.
    auto find = [this](const QString& name) -> XmlFragment* {
        for (XmlFragment& f : m_styles)
            if (LocalName(f.name()) == name) return &f;
        return nullptr;
    };
    auto insert = [this](const XmlFragment& list) {
        // Moves past the lists that come earlier in the schema order and stops at the first later
        // or unknown one. With fonts and cellXfs present, fills has rank 2: fonts (1) is passed,
        // cellXfs (5) stops the loop, and fills goes in between.
        const int rank = StyleOrder().indexOf(LocalName(list.name()));
        int at = 0;
        while (at < m_styles.size() && StyleOrder().indexOf(LocalName(m_styles[at].name())) < rank &&
               StyleOrder().indexOf(LocalName(m_styles[at].name())) >= 0)
            ++at;
        m_styles.insert(at, list);
    };
    auto ensure = [&](const QString& name, const XmlFragment& first, const XmlFragment* second = nullptr) {
        XmlFragment* list = find(name);
        if (list && list->childCount() > 0) return;
        XmlFragment made(name);
        made.appendChild(first);
        if (second) made.appendChild(*second);
        made.setAttribute(QStringLiteral("count"), QString::number(made.childCount()));
        // An empty list is replaced where it stands, so it keeps its place; the pointer is still
        // valid because nothing has been inserted since find().
        if (list)
            *list = made;
        else
            insert(made);
    };
    XmlFragment font(QStringLiteral("font"));
    font.appendChild(Element(QStringLiteral("sz"), {{QStringLiteral("val"), QStringLiteral("11")}}));
    font.appendChild(Element(QStringLiteral("name"), {{QStringLiteral("val"), QStringLiteral("Calibri")}}));
    font.appendChild(Element(QStringLiteral("family"), {{QStringLiteral("val"), QStringLiteral("2")}}));
    ensure(QStringLiteral("fonts"), font);
    // Two fills, because spreadsheet programs reserve the first two positions for "none" and
    // "gray125". A fill appended to these defaults therefore gets index 2.
    XmlFragment none(QStringLiteral("fill"));
    none.appendChild(Element(QStringLiteral("patternFill"), {{QStringLiteral("patternType"), QStringLiteral("none")}}));
    XmlFragment gray(QStringLiteral("fill"));
    gray.appendChild(Element(QStringLiteral("patternFill"), {{QStringLiteral("patternType"), QStringLiteral("gray125")}}));
    ensure(QStringLiteral("fills"), none, &gray);
    XmlFragment border(QStringLiteral("border"));
    for (const char* side : {"left", "right", "top", "bottom", "diagonal"}) border.appendChild(XmlFragment(QLatin1String(side)));
    ensure(QStringLiteral("borders"), border);
    // The zeros point to the first font, fill and border ensured above. The same element serves as
    // the base format and, with an xfId added, as the first cell format.
    const XmlFragment xf = Element(QStringLiteral("xf"), {{QStringLiteral("numFmtId"), QStringLiteral("0")},
                                                          {QStringLiteral("fontId"), QStringLiteral("0")},
                                                          {QStringLiteral("fillId"), QStringLiteral("0")},
                                                          {QStringLiteral("borderId"), QStringLiteral("0")}});
    ensure(QStringLiteral("cellStyleXfs"), xf);
    XmlFragment cellXf = xf;
    cellXf.setAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
    ensure(QStringLiteral("cellXfs"), cellXf);
    // Names the base format at position 0 as the built-in "Normal" style.
    ensure(QStringLiteral("cellStyles"), Element(QStringLiteral("cellStyle"), {{QStringLiteral("name"), QStringLiteral("Normal")},
                                                                                {QStringLiteral("xfId"), QStringLiteral("0")},
                                                                                {QStringLiteral("builtinId"), QStringLiteral("0")}}));
}

int Document::styleIndex(const Format& format)
{
    // An empty format needs no entry; -1 is the value a cell uses for having no style.
    if (format.isEmpty()) return -1;
    // Formats with the same key share one cell format, so styling a thousand cells alike adds a
    // single entry. The cache knows only entries made here, not equal ones that came with the
    // file.
    const QString key = format.key();
    auto known = m_formatIndex.constFind(key);
    if (known != m_formatIndex.constEnd()) return known.value();
    // The lookup below has no path for a missing list, so the lists must be ensured before it is
    // used.
    ensureStyles();
    auto list = [this](const QString& name) -> XmlFragment& {
        for (XmlFragment& f : m_styles)
            if (LocalName(f.name()) == name) return f;
        Q_UNREACHABLE();
    };
    // Returns the position of the new child, which is the count before the append: with two fills
    // present the new one has index 2 and the count attribute becomes 3.
    auto append = [&](const QString& name, const XmlFragment& child) {
        XmlFragment& l = list(name);
        const int index = l.childCount();
        l.appendChild(child);
        l.setAttribute(QStringLiteral("count"), QString::number(index + 1));
        return index;
    };
    // Stays 0, the default entry, when the format says nothing about the font; fill and border
    // below work in the same way.
    int fontId = 0;
    if (format.hasFont()) {
        // The children follow a fixed order, and the size, name and family repeat those of the
        // default font, so a format changes only weight, slant and colour.
        XmlFragment font(QStringLiteral("font"));
        if (format.fontBold()) font.appendChild(XmlFragment(QStringLiteral("b")));
        if (format.fontItalic()) font.appendChild(XmlFragment(QStringLiteral("i")));
        font.appendChild(Element(QStringLiteral("sz"), {{QStringLiteral("val"), QStringLiteral("11")}}));
        if (format.fontColor().isValid()) font.appendChild(ColourElement(QStringLiteral("color"), format.fontColor()));
        font.appendChild(Element(QStringLiteral("name"), {{QStringLiteral("val"), QStringLiteral("Calibri")}}));
        font.appendChild(Element(QStringLiteral("family"), {{QStringLiteral("val"), QStringLiteral("2")}}));
        fontId = append(QStringLiteral("fonts"), font);
    }
    int fillId = 0;
    if (format.hasFill()) {
        XmlFragment pattern = Element(QStringLiteral("patternFill"), {{QStringLiteral("patternType"), QStringLiteral("solid")}});
        // In a solid pattern the fgColor is the colour that is painted. The format's background
        // colour therefore goes into fgColor and its foreground colour into bgColor, which looks
        // swapped but is needed.
        if (format.patternBackgroundColor().isValid()) pattern.appendChild(ColourElement(QStringLiteral("fgColor"), format.patternBackgroundColor()));
        if (format.patternForegroundColor().isValid()) pattern.appendChild(ColourElement(QStringLiteral("bgColor"), format.patternForegroundColor()));
        XmlFragment fill(QStringLiteral("fill"));
        fill.appendChild(pattern);
        fillId = append(QStringLiteral("fills"), fill);
    }
    int borderId = 0;
    if (format.hasBorder()) {
        XmlFragment border(QStringLiteral("border"));
        // Any style other than medium is written as thin.
        const QString style = format.borderStyle() == Format::BorderMedium ? QStringLiteral("medium") : QStringLiteral("thin");
        // The same style and colour go on all four sides. The empty diagonal follows last, as in
        // the default border.
        for (const char* name : {"left", "right", "top", "bottom"}) {
            XmlFragment side = Element(QLatin1String(name), {{QStringLiteral("style"), style}});
            if (format.borderColor().isValid()) side.appendChild(ColourElement(QStringLiteral("color"), format.borderColor()));
            border.appendChild(side);
        }
        border.appendChild(XmlFragment(QStringLiteral("diagonal")));
        borderId = append(QStringLiteral("borders"), border);
    }
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("numFmtId"), QStringLiteral("0"));
    attributes.append(QStringLiteral("fontId"), QString::number(fontId));
    attributes.append(QStringLiteral("fillId"), QString::number(fillId));
    attributes.append(QStringLiteral("borderId"), QString::number(borderId));
    attributes.append(QStringLiteral("xfId"), QStringLiteral("0"));
    // The apply flags tell a reader to use this entry's own font, fill or border; parts the format
    // leaves open get no flag.
    if (format.hasFont()) attributes.append(QStringLiteral("applyFont"), QStringLiteral("1"));
    if (format.hasFill()) attributes.append(QStringLiteral("applyFill"), QStringLiteral("1"));
    if (format.hasBorder()) attributes.append(QStringLiteral("applyBorder"), QStringLiteral("1"));
    // The cell format goes in last, as it needs the three indexes above. Its own position is what
    // the cells store.
    const int index = append(QStringLiteral("cellXfs"), XmlFragment(QStringLiteral("xf"), attributes));
    m_formatIndex.insert(key, index);
    return index;
}

// ---- writing

namespace {
// Runs the body between the XML declaration, marked standalone, and the end of the document, and
// returns the finished bytes. The body runs before this returns, so the lambdas may capture local
// variables by reference.
QByteArray Declared(const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.writeStartDocument(QStringLiteral("1.0"), true);
    body(writer);
    writer.writeEndDocument();
    return bytes;
}

// Opens the root element and leaves it open: the caller writes the content and then the end
// element.
void WriteRoot(QXmlStreamWriter& writer, const QString& name, const QXmlStreamAttributes& kept)
{
    writer.writeStartElement(name);
    writer.writeAttribute(QStringLiteral("xmlns"), kMainNamespace);
    bool relationships = false;
    for (const QXmlStreamAttribute& a : kept) {
        // The main namespace has just been written, and a second xmlns attribute would make the
        // XML malformed.
        if (a.qualifiedName() == QLatin1String("xmlns")) continue;
        if (a.qualifiedName() == QLatin1String("xmlns:r")) relationships = true;
        writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
    }
    // The sheet list writes "r:id" as plain text, so the prefix must be declared even when the
    // loaded root did not have it or there was no loaded root.
    if (!relationships) writer.writeAttribute(QStringLiteral("xmlns:r"), kRelationshipNamespace);
}
}  // namespace

QByteArray Document::stylesXml() const
{
    return Declared([this](QXmlStreamWriter& writer) {
        WriteRoot(writer, QStringLiteral("styleSheet"), m_stylesRootAttributes);
        for (const XmlFragment& f : m_styles) f.write(writer);
        writer.writeEndElement();
    });
}

QByteArray Document::relationshipsXml(const QVector<S_Relationship>& relationships) const
{
    return Declared([&relationships](QXmlStreamWriter& writer) {
        writer.writeStartElement(QStringLiteral("Relationships"));
        writer.writeAttribute(QStringLiteral("xmlns"), kPackageRelationshipNamespace);
        for (const S_Relationship& r : relationships) {
            writer.writeEmptyElement(QStringLiteral("Relationship"));
            writer.writeAttribute(QStringLiteral("Id"), r.id);
            writer.writeAttribute(QStringLiteral("Type"), r.type);
            writer.writeAttribute(QStringLiteral("Target"), r.target);
            // Written only when the relationship had one, as with "External"; the ones made in
            // writeTo() have none.
            if (!r.mode.isEmpty()) writer.writeAttribute(QStringLiteral("TargetMode"), r.mode);
        }
        writer.writeEndElement();
    });
}

bool Document::save() const
{
    // Refuses unless the file was read successfully, so a failed load cannot overwrite the
    // original with an empty workbook.
    return m_loaded && !m_fileName.isEmpty() && writeTo(m_fileName);
}

// Works for a new workbook or a failed load too. The document's own file name does not change, so
// a later save() still goes to the file it was loaded from.
bool Document::saveAs(const QString& name) const
{
    return !name.isEmpty() && writeTo(name);
}

bool Document::writeTo(const QString& name) const
{
    // A workbook needs a sheet: one without is written with an empty "Sheet1".
    Worksheet placeholder(const_cast<Document*>(this), QStringLiteral("Sheet1"), Worksheet::WorksheetType);
    // A plan of what to write, so the extra sheet for an empty workbook can be added without
    // changing the document, which is const here. The sheet pointers are not owned.
    struct S_Planned
    {
        const Worksheet* sheet;
        QString relationshipId;
        QString part;
        QXmlStreamAttributes attributes;
    };
    QVector<S_Planned> sheets;
    for (const S_SheetEntry& entry : m_sheets) sheets << S_Planned{entry.sheet.get(), entry.relationshipId, entry.part, entry.attributes};
    if (sheets.isEmpty()) {
        QXmlStreamAttributes attributes;
        attributes.append(QStringLiteral("sheetId"), QStringLiteral("1"));
        sheets << S_Planned{&placeholder, freshRelationshipId(), freshPart(QStringLiteral("xl/worksheets/"), QStringLiteral("sheet"), QStringLiteral(".xml")), attributes};
    }
    // Falls back to the first sheet when the selection is -1, as with the added sheet.
    const int current = m_current >= 0 && m_current < sheets.size() ? m_current : 0;
    const QString folder = Folder(m_workbookPart);

    // Parts this write owns, and the relationships of the workbook.
    QSet<QString> taken;
    for (const S_Entry& entry : m_kept) taken << entry.name.toLower();
    for (const S_Planned& s : sheets) taken << s.part.toLower();
    // Yields the preferred name, or the next free numbered one: when "xl/styles.xml" is taken, the
    // last four characters are cut and the result is "xl/styles2.xml". The preferred name must
    // therefore end in ".xml". The name returned is reserved, so the next call cannot give it
    // again.
    auto freshName = [&taken](const QString& preferred) {
        QString candidate = preferred;
        for (int n = 2; taken.contains(candidate.toLower()); ++n) candidate = preferred.left(preferred.size() - 4) + QString::number(n) + QStringLiteral(".xml");
        taken << candidate.toLower();
        return candidate;
    };
    const QString stylesPart = freshName(m_stylesPart);
    const QString stringsPart = freshName(folder + QStringLiteral("sharedStrings.xml"));
    QVector<S_Relationship> relationships;
    QSet<QString> ids;
    // Filled before the first call of freshId, so the ids for styles and strings avoid those of
    // the kept relationships and of the sheets.
    for (const S_Relationship& r : m_workbookRelationships) ids << r.id;
    for (const S_Planned& s : sheets) ids << s.relationshipId;
    auto freshId = [&ids]() {
        for (int n = 1;; ++n) {
            const QString id = QStringLiteral("rId") + QString::number(n);
            if (!ids.contains(id)) {
                ids << id;
                return id;
            }
        }
    };
    // The reverse of ResolveTarget(): with the folder "xl/", "xl/worksheets/sheet1.xml" becomes
    // "worksheets/sheet1.xml". A part outside the folder gets a leading slash and so counts from
    // the root of the archive.
    auto relative = [&folder](const QString& part) { return part.startsWith(folder) ? part.mid(folder.size()) : QStringLiteral("/") + part; };
    // Chart sheets are passed over because their relationships are already among the kept ones;
    // adding them here would repeat an id.
    for (const S_Planned& s : sheets)
        if (s.sheet->sheetType() == Worksheet::WorksheetType)
            relationships << S_Relationship{s.relationshipId, kRelationshipTypes + QStringLiteral("worksheet"), relative(s.part), QString()};
    relationships += m_workbookRelationships;
    relationships << S_Relationship{freshId(), kRelationshipTypes + QStringLiteral("styles"), relative(stylesPart), QString()};
    relationships << S_Relationship{freshId(), kRelationshipTypes + QStringLiteral("sharedStrings"), relative(stringsPart), QString()};

    // The worksheets first: they fill the shared strings.
    QVector<QString> strings;
    // Handed together with the string list to each worksheet in turn, so the string positions hold
    // for the whole workbook and not for one sheet.
    QHash<QString, int> stringIndex;
    QVector<QPair<QString, QByteArray>> parts;
    for (int i = 0; i < sheets.size(); ++i) {
        if (sheets[i].sheet->sheetType() != Worksheet::WorksheetType) continue;
        // The flag marks the one sheet that is current, matching the activeTab written into the
        // workbook below.
        parts << qMakePair(sheets[i].part, Declared([&](QXmlStreamWriter& writer) { sheets[i].sheet->writeXml(writer, i == current, strings, stringIndex); }));
    }
    const QByteArray workbook = Declared([&](QXmlStreamWriter& writer) {
        WriteRoot(writer, QStringLiteral("workbook"), m_workbookRootAttributes);
        for (const XmlFragment& f : m_workbookBefore) f.write(writer);
        // Works on a copy, since the document does not change while it is written. Without a
        // usable view a minimal one is made, because the active tab needs an element to sit in.
        XmlFragment views = m_bookViews;
        if (views.isEmpty() || views.childCount() == 0) {
            views = XmlFragment(QStringLiteral("bookViews"));
            views.appendChild(XmlFragment(QStringLiteral("workbookView")));
        }
        views.setChildAttribute(QStringLiteral("workbookView"), QStringLiteral("activeTab"), QString::number(current));
        views.write(writer);
        writer.writeStartElement(QStringLiteral("sheets"));
        // All planned sheets are listed, chart sheets included, in the order of their tabs. The
        // relationship id links each one to its part.
        for (const S_Planned& s : sheets) {
            writer.writeEmptyElement(QStringLiteral("sheet"));
            writer.writeAttribute(QStringLiteral("name"), s.sheet->sheetName());
            for (const QXmlStreamAttribute& a : s.attributes) writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            writer.writeAttribute(QStringLiteral("r:id"), s.relationshipId);
        }
        writer.writeEndElement();
        for (const XmlFragment& f : m_workbookAfter) f.write(writer);
        writer.writeEndElement();
    });
    const QByteArray sharedStrings = Declared([&](QXmlStreamWriter& writer) {
        writer.writeStartElement(QStringLiteral("sst"));
        writer.writeAttribute(QStringLiteral("xmlns"), kMainNamespace);
        writer.writeAttribute(QStringLiteral("count"), QString::number(strings.size()));
        writer.writeAttribute(QStringLiteral("uniqueCount"), QString::number(strings.size()));
        for (const QString& text : qAsConst(strings)) {
            writer.writeStartElement(QStringLiteral("si"));
            writer.writeStartElement(QStringLiteral("t"));
            // Without this attribute a reader may drop spaces at the start or end of the text.
            writer.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            writer.writeCharacters(Worksheet::EscapeText(text));
            writer.writeEndElement();
            writer.writeEndElement();
        }
        writer.writeEndElement();
    });

    // Content types: the kept parts keep theirs, the written parts get theirs.
    QSet<QString> written = {m_workbookPart.toLower(), stylesPart.toLower(), stringsPart.toLower()};
    for (const S_Planned& s : sheets)
        if (s.sheet->sheetType() == Worksheet::WorksheetType) written << s.part.toLower();
    // The written parts plus the kept entries: everything the new archive will contain that may
    // need a content type.
    QSet<QString> present = written;
    for (const S_Entry& entry : m_kept) present << entry.name.toLower();
    QString mainType = m_mainContentType;
    // The type read from the file wins, whatever the new name ends in. For a workbook without one,
    // the ending ".xlsm" selects the macro type and anything else the ordinary one.
    if (mainType.isEmpty()) mainType = name.endsWith(QStringLiteral(".xlsm"), Qt::CaseInsensitive) ? kMacroMainType : kMainType;
    const QByteArray contentTypes = Declared([&](QXmlStreamWriter& writer) {
        writer.writeStartElement(QStringLiteral("Types"));
        writer.writeAttribute(QStringLiteral("xmlns"), kContentTypesNamespace);
        QHash<QString, QString> defaults = m_defaults;
        if (!defaults.contains(QStringLiteral("rels"))) defaults.insert(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
        if (!defaults.contains(QStringLiteral("xml"))) defaults.insert(QStringLiteral("xml"), QStringLiteral("application/xml"));
        // A QHash has no stable order, so the extensions are sorted to give the same output each
        // time.
        QStringList extensions = defaults.keys();
        extensions.sort();
        for (const QString& extension : qAsConst(extensions)) {
            writer.writeEmptyElement(QStringLiteral("Default"));
            writer.writeAttribute(QStringLiteral("Extension"), extension);
            writer.writeAttribute(QStringLiteral("ContentType"), defaults.value(extension));
        }
        auto override = [&writer](const QString& part, const QString& type) {
            writer.writeEmptyElement(QStringLiteral("Override"));
            writer.writeAttribute(QStringLiteral("PartName"), QStringLiteral("/") + part);
            writer.writeAttribute(QStringLiteral("ContentType"), type);
        };
        override(m_workbookPart, mainType);
        for (const S_Planned& s : sheets)
            if (s.sheet->sheetType() == Worksheet::WorksheetType) override(s.part, kWorksheetType);
        override(stylesPart, kStylesType);
        override(stringsPart, kSharedStringsType);
        for (const auto& o : m_overrides) {
            const QString part = o.first.mid(1).toLower();
            // Repeats a loaded override only for a part that is present and was not given its type
            // above. This keeps the types of chart sheets and themes, avoids double entries, and
            // drops the type of a calculation chain that is no longer there.
            if (!written.contains(part) && present.contains(part)) override(o.first.mid(1), o.second);
        }
        writer.writeEndElement();
    });

    // The archive is built in memory, so an error while packing leaves the target file untouched.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bool ok = true;
    {
        QuaZip zip(&buffer);
        zip.setUtf8Enabled(true);
        if (!zip.open(QuaZip::mdCreate)) return false;
        auto add = [&zip, &ok](const QString& entryName, const QByteArray& bytes) {
            // After the first failure the remaining calls do nothing, and ok carries the result to
            // the check at the end.
            if (!ok) return;
            QuaZipFile entry(&zip);
            if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(entryName), nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION)) {
                ok = false;
                return;
            }
            ok = entry.write(bytes) == bytes.size();
            entry.close();
            // Asked after close(), because closing finishes the compressed data and can itself
            // fail.
            ok = ok && entry.getZipError() == ZIP_OK;
        };
        add(kContentTypesPart, contentTypes);
        // The package relationships of a loaded file are among the kept entries, so they are made
        // here only if none were kept; two entries of the same name would otherwise result.
        bool packageRelationships = false;
        for (const S_Entry& entry : m_kept)
            if (entry.name.compare(QStringLiteral("_rels/.rels"), Qt::CaseInsensitive) == 0) packageRelationships = true;
        if (!packageRelationships)
            add(QStringLiteral("_rels/.rels"),
                relationshipsXml({{QStringLiteral("rId1"), kRelationshipTypes + QStringLiteral("officeDocument"), m_workbookPart, QString()}}));
        add(m_workbookPart, workbook);
        add(RelationshipsPart(m_workbookPart), relationshipsXml(relationships));
        add(stylesPart, stylesXml());
        add(stringsPart, sharedStrings);
        for (const auto& part : qAsConst(parts)) add(part.first, part.second);
        for (const S_Entry& entry : m_kept) add(entry.name, entry.bytes);
        // Closing writes the archive's directory into the buffer. It has to happen before the
        // buffer is used, and its error counts like that of an entry.
        zip.close();
        ok = ok && zip.getZipError() == ZIP_OK;
    }
    if (!ok) {
        TLOG_WARNING(QStringLiteral("QXlsx::Document > cannot build the archive for ") + name);
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place of the target at commit(), so a
    // failed write leaves the earlier file as it was.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!C_TFileStore::Get()->Write(file, buffer.data())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace QXlsx
