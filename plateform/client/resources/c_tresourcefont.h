#pragma once
#include "c_tresource.h"

#include <QFont>

// A font resource; found by its name.
class C_TResourceFont : public C_TResource
{
public:
    C_TResourceFont(quint32 id, const QString& name, bool hasFont = true) : C_TResource(id, TFont, name), m_hasFont(hasFont) {}

    // Null when the resource yields no font.
    const QFont* GetFont() const { return m_hasFont ? &m_font : nullptr; }

    QFont m_font;
    bool m_hasFont;
};
