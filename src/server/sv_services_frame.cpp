#include "server/sv_services_frame.h"

#include <cstring>

#include "game/g_services_clientthink.h"
#include "qcommon/huffman.h"
#include "qcommon/net_chan.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_main.h"
#include "server/sv_query.h"
#include "server/sv_reliable.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"

enum : int {
    SVC_SERVERCOMMAND = 10,
    TRANSMIT_BUFFER_SIZE = 65536,
    MESSAGE_HEADER_BYTES = 4,
};

void SV_ClientThink(server_client_t *cl, user_cmd_t *cmd)
{
    cl->lastUsercmd = *cmd;
    if (cl->header.state == CS_ACTIVE)
        G_ClientThink(static_cast<int>(cl - svs.clients));
}

void SV_SendClientMessages()
{
    // No snapshot is built: a send pass goes on with the fragments of earlier messages and keeps
    // the traffic records.
    for (int i = 0; i < svs.clientCount; ++i) {
        server_client_t *cl = &svs.clients[i];
        if (cl->header.state >= CS_CONNECTED && cl->netchan.unsentFragments && !cl->netchan.unsentOnLoan)
            SV_SendNextFragment(cl, &cl->netchan);
    }
    SV_LogClientPings();
    SV_AccumulateRateStats(0);
}

void SV_WriteFinalSnapshot(server_client_t *cl)
{
}

void SV_ResetSnapshotStatistics()
{
}

void SV_SetupSvsHeader()
{
}

void SV_ReleaseSvsHeader()
{
}

void SV_WritePendingServerCommands(server_client_t *cl, msg_t *msg)
{
    for (int i = cl->reliableAcknowledge + 1; i <= cl->reliableSequence; ++i) {
        MSG_WriteByte(msg, SVC_SERVERCOMMAND);
        MSG_WriteLong(msg, i);
        MSG_WriteString(msg, SV_GetReliableCommandText(cl, i));
    }
    cl->reliableSent = cl->reliableSequence;
    if (cl->netchan.remoteAddress.type == NA_BOT)
        cl->reliableAcknowledge = cl->reliableSequence;
}

bool SV_SendNextFragment(server_client_t *cl, netchan_t *chan)
{
    return Netchan_TransmitNextFragment(chan);
}

void SV_TransmitClientMessage(msg_t *msg, server_client_t *cl, bool resendFragments)
{
    ASSERT(msg->cursize >= MESSAGE_HEADER_BYTES);
    static uint8_t s_compressed[TRANSMIT_BUFFER_SIZE];
    std::memcpy(s_compressed, msg->data, MESSAGE_HEADER_BYTES);
    const int compressed =
        MSG_WriteBitsCompress(cl->header.state == CS_ACTIVE, msg->data + MESSAGE_HEADER_BYTES,
                              msg->cursize - MESSAGE_HEADER_BYTES, s_compressed + MESSAGE_HEADER_BYTES,
                              TRANSMIT_BUFFER_SIZE - MESSAGE_HEADER_BYTES);
    Netchan_ReturnUnsentBuffer(&cl->netchan, msg->data);
    if (cl->dropReason) {
        SV_DropClientWithReason(cl, cl->dropReason, true);
        ASSERT(!cl->dropReason && cl->header.state == CS_ZOMBIE);
    }
    const int length = compressed + MESSAGE_HEADER_BYTES;
    client_snapshot_t *frame = &cl->frames[cl->netchan.outgoingSequence & svs.packetBackupMask];
    frame->messageSize = length;
    frame->messageSent = Sys_Milliseconds();
    frame->messageAcked = -1;
    Netchan_Transmit(&cl->netchan, length, s_compressed, resendFragments);
    // A large message goes out in one pass of its fragments at once.
    const int round = cl->netchan.fragmentRound;
    while (cl->netchan.unsentFragments && cl->header.state != CS_FREE &&
           (!resendFragments || cl->netchan.fragmentRound == round)) {
        if (!SV_SendNextFragment(cl, &cl->netchan))
            break;
    }
    cl->nextSnapshotTime = svs.time - 1;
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

bool SV_IsMigrationMessageWord(const char *word)
{
    return false;
}

void SV_HandleMigrationMessage(netadr_t from, msg_t *msg)
{
}

void SV_FX_ClearVisBlocker(game_entity_t *ent)
{
}
