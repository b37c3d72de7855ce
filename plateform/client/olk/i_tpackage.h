#pragma once
#include <QString>

class C_TLUABridge;
class C_TRendererView2DM;

// A script package as the package manager and the table code drive it, in slot order.
class I_TPackage
{
public:
    // The bridge goes with Unload; a package deleted while it still holds one deletes it too.
    virtual ~I_TPackage() = default;
    virtual QString GetName() const = 0;
    virtual QString GetVersion() const = 0;
    // The package's folder, ending with "/".
    virtual QString GetPath() const = 0;
    // The controller compares it with "Main" to know whether the home package runs.
    virtual QString GetInternalName() const = 0;
    // Null before Load and after Unload.
    virtual C_TLUABridge* GetScriptBridge() const = 0;
    // Kind 0: the scene's 2-D renderer view; any other kind: none.
    virtual C_TRendererView2DM* GetRenderer(int kind) const = 0;
    virtual bool Prepare() = 0;
    virtual bool IsLoaded() const = 0;
    // Makes the bridge and extracts the package's files.
    virtual bool Load() = 0;
    // Deletes the bridge and the extraction folder.
    virtual bool Unload() = 0;
    // The scripts' local start-up.
    virtual bool Init() = 0;
    virtual bool InitGlobal(bool savedTable) = 0;
    virtual bool InitGlobalRes(bool savedTable) = 0;
    // Asks for this user's items made for all users.
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool IsStarted() const = 0;
    // True once after each Start, when every item made for all users belongs to this user.
    virtual bool AreItemForAllLocked() = 0;
    virtual bool FrameUpdate(bool sendStep, bool scriptsPaused) = 0;
};
