#pragma once
// The player spawn system: spawn points registered per team, influencers (spheres and cylinders
// that push spawns towards or away from places and entities) and the choice of the best free,
// unseen point for a player. One static record, fixed capacities, server thread only.
#include <cstddef>
#include <cstdint>

#include "game/g_local.h"

struct MemoryFile;

enum : int {
    MAX_SPAWNPOINTS = 200,
    MAX_INFLUENCERS = 200 + MAX_GENTITY_CLIENTS * 4,
    MAX_INFLUENCER_PRESETS = 256,
    MAX_INFLUENCER_TYPE = 9,
    MAX_SPAWNPOINT_TEAM = 9,
    SPAWNSYSTEM_BEST_POINT_COUNT = 20,
    INFLUENCER_DESCRIPTION_SIZE = 32,
};

enum influencerType_t : int32_t {
    INFLUENCER_TYPE_NORMAL = 0,
    INFLUENCER_TYPE_PLAYER = 1,
    INFLUENCER_TYPE_WEAPON = 2,
    INFLUENCER_TYPE_DOG = 3,
    INFLUENCER_TYPE_VEHICLE = 4,
    INFLUENCER_TYPE_SQUAD = 5,
    INFLUENCER_TYPE_STRONGEST = 6,
    INFLUENCER_TYPE_ENEMY_SPAWNED = 7,
    INFLUENCER_TYPE_UNUSED = 8,
};

enum influencerShape_t : int32_t {
    INFLUENCER_SHAPE_SPHERE = 0,
    INFLUENCER_SHAPE_CYLINDER = 1,
    INFLUENCER_SHAPE_NONE = 2,
};

// Records below keep the layout of the saved game state: members in this order, 4-byte words,
// and the sizes asserted (the trailing words are reserved).
struct spawn_point_t {
    vec3_t origin;
    float score[MAX_SPAWNPOINT_TEAM];
    float baseWeight[MAX_SPAWNPOINT_TEAM];
    int32_t entNum;
    int32_t teamMask;
    float yaw;
    int32_t id;
    int32_t dangerous;
    int32_t dangerTime[MAX_SPAWNPOINT_TEAM];
    int32_t cullUntil[MAX_SPAWNPOINT_TEAM];
    vec3_t targetOrigin;
    int32_t reserved;
};
static_assert(sizeof(spawn_point_t) == 192);
static_assert(offsetof(spawn_point_t, targetOrigin) == 176);

struct spawn_influencer_preset_t {
    char description[INFLUENCER_DESCRIPTION_SIZE];
    int32_t presetId;
    int32_t type;
    int32_t shape;
    float radius;
    float originalLength;
    float score;
    int32_t scoreCurve;
    int32_t dangerous;
};
static_assert(sizeof(spawn_influencer_preset_t) == 64);

struct spawn_influencer_t {
    uint8_t used;
    uint8_t enabled;
    uint8_t telemetryWritten;
    uint8_t reservedByte;
    int32_t id;
    int32_t expireTime;
    int32_t suppressUntil;
    int32_t teamMask;
    EntHandle ent;
    spawn_influencer_preset_t *preset;
    float extent;
    float sortMin;
    float sortMax;
    float length;
    vec3_t origin;
    vec3_t forward;
    vec3_t up;
    vec4_t baseQuat;
    vec4_t quat;
    vec3_t center;
    int32_t lastSightCheck;
    float lastScore;
    int32_t reserved;
};
static_assert(sizeof(spawn_influencer_t) == 136);
static_assert(offsetof(spawn_influencer_t, lastScore) == 128);

struct spawn_team_list_t {
    int32_t count;
    int32_t spawnPointsByIndex[MAX_SPAWNPOINTS + 1];
};

struct spawn_system_t {
    spawn_point_t spawnPoints[MAX_SPAWNPOINTS];
    int32_t spawnPointCount;
    bool spawnPointListWritten;
    int32_t influencerPresetCount;
    spawn_influencer_preset_t influencerPresets[MAX_INFLUENCER_PRESETS];
    spawn_influencer_t influencers[MAX_INFLUENCERS];
    int32_t sortedInfluencerCount;
    spawn_influencer_t *sortedInfluencers[MAX_INFLUENCERS];
    spawn_team_list_t sortedTeamSpawnPoints[MAX_SPAWNPOINT_TEAM];
    int32_t lastSortTime;
    // What spawn telemetry and the demo records keep.
    int32_t clientSpawnInstance[MAX_GENTITY_CLIENTS];
    int32_t demoClientBufferPos[MAX_GENTITY_CLIENTS];
    bool demoRecordingEnabled;
    int32_t demoBytesWritten;
    int32_t nextSpawnInstanceId;
    int32_t nextInfluencerId;
    int32_t spawnPointIdBase;
};

extern spawn_system_t spawnSystem;

void SpawnSystem_RegisterDvars();
void SpawnSystem_Init(bool keepPresets);
void SpawnSystem_Frame();
void SpawnSystem_EntityFreed(game_entity_t *ent);
// Reads the spawn system's section of a saved game state; a section that does not hold a state
// this system could have written is refused with the drop error "GAME_ERR_SAVEGAME_BAD".
void SpawnSystem_Load(MemoryFile *memFile);
// Once the loaded entities are back, the loaded influencers follow the entities they name; false
// (and the spawn system reset) when one names a slot that holds no followable entity.
bool SpawnSystem_BindLoadedInfluencers();

void SpawnSystem_ClearSpawnPoints();
bool SpawnSystem_AddSpawnPoint(int team, const game_entity_t *ent);
void SpawnSystem_SortSpawnPoints();
void SpawnSystem_ClearBaseWeights(int teamMask);
void SpawnSystem_SetBaseWeights(int teamMask, const vec3_t origin, float angleDegrees, float weight);

int SpawnSystem_AddSphereInfluencer(int type, const vec3_t origin, float radius, float score, int scoreCurve,
                                    int teamMask, int entNum, int timeoutMs, const char *description);
int SpawnSystem_AddCylinderInfluencer(int type, const vec3_t origin, const vec3_t forward, const vec3_t up,
                                      float radius, float length, float score, int scoreCurve, int teamMask,
                                      int entNum, int timeoutMs, const char *description);
bool SpawnSystem_RemoveInfluencer(int index);
bool SpawnSystem_EnableInfluencer(int index, bool enabled);
bool SpawnSystem_SetInfluencerTeamMask(int index, int mask);

// The entity types an influencer may follow.
bool SpawnSystem_IsFollowableType(int eType);
float SpawnSystem_ScoreCurve(int curve, float radiusSq, float distSq, float score);
// The index into the point team's sorted list of the point chosen (0 when nothing better).
int SpawnSystem_GetBestSpawnPoint(const game_entity_t *player, int pointTeam, int influencerTeam, int enemyTeamMask,
                                  bool noLogging);
// Enabled, for the team and not suppressed.
bool SpawnSystem_InfluencerApplies(const spawn_influencer_t *influencer, int influencerTeam);
// Scores the point in log-only mode: its influencers' telemetry lines, no stored score.
void SpawnSystem_LogPointScore(const game_entity_t *player, int pointTeam, int influencerTeam, spawn_point_t *point);
int SpawnSystem_GetSortedPointCount(int team);
int SpawnSystem_GetSortedPointEntNum(int team, int index);
bool SpawnSystem_IsSpawnPointVisible(const vec3_t origin, const vec3_t angles, int teamMask,
                                     const game_entity_t *ignoreEnt);
