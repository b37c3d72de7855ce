#include "c_tresourcefont.h"

#include "c_tcalltrace.h"

C_TResourceFont::C_TResourceFont(C_TResourceManager* manager) : C_TResource(manager)
{
    m_type = TText;
    m_location = 0;
}

C_TResourceFont::~C_TResourceFont() = default;

C_TSynchResource* C_TResourceFont::ToSynchItem(quint64 user) const
{
    TSTANDIN(QStringLiteral("C_TResourceFont::ToSynchItem"));
    return C_TResource::ToSynchItem(user);
}

bool C_TResourceFont::FromSynchItem(const C_TSynchResource*)
{
    TSTANDIN(QStringLiteral("C_TResourceFont::FromSynchItem"));
    return true;
}

void C_TResourceFont::Dump(QString& text) const
{
    TSTANDIN(QStringLiteral("C_TResourceFont::Dump"));
    C_TResource::Dump(text);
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

void C_TResourceFont::SetBold(bool)
{
    TSTANDIN(QStringLiteral("C_TResourceFont::SetBold"));
}

void C_TResourceFont::SetPointSize(qint32 points)
{
    m_pointSize = points;
}

qint32 C_TResourceFont::GetPointSize() const
{
    return m_pointSize;
}

const QFont* C_TResourceFont::GetFont() const
{
    TSTANDIN(QStringLiteral("C_TResourceFont::GetFont"));
    if (m_font) return m_font.get();
    if (m_family.isEmpty()) return nullptr;
    m_font = std::make_unique<QFont>(m_family);
    m_font->setPixelSize(qMax(1, m_pointSize * 96 / 72));
    return m_font.get();
}
