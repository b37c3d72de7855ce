#pragma once
// One fake back end for all the cases of a file: the fixture's SetUpTestSuite starts it, its
// TearDownTestSuite ends it, and each case's SetUp has it answer as a fresh peer would (no
// record, script, stall or answer delay; the world as it started). A case that stops the peer,
// starts it with another world or needs its first connection keeps a peer of its own.
#include "c_tbackendpeer.h"

#include <QString>

class C_TSharedBackendPeer
{
public:
    // Starts the peer when none runs. Its folder is kept from the HOME a case's end restores.
    static void StartSuite();
    static void EndSuite();
    // The suite's peer (not running when StartSuite failed: Reset says so).
    static C_TBackendPeer& Peer();
    // The peer as a fresh one. False with ErrorText().
    static bool Reset();
    // Reset, then a deployment copy that trusts the peer and the host pool holding it alone,
    // as C_TBackendPeer::StartAsApiHost leaves them. False with ErrorText().
    static bool ResetAsApiHost();
    static QString ErrorText();
};
