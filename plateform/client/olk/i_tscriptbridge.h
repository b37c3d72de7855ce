#pragma once
#include <QString>
#include <QVariantList>
#include <QtGlobal>

class C_TPackage;
class C_TProperty;
struct lua_State;

// The running package's host of its scripts, in slot order. Each entry point calls one
// script function and answers the failure value of its row when the call fails.
class I_TScriptBridge
{
public:
    virtual ~I_TScriptBridge() = default;
    // Opens the state and runs the scripts up to TInitLocal; once per bridge.
    virtual bool Init(const QString& scriptPath) = 0;
    virtual bool InitGlobal(bool savedTable) = 0;
    virtual bool InitGlobalRes(bool savedTable) = 0;
    virtual void SetGlobalMode() = 0;
    virtual void Start() = 0;
    virtual bool Export() = 0;
    virtual bool TryToQuit(int value) = 0;
    virtual void CancelQuit() = 0;
    virtual bool Shut() = 0;
    virtual bool FrameUpdate() = 0;
    virtual void SessionError(int code) = 0;
    virtual void SetPackage(C_TPackage* package) = 0;
    virtual C_TPackage* GetPackage() const = 0;
    // value1 and value2 may be null; they point at values of the property's kind.
    virtual bool CallFunction(const QString& function, C_TProperty* property, int index, const void* value1,
                              const void* value2) = 0;
    virtual bool CallPropertyEvent(const QString& function, quint32 itemId) = 0;
    virtual int CreateATxtDoc(const QString& first, const QString& second) = 0;
    virtual int DeployADocument(const QString& name, int a, int b, int c, int d, int e, int f, int g, int h,
                                bool flag) = 0;
    virtual int CreateADocument(const QString& name, int a, int b, int c, int d, bool flag, int kind,
                                bool alpha) = 0;
    virtual bool CheckExcelFile(const QString& path) = 0;
    virtual bool AddPageToDocument(int document, int resource) = 0;
    virtual void EndDocument(int document) = 0;
    virtual bool PlateformCallBack(const QString& name, const QVariantList& values) = 0;
    virtual void ProjectorUpdate(int x, int y, bool shown) = 0;
    virtual bool LoadItem(int id, int type, const QString& folder) = 0;
    virtual void SetSelectedRoom(int room) = 0;
    virtual bool IsTableOpen(int zone) = 0;
    // Null before Init and after a Shut that closed the state.
    virtual lua_State* GetLuaState() const = 0;
};
