/*
 * Records how each multiplayer spawn came about and files a report when one turns out badly, to
 * the blackbox log, the demo stream and, in some cases, as a notification. A spawn first opens an
 * instance in a per-client slot, which gives it a new id and clears its flags. Logging the
 * selection then archives the other players' positions and prints the influencers and sorted
 * points, while buffering the same data as compact demo records for that client. Those records
 * stay in memory until a damage, aggression, user or forced report flushes them. Instances,
 * archive and buffers are all indexed by client number, and the counters and demo budget live in
 * the shared spawnSystem.
 */
#include "game/g_spawnsystem_telemetry.h"

#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "demo/demo.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
#include "game/g_spawnsystem_mp.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "universal/com_endian.h"
#include "universal/blackbox.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

enum : int {
    SPAWN_SUPPRESS_MS = 5000,
    // A damage or aggression report sends a notification only below this age: 999 ms after the
    // spawn qualifies, 1000 ms does not.
    SPAWN_NOTIFY_WINDOW_MS = 1000,
    // Twenty bytes of numeric fields followed by the 32-byte description: 20 + 32 = 52.
    SPAWN_DEMO_PRESET_PAYLOAD = 52,
    SPAWN_DEMO_PRESET_DESCRIPTION = 32,
};

// One other player as he stood when the spawn was logged. When inUse is false the remaining fields
// may be left over from an earlier spawn and must not be read.
struct spawn_archived_client_t {
    bool inUse;
    vec3_t origin;
    float yaw;
    int32_t team;
};

// The latest spawn of each client. A new spawn reuses the slot, so a report is about the last one
// begun.
spawn_instance_t s_instances[MAX_GENTITY_CLIENTS];
// First index is the client who spawned, second index is the other player seen at that moment.
spawn_archived_client_t s_archive[MAX_GENTITY_CLIENTS][MAX_GENTITY_CLIENTS];
// Tagged records waiting for a bad spawn report. spawnSystem.demoClientBufferPos holds the number
// of bytes used for each client, and zero means there is nothing to flush.
uint8_t s_demoBuffers[MAX_GENTITY_CLIENTS][SPAWN_DEMO_CLIENT_BUFFER_SIZE];
// Null until the dvars are registered; readers treat null like an empty recipient, which sends no
// notification.
const dvar_t *spawnsystem_notifyRecipient;

// Accepts null and entities without a client, so callers use it as the guard before TeamOf or
// ClientNum, which dereference their argument unchecked.
bool IsFullyConnected(const game_entity_t *ent)
{
    return ent && ent->client && ent->client->sess.connected == CON_CONNECTED;
}

int ClientNum(const game_entity_t *ent)
{
    return ent->s.number;
}

int TeamOf(const game_entity_t *ent)
{
    return ent->client->sess.cs.team;
}

// Every demo write goes through the budget; past it recording stops for the map.
bool WriteDemoBytes(const void *data, int size)
{
    const int limit = Dvar_GetIntByName("spawnsystem_demo_max_written");
    // The total has to stay below the limit, not reach it. With a limit of 1000 and 990 bytes
    // written, 9 more are accepted and 10 are refused. Refused bytes are not counted.
    if (spawnSystem.demoBytesWritten + size >= limit) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Max bad spawn demo recording size exceeded. Stopped recording bad spawns.\n");
        spawnSystem.demoRecordingEnabled = false;
        return false;
    }
    if (!Demo_WriteToSpawnDebugBuffer(data, size))
        return false;
    spawnSystem.demoBytesWritten += size;
    return true;
}

// A u16 of the records read by the client, in its platform's byte order (the spawn point's
// record stays in the host's).
void PutClientU16(uint8_t *at, uint16_t value)
{
    const int16_t ordered = Endian_ClientShort(static_cast<int16_t>(value));
    // Copied bytewise because the target is an arbitrary offset in a byte payload, with no promise
    // of 16-bit alignment.
    std::memcpy(at, &ordered, sizeof(ordered));
}

// The tag byte, then the payload; a refused write stops recording for the map.
bool WriteTaggedDemoRecord(uint8_t tag, const uint8_t *payload, int size)
{
    // Tag and payload are budgeted separately, so the tag may go out and the payload be refused.
    // Stopping the recording then keeps later records from following a tag that has no payload.
    if (WriteDemoBytes(&tag, 1) && WriteDemoBytes(payload, size))
        return true;
    spawnSystem.demoRecordingEnabled = false;
    return false;
}

// Writes the report's header record and then the client's buffered point and influencer records.
// It does nothing while the buffer is empty, because a header alone would describe no selection.
void WriteBadSpawnDemoRecord(int clientNum, int otherEnt, int team, const spawn_instance_t &instance)
{
    if (!spawnSystem.demoRecordingEnabled || !spawnSystem.demoClientBufferPos[clientNum])
        return;
    const uint8_t tag = SPAWN_DEMO_TAG_BAD_SPAWN;
    // Layout: client number in bytes 0-1, other entity in 2-3, then one byte each for team, point
    // team and influencer team. Byte 7 stays zero.
    uint8_t payload[8] = {};
    PutClientU16(payload, static_cast<uint16_t>(clientNum));
    PutClientU16(payload + 2, static_cast<uint16_t>(otherEnt));
    payload[4] = static_cast<uint8_t>(team);
    payload[5] = static_cast<uint8_t>(instance.pointTeam);
    payload[6] = static_cast<uint8_t>(instance.influencerTeam);
    if (!WriteTaggedDemoRecord(tag, payload, sizeof(payload)))
        return;
    WriteDemoBytes(s_demoBuffers[clientNum], spawnSystem.demoClientBufferPos[clientNum]);
    // Emptying the buffer makes the flush happen once. If a spawn is reported for damage and then
    // for aggression, the second report finds position zero and adds nothing to the demo, though
    // its blackbox line is still printed.
    spawnSystem.demoClientBufferPos[clientNum] = 0;
}

// Takes the snapshot at selection time, so a report filed seconds later still shows where the
// others stood when the point was chosen.
void ArchiveOtherPlayers(const game_entity_t *player, spawn_instance_t &instance)
{
    const int self = ClientNum(player);
    instance.archivedCount = 0;
    for (int i = 0; i < level.maxclients && i < MAX_GENTITY_CLIENTS; ++i) {
        spawn_archived_client_t &entry = s_archive[self][i];
        const game_entity_t *other = &level.gentities[i];
        // Assigned for each visited slot, also when false, so a player who left since the previous
        // spawn drops out of the archive. The player himself, spectators and clients not in play
        // are left out.
        entry.inUse = i != self && IsFullyConnected(other) && TeamOf(other) != TEAM_SPECTATOR &&
                      other->client->sess.sessionState == SESS_STATE_PLAYING;
        if (!entry.inUse)
            continue;
        for (int axis = 0; axis < 3; ++axis)
            entry.origin[axis] = other->client->ps.origin[axis];
        entry.yaw = other->client->ps.viewangles[1];
        entry.team = TeamOf(other);
        ++instance.archivedCount;
    }
}

// Prints the archived players at the first report of an instance. Further reports on the same
// spawn skip this; SpawnSystem_BeginSpawnInstance clears the mark for the next one.
void WriteInstanceClients(int clientNum, spawn_instance_t &instance)
{
    if (instance.clientsWritten)
        return;
    instance.clientsWritten = true;
    for (int i = 0; i < MAX_GENTITY_CLIENTS; ++i) {
        const spawn_archived_client_t &entry = s_archive[clientNum][i];
        if (entry.inUse)
            Blackbox_Print(-1, "mpspawninstanceclients",
                           "spawninstanceid %d clientnum %d originx %d originy %d originz %d yaw %f team %d",
                           instance.instanceId, i, I_TruncToInt(entry.origin[0]), I_TruncToInt(entry.origin[1]),
                           I_TruncToInt(entry.origin[2]), entry.yaw, entry.team);
    }
}

// One damage or aggression report for the reported player against the other one.
void ReportBadSpawn(const game_entity_t *reported, const game_entity_t *other, const char *reason,
                    const char *weaponName)
{
    const int clientNum = ClientNum(reported);
    spawn_instance_t &instance = s_instances[clientNum];
    // The other party may be a client, a plain entity or null. A client gives its player name and
    // position, an entity its classname and current origin, and null gives "(unknown)" and zeros.
    // The entity number is printed for clients only; the rest get ENTITYNUM_NONE.
    const bool otherIsClient = other && other->client;
    const char *otherName = otherIsClient ? other->client->sess.cs.name
                            : other       ? SL_ConvertToString(other->classname)
                                          : "(unknown)";
    const float *otherOrigin = otherIsClient ? other->client->ps.origin : other ? other->r.currentOrigin : nullptr;
    const char *weapon = weaponName && weaponName[0] ? weaponName : "(unknown)";
    const int elapsed = level.time - instance.spawnTime;
    // The point id base goes into its own column, spawnpointidshift, instead of being added to
    // spawnpointid as in the point listings.
    Blackbox_Print(-1, "mpspawnbadspawns",
                   "spawninstanceid %d reason %s spawnpointid %d playername %s playerentitynum %d elapsedtime %d "
                   "gametime %d originx %d originy %d originz %d enemyname %s enemyentitynum %d enemypositionx %d "
                   "enemypositiony %d enemypositionz %d enemyweapon %s spawnpointidshift %d",
                   instance.instanceId, reason, instance.spawnPoint, reported->client->sess.cs.name, clientNum, elapsed,
                   instance.spawnTime, I_TruncToInt(reported->client->ps.origin[0]),
                   I_TruncToInt(reported->client->ps.origin[1]), I_TruncToInt(reported->client->ps.origin[2]),
                   otherName ? otherName : "", otherIsClient ? other->s.number : ENTITYNUM_NONE,
                   otherOrigin ? I_TruncToInt(otherOrigin[0]) : 0, otherOrigin ? I_TruncToInt(otherOrigin[1]) : 0,
                   otherOrigin ? I_TruncToInt(otherOrigin[2]) : 0, weapon, spawnSystem.spawnPointIdBase);
    const char *recipient = spawnsystem_notifyRecipient ? Dvar_GetString(spawnsystem_notifyRecipient) : "";
    // The range test comes first because clientNum indexes svs.clients.
    const bool bot = clientNum < svs.clientCount && svs.clients[clientNum].bIsTestClient;
    // Needs a recipient, a report within the notify window, a real player and a public online
    // game. The blackbox line above is printed regardless.
    if (recipient[0] && elapsed < SPAWN_NOTIFY_WINDOW_MS && !bot && Com_SessionMode_IsPublicOnlineGame())
        Blackbox_Notification(1, va("%s&BadSpawns", recipient),
                              va("Badspawn: playername=%s, elapsed=%i, gametime=%i, weapon=%s",
                                 reported->client->sess.cs.name, elapsed, instance.spawnTime, weapon),
                              false);
    WriteInstanceClients(clientNum, instance);
    // The bookmark is placed at the spawn time, not at the time of the report, so it leads to the
    // spawn itself.
    Demo_AddDefaultBookmark(DEMO_BOOKMARK_BADSPAWN, instance.spawnTime, clientNum, 255, 0, 0, 0, 0, 0, 0);
    WriteBadSpawnDemoRecord(clientNum, otherIsClient ? other->s.number : ENTITYNUM_NONE, other ? TeamOf(reported) : 0,
                            instance);
}

// Team 0 never counts as a shared team: two players both on team 0 are opponents here, while two
// on team 2 are not. A null or non-client second entity also gives false. The first must have a
// client.
bool OnSameNonZeroTeam(const game_entity_t *a, const game_entity_t *b)
{
    return b && b->client && TeamOf(a) != 0 && TeamOf(a) == TeamOf(b);
}

// Switches off, for a limited time, the enabled influencers attached to the victim that have a
// positive preset score. A hit at time 20000 sets suppressUntil to 25000, and a further hit at
// 22000 moves it to 27000. Influencers with a zero or negative score are untouched.
void SuppressInfluencersFollowing(const game_entity_t *victim)
{
    for (int i = 0; i < spawnSystem.sortedInfluencerCount; ++i) {
        spawn_influencer_t *influencer = spawnSystem.sortedInfluencers[i];
        if (!influencer->enabled || !influencer->ent.isDefined() || influencer->ent.ent() != victim)
            continue;
        if (influencer->preset && influencer->preset->score > 0.0f)
            influencer->suppressUntil = level.time + SPAWN_SUPPRESS_MS;
    }
}

// Maps a full turn onto 16 bits: 90 degrees gives 16384, -90 wraps to 49152, and 360 wraps to 0.
uint16_t Angle16(float degrees)
{
    return static_cast<uint16_t>(I_TruncToInt(degrees * 65536.0f / 360.0f));
}

// Packs one influencer into eleven 16-bit fields in client byte order. Negative coordinates keep
// their two's complement bits, so -100 is stored as 65436 and has to be read back as signed. An
// influencer attached to no entity stores 0xFFFF.
void AppendInfluencerRecord(int clientNum, int sortedIndex, const spawn_influencer_t &influencer)
{
    vec3_t angles;
    QuatToAngles(influencer.quat, angles);
    const uint16_t fields[11] = {
        static_cast<uint16_t>(sortedIndex),
        static_cast<uint16_t>(influencer.preset ? influencer.preset->presetId : 0),
        static_cast<uint16_t>(influencer.ent.isDefined() ? influencer.ent.entnum() : 0xFFFF),
        static_cast<uint16_t>(I_TruncToInt(influencer.origin[0])),
        static_cast<uint16_t>(I_TruncToInt(influencer.origin[1])),
        static_cast<uint16_t>(I_TruncToInt(influencer.origin[2])),
        Angle16(angles[0]),
        Angle16(angles[1]),
        Angle16(angles[2]),
        static_cast<uint16_t>(I_TruncToInt(influencer.length)),
        static_cast<uint16_t>(I_TruncToInt(influencer.lastScore)),
    };
    // SpawnSystem_AppendClientDebugRecord copies a fixed number of bytes from the payload, so
    // adding or removing a field here has to fail the build unless the record size changes too.
    static_assert(sizeof(fields) == SPAWN_DEMO_RECORD_PAYLOAD);
    uint8_t payload[SPAWN_DEMO_RECORD_PAYLOAD];
    for (size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i)
        PutClientU16(payload + 2 * i, fields[i]);
    SpawnSystem_AppendClientDebugRecord(clientNum, SPAWN_DEMO_TAG_INFLUENCER, payload);
}

// The influencers that count for the selection, each under a new telemetry id.
void LogInstanceInfluencers(int clientNum, const spawn_instance_t &instance)
{
    for (int i = 0; i < spawnSystem.sortedInfluencerCount; ++i) {
        spawn_influencer_t &influencer = *spawnSystem.sortedInfluencers[i];
        if (!SpawnSystem_InfluencerApplies(&influencer, instance.influencerTeam))
            continue;
        const int id = ++spawnSystem.nextInfluencerId;
        // Stored on the influencer because SpawnSystem_LogPointInfluencer prints it later. The
        // influencers must therefore be logged before the points are scored again, or those lines
        // would carry ids from an earlier instance.
        influencer.id = id;
        Blackbox_Print(-1, "mpspawninfluencers",
                       "spawninfluencerid %d presetid %d entitynum %d originx %f originy %f originz %f quatx %f "
                       "quaty %f quatz %f quatw %f length %f teammask %d",
                       id, influencer.preset ? influencer.preset->presetId : 0,
                       influencer.ent.isDefined() ? influencer.ent.entnum() : -1, influencer.origin[0],
                       influencer.origin[1], influencer.origin[2], influencer.quat[0], influencer.quat[1],
                       influencer.quat[2], influencer.quat[3], influencer.length, influencer.teamMask);
        Blackbox_Print(-1, "mpspawninstanceinfluencers", "spawninstanceid %d spawninfluencerid %d",
                       instance.instanceId, id);
        // The record holds the index in the sorted list, so skipped influencers leave gaps: if
        // only entries 0 and 3 apply, the records say 0 and 3.
        AppendInfluencerRecord(clientNum, i, influencer);
    }
}

// Prints the teams from the instance, so both must be set before the call; otherwise the line
// shows those of the client's previous spawn.
void PrintSpawnInstance(const game_entity_t *player, const spawn_instance_t &instance)
{
    Blackbox_Print(-1, "mpspawninstances",
                   "spawninstanceid %d time %d playername %s playerentitynum %d playerteam %d pointteam %d "
                   "influencerteam %d",
                   instance.instanceId, instance.spawnTime, player->client->sess.cs.name, ClientNum(player),
                   TeamOf(player), instance.pointTeam, instance.influencerTeam);
}

// A report the player or the spawn system files itself: float positions and no enemy.
void ReportUnprovokedBadSpawn(const game_entity_t *player, const spawn_instance_t &instance, const char *reason,
                              const char *none)
{
    const float *origin = player->client->ps.origin;
    // The enemy positions are written as 0.0 because the format reads them with %f; an integer 0
    // would not match the variadic argument it expects.
    Blackbox_Print(-1, "mpspawnbadspawns",
                   "spawninstanceid %d reason %s spawnpointid %d playername %s playerentitynum %d elapsedtime %d "
                   "gametime %d originx %f originy %f originz %f enemyname %s enemyentitynum %d enemypositionx %f "
                   "enemypositiony %f enemypositionz %f enemyweapon %s spawnpointidshift %d",
                   instance.instanceId, reason, instance.spawnPoint, player->client->sess.cs.name, ClientNum(player),
                   level.time - instance.spawnTime, instance.spawnTime, origin[0], origin[1], origin[2], none,
                   ENTITYNUM_NONE, 0.0, 0.0, 0.0, none, spawnSystem.spawnPointIdBase);
}

// The archive, the bookmark and the demo record of a report on the player's own spawn.
void FileBadSpawn(const game_entity_t *player, spawn_instance_t &instance)
{
    const int clientNum = ClientNum(player);
    WriteInstanceClients(clientNum, instance);
    Demo_AddDefaultBookmark(DEMO_BOOKMARK_BADSPAWN, instance.spawnTime, clientNum, 255, 0, 0, 0, 0, 0, 0);
    WriteBadSpawnDemoRecord(clientNum, ENTITYNUM_NONE, TeamOf(player), instance);
}

// The points of the current registration, once, at the first instance after it.
void WriteSpawnPointList()
{
    // Stays set until the points are registered anew, which keeps the whole list from being
    // printed again with each spawn.
    if (spawnSystem.spawnPointListWritten)
        return;
    spawnSystem.spawnPointListWritten = true;
    for (int i = 0; i < spawnSystem.spawnPointCount; ++i) {
        const spawn_point_t &point = spawnSystem.spawnPoints[i];
        Blackbox_Print(-1, "mpspawnpoints",
                       "spawnpointid %d originx %f originy %f originz %f yaw %f baseweightfree %f baseweightaxis %f "
                       "baseweightallies %f",
                       point.id + spawnSystem.spawnPointIdBase, point.origin[0], point.origin[1], point.origin[2],
                       point.yaw, point.baseWeight[0], point.baseWeight[1], point.baseWeight[2]);
    }
}

} // namespace

void SpawnSystem_RegisterTelemetryDvars()
{
    spawnsystem_notifyRecipient = Dvar_RegisterString("spawnsystem_notifyRecipient", "", 0,
                                                      "addresses told of bad spawns");
}

// Only a full reset clears the instances. A zeroed spawnTime then means "not yet spawned", which
// the damage, aggression and user reports test before filing anything.
void SpawnSystem_ResetTelemetry(bool full)
{
    if (full)
        std::memset(s_instances, 0, sizeof(s_instances));
}

// Returns a pointer into the live slot, so the contents change at that client's next spawn.
// clientNum is used as an index directly and must be a valid client slot.
const spawn_instance_t *SpawnSystem_GetSpawnInstance(int clientNum)
{
    return &s_instances[clientNum];
}

// Opens the client's slot for a new spawn and has to run before SpawnSystem_LogSpawnInstance,
// which prints the id assigned here.
void SpawnSystem_BeginSpawnInstance(const game_entity_t *player, bool manual)
{
    if (!IsFullyConnected(player))
        return;
    WriteSpawnPointList();
    spawn_instance_t &instance = s_instances[ClientNum(player)];
    instance.instanceId = ++spawnSystem.nextSpawnInstanceId;
    instance.spawnTime = level.time;
    // Assigned, not combined, so the "already reported" marks and any flag set through
    // SpawnSystem_SetClientFlag end with the previous spawn. A flag meant for this spawn has to be
    // set after this call.
    instance.flags = manual ? SPAWN_INSTANCE_MANUAL : 0;
    instance.clientsWritten = false;
}

// Logs the selection for an instance already begun: first the snapshot and teams, then
// influencers, then the sorted points of pointTeam in order. The steps depend on each other, since
// the later ones read what the earlier ones store in the instance.
void SpawnSystem_LogSpawnInstance(const game_entity_t *player, int pointTeam, int influencerTeam)
{
    if (!IsFullyConnected(player))
        return;
    const int clientNum = ClientNum(player);
    spawn_instance_t &instance = s_instances[clientNum];
    // Drops records of an earlier spawn that was never reported, so a flush describes this
    // selection only.
    spawnSystem.demoClientBufferPos[clientNum] = 0;
    ArchiveOtherPlayers(player, instance);
    instance.pointTeam = pointTeam;
    instance.influencerTeam = influencerTeam;
    instance.sortedInfluencerCount = spawnSystem.sortedInfluencerCount;
    instance.presetCount = spawnSystem.influencerPresetCount;
    instance.pointCount = SpawnSystem_GetSortedPointCount(pointTeam);
    LogInstanceInfluencers(clientNum, instance);
    PrintSpawnInstance(player, instance);
    for (int order = 0; order < instance.pointCount; ++order) {
        spawn_point_t &point = spawnSystem.spawnPoints[spawnSystem.sortedTeamSpawnPoints[pointTeam].spawnPointsByIndex[order]];
        Blackbox_Print(-1, "mpspawninstancepoints",
                       "spawninstanceid %d spawnpointid %d weight %f baseweight0 %f baseweight1 %f baseweight2 %f "
                       "ordernum %d",
                       instance.instanceId, point.id + spawnSystem.spawnPointIdBase, point.score[pointTeam],
                       point.baseWeight[0], point.baseWeight[1], point.baseWeight[2], order);
        // Scoring the point again may change its danger mark, so the mark is saved here, restored
        // afterwards, and the saved value is what the demo record gets.
        const bool dangerous = point.dangerous != 0;
        // Scored again only for its telemetry lines; the stored scores stay.
        SpawnSystem_LogPointScore(player, pointTeam, influencerTeam, &point);
        point.dangerous = dangerous ? 1 : 0;
        // Positions and scores far beyond 16 bits are cut as the processor's conversion cuts them.
        int16_t fields[11] = {};
        const uint16_t id = static_cast<uint16_t>(point.id);
        // Same scale as Angle16 but stored signed: 270 degrees becomes 49152, which has the same
        // bits as -16384.
        fields[1] = static_cast<int16_t>(I_TruncToInt(point.yaw * 65536.0f / 360.0f));
        for (int axis = 0; axis < 3; ++axis)
            fields[2 + axis] = static_cast<int16_t>(I_TruncToInt(point.origin[axis]));
        for (int team = 0; team < 3; ++team)
            fields[5 + team] = static_cast<int16_t>(I_TruncToInt(point.baseWeight[team]));
        fields[8] = static_cast<int16_t>(I_TruncToInt(point.score[pointTeam]));
        fields[9] = static_cast<int16_t>(order);
        uint8_t payload[SPAWN_DEMO_RECORD_PAYLOAD];
        // Copies ten of the eleven fields, 20 bytes. Slot 0 was left zero and is then overwritten
        // by the point id, and bytes 20 and 21 hold the danger mark and a zero, which fills the
        // 22-byte record.
        std::memcpy(payload, fields, 20);
        std::memcpy(payload, &id, 2);
        payload[20] = dangerous ? 1 : 0;
        payload[21] = 0;
        SpawnSystem_AppendClientDebugRecord(clientNum, SPAWN_DEMO_TAG_POINT, payload);
    }
}

// A player says the last spawn was bad.
void SpawnSystem_RecordUserBadSpawn(const game_entity_t *player)
{
    const int clientNum = ClientNum(player);
    spawn_instance_t &instance = s_instances[clientNum];
    const char *name = player->client->sess.cs.name;
    // A manual spawn ran no point selection, so there is nothing to judge. This test precedes the
    // spawnTime test because a manual spawn does have a time.
    if (instance.flags & SPAWN_INSTANCE_MANUAL) {
        Com_Printf(CON_CHANNEL_SPAWN, "%s: cannot record badspawn, manual spawn last used (possibly tactical insertion).\n",
                   name);
        return;
    }
    if (!instance.spawnTime) {
        Com_Printf(CON_CHANNEL_SPAWN, "%s: cannot record badspawn, not yet spawned using new spawn logic.\n", name);
        return;
    }
    // No "reported" flag is checked or set on this path, so a player may file several reports on
    // one spawn.
    ReportUnprovokedBadSpawn(player, instance, "UserDefined", "(none)");
    const char *recipient = spawnsystem_notifyRecipient ? Dvar_GetString(spawnsystem_notifyRecipient) : "";
    if (recipient[0])
        Blackbox_Notification(1, va("%s&BadSpawns", recipient),
                              va("USER Badspawn: playername=%s, elapsed=%i, gametime=%i, weapon=(unknown)", name,
                                 level.time - instance.spawnTime, instance.spawnTime),
                              false);
    FileBadSpawn(player, instance);
    Com_Printf(CON_CHANNEL_SPAWN, "%s: Recorded bad spawn\n", name);
}

// Called with a hit, it may file two reports: the victim was hurt too soon after his spawn, or the
// attacker struck too soon after his own. Each is filed at most once per spawn. The attacker may
// be null or a non-client entity, in which case only the first is considered.
void SpawnSystem_CheckBadSpawn(const game_entity_t *victim, const game_entity_t *attacker, const char *weaponName,
                               int weaponClass)
{
    if (!IsFullyConnected(victim))
        return;
    const bool attackerIsClient = attacker && attacker->client;
    if (attackerIsClient && !IsFullyConnected(attacker))
        return;
    // Done before the logging flag is looked at, so the suppression works for victims whose
    // reports are disabled too.
    SuppressInfluencersFollowing(victim);
    spawn_instance_t &victimInstance = s_instances[ClientNum(victim)];
    if (victimInstance.flags & SPAWN_INSTANCE_LOGGING_DISABLED)
        return;
    static DvarLookup s_damageDelay{"spawnsystem_badspawn_damage_delay"};
    const int damageDelay = Dvar_GetIntOr(Dvar_FindCached(&s_damageDelay), 0);
    // The time test means "spawned less than damageDelay ago". With a spawn at 10000 and a delay
    // of 3000, a hit at 12999 is reported and one at 13000 is not. A delay of 0, also the fallback
    // for a missing dvar, reports nothing.
    if (victimInstance.spawnTime && !(victimInstance.flags & (SPAWN_INSTANCE_DAMAGE_REPORTED | SPAWN_INSTANCE_MANUAL)) &&
        !OnSameNonZeroTeam(victim, attacker) && level.time - damageDelay < victimInstance.spawnTime) {
        ReportBadSpawn(victim, attacker, "SpawnDamage", weaponName);
        victimInstance.flags |= SPAWN_INSTANCE_DAMAGE_REPORTED;
    }
    if (!attackerIsClient)
        return;
    spawn_instance_t &attackerInstance = s_instances[ClientNum(attacker)];
    static DvarLookup s_aggressionDelay{"spawnsystem_badspawn_aggression_delay"};
    const int aggressionDelay = Dvar_GetIntOr(Dvar_FindCached(&s_aggressionDelay), 0);
    // The same test with the roles swapped. Grenade hits are left out of aggression reports but
    // still count as damage for the victim above.
    if (attackerInstance.spawnTime &&
        !(attackerInstance.flags & (SPAWN_INSTANCE_AGGRESSION_REPORTED | SPAWN_INSTANCE_MANUAL)) &&
        !OnSameNonZeroTeam(attacker, victim) && level.time - aggressionDelay < attackerInstance.spawnTime &&
        weaponClass != WEAPON_CLASS_GRENADE) {
        ReportBadSpawn(attacker, victim, "SpawnAggression", weaponName);
        attackerInstance.flags |= SPAWN_INSTANCE_AGGRESSION_REPORTED;
    }
}

void SpawnSystem_RecordManualSpawn(const game_entity_t *player, const vec3_t origin, const char *reason)
{
    if (!IsFullyConnected(player))
        return;
    SpawnSystem_BeginSpawnInstance(player, true);
    spawn_instance_t &instance = s_instances[ClientNum(player)];
    // SpawnSystem_BeginSpawnInstance leaves the teams of the previous spawn in place, so they are
    // cleared before the instance line is printed.
    instance.pointTeam = 0;
    instance.influencerTeam = 0;
    PrintSpawnInstance(player, instance);
    Blackbox_Print(-1, "mpspawnpointsused", "reason %s spawninstanceid %i x %d y %d z %d", reason, instance.instanceId,
                   I_TruncToInt(origin[0]), I_TruncToInt(origin[1]), I_TruncToInt(origin[2]));
}

void SpawnSystem_RecordForcedBadSpawn(const game_entity_t *player, int pointIndex)
{
    if (!IsFullyConnected(player))
        return;
    spawn_instance_t &instance = s_instances[ClientNum(player)];
    // Stored first because the report prints the point from the instance. No new instance is
    // begun; the report attaches to the client's current one.
    instance.spawnPoint = pointIndex;
    ReportUnprovokedBadSpawn(player, instance, "ForcedBadspawn", "(null)");
    FileBadSpawn(player, instance);
}

void SpawnSystem_LogInfluencerPreset(const spawn_influencer_preset_t *preset)
{
    Blackbox_Print(-1, "mpspawninfluencerpresets",
                   "presetid %d type %d shape %d radius %f originallength %f scorecurve %d score %f description %s",
                   preset->presetId, preset->type, preset->shape, preset->radius, preset->originalLength,
                   preset->scoreCurve, preset->score, preset->description);
    // The blackbox line is printed either way; only the demo record depends on recording.
    if (!spawnSystem.demoRecordingEnabled)
        return;
    // Offsets: id 0, type 2, shape 3, radius 4, original length 8, score curve 12, score 16,
    // description 20. Bytes 14 and 15 stay zero. The 16-bit fields are in client byte order, while
    // the floats are copied as the host stores them.
    uint8_t payload[SPAWN_DEMO_PRESET_PAYLOAD] = {};
    PutClientU16(payload, static_cast<uint16_t>(preset->presetId));
    payload[2] = static_cast<uint8_t>(preset->type);
    payload[3] = static_cast<uint8_t>(preset->shape);
    std::memcpy(payload + 4, &preset->radius, 4);
    std::memcpy(payload + 8, &preset->originalLength, 4);
    PutClientU16(payload + 12, static_cast<uint16_t>(preset->scoreCurve));
    std::memcpy(payload + 16, &preset->score, 4);
    // The payload is zeroed, so the description stays terminated.
    std::memcpy(payload + 20, preset->description, strnlen(preset->description, SPAWN_DEMO_PRESET_DESCRIPTION - 1));
    WriteTaggedDemoRecord(SPAWN_DEMO_TAG_PRESET, payload, sizeof(payload));
}

void SpawnSystem_LogPointInfluencer(const game_entity_t *player, const spawn_point_t *point,
                                    const spawn_influencer_t *influencer, float contribution)
{
    // Without a fully connected player there is no instance to refer to, and the line carries -1.
    const int instanceId = IsFullyConnected(player) ? s_instances[ClientNum(player)].instanceId : -1;
    Blackbox_Print(-1, "mpspawninstancespawnpointinfluencers",
                   "spawninstanceid %d spawnpointid %d spawninfluencerid %d score %f posx %f posy %f posz %f",
                   instanceId, point->id, influencer->id, contribution, influencer->origin[0], influencer->origin[1],
                   influencer->origin[2]);
}

// Only adds bits. They last until the client's next spawn begins or a full telemetry reset.
void SpawnSystem_SetClientFlag(int clientNum, int flags)
{
    s_instances[clientNum].flags |= flags;
}

// Appends one tag byte and a fixed-size payload to the client's buffer; the caller's payload must
// hold SPAWN_DEMO_RECORD_PAYLOAD bytes. Nothing reaches the demo until a bad spawn is reported.
bool SpawnSystem_AppendClientDebugRecord(int clientNum, uint8_t tag, const uint8_t *payload)
{
    int &pos = spawnSystem.demoClientBufferPos[clientNum];
    // A record is 1 + 22 = 23 bytes and must end before the last byte of the buffer. One that does
    // not fit is dropped whole and false is returned; the records already held stay and recording
    // goes on.
    if (!spawnSystem.demoRecordingEnabled || pos + SPAWN_DEMO_RECORD_PAYLOAD + 1 >= SPAWN_DEMO_CLIENT_BUFFER_SIZE)
        return false;
    s_demoBuffers[clientNum][pos] = tag;
    std::memcpy(&s_demoBuffers[clientNum][pos + 1], payload, SPAWN_DEMO_RECORD_PAYLOAD);
    pos += SPAWN_DEMO_RECORD_PAYLOAD + 1;
    return true;
}
