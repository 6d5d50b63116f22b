#pragma once
// How the spawn system explains its choices: a record per client of its last spawn instance,
// the positions of the other players at that selection, telemetry lines, bad-spawn reports for
// damage taken or dealt right after spawning, and spawn-debug records for the demo.
#include <cstdint>

#include "game/g_local.h"

struct spawn_influencer_preset_t;
struct spawn_influencer_t;
struct spawn_point_t;

enum : int32_t {
    SPAWN_INSTANCE_DAMAGE_REPORTED = 1,
    SPAWN_INSTANCE_AGGRESSION_REPORTED = 2,
    SPAWN_INSTANCE_LOGGING_DISABLED = 4,
    SPAWN_INSTANCE_MANUAL = 8,
    SPAWN_DEMO_CLIENT_BUFFER_SIZE = 10000,
    SPAWN_DEMO_RECORD_PAYLOAD = 22,
    SPAWN_DEMO_TAG_BAD_SPAWN = 1,
    SPAWN_DEMO_TAG_PRESET = 2,
    SPAWN_DEMO_TAG_INFLUENCER = 3,
    SPAWN_DEMO_TAG_POINT = 4,
    WEAPON_CLASS_GRENADE = 5,
};

struct spawn_instance_t {
    int32_t instanceId;
    int32_t spawnPoint;
    int32_t spawnTime;
    int32_t flags;
    int32_t pointTeam;
    int32_t influencerTeam;
    int32_t sortedInfluencerCount;
    int32_t presetCount;
    int32_t pointCount;
    int32_t archivedCount;
    bool clientsWritten;
};

// The notification recipients: empty, nothing is sent.
void SpawnSystem_RegisterTelemetryDvars();
// Both resets clear the demo buffers; a full reset also the instance records.
void SpawnSystem_ResetTelemetry(bool full);
const spawn_instance_t *SpawnSystem_GetSpawnInstance(int clientNum);
void SpawnSystem_BeginSpawnInstance(const game_entity_t *player, bool manual);
void SpawnSystem_LogSpawnInstance(const game_entity_t *player, int pointTeam, int influencerTeam);
// Every damage to a player; the attacker may be null. weaponName "" when unknown.
void SpawnSystem_CheckBadSpawn(const game_entity_t *victim, const game_entity_t *attacker, const char *weaponName,
                               int weaponClass);
// The report a player asks for ("spawndebug_user_badspawn", the menu response "badspawn").
void SpawnSystem_RecordUserBadSpawn(const game_entity_t *player);
// A spawn the script placed itself ("spawn" with a reason).
void SpawnSystem_RecordManualSpawn(const game_entity_t *player, const vec3_t origin, const char *reason);
// "spawnsystem_badspawn_force_record": a report on every logged selection, for the chosen point.
void SpawnSystem_RecordForcedBadSpawn(const game_entity_t *player, int pointIndex);
// A new influencer preset: its telemetry line and its demo record.
void SpawnSystem_LogInfluencerPreset(const spawn_influencer_preset_t *preset);
// A non-zero contribution of an influencer to a listed point, from the log-only scoring.
void SpawnSystem_LogPointInfluencer(const game_entity_t *player, const spawn_point_t *point,
                                    const spawn_influencer_t *influencer, float contribution);
void SpawnSystem_SetClientFlag(int clientNum, int flags);
// Appends a tag 3 or tag 4 record to the client's demo buffer; false when it does not fit or
// demo spawn recording is off.
bool SpawnSystem_AppendClientDebugRecord(int clientNum, uint8_t tag, const uint8_t *payload);
