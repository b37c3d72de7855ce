// The resource globals: creating resources from files of a named location, cut-outs and
// coloured copies of bitmaps, their sizes, deleting them, snapshots of streams and the shift
// of the shared numbers. Each body runs after the shared frame (debug line, count test) of
// c_tluabridge_globals.cpp; the resource manager numbers, loads and shares.
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tresource.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_tresourcestream.h"
#include "tluacallstack.h"
#include "tlog.h"
#include "tpropertyids.h"
#include "tscriptglobals.h"

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>

#include <lua.hpp>

// No body raises a Lua error: every text below is gone before a value is pushed.
namespace BridgeResources {
C_TResourceManager* Resources()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetResourceManager() : nullptr;
}

// The text, then the stack text, at the script-error level.
void ScriptError(lua_State* L, const QString& text)
{
    if (I_TLog* log = C_TLogFile::GetInstance()) log->LogScriptError(text + LuaStackToText(L));
}

// An integer argument with the frame's conversion (non-numbers, NaN and infinities read 0).
qint32 Int32(lua_State* L, int index)
{
    return qint32(LuaGetItemNumber(L, index));
}

quint32 ResourceNumber(lua_State* L, int index)
{
    return LuaGetItemNumber(L, index);
}

// The resource manager's kind for a script's RESOURCE_TYPE_ value; 0 for none.
qint32 KindOf(qint32 scriptKind)
{
    switch (scriptKind) {
    case TResourceTypeCode::kBitmap: return I_TResource::TBitmap;
    case TResourceTypeCode::kText: return I_TResource::TText;
    case TResourceTypeCode::kBitmapStream: return I_TResource::TImageStream;
    case TResourceTypeCode::kAudioStream: return I_TResource::TAudioStream;
    case TResourceTypeCode::kVideoFile: return I_TResource::TVideoFile;
    case TResourceTypeCode::kVideoStream: return I_TResource::TVideoStream;
    case TResourceTypeCode::kHtml: return I_TResource::THTML;
    default: return 0;
    }
}

// The location code of a location text, compared exactly; 0 for none.
qint32 LocationOf(const QString& text)
{
    struct S_TLocationName
    {
        const char* m_text;
        qint32 m_code;
    };
    static const S_TLocationName kLocations[] = {
        {"TPackage", I_TResource::TPackage}, {"TLibraries", I_TResource::TLibraries},
        {"TThemes", I_TResource::TThemes},   {"TLocal", I_TResource::TLocal},
        {"TCache", I_TResource::TCache},     {"TRemote", I_TResource::TRemote},
    };
    for (const S_TLocationName& location : kLocations)
        if (text == QLatin1String(location.m_text)) return location.m_code;
    return 0;
}

// The resource of a number argument that is neither 0 nor unknown, else null with the
// global's own line.
C_TResource* SourceResource(lua_State* L, const char* function, quint32 id)
{
    const QString prefix = QStringLiteral("SYSTEM > ") + QLatin1String(function);
    if (id == 0) {
        ScriptError(L, prefix + QStringLiteral(" > resource ID  = 0"));
        return nullptr;
    }
    C_TResourceManager* resources = Resources();
    C_TResource* resource = resources ? resources->GetResource(id) : nullptr;
    if (!resource) ScriptError(L, prefix + QStringLiteral(" > resource NULL"));
    return resource;
}

// Each pixel as the grey of its weighted components, opaque. Single-precision products,
// truncated, as every client computes them.
QImage ToGrey(const QImage& picture)
{
    QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb pixel = line[x];
            const int v = int(0.299f * float(qRed(pixel)) + 0.587f * float(qGreen(pixel)) + 0.114f * float(qBlue(pixel)));
            line[x] = qRgba(v, v, v, 255);
        }
    }
    return grey;
}
}  // namespace BridgeResources


// [name, kind, location, path, reduced?, sprite?, alpha/points, rounding] -> [number] | []
int C_TLUABridge::TCreateResource(lua_State* L)
{
    using namespace BridgeResources;
    const int arguments = lua_gettop(L);
    const QString name = LuaGetString(L, 1);
    // Unnamed resources are shared numbers, in step only while every client runs the table's
    // initialisation.
    if (!s_globalMode && name.isEmpty()) {
        ScriptError(L, QStringLiteral("No string id for local ressource "));
        lua_pushnumber(L, 0);
        return 1;
    }
    const qint32 scriptKind = Int32(L, 2);
    const qint32 kind = KindOf(scriptKind);
    if (kind == 0) {
        ScriptError(L, QStringLiteral("SYSTEM > TCreateResource() > unknow resource type=") + QString::number(scriptKind));
        return 0;
    }
    const QString locationText = LuaGetString(L, 3);
    const qint32 location = LocationOf(locationText);
    if (location == 0) {
        ScriptError(L, QStringLiteral("SYSTEM > TCreateResource() > unknow resource location=") + locationText);
        return 0;
    }
    const QString path = LuaGetString(L, 4);
    if (path.count(QStringLiteral("..")) >= 2) {
        TLOG_ERROR(QStringLiteral("SYSTEM > TCreateResource() ") + path + QStringLiteral(" forbidden"));
        lua_pushnumber(L, 0);
        return 1;
    }
    const bool reduced = arguments >= 5 ? lua_toboolean(L, 5) != 0 : kind != I_TResource::TText;
    const bool sprite = arguments >= 6 ? lua_toboolean(L, 6) != 0 : false;
    const qint32 third = arguments >= 7 ? Int32(L, 7) : 1;
    const qint32 fourth = arguments >= 8 ? Int32(L, 8) : 0;

    C_TResourceManager* resources = Resources();
    if (resources && !s_globalMode) {
        // Only a name whose resource still exists counts: a deleted one is made again.
        if (resources->GetResourceByName(name)) {
            const quint32 existing = resources->FindLocalID(name);
            TLOG1(QStringLiteral("SYSTEM > TCreateResource() Resource ") + name + QStringLiteral(" already created."));
            lua_pushnumber(L, lua_Number(existing));
            return 1;
        }
    }
    // An unnamed local bitmap offers its file's bytes to every user as picture data: only a
    // file that reads as a picture may leave this machine.
    // (A NUL would cut the name the reader opens: the file read would not be the one named.)
    if (kind == I_TResource::TBitmap && location == I_TResource::TLocal && name.isEmpty() &&
        (path.contains(QChar(0)) || !QImageReader(path).size().isValid())) {
        TLOG_ERROR(QStringLiteral("SYSTEM > TCreateResource() ") + path + QStringLiteral(" is not a picture"));
        lua_pushnumber(L, 0);
        return 1;
    }
    const quint32 number =
        resources ? resources->CreateResource(kind, location, path, name, reduced, sprite, third, fourth) : 0;
    if (number == 0) ScriptError(L, QStringLiteral("SYSTEM > TCreateResource() > ressourceID 0 : failed "));
    lua_pushnumber(L, lua_Number(number));
    return 1;
}

// [name, source, x, y, w, h, e1, e2, e3, e4] -> [number] | []
int C_TLUABridge::TCreateSubResource(lua_State* L)
{
    using namespace BridgeResources;
    const int arguments = lua_gettop(L);
    const QString name = LuaGetString(L, 1);
    if (!s_globalMode && name.isEmpty()) {
        ScriptError(L, QStringLiteral("No string id for local subressource "));
        lua_pushnumber(L, 0);
        return 1;
    }
    C_TResource* source = SourceResource(L, "TCreateSubResource()", ResourceNumber(L, 2));
    if (!source) return 0;
    const qint16 x = qint16(Int32(L, 3));
    const qint16 y = qint16(Int32(L, 4));
    const qint16 width = qint16(Int32(L, 5));
    const qint16 height = qint16(Int32(L, 6));
    qint32 borders[4] = {-1, -1, -1, -1};
    if (arguments == 10 && !lua_isnil(L, 7))
        for (int i = 0; i < 4; ++i) borders[i] = Int32(L, 7 + i);
    C_TResourceManager* resources = Resources();
    const quint32 number = resources ? resources->CreateSubResource(source, x, y, width, height, name, borders[0],
                                                                    borders[1], borders[2], borders[3])
                                     : 0;
    if (number == 0) {
        ScriptError(L, QStringLiteral("SYSTEM > TCreateSubResource() > new Resource ID  = 0"));
        return 0;
    }
    lua_pushnumber(L, lua_Number(number));
    return 1;
}

// [name, source, colour, overlay?] -> [number] | []
int C_TLUABridge::TCreateColoredResource(lua_State* L)
{
    using namespace BridgeResources;
    const int arguments = lua_gettop(L);
    const QString name = LuaGetString(L, 1);
    // A coloured copy is never shared, in the global mode too.
    if (name.isEmpty()) {
        ScriptError(L, QStringLiteral("No string id for local colored ressource "));
        lua_pushnumber(L, 0);
        return 1;
    }
    C_TResource* source = SourceResource(L, "TCreateColoredResource()", ResourceNumber(L, 2));
    if (!source) return 0;
    const QColor colour(LuaGetString(L, 3));
    const bool overlay = arguments >= 4 ? lua_toboolean(L, 4) != 0 : false;
    C_TResourceManager* resources = Resources();
    const quint32 number = resources ? resources->CreateColoredResource(source, name, colour, overlay) : 0;
    if (number == 0) {
        ScriptError(L, QStringLiteral("SYSTEM > TCreateColoredResource() > new Resource ID  = 0"));
        return 0;
    }
    lua_pushnumber(L, lua_Number(number));
    return 1;
}

// [resource] -> [width, height] | []
int C_TLUABridge::TGetResourceSize(lua_State* L)
{
    using namespace BridgeResources;
    C_TResource* resource = SourceResource(L, "TGetResourceSize()", ResourceNumber(L, 1));
    if (!resource) return 0;
    if (resource->GetType() != I_TResource::TBitmap) {
        ScriptError(L, QStringLiteral("SYSTEM > TGetResourceSize() > resource has no size (not bitamp) "));
        return 0;
    }
    auto* image = static_cast<C_TResourceImage*>(resource);
    // The sizes are stored in 16 bits and read signed.
    const qint16 width = qint16(image->GetWidth());
    const qint16 height = qint16(image->GetHeight());
    lua_pushinteger(L, width);
    lua_pushinteger(L, height);
    return 2;
}

// [count] -> []
int C_TLUABridge::TMigrateShiftGlobalResource(lua_State* L)
{
    using namespace BridgeResources;
    qint32 count = 1;
    if (lua_gettop(L) == 1) {
        count = Int32(L, 1);
        if (count < 1) return 0;
    }
    C_TResourceManager* resources = Resources();
    if (!resources) return 0;
    // Past the local user's block the shared numbers would be another user's.
    if (quint32(count) >= resources->GetFreeItemIDs()) {
        TLOG_ERROR(QStringLiteral("SYSTEM > TMigrateShiftGlobalResource() > count too large ") + QString::number(count));
        return 0;
    }
    for (qint32 i = 0; i < count; ++i) resources->NewItemID();
    return 0;
}

// [resource] -> [deleted] | []
int C_TLUABridge::TDeleteResource(lua_State* L)
{
    using namespace BridgeResources;
    const quint32 id = ResourceNumber(L, 1);
    if (id == 0) {
        ScriptError(L, QStringLiteral("SYSTEM > TDeleteResource() > resource ID  = 0"));
        return 0;
    }
    C_TResourceManager* resources = Resources();
    lua_pushboolean(L, resources && resources->DeleteResource(id));
    return 1;
}

// [stream, grey?, name] -> [number or 0]
int C_TLUABridge::TTakeResourceSnapshot(lua_State* L)
{
    using namespace BridgeResources;
    const int arguments = lua_gettop(L);
    C_TResourceManager* resources = Resources();
    C_TResource* resource = resources ? resources->GetResource(ResourceNumber(L, 1)) : nullptr;
    const qint32 kind = resource ? resource->GetType() : 0;
    auto* stream = kind == I_TResource::TVideoStream || kind == I_TResource::TImageStream
                       ? static_cast<C_TResourceStream*>(resource)
                       : nullptr;
    if (!stream || !stream->GetTexture()) {
        lua_pushinteger(L, 0);
        return 1;
    }
    QString name = arguments >= 3 ? LuaGetString(L, 3) : QString();
    const bool grey = arguments >= 2 ? lua_toboolean(L, 2) != 0 : false;
    // A copy under the stream's lock: decoders and capture threads replace the picture.
    QImage picture = stream->TakeSnapshot();
    if (picture.isNull()) {
        lua_pushinteger(L, 0);
        return 1;
    }
    if (grey) picture = ToGrey(picture);
    quint32 number = 0;
    if (!name.isEmpty()) {
        while (resources->GetNewLocalID(name, false) == 0)
            name += QChar(QLatin1Char('0' + char(QRandomGenerator::global()->bounded(10))));
        number = resources->CreateLocalResourceFromImage(picture, name);
    } else {
        number = resources->CreateSharedImageFromImage(picture, !grey);
    }
    lua_pushinteger(L, lua_Integer(number));
    if (resources->HasResource(number)) TLOG1(QStringLiteral("TTakeResourceSnapshot() OK"));
    return 1;
}
