/*
 * Gives tests a client without a running game: global client state reset to blank, local clients,
 * lobbies and sessions filled in by hand, and server messages written field by field.
 * ClientHarness owns the client and connection arrays, the sign-in and any client-game records it
 * made, and Reset drops them all. The free functions stand apart from the object: they make
 * addresses and entity states, drain the loopback queue, write game states and snapshots from a
 * spec, and read back the config strings that parsing left.
 */
#include "support/client_harness.h"

#include <cstring>
#include <vector>

#include "DynEntity/dynent.h"
#include "cgame/cg_main.h"
#include "client/cl_dvars.h"
#include "client/cl_gamestate.h"
#include "client/cl_local_memory.h"
#include "game/g_destructible.h"
#include "glass/glass_server.h"
#include "live/live_base.h"
#include "live/live_players.h"
#include "support/live_test_support.h"
#include "qcommon/msg.h"
#include "qcommon/netadr.h"
#include "physics/phys_rope.h"
#include "qcommon/cmd.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_localclients.h"
#include "qcommon/msg_netfields.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "support/string_table_builder.h"
#include "universal/assertive.h"
#include "universal/com_constantconfigstrings.h"
#include "universal/hunk_user.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

// Peers made with different last values differ in that one byte alone, so the value serves as the
// peer's identity.
netadr_t ClientHarness_PeerAddress(uint8_t last)
{
    netadr_t adr{};
    adr.type = NA_IP;
    adr.ip[0] = 10;
    adr.ip[3] = last;
    adr.port = 28960;
    adr.localNetID = NS_SERVER;
    return adr;
}

netadr_t ClientHarness_LoopServerAddress()
{
    netadr_t adr{};
    NET_SetLoopbackAddress(&adr);
    // For this loopback address the port field carries the socket number, not a network port.
    adr.port = NS_SERVER;
    adr.localNetID = NS_SERVER;
    return adr;
}

void ClientHarness_BeginWithoutConstantConfigStrings(StringTableBuilder *fallback)
{
    FilesTest_InitBase();
    LocTest_SetFastFiles(true);
    LocTest_ForgetAssets();
    CCS_Clear();
    // Linked last, once the earlier assets and constant config strings are gone.
    fallback->Link();
}

void ClientHarness_EndConfigStrings()
{
    CCS_Clear();
    LocTest_ForgetAssets();
    CL_ClearConfigStrings();
    CL_ReadConfigVector();
    // Cleared last, so that an error left pending by the test or by the steps above does not stay
    // behind.
    EngineEnv_ClearPendingError();
}

std::vector<std::vector<uint8_t>> ClientHarness_LoopDatagrams(netsrc_t sock)
{
    std::vector<std::vector<uint8_t>> datagrams;
    // One static buffer serves every packet and keeps 64 KB off the stack; each datagram is copied
    // out before the next read overwrites it.
    static uint8_t data[0x10000];
    for (;;) {
        msg_t msg;
        MSG_Init(&msg, data, sizeof(data));
        netadr_t from;
        // An empty queue is the only way out of the loop, so a second call returns just what was
        // sent since.
        if (!NET_GetLoopPacket(sock, &from, &msg))
            return datagrams;
        datagrams.emplace_back(data, data + msg.cursize);
    }
}

std::vector<std::string> ClientHarness_LoopPackets(netsrc_t sock)
{
    std::vector<std::string> texts;
    // Drops the first four bytes: a datagram of 10 bytes gives a text of 6, and one of 4 or fewer
    // gives an empty text.
    for (const std::vector<uint8_t> &datagram : ClientHarness_LoopDatagrams(sock))
        texts.emplace_back(datagram.begin() + (datagram.size() > 4 ? 4 : datagram.size()), datagram.end());
    return texts;
}

// The session is copied in the initialiser list, before the body's Reset blanks its users and hear
// mask; the destructor puts the copy back after its own Reset.
ClientHarness::ClientHarness() : m_savedServerSession(std::make_unique<SessionData>(g_serverSession))
{
    EngineEnv_InitCore();
    CL_RegisterClientDvars();
    Reset();
    EngineEnv_InitScriptDebugHunk();
}

ClientHarness::~ClientHarness()
{
    Reset();
    g_serverSession = *m_savedServerSession;
}

void ClientHarness::Reset()
{
    static const ClientStatic s_freshStatic{};
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum) {
        *CL_GetLocalClientState(localClientNum) = {};
        cl_mapChangeHandled[localClientNum] = 0;
    }
    CL_FreePerLocalClientMemory();
    cls = s_freshStatic;
    cl_waitingForMapLoad = 0;
    cl_maxLocalClients = 0;
    // The globals are nulled before the arrays behind them are freed, so they never point at freed
    // memory.
    clients = nullptr;
    clientConnections = nullptr;
    m_clients.reset();
    m_connections.reset();
    Com_LocalClients_Init();
    Party_ResetLobbies();
    for (SessionUser &user : g_serverSession.users)
        user = {};
    g_serverSession.hearMask = 0;
    for (int controller = 0; controller < MAX_GPAD_COUNT; ++controller)
        live_userMutes[controller] = {};
    m_signIn.reset();
    // A negative number frees the client-game records, if this harness made them.
    SetClientGameClientNum(-1);
}

void ClientHarness::UseLocalClient(int localClientNum, int controllerIndex)
{
    Com_LocalClient_SetControllerIndex(localClientNum, controllerIndex);
    Com_LocalClient_SetBeingUsed(localClientNum, true);
}

void ClientHarness::ActivateLocalClient(int localClientNum, connstate_t state)
{
    // Passes back the controller index that the client already has, so activating it does not
    // change its controller.
    UseLocalClient(localClientNum, Com_LocalClient_GetControllerIndex(localClientNum));
    CL_LocalClient_SetFlags(localClientNum, LCF_ACTIVE);
    CL_GetLocalClientState(localClientNum)->connectionState = state;
}

void ClientHarness::AllocateLocalClients()
{
    // The trailing parentheses zero the new arrays. Calling this again frees the earlier arrays,
    // so pointers taken from them before no longer hold.
    m_clients.reset(new ClientActive[MAX_LOCAL_CLIENTS]());
    m_connections.reset(new ClientConnection[MAX_LOCAL_CLIENTS]());
    clients = m_clients.get();
    for (int i = 0; i < MAX_LOCAL_CLIENTS; ++i)
        CL_InitSnapshotRings(&clients[i]);
    clientConnections = m_connections.get();
    cl_maxLocalClients = MAX_LOCAL_CLIENTS;
}

// The slot is not checked against the size of the users array, so the caller must keep it in
// range.
void ClientHarness::SetSessionUser(SessionData *session, int slot, uint64_t xuid, bool registered,
                                   netadr_t address, uint32_t hearMask)
{
    SessionUser &user = session->users[slot];
    user.xuid = xuid;
    user.registered = registered;
    user.address = address;
    user.hearMask = hearMask;
}

PartyMember *ClientHarness::AddLobbyMember(PartyData *party, int index, const char *name, uint64_t xuid,
                                           netadr_t address)
{
    PartyMember &member = party->members[index];
    // Wipes what an earlier member left in the slot; fields not set below are zero.
    member = {};
    member.status = PARTY_MEMBER_JOINING + 1;
    I_strlcpy(member.name, name, sizeof(member.name));
    member.xuid = xuid;
    member.address = address;
    return &member;
}

void ClientHarness::HostLobby(PartyData *party, netadr_t hostAddress, bool weHost)
{
    party->active = true;
    party->inParty = true;
    party->areWeHost = weHost;
    party->hostAddress = hostAddress;
}

void ClientHarness::MuteForController(int controllerIndex, std::initializer_list<uint64_t> xuids)
{
    LiveUserMuteList &list = live_userMutes[controllerIndex];
    // The given ids replace the old list instead of adding to it.
    list = {};
    for (uint64_t xuid : xuids) {
        // Ids beyond LIVE_MAX_USER_MUTES are dropped silently; duplicates are kept and take up
        // room.
        if (list.count < LIVE_MAX_USER_MUTES)
            list.xuids[list.count++] = xuid;
    }
}

void ClientHarness::SetClientGameClientNum(int clientNum)
{
    if (clientNum < 0) {
        // Records that were there before the harness needed them are not its own and stay
        // allocated.
        if (m_ownsClientGameRecords) {
            CG_FreeLocalClientRecords();
            m_ownsClientGameRecords = false;
        }
        return;
    }
    if (!CG_GetLocalClientGlobals(0)) {
        CG_AllocLocalClientRecords();
        m_ownsClientGameRecords = true;
    }
    CG_GetLocalClientGlobals(0)->clientNum = clientNum;
}

void ClientHarness::SignIn(int controllerIndex, bool signedIn)
{
    // There is a single m_signIn, so only controller 0 can be signed in. The sign-in lasts as long
    // as that object, and signing in twice keeps the first one.
    ASSERT(controllerIndex == 0);
    if (!signedIn)
        m_signIn.reset();
    else if (!m_signIn)
        m_signIn = std::make_unique<LiveTestSignIn>();
}

// The writes follow the order in which the message is read, so moving, adding or dropping one
// shifts everything after it. Values that the spec does not cover are fixed.
void ClientHarness_WriteGameState(msg_t *msg, const ClientGameStateSpec &spec)
{
    MSG_WriteByte(msg, 0);
    MSG_WriteByte(msg, 1);
    MSG_WriteLong(msg, 7);
    MSG_WriteString(msg, spec.mapName);
    MSG_WriteString(msg, "tdm");
    for (int i = 0; i < 6; ++i)
        MSG_WriteLong(msg, 0);
    MSG_WriteLong(msg, 0); // no constant config strings
    MSG_WriteByte(msg, 2);
    // One config string written out in full: the bits 0, 0, 1 and then the text. A run of empty
    // strings is instead the bits 0, 1 and the run's length less one. Each string or run carries
    // on from the index where the last one stopped.
    const auto literal = [&](const char *text) {
        MSG_WriteBit0(msg);
        MSG_WriteBit0(msg);
        MSG_WriteBit1(msg);
        MSG_WriteBigString(msg, text);
    };
    literal("\\sv_hostname\\room");
    literal("\\sv_cheats\\1\\cl_parse_gs\\set");
    MSG_WriteBit0(msg);
    MSG_WriteBit1(msg);
    // A run of one: index 2 stays empty, which puts "42" at index 3.
    MSG_WriteGamma(msg, 0);
    literal("42");
    MSG_WriteBit0(msg);
    MSG_WriteBit1(msg);
    if (spec.mapCenter) {
        // Empty 4 to 12, the centre at 13, empty to the end.
        MSG_WriteGamma(msg, 8);
        literal(spec.mapCenter);
        MSG_WriteBit0(msg);
        MSG_WriteBit1(msg);
        // The run from 14 to the end has CLIENT_GAMESTATE_STRINGS - 14 entries, written as one
        // less. Without a centre it starts at 4, hence the 5 in the other branch. Both branches
        // must account for every index exactly once.
        MSG_WriteGamma(msg, CLIENT_GAMESTATE_STRINGS - 15);
    } else {
        MSG_WriteGamma(msg, CLIENT_GAMESTATE_STRINGS - 5);
    }
    MSG_WriteByte(msg, 3);
    MSG_WriteLong(msg, 0x55);
    // A negative value leaves the byte out; any other value puts one extra byte into the message
    // here, cut to 8 bits.
    if (spec.afterConfigStrings >= 0)
        MSG_WriteByte(msg, static_cast<uint8_t>(spec.afterConfigStrings));
    MSG_WriteByte(msg, 14);
    MSG_WriteLong(msg, spec.clientNum);
    MSG_WriteLong(msg, 1234);
    // These blocks come from the game's own writers, each behind its number, so they carry
    // whatever world state the process holds at the time, not values from the spec.
    if (spec.worldBlocks) {
        MSG_WriteByte(msg, 6);
        DynEnt_WriteGameState(msg);
        MSG_WriteByte(msg, 7);
        Destructible_WriteGameState(msg);
        MSG_WriteByte(msg, 8);
        Rope_WriteGameState(msg);
        MSG_WriteByte(msg, 9);
        GlassSv_WriteGamestate(msg);
        MSG_WriteInt64(msg, 0);
        Com_GametypeSettings_WriteToMsg(msg);
        MSG_WriteLong(msg, spec.gameStateValue);
    }
    MSG_WriteByte(msg, 14);
}

// Everything but the number, type and x position is zero, so a delta between two such entities
// covers only those fields.
entity_state_t ClientHarness_Entity(int number, int eType, float x)
{
    entity_state_t state = {};
    state.number = number;
    state.eType = static_cast<int16_t>(eType);
    state.lerp.pos.trBase[0] = x;
    return state;
}

client_state_t ClientHarness_ClientState(int clientIndex, int team)
{
    client_state_t state = {};
    state.clientIndex = clientIndex;
    state.team = team;
    return state;
}

actorState_t ClientHarness_Actor(int actorIndex, int entityNum)
{
    actorState_t state = {};
    state.actorIndex = actorIndex;
    state.entityNum = entityNum;
    return state;
}

// Merges two numbered lists sorted by number the way the server does: a delta for a record in
// both, from nothing for a new one, a removal for one gone.
template <class T, class Write>
static void WriteMergedList(const std::vector<T> &from, const std::vector<T> &to, int (*number)(const T &),
                            Write write)
{
    // Both lists must be in ascending order. Old numbers 2 and 5 against new 5 and 7 give a
    // removal of 2, a delta for 5 and a new 7.
    size_t oldIndex = 0;
    size_t newIndex = 0;
    while (oldIndex < from.size() || newIndex < to.size()) {
        // A finished list counts as 99999, so the other list's records go first; real numbers must
        // stay below that. Both cannot be finished at once, as the loop would have ended.
        const int oldNum = oldIndex < from.size() ? number(from[oldIndex]) : 99999;
        const int newNum = newIndex < to.size() ? number(to[newIndex]) : 99999;
        if (oldNum == newNum)
            write(&from[oldIndex++], &to[newIndex++]);
        else if (newNum < oldNum)
            write(nullptr, &to[newIndex++]);
        else
            write(&from[oldIndex++], nullptr);
    }
}

// Writes the sections in a fixed order: header, match state, player state, entities, clients,
// actors, glass and closing figures. The old states and lists in the spec serve as the delta base,
// so the reader must hold the same ones for the deltas to come out right.
void ClientHarness_WriteSnapshot(msg_t *msg, const ClientSnapshotSpec &spec)
{
    SnapshotWriteInfo info = {};
    info.hasDeltaBase = spec.deltaByte != 0;
    const int time = spec.serverTime;
    MSG_WriteByte(msg, 12);
    MSG_WriteLong(msg, spec.serverTime);
    MSG_WriteLong(msg, spec.physicsTime);
    MSG_WriteByte(msg, spec.deltaByte);
    MSG_WriteByte(msg, spec.flags);
    // Repeated before each section, so that no section's numbering builds on the last entity of
    // the one before.
    MSG_ClearLastReferencedEntity(msg);
    // The bit tells the reader whether a base was used, so it must agree with the null or non-null
    // old state passed next. The player state below works the same way.
    MSG_WriteBits(msg, spec.matchDelta ? 1 : 0, 1);
    MSG_WriteDeltaMatchState(&info, msg, time, spec.matchDelta ? &spec.oldMatch : nullptr, &spec.match);
    MSG_ClearLastReferencedEntity(msg);
    MSG_WriteBits(msg, spec.psDelta ? 1 : 0, 1);
    MSG_WriteDeltaPlayerstate(&info, msg, time, spec.psDelta ? &spec.oldPs : nullptr, &spec.ps);
    MSG_ClearLastReferencedEntity(msg);
    WriteMergedList<entity_state_t>(
        spec.oldEntities, spec.entities, [](const entity_state_t &e) { return e.number; },
        [&](const entity_state_t *from, const entity_state_t *to) {
            if (from && to) {
                MSG_WriteDeltaEntity(&info, msg, 0, 0, time, from, to, true);
            } else if (to) {
                // A new entity is written against a blank state with the same number. The
                // fromBaseline mark is set for this one call and cleared at once, since info is
                // shared by all the writes that follow.
                entity_state_t empty = {};
                empty.number = to->number;
                info.fromBaseline = true;
                MSG_WriteDeltaEntity(&info, msg, 0, 0, time, &empty, to, false);
                info.fromBaseline = false;
            } else {
                MSG_WriteDeltaEntity(&info, msg, 0, 0, time, from, nullptr, false);
            }
        });
    // ENTITYNUM_NONE ends the entity list, so no real entity may use that number. The client and
    // actor lists end with a 0 bit instead.
    MSG_WriteEntityIndex(msg, ENTITYNUM_NONE, GENTITYNUM_INDEX_BITS);
    MSG_ClearLastReferencedEntity(msg);
    WriteMergedList<client_state_t>(
        spec.oldClients, spec.clients, [](const client_state_t &c) { return static_cast<int>(c.clientIndex); },
        [&](const client_state_t *from, const client_state_t *to) {
            // The last argument is true for an added or removed client and false for a changed
            // one, the reverse of the entity calls above. Actors follow the same rule.
            MSG_WriteDeltaClient(&info, msg, time, from, to, !(from && to));
        });
    MSG_WriteBit0(msg);
    MSG_ClearLastReferencedEntity(msg);
    WriteMergedList<actorState_t>(
        spec.oldActors, spec.actors, [](const actorState_t &a) { return static_cast<int>(a.actorIndex); },
        [&](const actorState_t *from, const actorState_t *to) {
            MSG_WriteDeltaActorState(&info, msg, time, from, to, !(from && to));
        });
    MSG_WriteBit0(msg);
    GlassSv_WriteSnapshot(msg, spec.deltaByte ? 1 : 0);
    MSG_WriteBit1(msg);
    MSG_WriteBits(msg, 0, 6);
    MSG_WriteByte(msg, spec.kilobytes);
    // This count is taken from the new list, while changedEntities is written as the spec gives it
    // and is not compared with the lists.
    MSG_WriteBits(msg, static_cast<int>(spec.entities.size()), GENTITYNUM_INDEX_BITS);
    MSG_WriteBits(msg, spec.changedEntities, GENTITYNUM_INDEX_BITS);
    MSG_WriteLong(msg, spec.killcam);
    MSG_WriteBit1(msg);
    MSG_WriteByte(msg, spec.frameMsec);
    MSG_WriteByte(msg, spec.kilobytes);
}

std::string ClientHarness_ConfigString(int index)
{
    char text[1024];
    CL_GetConfigString(index, text, sizeof(text));
    return text;
}

std::string ClientHarness_ConfigStringKey(int index, const char *key)
{
    // Sized for the whole config string data and static to stay off the stack. The value is
    // returned as a std::string copy, so the next call may overwrite the buffer.
    static char s_text[CLIENT_GAMESTATE_DATA_SIZE];
    CL_GetConfigString(index, s_text, sizeof(s_text));
    // A text whose pairs do not fit never reaches Info_ValueForKey; it gives the same empty result
    // as a key without a value.
    return Info_PairsFit(s_text) ? Info_ValueForKey(s_text, key) : "";
}

// Runs the text left by parsing through its readers: every config string is fetched and the
// connection's server commands are split into arguments. The results are thrown away.
void ClientHarness_UseParsedMessage(int localClientNum)
{
    char text[1024];
    for (int index = 0; index < CLIENT_GAMESTATE_STRINGS; ++index)
        CL_GetConfigString(index, text, sizeof(text));
    for (const char *command : CL_GetLocalClientConnection(localClientNum)->serverCommands) {
        // Stops early if the argument stack has no free level. Each push is popped at once, so the
        // loop itself uses no more than one level.
        if (!Cmd_HasFreeLevel(Cmd_GetThreadArgs()))
            break;
        Cmd_PushArgs(command);
        Cmd_PopArgs();
    }
}
