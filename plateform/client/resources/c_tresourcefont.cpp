/*
 * Keeps a font's family, name and point size and turns family and size into a QFont the first time
 * GetFont needs one. That QFont is cached, so family and size must be set before the first GetFont
 * or SetBold. Of these values the synch item carries the family.
 */
#include "c_tresourcefont.h"

#include "c_tsynchresource.h"

C_TResourceFont::C_TResourceFont(C_TResourceManager* manager) : C_TResource(manager)
{
    m_type = TText;
    m_location = 0;
}

C_TResourceFont::~C_TResourceFont() = default;

C_TSynchResource* C_TResourceFont::ToSynchItem(quint64 user) const
{
    C_TSynchResource* item = C_TResource::ToSynchItem(user);
    item->SetEntry(C_TSynchResource::kEntryFields, C_TSynchResource::PackString(m_family));
    return item;
}

bool C_TResourceFont::FromSynchItem(const C_TSynchResource* form)
{
    if (!form) return false;
    C_TSynchResource::S_TReader reader(form->GetData(C_TSynchResource::kEntryFields));
    m_family = reader.String();
    return true;
}

void C_TResourceFont::Dump(QString& text) const
{
    C_TResource::Dump(text);
    text += QStringLiteral(" name=") + m_family;
}

void C_TResourceFont::SetFamily(const QString& family)
{
    m_family = family;
}

QString C_TResourceFont::GetFamily() const
{
    return m_family;
}

void C_TResourceFont::SetName(const QString& name)
{
    m_name = name;
}

QString C_TResourceFont::GetName() const
{
    return m_name;
}

void C_TResourceFont::SetBold(bool bold)
{
    // Makes the font when there is a family; nothing without one.
    const QFont* font = GetFont();
    // GetFont returns a const pointer, so the change goes through m_font, which that call has
    // filled.
    if (font) m_font->setBold(bold);
}

void C_TResourceFont::SetPointSize(qint32 points)
{
    m_pointSize = points;
}

qint32 C_TResourceFont::GetPointSize() const
{
    return m_pointSize;
}

// A const call may fill the cache because m_font is mutable. The caller borrows the pointer; the
// resource keeps ownership.
const QFont* C_TResourceFont::GetFont() const
{
    if (m_font) return m_font.get();
    if (m_family.isEmpty()) return nullptr;
    m_font = std::make_unique<QFont>(m_family);
    // 96 pixels per inch, 72 points per inch, the quotient truncated. A size below one pixel
    // is refused by QFont, which keeps its default.
    const qint32 pixels = m_pointSize * 96 / 72;
    // 10 points give 960 / 72 = 13 pixels; the starting size of 0 gives 0 and skips the call.
    if (pixels > 0) m_font->setPixelSize(pixels);
    m_font->setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferQuality));
    return m_font.get();
}
