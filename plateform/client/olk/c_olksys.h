#pragma once
#include <QString>

class C_OLKStringList;
class C_OLKSynchObject;
struct lua_State;

// The script functions "Sys::..." (OLK.Sys.Log and its neighbours): log lines, developer
// watch values, usage statistics, creation and deletion of synchronised objects by class
// name, HTTP requests, the running package's files, and the local date. They keep no state;
// each forwards to a manager of the controller.
//
// Threads: GUI thread only, inside script calls.
class C_OLKSys
{
public:
    // Binds the 21 functions into the kit's namespace, in their order, for each new state.
    static void RegisterScriptFunctions();

    static void Debug(QString group, QString name, QString value);
    static void Log(QString text);
    static void Err(QString text);
    static void Warning(QString text);
    static void Usage(QString key, QString value);
    // [class name [, shared [, constructor arguments]]] -> [object] or []
    static int New(lua_State* L);
    static void Delete(C_OLKSynchObject* object);
    static int Request(QString url, QString verb, const C_OLKStringList& names, const C_OLKStringList& values,
                       QString body);
    static int GetScreenCount();
    static bool FileExists(QString path);
    static void NewDocument(QString path, int a, int b, int c, int d);
    static QString Upper(QString text);
    static QString DeployTxt(QString path);
    static bool HaveStabiline();
    static void ConfigureVideoSource(int source);
    static int currentDay();
    static int currentMonth();
    static int currentYear();
    static int currentHour();
    static int currentMin();
    static int nbDayInMonth(int month, int year);
};
