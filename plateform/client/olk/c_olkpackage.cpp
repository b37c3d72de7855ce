/*
 * Fills the three texts once, at construction, and binds setters with empty bodies, so a script's
 * SetName call goes through and the next GetName still returns the constructed name.
 */
#include "c_olkpackage.h"

#include "slb.h"

C_OLKPackage::C_OLKPackage(const QString& key, const QString& name, const QString& description)
    : m_key(key), m_name(name), m_description(description)
{
}

void C_OLKPackage::SetName(const QString&)
{
}

void C_OLKPackage::SetKey(const QString&)
{
}

void C_OLKPackage::SetDescription(const QString&)
{
}

void C_OLKPackage::RegisterScriptClass()
{
    OLK::Class<C_OLKPackage, OLK::Instance::NoCopy>("Package")
        .set("SetName", &C_OLKPackage::SetName)
        .set("GetName", &C_OLKPackage::GetName)
        .set("SetKey", &C_OLKPackage::SetKey)
        .set("GetKey", &C_OLKPackage::GetKey)
        .set("SetDescription", &C_OLKPackage::SetDescription)
        .set("GetDescription", &C_OLKPackage::GetDescription);
}
