#pragma once
#include "c_titemsprite.h"

#include <QFont>

// The sprite of a text object.
class C_TItemTextSprite : public C_TItemSprite
{
public:
    static constexpr int kWordWrap = 0x1000;

    void SetFont(const QFont& font)
    {
        m_font = font;
        m_hasFont = true;
    }

    QFont m_font;
    bool m_hasFont = false;
    quint8 m_italic = 0;
    quint8 m_underline = 0;
    quint8 m_bold = 0;
    int m_alignFlags = 0;
    int m_textFlags = 0;
};
