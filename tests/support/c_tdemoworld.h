#pragma once
#include "c_tbackendpeer.h"
#include "c_troomserverpeer.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// The demo world (tests/peers/demo) as the demo run starts it: its launcher as a child
// process, which starts the fake back end and the room-server peer and writes demo.json;
// both peers reached through their control ports; a HOME prepared for the demo account; and
// the launcher ended by its pid, which ends both peers.
class C_TDemoWorld
{
public:
    // Generous: the launcher starts two Python peers, on a loaded machine.
    static constexpr int kStartMs = 90000;
    static constexpr int kEndMs = 30000;

    C_TDemoWorld() = default;
    ~C_TDemoWorld();
    C_TDemoWorld(const C_TDemoWorld&) = delete;
    C_TDemoWorld& operator=(const C_TDemoWorld&) = delete;

    // Starts the launcher with a state folder under the test HOME and the demo package for its
    // back end's bundle store, waits for its READY line,
    // reads demo.json and attaches both peers. False with ErrorText().
    bool Start();
    // Ends the launcher (SIGTERM by its pid, SIGKILL after a bounded wait); true when it and
    // both peers are gone.
    bool Stop();
    QString ErrorText() const { return m_error; }

    C_TBackendPeer& Backend() { return m_backend; }
    C_TRoomServerPeer& Rooms() { return m_rooms; }
    QJsonObject Demo() const { return m_demo; }
    QString DeploymentPath() const;
    qint64 LauncherPid() const { return m_launcherPid; }
    QList<qint64> PeerPids() const;

    // Points this process at the world: QELLAN_DEPLOYMENT_JSON names the launcher's copy (the
    // programs started later inherit it), the settings are read again and the host pool
    // holds the back end alone. Undone by the destructor.
    bool UseDeployment();
    // Makes the test bundle <build>/tests/bundles/<name>.dat the demo room's package: stored in
    // the back end's bundle store at 1.0.0 and named by the room's record.
    bool UseTestPackage(const QString& name);

    // Prepares a HOME: its XDG folders, an owner-only runtime folder ("run", as the program
    // runner uses it), the user data folder, and with storedLogin the account's "Login",
    // "Pswd" and option 8 = 1 (account 0 is the demo account, 1 the guest). The demo package is not installed: the world's back end serves
    // it (PackageFile()) from its bundle store, and the join fetches it.
    bool PrepareHome(const QString& home, bool storedLogin, int account = 0);
    static QString UserDataFolder(const QString& home);

    // What the world file says (tests/peers/demo/world.json).
    static QString WorldFile();
    static QString PackageFile();
    static QJsonObject World();
    // Of account 0 (the demo account) unless said.
    static QString Email(int account = 0);
    static QString Password(int account = 0);
    static QString RoomCode();
    // The demo account's join token for the demo room, which the room-server peer knows.
    static QString JoinToken();
    // Every secret the world hands out: the password, the sign-in, join and contact tokens,
    // the room's AES key and session key.
    static QStringList Secrets();

private:
    QProcess m_launcher;
    qint64 m_launcherPid = 0;
    QString m_state;
    QJsonObject m_demo;
    C_TBackendPeer m_backend;
    C_TRoomServerPeer m_rooms;
    QString m_error;
    bool m_deploymentSet = false;
};
