#pragma once
#include "c_tluabridge.h"
#include "i_tpackage.h"

// One script package. The body is a stand-in until the script host is built: it owns a
// bridge stand-in, and its items count as acquired only when a test arms one answer.
class C_TPackage : public I_TPackage
{
public:
    explicit C_TPackage(const QString& name);
    ~C_TPackage() override;

    QString GetName() const override { return m_name; }
    C_TLUABridge* GetScriptBridge() { return &m_bridge; }
    // True once after ArmItemsLocked, false otherwise.
    bool AreItemForAllLocked();
    void ArmItemsLocked() { m_itemsLockedArmed = true; }
    void Start();

private:
    QString m_name;
    C_TLUABridge m_bridge;
    bool m_itemsLockedArmed = false;
};
