#pragma once
#include "c_tluabridge.h"
#include "i_tpackage.h"

// One script package. The body is a stand-in until the script host is built: it owns a
// bridge stand-in, and in the program its items never count as all acquired (nothing
// acquires them).
class C_TPackage : public I_TPackage
{
public:
    Q_DISABLE_COPY(C_TPackage)
    explicit C_TPackage(const QString& name);
    ~C_TPackage() override;

    QString GetName() const override { return m_name; }
    C_TLUABridge* GetScriptBridge() { return &m_bridge; }
    // Not traced: the update step asks it while a package runs.
    bool AreItemForAllLocked();
    void Start();
    // True once the package has started.
    bool IsStarted() const { return m_started; }
    // The package's global resources, then its globals, for a table built or loaded here;
    // each records "C_TPackage::InitGlobalRes(<0|1>)" / "C_TPackage::InitGlobal(<0|1>)".
    void InitGlobalRes(bool tableLoaded);
    void InitGlobal(bool tableLoaded);

private:
    QString m_name;
    C_TLUABridge m_bridge;
    bool m_started = false;
};
