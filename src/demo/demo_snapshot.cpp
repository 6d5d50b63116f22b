/*
 * Builds one demo snapshot from the running server's state and appends it to the demo message,
 * with its states coded as deltas against the last snapshot. Demo_ShouldWriteSnapshot decides
 * whether one is due; Demo_WriteSnapshot flushes, enforces the size limit, numbers the message and
 * starts the build. s_base holds what the last snapshot left and s_next the lists being gathered,
 * so Demo_ResetSnapshotBaselines has to run before a new recording's first snapshot. Packet and
 * byte counts collect in s_profile between snapshots, and Demo_WriteProfileBlock writes them out.
 */
#include "demo/demo_snapshot.h"

#include <cstdlib>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_trajectory.h"
#include "demo/demo.h"
#include "demo/demo_dvars.h"
#include "demo/demo_format.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
#include "game/actor_state.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "glass/glass_server.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/msg_netfields.h"
#include "server/server.h"
#include "server/sv_client_msg.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_snapshot.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"
#include "universal/com_zero_pages.h"

namespace {
enum : int {
    DEMO_FLUSH_SIZE = 5120,
    DEMO_MAX_ENTITIES = MAX_GENTITIES,
    DEMO_MAX_ACTORS = MAX_ACTORS,
    DEMO_MAX_COMMANDS = static_cast<int>(DEMO_MAX_CLIENTS) * static_cast<int>(MAX_RELIABLE_COMMANDS),
    DEMO_MAX_PROFILE_PACKETS = 8,
    DEMO_ENTITY_MASK_BITS = 18,
    DEMO_CLIENT_COUNT_BITS = 5,
    // Eleven bits carry counts up to 2047.
    DEMO_ENTITY_COUNT_BITS = 11,
    // The recorded player of a frozen copy, a spectator point and a live state, in stats[3].
    DEMO_STAT_FROZEN = 12,
    DEMO_STAT_SPECTATOR_POINT = 13,
    DEMO_STAT_LIVE = 14,
    DEMO_PLAYER_STAT_INDEX = 3,
    // pm_type from this value on is a dead or frozen player.
    DEMO_PM_TYPE_DEAD = 10,
    DEMO_PM_TYPE_SPECTATOR_POINT = 5,
    // Stands in the merges for the number of a list that has run out. It has to be larger than any
    // real entity, client or actor number, so that the other list's remaining records sort before
    // it.
    LIST_END = 9999,
    // Enough for a command type and a config-string index; longer words are cut.
    DEMO_COMMAND_WORD_SIZE = 32,
};

// The last recorded state of each list, which the next snapshot is delta-coded against.
struct DemoBaselines {
    match_state_t matchState;
    // Indexed by client slot, unlike the packed lists below, where a record's place does not give
    // its number and only the first count records are valid.
    player_state_t playerStates[DEMO_MAX_CLIENTS];
    entity_state_t entities[DEMO_MAX_ENTITIES];
    uint32_t entityMasks[DEMO_MAX_ENTITIES];
    int entityCount;
    client_state_t clients[DEMO_MAX_CLIENTS];
    int clientCount;
    actorState_t actors[DEMO_MAX_ACTORS];
    int actorCount;
};

struct DemoServerCommand {
    // Borrowed from the client's reliable command ring, not copied, so an entry is only good
    // within the WriteServerCommands call that filled it.
    const char *text;
    uint32_t mask;
};

DemoBaselines s_base;
// The lists of the snapshot being written; they become the baselines.
DemoBaselines s_next;
DemoServerCommand s_commands[DEMO_MAX_COMMANDS];

// What one client's traffic added since the last profile block. The first eight packets are listed
// singly; later ones only add to overflowBytes.
struct DemoClientProfile {
    struct {
        int32_t size;
        uint8_t fragment;
    } packets[DEMO_MAX_PROFILE_PACKETS];
    int32_t packetCount;
    int32_t overflowBytes;
    int32_t extraBytes;
    // The server's running received total at the last listing, kept so that the next block can
    // write the difference. Unlike the other counts it is not cleared when a block is written.
    int32_t receivedListed;
};
DemoClientProfile s_profile[DEMO_MAX_CLIENTS];

bool IsActiveClient(int clientNum)
{
    return svs.clients && clientNum < svs.clientCount && svs.clients[clientNum].header.state == CS_ACTIVE;
}

// The smaller of the two limits keeps the loops inside svs.clients and inside what the demo header
// announced: a header of 18 and a server of 12 give 12.
int RecordedClientCount()
{
    return demo.header.maxClients < svs.clientCount ? demo.header.maxClients : svs.clientCount;
}

bool IsSpectatorOrIntermission(int clientNum)
{
    const int state = demo.clientSessionState[clientNum];
    return state == SESS_STATE_SPECTATOR || state == SESS_STATE_INTERMISSION;
}

// A client whose own view is recorded live: neither spectating nor dead in the last snapshot.
bool IsRecordedLive(int clientNum)
{
    return !IsSpectatorOrIntermission(clientNum) && s_base.playerStates[clientNum].pm_type < DEMO_PM_TYPE_DEAD;
}

bool HasGameClient(int clientNum)
{
    return clientNum < level.maxclients && clientNum < MAX_GENTITY_CLIENTS;
}

// Commands that only matter to the client that received them, or that the theater rebuilds.
bool IsFilteredCommandType(char type)
{
    // strchr also matches the terminator, so a zero type would count as filtered;
    // Demo_FilterServerCommand first makes sure the type is exactly one character.
    return std::strchr("#@MN_efmn", type) != nullptr;
}

// Config strings a spectator's or dead player's recording keeps: the ones every viewer needs.
bool IsSharedConfigString(int index)
{
    // Both ends belong to a range: 340 and 342 are kept, 341 is not.
    const struct {
        int first, last;
    } kept[] = {{12, 12}, {323, 340}, {342, 359}, {1078, 1589}, {1786, 2041}, {2625, 2688}};
    for (const auto &range : kept) {
        if (index >= range.first && index <= range.last)
            return true;
    }
    return false;
}

// The next space-separated word of text into out (cut to its size); what follows it.
const char *NextWord(const char *text, char *out, size_t size)
{
    while (*text == ' ')
        ++text;
    size_t length = 0;
    while (text[length] && text[length] != ' ')
        ++length;
    // One byte stays for the terminator, so a 32-byte buffer keeps 31 characters. The return value
    // still steps over the whole word, so a cut word leaves no tail to be read as the next one.
    const size_t kept = length < size - 1 ? length : size - 1;
    std::memcpy(out, text, kept);
    out[kept] = 0;
    return text + length;
}

// Steps by the byte size passed in, not by sizeof(T), because the server gives its entity stride
// at run time in sv.gentitySize.
template <class T> T *EntityOf(T *base, int size, int num)
{
    return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(base) + num * size);
}

// Collects the commands each active client got since its last recorded sequence, joins equal ones
// of different clients into one entry with a bit per client, then writes the entries. It has to
// run before WritePlayerStates, because the filter judges clients by the player states of the
// previous snapshot.
void WriteServerCommands(msg_t *msg)
{
    PIXBeginNamedEvent(0, "Demo Recording - Writing Server Commands");
    int count = 0;
    bool firstClient = true;
    for (int i = 0; i < RecordedClientCount(); ++i) {
        if (!IsActiveClient(i))
            continue;
        const server_client_t &cl = svs.clients[i];
        // The ring holds the last 128; older ones are gone.
        int from = demo.clientCommandSequence[i] + 1;
        // With 100 recorded and the client now at 300, from is 101 and the distance of 199 is over
        // the limit, so it moves to 173. Commands 173 to 300 are then exactly the 128 the ring
        // still holds.
        if (cl.reliableSequence - from >= MAX_RELIABLE_COMMANDS)
            from = cl.reliableSequence - MAX_RELIABLE_COMMANDS + 1;
        for (int n = from; n <= cl.reliableSequence; ++n) {
            const char *text = cl.reliableCommandInfo[n & (MAX_RELIABLE_COMMANDS - 1)].cmd;
            if (!text || Demo_FilterServerCommand(i, text))
                continue;
            int listed = -1;
            // The first client's commands are listed without a search, so a command it got twice
            // stays twice. Later clients' commands are compared without regard to case.
            if (!firstClient) {
                for (int k = 0; k < count && listed < 0; ++k) {
                    if (!I_stricmp(s_commands[k].text, text))
                        listed = k;
                }
            }
            if (listed >= 0) {
                s_commands[listed].mask |= 1u << i;
            } else if (count < DEMO_MAX_COMMANDS) {
                s_commands[count++] = {text, 1u << i};
            }
        }
        // Moves past filtered commands too, so they are not tested again in the next snapshot.
        demo.clientCommandSequence[i] = cl.reliableSequence;
        firstClient = false;
    }
    for (int k = 0; k < count; ++k) {
        MSG_WriteByte(msg, SVC_SERVERCOMMAND);
        MSG_WriteLong(msg, static_cast<int>(s_commands[k].mask));
        MSG_WriteString(msg, s_commands[k].text);
        Demo_DebugPrintf(DEMO_DEBUG_SERVER_COMMANDS, "DEMO: w ServerCommands MaskCmdNum: %i %i CmdString: %s\n",
                         static_cast<int>(s_commands[k].mask), 0, s_commands[k].text);
    }
    PIXEndNamedEvent();
}

void WriteMatchState(SnapshotWriteInfo *info, msg_t *msg, int time)
{
    PIXBeginNamedEvent(0, "Demo Recording - Writing MatchState");
    const int before = msg->cursize;
    const match_state_t *live = G_GetMatchState();
    MSG_WriteDeltaMatchState(info, msg, time, &s_base.matchState, live);
    s_base.matchState = *live;
    Demo_AddProfile(DEMO_PROFILE_MATCH_STATES, msg->cursize - before);
    Demo_DebugPrintf(DEMO_DEBUG_WRITE | DEMO_DEBUG_MATCH_STATE, "DEMO: w Type: MatchState Size: %d bytes\n",
                     msg->cursize - before);
    PIXEndNamedEvent();
}

// Every active client follows another (the game's field after the session state is set).
bool EveryActiveClientFollows()
{
    // Without a single active client the answer is false, so an empty server does not count as
    // everyone following.
    bool any = false;
    for (int i = 0; i < RecordedClientCount(); ++i) {
        if (!IsActiveClient(i) || !HasGameClient(i))
            continue;
        any = true;
        if (g_clients[i].sess.spectatorClient < 0)
            return false;
    }
    return any;
}

// The state recorded for a client and, into *baseline, what the next delta is taken against.
void ChoosePlayerState(int clientNum, bool everyFollows, player_state_t *written, player_state_t *baseline)
{
    const player_state_t &last = s_base.playerStates[clientNum];
    const player_state_t &live = *G_GetPlayerState(clientNum);
    // Three cases follow. A spectating client that was dead last time, or any client while
    // everyone follows, repeats its last recorded state; another spectating client gets a fixed
    // view at the intermission point; the rest are recorded as they are.
    const bool spectating = IsSpectatorOrIntermission(clientNum);
    if ((spectating && last.pm_type >= DEMO_PM_TYPE_DEAD) || everyFollows) {
        *written = last;
        written->eFlags |= EF_TELEPORT_BIT;
        written->stats[DEMO_PLAYER_STAT_INDEX] = DEMO_STAT_FROZEN;
        if (g_clients[clientNum].sess.archiveTime <= 0 && !everyFollows)
            written->hud = live.hud;
    } else if (spectating) {
        // Starts from zero so that nothing of the client's real state reaches the film but its
        // number.
        std::memset(written, 0, sizeof(*written));
        std::memcpy(written->origin, demo.intermissionOrigin, sizeof(written->origin));
        std::memcpy(written->viewangles, demo.intermissionAngles, sizeof(written->viewangles));
        written->eFlags |= EF_TELEPORT_BIT;
        written->clientNum = clientNum;
        written->pm_type = DEMO_PM_TYPE_SPECTATOR_POINT;
        written->stats[DEMO_PLAYER_STAT_INDEX] = DEMO_STAT_SPECTATOR_POINT;
    } else {
        *written = live;
        // Goes by the last recorded pm_type, so a change shows one snapshot late: last 0 and live
        // 10 still give DEMO_STAT_LIVE, and the next snapshot gives DEMO_STAT_FROZEN. A player
        // coming back to life is marked frozen for one snapshot in the same way.
        written->stats[DEMO_PLAYER_STAT_INDEX] =
            last.pm_type < DEMO_PM_TYPE_DEAD ? DEMO_STAT_LIVE : DEMO_STAT_FROZEN;
    }
    *baseline = !spectating && last.pm_type < DEMO_PM_TYPE_DEAD ? live : *written;
}

void WritePlayerStates(SnapshotWriteInfo *info, msg_t *msg, int time)
{
    PIXBeginNamedEvent(0, "Demo Recording - Writing PlayerStates");
    const bool everyFollows = EveryActiveClientFollows();
    static player_state_t written;
    static player_state_t baseline;
    // Runs over the header's client limit instead of RecordedClientCount, so the film carries one
    // presence bit for each slot and the bit's place gives the client number.
    for (int i = 0; i < demo.header.maxClients; ++i) {
        if (!IsActiveClient(i) || !HasGameClient(i)) {
            MSG_WriteBit0(msg);
            continue;
        }
        MSG_WriteBit1(msg);
        const int before = msg->cursize;
        ChoosePlayerState(i, everyFollows, &written, &baseline);
        MSG_WriteDeltaPlayerstate(info, msg, time, &s_base.playerStates[i], &written);
        // From here on IsRecordedLive sees the new state, so WriteEntities judges player entities
        // by this snapshot.
        s_base.playerStates[i] = baseline;
        Demo_AddProfile(DEMO_PROFILE_PLAYER_STATES, msg->cursize - before);
        Demo_DebugPrintf(DEMO_DEBUG_WRITE | DEMO_DEBUG_PLAYER_STATES,
                         "DEMO: w Type: PlayerState Client: %d Size: %d bytes\n", i, msg->cursize - before);
    }
    PIXEndNamedEvent();
}

// A hidden entity still counts while r.clientMask names clients it is broadcast to, as the
// server's own archive takes it.
bool IsRecordedEntity(const game_entity_t *ent)
{
    if (!ent->r.linked || (!ent->r.clientMask && (ent->r.svFlags & SVF_NOCLIENT)))
        return false;
    // Numbers below DEMO_MAX_CLIENTS are the players' own entities; these are left out while the
    // player spectates or is dead in the recording.
    return ent->s.number >= DEMO_MAX_CLIENTS || IsRecordedLive(ent->s.number);
}

// Bit n: the server sends the entity to client n (its own mask keeps the clients it hides from).
uint32_t RecordedClientMask(const entity_state_t &s)
{
    // With clients 0, 1 and 2 active, entity number 1 and a clientMask of binary 100, client 1 is
    // skipped as the entity itself and client 2 because the entity is hidden from it, so the
    // result is 1.
    uint32_t mask = 0;
    for (int i = 0; i < RecordedClientCount() && i < DEMO_ENTITY_MASK_BITS; ++i) {
        if (IsActiveClient(i) && s.number != i && !((s.clientMask[0] >> i) & 1))
            mask |= 1u << i;
    }
    return mask;
}

bool MovesOnItsOwn(int trType)
{
    return trType != TR_STATIONARY && trType != TR_INTERPOLATE && trType != TR_PHYSICS &&
           trType != TR_RAGDOLL_INTERPOLATE;
}

// Packs the recorded entities into s_next in index order. WriteEntities merges by number and so
// needs ascending numbers, which holds while each entity's number matches its index.
void GatherEntities(int time)
{
    const bool staticPositions = demo_recordStaticEntityPositions && Dvar_GetBool(demo_recordStaticEntityPositions);
    s_next.entityCount = 0;
    for (int i = 0; i < sv.num_entities && s_next.entityCount < DEMO_MAX_ENTITIES - 1; ++i) {
        const game_entity_t *ent = EntityOf(sv.gentities, sv.gentitySize, i);
        if (!IsRecordedEntity(ent))
            continue;
        entity_state_t &s = s_next.entities[s_next.entityCount];
        s = ent->s;
        if (staticPositions && MovesOnItsOwn(s.lerp.pos.trType)) {
            vec3_t position;
            // Evaluated into a local first, because the trajectory being read is the one
            // overwritten below. Only the copy in s_next changes, not the game's entity; it then
            // holds the position at this time and no movement of its own.
            BG_EvaluateTrajectoryFast(&s.lerp.pos, time, position);
            s.lerp.pos.trType = TR_INTERPOLATE;
            s.lerp.pos.trTime = time;
            std::memcpy(s.lerp.pos.trBase, position, sizeof(position));
            std::memset(s.lerp.pos.trDelta, 0, sizeof(s.lerp.pos.trDelta));
        }
        s_next.entityMasks[s_next.entityCount] = RecordedClientMask(s);
        ++s_next.entityCount;
    }
}

// What a written list leaves: its records as the next baselines, its size in the profile and the
// size print ("DEMO: w Type: PacketEntities NumEntities: %d FirstEntity: 0 Size: %d bits").
struct DemoListKind {
    demoProfileKind_t profile;
    int category;
    const char *plural;
    const char *singular;
    const char *unit;
};

template <class T>
void EndList(const DemoListKind &kind, const msg_t *msg, int startBits, T *base, int *baseCount, const T *next,
             int count)
{
    // Only count records are copied; older ones beyond it stay in base but are out of reach,
    // because the merges stop at the stored count.
    std::memcpy(base, next, sizeof(T) * static_cast<size_t>(count));
    *baseCount = count;
    const int bits = MSG_GetUsedBitCount(msg) - startBits;
    // The profile takes whole bytes, rounded down: 1003 bits count as 125.
    Demo_AddProfile(kind.profile, bits / 8);
    Demo_DebugPrintf(DEMO_DEBUG_WRITE | kind.category, "DEMO: w Type: Packet%s Num%s: %d First%s: 0 Size: %d%s\n",
                     kind.plural, kind.plural, count, kind.singular, bits, kind.unit);
}

void WriteEntityMask(msg_t *msg, uint32_t mask, uint32_t oldMask, int number)
{
    // An unchanged mask costs one bit, a changed one 19. A new entity is compared with an old mask
    // of 0.
    if (mask == oldMask) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    MSG_WriteBits(msg, static_cast<int>(mask), DEMO_ENTITY_MASK_BITS);
    Demo_DebugPrintf(DEMO_DEBUG_ENTITIES, "Writing ClientMask (%d) for entity %d\n", static_cast<int>(mask), number);
}

void WriteEntities(SnapshotWriteInfo *info, msg_t *msg, int time)
{
    PIXBeginNamedEvent(0, "Demo Recording - Writing EntityStates");
    const int start = MSG_GetUsedBitCount(msg);
    GatherEntities(time);
    MSG_WriteBits(msg, s_next.entityCount, DEMO_ENTITY_COUNT_BITS);
    MSG_ClearLastReferencedEntity(msg);
    int oldIndex = 0;
    int newIndex = 0;
    // Merges two lists in ascending order. With 3 and 5 recorded before and 3 and 4 now, 3 is
    // written as a delta, 4 is below 5 and so new, and 5 is below LIST_END and so removed.
    while (oldIndex < s_base.entityCount || newIndex < s_next.entityCount) {
        const entity_state_t *from = oldIndex < s_base.entityCount ? &s_base.entities[oldIndex] : nullptr;
        const entity_state_t *to = newIndex < s_next.entityCount ? &s_next.entities[newIndex] : nullptr;
        const int oldNum = from ? from->number : LIST_END;
        const int newNum = to ? to->number : LIST_END;
        if (newNum == oldNum) {
            info->willNeverChange = (to->lerp.eFlags & EF_NEVERCHANGES) != 0;
            if (MSG_WriteDeltaEntity(info, msg, 0, 0, time, from, to, true) > 0)
                WriteEntityMask(msg, s_next.entityMasks[newIndex], s_base.entityMasks[oldIndex], newNum);
            ++oldIndex;
            ++newIndex;
        } else if (newNum < oldNum) {
            Demo_DebugPrintf(DEMO_DEBUG_ENTITIES, "EntityState: NewNum (%d) < OldNum (%d). Writing with baselines\n",
                             newNum, oldNum);
            // A new entity has no record to differ from, so it is coded against an all-zero state
            // that carries only its number.
            entity_state_t empty = {};
            empty.number = to->number;
            info->willNeverChange = (to->lerp.eFlags & EF_NEVERCHANGES) != 0;
            info->fromBaseline = true;
            if (MSG_WriteDeltaEntity(info, msg, 0, 0, time, &empty, to, false) > 0)
                WriteEntityMask(msg, s_next.entityMasks[newIndex], 0, newNum);
            // info goes on to the later entities and lists, so the flag must not outlast this one
            // entity.
            info->fromBaseline = false;
            ++newIndex;
        } else {
            Demo_DebugPrintf(DEMO_DEBUG_ENTITIES, "EntityState: NewNum (%d) > OldNum (%d). Entity is removed\n", newNum,
                             oldNum);
            MSG_WriteRemoval(info, msg, from, GENTITYNUM_INDEX_BITS, false);
            MSG_WriteBit0(msg);
            ++oldIndex;
        }
    }
    MSG_WriteEntityIndex(msg, ENTITYNUM_NONE, GENTITYNUM_INDEX_BITS);
    // EndList copies the entities and their count but not the masks, so these are carried over
    // here.
    std::memcpy(s_base.entityMasks, s_next.entityMasks, sizeof(uint32_t) * static_cast<size_t>(s_next.entityCount));
    EndList({DEMO_PROFILE_ENTITIES, DEMO_DEBUG_ENTITIES, "Entities", "Entity", " bits"}, msg, start, s_base.entities,
            &s_base.entityCount, s_next.entities, s_next.entityCount);
    PIXEndNamedEvent();
}

// One numbered list (clients or actors) merged with its baseline by number.
template <class T, class Number, class Write, class OnChange>
void WriteList(SnapshotWriteInfo *info, msg_t *msg, int time, const T *base, int baseCount, const T *next,
               int nextCount, Number number, Write write, OnChange onChange)
{
    // Same merge as in WriteEntities, with the steps passed in. write gets a null from for a new
    // record and a null to for a removed one; onChange runs before it with 0 for a kept number, 1
    // for a new one and -1 for a removed one.
    MSG_ClearLastReferencedEntity(msg);
    int oldIndex = 0;
    int newIndex = 0;
    while (oldIndex < baseCount || newIndex < nextCount) {
        const T *from = oldIndex < baseCount ? &base[oldIndex] : nullptr;
        const T *to = newIndex < nextCount ? &next[newIndex] : nullptr;
        const int oldNum = from ? number(*from) : LIST_END;
        const int newNum = to ? number(*to) : LIST_END;
        if (newNum == oldNum) {
            onChange(0, newNum, oldNum);
            write(info, msg, time, from, to, false);
            ++oldIndex;
            ++newIndex;
        } else if (newNum < oldNum) {
            onChange(1, newNum, oldNum);
            write(info, msg, time, nullptr, to, true);
            ++newIndex;
        } else {
            onChange(-1, newNum, oldNum);
            write(info, msg, time, from, nullptr, true);
            ++oldIndex;
        }
    }
    MSG_WriteBit0(msg);
}

void WriteClients(SnapshotWriteInfo *info, msg_t *msg, int time)
{
    PIXBeginNamedEvent(0, "Demo Recording - Writing ClientStates");
    const int start = MSG_GetUsedBitCount(msg);
    s_next.clientCount = 0;
    for (int i = 0; i < RecordedClientCount(); ++i) {
        if (svs.clients[i].header.state <= CS_CLIENTLOADING || !HasGameClient(i))
            continue;
        client_state_t &state = s_next.clients[s_next.clientCount++];
        state = *G_GetClientState(i);
        // The slot is the merge key, so setting it here keeps the list ascending whatever the game
        // left in the field.
        state.clientIndex = i;
    }
    MSG_WriteBits(msg, s_next.clientCount, DEMO_CLIENT_COUNT_BITS);
    WriteList(info, msg, time, s_base.clients, s_base.clientCount, s_next.clients, s_next.clientCount,
              [](const client_state_t &s) { return static_cast<int>(s.clientIndex); }, MSG_WriteDeltaClient,
              [](int change, int newNum, int oldNum) {
                  if (change == 0) {
                      Demo_DebugPrintf(DEMO_DEBUG_CLIENTS, "ClientState: OldNum = NewNum = %d\n", newNum);
                  } else if (change > 0) {
                      Demo_DebugPrintf(DEMO_DEBUG_CLIENTS,
                                       "ClientState: NewNum (%d) < OldNum (%d). Writing with baselines\n", newNum,
                                       oldNum);
                      // The merge also detects joins and leaves: a number missing from the
                      // baseline is reported as connected, and one gone from the new list as
                      // disconnected. After a baseline reset the whole list counts as new.
                      Demo_AddConnectedPlayer(newNum);
                  } else {
                      Demo_DebugPrintf(DEMO_DEBUG_CLIENTS,
                                       "ClientState: NewNum (%d) > OldNum (%d). Client is removed\n", newNum, oldNum);
                      Demo_ClientDisconnected(oldNum);
                  }
              });
    EndList({DEMO_PROFILE_CLIENTS, DEMO_DEBUG_CLIENTS, "Clients", "Client", " bits"}, msg, start, s_base.clients,
            &s_base.clientCount, s_next.clients, s_next.clientCount);
    PIXEndNamedEvent();
}

void WriteActors(SnapshotWriteInfo *info, msg_t *msg, int time)
{
    PIXBeginNamedEvent(0, "Demo Recording - Writing ActorStates");
    const int start = MSG_GetUsedBitCount(msg);
    s_next.actorCount = 0;
    // Walking the slots upward gives the ascending order WriteList needs, as long as each actor's
    // actorIndex follows its slot.
    for (int i = 0; i < DEMO_MAX_ACTORS; ++i) {
        if (SV_GameActorInUse(i))
            s_next.actors[s_next.actorCount++] = *G_GetActorState(i);
    }
    MSG_WriteLong(msg, s_next.actorCount);
    WriteList(info, msg, time, s_base.actors, s_base.actorCount, s_next.actors, s_next.actorCount,
              [](const actorState_t &s) { return static_cast<int>(s.actorIndex); }, MSG_WriteDeltaActorState,
              [](int change, int newNum, int oldNum) {
                  if (change == 0)
                      Demo_DebugPrintf(DEMO_DEBUG_ACTORS, "ActorState: OldNum = NewNum = %d\n", newNum);
                  else if (change > 0)
                      Demo_DebugPrintf(DEMO_DEBUG_ACTORS,
                                       "ActorState: NewNum (%d) < OldNum (%d). Writing with baselines\n", newNum,
                                       oldNum);
                  else
                      Demo_DebugPrintf(DEMO_DEBUG_ACTORS, "ActorState: NewNum (%d) > OldNum (%d). Actor is removed\n",
                                       newNum, oldNum);
              });
    EndList({DEMO_PROFILE_ACTORS, DEMO_DEBUG_ACTORS, "Actors", "Actor", ""}, msg, start, s_base.actors,
            &s_base.actorCount, s_next.actors, s_next.actorCount);
    PIXEndNamedEvent();
}

// A 1 bit and the 32-bit value when it is not 0, else a 0 bit.
void WriteProfileTotal(msg_t *msg, int value)
{
    MSG_WriteBits(msg, value != 0 ? 1 : 0, 1);
    if (value != 0)
        MSG_WriteLong(msg, value);
}

// One entry of a client list: a 1 bit and the client's number.
void WriteProfileClient(msg_t *msg, int clientNum)
{
    MSG_WriteBit1(msg);
    MSG_WriteBits(msg, static_cast<unsigned>(clientNum), 5);
}

} // namespace

// No voice runs on this server, so the voice totals stay 0. Received bytes are the server's
// running totals less what the last snapshot listed (the server keeps its own totals).
void Demo_WriteProfileBlock(msg_t *msg)
{
    MSG_WriteBit0(msg);
    WriteProfileTotal(msg, Demo_TakeUploadBits());
    // Four client lists follow, each ended by a 0 bit that is written even when the list is empty.
    const int clients = RecordedClientCount();
    for (int i = 0; i < clients; ++i) {
        const int total = SV_GetClientReceivedBytes(i);
        if (total == s_profile[i].receivedListed)
            continue;
        WriteProfileClient(msg, i);
        // With a total of 5000 and 4200 listed before, 800 is written and 5000 becomes the new
        // mark.
        MSG_WriteLong(msg, total - s_profile[i].receivedListed);
        s_profile[i].receivedListed = total;
    }
    MSG_WriteBit0(msg);
    for (int i = 0; i < clients; ++i) {
        if (!IsActiveClient(i))
            continue;
        const server_client_t &cl = svs.clients[i];
        WriteProfileClient(msg, i);
        // Takes the frame one behind outgoingSequence, wrapped into the frame ring by the mask:
        // with a mask of 31, a sequence of 33 reads frame 0.
        MSG_WriteShort(msg, cl.frames[(cl.netchan.outgoingSequence - 1) & svs.packetBackupMask].messageSize);
    }
    MSG_WriteBit0(msg);
    for (int i = 0; i < DEMO_MAX_CLIENTS; ++i) {
        DemoClientProfile &profile = s_profile[i];
        if (profile.packetCount == 0)
            continue;
        WriteProfileClient(msg, i);
        for (int p = 0; p < profile.packetCount; ++p) {
            MSG_WriteBit1(msg);
            MSG_WriteLong(msg, profile.packets[p].size);
            MSG_WriteBits(msg, profile.packets[p].fragment, 1);
        }
        // Ends this client's packet list; the 0 bit after the loop ends the list of clients.
        MSG_WriteBit0(msg);
        profile.packetCount = 0;
    }
    MSG_WriteBit0(msg);
    for (int i = 0; i < DEMO_MAX_CLIENTS; ++i) {
        DemoClientProfile &profile = s_profile[i];
        // Packets beyond the listed ones count with the extra bytes.
        const int extra = profile.extraBytes + profile.overflowBytes;
        if (extra != 0) {
            WriteProfileClient(msg, i);
            MSG_WriteLong(msg, extra);
        }
        profile.extraBytes = 0;
        profile.overflowBytes = 0;
    }
    MSG_WriteBit0(msg);
}

namespace {
// Gates the counters, so nothing piles up in s_profile while no block is going to be written.
bool IsProfiling()
{
    return Demo_IsRecording() && demo.header.hasExtraProfileData;
}

void WriteSpawnDebug(msg_t *msg)
{
    PIXBeginNamedEvent(0, "Demo Recording - Writing Spawn Debug Buffer");
    // An empty buffer writes the closing 0 bit alone. A filled one first writes a 1 bit, its size
    // in 16 bits and the bytes, so the size has to fit a short.
    if (demo.spawnDebugSize > 0) {
        MSG_WriteBit1(msg);
        MSG_WriteShort(msg, demo.spawnDebugSize);
        MSG_WriteData(msg, demo.spawnDebugBuffer, demo.spawnDebugSize);
        demo.spawnDebugSize = 0;
    }
    MSG_WriteBit0(msg);
    PIXEndNamedEvent();
}

void CheckSnapshotSize(const msg_t *msg, int start)
{
    static int s_highWater = -1;
    if (s_highWater < 0)
        s_highWater = Blackbox_RegisterHighWater("demo_snapshot_bytes");
    const int bytes = msg->cursize - start;
    Blackbox_UpdateHighWater(s_highWater, static_cast<uint32_t>(bytes));
    if (bytes >= msg->maxsize)
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "ERROR !!!! Demo_BuildDemoSnapshotInternal() - SnapshotBytes (%d) > MaxSize (%d).\n", bytes,
                   msg->maxsize);
    if (msg->overflowed)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "ERROR !!!! Demo_BuildDemoSnapshotInternal() - msg->overflowed.\n");
}

// The order of the writes below is the film's format, so a reader has to take the parts in the
// same order. Demo_WriteSnapshot sets messageSequence before the call and lastSnapshotTime after
// it.
void BuildDemoSnapshotInternal(msg_t *msg)
{
    const bool first = demo.lastSnapshotTime == -1;
    const int deltaNum = first ? 0 : 1;
    const int time = svs.time;
    Demo_DebugPrintf(DEMO_DEBUG_WRITE, "Demo_BuildDemoSnapshotInternal() - msgType: %d msgSeq: %d lastFrame:%d\n",
                     DEMO_MSG_SERVER_MESSAGE, demo.messageSequence, demo.lastSnapshotTime);
    SnapshotWriteInfo info = {};
    info.clientNum = -1;
    // No delta base in the network's sense: an entity that never changes is written when it
    // first appears, whenever that is, since the film has no baseline snapshot to take it from.
    info.archived = true;
    const int start = msg->cursize;
    MSG_WriteBits(msg, DEMO_MSG_SERVER_MESSAGE, DEMO_MSG_TYPE_BITS);
    MSG_ClearLastReferencedEntity(msg);
    MSG_WriteLong(msg, demo.messageSequence);
    MSG_WriteLong(msg, 0);
    WriteServerCommands(msg);
    MSG_WriteByte(msg, SVC_SNAPSHOT);
    MSG_WriteLong(msg, time);
    MSG_WriteLong(msg, sv.physicsTime);
    MSG_WriteByte(msg, deltaNum);
    MSG_WriteByte(msg, svs.snapFlagServerBit);
    Demo_AddProfile(DEMO_PROFILE_SNAPSHOTS, msg->cursize - start);
    WriteMatchState(&info, msg, time);
    WritePlayerStates(&info, msg, time);
    WriteEntities(&info, msg, time);
    WriteClients(&info, msg, time);
    WriteActors(&info, msg, time);
    GlassSv_WriteSnapshot(msg, first ? 0 : demo.lastSnapshotTime);
    if (demo.header.hasExtraProfileData)
        Demo_WriteProfileBlock(msg);
    WriteSpawnDebug(msg);
    MSG_WriteBit0(msg);
    MSG_WriteByte(msg, SVC_EOF);
    CheckSnapshotSize(msg, start);
}
} // namespace

void Demo_AddPacketProfile(const netchan_t *chan, int size, bool isFragment)
{
    if (!IsProfiling() || !svs.clients)
        return;
    for (int i = 0; i < RecordedClientCount(); ++i) {
        // The channel is matched by its address inside the client record, so a channel of no
        // recorded client adds nothing.
        if (&svs.clients[i].netchan != chan)
            continue;
        DemoClientProfile &profile = s_profile[i];
        if (profile.packetCount == DEMO_MAX_PROFILE_PACKETS) {
            profile.overflowBytes += size;
        } else {
            profile.packets[profile.packetCount].size = size;
            profile.packets[profile.packetCount].fragment = isFragment ? 1 : 0;
            ++profile.packetCount;
        }
        return;
    }
}

void Demo_AddClientProfileBytes(int clientNum, int bytes)
{
    if (IsProfiling() && clientNum >= 0 && clientNum < DEMO_MAX_CLIENTS)
        s_profile[clientNum].extraBytes += bytes;
}

void Demo_ResetSnapshotBaselines()
{
    std::memset(s_profile, 0, sizeof(s_profile));
    // Starts from the current totals, so the first block lists only bytes received after this
    // reset.
    for (int i = 0; i < DEMO_MAX_CLIENTS; ++i)
        s_profile[i].receivedListed = SV_GetClientReceivedBytes(i);
    // The player states and masks are used only for clients that play: whole pages are given back.
    Com_ZeroPages(&s_base, sizeof(s_base));
    // Has to follow the zeroing. The counts stay 0, so the first snapshot's merges read none of
    // these records and write everything as new.
    std::memset(&s_base.entities, 0xff, sizeof(s_base.entities));
    std::memset(&s_base.clients, 0xff, sizeof(s_base.clients));
    std::memset(&s_base.actors, 0xff, sizeof(s_base.actors));
}

// Returns true when the command is to be left out of the film. One-letter types in the filtered
// set go first, V is then kept for any client, config strings go by their index, and all else is
// kept only for a client recorded live.
bool Demo_FilterServerCommand(int clientNum, const char *text)
{
    ASSERT(clientNum >= 0 && clientNum < DEMO_MAX_CLIENTS);
    char type[DEMO_COMMAND_WORD_SIZE];
    char key[DEMO_COMMAND_WORD_SIZE];
    const char *rest = NextWord(text, type, sizeof(type));
    NextWord(rest, key, sizeof(key));
    if (type[0] && !type[1] && IsFilteredCommandType(type[0])) {
        Demo_DebugPrintf(DEMO_DEBUG_SERVER_COMMANDS,
                         "DEMO: w ServerCommands Filtering %s since it has commandType %s\n", text, type);
        return true;
    }
    if (!I_stricmp(type, "V"))
        return false;
    const bool notLive = !IsRecordedLive(clientNum);
    if (!I_stricmp(type, "2")) {
        // For a dead client, 2 1100 is kept because 1100 lies in 1078 to 1589, and 2 1600 is left
        // out. A key that is no number becomes 0, which is not shared.
        const int index = std::atoi(key);
        if (notLive)
            return !IsSharedConfigString(index);
        if (index == 14 || index == 1060 || index == 1061) {
            Demo_DebugPrintf(DEMO_DEBUG_SERVER_COMMANDS,
                             "DEMO: w ServerCommands Filtering %s since its a configstring of key %s\n", text, key);
            return true;
        }
        return false;
    }
    return notLive;
}

bool Demo_ShouldWriteSnapshot()
{
    if (!Demo_ShouldRecord() || !Demo_IsGamestateRecorded())
        return false;
    bool anyActive = false;
    for (int i = 0; i < RecordedClientCount() && !anyActive; ++i)
        anyActive = IsActiveClient(i);
    if (!anyActive)
        return false;
    if (demo.lastSnapshotTime == -1)
        return true;
    // With the last snapshot at 10000 and a rate of 50, time 10049 is too early and 10050 is due.
    return svs.time - demo.lastSnapshotTime >= Dvar_GetInt(demo_recordingrate);
}

void Demo_WriteSnapshot()
{
    // Done before the new snapshot is added, so this flush falls between snapshots and not inside
    // one.
    if (Demo_ShouldRecord() && demo.msg.cursize >= DEMO_FLUSH_SIZE)
        Demo_FlushBlock(false);
    // The setting is in megabytes: 30 gives 31457280 bytes. At or over it the recording stops and
    // this snapshot is not written.
    const float limit = Dvar_GetFloat(demo_filesizeLimit) * 1024.0f * 1024.0f;
    if (static_cast<float>(Demo_GetFileSize()) >= limit) {
        Demo_Stop(0);
        return;
    }
    if (demo.lastSnapshotTime == -1) {
        demo.footer.startTime = svs.time;
        // Numbers carry on from the gamestate message: after gamestate 7 the snapshots are 8, 9
        // and so on.
        demo.messageSequence = demo.gamestateSequence + 1;
    } else {
        ++demo.messageSequence;
    }
    BuildDemoSnapshotInternal(&demo.msg);
    // Set after the build, which still needs the old value to tell the first snapshot and to give
    // the glass writer its base time.
    demo.lastSnapshotTime = svs.time;
    Demo_PublishStreamFileId();
}
