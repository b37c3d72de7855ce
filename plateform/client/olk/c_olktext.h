#pragma once
#include <QString>

class C_OLKSynchObject;

// The script class of text items. The body is a stand-in until the script shapes are built:
// only the reading of the text.
class C_OLKText
{
public:
    // The text of the object's item: element 0 of PROPERTY_RESSOURCE_VALUE, empty when the
    // object, its item or the property is absent.
    static QString GetText(const C_OLKSynchObject* object);
};
