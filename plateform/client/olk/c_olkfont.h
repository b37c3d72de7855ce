#pragma once
#include "c_olkresource.h"
#include "slb_typeid.h"

#include <QString>

class C_TResourceFont;

// The script class "Font": a family name and a size chosen onto one of the system font
// resources (the family's size thresholds, or any other name as a resource name itself),
// for the texts. Only a font resource is wrapped: a name of another kind gives a Font without
// resource. A Font never changes after construction.
class C_OLKFont : public C_OLKResource
{
public:
    C_OLKFont(const QString& name, int size);

    // The name and size as the script gave them; a size of 0 reads the resource's point size.
    QString GetName() const { return m_name; }
    int GetSize() const;
    // The wrapped font resource's name (what a text item stores); empty without one.
    QString GetResourceName() const;

    // The resource name the family and size choose (exact names, inclusive upper bounds).
    static QString ResourceNameFor(const QString& name, int size);

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    C_TResourceFont* Font() const;
    static quint32 FontResourceId(const QString& name);

    QString m_name;
    int m_size = 0;
};
OLK_TYPE_NAME(C_OLKFont, "class C_OLKFont")
