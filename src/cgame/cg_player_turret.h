#pragma once
// A player who mans a mounted turret is drawn where the turret's mount bone puts him. Mounting
// after a while away puts him there at once; a switch to another bone of the turret within a
// short while blends his placement over a fixed time.
#include <cstdint>

struct centity_t;
struct entity_state_t;
struct cg_client_info_t;
struct DObj;

enum : int {
    // Longer away than this and the next mount snaps into place.
    CG_TURRET_MOUNT_AWAY_MSEC = 300,
    CG_TURRET_BLEND_MSEC = 600,
};

// The turret animation of a player on a turret: its rows stand for the gunner's height below the
// gun and its columns for how far the gun is turned; the two nearest of each are weighted and the
// player is placed where the blend puts him, feet on the ground. A row without children is a drop
// error.
void CG_UpdatePlayerTurretAnims(int localClientNum, centity_t *cent);
// The weights of the turret animation's rows and columns: rows are tried from the last, the first
// whose start height is at least the gunner's ends the walk and blends with the row tried before
// it; a walk that ends at once or runs past the first row weighs one row fully. The column is
// where yaw / rotateInc (rotateInc not 0) falls around the middle one.
void CG_WeighPlayerTurretRows(DObj *obj, unsigned int legsAnim, float height, float yaw, float rotateInc);

// Places the player's pose on his turret; false when he must not be drawn this frame (turret not
// in the snapshot, without a model or the bone).
bool CG_PositionPlayerOnTurret(int localClientNum, const entity_state_t *es, centity_t *cent, cg_client_info_t *ci);
