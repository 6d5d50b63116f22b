#include "server/sv_services_frame.h"

#include <cstdarg>
#include <cstdio>

#include <algorithm>
#include <cstring>

#include "game/g_services_clientthink.h"
#include "server/sv_main.h"
#include "universal/q_shared.h"

enum : int {
    SERVER_COMMAND_TEXT_SIZE = 65536,
    HEARTBEAT_NOW = -9999999,
};

static char s_serverCommandText[SERVER_COMMAND_TEXT_SIZE];

// Queues the text as it is in the client's ring of reliable commands (the queue's replacement,
// culling and overflow rules come with the reliable commands).
static void SV_AddServerCommand(server_client_t *cl, svscmdType_t type, const char *text)
{
    ++cl->reliableSequence;
    reliableCommandInfo_t *info = &cl->reliableCommandInfo[cl->reliableSequence & (MAX_RELIABLE_COMMANDS - 1)];
    const int length = std::min(static_cast<int>(std::strlen(text)), RELIABLE_COMMAND_BUFFER_SIZE - 1);
    if (cl->reliableCommandBufferPos + length >= RELIABLE_COMMAND_BUFFER_SIZE)
        cl->reliableCommandBufferPos = 0;
    info->cmd = cl->reliableCommandBuffer + cl->reliableCommandBufferPos;
    std::memcpy(info->cmd, text, length);
    info->cmd[length] = 0;
    cl->reliableCommandBufferPos += length + 1;
    info->time = SV_GetServerTime();
    info->type = type;
}

void SV_SendServerCommand(server_client_t *cl, svscmdType_t type, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(s_serverCommandText, sizeof(s_serverCommandText), format, ap);
    va_end(ap);
    if (cl) {
        SV_AddServerCommand(cl, type, s_serverCommandText);
        return;
    }
    for (int i = 0; i < svs.clientCount; ++i) {
        server_client_t *client = &svs.clients[i];
        if (client->header.state >= CS_CLIENTLOADING)
            SV_AddServerCommand(client, type, s_serverCommandText);
    }
}

void SV_DropClientWithReason(server_client_t *cl, const char *reason, bool tellThem)
{
    // The slot stays blocked as a zombie until the time-out sweep frees it.
    if (cl->header.state == CS_FREE || cl->header.state == CS_ZOMBIE)
        return;
    if (!cl->dropReason)
        cl->dropReason = reason;
    cl->header.state = cl->header.state == CS_RECONNECTING ? CS_FREE : CS_ZOMBIE;
    cl->lastPacketTime = svs.time;
}

void SV_RemoveClientFromSession(server_client_t *cl, const char *reason)
{
}

void SV_SendDisconnect(server_client_t *cl, const char *reason)
{
}

void SV_FreeClients()
{
}

void SV_ClientThink(server_client_t *cl, user_cmd_t *cmd)
{
    cl->lastUsercmd = *cmd;
    if (cl->header.state == CS_ACTIVE)
        G_ClientThink(static_cast<int>(cl - svs.clients));
}

void SV_ReconnectTestClient(server_client_t *cl)
{
}

void SV_SendClientMessages()
{
}

void SV_WriteFinalSnapshot(server_client_t *cl)
{
}

void SV_ResetSnapshotStatistics()
{
}

bool SV_IsMigrating()
{
    // A dedicated server never hands its match over.
    return false;
}

void SV_MigrationInit()
{
}

void SV_MigrationReset()
{
}

void SV_MigrationFrame()
{
}

void SV_MigrationEnd()
{
}

void SV_ConnectionLogInit()
{
}

void SV_ConnectionLogSample(int clientNum, uint64_t xuid, int ping, int pingMin, int pingMax, int unacked)
{
}

void SV_ConnectionLogFlush()
{
}

void SV_PerfCounterAdd(int type, int value)
{
}

void SV_AutoShutdownInit()
{
}

void SV_ForceHeartbeat()
{
    svs.nextHeartbeatTime = HEARTBEAT_NOW;
}

void SV_FX_ClearVisBlocker(game_entity_t *ent)
{
}
