#pragma once
#include "c_olkresource.h"
#include "slb_typeid.h"

#include <QString>

class C_TResourceFont;

// The script class "Font": a font resource for the texts. A stand-in until the document
// classes are built: a Font refers to the font resource whose name is the family name given
// (the size picks nothing yet).
class C_OLKFont : public C_OLKResource
{
public:
    C_OLKFont(const QString& name, int size);

    // The name of the font resource the Font refers to; empty without one.
    QString GetName() const;

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    static quint32 FontResourceId(const QString& name);
};
OLK_TYPE_NAME(C_OLKFont, "class C_OLKFont")
