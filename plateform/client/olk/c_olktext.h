#pragma once
#include "c_olksynchobject.h"
#include "c_tcolor.h"

#include <QString>

class C_OLKFont;

// The script object of a text item (type 9): its text, font, colours, alignment, styles and
// window of lines, all kept in the item's properties. Scripts count lines from 1, the item
// from 0.
class C_OLKText : public C_OLKSynchObject
{
public:
    // Id 0 makes a new item of type 9 with property 4 = 2; any other id binds the existing item.
    C_OLKText(quint32 id, bool global);
    // The script class "Text", once per script state (the class-registration hub).
    static void RegisterScriptClass();

    // The text (at most 60000 characters, BEL characters kept); what the rest of the program
    // reads as a text item's content.
    void SetText(QString text);
    QString GetText() const;
    // Nothing for no Font; else the name of its font resource (empty when it has none).
    void SetFont(C_OLKFont* font);
    // The Font attached to the font resource the item names; null when there is none.
    C_OLKFont* GetFont() const;
    void SetColor(const C_TColor& color);
    // Opaque white when absent; a value of the caller's.
    C_TColor GetColor() const;
    void SetHighlightColor(const C_TColor& color);
    C_TColor GetHighlightColor() const;
    // Script codes: 0 left, 1 centre, 2 right, 5 justified; 1 centre, 3 top, 4 bottom.
    void SetHAlign(unsigned int code);
    unsigned int GetHAlign() const;
    void SetVAlign(unsigned int code);
    unsigned int GetVAlign() const;
    void SetWordWrap(bool on);
    bool GetWordWrap() const;
    void SetUnderline(bool on);
    bool GetUnderline() const;
    void SetItalic(bool on);
    bool GetItalic() const;
    void SetBold(bool on);
    bool GetBold() const;
    void SetNbLine(int count);
    int GetNbLine() const;
    void SetStartLine(int line);
    int GetStartLine() const;
    void SetRange(int count, int line);
};
OLK_TYPE_NAME(C_OLKText, "class C_OLKText")
