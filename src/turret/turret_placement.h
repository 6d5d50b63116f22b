#pragma once
// Turret placement: where a carried sentry or microwave turret would stand in front of its
// carrier, on which orientation, and whether the spot is acceptable (a box trace ahead of the
// eyes, a slope limit, a world surface and four feet that reach the ground). Shared code with a
// handler byte choosing the side's trace: 0 client, 1 server.
#include <cstdint>

#include "universal/q_shared.h"

struct TraceResults;
struct player_state_t;
struct entity_state_t;

enum : int {
    TURRET_HANDLER_CLIENT = 0,
    TURRET_HANDLER_SERVER = 1,
    TURRET_HANDLER_COUNT = 2,
    // The turret's flags: carried, and the microwave kind.
    TURRET_FLAG_CARRIED = 0x8,
    TURRET_FLAG_MICROWAVE = 0x80,
    TURRET_PLACEMENT_CONTENTS = 0x2818011,
};

using TurretPlacementTraceFn = void (*)(TraceResults *results, const vec3_t start, const vec3_t mins,
                                        const vec3_t maxs, const vec3_t end, int passEntityNum, int contentmask);

// One capsule trace per handler.
extern TurretPlacementTraceFn turretPlacementTraces[TURRET_HANDLER_COUNT];

bool BG_TurretPlacementTest(int handler, int carrierClientNum, const vec3_t carrierOrigin, const vec3_t eye,
                            const vec3_t viewAngles, vec3_t outOrigin, vec3_t outAngles, int flags);
// Settles the turret on its four feet: origin moves down, axis (forward, left, up) follows the
// ground; false when two or more feet hang.
bool BG_TurretPlaceFeet(int handler, int carrierClientNum, const TraceResults *trace, vec3_t axis[3], vec3_t origin);
// The server's test for a player carrying the turret of turretState; sets or clears the
// player's placement-blocked flag.
bool G_CanPlayerPlaceTurret(player_state_t *ps, vec3_t outOrigin, vec3_t outAngles, const entity_state_t *turretState);
// The client's placement of a carried sentry (turret flags bit 0x8), from the predicted state when
// the local player carries it, else from the carrier's client entity; false when it is not carried,
// its carrier has no client information (warned), or the spot is refused.
bool CG_TurretPlacementForCarrier(int localClientNum, const entity_state_t *turret, vec3_t outOrigin, vec3_t outAngles);
