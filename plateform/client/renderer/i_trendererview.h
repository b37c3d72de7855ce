#pragma once

class C_TItem;
class QString;

// What the items, the room and the saving code ask of the view: size, scale, cursor, camera
// synchronisation and the view file of a saved table.
class I_TRendererView
{
public:
    virtual ~I_TRendererView() = default;
    virtual bool SetSize(int& width, int& height) = 0;
    virtual void GetSize(int& width, int& height) = 0;
    virtual void SetFullScreen() = 0;
    virtual bool IsFullScreen() = 0;
    virtual void SetScale(float scale) = 0;
    virtual float GetScale() = 0;
    virtual void ShowCursor() = 0;
    virtual bool IsCursorShown() = 0;
    virtual void SetCameraSynch(C_TItem* item) = 0;
    virtual bool IsCameraSynch() = 0;
    // folder ends with a separator.
    virtual void SaveView(const QString& folder) = 0;
    virtual void LoadView(const QString& folder) = 0;
};
