#pragma once
#include "c_tpackage.h"

// What tests reach of a package and of the stand-ins around it beyond their operations.
class C_TPackageProbe
{
public:
    // The started flag alone, as a table whose session has started leaves it, without the
    // acquisition steps of Start.
    static void SetStarted(C_TPackage& package, bool started) { package.m_started = started; }
    static QList<quint32> ItemsForAll(const C_TPackage& package) { return package.m_itemsForAll; }
    static bool IsWaitingForItems(const C_TPackage& package) { return package.m_waitingForItems; }
    // The disk folder the package answers with GetPath.
    static void SetPath(C_TPackage& package, const QString& path) { package.m_path = path; }
};
