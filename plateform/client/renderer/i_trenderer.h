#pragma once

class C_TItem;

// What the controller drives of a renderer: its life and its frame.
class I_TRenderer
{
public:
    virtual ~I_TRenderer() = default;
    virtual bool Init() = 0;
    // elapsedMs: the milliseconds since the previous core step.
    virtual bool Update(int elapsedMs) = 0;
    virtual bool Draw() = 0;
    virtual bool Shutdown() = 0;
    virtual bool AddSceneObject(C_TItem* item) = 0;
    virtual bool RemoveSceneObject(C_TItem* item) = 0;
};
