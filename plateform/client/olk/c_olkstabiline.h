#pragma once
#include "c_olksynchobject.h"
#include "c_tcolor.h"

// The script object of a stabiline item (type 12), a straight line: pen width, colour and two
// ends in the line's own coordinates, kept in the item's properties; the item moves its scene
// object's ends at once.
class C_OLKStabiline : public C_OLKSynchObject
{
public:
    // Id 0 makes a new item of type 12 with property 4 = 10 and property 14 = (0, 0).
    C_OLKStabiline(quint32 id, bool global);
    // The script class "Stabiline", once per script state (the class-registration hub).
    static void RegisterScriptClass();

    void SetPenWidth(float width);
    float GetPenWidth() const;
    void SetColor(C_TColor color);
    // Opaque white when absent; a value of the caller's.
    C_TColor GetColor() const;
    void SetStartPoint(float x, float y);
    float GetStartPointX() const;
    float GetStartPointY() const;
    void SetEndPoint(float x, float y);
    float GetEndPointX() const;
    float GetEndPointY() const;

private:
    void SetEnd(qint32 first, float x, float y);
};
OLK_TYPE_NAME(C_OLKStabiline, "class C_OLKStabiline")
