// The host ends the match: round scores to the lobby, then the shutdown request.
#include "server/sv_hostquit.h"

#include "client_mp/party_members.h"
#include "demo/demo.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
#include "game/g_main.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_init.h"

// Hands one active player's score to its lobby member.
static void SV_SetLastRoundResults(int clientNum)
{
    const server_client_t *cl = &svs.clients[clientNum];
    const uint64_t xuid = svs.sessionXuids[clientNum];
    // A slot without a recorded xuid is looked up by its network address, so a zero xuid never
    // reaches the xuid search.
    const int member = xuid ? Party_FindMemberByXuid(xuid) : Party_FindMember(cl->netchan.remoteAddress);
    if (member < 0) {
        Com_PrintError(CON_CHANNEL_SERVER, "Unable to set last round results for client num: %i\n", clientNum);
        return;
    }
    PartyHost_SetRoundScores(member, G_GetClientScore(clientNum), G_GetClientBlankStat(clientNum));
}

void SV_HostQuitMatch()
{
    if (Demo_IsRecording())
        Demo_Stop(0);
    const bool online = Com_SessionMode_IsOnlineGame();
    if (online) {
        const int maxClients = SV_MaxClients();
        // Both bounds count: the client limit is a dvar that can change on its own, while
        // svs.clients holds just svs.clientCount slots.
        for (int i = 0; i < maxClients && i < svs.clientCount; ++i) {
            if (svs.clients[i].header.state == CS_ACTIVE)
                SV_SetLastRoundResults(i);
        }
    }
    sv.killServer = true;
    // The whole && expression is the condition. An online match whose game lobby is not in the
    // party gives "hostquit", a text SV_FinalMessage singles out for an extra reliable message;
    // all else gives "EXE_MATCHENDED".
    sv.killReason = online && !Party_IsGameLobbyInParty() ? "hostquit" : "EXE_MATCHENDED";
}
