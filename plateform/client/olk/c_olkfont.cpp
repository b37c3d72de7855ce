/*
 * Maps a family name and size to a font resource and answers questions about it. The constructor
 * passes the name from ResourceNameFor through FontResourceId and hands the resulting id to the
 * base class, with 0 standing for no font resource. The getters reach the resource through Font()
 * on each call and handle a null from it.
 */
#include "c_olkfont.h"

#include "c_tmain.h"
#include "c_tresource.h"
#include "c_tresourcefont.h"
#include "c_tresourcemanager.h"
#include "c_tstateownedconstructor.h"

#include <initializer_list>
#include <utility>

namespace {
// The first resource whose upper bound holds the size; the last takes every larger size.
QString ByThreshold(int size, std::initializer_list<std::pair<int, const char*>> bounds, const char* larger)
{
    // The first match wins, so the bounds must be listed in ascending order. Serif at 7 fails 6
    // and fits 8, giving "Serif_8"; at 13 no bound fits and "Serif_12" is taken. Zero falls under
    // the first bound.
    for (const auto& [bound, name] : bounds)
        if (size <= bound) return QString::fromLatin1(name);
    return QString::fromLatin1(larger);
}
}  // namespace

C_OLKFont::C_OLKFont(const QString& name, int size)
    : C_OLKResource(FontResourceId(ResourceNameFor(name, size))), m_name(name), m_size(size)
{
}

QString C_OLKFont::ResourceNameFor(const QString& name, int size)
{
    if (name == QLatin1String("Serif")) return ByThreshold(size, {{6, "Serif_6"}, {8, "Serif_8"}, {10, "Serif_10"}}, "Serif_12");
    if (name == QLatin1String("roboto")) return name;
    // A size between two bounds goes up to the next: 15 is over 14 and takes "verdana_medium2",
    // the entry for 16.
    if (name == QLatin1String("verdana"))
        return ByThreshold(size,
                           {{6, "verdana_tiny"}, {7, "verdana_7"}, {8, "verdana_8"}, {9, "verdana_small"},
                            {10, "verdana_10"}, {11, "verdana_11"}, {12, "verdana_medium"}, {13, "verdana_13"},
                            {14, "verdana_14"}, {16, "verdana_medium2"}, {18, "verdana_18"}, {24, "verdana_large"},
                            {32, "verdana_big"}, {48, "verdana_huge"}, {64, "verdana_giant"}, {96, "verdana_kraken"}},
                           "verdana_titan");
    if (name == QLatin1String("Handwriting"))
        return ByThreshold(size, {{16, "Handwriting"}, {32, "Handwriting_2"}, {48, "Handwriting_3"}, {64, "Handwriting_4"}},
                           "Handwriting_5");
    return name;
}

// Runs before the base class is built, so it must not touch the object's state and is static. An
// empty name, a missing manager or an unknown name ends in 0.
quint32 C_OLKFont::FontResourceId(const QString& name)
{
    C_TMain* main = C_TMain::Get();
    I_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    const C_TResource* resource = resources && !name.isEmpty() ? resources->GetResourceByName(name) : nullptr;
    // The text class reads a font name from the resource: no other kind will do.
    return dynamic_cast<const C_TResourceFont*>(resource) ? resource->GetID() : 0;
}

C_TResourceFont* C_OLKFont::Font() const
{
    return dynamic_cast<C_TResourceFont*>(GetResource());
}

int C_OLKFont::GetSize() const
{
    // A size of 0 has already chosen the family's smallest resource, where the family has
    // thresholds; the real size is then read from it, or stays 0 without a font.
    if (m_size != 0) return m_size;
    const C_TResourceFont* font = Font();
    return font ? font->GetPointSize() : 0;
}

QString C_OLKFont::GetResourceName() const
{
    const C_TResourceFont* font = Font();
    return font ? font->GetName() : QString();
}

void C_OLKFont::RegisterScriptClass()
{
    OLK::Class<C_OLKFont, OLK::Instance::NoCopyNoDestroy>("Font")
        .constructor<QString, int>()
        .set("GetName", &C_OLKFont::GetName)
        .set("GetSize", &C_OLKFont::GetSize)
        .set("GetID", &C_OLKResource::GetID)
        .set("SetID", &C_OLKResource::SetID);
    C_TStateOwnedConstructor<C_OLKFont, QString, int>::Install();
}
