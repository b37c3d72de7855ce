/*
 * Keeps the values of one typed item property as a row of raw cells and turns them into bytes, log
 * text and copies. A setter passes the owner's write permission, then the type and index check,
 * then a comparison with the old value; only a real change is announced to the item, which can
 * have the old value put back. Loading and cloning write the cells directly and pass none of these
 * gates. Text cells own heap strings, so code that creates or drops one must also move the
 * instance counter. The registry of id names is process-wide state, separate from the property
 * objects and behind its own mutex.
 */
#include "c_tproperty.h"

#include "c_tmutexlocker.h"
#include "i_titem.h"
#include "titemnumbers.h"
#include "tguithread.h"
#include "tinstancecounters.h"
#include "tlog.h"
#include "tprotocolfields.h"

#include <QIODevice>
#include <QMap>

#include <cstring>
#include <iterator>

namespace {

// Both counters move in pairs: a `new` counts up and the matching `delete` counts down, so a new
// path that creates or frees a cell text has to do the same.
#define kClassCounter QStringLiteral("C_TProperty")
#define kTextCounter QStringLiteral("PropertyValueString")

// The custom names that scripts register. Scripts register on the GUI thread while the item
// file's save workers write the names out, so every access goes through the one mutex.
struct S_TNameRegistry {
    C_TMutex mutex;
    QMap<quint16, QString> names TGUARDED_BY(mutex);  // ascending ids
};

// A function-local static is built on first use, and the language makes that first use
// thread-safe, so neither start-up order nor a racing worker matters.
S_TNameRegistry& Registry()
{
    static S_TNameRegistry registry;
    return registry;
}

struct S_TBuiltInName {
    quint16 id;
    const char* name;
};

// The list macro is expanded with two helpers: the first turns an entry into a row of enumerator
// and spelled-out name, the second expands to nothing and so drops its entries. Number and text
// come from one token and cannot drift apart.
constexpr S_TBuiltInName kBuiltInNames[] = {
#define TPROPERTY_BUILT_IN_ROW(name, id) {I_TProperty::name, #name},
#define TPROPERTY_CODE_SKIPPED(name, id)
    TPROPERTY_ID_LIST(TPROPERTY_BUILT_IN_ROW, TPROPERTY_CODE_SKIPPED)
#undef TPROPERTY_BUILT_IN_ROW
#undef TPROPERTY_CODE_SKIPPED
};

// The built-in names live in a table indexed by id up to PROPERTY_SPLINE; the ids after it,
// to kLastSplinePointId, are named after the spline's points.
constexpr int kBuiltInIdCount = I_TProperty::PROPERTY_SPLINE + 1;
// Ids 101 to 299 give PROPERTY_SPLINE_1 to PROPERTY_SPLINE_199.
constexpr int kLastSplinePointId = 299;

// The table constructor below indexes its arrays by entry.id without a bounds check; this
// compile-time test is what keeps those writes inside the arrays.
constexpr bool BuiltInIdsFitTheTable()
{
    for (const S_TBuiltInName& entry : kBuiltInNames)
        if (entry.id >= kBuiltInIdCount) return false;
    return true;
}
static_assert(BuiltInIdsFitTheTable(), "built-in property ids 0 to 100");
// Adding or removing a named id in the list stops the build here until the count is changed too.
static_assert(std::size(kBuiltInNames) == 57, "57 built-in property names");

// Built-in names by id (null where an id has none), made once so that naming a new
// property costs a shared-string copy.
struct S_TBuiltInTable {
    QString names[kBuiltInIdCount];
    bool known[kBuiltInIdCount] = {};
    S_TBuiltInTable()
    {
        for (const S_TBuiltInName& entry : kBuiltInNames) {
            names[entry.id] = QString::fromLatin1(entry.name);
            known[entry.id] = true;
        }
    }
};

// The table is const once built, so readers need no lock, unlike the custom names.
const S_TBuiltInTable& BuiltInNames()
{
    static const S_TBuiltInTable table;
    return table;
}

// UTF-8 bytes a UTF-16 unit sequence takes; a lone surrogate is counted as the 3-byte
// replacement character, which never under-counts.
int Utf8Units(ushort unit) { return unit < 0x80 ? 1 : (unit < 0x800 ? 2 : 3); }

// Low byte first, whatever the host's byte order: 0x1234 is stored as 34 12.
void PutU16(char* at, quint16 value)
{
    at[0] = char(value & 0xFF);
    at[1] = char(value >> 8);
}

void PutU32(char* at, quint32 value)
{
    for (int i = 0; i < 4; ++i) at[i] = char((value >> (8 * i)) & 0xFF);
}

// The quint8 casts matter where char is signed: without them a byte such as 0x80 would be
// sign-extended and set all the higher bits.
quint16 GetU16(const char* at)
{
    return quint16(quint8(at[0]) | (quint16(quint8(at[1])) << 8));
}

// How many of a text's UTF-8 bytes its u16 length can carry: all of them, or those of the
// whole characters within 65535 bytes. A setter keeps texts far below that; a text read from
// a peer's bytes can pass it, as each byte that is not UTF-8 becomes a 3-byte replacement.
int WrittenTextBytes(const QByteArray& utf8)
{
    if (utf8.size() <= kMaxShortField) return utf8.size();
    int cut = kMaxShortField;
    while (cut > 0 && (quint8(utf8.at(cut)) & 0xC0) == 0x80) --cut;
    // The byte at cut is the first one dropped, so stepping back over continuation bytes
    // (10xxxxxx) ends on the start of a character. With one ASCII byte followed by 3-byte
    // characters, byte 65535 is the last of its character, and the cut moves back to 65533.
    return cut;
}

quint32 GetU32(const char* at)
{
    quint32 value = 0;
    // Each byte is widened to quint32 before the shift; shifting a promoted int by 24 could run
    // into its sign bit.
    for (int i = 0; i < 4; ++i) value |= quint32(quint8(at[i])) << (8 * i);
    return value;
}

}  // namespace

// ---- life -------------------------------------------------------------------------------

C_TProperty::C_TProperty(quint16 id, I_TItem* item, qint32 type, quint16 count, bool local)
    : m_item(item)
    , m_type(type)
    , m_id(id)
    , m_count(0)
    , m_name(GetPropertyName(id))
    , m_local(local)
{
    // m_count is still 0 and m_cells empty here, so Resize treats every cell as new and zeroes it.
    // The name was looked up in the initializer list, so a name registered later does not reach
    // this object.
    Resize(count);
    CountInstanceCreated(kClassCounter);
}

C_TProperty::~C_TProperty()
{
    // The vector holds plain unions and would drop its pointers without deleting the texts, so
    // they go first. The item is not owned and is left alone.
    FreeTexts(0);
    CountInstanceDeleted(kClassCounter);
}

// Only a TString cell holds a pointer; for another type the same bytes are a number or a flag and
// must not be deleted. Freed cells are set to null, so a second pass finds nothing to delete.
void C_TProperty::FreeTexts(int from)
{
    if (m_type != TString) return;
    for (int i = from; i < m_cells.size(); ++i) {
        if (m_cells[i].s) {
            delete m_cells[i].s;
            m_cells[i].s = nullptr;
            CountInstanceDeleted(kTextCounter);
        }
    }
}

// Surviving cells keep their values, and the owner is neither asked nor told. Texts past the new
// end are freed while the vector still holds their pointers; after the shrink they could not be
// reached.
bool C_TProperty::Resize(quint16 count)
{
    if (count < m_count) FreeTexts(count);
    const int old = m_cells.size();
    m_cells.resize(count);
    // All-zero bytes read as 0, 0.0, false or no text, so new cells are valid for whichever type
    // the property has.
    for (int i = old; i < count; ++i) std::memset(&m_cells[i], 0, sizeof(S_TCell));
    m_count = count;
    return true;
}

// ---- access -----------------------------------------------------------------------------

QString C_TProperty::ItemText() const
{
    return m_item ? QString::number(m_item->GetID()) : QStringLiteral("NULL");
}

bool C_TProperty::CanOwnerWrite() const
{
    // An owner-less property has nobody to ask.
    return m_local || !m_item || m_item->CanWrite();
}

// The index is judged first because the write-once test below already reads the cell. The resource
// type may be written while its cell is zero or empty; once it holds a value, a further write is
// refused, even one with the same value.
bool C_TProperty::CheckPropertyValue(qint32 type, qint32 index, bool isWrite) const
{
    const bool validIndex = index >= 0 && index < m_count;
    if (isWrite && m_id == PROPERTY_RESSOURCE_TYPE && validIndex) {
        const S_TCell& cell = m_cells[index];
        bool set = false;
        switch (m_type) {
        case TLong: set = cell.l != 0; break;
        case TDouble: set = cell.d != 0.0f; break;
        case TBool: set = cell.b; break;
        case TString: set = cell.s && !cell.s->isEmpty(); break;
        default: break;
        }
        if (set) {
            TLOG_ERROR(QStringLiteral("C_TProperty::SetPropertyValue(bool) > this property can't be "
                                      "written after inititlisation step, itemID=")
                       + ItemText() + QStringLiteral(" property name=") + m_name);
            return false;
        }
    }
    const QString verb = isWrite ? QStringLiteral("Set") : QStringLiteral("Get");
    // A wrong type is reported as such even if the index is bad as well; the index message appears
    // only when the type matches.
    if (type == m_type) {
        if (validIndex) return true;
        TLOG_ERROR(QStringLiteral("C_TProperty::") + verb + QStringLiteral("PropertyValue() > propery name=")
                   + m_name + QStringLiteral(" on item ") + ItemText() + QStringLiteral(" index invalid : index=")
                   + QString::number(index) + QStringLiteral(" and size=") + QString::number(m_count));
        TLOG_ERROR(QStringLiteral("On Item: ") + ItemText());
        return false;
    }
    TLOG_ERROR(QStringLiteral("C_TProperty::") + verb + QStringLiteral("PropertyValue(type=") + QString::number(type)
               + QStringLiteral(")  on item ") + ItemText() + QStringLiteral(" > bad type : name=") + m_name
               + QStringLiteral(" current type=") + QString::number(m_type));
    return false;
}

// ---- setters ----------------------------------------------------------------------------

QString C_TProperty::CutText(const QString& text)
{
    int units = text.size();
    if (units > kMaxTextChars) {
        units = kMaxTextChars;
        // Never keep half of a surrogate pair.
        if (text.at(units - 1).isHighSurrogate()) --units;
    }
    // A text of up to 60000 characters can still be 180000 UTF-8 bytes: keep the whole
    // characters that fit 60000 bytes.
    int bytes = 0;
    // The loop stops at the start of the first character that does not fit, so no pair is split.
    // For 25000 characters of 3 bytes, bytes reaches 60000 at i = 20000, the next one would pass
    // the limit, and 20000 characters are kept.
    const ushort* data = text.utf16();
    for (int i = 0; i < units; ++i) {
        const bool pair = QChar::isHighSurrogate(data[i]) && i + 1 < units && QChar::isLowSurrogate(data[i + 1]);
        const int size = pair ? 4 : Utf8Units(data[i]);
        if (bytes + size > kMaxTextBytes) {
            units = i;
            break;
        }
        bytes += size;
        if (pair) ++i;
    }
    return units == text.size() ? text : text.left(units);
}

// The setter has already stored the new value when this runs, so an item that reads the property
// from ChangeProperty sees it. The veto is not passed back: the setter still answers true, which
// therefore does not prove that the value stayed. Without an owner the value is kept and nobody is
// told.
template <typename T, typename Restore>
void C_TProperty::Announce(qint32 index, const T& value, bool silent, Restore restore)
{
    if (!silent) {
        if (m_item && !m_item->ChangeProperty(m_id, index, value, m_local)) restore();
    } else if (!m_local && m_item) {
        m_item->MarkPropertyChanged(m_id);
    }
}

bool C_TProperty::SetString(qint32 index, const QString& text, bool silent)
{
    TASSERT_GUI_THREAD();
    // This refusal is not logged here, whereas CheckPropertyValue logs its own.
    if (!CanOwnerWrite()) return false;
    if (!CheckPropertyValue(TString, index, true)) return false;
    // The cut comes before the comparison, so setting the same overlong text twice compares equal
    // to the stored cut text and is no change.
    const QString value = CutText(text);
    S_TCell& cell = m_cells[index];
    if (!cell.s) {
        cell.s = new QString();
        CountInstanceCreated(kTextCounter);
    }
    // A cell without a text counts as empty here: writing an empty text to it announces nothing,
    // yet the cell now holds a text, a difference that IsEqual sees.
    if (*cell.s == value) return true;
    const QString old = *cell.s;
    *cell.s = value;
    Announce(index, value, silent, [&] { *m_cells[index].s = old; });
    return true;
}

bool C_TProperty::SetDouble(qint32 index, float value, bool silent)
{
    TASSERT_GUI_THREAD();
    if (!CanOwnerWrite()) return false;
    if (!CheckPropertyValue(TDouble, index, true)) return false;
    const float old = m_cells[index].d;
    // Stored before the comparison, so -0.0 written over 0.0 replaces the bits although the two
    // compare equal and nothing is announced.
    m_cells[index].d = value;
    if (old == value) return true;  // IEEE: a NaN is always a change
    Announce(index, value, silent, [&] { m_cells[index].d = old; });
    return true;
}

bool C_TProperty::SetBool(qint32 index, bool value, bool silent)
{
    TASSERT_GUI_THREAD();
    if (!CanOwnerWrite()) return false;
    if (!CheckPropertyValue(TBool, index, true)) return false;
    const bool old = m_cells[index].b;
    m_cells[index].b = value;
    if (old == value) return true;
    Announce(index, value, silent, [&] { m_cells[index].b = old; });
    return true;
}

bool C_TProperty::SetLong(qint32 index, qint32 value, bool silent)
{
    TASSERT_GUI_THREAD();
    if (!CanOwnerWrite()) return false;
    if (!CheckPropertyValue(TLong, index, true)) return false;
    // The resource type decides the item type; the item refuses a second, different one.
    if (m_id == PROPERTY_RESSOURCE_TYPE && m_item) m_item->SetType(TItemNumbers::ItemTypeForResourceType(value));
    const qint32 old = m_cells[index].l;
    m_cells[index].l = value;
    if (old == value) return true;
    Announce(index, value, silent, [&] { m_cells[index].l = old; });
    return true;
}

// ---- getters ----------------------------------------------------------------------------

bool C_TProperty::GetString(qint32 index, QString& out) const
{
    // The type must match exactly, since nothing is converted: a TLong property cannot be read as
    // a double. On a refusal the caller's variable is left untouched, as in the other getters.
    if (!CheckPropertyValue(TString, index, false)) return false;
    if (m_cells[index].s) out = *m_cells[index].s;
    return true;
}

bool C_TProperty::GetDouble(qint32 index, float& out) const
{
    if (!CheckPropertyValue(TDouble, index, false)) return false;
    out = m_cells[index].d;
    return true;
}

bool C_TProperty::GetBool(qint32 index, bool& out) const
{
    if (!CheckPropertyValue(TBool, index, false)) return false;
    out = m_cells[index].b;
    return true;
}

bool C_TProperty::GetLong(qint32 index, qint32& out) const
{
    if (!CheckPropertyValue(TLong, index, false)) return false;
    out = m_cells[index].l;
    return true;
}

// ---- byte form --------------------------------------------------------------------------

quint32 C_TProperty::GetSerializedSize() const
{
    // Must agree with Serialize, which sizes its buffer from this for the fixed-width types and
    // then writes through a raw pointer. Three longs take 4 + 12 = 16 bytes, three bools 4 + 3 =
    // 7.
    switch (m_type) {
    case TLong:
    case TDouble: return 4 + 4 * quint32(m_count);
    case TBool: return 4 + quint32(m_count);
    case TString: {
        quint32 size = 4;
        // The texts "ab" and none take 4 + (2 + 2) + 2 = 10 bytes. Each text is converted to UTF-8
        // just to be measured, so this is not a cheap call for long texts.
        for (const S_TCell& cell : m_cells) size += 2 + (cell.s ? quint32(WrittenTextBytes(cell.s->toUtf8())) : 0);
        return size;
    }
    default: return 4;
    }
}

QByteArray C_TProperty::Serialize() const
{
    QByteArray bytes;
    // Texts are appended one by one because their lengths are known only after conversion; calling
    // GetSerializedSize first would convert each text twice.
    if (m_type == TString) {
        // The setters keep texts within 60000 UTF-8 bytes, so each fits its u16 length.
        bytes.resize(4);
        PutU16(bytes.data(), quint16(m_type));
        PutU16(bytes.data() + 2, m_count);
        for (const S_TCell& cell : m_cells) {
            // A cell without a text and an empty text both become a length of 0, so a reload turns
            // the former into the latter.
            const QByteArray utf8 = cell.s ? cell.s->toUtf8() : QByteArray();
            const int length = WrittenTextBytes(utf8);
            char header[2];
            PutU16(header, quint16(length));
            bytes.append(header, 2);
            bytes.append(utf8.constData(), length);
        }
        return bytes;
    }
    bytes.resize(int(GetSerializedSize()));
    char* at = bytes.data();
    PutU16(at, quint16(m_type));
    PutU16(at + 2, m_count);
    at += 4;
    switch (m_type) {
    case TLong:
        for (const S_TCell& cell : m_cells) {
            PutU32(at, quint32(cell.l));
            at += 4;
        }
        break;
    case TDouble:
        for (const S_TCell& cell : m_cells) {
            quint32 raw;
            // Copies the float's bit pattern instead of converting its value: 1.0 is 0x3F800000
            // and is written as 00 00 80 3F.
            std::memcpy(&raw, &cell.d, 4);
            PutU32(at, raw);
            at += 4;
        }
        break;
    case TBool:
        for (const S_TCell& cell : m_cells) *at++ = cell.b ? 1 : 0;
        break;
    default: break;
    }
    return bytes;
}

bool C_TProperty::Deserialize(const QByteArray& bytes)
{
    if (bytes.size() < 4) return false;
    const char* data = bytes.constData();
    const qint32 type = GetU16(data);
    const quint16 count = GetU16(data + 2);
    if (type != m_type) {
        // No old cell may ever be read as a value of the new type.
        FreeTexts(0);
        // FreeTexts goes by m_type, so it has to run before the new type is stored. With the cells
        // emptied as well, Resize below zeroes every one of them.
        m_cells.clear();
        m_count = 0;
        m_type = type;
    }
    // The count is a u16, so the bytes can ask for at most 65535 cells. When a form of the same
    // type is cut short, the old cells that were not reached keep their earlier values.
    Resize(count);

    const int size = bytes.size();
    int at = 4;
    switch (m_type) {
    case TLong:
        for (int i = 0; i < count; ++i, at += 4) {
            // Ten bytes with a count of 2 hold the header and one element: the second round finds
            // 10 - 8 = 2 bytes and answers false, with two cells present and the first one loaded.
            if (size - at < 4) return false;
            m_cells[i].l = qint32(GetU32(data + at));
        }
        return true;
    case TDouble:
        for (int i = 0; i < count; ++i, at += 4) {
            if (size - at < 4) return false;
            const quint32 raw = GetU32(data + at);
            std::memcpy(&m_cells[i].d, &raw, 4);
        }
        return true;
    case TBool:
        for (int i = 0; i < count; ++i, ++at) {
            if (size - at < 1) return false;
            // Any non-zero byte reads as true, while Serialize writes only 0 or 1.
            m_cells[i].b = data[at] != 0;
        }
        return true;
    case TString:
        for (int i = 0; i < count; ++i) {
            if (size - at < 2) return false;
            // A text running past the end reads as empty; only its length is consumed.
            QString text;
            at = StringFromByte(bytes, at, text);
            if (m_cells[i].s) {
                *m_cells[i].s = text;
            } else {
                // An existing text object is reused above, so the counter rises only when a cell
                // gets its first text.
                m_cells[i].s = new QString(text);
                CountInstanceCreated(kTextCounter);
            }
        }
        return true;
    // The values of an unlisted type are not read; its cells stay zeroed and only type and count
    // are taken over.
    default: return true;
    }
}

C_TProperty* C_TProperty::Clone() const
{
    return CloneFor(m_item);
}

// The caller owns the copy. Cells are filled directly, so neither the write-once rule nor an
// item's veto can stop the copying, and the new owner is not notified. Each text is duplicated
// because a cell deletes its own; a shared pointer would be deleted twice.
C_TProperty* C_TProperty::CloneFor(I_TItem* item) const
{
    // Cell by cell rather than through the byte form, which cannot tell a cell without a
    // text from an empty text: the copy must equal its source.
    C_TProperty* copy = new C_TProperty(m_id, item, m_type, m_count, m_local);
    for (int i = 0; i < m_count; ++i) {
        if (m_type != TString) {
            copy->m_cells[i] = m_cells[i];
        } else if (m_cells[i].s) {
            copy->m_cells[i].s = new QString(*m_cells[i].s);
            CountInstanceCreated(kTextCounter);
        }
    }
    return copy;
}

// ---- comparison and text ----------------------------------------------------------------

bool C_TProperty::IsEqual(const I_TProperty* other) const
{
    // A null argument or another class gives null here and so counts as unequal. Id, name, owner
    // and the local flag take no part in the comparison.
    const C_TProperty* that = dynamic_cast<const C_TProperty*>(other);
    if (!that || that->m_type != m_type || that->m_count != m_count) return false;
    for (int i = 0; i < m_count; ++i) {
        const S_TCell& a = m_cells[i];
        const S_TCell& b = that->m_cells[i];
        switch (m_type) {
        case TLong:
            if (a.l != b.l) return false;
            break;
        case TDouble:
            // A NaN differs even from itself, so a property that holds one is not equal to its own
            // clone; 0.0 and -0.0 are equal.
            if (!(a.d == b.d)) return false;
            break;
        case TBool:
            if (a.b != b.b) return false;
            break;
        case TString:
            // One cell with a text and one without are different, even if that text is empty. Past
            // this line both pointers are null or both are set, so testing a.s is enough before
            // reading b.s.
            if (!a.s != !b.s) return false;
            if (a.s && *a.s != *b.s) return false;
            break;
        default: return true;  // the values of an unlisted type are not compared
        }
    }
    return true;
}

void C_TProperty::Dump(QString& out) const
{
    // Padded or cut to 36 characters to keep the columns aligned; " name=" takes 6 of them, so a
    // name shows at most 30.
    out += (QStringLiteral(" name=") + m_name).leftJustified(36, QLatin1Char(' '), true);
    switch (m_type) {
    case TLong: out += QStringLiteral("  type=TLong  "); break;
    case TDouble: out += QStringLiteral("  type=TDouble"); break;
    case TBool: out += QStringLiteral("  type=TBool  "); break;
    case TString: out += QStringLiteral("  type=TString"); break;
    default: out += QStringLiteral("     type=UNKNOW"); break;
    }
    out += QStringLiteral("     size=") + QString::number(m_count);
    for (int i = 0; i < m_count; ++i) {
        const S_TCell& cell = m_cells[i];
        QString value;
        switch (m_type) {
        case TLong: value = QString::number(cell.l); break;
        case TDouble: value = QString::number(double(cell.d), 'g', 6); break;
        case TBool: value = cell.b ? QStringLiteral("1") : QStringLiteral("0"); break;
        case TString: value = cell.s ? *cell.s : QString(); break;
        // The continue belongs to the for loop, so the value text below is skipped for this
        // element.
        default: out += QStringLiteral(" value=???"); continue;
        }
        out += QStringLiteral("  value[") + QString::number(i) + QStringLiteral("]=") + value;
    }
}

// ---- names ------------------------------------------------------------------------------

QString C_TProperty::GetPropertyName(quint16 id)
{
    {
        S_TNameRegistry& registry = Registry();
        // The lock covers only the registry lookup and the copy of the name found. A custom name
        // is looked for first and so hides a built-in name of the same id.
        C_TMutexLocker lock(&registry.mutex);
        if (!registry.names.isEmpty()) {
            const auto found = registry.names.constFind(id);
            if (found != registry.names.constEnd()) return found.value();
        }
    }
    if (id < kBuiltInIdCount) {
        const S_TBuiltInTable& table = BuiltInNames();
        // An id below 101 without a name in the table falls through to the last line and becomes
        // USER_PROPERTY_<id>. Id 150 becomes PROPERTY_SPLINE_50, and 300 becomes
        // USER_PROPERTY_300.
        if (table.known[id]) return table.names[id];
    }
    if (id >= kBuiltInIdCount && id <= kLastSplinePointId)
        return QStringLiteral("PROPERTY_SPLINE_") + QString::number(id - I_TProperty::PROPERTY_SPLINE);
    return QStringLiteral("USER_PROPERTY_") + QString::number(id);
}

quint16 C_TProperty::GeneratePropertyID(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    // The id depends only on the name's UTF-8 bytes, so a name gets the same id in every run and
    // in whatever order scripts register.
    const quint16 id = qChecksum(utf8.constData(), uint(utf8.size()));
    S_TNameRegistry& registry = Registry();
    C_TMutexLocker lock(&registry.mutex);
    // The same name always gives the same checksum, so this scan comes before the id test to tell
    // a repeated name from two names that collide.
    for (const QString& known : qAsConst(registry.names)) {
        if (known == name) {
            // Released before logging so that other threads do not wait on the registry while the
            // message is written.
            lock.unlock();
            TLOG_ERROR(QStringLiteral("C_TProperty::GeneratePropertyID(") + name + QStringLiteral(") already exists"));
            return 0;
        }
    }
    if (id == 0) {
        // Id 0 is PROPERTY_FLAG, and 0 is also the answer that means "refused".
        lock.unlock();
        TLOG_ERROR(QStringLiteral("C_TProperty::GeneratePropertyID(") + name + QStringLiteral(") CRC16 is 0"));
        return 0;
    }
    // Inserting over a taken id would silently replace the earlier name; the first to register
    // keeps it.
    if (registry.names.contains(id)) {
        lock.unlock();
        TLOG_ERROR(QStringLiteral("C_TProperty::GeneratePropertyID(") + name + QStringLiteral(") CRC16 already exists !"));
        return 0;
    }
    registry.names.insert(id, name);
    return id;
}

bool C_TProperty::SavePropertyNames(QIODevice* device)
{
    QByteArray bytes;
    {
        // The lines are gathered under the lock and written after it is released, so a slow device
        // does not hold up the GUI thread, which takes the same mutex for each name lookup.
        S_TNameRegistry& registry = Registry();
        C_TMutexLocker lock(&registry.mutex);
        for (auto it = registry.names.constBegin(); it != registry.names.constEnd(); ++it) {
            // Id 300 with the name "speed" becomes the line "12c#speed".
            bytes += QByteArray::number(it.key(), 16);
            bytes += '#';
            bytes += it.value().toUtf8();
            bytes += '\n';
        }
    }
    // With no names there is nothing to write, and the answer is true even without a device.
    if (bytes.isEmpty()) return true;
    // A partial write counts as a failure, though the bytes already accepted stay in the device.
    if (device && device->write(bytes) == bytes.size()) return true;
    TLOG_ERROR(QStringLiteral("C_TProperty::SavePropertyNames() > the names could not be written"));
    return false;
}

// Properties that already exist keep the name they copied when they were made; only later lookups
// are affected, and the same names can then be registered again.
void C_TProperty::ClearPropertyNames()
{
    S_TNameRegistry& registry = Registry();
    C_TMutexLocker lock(&registry.mutex);
    registry.names.clear();
}

// Batched builds compile the next file in the same unit.
#undef kClassCounter
#undef kTextCounter
