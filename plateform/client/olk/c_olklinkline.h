#pragma once
#include "c_olksynchobject.h"
#include "c_tcolor.h"

// The script object of a link-line item (type 13): a line from the item's parent to its
// anchor item, with pen width, colour, arrows and arrow length in the item's properties. An
// unanchored line that this participant may write is deleted by its release.
class C_OLKLinkLine : public C_OLKSynchObject
{
public:
    // Id 0 makes a new item of type 13 with property 4 = 11.
    C_OLKLinkLine(quint32 id, bool global);
    // The script class "Linkline", once per script state (the class-registration hub).
    static void RegisterScriptClass();

    // With an anchor, or on an item this participant may not write, the release of every
    // object; else the line is deleted, with its children but those of class "Cursor".
    void Release() override;

    void SetPenWidth(float width);
    float GetPenWidth() const;
    void SetColor(const C_TColor& color);
    // Opaque white when absent; a value of the caller's.
    C_TColor GetColor() const;
    void SetStartArrow(bool on);
    bool GetStartArrow() const;
    void SetEndArrow(bool on);
    bool GetEndArrow() const;
    // In scene units; 0 while absent, when the scene draws 30.
    void SetArrowLength(int length);
    int GetArrowLength() const;
    // The object's item id, 0 for none.
    void SetAnchor(C_OLKSynchObject* anchor);
    // The anchor item's script object, made when it has none; null without anchor item.
    C_OLKSynchObject* GetAnchor();
};
OLK_TYPE_NAME(C_OLKLinkLine, "class C_OLKLinkLine")
