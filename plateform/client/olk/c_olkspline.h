#pragma once
#include "c_olksynchobject.h"
#include "c_tcolor.h"
#include "slb.h"

#include <QPointF>
#include <optional>

// The script object of a spline item (type 11), a free-hand drawing: its pen width and colour
// in the item's properties, and five point operations that hold nothing (the annotation scene
// object records the strokes).
class C_OLKSpline : public C_OLKSynchObject
{
public:
    // Id 0 makes a new item of type 11 with properties 19 and 7 at 0.
    C_OLKSpline(quint32 id, bool global);
    // The script class "Spline", once per script state (the class-registration hub).
    static void RegisterScriptClass();

    // Written only where property 7 exists: a spline keeps integer widths.
    void SetPenWidth(int width);
    int GetPenWidth() const;
    void SetColor(C_TColor color);
    // None (nil to scripts) when the item has no colour.
    std::optional<C_TColor> GetColor() const;
    void AddPoint(float x, float y, float z);
    int GetNbPoint() const;
    QPointF GetPointIndex(int index) const;
    void StartDraw();
    void EndDraw();
};
OLK_TYPE_NAME(C_OLKSpline, "class C_OLKSpline")

OLK_TYPE_NAME(std::optional<C_TColor>, "class std::optional<class C_TColor>")

// A colour that may be absent: nil, or a "Color" the script owns.
template <>
struct OLK::Private::Type<std::optional<C_TColor>>
{
    static int push(lua_State* L, const std::optional<C_TColor>& value)
    {
        if (!value) {
            lua_pushnil(L);
            return 1;
        }
        return Type<C_TColor>::push(L, *value);
    }
};
