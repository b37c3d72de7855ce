#pragma once
#include "c_tluabridge.h"
#include "i_tpackage.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// One script package while it runs: its names and folder, the bridge that runs its scripts
// (owned, made by Load), and the steps that bring a table's scripts to life on this client.
// Only the package manager makes one. GUI thread only; the pauses block it.
class C_TPackage : public I_TPackage
{
public:
    Q_DISABLE_COPY(C_TPackage)
    // The folder follows from the name (the path manager's package folder).
    explicit C_TPackage(const QString& name);
    ~C_TPackage() override;

    QString GetName() const override { return m_displayName; }
    QString GetVersion() const override { return m_version; }
    QString GetPath() const override { return m_path; }
    QString GetInternalName() const override { return m_internalName; }
    C_TLUABridge* GetScriptBridge() const override { return m_bridge; }
    C_TRendererView2DM* GetRenderer(int kind) const override;
    bool Prepare() override;
    bool IsLoaded() const override { return m_loaded; }
    bool Load() override;
    bool Unload() override;
    bool Init() override;
    // Each traces "C_TPackage::InitGlobal(<0|1>)" / "C_TPackage::InitGlobalRes(<0|1>)".
    bool InitGlobal(bool savedTable) override;
    bool InitGlobalRes(bool savedTable) override;
    // Traces "C_TPackage::Start".
    bool Start() override;
    bool Stop() override;
    bool IsStarted() const override { return m_started; }
    bool AreItemForAllLocked() override;
    bool FrameUpdate(bool sendStep, bool scriptsPaused) override;

    // Asks the room server for the item and waits for it before the session starts.
    void AddItemForAll(quint32 id);

    // The script libraries, then the "Main" package with the packages' descriptions, from
    // their registered bundles into the extraction folder.
    static void ExtracLuaLibraries();
    static void ExtracLuaMain();
    // This package's scripts and workbooks from its bundle into its folder.
    void ExtracLuaPackage();

private:
    // Tests set the started flag that a session's acquisition sets, without its steps.
    friend class C_TPackageProbe;

    // Deletes the bridge and counts its deletion.
    void DeleteBridge();

    QString m_path;
    QString m_name;
    bool m_loaded = false;
    bool m_started = false;
    QString m_internalName;
    QString m_displayName;
    QString m_version;
    QString m_scriptFileName;
    C_TLUABridge* m_bridge = nullptr;  // owned
    QString m_scriptPath;
    QList<quint32> m_itemsForAll;
    bool m_waitingForItems = false;
    qint64 m_lastAcquireRequest = 0;  // wall-clock ms
};
