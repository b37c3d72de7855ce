/*
 * Makes picture resources for scripts and answers questions about them. A script gives a location
 * and a path, or a parent picture and a rectangle; both routes ask the resource manager for a
 * resource and pass the returned id to Attach, with id 0 standing for failure. The readers then
 * reach the picture through Image(), looked up again on each call, so they follow the resource the
 * wrapper holds at that moment. Sizes, offsets and borders pass through Signed16 on their way to
 * the script.
 */
#include "c_olkbitmap.h"

#include "c_tmain.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_tstateownedconstructor.h"
#include "tlog.h"

namespace {
// Null when there is no main object. The initialisers test for it and end up with id 0, so that
// case takes the same error path as a failed creation.
I_TResourceManager* Resources()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetResourceManager() : nullptr;
}

// The image's 16-bit fields are signed for scripts: an unset one reads -1.
int Signed16(int value)
{
    // Keeps the low 16 bits and reads them as signed: 65535 becomes -1, 32767 stays as it is and
    // 32768 becomes -32768.
    return int(qint16(quint16(value)));
}
}  // namespace

C_OLKBitmap::C_OLKBitmap(quint32 id) : C_OLKResource(id) {}

// The cast gives null both for no resource and for a resource of another kind, so one null test in
// each caller covers the two cases.
C_TResourceImage* C_OLKBitmap::Image() const
{
    return dynamic_cast<C_TResourceImage*>(GetResource());
}

qint32 C_OLKBitmap::LocationOf(const QString& location)
{
    static const struct
    {
        const char* name;
        qint32 kind;
    } kLocations[] = {
        {"TPackage", I_TResource::TPackage}, {"TLibraries", I_TResource::TLibraries}, {"TThemes", I_TResource::TThemes},
        {"TLocal", I_TResource::TLocal},     {"TCache", I_TResource::TCache},         {"TRemote", I_TResource::TRemote},
    };
    for (const auto& entry : kLocations)
        if (location == QLatin1String(entry.name)) return entry.kind;
    // 0 doubles as "unknown" for CreateFromFile, so no entry of the table may have a kind of 0.
    return 0;
}

bool C_OLKBitmap::IsAllowedPath(const QString& path)
{
    int climbs = 0;
    // The step is one character, not two, so "..." counts as two climbs and is refused, while
    // "a/../b" counts one and passes. A path shorter than two characters never enters the loop.
    for (qsizetype i = 0; i + 1 < path.size(); ++i)
        if (path.at(i) == QLatin1Char('.') && path.at(i + 1) == QLatin1Char('.')) ++climbs;
    return climbs < 2;
}

// The checks run before the manager is asked for anything, so a refused call creates no resource
// and never reaches Attach. An unknown location returns without a log line; a refused path is
// logged.
void C_OLKBitmap::CreateFromFile(const QString& name, const QString& location, const QString& path,
                                 bool reducedCopies, bool drawFlag, qint32 alphaValue, int rounding)
{
    const qint32 kind = LocationOf(location);
    if (kind == 0) return;
    if (!IsAllowedPath(path)) {
        TLOG_ERROR(QStringLiteral("C_OLKBitmap::C_OLKBitmap() ") + path + QStringLiteral(" forbidden"));
        return;
    }
    I_TResourceManager* resources = Resources();
    const quint32 id = resources ? resources->CreateResource(I_TResource::TBitmap, kind, path, name, reducedCopies,
                                                             drawFlag, alphaValue, rounding)
                                 : 0;
    // The id is tested first, so Attach is not called with 0. A failed creation and a failed
    // Attach give the same message.
    if (id == 0 || !Attach(id))
        TLOG_ERROR(QStringLiteral("C_OLKBitmap::C_OLKBitmap() Create ressource fail ") + path);
}

void C_OLKBitmap::Initialize(const QString& name, const QString& location, const QString& path, bool reducedCopies,
                             bool drawFlag)
{
    // Any size value but 0 keeps the alpha test on.
    CreateFromFile(name, location, path, reducedCopies, drawFlag, 12, 0);
}

void C_OLKBitmap::InitializeRound(const QString& name, const QString& location, const QString& path,
                                  bool reducedCopies, int rounding)
{
    // The alpha value 1 is not 0, so the alpha test stays on here too.
    CreateFromFile(name, location, path, reducedCopies, false, 1, rounding);
}

void C_OLKBitmap::InitSubBitmap(C_OLKBitmap* parent, int x, int y, int width, int height, const QString& name)
{
    if (!parent) {
        TLOG_ERROR(QStringLiteral("C_OLKBitmap::InitSubBitmap() Bitmap NULL"));
        return;
    }
    C_TResource* source = parent->GetResource();
    I_TResourceManager* resources = Resources();
    // The four -1 values are the nine-slice borders, meaning none. A parent without a resource, or
    // no manager, gives id 0 and ends in the error below.
    const quint32 id = source && resources ? resources->CreateSubResource(source, x, y, width, height, name, -1, -1, -1, -1) : 0;
    if (id == 0 || !Attach(id))
        TLOG_ERROR(QStringLiteral("C_OLKBitmap::InitSubBitmap() parent resource is NULL ") + name);
}

void C_OLKBitmap::InitPatch9Bitmap(C_OLKBitmap* parent, int x, int y, int width, int height, const QString& name,
                                   int left, int top, int right, int bottom)
{
    if (!parent) {
        TLOG_ERROR(QStringLiteral("C_OLKBitmap::InitPatch9Bitmap() Bitmap NULL"));
        return;
    }
    C_TResource* source = parent->GetResource();
    I_TResourceManager* resources = Resources();
    const quint32 id = source && resources
                           ? resources->CreateSubResource(source, x, y, width, height, name, left, top, right, bottom)
                           : 0;
    if (id == 0 || !Attach(id)) TLOG_ERROR(QStringLiteral("C_OLKBitmap::C_OLKBitmap() Create ressource fail"));
}

int C_OLKBitmap::GetWidth() const
{
    C_TResourceImage* image = Image();
    return image ? Signed16(image->GetWidth()) : 0;
}

int C_OLKBitmap::GetHeight() const
{
    C_TResourceImage* image = Image();
    return image ? Signed16(image->GetHeight()) : 0;
}

bool C_OLKBitmap::IsSubImage() const
{
    const C_TResourceImage* image = Image();
    return image && image->IsSubImage();
}

std::optional<QRect> C_OLKBitmap::GetSubrect() const
{
    C_TResourceImage* image = Image();
    if (!image) return std::nullopt;
    // Both reads load the picture first while its size is unknown.
    const int width = Signed16(image->GetWidth());
    const int height = Signed16(image->GetHeight());
    // Width and height are read into locals first because the order in which constructor arguments
    // are evaluated is unspecified; written inline, the offsets could be read before the size.
    return QRect(Signed16(image->GetX()), Signed16(image->GetY()), width, height);
}

std::optional<QRect> C_OLKBitmap::GetPatch9() const
{
    const C_TResourceImage* image = Image();
    if (!image) return std::nullopt;
    // The QRect only carries four numbers here. Borders 4, 5, 6, 7 come back as x 4, y 5, width 6,
    // height 7, whereas right() would give 9, so read the width and height, not the edges.
    return QRect(Signed16(image->GetBorder1()), Signed16(image->GetBorder2()), Signed16(image->GetBorder3()),
                 Signed16(image->GetBorder4()));
}

void C_OLKBitmap::DisableAlphaTest()
{
    // The flag is set on the image, not on this wrapper, and no method here clears it again.
    if (C_TResourceImage* image = Image()) image->SetNoMask(true);
}

QString C_OLKBitmap::GetFileName() const
{
    const C_TResourceImage* image = Image();
    return image ? image->GetPath() : QString();
}

void C_OLKBitmap::RegisterScriptClass()
{
    OLK::Class<C_OLKBitmap, OLK::Instance::NoCopyNoDestroy>("Bitmap")
        .constructor<quint32>()
        .set("Initialize", &C_OLKBitmap::Initialize)
        .set("InitializeRound", &C_OLKBitmap::InitializeRound)
        .set("InitSubBitmap", &C_OLKBitmap::InitSubBitmap)
        .set("InitPatch9Bitmap", &C_OLKBitmap::InitPatch9Bitmap)
        .set("GetWidth", &C_OLKBitmap::GetWidth)
        .set("GetHeight", &C_OLKBitmap::GetHeight)
        .set("IsSubImage", &C_OLKBitmap::IsSubImage)
        .set("GetSubrect", &C_OLKBitmap::GetSubrect)
        .set("GetPatch9", &C_OLKBitmap::GetPatch9)
        .set("DisableAlphaTest", &C_OLKBitmap::DisableAlphaTest)
        .set("GetFileName", &C_OLKBitmap::GetFileName)
        .set("GetID", &C_OLKResource::GetID)
        .set("SetID", &C_OLKResource::SetID)
        .set("GetType", &C_OLKResource::GetType)
        .set("GetLocation", &C_OLKResource::GetLocation);
    // Names the same class and argument type as the constructor registered above; keep the two in
    // step.
    C_TStateOwnedConstructor<C_OLKBitmap, quint32>::Install();
}
