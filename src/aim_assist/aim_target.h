#pragma once
// The aim targets of a frame: the enemy players and actors and the marked movers, helicopters
// and vehicles of the next snapshot that the local player could aim at, with their bounds,
// distance and velocity; and the aim points and sight tests aim assist asks for.
#include <cstdint>

#include "qcommon/dvar.h"
#include "universal/q_shared.h"

struct centity_t;

enum : int {
    AIM_TARGET_MAX = 64,
};

struct AimTarget {
    int32_t entIndex;
    float distSqr;
    vec3_t mins;
    vec3_t maxs;
    vec3_t velocity;
};
static_assert(sizeof(AimTarget) == 44);

struct AimTargetGlob {
    AimTarget targets[AIM_TARGET_MAX];
    int32_t targetCount;
};

extern const dvar_t *aim_target_sentient_radius;
extern const dvar_t *aim_target_sentient_half_height;
extern const dvar_t *aim_target_frustum_expand_fast_updates;
extern const dvar_t *aim_target_frustum_min_distance;
extern const dvar_t *aim_target_alternate_frustum_min_distance;
extern const dvar_t *aim_target_aim_tag_fast_update_interval;
extern const dvar_t *aim_target_aim_tag_slow_update_interval;
extern const dvar_t *aim_target_ignore_team_checking;
extern const dvar_t *aim_target_fixed_actor_size;
extern const dvar_t *tu7_aim_assist_workaround_enabled;

void AimTarget_Init(int localClientNum);
void AimTarget_RegisterDvars();
// Registers the target lists with memory tracking ("atGlobArray").
void AimTarget_RegisterMemory();
// Rebuilds the list from the next snapshot (once per frame, before aim assist runs).
void AimTarget_UpdateTargetList(int localClientNum);
void AimTarget_ProcessEntity(int localClientNum, centity_t *cent);
// Sorts the list nearest first and hands it out.
void AimTarget_GetTargetList(int localClientNum, AimTarget **targetList, int *targetCount);
// The world position of a bone of the target; a missing bone is a drop error unless
// "tu7_aim_assist_workaround_enabled" gives the fallback.
void AimTarget_GetTagPos(centity_t *cent, unsigned int tagName, vec3_t pos);
bool AimTarget_IsTargetVisible(int localClientNum, centity_t *cent);
void AimTarget_GetTargetBounds(centity_t *cent, vec3_t mins, vec3_t maxs);
float AimTarget_GetTargetRadius(const centity_t *cent);
void AimTarget_GetTargetCenter(const centity_t *cent, vec3_t center);
