#include "c_olkfont.h"

#include "c_tcalltrace.h"
#include "c_tmain.h"
#include "c_tresource.h"
#include "c_tresourcefont.h"
#include "c_tresourcemanager.h"
#include "c_tstateownedconstructor.h"

C_OLKFont::C_OLKFont(const QString& name, int size) : C_OLKResource(FontResourceId(name))
{
    TSTANDIN(QStringLiteral("C_OLKFont::C_OLKFont(%1,%2)").arg(name).arg(size));
}

quint32 C_OLKFont::FontResourceId(const QString& name)
{
    C_TMain* main = C_TMain::Get();
    I_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    const C_TResource* resource = resources && !name.isEmpty() ? resources->GetResourceByName(name) : nullptr;
    return dynamic_cast<const C_TResourceFont*>(resource) ? resource->GetID() : 0;
}

QString C_OLKFont::GetName() const
{
    const auto* font = dynamic_cast<const C_TResourceFont*>(GetResource());
    return font ? font->GetName() : QString();
}

void C_OLKFont::RegisterScriptClass()
{
    OLK::Class<C_OLKFont, OLK::Instance::NoCopyNoDestroy>("Font")
        .constructor<QString, int>()
        .set("GetID", &C_OLKResource::GetID);
    C_TStateOwnedConstructor<C_OLKFont, QString, int>::Install();
}
