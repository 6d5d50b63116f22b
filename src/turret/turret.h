#pragma once
// Turrets: entities of type ET_TURRET that carry a turret weapon and a record of the pool of 32.
// They come from the map ("misc_turret"), from scripts ("spawnturret") and from mounted weapons
// (the empty class name). A turret rests at its drop pitch, is used by a player, or in the
// automatic mode aims at targets by itself; scripts decide when it fires. The think runs every
// server frame; the skeleton controller turns the model's bones to the gun angles.
#include <cstdint>

#include "game/g_local.h"

struct SpawnVar;
struct WeaponDef;
struct dvar_t;

enum : int {
    MAX_TURRETS = 32,
    TURRET_THINK_INTERVAL = 50,

    TURRET_MODE_MASK = 0x3,
    TURRET_MODE_AUTO_NONAI = 0x2,
    TURRET_MODE_AUTO_AI = 0x3,
    TURRET_FIRE_REQUESTED = 0x4,
    TURRET_MISS_DIR_CHOSEN = 0x8,
    TURRET_HAS_TARGET_POS = 0x40,
    TURRET_JUST_MOUNTED = 0x800,
    TURRET_USABLE = 0x1000,
    TURRET_IGNORE_GOALS = 0x2000,
    TURRET_FIRE_DISABLED = 0x4000,
    TURRET_TYPE_MICROWAVE = 0x20000,
    TURRET_TYPE_TOW = 0x40000,
    TURRET_SCANNING = 0x80000,
    TURRET_SCAN_TO_MIN = 0x100000,
    TURRET_NEVER_SCAN = 0x200000,
    TURRET_TYPE_SENTRY = 0x400000,

    TURRET_LOCK_IDLE = 0,
    TURRET_LOCK_ON = 1,
    TURRET_LOCK_LOCKING = 2,

    TURRET_ROTATION_STILL = 0,
    TURRET_ROTATION_STOPPING = 1,
    TURRET_ROTATION_ROTATING = 2,

    // Bits of the networked turret flags (lerp.u.turret.flags).
    TURRET_NET_SENTRY = 0x1,
    TURRET_NET_TOW = 0x2,
    TURRET_NET_ENGAGED = 0x4,
    TURRET_NET_CARRY_ENDED = 0x20,
    TURRET_NET_ROTATING = 0x40,
    TURRET_NET_MICROWAVE = 0x80,

    TURRET_CONTENTS = 0x200004,

    // The user's player state on a turret: the mounted weapon's states and the view lock just
    // after a shot.
    WEAPON_STATE_MOUNTED = 44,
    WEAPON_STATE_MOUNTED_FIRE = 45,
    PLAYER_VIEWLOCK_NONE = 0,
    PLAYER_VIEWLOCK_TURRET = 1,
    PLAYER_VIEWLOCK_SHOT = 2,

    TURRET_STANCE_STAND = 0,
    TURRET_STANCE_CROUCH = 1,
    TURRET_STANCE_PRONE = 2,
};

struct TurretInfo {
    uint8_t inuse;
    int32_t lockState;
    uint32_t flags;
    int32_t fireTime;
    EntHandle scriptTarget;
    EntHandle currentTarget;
    vec3_t targetPos;
    int32_t targetTime;
    vec3_t missDir;
    float arcMinPitch;
    float arcMinYaw;
    float arcMaxPitch;
    float arcMaxYaw;
    float spawnArcMinYaw;
    float spawnArcMaxYaw;
    float dropPitch;
    float scanningPitch;
    int32_t pitchConvergenceTime;
    int32_t yawConvergenceTime;
    int32_t suppressionTime;
    float maxRangeSquared;
    int32_t stance;
    int32_t prevStance;
    int32_t fireSndDelay;
    float accuracy;
    vec3_t userOrigin;
    int32_t prevSentTarget;
    float aiSpread;
    float playerSpread;
    int32_t team;
    float heat;
    uint8_t overheating;
    int32_t barrelIndex;
    float scanSpeed;
    float scanDecelYaw;
    int32_t scanPauseTime;
    int32_t triggerDown;
    uint32_t loopFireSound;
    uint32_t loopFireSoundPlayer;
    uint32_t startFireSound;
    uint32_t startFireSoundPlayer;
    uint32_t endFireSound;
    uint32_t endFireSoundPlayer;
    uint32_t rotateStopSound;
    uint32_t rotateStopSoundPlayer;
    int32_t fireSoundStarted;
    vec3_t targetOffset;
    int32_t rotationState;
    vec3_t prevGunAngles;
};

extern const dvar_t *turret_KillstreakTargetTime;
extern const dvar_t *turret_SentryTargetTime;
extern const dvar_t *turret_TargetLeadBias;

void Turret_RegisterDvars();
// The game start marks every record free.
void G_InitTurrets();
int G_CountTurrets();
// A saved entity's record: index + 1, 0 for none. Null outside 1..32.
TurretInfo *Turret_FromSaveIndex(int index);

// Makes the entity a turret of the weapon; spawnVar holds the map entity's keys, or is null.
void G_SpawnTurret(game_entity_t *ent, const char *weaponName, const SpawnVar *spawnVar);
void SP_misc_turret(game_entity_t *ent, const SpawnVar *spawnVar);
// A turret of the static class "turret" at the origin: the core of "spawnturret" and of
// weapon mounting.
game_entity_t *G_SpawnTurretEntity(unsigned int classname, const vec3_t origin, const char *weaponName);
void G_FreeTurret(game_entity_t *ent);

void Turret_InitThink(game_entity_t *ent);
void Turret_think(game_entity_t *ent);
void Turret_Controller(const game_entity_t *ent, int *partBits);

void Turret_Fire(game_entity_t *user, game_entity_t *turret);
void Turret_FireWeapon(game_entity_t *activator, game_entity_t *turret);
void Turret_ShootFromOwner(game_entity_t *turret);
void Turret_UpdateHeat(game_entity_t *turret, game_entity_t *user);
void Turret_UpdateSounds(game_entity_t *turret);

void Turret_SetLockState(game_entity_t *turret, int state);
bool Turret_IsEngaged(const game_entity_t *turret);
// The rotation state from two gun-angle pairs and the caller's threshold, or stepped down
// without a comparison (a turret that found no aim point).
void Turret_UpdateRotationState(game_entity_t *turret, const float *newAngles, const float *oldAngles,
                                float threshold);
void Turret_StepRotationStateDown(game_entity_t *turret);

void Turret_SetDropPitch(game_entity_t *turret, float pitch);
void Turret_SetScanningPitch(game_entity_t *turret, float pitch);
void Turret_ComputeDropPitch(game_entity_t *turret);
void Turret_Deactivate(game_entity_t *turret);

// The turret weapon's definition.
const WeaponDef *Turret_GetWeaponDef(const game_entity_t *turret);
bool Turret_IsMountedWeapon(const game_entity_t *turret);
// The entity of a handle, null when the handle is empty.
inline game_entity_t *Turret_HandleEnt(const EntHandle &handle)
{
    return handle.isDefined() ? handle.ent() : nullptr;
}
// The user of the turret (its owner handle), or the none entity.
game_entity_t *Turret_GetUser(const game_entity_t *turret);
