#include "tcontactservertick.h"

#include "c_tcontactserver.h"

void RunContactServerTick()
{
    if (C_TContactServer* server = C_TContactServer::GetInstance()) server->Update();
    // Its update may have ended the connection.
    if (C_TContactServer* server = C_TContactServer::GetInstance()) server->SendPendingMessages();
}
