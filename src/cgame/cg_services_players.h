#pragma once
// What the player and corpse handlers ask of parts of the client game not built yet: the
// minigun's barrel spin and bone, the looping fire and sights sounds, turret placement and
// animations, the infrared and sonar render flags, the held weapon's scene add and the water
// ripples. Each does nothing of its own (turret placement always lets the player draw) and
// counts its calls for the tests.
#include <cstdint>

struct centity_t;
struct ClientEntityPose;
struct DObj;

void CG_UpdateMinigunBarrelSpin(int localClientNum, centity_t *cent);
void CG_UpdateLoopingFireSounds(int localClientNum, centity_t *cent);
void CG_CheckAdsSounds(int localClientNum, centity_t *cent);
// False when the player cannot be placed on his turret this frame (nothing is drawn then).
bool CG_PositionPlayerOnTurret(int localClientNum, centity_t *cent);
void CG_UpdatePlayerTurretAnims(int localClientNum, centity_t *cent);
uint32_t CG_PlayerInfraredRenderFlags(int localClientNum, const centity_t *cent, bool fading);
uint32_t CG_PlayerSonarRenderFlags(int localClientNum, const centity_t *cent, bool corpse);
void CG_AddPlayerWeapon(int localClientNum, centity_t *cent, const float origin[3], const float quat[4], float scale);
void CG_UpdateEntityWaterRipples(int localClientNum, centity_t *cent);
// The held minigun's barrel bone; any thread.
void CG_MinigunBoneController(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits);

enum CgPlayerStandIn : int {
    CG_PLAYER_STANDIN_MINIGUN_SPIN,
    CG_PLAYER_STANDIN_FIRE_SOUNDS,
    CG_PLAYER_STANDIN_ADS_SOUNDS,
    CG_PLAYER_STANDIN_TURRET_POSITION,
    CG_PLAYER_STANDIN_TURRET_ANIMS,
    CG_PLAYER_STANDIN_ADD_WEAPON,
    CG_PLAYER_STANDIN_WATER_RIPPLES,
    CG_PLAYER_STANDIN_MINIGUN_BONE,
    CG_PLAYER_STANDIN_COUNT,
};
int CG_PlayerStandInCalls(CgPlayerStandIn which);
void CG_ResetPlayerStandInCallsForTest();
