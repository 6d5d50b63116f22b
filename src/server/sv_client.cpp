// Challenges and connection: "getinfo", "getchallenge", "connect" with its checks and choice of a
// slot, the slot's initialisation, migrated players taking their slot back, and bots.
#include "server/sv_client.h"

#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Nimbrel/bdCore/bdUtilities.h"
#include "client_mp/party_members.h"
#include "clientscript/scr_variable.h"
#include "ddl/livestats.h"
#include "demo/demo.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
#include "game/g_avoid.h"
#include "game/g_bot.h"
#include "game/g_client.h"
#include "game/g_dobj.h"
#include "game/g_main.h"
#include "game/g_local.h"
#include "qcommon/netadr.h"
#include "bgame/bg_user_cmd.h"
#include "game/g_svcmds.h"
#include "live/live_steam.h"
#include "live/live_players.h"
#include "live/live_session.h"
#include "qcommon/cmd.h"
#include "qcommon/com_buildinfo.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "qcommon/net_fields.h"
#include "qcommon/net_oob.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "server/sv_net.h"
#include "server/sv_query.h"
#include "server/sv_client_msg.h"
#include "server/sv_stats.h"
#include "server/sv_client_msg.h"
#include "server/sv_send.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_migration.h"
#include "server/sv_snapshot.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"
#include "win32/win_identity.h"
#include "win32/win_net_addr.h"
#include "universal/com_zero_pages.h"

// Answers "getinfo" and "getchallenge", and turns a "connect" into an occupied slot of
// svs.clients. SV_DirectConnect reads the user info into a ConnectRequest, runs the checks, lets a
// chain of choosers pick the slot, wipes and sets it up, asks the game, and marks it connected
// last. A remote sender must first hold a record in svs.challenges, made by SV_GetChallenge. Bots
// take the same road with a made-up user info and address, while migrated players keep their slot
// and script id. svs.time is the clock for pings, reconnect limits and record ages.
enum : int {
    SESSIONMODE_SYSTEMLINK_BIT = 1,
    INFO_RESPONSE_SIZE = 2048,
    // Two characters for each address byte and one for the closing zero, so 36 bytes would need
    // 73.
    BOT_ADDRESS_TEXT_SIZE = XNADDR_SIZE * 2 + 1,
    TEST_CLIENT_CONNECT_SIZE = 1024,
};

// Given to each bot alike, so bots are told apart by their port and not by this id.
static constexpr uint64_t TEST_CLIENT_XUID = 0xFFFFFFFFFFFFFF00ull;
// Raised before each bot joins and used both as its address port and as its qport. It wraps from
// 65535 to 0, which a bot may have because SV_CheckConnectQport lets bots through without a qport.
static uint16_t s_botPort;

// The pointer must point into svs.clients. The index it yields also addresses svs.sessionXuids,
// the game's client state and the entity.
static int SV_ClientNum(const server_client_t *cl)
{
    return static_cast<int>(cl - svs.clients);
}

static void SV_Reply(netadr_t to, const char *text)
{
    NET_OutOfBandPrint(NS_SERVER, to, text);
}

// Challenges

void SV_GetChallenge(netadr_t from)
{
    // Until the host is ready the asker gets no answer, only the console a warning, so the asker
    // has to ask again.
    if (!HostDelegate_IsReady()) {
        Com_PrintWarning(CON_CHANNEL_SERVER, "%s: Not sending challengereponse to %s, waiting on host delegation\n",
                         "SV_GetChallenge", NET_AdrToString(from));
        return;
    }
    // One walk does two jobs: it looks for a record to reuse and remembers the one with the
    // smallest firstTime as the one to overwrite. With first times 500, 0 and 300 the second is
    // overwritten, so unused records go before used ones.
    connect_challenge_t *found = nullptr;
    connect_challenge_t *oldest = &svs.challenges[0];
    for (connect_challenge_t &challenge : svs.challenges) {
        // An address that asks again gets the same number back, unless a connect has already used
        // that record; then a new one is made.
        if (!challenge.connected && NET_CompareAdr(challenge.adr, from)) {
            found = &challenge;
            break;
        }
        if (challenge.firstTime < oldest->firstTime)
            oldest = &challenge;
    }
    if (!found) {
        found = oldest;
        found->adr = from;
        found->challenge = (G_Random() << 16) ^ G_Random() ^ svs.time;
        found->createTime = svs.time;
        // Zero means not measured yet; SV_CheckRemoteConnect fills it in at the first connect.
        found->ping = 0;
        // At least 1, so that a record made at time 0 does not look like an unused one, whose
        // firstTime is zero.
        found->firstTime = svs.time > 0 ? svs.time : 1;
        found->connected = 0;
    }
    // Set on a repeated request too, so the ping counts from the latest reply: a reply at 10000
    // and a connect at 10080 give 80.
    found->lastReplyTime = svs.time;
    SV_Reply(from, va("challengeResponse %i", found->challenge));
}

connect_challenge_t *SV_ChallengeOfAddress(netadr_t adr)
{
    // An unused record is zero, which reads as a bot address: a local address would find one.
    if (NET_IsLocalAddress(adr))
        return nullptr;
    // The address alone decides here and the first match wins; SV_FindChallenge compares the
    // number as well.
    for (connect_challenge_t &challenge : svs.challenges) {
        if (NET_CompareAdr(challenge.adr, adr))
            return &challenge;
    }
    return nullptr;
}

// Getinfo

static void SV_SetInfoKeyIfSet(char *info, const char *key, int value)
{
    // Zero leaves the key out, so whoever reads the info must take a missing key as zero.
    if (value)
        SV_SetInfoValueForKeyCut(info, key, va("%i", value));
}

// The session key and id go only to a lobby member or on a system link.
static void SV_AddSessionKeys(char *info, netadr_t from)
{
    const bool trusted = Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK) || Party_FindMember(from) >= 0;
    if (trusted) {
        XNKID id = {};
        XNKEY key = {};
        Session_GetKeys(&id, &key);
        char text[bdBase64::encodedSize(XNKEY_SIZE)];
        bdBase64::encode(key.ab, XNKEY_SIZE, text);
        SV_SetInfoValueForKeyCut(info, "seckey", text);
        // The buffer is sized for the key and used again for the id, which therefore must not be
        // longer than the key.
        bdBase64::encode(id.ab, XNKID_SIZE, text);
        SV_SetInfoValueForKeyCut(info, "secid", text);
    }
    // Starts as zero bytes, so "hostaddr" is still sent when there is no local address.
    XNADDR host = {};
    if (const XNADDR *local = NET_GetLocalXNAddr(false))
        host = *local;
    char hostText[bdBase64::encodedSize(XNADDR_SIZE)];
    bdBase64::encode(host.addrBuff, XNADDR_SIZE, hostText);
    SV_SetInfoValueForKeyCut(info, "hostaddr", hostText);
}

// Gathers the answer in one info string and sends it as a single packet. The asker's own challenge
// text goes back unchanged, so that it can match the answer to its question.
void SV_InfoResponse(netadr_t from, const char *challengeText, const char *hostName, const char *mapName,
                     const char *gameType, int connectedCount)
{
    char info[MAX_INFO_STRING] = "";
    SV_SetInfoValueForKeyCut(info, "challenge", challengeText);
    SV_SetInfoValueForKeyCut(info, "netfieldchk", va("%u", MSG_GetNetFieldChecksum()));
    SV_SetInfoValueForKeyCut(info, "protocol", va("%i", PROTOCOL_VERSION));
    SV_SetInfoValueForKeyCut(info, "sessionmode", Com_SessionMode_IsZombiesGame() ? "1" : "0");
    SV_SetInfoValueForKeyCut(info, "hostname", hostName);
    SV_SetInfoValueForKeyCut(info, "mapname", mapName);
    SV_SetInfoValueForKeyCut(info, "isInGame", Com_IsServerRunning() ? "1" : "0");
    SV_SetInfoKeyIfSet(info, "clients", connectedCount);
    const int partyMax = SV_DvarIntByName("party_maxplayers");
    if (partyMax > 0)
        SV_SetInfoValueForKeyCut(info, "com_maxclients", va("%i", partyMax));
    SV_SetInfoValueForKeyCut(info, "gametype", gameType);
    // The server counts as pure when the dvar says so or when there are loaded checksums to show.
    if (Dvar_GetBool(sv_pure) || FS_LoadedXqdPureChecksums()[0])
        SV_SetInfoValueForKeyCut(info, "pure", "1");
    SV_SetInfoKeyIfSet(info, "minPing", SV_DvarIntByName("sv_minPing"));
    SV_SetInfoKeyIfSet(info, "maxPing", SV_DvarIntByName("sv_maxPing"));
    if (SV_DvarTextByName("fs_game")[0])
        SV_SetInfoValueForKeyCut(info, "game", SV_DvarTextByName("fs_game"));
    SV_SetInfoKeyIfSet(info, "sv_allowAnonymous", SV_DvarIntByName("sv_allowAnonymous"));
    SV_SetInfoKeyIfSet(info, "con_disabled", SV_DvarIntByName("sv_disableClientConsole"));
    // Tells that a password is needed, not what it is.
    if (SV_DvarTextByName("g_password")[0])
        SV_SetInfoValueForKeyCut(info, "pswrd", "1");
    SV_SetInfoKeyIfSet(info, "ff", SV_DvarIntByName("scr_team_fftype"));
    SV_SetInfoKeyIfSet(info, "kc", SV_DvarIntByName("scr_killcam"));
    SV_SetInfoValueForKeyCut(info, "hw", "2");
    SV_SetInfoValueForKeyCut(info, "mod", SV_IsModded() ? "1" : "0");
    SV_SetInfoValueForKeyCut(info, "voice", SV_DvarIntByName("sv_voice") ? "1" : "0");
    SV_AddSessionKeys(info, from);
    char reply[INFO_RESPONSE_SIZE];
    I_snprintf(reply, sizeof(reply), "infoResponse\n%s", info);
    SV_Reply(from, reply);
}

int SV_CountConnectedClients()
{
    int count = 0;
    // Runs to svs.clientCount, so a count of zero reads no slot. The states are compared by order:
    // CS_CONNECTED and those above it count.
    for (int i = 0; i < svs.clientCount; ++i)
        count += svs.clients[i].header.state >= CS_CONNECTED ? 1 : 0;
    return count;
}

void SV_GetInfo(netadr_t from)
{
    // In other session modes the query gets no answer at all.
    if (!Com_SessionMode_IsOnlineGame() && !Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK))
        return;
    SV_InfoResponse(from, SV_Cmd_Argv(1), Dvar_GetString(sv_hostname), Dvar_GetString(sv_mapname),
                    Dvar_GetString(sv_gametype), SV_CountConnectedClients());
}

// Connect

namespace {
// What one "connect" asks for. It must start zeroed: ping, guid and challengeRecord are filled by
// SV_CheckRemoteConnect alone and stay zero for a local sender or a bot.
struct ConnectRequest {
    netadr_t from;
    char userinfo[MAX_INFO_STRING];
    int migrating;
    int challenge;
    // Zero means no id was given; the session lookup is then skipped.
    uint64_t xuid;
    int qport;
    int ping;
    int guid;
    // Null for local senders, so it has to be tested before use.
    connect_challenge_t *challengeRecord;
    bool local;
};
} // namespace

static void SV_RejectDifferentVersion(netadr_t from)
{
    SV_Reply(from, va("error\nEXE_SERVER_IS_DIFFERENT_VER\x15%s\n", Com_GetBuildName()));
}

// Steps of the request that a client of another build or mode fails.
static bool SV_CheckConnectVersion(const ConnectRequest &request)
{
    // Comes before the user info is looked at, so a sender is told of the migration and not of a
    // version difference.
    if (SV_IsMigrating()) {
        SV_Reply(request.from, "error\nEXE_MIGRATION_IN_PROGRESS");
        Com_DPrintf(CON_CHANNEL_SERVER, "    rejected connect: host migration in progress\n");
        return false;
    }
    // A text without digits reads as 0, so a request that leaves the protocol out fails the
    // comparison like one with a wrong number.
    const int protocol = std::atoi(Info_ValueForKey(request.userinfo, "protocol"));
    if (protocol != PROTOCOL_VERSION) {
        SV_RejectDifferentVersion(request.from);
        Com_DPrintf(CON_CHANNEL_SERVER, "    rejected connect from protocol version %i (should be %i)\n", protocol,
                    PROTOCOL_VERSION);
        return false;
    }
    // The checksum uses all 32 bits unsigned. A value such as 3000000000 does not fit the int that
    // atoi returns, hence strtoul.
    const uint32_t netfields =
        static_cast<uint32_t>(std::strtoul(Info_ValueForKey(request.userinfo, "netfieldchk"), nullptr, 10));
    if (netfields != MSG_GetNetFieldChecksum()) {
        SV_RejectDifferentVersion(request.from);
        Com_DPrintf(CON_CHANNEL_SERVER,
                    "    rejected connect from client with different netfields: crc %u (should be %u)\n", netfields,
                    MSG_GetNetFieldChecksum());
        return false;
    }
    const bool clientZombies = std::atoi(Info_ValueForKey(request.userinfo, "sessionmode")) != 0;
    if (clientZombies && clientZombies != Com_SessionMode_IsZombiesGame()) {
        SV_RejectDifferentVersion(request.from);
        Com_DPrintf(CON_CHANNEL_SERVER,
                    "    rejected connect from client with different sessionmode: zombies was %s should have been %s\n",
                    clientZombies ? "true" : "false", Com_SessionMode_IsZombiesGame() ? "true" : "false");
        return false;
    }
    return true;
}

// A channel needs a port number on the PC road; bots have none.
static bool SV_CheckConnectQport(const ConnectRequest &request)
{
    // The qport was already cut to 16 bits, so 65536 arrives here as 0 and is refused like a
    // missing one. The sender gets no reply, only the console a line.
    if (request.from.type == NA_BOT || Com_IsXenonClientPlatform() || request.qport != 0)
        return true;
    Com_DPrintf(CON_CHANNEL_SERVER, "    rejected connect from %s: no qport\n", NET_AdrToString(request.from));
    return false;
}

static bool SV_IsSameConnection(const server_client_t *cl, netadr_t from, int qport)
{
    // The base address must match, and then either the qport or the port. A router may give a
    // client a new port between packets, and the qport still identifies it.
    return NET_CompareBaseAdr(from, cl->netchan.remoteAddress) &&
           (cl->netchan.qport == qport || cl->netchan.remoteAddress.port == from.port);
}

static bool SV_IsReconnectTooSoon(const ConnectRequest &request)
{
    // The dvar is in seconds and svs.time in milliseconds: a limit of 3 becomes 3000.
    const int limit = SV_DvarIntByName("sv_reconnectlimit") * 1000;
    for (int i = 0; i < SV_MaxClients(); ++i) {
        const server_client_t *cl = &svs.clients[i];
        // The slot's state is not looked at, so a slot the player has left still counts while it
        // holds the address and time. The first match decides and later slots are not compared.
        if (!SV_IsSameConnection(cl, request.from, request.qport))
            continue;
        if (svs.time - cl->lastConnectTime < limit) {
            Com_DPrintf(CON_CHANNEL_SERVER, "%s:reconnect rejected : too soon\n", NET_AdrToString(request.from));
            return true;
        }
        return false;
    }
    return false;
}

static connect_challenge_t *SV_FindChallenge(netadr_t from, int challengeValue)
{
    for (connect_challenge_t &challenge : svs.challenges) {
        // Both must fit: a number handed to one address is of no use from another.
        if (NET_CompareAdr(challenge.adr, from) && challenge.challenge == challengeValue)
            return &challenge;
    }
    return nullptr;
}

// The checks a remote sender passes: the IP filter, its challenge, the password and the ping
// limits. A reject after the challenge check still uses the challenge up.
static bool SV_CheckRemoteConnect(ConnectRequest &request)
{
    if (G_FilterAddress(request.from.ip)) {
        SV_Reply(request.from, "error\nEXE_PLAYERKICKED_BAN");
        Com_DPrintf(CON_CHANNEL_SERVER, "    rejected connect from %s: address is banned\n",
                    NET_AdrToString(request.from));
        return false;
    }
    connect_challenge_t *challenge = SV_FindChallenge(request.from, request.challenge);
    if (!challenge) {
        SV_Reply(request.from, "error\nEXE_BAD_CHALLENGE");
        return false;
    }
    // Measured once for a record: a repeated connect keeps the first value, or the time spent
    // retrying would count as ping. SV_CompleteConnect sets it back to zero.
    if (!challenge->ping)
        challenge->ping = svs.time - challenge->lastReplyTime;
    request.ping = challenge->ping;
    // The guid comes from the server's own record and not from the user info the client sent.
    request.guid = challenge->guid;
    request.challengeRecord = challenge;
    Com_Printf(CON_CHANNEL_SERVER, "Client connecting with challenge %d index %i and ping %i from %s\n",
               request.challenge, static_cast<int>(challenge - svs.challenges), request.ping,
               NET_AdrToString(request.from));
    // Makes SV_GetChallenge pass over this record, so the next "getchallenge" from the address
    // gets a new number.
    challenge->connected = 1;
    const char *password = SV_DvarTextByName("g_password");
    // An empty g_password means no password is asked for.
    if (password[0] && !SV_SecretsEqual(password, Info_ValueForKey(request.userinfo, "password"))) {
        SV_Reply(request.from, "error\nGAME_INVALIDPASSWORD");
        Com_DPrintf(CON_CHANNEL_SERVER, "    rejected connect from %s: invalid password\n",
                    NET_AdrToString(request.from));
        return false;
    }
    const int index = static_cast<int>(challenge - svs.challenges);
    const int minPing = SV_DvarIntByName("sv_minPing");
    // A limit of 0 is off and the limit itself is allowed: with sv_minPing 50 a ping of 50 passes
    // and 49 is refused. sv_maxPing works the same way at the other end.
    if (minPing && request.ping < minPing) {
        // The texts name who may join, so a ping that is too low is told that the server is for
        // high pings only.
        SV_Reply(request.from, "error\nEXE_ERR_HIGH_PING_ONLY");
        Com_DPrintf(CON_CHANNEL_SERVER, "Client %i rejected on a too low ping\n", index);
        return false;
    }
    const int maxPing = SV_DvarIntByName("sv_maxPing");
    if (maxPing && request.ping > maxPing) {
        SV_Reply(request.from, "error\nEXE_ERR_LOW_PING_ONLY");
        Com_DPrintf(CON_CHANNEL_SERVER, "Client %i rejected on a too high ping: %i\n", index, request.ping);
        return false;
    }
    return true;
}

namespace {
// What a chooser decided. Take means the slot pointer is set and the connect goes on; Done means
// the request ends here, whether served or refused; NewConnection means this chooser has no slot
// and the next one is asked.
enum class SlotChoice { Take, Done, NewConnection };
} // namespace

// A migrated player whose id matches its old stats takes its slot back; any other id is refused
// alone (the match goes on for everyone else).
static SlotChoice SV_ReconnectMigrated(server_client_t *cl, const ConnectRequest &request)
{
    const uint64_t statsXuid = LiveStats_GetXuid(cl->statsBuffer);
    if (statsXuid != request.xuid) {
        // The largest 64-bit number has 20 digits, so 32 characters hold it and the closing zero.
        char ours[32];
        char theirs[32];
        Com_UInt64ToDecimal(&statsXuid, ours);
        Com_UInt64ToDecimal(&request.xuid, theirs);
        Com_PrintError(CON_CHANNEL_SERVER, "XUID did not match old stats (%s) (%s)\n", ours, theirs);
        return SlotChoice::Done;
    }
    SV_ReconnectMigratedClient(cl, request.from, request.qport, request.challenge, request.guid, request.userinfo);
    // Done and not Take: the player is already connected and answered. Take would send the slot
    // through SV_InitConnectSlot, which wipes the record that the migration kept.
    return SlotChoice::Done;
}

// A slot in use by the same identity is taken over only from the address it is connected from.
static bool SV_MayTakeOverSlot(const server_client_t *cl, netadr_t from)
{
    // The port is not compared, so a player who comes back through another port of the same
    // address still gets the slot.
    return cl->header.state < CS_CONNECTED || NET_CompareBaseAdr(from, cl->netchan.remoteAddress);
}

static SlotChoice SV_ChooseSessionSlot(const ConnectRequest &request, server_client_t **slot)
{
    // The session's index for a user is also the slot number. An index outside the slots leaves
    // the request to the next chooser.
    const int found = Session_FindRegisteredUser(request.xuid);
    if (found < 0 || found >= SV_MaxClients())
        return SlotChoice::NewConnection;
    server_client_t *cl = &svs.clients[found];
    Com_Printf(CON_CHANNEL_SERVER, "Client xuid %" PRIx64 " found in serverSession slot %i\n", request.xuid, found);
    // The "migrating" key alone changes nothing: the slot must also be waiting in CS_RECONNECTING.
    if (request.migrating && cl->header.state == CS_RECONNECTING)
        return SV_ReconnectMigrated(cl, request);
    Com_DPrintf(CON_CHANNEL_SERVER, "Client %i is header.state = %d\n", found, cl->header.state);
    // The same id from another address is not refused here; it goes on to the other choosers and
    // may end in a free slot.
    if (!SV_MayTakeOverSlot(cl, request.from))
        return SlotChoice::NewConnection;
    // The former user has to be released before the slot is taken, because SV_InitConnectSlot
    // expects no script id and then clears the whole record.
    if (cl->header.state >= CS_RECONNECTING) {
        Com_DPrintf(CON_CHANNEL_SERVER, "Client %i is in use by xuid %" PRIx64 ". Aborting.\n", found, cl->xuid);
        SV_ReleaseClient(cl);
    }
    Com_DPrintf(CON_CHANNEL_SERVER, "Client %i is connecting to the game\n", found);
    *slot = cl;
    return SlotChoice::Take;
}

static SlotChoice SV_ChooseReconnectSlot(const ConnectRequest &request, server_client_t **slot)
{
    for (int i = 0; i < SV_MaxClients(); ++i) {
        server_client_t *cl = &svs.clients[i];
        if (cl->header.state == CS_FREE)
            continue;
        // An entry of zero means that no id is registered for the slot, so a request without an id
        // must not be compared with it.
        if (request.xuid && svs.sessionXuids[i] == request.xuid && SV_MayTakeOverSlot(cl, request.from)) {
            Com_Printf(CON_CHANNEL_SERVER, "%s:reconnect\n", NET_AdrToString(request.from));
            if (cl->header.state >= CS_CONNECTED)
                SV_ReleaseClient(cl);
            *slot = cl;
            return SlotChoice::Take;
        }
        // From here on the address has to identify the player, which is tried on the PC platform
        // only.
        if (Com_GetClientPlatform() != CLIENT_PLATFORM_PC || !NET_CompareBaseAdr(request.from, cl->netchan.remoteAddress))
            continue;
        const bool sameQport = cl->netchan.qport == request.qport;
        const bool samePort = cl->netchan.remoteAddress.port == request.from.port;
        if (!sameQport && !samePort)
            continue;
        Com_Printf(CON_CHANNEL_SERVER, "%s:reconnect. same qport: %i, same port: %i\n", NET_AdrToString(request.from),
                   sameQport ? 1 : 0, samePort ? 1 : 0);
        // A matching address and port do not prove the identity, so a slot that is still connected
        // is kept and the newcomer is refused.
        if (cl->header.state >= CS_CONNECTED) {
            SV_Reply(request.from, "error\nEXE_ERR_QPORT");
            return SlotChoice::Done;
        }
        *slot = cl;
        return SlotChoice::Take;
    }
    return SlotChoice::NewConnection;
}

static SlotChoice SV_ChooseLobbySlot(const ConnectRequest &request, server_client_t **slot)
{
    // The member's place in the lobby is used directly as its slot number, hence the range check.
    const int member = Party_FindMember(request.from);
    if (member < 0 || member >= SV_MaxClients())
        return SlotChoice::NewConnection;
    server_client_t *cl = &svs.clients[member];
    if (request.migrating && cl->header.state == CS_RECONNECTING)
        return SV_ReconnectMigrated(cl, request);
    Com_Printf(CON_CHANNEL_SERVER,
               "%s:reconnect - xuid was %" PRIx64 ", Party_FindMember() worked but Session_FindRegisteredUser() did "
               "not\n",
               NET_AdrToString(request.from), request.xuid);
    if (cl->header.state >= CS_RECONNECTING)
        SV_ReleaseClient(cl);
    *slot = cl;
    return SlotChoice::Take;
}

static void SV_PrintSlotsWhenFull()
{
    Com_Printf(CON_CHANNEL_SERVER, "Current slots (maxclients is %i, Com_GetPrivateClients() is %i):\n",
               SV_MaxClients(), Com_GetPrivateClients());
    for (int i = 0; i < SV_MaxClients(); ++i)
        Com_Printf(CON_CHANNEL_SERVER, "#%i: %s, state is %i\n", i, svs.clients[i].name, svs.clients[i].header.state);
}

// The last resort, when no chooser knew the player. An invited player may use the private slots,
// while others start behind them: with 2 private slots of 18, an uninvited player searches 2 to 17
// and an invited remote one 1 to 17.
static server_client_t *SV_ChooseFreeSlot(const ConnectRequest &request)
{
    const char *invited = Info_ValueForKey(request.userinfo, "invited");
    int start;
    if (invited[0] == '1') {
        // Slot 0 is passed over for an invited player from outside and open to a local one.
        start = request.local ? 0 : 1;
    } else {
        Com_Printf(CON_CHANNEL_SERVER, "Not invited (invited is '%s')\n", invited);
        start = Com_GetPrivateClients();
    }
    for (int i = start; i < SV_MaxClients(); ++i) {
        server_client_t *cl = &svs.clients[i];
        if (cl->header.state != CS_FREE)
            continue;
        // Freeing a slot must clear its session id as well, or SV_ChooseReconnectSlot could later
        // match a player who is gone.
        ASSERT_MSG(!svs.sessionXuids[i], "XUID %" PRIx64 " is registered for CS_FREE client %i", svs.sessionXuids[i],
                   i);
        // Claimed only once a free slot is found, so a full server claims nothing. The password
        // must still be in the user info here; SV_DirectConnect removes it afterwards.
        cl->reservedSlot = static_cast<int8_t>(SV_ClaimReservedSlot(Info_ValueForKey(request.userinfo, "password")));
        Demo_ResetClientCommandSequence(i);
        return cl;
    }
    SV_Reply(request.from, "error\nEXE_SERVERISFULL");
    Com_DPrintf(CON_CHANNEL_SERVER, "Rejected a connection.\n");
    SV_PrintSlotsWhenFull();
    return nullptr;
}

static server_client_t *SV_ChooseConnectSlot(const ConnectRequest &request)
{
    server_client_t *slot = nullptr;
    using Chooser = SlotChoice (*)(const ConnectRequest &, server_client_t **);
    // From the surest identity to the weakest: the session's registered id, then an id or address
    // still held by a slot, then the lobby member. The first that does not answer NewConnection
    // ends the search.
    const Chooser choosers[] = {SV_ChooseSessionSlot, SV_ChooseReconnectSlot, SV_ChooseLobbySlot};
    for (int i = 0; i < 3; ++i) {
        // Without an id there is nothing to look up in the session, so the first chooser is left
        // out.
        if (i == 0 && !request.xuid)
            continue;
        switch (choosers[i](request, &slot)) {
        case SlotChoice::Take:
            return slot;
        case SlotChoice::Done:
            return nullptr;
        case SlotChoice::NewConnection:
            break;
        }
    }
    return SV_ChooseFreeSlot(request);
}

// The channel, identity and user info of a slot a connection takes.
static void SV_SetupConnection(server_client_t *cl, netadr_t from, int qport, int challenge, int guid,
                               const char *userinfo)
{
    cl->challenge = challenge;
    cl->guid = guid;
    // The channel works on buffers inside the slot, so this has to come after the record is
    // cleared and not before.
    Netchan_Setup(NS_SERVER, &cl->netchan, from, qport, cl->netchanOutgoingBuffer, sizeof(cl->netchanOutgoingBuffer),
                  cl->netchanIncomingBuffer, sizeof(cl->netchanIncomingBuffer));
    I_strlcpy(cl->userinfo, userinfo, sizeof(cl->userinfo));
}

static void SV_InitConnectSlot(server_client_t *cl, const ConnectRequest &request)
{
    const int clientNum = SV_ClientNum(cl);
    // The wipe below would lose a script id that is still held, and its array could no longer be
    // freed.
    ASSERT(!cl->scriptId);
    // SV_ChooseFreeSlot wrote this just before; it is carried over the wipe by hand.
    const int8_t reservedSlot = cl->reservedSlot;
    // The record is some 300 KiB, most of it buffers a bot never fills: only what is used
    // becomes resident.
    Com_ZeroPages(cl, sizeof(*cl));
    cl->reservedSlot = reservedSlot;
    cl->gentity = SV_GentityNum(clientNum);
    cl->scriptId = Scr_AllocArray(SCRIPTINSTANCE_SERVER);
    // G_ClientConnect takes the id as 16 bits, so a larger one would name another script object.
    ASSERT(cl->scriptId == static_cast<uint16_t>(cl->scriptId));
    Com_DPrintf(CON_CHANNEL_SERVER, "SV_DirectConnect: Client %d, ScriptId %d\n", clientNum, cl->scriptId);
    cl->xuid = request.xuid;
    // Drops the id of whoever had the slot before.
    svs.sessionXuids[clientNum] = 0;
    SV_SetupConnection(cl, request.from, request.qport, request.challenge, request.guid, request.userinfo);
}

static uint32_t SV_ConnectivityBits(uint64_t xuid)
{
    // A lobby member found by id uses its own connectivity bits; a player without an id or outside
    // the lobby gets those of the session host.
    const int member = xuid ? Party_FindMemberByXuid(xuid) : -1;
    return member >= 0 ? Party_GetMemberConnectivityBits(member) : Voice_GetSessionHostConnectivityBits();
}

// The slot is connected: its user info applied, the reply sent.
static void SV_CompleteConnect(server_client_t *cl, const ConnectRequest &request)
{
    const int clientNum = SV_ClientNum(cl);
    G_GetClientState(clientNum)->voiceConnectivityBits = SV_ConnectivityBits(request.xuid);
    Com_DPrintf(CON_CHANNEL_SERVER, "Client %i Going from CS_FREE to CS_CONNECTED xuid %" PRIx64 "\n", clientNum,
                request.xuid);
    // Set before the counting below: SV_UpdateSharedAddressFlags and SV_CountConnectedClients pass
    // over slots under CS_CONNECTED and would miss this client.
    cl->header.state = CS_CONNECTED;
    cl->nextSnapshotTime = svs.time;
    cl->lastPacketTime = svs.time;
    // SV_IsReconnectTooSoon measures the reconnect limit from this moment.
    cl->lastConnectTime = svs.time;
    SV_UserinfoChanged(cl);
    G_ClientUpdateUserinfo(clientNum);
    cl->steamId = request.xuid;
    cl->steamStatus[0] = 0;
    cl->steamStatus[1] = 0;
    // Local senders and bots have no record. For the others the next connect on this record
    // measures its ping anew.
    if (request.challengeRecord)
        request.challengeRecord->ping = 0;
    SV_Reply(request.from, "connectResponse");
    cl->gamestateMessageNum = -1;
    Bot_RenameIfNameTaken(cl->name);
    SV_UpdateSharedAddressFlags(request.from);
    const int connected = SV_CountConnectedClients();
    // The count includes the new client, so with 18 slots the heartbeat goes out at once for the
    // 1st and the 18th.
    if (connected == 1 || connected == SV_MaxClients())
        SV_ForceHeartbeat();
}

static void SV_ReadConnectRequest(netadr_t from, ConnectRequest &request)
{
    request.from = from;
    // The whole user info is one argument of the command; text beyond the buffer is cut off.
    I_strlcpy(request.userinfo, SV_Cmd_Argv(1), sizeof(request.userinfo));
    request.migrating = std::atoi(Info_ValueForKey(request.userinfo, "migrating"));
    request.challenge = std::atoi(Info_ValueForKey(request.userinfo, "challenge"));
    // The id is written in hexadecimal, unlike the decimal numbers around it.
    Com_ParseUInt64Hex(Info_ValueForKey(request.userinfo, "xuid"), &request.xuid);
    // Kept to 16 bits, so 70000 becomes 4464.
    request.qport = std::atoi(Info_ValueForKey(request.userinfo, "qport")) & 0xFFFF;
    request.local = NET_IsLocalAddress(from);
}

void SV_DirectConnect(netadr_t from)
{
    Com_DPrintf(CON_CHANNEL_SERVER, "SV_DirectConnect()\n");
    ConnectRequest request = {};
    SV_ReadConnectRequest(from, request);
    // The order matters: the first check that fails ends the request, so the user gets one reason
    // at most and the later checks do not run.
    if (!SV_CheckConnectVersion(request) || !SV_CheckConnectQport(request) || SV_IsReconnectTooSoon(request))
        return;
    // Local senders and bots need no challenge and skip the IP filter, the password and the ping
    // limits.
    if (!request.local && !SV_CheckRemoteConnect(request))
        return;
    // A null slot needs no further reply: the choosers have dealt with the request, or the server
    // is full and has said so.
    server_client_t *cl = SV_ChooseConnectSlot(request);
    if (!cl)
        return;
    // The password has done its work: it is kept nowhere.
    Info_RemoveKey(request.userinfo, "password");
    SV_InitConnectSlot(cl, request);
    const int clientNum = SV_ClientNum(cl);
    // The game returns null to accept or the reason to refuse. The slot is not marked connected
    // yet, but it already holds a script id, which must be given back because SV_InitConnectSlot
    // expects the next user to find none.
    if (const char *denied = G_ClientConnect(clientNum, static_cast<uint16_t>(cl->scriptId))) {
        SV_Reply(from, va("error\n%s", denied));
        Com_DPrintf(CON_CHANNEL_SERVER, "Client %i Game rejected connection: %s.\n", clientNum, denied);
        SV_FreeClientScriptId(cl);
        return;
    }
    SV_CompleteConnect(cl, request);
}

// Migrated players and bots

void SV_ReconnectMigratedClient(server_client_t *cl, netadr_t from, int qport, int challenge, int guid,
                                const char *userinfo)
{
    const int clientNum = SV_ClientNum(cl);
    // Unlike a new connection the record is not wiped: the script id, name, id and stats from
    // before the migration stay in use.
    ASSERT(cl->scriptId);
    SV_SetupConnection(cl, from, qport, challenge, guid, userinfo);
    // The game's connect runs again only when the slot belongs to another server id than the
    // current one.
    if (cl->serverId != sv_serverId) {
        Com_DPrintf(CON_CHANNEL_SERVER, "Calling client connect for client %s (num %i guid \"%d\")\n", cl->name,
                    clientNum, guid);
        cl->restoredState = 0;
        if (const char *denied = G_ClientConnect(clientNum, static_cast<uint16_t>(cl->scriptId))) {
            // The slot is in use here, so a refusal has to drop the client properly and not merely
            // free its script id as SV_DirectConnect does.
            SV_DropClientWithReason(cl, denied, true);
            return;
        }
    }
    Com_DPrintf(CON_CHANNEL_SERVER, "Reconnecting migrated client %s (num %i guid \"%d\")\n", cl->name, clientNum,
                guid);
    const int member = cl->xuid ? Party_FindMemberByXuid(cl->xuid) : -1;
    G_GetClientState(clientNum)->voiceConnectivityBits = member >= 0 ? Party_GetMemberConnectivityBits(member) : 1;
    ASSERT(G_GetClientState(clientNum)->clientIndex == clientNum);
    cl->header.state = CS_CONNECTED;
    cl->nextSnapshotTime = svs.time;
    cl->lastPacketTime = svs.time;
    cl->lastConnectTime = svs.time;
    G_ClientUpdateUserinfo(clientNum);
    SV_UserinfoChanged(cl);
    // No request record reaches this function, so the challenge is looked up by address; a local
    // address or a bot gives null.
    if (connect_challenge_t *record = SV_ChallengeOfAddress(from))
        record->ping = 0;
    // A text of its own, which lets the client tell taking back its slot from a fresh connection.
    SV_Reply(from, "connectResponseMigration");
    cl->gamestateMessageNum = -1;
}

static void SV_FormatTestClientUserinfo(char *out, int size, const char *name, uint64_t xuid, bool migrating,
                                        int qport)
{
    char xuidText[32];
    Com_UInt64ToHex(&xuid, xuidText);
    XNADDR address;
    // One random byte fills the whole address, so there are at most 256 different ones and two
    // bots may share one.
    std::memset(address.addrBuff, G_Random() & 255, sizeof(address.addrBuff));
    char addressText[BOT_ADDRESS_TEXT_SIZE];
    NET_XNAddrToString(&address, addressText);
    // Protocol, checksum and session mode are the server's own, so the bot passes
    // SV_CheckConnectVersion. "invited" lets it use private slots. A negative qport leaves the key
    // out; 0 or more is written.
    I_snprintf(out, size,
               "\\invited\\1\\cg_predictItems\\1\\cl_anonymous\\0\\color\\4\\head\\default\\model\\multi\\snaps\\20"
               "\\rate\\5000\\name\\%s\\clanAbbrev\\vqz3\\xuid\\%s\\xnaddr\\%s\\natType\\2\\protocol\\%d"
               "\\netfieldchk\\%u\\sessionmode\\%d%s%s",
               name, xuidText, addressText, PROTOCOL_VERSION, MSG_GetNetFieldChecksum(),
               Com_SessionMode_IsZombiesGame() ? 1 : 0, migrating ? "\\migrating\\1" : "",
               qport >= 0 ? va("\\qport\\%d", qport) : "");
}

// Bots still connecting are taken out before another one joins.
static void SV_RemoveConnectingTestClients()
{
    for (int i = 0; i < SV_MaxClients(); ++i) {
        server_client_t *cl = &svs.clients[i];
        // Bots that are already active stay in the game.
        if (!cl->bIsTestClient || (cl->header.state != CS_CONNECTED && cl->header.state != CS_CLIENTLOADING))
            continue;
        Com_Printf(CON_CHANNEL_SERVER, "TEST client[%d] '%s' removed\n", i, cl->name);
        SV_DropClientWithReason(cl, "EXE_PLAYERKICKED", false);
    }
}

// Test clients differ by their port alone, which the full address compare passes over.
static server_client_t *SV_FindClientByAddress(netadr_t adr)
{
    for (int i = 0; i < SV_MaxClients(); ++i) {
        server_client_t *cl = &svs.clients[i];
        // Returns the first connected slot that matches, or null when the connect did not succeed.
        if (cl->header.state >= CS_CONNECTED && NET_CompareBaseAdr(cl->netchan.remoteAddress, adr))
            return cl;
    }
    return nullptr;
}

static bool SV_HasFreeSlot()
{
    for (int i = 0; i < SV_MaxClients(); ++i) {
        if (svs.clients[i].header.state == CS_FREE)
            return true;
    }
    return false;
}

game_entity_t *SV_AddTestClient()
{
    if (!Com_IsServerRunning())
        return nullptr;
    SV_RemoveConnectingTestClients();
    // Checked after the removal above, which may have freed a slot, and before a port and a name
    // are used up.
    if (!SV_HasFreeSlot())
        return nullptr;
    // A fresh port for each bot keeps it from matching an earlier bot in SV_IsReconnectTooSoon or
    // SV_ChooseReconnectSlot, which compare qport and port.
    ++s_botPort;
    char userinfo[TEST_CLIENT_CONNECT_SIZE];
    SV_FormatTestClientUserinfo(userinfo, sizeof(userinfo), Bot_NextName(), TEST_CLIENT_XUID, false, s_botPort);
    netadr_t adr = {};
    adr.type = NA_BOT;
    adr.port = s_botPort;
    adr.localNetID = NS_SERVER;
    // SV_DirectConnect reads its user info from the command arguments, so the bot's is put there
    // as if it had arrived in a packet. The quotes keep it one argument, and the tokenized text
    // must stay in place until the connect returns.
    SV_Cmd_TokenizeString(va("connect \"%s\"", userinfo));
    SV_DirectConnect(adr);
    SV_Cmd_EndTokenizedString();
    // SV_DirectConnect returns nothing, so whether the bot got in is learned by looking for its
    // address.
    server_client_t *cl = SV_FindClientByAddress(adr);
    if (!cl)
        return nullptr;
    // Set after the connect, because SV_InitConnectSlot clears the whole record.
    cl->bIsTestClient = true;
    // No client will send stats for a bot, so they are zeroed and marked as fully received.
    std::memset(cl->statsBuffer, 0, sizeof(cl->statsBuffer));
    cl->statPacketsReceived = SV_STAT_PACKETS_COMPLETE;
    game_entity_t *ent = cl->gentity;
    // The old handle is given back before the field is overwritten, or nothing would be left to
    // release it by.
    Avoid_Unregister(ent->avoidHandle);
    ent->avoidHandle = static_cast<uint8_t>(Avoid_Register(ent->s.number, ent->r.currentOrigin, 30.0f, 2.0f, 100.0f, false));
    // There is no client program to load the map and send a first command, so the server takes
    // both steps itself, with an empty command.
    SV_SendClientGameState(cl);
    const user_cmd_t cmd = {};
    SV_ClientEnterActive(cl, &cmd);
    return ent;
}

void SV_ReconnectTestClient(server_client_t *cl)
{
    char userinfo[TEST_CLIENT_CONNECT_SIZE];
    // Sets "migrating" and leaves the qport out. This user info passes none of the connect checks:
    // SV_ReconnectMigratedClient stores it straight in the slot.
    SV_FormatTestClientUserinfo(userinfo, sizeof(userinfo), cl->name, TEST_CLIENT_XUID, true, -1);
    const netadr_t none = {};
    SV_ReconnectMigratedClient(cl, none, 0, 0, 0, userinfo);
    const user_cmd_t cmd = {};
    SV_ClientEnterActive(cl, &cmd);
}

// Shared addresses and queries

static bool SV_SameSharedAddress(netadr_t a, netadr_t b)
{
    // Loopback addresses count as the same whatever their ports; others need the same base address
    // and the same port.
    if (a.type == NA_LOOPBACK && b.type == NA_LOOPBACK)
        return true;
    return NET_CompareBaseAdrIgnoringSource(a, b) && a.port == b.port;
}

void SV_UpdateSharedAddressFlags(netadr_t from)
{
    // The first pass clears the flag of each client at this address while counting them, the
    // second sets it again if there are at least two. With a single client left the flag therefore
    // ends up cleared.
    int sharing = 0;
    for (int i = 0; i < SV_MaxClients(); ++i) {
        server_client_t *cl = &svs.clients[i];
        if (cl->header.state < CS_CONNECTED || !SV_SameSharedAddress(cl->netchan.remoteAddress, from))
            continue;
        ++sharing;
        cl->sharedAddress = 0;
    }
    if (sharing < 2)
        return;
    for (int i = 0; i < SV_MaxClients(); ++i) {
        server_client_t *cl = &svs.clients[i];
        // A second-screen client counts towards the sharing but does not get the flag itself.
        if (cl->header.state >= CS_CONNECTED && SV_SameSharedAddress(cl->netchan.remoteAddress, from) &&
            !cl->secondScreenClient)
            cl->sharedAddress = 1;
    }
}

int SV_CountActiveClients()
{
    int count = 0;
    for (int i = 0; i < SV_MaxClients(); ++i)
        count += svs.clients[i].header.state == CS_ACTIVE ? 1 : 0;
    return count;
}

int SV_CountTestClients()
{
    // There may be no slot array yet; the answer is then zero.
    if (!svs.clients)
        return 0;
    int count = 0;
    for (int i = 0; i < SV_MaxClients(); ++i)
        count += svs.clients[i].bIsTestClient && svs.clients[i].header.state >= CS_CONNECTED ? 1 : 0;
    return count;
}

uint64_t SV_GetSessionXuid(int clientNum)
{
    // The number must be a slot of the running server. A result of zero means no id is registered
    // for it.
    ASSERT(clientNum < SV_MaxClients());
    return svs.sessionXuids[clientNum];
}

bool SV_IsTestClient(int clientNum)
{
    return svs.clients[clientNum].bIsTestClient;
}

svEntity_t *SV_SvEntityForGentity(const game_entity_t *ent)
{
    // ERR_DROP does not return, so a null entity or a number out of range never reaches the array
    // below, which runs parallel to the game's entities.
    if (!ent || ent->s.number >= MAX_GENTITIES)
        Com_Error(ERR_DROP, "SV_SvEntityForGentity: bad gEnt %d", ent ? ent->s.number : 0);
    return &sv.svEntities[ent->s.number];
}

// Steam authentication

void SV_SteamAuth(netadr_t from, msg_t *msg)
{
    const uint64_t steamId = static_cast<uint64_t>(MSG_ReadInt64(msg));
    // The short is signed; the mask turns -1 into 65535, which the length check then refuses, so
    // no negative length gets through.
    const int length = MSG_ReadShort(msg) & 0xFFFF;
    const int left = msg->cursize - msg->readcount;
    // The overflow flag covers both reads above. The length must fit the local buffer and also
    // what is left of the message, so a packet that promises 200 bytes and holds 50 is refused.
    if (msg->overflowed || length >= MAX_STEAM_TICKET_LENGTH || length > left) {
        Com_DPrintf(CON_CHANNEL_SERVER, "Refusing steamAuth from %s: ticket of %i bytes\n", NET_AdrToString(from),
                    length);
        return;
    }
    uint8_t ticket[MAX_STEAM_TICKET_LENGTH];
    MSG_ReadData(msg, ticket, length);
    // The ticket lies on the stack and is gone when this function returns.
    LiveSteamServer_AuthenticateClient(steamId, from, ticket, length);
}
