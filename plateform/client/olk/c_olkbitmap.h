#pragma once
#include "c_olkresource.h"
#include "slb.h"
#include "slb_typeid.h"

#include <QRect>
#include <QString>

#include <optional>

class C_TResourceImage;

// The script class "Bitmap": a picture resource for the sprites, from a file at one of the
// six locations (whole or with rounded corners), a rectangle of another Bitmap, or a
// nine-slice rectangle. The initialisers choose the location, refuse paths that climb out of
// it and leave the picture to the resource model; each success makes the wrapper the new
// resource's object, a refusal (a log line) leaves it as it was. The picture operations read
// only a picture resource: on another kind they answer as without resource.
class C_OLKBitmap : public C_OLKResource
{
public:
    explicit C_OLKBitmap(quint32 id);

    void Initialize(const QString& name, const QString& location, const QString& path, bool reducedCopies,
                    bool drawFlag);
    void InitializeRound(const QString& name, const QString& location, const QString& path, bool reducedCopies,
                         int rounding);
    void InitSubBitmap(C_OLKBitmap* parent, int x, int y, int width, int height, const QString& name);
    void InitPatch9Bitmap(C_OLKBitmap* parent, int x, int y, int width, int height, const QString& name, int left,
                          int top, int right, int bottom);

    // The picture rectangle's size, loading the picture first while both are unknown; -1 when
    // loading gives none, 0 without a picture resource.
    int GetWidth() const;
    int GetHeight() const;
    bool IsSubImage() const;
    // The rectangle in the source picture, and the four nine-slice borders (-1 each for none)
    // as a Rect's x, y, width and height; nil without a picture resource.
    std::optional<QRect> GetSubrect() const;
    std::optional<QRect> GetPatch9() const;
    // From now on the picture and its sub-pictures give no bit mask.
    void DisableAlphaTest();
    // The path as it was given, not the resolved file; empty without a picture resource.
    QString GetFileName() const;

    // The location kind a script names (exact spelling), 0 for none of the six.
    static qint32 LocationOf(const QString& location);
    // Whether a path holds ".." at most once, overlapping occurrences counted.
    static bool IsAllowedPath(const QString& path);

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    C_TResourceImage* Image() const;
    // Steps shared by the two file initialisers.
    void CreateFromFile(const QString& name, const QString& location, const QString& path, bool reducedCopies,
                        bool drawFlag, qint32 alphaValue, int rounding);
};
OLK_TYPE_NAME(C_OLKBitmap, "class C_OLKBitmap")
OLK_TYPE_NAME(std::optional<QRect>, "class std::optional<class QRect>")

namespace OLK::Private {
// A rectangle reaches the script as a "Rect" of its own, or as nil.
template <>
struct Type<std::optional<QRect>>
{
    static int push(lua_State* L, const std::optional<QRect>& value)
    {
        if (!value) {
            lua_pushnil(L);
            return 1;
        }
        return Type<QRect>::push(L, *value);
    }
};
}  // namespace OLK::Private
