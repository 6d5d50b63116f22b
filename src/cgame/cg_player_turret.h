#pragma once
// A player who mans a mounted turret is drawn where the turret's mount bone puts him. Mounting
// after a while away puts him there at once; a switch to another bone of the turret within a
// short while blends his placement over a fixed time.
#include <cstdint>

struct centity_t;
struct entity_state_t;
struct cg_client_info_t;

enum : int {
    // Entity flag: the player is on a turret (the turret is the state's other entity).
    CG_EF_ON_TURRET = 0x10000,
    // Longer away than this and the next mount snaps into place.
    CG_TURRET_MOUNT_AWAY_MSEC = 300,
    CG_TURRET_BLEND_MSEC = 600,
};

// Places the player's pose on his turret; false when he must not be drawn this frame (turret not
// in the snapshot, without a model or the bone).
bool CG_PositionPlayerOnTurret(int localClientNum, const entity_state_t *es, centity_t *cent, cg_client_info_t *ci);
