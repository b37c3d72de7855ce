#pragma once
#include "slb_tracked.h"
#include "slb_typeid.h"

#include <QString>

// The script class "Package": one entry of the back end's package catalogue, its key, name
// and description, read-only for scripts (the setters change nothing). Scripts only hold
// references to packages native code made (NoCopy, no constructor). Tracked: a reference kept
// after its owner deleted the package raises "Invalid object for this method" instead of
// reading freed memory. GUI thread only.
class C_OLKPackage : public OLK::Tracked
{
public:
    C_OLKPackage(const QString& key, const QString& name, const QString& description);

    void SetName(const QString& name);
    QString GetName() const { return m_name; }
    void SetKey(const QString& key);
    QString GetKey() const { return m_key; }
    void SetDescription(const QString& description);
    QString GetDescription() const { return m_description; }

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    QString m_key;
    QString m_name;
    QString m_description;
};
OLK_TYPE_NAME(C_OLKPackage, "class C_OLKPackage")
