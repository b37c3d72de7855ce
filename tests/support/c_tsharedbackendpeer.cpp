/*
 * Keeps one back-end peer in file-level state, created on first use, so that cases reset it
 * instead of restarting it. Both resets need a successful StartSuite first, and the host-pool form
 * builds on the plain one.
 */
#include "c_tsharedbackendpeer.h"

#include "tapihostpool.h"
#include "tcontrollerreset.h"

namespace {
C_TBackendPeer* s_peer = nullptr;
bool s_running = false;
QString s_error;
}  // namespace

void C_TSharedBackendPeer::StartSuite()
{
    if (s_running) return;
    s_running = Peer().Start();
    s_error = s_running ? QString() : Peer().ErrorText();
    if (s_running) TestSupport::KeepFolder(Peer().Folder());
}

void C_TSharedBackendPeer::EndSuite()
{
    // The destructor ends the process and puts the test deployment back.
    delete s_peer;
    // Cleared so that the next Peer() call creates a new object instead of returning the deleted
    // one.
    s_peer = nullptr;
    s_running = false;
}

C_TBackendPeer& C_TSharedBackendPeer::Peer()
{
    if (!s_peer) s_peer = new C_TBackendPeer;
    return *s_peer;
}

bool C_TSharedBackendPeer::Reset()
{
    if (!s_running) {
        // A failed start has already left its own reason, which is kept; this text covers a suite
        // never started.
        if (s_error.isEmpty()) s_error = QStringLiteral("the shared back end was not started");
        return false;
    }
    C_TBackendPeer& peer = Peer();
    // The first step that fails skips the rest.
    if (!peer.Reset() || !peer.ResetWorld() || !peer.SetAnswerDelay(0)) {
        s_error = QStringLiteral("the shared back end did not reset");
        return false;
    }
    return true;
}

bool C_TSharedBackendPeer::ResetAsApiHost()
{
    if (!Reset()) return false;
    C_TBackendPeer& peer = Peer();
    if (peer.UseDeploymentCopy().isEmpty()) {
        s_error = QStringLiteral("the deployment copy could not be written");
        return false;
    }
    ResetApiHostsToDefaults();
    if (!SetApiHosts({peer.Host()})) {
        s_error = QStringLiteral("the host pool refused ") + peer.Host();
        return false;
    }
    return true;
}

QString C_TSharedBackendPeer::ErrorText()
{
    return s_error;
}
