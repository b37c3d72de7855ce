#pragma once
#include "c_tcustoresmgr.h"

// What tests reach of the custom resources: the name-to-path table.
class C_TCustoResMgrProbe
{
public:
    static void SetPath(C_TCustoResMgr& manager, const QString& name, const QString& path) { manager.m_paths.insert(name, path); }
    static void RemovePath(C_TCustoResMgr& manager, const QString& name) { manager.m_paths.remove(name); }
};
