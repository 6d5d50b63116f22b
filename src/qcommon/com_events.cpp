/*
 * Feeds queued system events and network packets to the client and the server. Com_EventLoop hands
 * out events until the queue is empty and then lets Com_ClientPacketEvent drain the client's
 * packet sources; Com_ServerPacketEvent does the same for the server. Whether a server runs
 * decides which of the two reads the network, and both reuse one large buffer that is reset before
 * each read.
 */
#include "qcommon/com_dvars.h"
#include "client/cl_keyevents.h"
#include "client/cl_packets.h"
#include "client/client.h"
#include "qcommon/com_events.h"

#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "qcommon/com_utils.h"
#include "qcommon/netadr.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg.h"
#include "qcommon/net_oob.h"
#include "server/sv_net.h"
#include "universal/com_filters.h"
#include "universal/com_largelocal.h"
#include "universal/com_memory.h"
#include "win32/win_critsect.h"
#include "win32/win_net.h"

// Z_Malloc and Z_Free must be given the same kind, so both use this constant.
static constexpr int EVENT_MEMORY_KIND = 12;
static constexpr int PACKET_BUFFER_SIZE = 65536;

sysEvent_t Com_GetEvent()
{
    return Sys_GetEvent();
}

// For data that travels in an event's evPtr. Com_EventLoop frees it for SE_CONSOLE events only.
void *Com_AllocEvent(int size)
{
    return Z_Malloc(size, "Com_AllocEvent", EVENT_MEMORY_KIND);
}

void Com_EventLoop()
{
    const PixNamedEventScope profile("Com_EventLoop");
    // Console text goes to the primary client until a key event is seen; after that, client 0 gets
    // it for the rest of this call.
    int commandTarget = Com_LocalClients_GetPrimaryOrFirst();
    for (;;) {
        const sysEvent_t ev = Com_GetEvent();
        switch (ev.evType) {
        case SE_NONE:
            Com_ClientPacketEvent();
            return;
        case SE_KEY:
            CL_KeyEvent(0, ev.evValue, ev.evValue2, ev.evTime);
            commandTarget = 0;
            break;
        case SE_CHAR:
            CL_CharEvent(0, ev.evValue);
            break;
        case SE_CONSOLE:
            Cbuf_AddText(commandTarget, static_cast<const char *>(ev.evPtr));
            Z_Free(ev.evPtr, EVENT_MEMORY_KIND);
            // Ends the command, so that the text of the next console event does not run on from
            // it.
            Cbuf_AddText(commandTarget, "\n");
            break;
        default:
            // The literal is split because a hex escape takes in every hex digit that follows, and
            // the C of the name is one.
            Com_Error(ERR_FATAL, "\x15" "Com_EventLoop: bad event type %i", ev.evType);
        }
    }
}

// Every read starts over on the whole buffer: a datagram read leaves the message's data
// pointer past its header.
static void Com_ResetPacketMessage(msg_t *msg, void *buffer)
{
    MSG_Init(msg, static_cast<uint8_t *>(buffer), PACKET_BUFFER_SIZE);
}

void Com_ClientPacketEvent()
{
    const PixNamedEventScope profile("Com_ClientPacketEvent");
    LargeLocal buffer(PACKET_BUFFER_SIZE);
    msg_t msg;
    netadr_t from;

    // Handle loopback messages
    if (Com_LocalClient_IsBeingUsed(0)) {
        const netsrc_t netID = Com_LocalClient_GetNetworkID(0);
        // Read once before the loop, so all loopback packets of this pass are handled under the
        // same setting.
        const bool connectionlessOnly = CL_GetLocalClientConnections() == nullptr;
        for (;;) {
            Com_ResetPacketMessage(&msg, buffer.GetBuf());
            if (!NET_GetLoopPacket(netID, &from, &msg))
                break;
            CL_PacketEvent(0, from, &msg, Sys_Milliseconds(), connectionlessOnly);
        }
    }

    // Handle deferred connectionless
    const int primary = Com_LocalClients_GetPrimaryOrFirst();
    for (;;) {
        Com_ResetPacketMessage(&msg, buffer.GetBuf());
        if (!NET_GetDeferredClientPacket(&from, &msg))
            break;
        CL_PacketEvent(primary, from, &msg, Sys_Milliseconds(), false);
    }

    // With a server running, the sockets are left to Com_ServerPacketEvent; loopback and deferred
    // packets above are read either way.
    if (!Com_IsServerRunning()) {
        for (;;) {
            Com_ResetPacketMessage(&msg, buffer.GetBuf());
            if (!NET_GetClientPacket(&from, &msg))
                break;
            CL_PacketEvent(primary, from, &msg, Sys_Milliseconds(), false);
        }
        for (;;) {
            Com_ResetPacketMessage(&msg, buffer.GetBuf());
            if (!NET_GetPacket(&from, &msg))
                break;
            CL_PacketEvent(primary, from, &msg, Sys_Milliseconds(), false);
        }
        NET_CheckSocketPoolTimeouts();
    }
}

void Com_ServerPacketEvent()
{
    LargeLocal buffer(PACKET_BUFFER_SIZE);
    msg_t msg;
    netadr_t from;

    if (Com_IsServerRunning()) {
        for (;;) {
            Com_ResetPacketMessage(&msg, buffer.GetBuf());
            if (!NET_GetServerPacket(&from, &msg))
                break;
            SV_HandlePacket(from, &msg);
        }
    }
    // The queue is emptied even without a server, or old packets would wait there for the next
    // one. The state is checked again for each packet, since handling one may change it.
    for (;;) {
        Com_ResetPacketMessage(&msg, buffer.GetBuf());
        if (!NET_GetLoopPacket(NS_SERVER, &from, &msg))
            break;
        // Loopback packets that arrive while no server runs are dropped.
        if (Com_IsServerRunning())
            SV_HandlePacket(from, &msg);
    }
}
