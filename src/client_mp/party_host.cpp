/*
 * Runs the host side of the online lobby as a state machine that PartyHost_Frame steps. The
 * create, update and delete calls are asynchronous tasks kept in s_host: a frame polls them first,
 * then sets up the session and its key, and last starts at most one new task. A finished create
 * turns createdID into advertisedID, which the updates and the removal then name. The snapshot in
 * s_host.last decides whether an update is due. The remaining functions edit party member slots
 * and session users, and PartyHost_End pumps the lobby itself to see a removal through.
 */
#include "client_mp/party_host.h"

#include <cinttypes>
#include <cstring>

#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "Nimbrel/bdLobby/bdMatchMaking/bdMatchMaking.h"
#include "client_mp/party_client.h"
#include "client_mp/party_data.h"
#include "client_mp/party_demo.h"
#include "client_mp/party_members.h"
#include "demo/demo_lobby.h"
#include "live/live_base.h"
#include "live/live_matchmaking.h"
#include "live/live_matchrecord.h"
#include "nb/nb_string.h"
#include "live/live_session.h"
#include "nb/nb_net.h"
#include "qcommon/net_oob.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/net_fields.h"
#include "server/server.h"
#include "server/sv_client.h"
#include "server/sv_init.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"

namespace {
enum : int {
    // How long the host waits for an answer of the matchmaking service, and before it tries again.
    PARTY_HOST_TASK_TIMEOUT_MSEC = 30000,
    PARTY_HOST_RETRY_MSEC = 10000,
    // The pumps (10 ms apart) the host gives the lobby server to answer the removal at quit.
    PARTY_HOST_END_PUMPS = 100,
    PARTY_HOST_END_PUMP_MSEC = 10,
};

// What the advertisement last told the matchmaking service.
struct PartyHostAdvertised {
    uint32_t numPlayers;
    uint32_t mapHash;
    uint32_t gametypeHash;
};

struct PartyHostState {
    bdReference<bdRemoteTask> createTask;
    bdReference<bdRemoteTask> updateTask;
    bdReference<bdRemoteTask> deleteTask;
    // Shared by the three tasks, which works because only one is in flight at a time: a frame
    // starts nothing while a create or delete exists, and PartyHost_Remove releases a pending
    // update before its delete starts.
    int taskDeadline;
    // Creates and updates wait until Sys_Milliseconds() reaches this time; a removal does not wait
    // for it.
    int retryTime;
    // The create call writes the new id here.
    bdSessionID createdID;
    bool advertised;
    bdSessionID advertisedID;
    // The session and the login (its connection count) the advertisement belongs to.
    XNKID advertisedSession;
    // Compared with the live count each frame, so a reconnect between two frames is noticed even
    // though Live_IsOnline is true in both.
    uint32_t advertisedConnection;
    // Clearing this forces an update as soon as the current player count or one of the hashes is
    // nonzero.
    PartyHostAdvertised last;
    // The map spawn (its server id) whose match record the host started.
    int recordServerId;
    // The record the calls serialize.
    MatchMakingInfo info;
};
} // namespace

static PartyHostState s_host;

static uint64_t PartyHost_SessionIDValue(const bdSessionID &id)
{
    uint64_t value = 0;
    // Walking from the last byte down makes byte 0 the lowest, whatever the byte order of the
    // machine: bytes 01 02 followed by zeros give 0x0201, which is 513.
    for (int i = sizeof(id.m_sessionID.ab) - 1; i >= 0; --i)
        value = value << 8 | id.m_sessionID.ab[i];
    return value;
}

uint64_t PartyHost_GetAdvertisedSessionID()
{
    return s_host.advertised ? PartyHost_SessionIDValue(s_host.advertisedID) : 0;
}

// Drops only the local record; nothing is sent to the service. deleteTask stays untouched, so a
// removal already under way is still polled and still holds back the next create.
static void PartyHost_ForgetAdvertisement()
{
    s_host.createTask.release();
    s_host.updateTask.release();
    s_host.advertised = false;
    s_host.advertisedConnection = 0;
    std::memset(&s_host.advertisedSession, 0, sizeof(s_host.advertisedSession));
    s_host.last = {};
}

// Rebuilds the whole record from the current session, dvars and client count before each create or
// update, so nothing in it depends on an earlier call.
static void PartyHost_FillInfo(MatchMakingInfo *info)
{
    const SessionDynamicData &dyn = g_serverSession.dyn;
    bdReference<bdCommonAddr> local;
    nbGetLocalCommonAddr(local);
    info->setHostAddr(local);
    info->m_sessionValue = static_cast<uint32_t>(dyn.flags);
    // With 2 private and 10 public slots this is 12; both parts are also sent separately below.
    info->m_maxPlayers = static_cast<uint32_t>(dyn.privateSlots + dyn.publicSlots);
    info->m_numPlayers = static_cast<uint32_t>(SV_CountConnectedClients());
    ASSERT(info->m_maxPlayers <= MatchMakingInfo::MAX_PLAYERS && info->m_numPlayers <= MatchMakingInfo::MAX_PLAYERS);
    std::memcpy(&info->m_gameSecurityID, dyn.sessionID.ab, sizeof(info->m_gameSecurityID));
    // A zero id is accepted only while there is no session handle.
    ASSERT(info->m_gameSecurityID != 0 || !dyn.sessionHandle);
    std::memcpy(info->m_keyExchangeKey, dyn.keyExchangeKey.ab, sizeof(info->m_keyExchangeKey));
    info->m_protocolVersion = PROTOCOL_VERSION;
    info->m_netFieldChecksum = MSG_GetNetFieldChecksum();
    info->m_sessionMode = static_cast<uint32_t>(sSessionModeState);
    info->m_gameMode = static_cast<uint32_t>(sGameModeState);
    info->m_playlistID = static_cast<uint32_t>(SV_DvarIntByName("playlist"));
    info->m_playlistVersion = static_cast<uint32_t>(Playlist_GetVersion());
    info->m_mapHash = MatchMakingInfo_HashName(SV_DvarTextByName("mapname"));
    info->m_gametypeHash = MatchMakingInfo_HashName(SV_DvarTextByName("g_gametype"));
    info->m_privateSlots = static_cast<uint32_t>(dyn.privateSlots);
    info->m_publicSlots = static_cast<uint32_t>(dyn.publicSlots);
}

// Runs when a call is issued, not when it is answered, so the frames in between do not see a
// difference. PartyHost_PollTasks clears the snapshot if the update fails.
static void PartyHost_Remember(const MatchMakingInfo &info)
{
    s_host.last = {info.m_numPlayers, info.m_mapHash, info.m_gametypeHash};
}

static void PartyHost_PrintAdvertised()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Advertising playlist %i version %i\n", SV_DvarIntByName("playlist"),
               Playlist_GetVersion());
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Advertising sessionID %" PRIu64 "\n", PartyHost_GetAdvertisedSessionID());
}

// DONE and FAILED are reported by a single poll, since the task is released there; later polls
// give NONE until a new task starts.
enum class PartyHostTask {
    NONE,
    PENDING,
    DONE,
    FAILED,
};

// A finished task is released; one that failed or took too long gives its text and a pause.
static PartyHostTask PartyHost_PollTask(bdReference<bdRemoteTask> &task, const char *what)
{
    if (task.isNull())
        return PartyHostTask::NONE;
    const bdRemoteTask::bdStatus status = task->getStatus();
    // The sign of the difference decides: with a deadline of 30000, a poll at 29999 gives -1 and
    // goes on waiting, and one at 30000 gives 0 and counts as no answer.
    if (status == bdRemoteTask::BD_PENDING && Sys_Milliseconds() - s_host.taskDeadline < 0)
        return PartyHostTask::PENDING;
    // Each status other than BD_DONE is a failure from here on, including BD_PENDING, which can
    // only get this far once the deadline has passed.
    const bool done = status == bdRemoteTask::BD_DONE;
    if (!done) {
        if (status == bdRemoteTask::BD_PENDING)
            task->cancel();
        Com_PrintWarning(CON_CHANNEL_LIVE, "Unable to %s the advertised session: %s\n", what,
                         status == bdRemoteTask::BD_PENDING ? "no answer" : nbErrorCodeToString(task->getErrorCode()));
        s_host.retryTime = Sys_Milliseconds() + PARTY_HOST_RETRY_MSEC;
    }
    // Released on success and failure alike: PartyHost_Frame takes a null reference to mean that
    // the next task may start.
    task.release();
    return done ? PartyHostTask::DONE : PartyHostTask::FAILED;
}

static void PartyHost_PollTasks()
{
    if (PartyHost_PollTask(s_host.createTask, "create") == PartyHostTask::DONE) {
        s_host.advertised = true;
        s_host.advertisedID = s_host.createdID;
        s_host.advertisedSession = g_serverSession.dyn.sessionID;
        s_host.advertisedConnection = Live_Base_GetConnectionCount(0);
        // Has to follow the assignments above, because the id it prints comes from
        // PartyHost_GetAdvertisedSessionID, which gives 0 until advertised is set.
        PartyHost_PrintAdvertised();
    }
    // A failed update is sent again after the pause.
    if (PartyHost_PollTask(s_host.updateTask, "update") == PartyHostTask::FAILED)
        s_host.last = {};
    // The result is not needed: PartyHost_Remove forgot the advertisement when it started the
    // task. A failure only sets the pause before the next create.
    PartyHost_PollTask(s_host.deleteTask, "remove");
}

// Call this right after the matchmaking call. A null task means the call started nothing;
// PartyHost_PollTask would report that as NONE, so the pause is set here to keep the host from
// trying again each frame.
static void PartyHost_StartTask(bdReference<bdRemoteTask> &task)
{
    s_host.taskDeadline = Sys_Milliseconds() + PARTY_HOST_TASK_TIMEOUT_MSEC;
    if (task.isNull())
        s_host.retryTime = Sys_Milliseconds() + PARTY_HOST_RETRY_MSEC;
}

static void PartyHost_Create(bdMatchMaking *matchMaking)
{
    PartyHost_FillInfo(&s_host.info);
    // Clears the id left by an earlier create before the service writes the new one.
    s_host.createdID = bdSessionID();
    // The record and the id both live in the static s_host, so the pointers stay valid while the
    // task runs after this function returns.
    matchMaking->createSession(s_host.createTask, &s_host.info, &s_host.createdID);
    PartyHost_StartTask(s_host.createTask);
    // The hashes kept here match what the create sent, so the first update depends on the count
    // reset below: 5 connected clients differ from 0 and are sent, while an empty server sends
    // nothing unless the session is marked.
    PartyHost_Remember(s_host.info);
    // The create call carries no player count: an update brings the players there are.
    s_host.last.numPlayers = 0;
}

static void PartyHost_Remove(bdMatchMaking *matchMaking)
{
    const bdSessionID id = s_host.advertisedID;
    // Done before the delete starts, so a pending update is released and
    // PartyHost_GetAdvertisedSessionID gives 0 without waiting for the service.
    PartyHost_ForgetAdvertisement();
    matchMaking->deleteSession(s_host.deleteTask, &id);
    PartyHost_StartTask(s_host.deleteTask);
}

// An update goes out when the players, the map or the game type changed or the session marked one.
static void PartyHost_UpdateIfChanged(bdMatchMaking *matchMaking)
{
    MatchMakingInfo &info = s_host.info;
    PartyHost_FillInfo(&info);
    const bool marked = Session_TakeUpdateMark();
    // With 4 players remembered and the same map and game type, 4 connected clients and no mark
    // send nothing; a fifth client, or a mark, sends the whole record.
    if (!marked && info.m_numPlayers == s_host.last.numPlayers && info.m_mapHash == s_host.last.mapHash &&
        info.m_gametypeHash == s_host.last.gametypeHash)
        return;
    matchMaking->updateSessionPlayers(s_host.updateTask, &s_host.advertisedID, &info, info.m_numPlayers);
    PartyHost_StartTask(s_host.updateTask);
    PartyHost_Remember(info);
}

// The session's key goes to each router the peer stack starts.
static bool PartyHost_SecureSession()
{
    const SessionDynamicData &dyn = g_serverSession.dyn;
    // Called each frame, so the key is registered only when the stack does not hold it yet. A
    // failed registration is tried again on the next frame, and until it succeeds no create or
    // update goes out.
    if (nbHasSessionKey(dyn.sessionID))
        return true;
    return nbRegisterSessionKey(dyn.sessionID, dyn.keyExchangeKey);
}

// A multiplayer match of an online session begins with each map spawn.
static void PartyHost_StartMatchRecord()
{
    if (!Com_SessionMode_IsOnlineGame() || Com_SessionMode_IsZombiesGame() || !Com_IsServerRunning() ||
        s_host.recordServerId == sv_serverId)
        return;
    // Remembering the spawn makes later frames return above; a new sv_serverId lets the next
    // record start.
    s_host.recordServerId = sv_serverId;
    MatchRecord_Init();
}

void PartyHost_Frame()
{
    Demo_SendPartyHeartbeats(0, &g_lobbyData);
    const bool online = Live_IsOnline(0);
    bdLobbyService *lobby = online ? Live_GetLobbyService(0) : nullptr;
    // Polled while offline too, so that a task whose connection went away still reaches its
    // deadline and is released.
    PartyHost_PollTasks();
    // A new lobby connection knows nothing of the advertisement of the last one.
    if (s_host.advertised && (!online || s_host.advertisedConnection != Live_Base_GetConnectionCount(0)))
        PartyHost_ForgetAdvertisement();
    PartyHost_StartMatchRecord();
    const bool running = Com_IsServerRunning();
    // Only a missing handle creates a session, so a running one is kept across frames. The private
    // and public slots add up to MAX_CLIENTS.
    if (online && running && !g_serverSession.dyn.sessionHandle)
        Session_CreateHostSession(0, Com_GetPrivateClients(), MAX_CLIENTS - Com_GetPrivateClients());
    // A session's key belongs in the router whether or not the lobby advertises the session: a
    // system-link player has it from the server's info reply.
    const int32_t stack = nbGetNetStartState();
    // The operand order matters: the key is registered only once a session handle exists and the
    // peer stack runs.
    const bool secured = g_serverSession.dyn.sessionHandle &&
                         (stack == NB_NET_RUNNING_OFFLINE || stack == NB_NET_RUNNING_ONLINE) &&
                         PartyHost_SecureSession();
    bdMatchMaking *matchMaking = online ? lobby->getMatchMaking() : nullptr;
    // A pending update does not stop the frame here, because the removal below may have to replace
    // it.
    if (!matchMaking || s_host.createTask.notNull() || s_host.deleteTask.notNull())
        return;
    // False after the server moved to another session, which makes the old advertisement come down
    // before the new session is created with the service.
    const bool sameSession =
        s_host.advertised &&
        !std::memcmp(&s_host.advertisedSession, &g_serverSession.dyn.sessionID, sizeof(s_host.advertisedSession));
    // Stands ahead of the key and pause checks, so an advertisement that no longer holds is taken
    // down without waiting for either.
    if (s_host.advertised && (!running || !sameSession || !Session_IsAdvertised())) {
        PartyHost_Remove(matchMaking);
        return;
    }
    if (!running || !secured || Sys_Milliseconds() - s_host.retryTime < 0)
        return;
    if (!s_host.advertised && Session_IsAdvertised())
        PartyHost_Create(matchMaking);
    else if (s_host.advertised && s_host.updateTask.isNull())
        PartyHost_UpdateIfChanged(matchMaking);
}

// The lobby's members are the session's users.
void Party_RemoveMemberForSlot(int clientNum)
{
    Session_UnregisterUser(clientNum);
    PartyHost_RemoveMember(&g_lobbyData, clientNum);
}

void PartyHost_RemoveMembersAtAddress(netadr_t address, const char *reason)
{
    for (int slot = 0; slot < SESSION_MAX_USERS; ++slot) {
        netadr_t registered;
        if (Session_GetClientAddress(slot, &registered) && NET_CompareAdr(registered, address)) {
            Com_DPrintf(CON_CHANNEL_LIVE, "Removing session slot %i: %s\n", slot, reason ? reason : "");
            Session_UnregisterUser(slot);
        }
    }
    // The search starts over after each removal and ends when no member matches. It relies on
    // PartyHost_RemoveMember taking the slot below PARTY_MEMBER_JOINING; otherwise the same index
    // would come back forever.
    for (int member = Party_FindMember(address); member >= 0; member = Party_FindMember(address))
        PartyHost_RemoveMember(&g_lobbyData, member);
}

void PartyHost_AddPlayer(PartyData *party, uint64_t xuid, netadr_t address, int clientNum, const char *name)
{
    ASSERT(clientNum >= 0 && clientNum < PARTY_MAX_MEMBERS);
    PartyMember &member = party->members[clientNum];
    if (member.status != PARTY_MEMBER_FREE)
        Com_Printf(CON_CHANNEL_NETWORK, "Clearing out slot %i for this player in PartyHost_AddPlayer()\n", clientNum);
    // Resets each field first, so nothing of the slot's former holder remains in those not set
    // below.
    member = {};
    member.status = PARTY_MEMBER_PRESENT;
    I_strlcpy(member.name, name, sizeof(member.name));
    member.xuid = xuid;
    member.address = address;
    member.localNetworkId = address.localNetID;
    // Sent last, so that the state already holds the new member.
    PartyHost_SendState(party);
}

void PartyHost_SendKicked(PartyData *party, int memberIndex, const char *reason)
{
    if (!Party_AreWeHost(party) || memberIndex < 0 || memberIndex >= PARTY_MAX_MEMBERS)
        return;
    const PartyMember &member = party->members[memberIndex];
    // Free and joining slots and local addresses get no message. The address is read from the
    // slot, so call this before the member is removed.
    if (member.status <= PARTY_MEMBER_JOINING || NET_IsLocalAddress(member.address))
        return;
    char word[PARTY_WORD_SIZE];
    Party_PrefixedWord(party, "kicked", word, sizeof(word));
    NET_OutOfBandPrint(NS_CLIENT1, member.address, va("%s %s", word, reason ? reason : ""));
}

void PartyHost_End()
{
    bdLobbyService *lobby = Live_IsOnline(0) ? Live_GetLobbyService(0) : nullptr;
    bdMatchMaking *matchMaking = lobby && s_host.advertised ? lobby->getMatchMaking() : nullptr;
    if (matchMaking) {
        PartyHost_Remove(matchMaking);
        // No frame polls the task at quit, so the loop pumps the lobby itself, sleeping at most
        // 100 times 10 ms, about one second. It ends early once the status leaves BD_PENDING.
        for (int pump = 0; pump < PARTY_HOST_END_PUMPS && s_host.deleteTask.notNull() &&
                           s_host.deleteTask->getStatus() == bdRemoteTask::BD_PENDING;
             ++pump) {
            lobby->pump();
            Sys_Sleep(PARTY_HOST_END_PUMP_MSEC);
        }
    }
    PartyHost_ForgetAdvertisement();
    // PartyHost_ForgetAdvertisement leaves this task alone, so it is released here, answered or
    // not.
    s_host.deleteTask.release();
    s_host.retryTime = 0;
    s_host.recordServerId = 0;
}
