#pragma once
#include "c_titemtextsprite.h"
#include "c_tsceneobject.h"

#include <QFont>
#include <QString>

// The scene object of a Text item.
class C_TSceneObjectText : public C_TSceneObject
{
public:
    C_TSceneObjectText(C_TScene* scene, C_TItem* item) : C_TSceneObject(scene, item)
    {
        SetSprite(new C_TItemTextSprite());
    }
    C_TItemTextSprite* GetTextSprite() const { return static_cast<C_TItemTextSprite*>(GetSprite()); }

    void SetText(const QString& text)
    {
        m_text = text;
        ++m_textCount;
    }
    void ApplyTextRange() { ++m_rangeApplied; }
    void Setup(const QFont& font, int width, int height, const QString& text)
    {
        GetTextSprite()->SetFont(font);
        m_setupWidth = width;
        m_setupHeight = height;
        m_text = text;
        m_isSetup = true;
    }

    QString m_text;
    int m_textCount = 0;
    int m_firstLine = 0;
    int m_lineCount = 0;
    int m_rangeApplied = 0;
    bool m_isSetup = false;
    int m_setupWidth = 0;
    int m_setupHeight = 0;
};
