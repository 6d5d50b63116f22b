#include "client/cl_services_sockets.h"

#include "qcommon/com_localclients.h"
#include "qcommon/net_oob_reliable.h"
#include "universal/assertive.h"

static LocalClientState s_localClientStates[MAX_LOCAL_CLIENTS];

LocalClientState *CL_GetLocalClientState(int localClientNum)
{
    ASSERT_MSG((unsigned)(localClientNum) < (unsigned)(MAX_LOCAL_CLIENTS),
               "localClientNum doesn't index MAX_LOCAL_CLIENTS\n\t%i not in [0, %i)", localClientNum, MAX_LOCAL_CLIENTS);
    return &s_localClientStates[localClientNum];
}

ClientConnection *CL_GetLocalClientConnections()
{
    // The dedicated server never allocates local-client connections.
    return nullptr;
}

void CL_KeyEvent(int localClientNum, int key, int down, unsigned int time)
{
    // No key catcher or binding is up in the dedicated server: the key goes nowhere.
}

void CL_CharEvent(int localClientNum, int key)
{
    // No console field or chat line takes typed characters in the dedicated server.
}

bool CL_PacketEvent(int localClientNum, netadr_t from, msg_t *msg, int time, bool connectionlessOnly)
{
    // Without a client connection only the acknowledgements of reliable messages are taken.
    return RMsg_ReceiveAckPacket(from, msg);
}

void CL_RebuildKeyBindings(int localClientNum)
{
    // The dedicated server loads no key bindings, so there is nothing to rebuild.
}
