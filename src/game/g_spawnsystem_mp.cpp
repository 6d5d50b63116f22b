/*
 * Scores a map's multiplayer spawn points against spheres and cylinders of influence and picks
 * where a player spawns. The state sits in spawnSystem: the points, the influencers in fixed
 * slots, and a list of pointers to the used slots in order of their lower x bound.
 * SpawnSystem_Frame expires, moves and re-sorts the influencers; SpawnSystem_GetBestSpawnPoint
 * then builds, scores and sorts a team's list and tests its best points for occupancy and enemy
 * sight. A saved game comes back in two steps, with the influencers' entities bound last.
 */
#include "game/g_utils.h"
#include "game/g_spawnsystem_mp.h"
#include "game/g_spawnsystem_telemetry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "client/cl_debug.h"
#include "demo/demo.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_dvar_rows.h"
#include "game/g_enthandle.h"
#include "game/g_vehicle_player.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_error.h"
#include "server/server.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/memfile.h"

// The team lists hold indexes into spawnPoints, and influencers hold pointers into
// influencerPresets. SpawnSystem_SortSpawnPoints and SpawnSystem_ClearSpawnPoints therefore make
// earlier team lists stale until the next build, and a preset must keep its slot while an
// influencer uses it.
spawn_system_t spawnSystem;

namespace {

// These pointers start out null. SpawnSystem_Init and the sight drawing test theirs before
// reading; the scoring and selection code does not, so SpawnSystem_RegisterDvars has to run before
// a spawn point is chosen.
const dvar_t *spawnsystem_debug;
const dvar_t *spawnsystem_debug_best_points;
const dvar_t *spawnsystem_debug_points;
const dvar_t *spawnsystem_debug_point_weights;
const dvar_t *spawnsystem_debug_influencers;
const dvar_t *spawnsystem_debug_influencer_types;
const dvar_t *spawnsystem_debug_influencer_pulse;
const dvar_t *spawnsystem_debug_player;
const dvar_t *spawnsystem_debug_team;
const dvar_t *spawnsystem_debug_sideswitched;
const dvar_t *spawnsystem_debug_visibility;
const dvar_t *spawnsystem_debug_visibility_time;
const dvar_t *spawnsystem_debug_archive;
const dvar_t *spawnsystem_debug_showclients;
const dvar_t *spawnsystem_debug_liveedit;
const dvar_t *spawnsystem_weapon_influencer_sight_check;
const dvar_t *spawnsystem_weapon_influencer_push_through;
const dvar_t *spawnsystem_weapon_influencer_min_length;
const dvar_t *spawnsystem_weapon_influencer_update_interval;
const dvar_t *spawnsystem_friend_influencer_stacking;
const dvar_t *spawnsystem_enemy_influencer_stacking;
const dvar_t *spawnsystem_enemy_spawned_influencer_stacking;
const dvar_t *spawnsystem_sight_check_max_distance;
const dvar_t *spawnsystem_sight_height_offset;
const dvar_t *spawnsystem_badspawn_damage_delay;
const dvar_t *spawnsystem_badspawn_aggression_delay;
const dvar_t *spawnsystem_badspawn_force_record;
const dvar_t *spawnsystem_allow_culling;
const dvar_t *spawnsystem_danger_time;
const dvar_t *spawnsystem_score_cull_time_max;
const dvar_t *spawnsystem_score_cull_time_min;
const dvar_t *spawnsystem_score_cull_percent;
const dvar_t *spawnsystem_score_cull_min_points;
const dvar_t *spawnsystem_allow_non_team_spawns;
const dvar_t *spawnsystem_demo_max_written;
const dvar_t *spawnsystem_demo_enable_parsing;
const dvar_t *spawnsystem_old_vis_mask;

using namespace dvar_rows;

constexpr uint32_t CHEAT = DVAR_CHEAT;
constexpr uint32_t CONFIG = DVAR_CONFIG;

// Each row ties a name, type, default, range and flags to one of the pointers above. A new dvar
// needs both the pointer and a row, because registration walks this table.
const EngineDvarRow s_spawnSystemDvarRows[] = {
    {"spawnsystem_debug", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, CHEAT, "Debug and rendering for the spawn system", &spawnsystem_debug},
    {"spawnsystem_debug_best_points", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, CHEAT, "Render best spawn point information", &spawnsystem_debug_best_points},
    {"spawnsystem_debug_points", DVAR_TYPE_INT, Int(1), IntRange(0, 2), CHEAT, "Render spawn point boxes. 2 = no depth test", &spawnsystem_debug_points},
    {"spawnsystem_debug_point_weights", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, CHEAT, "Render spawn point information", &spawnsystem_debug_point_weights},
    {"spawnsystem_debug_influencers", DVAR_TYPE_INT, Int(1), IntRange(0, 2), CHEAT, "Use colors to differentiate influencer types", &spawnsystem_debug_influencers},
    {"spawnsystem_debug_influencer_types", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, CHEAT, "Render spawn influencer information", &spawnsystem_debug_influencer_types},
    {"spawnsystem_debug_influencer_pulse", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, CHEAT, "Influencers pulsate when enabled", &spawnsystem_debug_influencer_pulse},
    {"spawnsystem_debug_player", DVAR_TYPE_STRING, String(""), NO_DOMAIN, CHEAT, "Name of player to show debug info for", &spawnsystem_debug_player},
    {"spawnsystem_debug_team", DVAR_TYPE_STRING, String(""), NO_DOMAIN, CHEAT, "Team to show debug info for", &spawnsystem_debug_team},
    {"spawnsystem_debug_sideswitched", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, CHEAT, "Switch to \"sideswitched\" mode", &spawnsystem_debug_sideswitched},
    {"spawnsystem_debug_visibility", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, CHEAT, "Render spawn point visibility checking", &spawnsystem_debug_visibility},
    {"spawnsystem_debug_visibility_time", DVAR_TYPE_INT, Int(1), IntRange(0, 100000), CHEAT, "Length of time to render the visibility check", &spawnsystem_debug_visibility_time},
    {"spawnsystem_debug_archive", DVAR_TYPE_INT, Int(0), IntRange(0, 5), CHEAT, "Sets the spawn system archive mode", &spawnsystem_debug_archive},
    {"spawnsystem_debug_showclients", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, CHEAT, "Render archived clients", &spawnsystem_debug_showclients},
    {"spawnsystem_debug_liveedit", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, CHEAT, "Do it, live edit now!", &spawnsystem_debug_liveedit},
    {"spawnsystem_weapon_influencer_sight_check", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, CHEAT, "Do a line of sight check on the weapon influencer", &spawnsystem_weapon_influencer_sight_check},
    {"spawnsystem_weapon_influencer_push_through", DVAR_TYPE_FLOAT, Float(50.0f), FloatRange(-1024.0f, 1024.0f), CHEAT, "Extend the line of sight distance this much after check", &spawnsystem_weapon_influencer_push_through},
    {"spawnsystem_weapon_influencer_min_length", DVAR_TYPE_FLOAT, Float(0.1f), FloatRange(0.01f, 1.0f), CHEAT, "Minimum lenght the line of sight check will drop the distance to", &spawnsystem_weapon_influencer_min_length},
    {"spawnsystem_weapon_influencer_update_interval", DVAR_TYPE_INT, Int(151), IntRange(0, 5000), CHEAT, "How often to update the sight check in milliseconds", &spawnsystem_weapon_influencer_update_interval},
    {"spawnsystem_friend_influencer_stacking", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, CHEAT, "Combine all friendly player influencers", &spawnsystem_friend_influencer_stacking},
    {"spawnsystem_enemy_influencer_stacking", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, CHEAT, "Combine all enemy player influencers", &spawnsystem_enemy_influencer_stacking},
    {"spawnsystem_enemy_spawned_influencer_stacking", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, CHEAT, "Combine all enemy spawned influencers", &spawnsystem_enemy_spawned_influencer_stacking},
    {"spawnsystem_sight_check_max_distance", DVAR_TYPE_FLOAT, Float(2600.0f), FloatRange(1500.0f, 3500.0f), CHEAT, "Max distance for the line of sight check", &spawnsystem_sight_check_max_distance},
    {"spawnsystem_sight_height_offset", DVAR_TYPE_FLOAT, Float(65.0f), FloatRange(-100.0f, 200.0f), CHEAT, "Adjust Z for LOS test by this value", &spawnsystem_sight_height_offset},
    {"spawnsystem_badspawn_damage_delay", DVAR_TYPE_INT, Int(3000), IntRange(0, 1000000), CONFIG, "Report damage that occurs to a player within this MS of spawning in", &spawnsystem_badspawn_damage_delay},
    {"spawnsystem_badspawn_aggression_delay", DVAR_TYPE_INT, Int(2000), IntRange(0, 1000000), CONFIG, "Report aggression to others that a player deals within this MS of spawning in", &spawnsystem_badspawn_aggression_delay},
    {"spawnsystem_badspawn_force_record", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, CHEAT, "Immediately after each client spawn, submit a corresponding badspawn report", &spawnsystem_badspawn_force_record},
    {"spawnsystem_allow_culling", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, CHEAT, "Enables the culling of dangerous and low scoring points", &spawnsystem_allow_culling},
    {"spawnsystem_danger_time", DVAR_TYPE_INT, Int(1000), IntRange(0, 10000), CONFIG, "When found to be dangerous (enemy LOS or telefrag) disable the point for this duration", &spawnsystem_danger_time},
    {"spawnsystem_score_cull_time_max", DVAR_TYPE_INT, Int(1000), IntRange(0, 2000), CONFIG, "Max time that any particular point can stay disabled due to low score", &spawnsystem_score_cull_time_max},
    {"spawnsystem_score_cull_time_min", DVAR_TYPE_INT, Int(200), IntRange(0, 2000), CONFIG, "Min time that any particular point can stay disabled due to low score", &spawnsystem_score_cull_time_min},
    {"spawnsystem_score_cull_percent", DVAR_TYPE_INT, Int(50), IntRange(0, 80), CONFIG, "Percentage of total spawn points that can be disabled due to low score at any time", &spawnsystem_score_cull_percent},
    {"spawnsystem_score_cull_min_points", DVAR_TYPE_INT, Int(12), IntRange(0, 30), CONFIG, "Make sure we always have at least this many points left after score culling", &spawnsystem_score_cull_min_points},
    {"spawnsystem_allow_non_team_spawns", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, CHEAT, "Enables the usage of non-team spawns when all team spawns are blocked", &spawnsystem_allow_non_team_spawns},
    {"spawnsystem_demo_max_written", DVAR_TYPE_INT, Int(204800), IntRange(0, 262144), CONFIG, "Limit for how many bytes we are allowed to write to the demo file", &spawnsystem_demo_max_written},
    {"spawnsystem_demo_enable_parsing", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, CHEAT, "Enables the usage of spawn debugging information embedded in the demo recordings", &spawnsystem_demo_enable_parsing},
    {"spawnsystem_old_vis_mask", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, CONFIG, "Switches back to old spawn vis mask without nosight", &spawnsystem_old_vis_mask},
};

// One low bit per team; four teams, for instance, would give 15.
constexpr int ALL_TEAMS_MASK = (1 << MAX_SPAWNPOINT_TEAM) - 1;
// A raw score below this limit is a request for a dangerous influencer. SpawnSystem_GetPreset
// turns it into a flag plus the score times the scale below.
constexpr float DANGEROUS_SCORE_LIMIT = -10000.0f;
constexpr float DANGEROUS_SCORE_SCALE = 0.001f;
// Markers stored as the score of a point that IsPointCulled rejects. Such a point does not enter
// the team list, so these values take no part in the sort.
constexpr float SCORE_DANGEROUS = -99999.0f;
constexpr float SCORE_CULLED = -88888.0f;
constexpr int OCCUPANCY_CONTENTS = 0x2800000;
constexpr int SIGHT_CONTENTS = 0x807821;
// Replaces SIGHT_CONTENTS in the enemy sight test while spawnsystem_old_vis_mask is on.
constexpr int SIGHT_CONTENTS_OLD = 0x806821;
constexpr int WEAPON_SIGHT_CONTENTS = 0x806833;
constexpr int PM_TYPE_OCCUPYING_LIMIT = 10;
constexpr int SAVE_NONE = -1;
constexpr int SIGHT_DEBUG_DEFAULT_MS = 500;
constexpr vec3_t kSightBoxMins = {-8.0f, -8.0f, 0.0f};
constexpr vec3_t kSightBoxMaxs = {8.0f, 8.0f, 72.0f};
constexpr float kSightSeenColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kSightClearColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};

const char *const SAVEGAME_BAD = "GAME_ERR_SAVEGAME_BAD";

void AssertTeam(int team)
{
    // The cast to unsigned turns a negative team into a huge number, so one comparison covers both
    // ends of the range.
    ASSERT_MSG(static_cast<unsigned>(team) < static_cast<unsigned>(MAX_SPAWNPOINT_TEAM),
               "team doesn't index MAX_SPAWNPOINT_TEAM\n\t%i not in [0, %i)", team, MAX_SPAWNPOINT_TEAM);
}

void AssertInfluencerIndex(int index)
{
    ASSERT_MSG(static_cast<unsigned>(index) < static_cast<unsigned>(MAX_INFLUENCERS),
               "influencer_index doesn't index MAX_INFLUENCERS\n\t%i not in [0, %i)", index, MAX_INFLUENCERS);
}

int TeamMaskOrAll(int teamMask)
{
    // A mask of 0 stands for all teams in the base weight calls, so "no team" cannot be expressed
    // there.
    return teamMask ? teamMask : ALL_TEAMS_MASK;
}

// A followed player who is dead or spectating leaves the influencer where it is.
bool IsParkedPlayer(const game_entity_t *ent)
{
    return ent->client && (ent->client->ps.pm_type == 2 || ent->client->ps.pm_type == 3);
}

bool IsHeliOrMissile(const game_entity_t *ent)
{
    return ent->s.eType == ET_HELICOPTER || ent->s.eType == ET_MISSILE;
}

// Hamilton product a times b, with w in the fourth component. The order of the operands matters,
// and out must not be the same array as a or b, because its components are written while the
// inputs are still being read.
void QuatMultiply(const vec4_t a, const vec4_t b, vec4_t out)
{
    out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    out[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    out[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

// The sorted influencer list

void SortedList_Insert(spawn_influencer_t *influencer)
{
    // Keeps the list ascending by sortMin, which SpawnSystem_ScorePoint relies on to stop early.
    // The influencer's bounds must be set before the call; one with an equal sortMin goes after
    // those already there.
    int at = 0;
    while (at < spawnSystem.sortedInfluencerCount && spawnSystem.sortedInfluencers[at]->sortMin <= influencer->sortMin)
        ++at;
    ASSERT(spawnSystem.sortedInfluencerCount < MAX_INFLUENCERS);
    // The ranges overlap, so this has to be memmove. With 5 entries and at = 2, the 3 pointers
    // from 2 to 4 move to 3 to 5 and slot 2 becomes free for the new one.
    std::memmove(&spawnSystem.sortedInfluencers[at + 1], &spawnSystem.sortedInfluencers[at],
                 sizeof(spawnSystem.sortedInfluencers[0]) * (spawnSystem.sortedInfluencerCount - at));
    spawnSystem.sortedInfluencers[at] = influencer;
    ++spawnSystem.sortedInfluencerCount;
}

// Finds the entry by pointer, not by sortMin, so it works even when the bounds have changed since
// the insert. The influencer must be in the list.
void SortedList_Remove(const spawn_influencer_t *influencer)
{
    spawn_influencer_t **begin = spawnSystem.sortedInfluencers;
    spawn_influencer_t **end = begin + spawnSystem.sortedInfluencerCount;
    spawn_influencer_t **found = std::find(begin, end, influencer);
    ASSERT_MSG(found != end,
               "Trying to remove an spawn influencer from the sorted array when it has never been added.");
    std::memmove(found, found + 1, sizeof(*found) * (end - found - 1));
    --spawnSystem.sortedInfluencerCount;
}

// Frees the slot for TakeFreeInfluencerSlot. Call it just for a used influencer: used slots and
// list entries go together, and the removal asserts that the entry exists.
void ReleaseInfluencer(spawn_influencer_t *influencer)
{
    influencer->ent.setEnt(nullptr);
    influencer->used = 0;
    SortedList_Remove(influencer);
}

// Bounds along x alone, enough to skip distant influencers cheaply: x 100 with extent 50 gives 50
// to 150. A change to the bounds of an influencer already in the list can break its order until
// ResortInfluencers runs.
void SetSortBounds(spawn_influencer_t *influencer)
{
    influencer->sortMin = influencer->origin[0] - influencer->extent;
    influencer->sortMax = influencer->origin[0] + influencer->extent;
}

// Presets

bool PresetMatches(const spawn_influencer_preset_t &preset, const spawn_influencer_preset_t &wanted)
{
    // The numbers are compared exactly, so a tiny difference in radius or score makes a new
    // preset. presetId is left out because the wanted preset has none yet.
    return preset.type == wanted.type && preset.shape == wanted.shape &&
           preset.originalLength == wanted.originalLength && preset.radius == wanted.radius &&
           preset.score == wanted.score && preset.scoreCurve == wanted.scoreCurve &&
           preset.dangerous == wanted.dangerous && !std::strcmp(preset.description, wanted.description);
}

// Shares one preset among influencers with the same settings. The returned pointer goes into a
// fixed array and stays good until the presets are reset, which happens in SpawnSystem_Init
// without keepPresets, after the influencers are cleared.
spawn_influencer_preset_t *SpawnSystem_GetPreset(int type, int shape, float originalLength, float radius,
                                                 float score, int scoreCurve, const char *description)
{
    spawn_influencer_preset_t wanted{};
    if (description)
        std::strncpy(wanted.description, description, INFLUENCER_DESCRIPTION_SIZE - 1);
    wanted.type = type;
    wanted.shape = shape;
    wanted.radius = radius;
    wanted.originalLength = originalLength;
    wanted.score = score;
    wanted.scoreCurve = scoreCurve;
    // A score of -15000 becomes -15 with the dangerous flag set. The scaling comes before the
    // search, so the lookup compares the form that is stored, and a plain -15 stays a separate
    // preset because its flag differs.
    if (score < DANGEROUS_SCORE_LIMIT) {
        wanted.score = score * DANGEROUS_SCORE_SCALE;
        wanted.dangerous = 1;
    }
    for (int i = 0; i < spawnSystem.influencerPresetCount; ++i) {
        if (PresetMatches(spawnSystem.influencerPresets[i], wanted))
            return &spawnSystem.influencerPresets[i];
    }
    // The table keeps its last slot free, so a map asking for more presets ends like one
    // asking for more influencers instead of writing past the table.
    if (spawnSystem.influencerPresetCount >= MAX_INFLUENCER_PRESETS - 1)
        Com_Error(ERR_DROP, "No more free spawn influencer presets");
    // The slot number doubles as the preset's id. Each new preset is logged once, here; a later
    // match returns before this point.
    const int slot = spawnSystem.influencerPresetCount++;
    wanted.presetId = slot;
    spawnSystem.influencerPresets[slot] = wanted;
    SpawnSystem_LogInfluencerPreset(&spawnSystem.influencerPresets[slot]);
    return &spawnSystem.influencerPresets[slot];
}

// Cylinders

void UpdateCylinderOrientation(spawn_influencer_t *influencer, const game_entity_t *ent)
{
    // Turns the cylinder with its entity by combining the orientation given at creation with the
    // entity's angles. Starting from baseQuat on each call keeps the rotations from adding up over
    // the frames.
    vec3_t angles;
    // A weapon influencer on a player follows where the player looks, not how the body is turned.
    const bool weaponOnPlayer = influencer->preset->type == INFLUENCER_TYPE_WEAPON && ent->client;
    Vec3Copy(weaponOnPlayer ? ent->client->ps.viewangles : ent->r.currentAngles, angles);
    // Adds 15 degrees of pitch for helicopters and missiles. Normalizing first lets the clamp work
    // on a signed angle: 350 becomes -10 and then 5.
    if (IsHeliOrMissile(ent))
        angles[0] = std::clamp(AngleNormalize180(angles[0]) + 15.0f, -90.0f, 90.0f);
    vec4_t entQuat;
    AnglesToQuat(angles, entQuat);
    QuatMultiply(influencer->baseQuat, entQuat, influencer->quat);
    Vec4Normalize(influencer->quat);
    vec3_t axis[3];
    QuatToAxis(influencer->quat, axis);
    // The cylinder extends along up. Swapping the two axes for helicopters and missiles lays its
    // length along what is the forward axis for other entities.
    if (IsHeliOrMissile(ent)) {
        Vec3Copy(axis[0], influencer->up);
        Vec3Copy(axis[2], influencer->forward);
    } else {
        Vec3Copy(axis[0], influencer->forward);
        Vec3Copy(axis[2], influencer->up);
    }
}

// Shortens a weapon's cylinder where the world blocks the line from its origin along up. The trace
// repeats only once more than the update interval has passed; until then the last length stays in
// force.
void UpdateWeaponSightLength(spawn_influencer_t *influencer, const game_entity_t *ent)
{
    if (!Dvar_GetBool(spawnsystem_weapon_influencer_sight_check) ||
        level.time - influencer->lastSightCheck <= Dvar_GetInt(spawnsystem_weapon_influencer_update_interval))
        return;
    const float originalLength = influencer->preset->originalLength;
    vec3_t end;
    Vec3Mad(influencer->origin, originalLength, influencer->up, end);
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    TraceResults trace{};
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(&trace, influencer->origin, zero, zero, end, ent->s.number, WEAPON_SIGHT_CONTENTS, &params);
    // The line is blocked right at the start, so the length drops to 1 without the minimum
    // fraction or the push-through.
    if (trace.fraction < 0.001f) {
        influencer->length = 1.0f;
    } else {
        const float fraction = std::max(trace.fraction, Dvar_GetFloat(spawnsystem_weapon_influencer_min_length));
        // With an original length of 1000, a push-through of 50 and a minimum of 0.1, a trace
        // fraction of 0.4 gives 450, and 0.05 is raised to 0.1 and gives 150. The cap keeps the
        // push-through from making the cylinder longer than its preset.
        influencer->length = std::min(
            Dvar_GetFloat(spawnsystem_weapon_influencer_push_through) + originalLength * fraction, originalLength);
    }
    influencer->lastSightCheck = level.time;
}

// Adjusts the length for vehicle and weapon presets; other types keep the length they were created
// with. A disabled influencer is left alone, which also spares it the trace.
void SpawnSystem_UpdateInfluencerLength(spawn_influencer_t *influencer, const game_entity_t *ent)
{
    if (!influencer->enabled)
        return;
    const spawn_influencer_preset_t *preset = influencer->preset;
    // For a moving vehicle the preset's originalLength is a factor on speed and not a distance.
    // Driving forward at 300 with radius 200 and originalLength 2 gives 100 + 600 = 700.
    if (preset->type == INFLUENCER_TYPE_VEHICLE && ent->s.eType == ET_VEHICLE && ent->vehicle) {
        const float speed = G_VehicleCurrentSpeed(ent);
        const float base = speed < -0.001f ? -(preset->radius * 0.5f) : preset->radius * 0.5f;
        influencer->length = base + preset->originalLength * speed;
    } else if (preset->type == INFLUENCER_TYPE_WEAPON) {
        UpdateWeaponSightLength(influencer, ent);
    }
}

// Recomputes orientation, length and center, in that order, since the center depends on the other
// two. The caller sets the origin first. Without an entity the orientation and length stay, and
// the center alone is worked out.
void SpawnSystem_UpdateCylinder(spawn_influencer_t *influencer)
{
    const game_entity_t *ent = influencer->ent.isDefined() ? influencer->ent.ent() : nullptr;
    if (ent && IsParkedPlayer(ent))
        return;
    if (ent) {
        UpdateCylinderOrientation(influencer, ent);
        SpawnSystem_UpdateInfluencerLength(influencer, ent);
    }
    // The origin is one end of the cylinder and the center lies halfway along it: a length of 400
    // puts the center 200 units out along up.
    Vec3Mad(influencer->origin, influencer->length * 0.5f, influencer->up, influencer->center);
}

bool IsCylinder(const spawn_influencer_t *influencer)
{
    return influencer->preset->shape == INFLUENCER_SHAPE_CYLINDER;
}

// Creating influencers

int TakeFreeInfluencerSlot()
{
    // Takes the lowest free slot, so the index of a removed influencer can soon belong to a new
    // one. Code that keeps an index must forget it once the influencer is removed or expires.
    for (int i = 0; i < MAX_INFLUENCERS; ++i) {
        if (!spawnSystem.influencers[i].used)
            return i;
    }
    Com_Error(ERR_DROP, "No more free spawn influencers");
    return -1;
}

// The geometry in which the two kinds of influencer differ, so that AddInfluencer can create both.
// A sphere passes fixed axes and a length of 0.
struct InfluencerShape {
    int shape;
    vec3_t forward;
    vec3_t up;
    float length;
};

// Common creation path; returns the slot index, which the enable, team mask and remove calls take.
// The radius must be positive, and entNum must be a valid entity number or one of the "none" and
// world numbers, which mean that nothing is followed.
int AddInfluencer(int type, const vec3_t origin, const InfluencerShape &shape, float radius, float score,
                  int scoreCurve, int teamMask, int entNum, int timeoutMs, const char *description)
{
    const int index = TakeFreeInfluencerSlot();
    ASSERT_MSG(static_cast<unsigned>(entNum) < static_cast<unsigned>(MAX_GENTITY_COUNT),
               "entNum doesn't index MAX_GENTITIES\n\t%i not in [0, %i)", entNum, MAX_GENTITY_COUNT);
    ASSERT_MSG(static_cast<unsigned>(type) < static_cast<unsigned>(MAX_INFLUENCER_TYPE),
               "type doesn't index MAX_INFLUENCER_TYPE\n\t%i not in [0, %i)", type, MAX_INFLUENCER_TYPE);
    ASSERT(radius > 0.0f);
    spawn_influencer_t *influencer = &spawnSystem.influencers[index];
    // The wipe loses no live entity handle, because ReleaseInfluencer clears the handle before it
    // marks a slot free.
    std::memset(influencer, 0, sizeof(*influencer));
    // The slot is marked used after this lookup, so a drop for lack of presets leaves it free.
    influencer->preset = SpawnSystem_GetPreset(type, shape.shape, shape.length, radius, score, scoreCurve, description);
    influencer->used = 1;
    influencer->enabled = 1;
    // A mask of 0 becomes all bits here, so the influencer counts for each team.
    // SpawnSystem_SetInfluencerTeamMask has no such rule.
    influencer->teamMask = teamMask ? teamMask : -1;
    Vec3Copy(origin, influencer->origin);
    Vec3Copy(shape.forward, influencer->forward);
    Vec3Copy(shape.up, influencer->up);
    Vec3Copy(origin, influencer->center);
    vec3_t axis[3];
    Vec3Copy(shape.forward, axis[0]);
    // The three axes form a proper rotation only when forward and up are unit vectors at right
    // angles to each other. A cylinder's caller has to supply them that way.
    Vec3Cross(shape.up, shape.forward, axis[1]);
    Vec3Copy(shape.up, axis[2]);
    AxisToQuat(axis, influencer->baseQuat);
    Vec4Normalize(influencer->baseQuat);
    std::memcpy(influencer->quat, influencer->baseQuat, sizeof(influencer->quat));
    influencer->length = shape.length;
    // Following works for the types SpawnSystem_IsFollowableType accepts. SpawnSystem_EntityFreed
    // returns early for other types and so would not let go of the handle.
    if (entNum != ENTITYNUM_NONE && entNum != ENTITYNUM_WORLD) {
        game_entity_t *ent = &g_entities[entNum];
        ASSERT(SpawnSystem_IsFollowableType(ent->s.eType));
        influencer->ent.setEnt(ent);
    }
    // 0 means no expiry. A timeout of 5000 at level time 20000 gives 25000, and the influencer
    // goes in the first frame after that time.
    influencer->expireTime = timeoutMs ? level.time + timeoutMs : 0;
    if (shape.shape == INFLUENCER_SHAPE_CYLINDER) {
        influencer->extent = shape.length * 0.5f + radius;
        SpawnSystem_UpdateCylinder(influencer);
    } else {
        influencer->extent = radius;
    }
    // The insert reads sortMin, so the bounds have to come first.
    SetSortBounds(influencer);
    SortedList_Insert(influencer);
    return index;
}

// Scoring

float SphereContribution(const spawn_influencer_t *influencer, const vec3_t point)
{
    // Works on squared distances and gives 0 at the radius itself or beyond it. The comparison
    // also keeps the distance passed to the curve below the radius.
    const spawn_influencer_preset_t *preset = influencer->preset;
    const float radiusSq = preset->radius * preset->radius;
    const float distSq = Vec3DistanceSq(point, influencer->origin);
    return radiusSq > distSq ? SpawnSystem_ScoreCurve(preset->scoreCurve, radiusSq, distSq, preset->score) : 0.0f;
}

// Splits the offset from the center into a part along the axis and a part across it. The axial
// part merely decides whether the point is inside; the score fades with the radial part alone.
float CylinderContribution(const spawn_influencer_t *influencer, const vec3_t point)
{
    const spawn_influencer_preset_t *preset = influencer->preset;
    vec3_t axis;
    Vec3Copy(influencer->up, axis);
    if (Vec3Normalize(axis) == 0.0f)
        Vec3Copy(influencer->up, axis);
    vec3_t delta;
    Vec3Sub(point, influencer->center, delta);
    const float height = std::fabs(Vec3Dot(axis, delta));
    // Strictly inside is required, so a cylinder of length 0 contributes nothing.
    if (!(influencer->length * 0.5f > height))
        return 0.0f;
    // Pythagoras: for an offset of (30, 0, 40) and an axis along z, the height is 40 and the
    // squared radial distance is 2500 - 1600 = 900, so the point lies 30 from the axis.
    const float radialSq = Vec3Dot(delta, delta) - height * height;
    const float radiusSq = preset->radius * preset->radius;
    return radiusSq > radialSq ? SpawnSystem_ScoreCurve(preset->scoreCurve, radiusSq, radialSq, preset->score) : 0.0f;
}

// Returns the signed effect of one influencer on one point; 0 means the point is out of reach or
// the influencer has no shape.
float InfluencerContribution(const spawn_influencer_t *influencer, const vec3_t point)
{
    switch (influencer->preset->shape) {
    case INFLUENCER_SHAPE_SPHERE:
        return SphereContribution(influencer, point);
    case INFLUENCER_SHAPE_CYLINDER:
        return CylinderContribution(influencer, point);
    case INFLUENCER_SHAPE_NONE:
        return 0.0f;
    default:
        ASSERT_MSG(false, "unknown influencer shape %i", influencer->preset->shape);
        return 0.0f;
    }
}

// The running sums of one point's score.
struct PointScore {
    // Contributions that add up go into typeSums, while the three extremes hold the single
    // strongest value where stacking is off. The extremes start at 0, so they change nothing until
    // a contribution arrives. The stacking flags have no default and must be set before use.
    float typeSums[MAX_INFLUENCER_TYPE] = {};
    float bestFriendlyPlayer = 0.0f;
    float worstEnemyPlayer = 0.0f;
    float worstEnemySpawned = 0.0f;
    bool friendStacking;
    bool enemyStacking;
    bool enemySpawnedStacking;
};

// Adds one contribution by the rule of its type. The caller has already dropped zeros, so for a
// player a value that is not positive is negative and counts as an enemy's.
void CombineContribution(PointScore *sums, int type, float c)
{
    switch (type) {
    case INFLUENCER_TYPE_PLAYER:
        if (c > 0.0f) {
            if (sums->friendStacking)
                sums->typeSums[type] += c;
            else
                sums->bestFriendlyPlayer = std::max(sums->bestFriendlyPlayer, c);
        } else if (sums->enemyStacking) {
            // Enemy contributions of -30 and -50 give -80 when stacked; without stacking the lower
            // one, -50, stands alone.
            sums->typeSums[type] += c;
        } else {
            sums->worstEnemyPlayer = std::min(sums->worstEnemyPlayer, c);
        }
        break;
    case INFLUENCER_TYPE_STRONGEST:
        // Keeps the contribution of greatest size whatever its sign: after 20, a -35 replaces it.
        // On a tie the earlier one stays.
        if (std::fabs(c) > std::fabs(sums->typeSums[type]))
            sums->typeSums[type] = c;
        break;
    case INFLUENCER_TYPE_ENEMY_SPAWNED:
        // Without stacking, the minimum starts from 0, so a positive contribution of this type has
        // no effect.
        if (sums->enemySpawnedStacking)
            sums->typeSums[type] += c;
        else
            sums->worstEnemySpawned = std::min(sums->worstEnemySpawned, c);
        break;
    default:
        sums->typeSums[type] += c;
        break;
    }
}

// Keeps a player's own influencer out of the score. With no player, nothing is excluded.
bool FollowsPlayer(const spawn_influencer_t *influencer, const game_entity_t *player)
{
    return player && influencer->ent.isDefined() && influencer->ent.entnum() == player->s.number;
}

// Culling marks: a point recently found dangerous, or one culled for a low score.
bool IsPointCulled(spawn_point_t *point, int pointTeam, bool ignoreScoreCull, bool ignoreDanger)
{
    const int now = level.time;
    const int dangerTime = point->dangerTime[pointTeam];
    // The mark counts for spawnsystem_danger_time after it was set. With 1000 ms and now at 5000,
    // a point marked at 4200 is still rejected, and one marked at 3900 is free again.
    if (!ignoreDanger && dangerTime <= now && dangerTime >= now - Dvar_GetInt(spawnsystem_danger_time)) {
        point->dangerous = 1;
        point->score[pointTeam] = SCORE_DANGEROUS;
        return true;
    }
    const int cullUntil = point->cullUntil[pointTeam];
    // The upper bound ignores a mark that lies further ahead than the longest cull time, so
    // lowering that dvar frees points marked under a larger value.
    if (!ignoreScoreCull && now < cullUntil && cullUntil <= now + Dvar_GetInt(spawnsystem_score_cull_time_max)) {
        point->score[pointTeam] = SCORE_CULLED;
        return true;
    }
    return false;
}

// The suppression time must lie strictly in the past, so an influencer suppressed until the
// current level time does not count yet.
bool InfluencerApplies(const spawn_influencer_t *influencer, int influencerTeam)
{
    return influencer->enabled && (influencer->teamMask & (1 << influencerTeam)) &&
           influencer->suppressUntil < level.time;
}

// Computes one point's score for pointTeam from the influencers that apply to influencerTeam.
// Returns false when a culling mark rejects the point, with the marker as its score. With logOnly
// the contributions are logged and the stored score is not changed.
bool SpawnSystem_ScorePoint(const game_entity_t *player, int pointTeam, int influencerTeam, spawn_point_t *point,
                            bool ignoreScoreCull, bool ignoreDanger, bool logOnly)
{
    if (Dvar_GetBool(spawnsystem_allow_culling) && IsPointCulled(point, pointTeam, ignoreScoreCull, ignoreDanger))
        return false;
    point->dangerous = 0;
    PointScore sums;
    sums.friendStacking = Dvar_GetBool(spawnsystem_friend_influencer_stacking);
    sums.enemyStacking = Dvar_GetBool(spawnsystem_enemy_influencer_stacking);
    sums.enemySpawnedStacking = Dvar_GetBool(spawnsystem_enemy_spawned_influencer_stacking);
    for (int i = 0; i < spawnSystem.sortedInfluencerCount; ++i) {
        spawn_influencer_t *influencer = spawnSystem.sortedInfluencers[i];
        influencer->lastScore = 0.0f;
        if (!InfluencerApplies(influencer, influencerTeam))
            continue;
        // The list ascends by sortMin, so once one influencer starts to the right of the point,
        // all later ones do too. This is why the list must be in order before scoring.
        if (influencer->sortMin > point->origin[0])
            break;
        // The upper bounds are not sorted, so an influencer ending to the left can be skipped but
        // does not end the loop.
        if (point->origin[0] > influencer->sortMax)
            continue;
        const int type = influencer->preset->type;
        if (type == INFLUENCER_TYPE_PLAYER && FollowsPlayer(influencer, player))
            continue;
        const float c = InfluencerContribution(influencer, point->origin);
        influencer->lastScore = c;
        if (c != 0.0f && logOnly)
            SpawnSystem_LogPointInfluencer(player, point, influencer, c);
        if (c == 0.0f || logOnly)
            continue;
        // The flag makes SpawnSystem_PickVisiblePoint pass over the point now, and the time lets
        // culling reject it in later builds.
        if (influencer->preset->dangerous) {
            point->dangerous = 1;
            point->dangerTime[pointTeam] = level.time;
        }
        CombineContribution(&sums, type, c);
    }
    if (logOnly)
        return true;
    // Script-set base weights are the starting value. The unstacked extremes are added after the
    // loop, once the strongest of each is known.
    float score = point->baseWeight[pointTeam];
    for (float typeSum : sums.typeSums)
        score += typeSum;
    point->score[pointTeam] = score + sums.bestFriendlyPlayer + sums.worstEnemyPlayer + sums.worstEnemySpawned;
    return true;
}

// Sorted team lists

spawn_team_list_t &TeamList(int team)
{
    AssertTeam(team);
    return spawnSystem.sortedTeamSpawnPoints[team];
}

// Fills the team's list with the indexes of accepted points, still unsorted, and returns how many
// low scorers may be culled. allPoints takes in points of other teams but still scores them for
// pointTeam; secondPass lifts the danger marks when culling is on.
int SpawnSystem_BuildSortedTeamList(const game_entity_t *player, int pointTeam, int influencerTeam, bool allPoints,
                                    bool secondPass)
{
    spawn_team_list_t &list = TeamList(pointTeam);
    list.count = 0;
    const bool culling = Dvar_GetBool(spawnsystem_allow_culling);
    const bool demoPlaying = Demo_IsPlaying();
    int candidates = 0;
    int rejected = 0;
    for (int i = 0; i < spawnSystem.spawnPointCount; ++i) {
        spawn_point_t *point = &spawnSystem.spawnPoints[i];
        if (!allPoints && !(point->teamMask & (1 << pointTeam)))
            continue;
        ++candidates;
        // While a demo plays, points are accepted without scoring, so the list is later sorted by
        // the scores already stored.
        const bool accepted = demoPlaying || SpawnSystem_ScorePoint(player, pointTeam, influencerTeam, point,
                                                                    allPoints || !culling, culling ? secondPass : true,
                                                                    false);
        if (accepted)
            list.spawnPointsByIndex[list.count++] = i;
        else
            ++rejected;
    }
    if (!culling || allPoints || demoPlaying)
        return 0;
    // Points already rejected count against the percentage. Of 40 candidates with 5 rejected, 50
    // percent allows 20 - 5 = 15 more, and a minimum of 12 allows 40 - 5 - 12 = 23; the result is
    // 15. With 16 candidates and none rejected, the minimum wins: 4 instead of 8.
    const int byPercent = candidates * Dvar_GetInt(spawnsystem_score_cull_percent) / 100 - rejected;
    const int byMinimum = candidates - rejected - Dvar_GetInt(spawnsystem_score_cull_min_points);
    return std::max(std::min(byPercent, byMinimum), 0);
}

// Highest score first. The order of equal scores is not defined, and the scores must not be NaN,
// or the comparison breaks the rules of std::sort.
void SpawnSystem_SortTeamPoints(int pointTeam)
{
    spawn_team_list_t &list = TeamList(pointTeam);
    std::sort(list.spawnPointsByIndex, list.spawnPointsByIndex + list.count, [pointTeam](int a, int b) {
        return spawnSystem.spawnPoints[a].score[pointTeam] > spawnSystem.spawnPoints[b].score[pointTeam];
    });
}

// Marks the last cullCount entries of the sorted list, so it must follow the sort. The points stay
// in the current list; the mark takes effect when a list is next built, including a second pass at
// the same level time.
void SpawnSystem_ScoreCull(int pointTeam, int cullCount)
{
    spawn_team_list_t &list = TeamList(pointTeam);
    const int first = std::max(list.count - cullCount, 0);
    for (int i = first; i < list.count; ++i) {
        spawn_point_t &point = spawnSystem.spawnPoints[list.spawnPointsByIndex[i]];
        // The random time keeps points culled together from all coming back at once.
        point.cullUntil[pointTeam] = level.time + G_RandomIntRange(Dvar_GetInt(spawnsystem_score_cull_time_min),
                                                                   Dvar_GetInt(spawnsystem_score_cull_time_max));
    }
}

// Occupancy and sight

bool SpawnSystem_IsPointOccupied(const spawn_point_t *point)
{
    // Tests a box 30 units wide and 70 high standing on the point's origin. Clients below the
    // pm_type limit and vehicles occupy it; other entities found there do not.
    const vec3_t mins = {point->origin[0] - 15.0f, point->origin[1] - 15.0f, point->origin[2]};
    const vec3_t maxs = {point->origin[0] + 15.0f, point->origin[1] + 15.0f, point->origin[2] + 70.0f};
    // Static because one int per possible entity is a lot for the stack. The contents are good for
    // this call alone.
    static int list[MAX_GENTITY_COUNT];
    const int count = CM_AreaEntities(mins, maxs, list, MAX_GENTITY_COUNT, OCCUPANCY_CONTENTS);
    for (int i = 0; i < count; ++i) {
        const game_entity_t *ent = &g_entities[list[i]];
        if (ent->client && ent->client->ps.pm_type < PM_TYPE_OCCUPYING_LIMIT)
            return true;
        if (ent->s.eType == ET_VEHICLE)
            return true;
    }
    return false;
}

// An enemy counts while connected, playing and on a team in the mask. ignoreEnt is the player
// being spawned, who must not block his own point.
bool IsLiveEnemy(const game_entity_t *ent, int enemyTeamMask, const game_entity_t *ignoreEnt)
{
    if (!ent->r.inuse || !ent->client || ent == ignoreEnt)
        return false;
    const game_client_t *client = ent->client;
    return client->sess.connected == CON_CONNECTED && client->sess.sessionState == SESS_STATE_PLAYING &&
           (enemyTeamMask & (1 << client->sess.cs.team));
}

bool DrawsSightChecks()
{
    // The pointer tests let this run before the dvars are registered; it then reports that nothing
    // is drawn.
    return spawnsystem_debug && Dvar_GetBool(spawnsystem_debug) && spawnsystem_debug_visibility &&
           Dvar_GetBool(spawnsystem_debug_visibility);
}

// The box a player would stand in at the position, turned by the angles' yaw, and the sight line
// from the enemy's eye, for the visibility time (in server frames, at least one).
void DrawSightCheck(const vec3_t position, const vec3_t angles, const vec3_t eye, const vec3_t target, bool seen)
{
    const int ms = spawnsystem_debug_visibility_time ? Dvar_GetInt(spawnsystem_debug_visibility_time)
                                                     : SIGHT_DEBUG_DEFAULT_MS;
    // A time shorter than a server frame divides to 0, so at least one frame is drawn.
    const int frames = std::max(ms / SV_FRAME_MSEC, 1);
    const float *color = seen ? kSightSeenColor : kSightClearColor;
    G_DebugBox(position, kSightBoxMins, kSightBoxMaxs, angles[1], color, 0, frames);
    CL_AddDebugLine(eye, target, color, 0, frames);
}

// With debugOnly the enemies in reach are only drawn; the angles only orient the drawing.
bool SpawnSystem_IsPointSeenByEnemy(const vec3_t position, const vec3_t angles, int enemyTeamMask,
                                    const game_entity_t *ignoreEnt, bool debugOnly)
{
    const bool draw = DrawsSightChecks();
    // The drawing pass always returns false, so without drawing there is nothing to do.
    if (debugOnly && !draw)
        return false;
    const float maxDist = Dvar_GetFloat(spawnsystem_sight_check_max_distance);
    const float height = Dvar_GetFloat(spawnsystem_sight_height_offset);
    // The same height is added to the enemy's origin below, so the line runs from eye level to eye
    // level and not along the ground.
    const vec3_t target = {position[0], position[1], position[2] + height};
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    params.contentmask = Dvar_GetBool(spawnsystem_old_vis_mask) ? SIGHT_CONTENTS_OLD : SIGHT_CONTENTS;
    for (int i = 0; i < level.maxclients; ++i) {
        const game_entity_t *ent = &g_entities[i];
        if (!IsLiveEnemy(ent, enemyTeamMask, ignoreEnt))
            continue;
        const float dx = ent->r.currentOrigin[0] - position[0];
        const float dy = ent->r.currentOrigin[1] - position[1];
        // The reach is measured on the ground plane only. An enemy far above or below still counts
        // when his horizontal distance is within the limit.
        if (dx * dx + dy * dy > maxDist * maxDist)
            continue;
        const vec3_t eye = {ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2] + height};
        if (debugOnly) {
            DrawSightCheck(position, angles, eye, target, false);
            continue;
        }
        int hit = 0;
        // A clear trace means the enemy sees the position. One such enemy settles the answer, so
        // the rest are not traced.
        if (SV_SightTracePoint(&hit, eye, target, &params)) {
            if (draw)
                DrawSightCheck(position, angles, eye, target, true);
            return true;
        }
    }
    return false;
}

// Sets both forms of the mark: the flag for the choice in progress and the time for culling in
// later builds.
void MarkDangerous(spawn_point_t *point, int pointTeam)
{
    point->dangerous = 1;
    point->dangerTime[pointTeam] = level.time;
}

bool IsZeroVector(const vec3_t v)
{
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

// Walks the sorted list from the best score and returns the first position, not the point's index,
// that is free, not dangerous and out of enemy sight. On failure it returns the best unoccupied
// position when fallBack is set, otherwise the bound.
int SpawnSystem_PickVisiblePoint(const game_entity_t *player, int pointTeam, int enemyTeamMask, int limit,
                                 bool fallBack)
{
    spawn_team_list_t &list = TeamList(pointTeam);
    const int bound = std::min(limit, list.count);
    // Starts at the list's length, so with fallBack and all tested points occupied the result is
    // not below the caller's count, which reads as "none found".
    int firstUnoccupied = list.count;
    int i = 0;
    for (; i < bound; ++i) {
        spawn_point_t *point = &spawnSystem.spawnPoints[list.spawnPointsByIndex[i]];
        if (SpawnSystem_IsPointOccupied(point)) {
            MarkDangerous(point, pointTeam);
            continue;
        }
        firstUnoccupied = std::min(firstUnoccupied, i);
        // The flag comes from scoring. Skipping here saves the traces, but the point has already
        // been noted as a possible fallback.
        if (point->dangerous)
            continue;
        const vec3_t angles = {0.0f, point->yaw, 0.0f};
        // A zero targetOrigin means the point has no target entity. Otherwise the target's
        // position must be hidden from enemies as well.
        if (!SpawnSystem_IsPointSeenByEnemy(point->origin, angles, enemyTeamMask, player, false) &&
            (IsZeroVector(point->targetOrigin) ||
             !SpawnSystem_IsPointSeenByEnemy(point->targetOrigin, angles, enemyTeamMask, player, false)))
            return i;
        MarkDangerous(point, pointTeam);
    }
    return fallBack ? firstUnoccupied : i;
}

// Per-frame upkeep

void ExpireInfluencers()
{
    // Every used influencer is in the sorted list: with none, nothing can expire.
    if (!spawnSystem.sortedInfluencerCount)
        return;
    // Walks the slots and not the sorted list, because releasing an influencer shifts the entries
    // of that list. The strict comparison keeps an influencer through its expiry time itself.
    for (spawn_influencer_t &influencer : spawnSystem.influencers) {
        if (influencer.used && influencer.expireTime && influencer.expireTime < level.time)
            ReleaseInfluencer(&influencer);
    }
}

// Moves enabled influencers to their entities. The sort bounds are not touched here, so
// UpdateFollowedBounds and ResortInfluencers must follow before the next scoring.
void FollowEntities()
{
    for (int i = 0; i < spawnSystem.sortedInfluencerCount; ++i) {
        spawn_influencer_t *influencer = spawnSystem.sortedInfluencers[i];
        if (!influencer->enabled || !influencer->ent.isDefined())
            continue;
        const game_entity_t *ent = influencer->ent.ent();
        if (IsParkedPlayer(ent))
            continue;
        Vec3Copy(ent->r.currentOrigin, influencer->origin);
        // A weapon influencer starts at the player's current view height, so crouching lowers it.
        if (influencer->preset->type == INFLUENCER_TYPE_WEAPON && ent->client)
            influencer->origin[2] += ent->client->ps.viewHeightCurrent;
        if (IsCylinder(influencer))
            SpawnSystem_UpdateCylinder(influencer);
    }
}

// Brings the x bounds in line with the new origins and refreshes the cylinders. It sits between
// moving and sorting because the sort reads sortMin.
void UpdateFollowedBounds()
{
    for (int i = 0; i < spawnSystem.sortedInfluencerCount; ++i) {
        spawn_influencer_t *influencer = spawnSystem.sortedInfluencers[i];
        if (!influencer->enabled || !influencer->ent.isDefined())
            continue;
        SetSortBounds(influencer);
        if (IsCylinder(influencer))
            SpawnSystem_UpdateCylinder(influencer);
    }
}

void ResortInfluencers()
{
    // One sort per level time is enough for the regular frame; inserts place themselves in order
    // and need none.
    if (spawnSystem.lastSortTime == level.time)
        return;
    std::sort(spawnSystem.sortedInfluencers, spawnSystem.sortedInfluencers + spawnSystem.sortedInfluencerCount,
              [](const spawn_influencer_t *a, const spawn_influencer_t *b) { return a->sortMin < b->sortMin; });
    spawnSystem.lastSortTime = level.time;
}

// Saved game state

template <typename T> T ReadValue(MemoryFile *memFile)
{
    // Copies raw bytes into the value, so T must be a plain type with the same size and layout as
    // when it was written.
    T value;
    MemFile_ReadData(memFile, sizeof(value), &value);
    return value;
}

// Checks each run of floats given as a pointer and a count; the count must match the array it
// belongs to.
bool AllFinite(std::initializer_list<std::pair<const float *, int>> spans)
{
    for (const auto &[values, count] : spans) {
        for (int i = 0; i < count; ++i) {
            if (!std::isfinite(values[i]))
                return false;
        }
    }
    return true;
}

// Positions that traces and sorts take: a saved NaN or infinity would reach them unchecked.
bool HasFinitePlacement(const spawn_point_t &point)
{
    return AllFinite({{point.origin, 3}, {point.targetOrigin, 3}, {&point.yaw, 1}, {point.score, MAX_SPAWNPOINT_TEAM},
                      {point.baseWeight, MAX_SPAWNPOINT_TEAM}});
}

bool HasFinitePlacement(const spawn_influencer_t &influencer)
{
    // sortMin matters most here: a NaN in it would upset the insert, the later sorts and the early
    // stop in scoring.
    return AllFinite({{&influencer.extent, 1}, {&influencer.sortMin, 1}, {&influencer.sortMax, 1},
                      {&influencer.length, 1}, {influencer.origin, 3}, {influencer.forward, 3}, {influencer.up, 3},
                      {influencer.baseQuat, 4}, {influencer.quat, 4}, {influencer.center, 3}});
}

// Checks what the code later takes for granted: type indexes the sums of PointScore, shape selects
// the contribution, and the squared radius must pass the assertion in SpawnSystem_ScoreCurve. The
// unsigned casts reject negative values too.
bool IsUsablePreset(const spawn_influencer_preset_t &preset)
{
    return std::isfinite(preset.originalLength) && std::isfinite(preset.score) &&
           static_cast<unsigned>(preset.type) < static_cast<unsigned>(MAX_INFLUENCER_TYPE) &&
           static_cast<unsigned>(preset.shape) <= static_cast<unsigned>(INFLUENCER_SHAPE_NONE) &&
           preset.radius * preset.radius > 0.001f;
}

bool LoadSpawnPoints(MemoryFile *memFile)
{
    const int32_t count = ReadValue<int32_t>(memFile);
    if (count < 0 || count > MAX_SPAWNPOINTS)
        return false;
    for (int i = 0; i < count; ++i) {
        spawn_point_t &point = spawnSystem.spawnPoints[i];
        MemFile_ReadData(memFile, sizeof(point), &point);
        // A negative entNum passes, since SpawnPointFacing then falls back to the point's own yaw.
        // The stored number is used to index g_entities, so the upper limit must hold.
        if (point.entNum >= MAX_GENTITY_COUNT || !HasFinitePlacement(point))
            return false;
        spawnSystem.spawnPointCount = i + 1;
    }
    return true;
}

// The last slot stays free (see SpawnSystem_GetPreset).
bool LoadPresets(MemoryFile *memFile, bool present[MAX_INFLUENCER_PRESETS])
{
    // Each slot is preceded by a byte that tells whether a preset follows. present records this,
    // so that an influencer cannot be tied to an empty slot.
    for (int i = 0; i < MAX_INFLUENCER_PRESETS; ++i) {
        present[i] = ReadValue<uint8_t>(memFile) != 0;
        if (!present[i])
            continue;
        spawn_influencer_preset_t &preset = spawnSystem.influencerPresets[i];
        MemFile_ReadData(memFile, sizeof(preset), &preset);
        if (!IsUsablePreset(preset) || i == MAX_INFLUENCER_PRESETS - 1)
            return false;
        // PresetMatches uses strcmp on the description, so it must end inside the array whatever
        // the save holds.
        preset.description[INFLUENCER_DESCRIPTION_SIZE - 1] = '\0';
        preset.presetId = i;
        // The count becomes the highest slot present plus one. New presets are added behind it, so
        // a gap between loaded slots stays unused.
        spawnSystem.influencerPresetCount = std::max(spawnSystem.influencerPresetCount, i + 1);
    }
    return true;
}

// The entity number + 1 each loaded influencer follows (0 for none). The section is read before
// the history brings the entities back, so the influencers take their entities once they are
// (SpawnSystem_BindLoadedInfluencers).
uint16_t s_loadedFollowed[MAX_INFLUENCERS];

// The offset of one keeps 0 free for "none": entity 5 is stored as 6, and
// SpawnSystem_BindLoadedInfluencers subtracts it again. A number out of range makes the load fail.
bool SavedFollowedEntity(int entNum, uint16_t *followed)
{
    *followed = 0;
    if (entNum == SAVE_NONE || entNum == ENTITYNUM_NONE || entNum == ENTITYNUM_WORLD)
        return true;
    if (entNum < 0 || entNum >= ENTITYNUM_WORLD)
        return false;
    *followed = static_cast<uint16_t>(entNum + 1);
    return true;
}

// The entity and preset come first as numbers, followed by the raw struct. The slot is read in
// full before it is checked, and joins the sorted list once its preset pointer is set.
bool LoadInfluencer(MemoryFile *memFile, int slot, const bool presetPresent[MAX_INFLUENCER_PRESETS])
{
    const int entNum = ReadValue<int16_t>(memFile);
    const int presetIndex = ReadValue<int16_t>(memFile);
    spawn_influencer_t &influencer = spawnSystem.influencers[slot];
    MemFile_ReadData(memFile, sizeof(influencer), &influencer);
    // The stored handle and preset pointer belong to the writer's process.
    influencer.ent = EntHandle{};
    influencer.preset = nullptr;
    const bool valid = presetIndex >= 0 && presetIndex < MAX_INFLUENCER_PRESETS && presetPresent[presetIndex] &&
                       influencer.used && HasFinitePlacement(influencer) &&
                       SavedFollowedEntity(entNum, &s_loadedFollowed[slot]);
    if (!valid) {
        // The raw struct may have brought used = 1 with it. Clearing it keeps the rule that a used
        // slot is in the sorted list.
        influencer.used = 0;
        return false;
    }
    influencer.preset = &spawnSystem.influencerPresets[presetIndex];
    SortedList_Insert(&influencer);
    return true;
}

bool LoadInfluencers(MemoryFile *memFile, const bool presetPresent[MAX_INFLUENCER_PRESETS])
{
    for (int slot = 0; slot < MAX_INFLUENCERS; ++slot) {
        if (ReadValue<uint8_t>(memFile) && !LoadInfluencer(memFile, slot, presetPresent))
            return false;
    }
    return true;
}

} // namespace

void SpawnSystem_RegisterDvars()
{
    for (const EngineDvarRow &row : s_spawnSystemDvarRows)
        Dvar_RegisterRow(row);
    SpawnSystem_RegisterTelemetryDvars();
}

// Empties points, influencers and demo counters. With keepPresets the presets, their count, the
// instance and influencer counters and the clients' spawn instances survive; without it they are
// reset as well.
void SpawnSystem_Init(bool keepPresets)
{
    // The handles are let go through setEnt before the memset below wipes their bytes.
    for (spawn_influencer_t &influencer : spawnSystem.influencers)
        influencer.ent.setEnt(nullptr);
    std::memset(spawnSystem.spawnPoints, 0, sizeof(spawnSystem.spawnPoints));
    spawnSystem.spawnPointCount = 0;
    spawnSystem.spawnPointListWritten = false;
    std::memset(spawnSystem.influencers, 0, sizeof(spawnSystem.influencers));
    spawnSystem.sortedInfluencerCount = 0;
    spawnSystem.lastSortTime = 0;
    std::memset(s_loadedFollowed, 0, sizeof(s_loadedFollowed));
    std::memset(spawnSystem.demoClientBufferPos, 0, sizeof(spawnSystem.demoClientBufferPos));
    // A limit of 0 bytes turns demo recording off. The null test allows this call before the dvars
    // are registered.
    spawnSystem.demoRecordingEnabled = spawnsystem_demo_max_written && Dvar_GetInt(spawnsystem_demo_max_written) > 0;
    spawnSystem.demoBytesWritten = 0;
    SpawnSystem_ResetTelemetry(!keepPresets);
    if (keepPresets) {
        spawnSystem.spawnPointIdBase += 1000;
        return;
    }
    spawnSystem.nextSpawnInstanceId = 0;
    spawnSystem.nextInfluencerId = 0;
    spawnSystem.influencerPresetCount = 0;
    spawnSystem.spawnPointIdBase = 0;
    std::memset(spawnSystem.influencerPresets, 0, sizeof(spawnSystem.influencerPresets));
    // Sets the type explicitly, so an empty slot does not depend on what a type of 0 means.
    for (spawn_influencer_preset_t &preset : spawnSystem.influencerPresets)
        preset.type = INFLUENCER_TYPE_UNUSED;
    std::memset(spawnSystem.clientSpawnInstance, 0, sizeof(spawnSystem.clientSpawnInstance));
}

// The order matters: expired influencers go first so they are not moved, and the sort comes last
// because the earlier steps change the bounds it reads.
void SpawnSystem_Frame()
{
    ExpireInfluencers();
    FollowEntities();
    UpdateFollowedBounds();
    ResortInfluencers();
}

// Call it while the entity still has its type and number, since both are used to find the
// influencers that follow it.
void SpawnSystem_EntityFreed(game_entity_t *ent)
{
    if (!SpawnSystem_IsFollowableType(ent->s.eType))
        return;
    for (spawn_influencer_t &influencer : spawnSystem.influencers) {
        if (!influencer.used || !influencer.ent.isDefined() || influencer.ent.entnum() != ent->s.number)
            continue;
        // An influencer with time left stays at its last place and expires on its own: freed at
        // 7000 with expiry at 9000, it goes after 9000. One without a timeout has expireTime 0 and
        // is released with its entity.
        if (influencer.expireTime > level.time)
            influencer.ent.setEnt(nullptr);
        else
            ReleaseInfluencer(&influencer);
    }
}

// Reads points, presets and influencers in the order they were saved; the influencers need the
// presets before them. Afterwards they follow nothing until SpawnSystem_BindLoadedInfluencers
// runs, which must wait until the entities exist.
void SpawnSystem_Load(MemoryFile *memFile)
{
    SpawnSystem_Init(true);
    bool presetPresent[MAX_INFLUENCER_PRESETS];
    if (!LoadSpawnPoints(memFile) || !LoadPresets(memFile, presetPresent) || !LoadInfluencers(memFile, presetPresent)) {
        // A failed load may have filled some of the tables, so they are emptied before the error
        // is raised.
        SpawnSystem_Init(true);
        Com_Error(ERR_DROP, "%s", SAVEGAME_BAD);
        return;
    }
    SpawnSystem_SortSpawnPoints();
}

// Second step of a load. Returns false, with points and influencers emptied, when an entity to be
// followed is missing or of a type that cannot be followed.
bool SpawnSystem_BindLoadedInfluencers()
{
    for (int slot = 0; slot < MAX_INFLUENCERS; ++slot) {
        // Reading an entry also clears it, so a second call binds nothing.
        const int followed = std::exchange(s_loadedFollowed[slot], static_cast<uint16_t>(0));
        spawn_influencer_t &influencer = spawnSystem.influencers[slot];
        if (!influencer.used || !followed)
            continue;
        game_entity_t *ent = &g_entities[followed - 1];
        if (!ent->r.inuse || !SpawnSystem_IsFollowableType(ent->s.eType)) {
            SpawnSystem_Init(true);
            return false;
        }
        influencer.ent.setEnt(ent);
    }
    return true;
}

// The single list of entity types an influencer may follow. Creation, loading and
// SpawnSystem_EntityFreed all use it, so a new type added here is covered in all three.
bool SpawnSystem_IsFollowableType(int eType)
{
    switch (eType) {
    case ET_PLAYER:
    case ET_MISSILE:
    case ET_SCRIPTMOVER:
    case ET_HELICOPTER:
    case ET_VEHICLE:
    case ET_ACTOR:
        return true;
    default:
        return false;
    }
}

// Spawn points

void SpawnSystem_ClearSpawnPoints()
{
    // Influencers and presets stay. The id base moves by 1000, as it does in SpawnSystem_Init with
    // kept presets.
    std::memset(spawnSystem.spawnPoints, 0, sizeof(spawnSystem.spawnPoints));
    spawnSystem.spawnPointCount = 0;
    spawnSystem.spawnPointIdBase += 1000;
    spawnSystem.spawnPointListWritten = false;
}

// Adds the entity's point for a team, or just the team's bit when the entity is already listed, so
// a shared point takes one slot. Returns false when the table is full. Origin and yaw are copied
// once and do not follow the entity.
bool SpawnSystem_AddSpawnPoint(int team, const game_entity_t *ent)
{
    AssertTeam(team);
    for (int i = 0; i < spawnSystem.spawnPointCount; ++i) {
        if (spawnSystem.spawnPoints[i].entNum == ent->s.number) {
            spawnSystem.spawnPoints[i].teamMask |= 1 << team;
            return true;
        }
    }
    if (spawnSystem.spawnPointCount >= MAX_SPAWNPOINTS)
        return false;
    spawn_point_t &point = spawnSystem.spawnPoints[spawnSystem.spawnPointCount++];
    std::memset(&point, 0, sizeof(point));
    Vec3Copy(ent->r.currentOrigin, point.origin);
    point.yaw = ent->r.currentAngles[1];
    point.entNum = ent->s.number;
    // Without a target, or when none is found, targetOrigin keeps the zeros from the memset, which
    // the sight test reads as "no target".
    if (ent->target) {
        if (const game_entity_t *target = G_FirstEntityWithTargetname(ent->target))
            Vec3Copy(target->r.currentOrigin, point.targetOrigin);
    }
    point.teamMask |= 1 << team;
    return true;
}

// Orders the points by x and renumbers them so that id equals index. Run it after adding points,
// since a new point has id 0 until then. The stable sort keeps points with equal x in the order
// they were added.
void SpawnSystem_SortSpawnPoints()
{
    std::stable_sort(spawnSystem.spawnPoints, spawnSystem.spawnPoints + spawnSystem.spawnPointCount,
                     [](const spawn_point_t &a, const spawn_point_t &b) { return a.origin[0] < b.origin[0]; });
    for (int i = 0; i < spawnSystem.spawnPointCount; ++i)
        spawnSystem.spawnPoints[i].id = i;
}

void SpawnSystem_ClearBaseWeights(int teamMask)
{
    const int mask = TeamMaskOrAll(teamMask);
    for (int i = 0; i < spawnSystem.spawnPointCount; ++i) {
        for (int team = 0; team < MAX_SPAWNPOINT_TEAM; ++team) {
            if (mask & (1 << team))
                spawnSystem.spawnPoints[i].baseWeight[team] = 0.0f;
        }
    }
}

// Uses the entity's current angles when there is one, so an entity turned since the point was
// added counts with its new direction.
static void SpawnPointFacing(const spawn_point_t &point, vec3_t facing)
{
    vec3_t angles = {0.0f, point.yaw, 0.0f};
    if (point.entNum >= 0)
        Vec3Copy(g_entities[point.entNum].r.currentAngles, angles);
    AnglesToVectors(angles, facing, nullptr, nullptr);
}

// Gives the weight to points that face the given origin within the angle to either side, and 0 to
// the others. Earlier base weights of the chosen teams are overwritten, so calls do not add up.
void SpawnSystem_SetBaseWeights(int teamMask, const vec3_t origin, float angleDegrees, float weight)
{
    const int mask = TeamMaskOrAll(teamMask);
    // Comparing cosines avoids an arccosine per point. An angle of 60 degrees gives a limit of
    // 0.5, and a larger dot product means a smaller angle.
    const float cosLimit = std::cos(angleDegrees * static_cast<float>(M_PI) / 180.0f);
    for (int i = 0; i < spawnSystem.spawnPointCount; ++i) {
        spawn_point_t &point = spawnSystem.spawnPoints[i];
        vec3_t facing;
        SpawnPointFacing(point, facing);
        vec3_t toOrigin;
        Vec3Sub(origin, point.origin, toOrigin);
        Vec3Normalize(toOrigin);
        const float value = Vec3Dot(toOrigin, facing) >= cosLimit ? weight : 0.0f;
        for (int team = 0; team < MAX_SPAWNPOINT_TEAM; ++team) {
            if (mask & (1 << team))
                point.baseWeight[team] = value;
        }
    }
}

// Influencers

int SpawnSystem_AddSphereInfluencer(int type, const vec3_t origin, float radius, float score, int scoreCurve,
                                    int teamMask, int entNum, int timeoutMs, const char *description)
{
    // The axes play no part in a sphere's score, but AddInfluencer builds a quaternion from them,
    // so they have to be a valid pair.
    const InfluencerShape sphere = {INFLUENCER_SHAPE_SPHERE, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f};
    return AddInfluencer(type, origin, sphere, radius, score, scoreCurve, teamMask, entNum, timeoutMs, description);
}

int SpawnSystem_AddCylinderInfluencer(int type, const vec3_t origin, const vec3_t forward, const vec3_t up,
                                      float radius, float length, float score, int scoreCurve, int teamMask,
                                      int entNum, int timeoutMs, const char *description)
{
    InfluencerShape cylinder = {INFLUENCER_SHAPE_CYLINDER, {}, {}, length};
    Vec3Copy(forward, cylinder.forward);
    Vec3Copy(up, cylinder.up);
    return AddInfluencer(type, origin, cylinder, radius, score, scoreCurve, teamMask, entNum, timeoutMs, description);
}

// Returns false for a slot not in use, so removing an influencer that has already expired does no
// harm unless the slot has been taken again.
bool SpawnSystem_RemoveInfluencer(int index)
{
    AssertInfluencerIndex(index);
    spawn_influencer_t &influencer = spawnSystem.influencers[index];
    if (!influencer.used)
        return false;
    ReleaseInfluencer(&influencer);
    return true;
}

// A disabled influencer keeps its slot and place in the sorted list but is neither scored nor
// moved. Its timeout still runs.
bool SpawnSystem_EnableInfluencer(int index, bool enabled)
{
    AssertInfluencerIndex(index);
    spawn_influencer_t &influencer = spawnSystem.influencers[index];
    if (!influencer.used)
        return false;
    influencer.enabled = enabled ? 1 : 0;
    return true;
}

// The mask is stored as given. Unlike at creation, 0 here means that the influencer applies to no
// team.
bool SpawnSystem_SetInfluencerTeamMask(int index, int mask)
{
    AssertInfluencerIndex(index);
    spawn_influencer_t &influencer = spawnSystem.influencers[index];
    if (!influencer.used)
        return false;
    influencer.teamMask = mask;
    return true;
}

// Selection

float SpawnSystem_ScoreCurve(int curve, float radiusSq, float distSq, float score)
{
    ASSERT(radiusSq > 0.001f);
    // The distance as a part of the radius, from 0 at the center to 1 at the edge. With radius
    // 200, distance 50 and score 100, it is 0.25, and curves 0 to 4 give 100, 75, 56.25, 25 and
    // -50.
    const float d = std::sqrt(distSq / radiusSq);
    switch (curve) {
    case 0:
        return score;
    case 1:
        return score * (1.0f - d);
    case 2:
        return score * (1.0f - d) * (1.0f - d);
    case 3:
        return score * d;
    // Changes sign on the way out: minus the score at the center, 0 at half the radius and the
    // full score at the edge.
    case 4:
        return score * (2.0f * d - 1.0f);
    default:
        return score;
    }
}

// Returns a position in pointTeam's sorted list, to be passed to SpawnSystem_GetSortedPointEntNum.
// The result is also 0 when the list is empty, so check SpawnSystem_GetSortedPointCount before
// using it.
int SpawnSystem_GetBestSpawnPoint(const game_entity_t *player, int pointTeam, int influencerTeam, int enemyTeamMask,
                                  bool noLogging)
{
    AssertTeam(pointTeam);
    AssertTeam(influencerTeam);
    ASSERT(!player || player->client);
    const bool logging = player && !noLogging;
    if (logging)
        SpawnSystem_BeginSpawnInstance(player, false);
    const bool culling = Dvar_GetBool(spawnsystem_allow_culling);
    const bool nonTeamSpawns = Dvar_GetBool(spawnsystem_allow_non_team_spawns);
    bool allPoints = false;
    bool secondPass = false;
    int index = 0;
    int count = 0;
    for (;;) {
        // The list is built anew in each round, because the flags and culling marks set in the
        // round before change which points get in.
        const int cullCount = SpawnSystem_BuildSortedTeamList(player, pointTeam, influencerTeam, allPoints, secondPass);
        SpawnSystem_SortTeamPoints(pointTeam);
        if (culling)
            SpawnSystem_ScoreCull(pointTeam, cullCount);
        count = std::min(TeamList(pointTeam).count, static_cast<int>(SPAWNSYSTEM_BEST_POINT_COUNT));
        // The last resort takes the best score without testing occupancy or sight again.
        if (secondPass && count > 0) {
            index = 0;
            break;
        }
        if (count > 0) {
            // While points of other teams may still be tried, an exposed point is not accepted as
            // a fallback; the wider round comes first.
            const bool fallBack = !(nonTeamSpawns && !allPoints);
            index = SpawnSystem_PickVisiblePoint(player, pointTeam, enemyTeamMask, count, fallBack);
            if (index < count)
                break;
        }
        // At most three rounds: the team's points, then all points if
        // spawnsystem_allow_non_team_spawns is on, then the second pass. The second pass ends the
        // loop even with an empty list.
        if (nonTeamSpawns && !allPoints)
            allPoints = true;
        else if (secondPass)
            break;
        else
            secondPass = true;
    }
    if (logging) {
        SpawnSystem_LogSpawnInstance(player, pointTeam, influencerTeam);
        if (Dvar_GetBool(spawnsystem_badspawn_force_record) && count > 0)
            SpawnSystem_RecordForcedBadSpawn(player, TeamList(pointTeam).spawnPointsByIndex[index < count ? index : 0]);
    }
    return index < count ? index : 0;
}

bool SpawnSystem_InfluencerApplies(const spawn_influencer_t *influencer, int influencerTeam)
{
    return InfluencerApplies(influencer, influencerTeam);
}

void SpawnSystem_LogPointScore(const game_entity_t *player, int pointTeam, int influencerTeam, spawn_point_t *point)
{
    // Skips both culling tests, so a point that is culled at the moment can still have its
    // contributions logged.
    SpawnSystem_ScorePoint(player, pointTeam, influencerTeam, point, true, true, true);
}

int SpawnSystem_GetSortedPointCount(int team)
{
    return TeamList(team).count;
}

// The index is a position in the list of the last build for this team. Clearing or re-sorting the
// points after that build makes the answer meaningless.
int SpawnSystem_GetSortedPointEntNum(int team, int index)
{
    const spawn_team_list_t &list = TeamList(team);
    ASSERT(index >= 0 && index < list.count);
    const int pointIndex = list.spawnPointsByIndex[index];
    ASSERT(pointIndex < spawnSystem.spawnPointCount);
    return spawnSystem.spawnPoints[pointIndex].entNum;
}

// Tests any position, not just a listed spawn point; teamMask names the teams whose players count
// as watchers. It sets no danger marks.
bool SpawnSystem_IsSpawnPointVisible(const vec3_t origin, const vec3_t angles, int teamMask,
                                     const game_entity_t *ignoreEnt)
{
    const bool seen = SpawnSystem_IsPointSeenByEnemy(origin, angles, teamMask, ignoreEnt, false);
    // The first call draws just the sight line that succeeded. When there was none, this second
    // call draws the enemies in reach as clear lines.
    if (!seen)
        SpawnSystem_IsPointSeenByEnemy(origin, angles, teamMask, ignoreEnt, true);
    return seen;
}
