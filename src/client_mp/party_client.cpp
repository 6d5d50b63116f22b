#include "client_mp/party_client.h"

#include "client_mp/party_demo.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/cl_connect_host.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/net_oob.h"
#include "demo/demo_lobby.h"

#include "live/live_base.h"
#include "live/live_session.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

bool PartyProber_HandleMessage(const char *, netadr_t, msg_t *)
{
    return false;
}

namespace {

const char *const PARTY_WORD_GO = "go";

// "go <session id> <on dedicated>": the session id is the decimal value of its eight bytes.
bool Party_ParseGo(SessionInfo *host, bool *dedicated)
{
    if (Cmd_Argc() != 3)
        return false;
    const char *idText = Cmd_Argv(1);
    const char *dedicatedText = Cmd_Argv(2);
    if (!*idText || std::strlen(idText) > 20 || std::strspn(idText, "0123456789") != std::strlen(idText))
        return false;
    if (std::strcmp(dedicatedText, "0") && std::strcmp(dedicatedText, "1"))
        return false;
    errno = 0;
    const unsigned long long id = std::strtoull(idText, nullptr, 10);
    if (errno == ERANGE)
        return false;
    *host = {};
    const uint64_t value = id;
    std::memcpy(host->sessionID.ab, &value, sizeof(host->sessionID.ab));
    *dedicated = dedicatedText[0] == '1';
    return true;
}

// The host started the lobby's game: its member connects to the host's game port, from which
// the lobby's words come.
bool Party_HandleGo(PartyData *party, const char *word, netadr_t from)
{
    char expected[PARTY_WORD_SIZE];
    Party_PrefixedWord(party, PARTY_WORD_GO, expected, sizeof(expected));
    if (I_stricmp(word, expected))
        return false;
    // Only the host of a lobby this machine joined starts its game; the other lobby may be it.
    if (Party_AreWeHost(party) || !Party_IsFromHost(party, from))
        return false;
    SessionInfo host;
    bool dedicated = false;
    if (!Party_ParseGo(&host, &dedicated)) {
        Com_Printf(CON_CHANNEL_NETWORK, "Ignoring a malformed go from %s\n", NET_AdrToString(from));
        return true;
    }
    // The connection checks where the game is played; a refused one leaves the lobby as it was.
    const bool wasConnectingToDedicated = party->connectingToDedicated;
    party->connectingToDedicated = dedicated;
    if (CL_ConnectToHost(party->controllerIndex, &host, from, ""))
        party->gameStarting = true;
    else
        party->connectingToDedicated = wasConnectingToDedicated;
    return true;
}

} // namespace

bool Party_HandleOOBMessage(PartyData *party, const char *word, int controllerIndex, netadr_t from, msg_t *msg)
{
    return Demo_HandlePartyMessage(party, word, controllerIndex, from, msg) ||
           Lobby_HandleDemoMessage(party, word, from) || Party_HandleGo(party, word, from);
}

void PartyMigrate_HandleBulletin(int, netadr_t, msg_t *)
{
}

void PartyMigrate_RequestFindBestHost(PartyData *)
{
}

void Party_Sleep(PartyData *party)
{
    party->asleep = true;
}

void Party_Awake(PartyData *party, int controllerIndex)
{
    party->asleep = false;
    party->controllerIndex = controllerIndex;
}

void Party_StopParty(PartyData *party, bool keepTogether)
{
    party->active = false;
    party->inParty = false;
    party->areWeHost = false;
    party->hostAddress = {};
    if (!keepTogether) {
        for (PartyMember &member : party->members)
            member = {};
    }
    // An invitation was into the lobby: once it stops, a later connection is no invited one.
    if (party == &g_lobbyData) {
        for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum)
            CL_LocalClient_ClearFlags(localClientNum, LCF_INVITED);
    }
}

void PartyProber_Clear()
{
}

int Party_GetLobbySessionFlags()
{
    // The flags per game mode belong to the lobby's member side, which is not specified.
    return 0;
}

bool PartyHost_Start(PartyData *party, int controllerIndex, int sessionFlags, int privateSlots, int publicSlots,
                     int flags)
{
    Com_Printf(CON_CHANNEL_NETWORK, "Party start @ %ims\n", Sys_Milliseconds());
    party->active = true;
    party->inParty = true;
    party->areWeHost = true;
    party->controllerIndex = controllerIndex;
    party->sessionFlags = sessionFlags;
    party->privateSlots = privateSlots;
    party->publicSlots = publicSlots;
    party->hostFlags = flags;
    return true;
}

bool Playlist_IsLeaguePlaylist(int)
{
    return false;
}

void Party_LeaveForController(PartyData *, int)
{
}

void Party_GetErrorLeaveFlags(bool *first, bool *second)
{
    *first = false;
    *second = false;
}

void PartyProber_Reset()
{
}

void MigrateClient_Reset()
{
}

void Party_UpdateLeagueTeamEmblem(int, uint64_t)
{
}

const char *Party_GetStatusText(const PartyData *, int *count)
{
    *count = 0;
    return "";
}

bool PartyMigrate_IsEligibleHost(const PartyData *party, int)
{
    return party && party->session && party->session->dyn.sessionHandle;
}

int Party_FindLocalPlayerMember(const PartyData *party, int controllerIndex)
{
    if (!Live_IsSignedIn(controllerIndex))
        return -1;
    return Party_FindMemberInPartyByXuid(party, Live_GetXuid(controllerIndex));
}

int Party_GetMaxPlayers(const PartyData *party)
{
    return party->maxPlayers > 0 && party->maxPlayers < PARTY_MAX_MEMBERS ? party->maxPlayers : PARTY_MAX_MEMBERS;
}

bool PartyHost_AddLocalPlayer(PartyData *party, int controllerIndex)
{
    const int memberIndex = Party_FindLocalPlayerMember(party, controllerIndex);
    if (memberIndex < 0)
        return false;
    PartyMember &member = party->members[memberIndex];
    member.status = PARTY_MEMBER_PRESENT;
    I_strlcpy(member.name, Live_GetAccountName(controllerIndex), sizeof(member.name));
    member.localNetworkId = Com_ControllerIndex_GetNetworkID(controllerIndex);
    return true;
}

void PartyHost_RemoveMember(PartyData *party, int memberIndex)
{
    if (memberIndex >= 0 && memberIndex < PARTY_MAX_MEMBERS)
        party->members[memberIndex] = {};
}

void PartyHost_SendState(PartyData *)
{
    Com_Printf(CON_CHANNEL_NETWORK, "PartyState changed at time %i\n", Sys_Milliseconds());
}

// The members' slots are not specified beyond the member table, which has no sides to swap.
void PartyHost_SwitchLobbies(PartyData *)
{
}

bool PartyHost_StartGame(PartyData *party)
{
    if (!Party_AreWeHost(party)) {
        Com_Printf(CON_CHANNEL_NETWORK, "xpartygo failed: we are not the host\n");
        return false;
    }
    party->gameStarting = true;
    PartyHost_SendState(party);
    // The game is this machine's: its members connect to it, to the server when one runs here.
    const SessionData *session = party->session ? party->session : &g_serverSession;
    uint64_t id = 0;
    std::memcpy(&id, session->dyn.sessionID.ab, sizeof(id));
    char go[PARTY_WORD_SIZE];
    std::snprintf(go, sizeof(go), "%s %" PRIu64 " %i", PARTY_WORD_GO, id, Com_IsServerRunning() ? 1 : 0);
    Party_SendToMembers(party, "xpartygo", go);
    return true;
}

// The member's proposal travels in a lobby word that is not specified; nothing is sent.
void PartyClient_ProposeNewGamestate(PartyData *)
{
}

void PartyClient_Leave(PartyData *party, int controllerIndex)
{
    PartyHost_RemoveMember(party, Party_FindLocalPlayerMember(party, controllerIndex));
}
