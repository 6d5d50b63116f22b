#include "client/cl_services_sockets.h"

#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/net_oob_reliable.h"
#include "server/sv_main.h"
#include "server/sv_net.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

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
    // Without a client connection only the acknowledgements of reliable messages and the
    // remote console are taken.
    if (RMsg_ReceiveAckPacket(from, msg))
        return true;
    return CL_ConnectionlessPacket(localClientNum, from, msg);
}

bool CL_ConnectionlessPacket(int localClientNum, netadr_t from, msg_t *msg)
{
    MSG_BeginReading(msg);
    if (msg->cursize < 4 || MSG_ReadLong(msg) != -1)
        return false;
    char line[1024];
    MSG_ReadStringLine(msg, line, sizeof(line));
    CmdArgs *args = Cmd_GetThreadArgs();
    if (!Cmd_HasFreeLevel(args))
        return false;
    Cmd_PushArgs(line);
    const bool rcon = Cmd_Argc() > 0 && !I_stricmp(Cmd_Argv(0), "rcon");
    if (rcon) {
        SV_WaitServer();
        SV_RemoteCommand(from);
    }
    Cmd_PopArgs();
    return rcon;
}

void CL_RebuildKeyBindings(int localClientNum)
{
    // The dedicated server loads no key bindings, so there is nothing to rebuild.
}
