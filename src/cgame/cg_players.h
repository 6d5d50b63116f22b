#pragma once
// Players (entities 0 .. 17) and player corpses (18 .. 21) each frame: the script callback, the
// animation through the shared game, the pose set-up of the model instance and its scene add
// lit from a height by stance and faded in where asked; plus the small resets that keep a
// player's model and animation consistent when he enters the snapshot or changes weapon.
#include <cstdint>

#include "bgame/bg_weapons.h"

struct centity_t;
struct bgs_t;
struct clientinfo_t;
struct CgameGlobals;
struct DObj;
struct WeaponDobjInfo;

enum : int {
    CG_FIRST_CORPSE_ENTITY = 18,
    CG_CORPSE_ENTITIES = 4,
};

void CG_Player(int localClientNum, centity_t *cent);
void CG_Corpse(int localClientNum, centity_t *cent);

// The point a player's model is lit from: 32 units above the origin standing, 20 crouching, 12
// prone.
void CG_GetPlayerLightingOrigin(const centity_t *cent, float out[3]);
// The fade-in of the body (0 .. 1, full after two seconds) while its entity asks for it; the
// fade's start time is kept in the entity.
float CG_UpdatePlayerFade(centity_t *cent, int time);
// The corpse info slot of a corpse entity; -1 outside 18 .. 21.
int CG_GetCorpseIndex(int entityNum);

// The combat-awareness sound duck while the local player has specialty_loudenemies, by perk or
// by his weapon.
void CG_UpdateCombatAwarenessDuck(const CgameGlobals *cgameGlob);

// The body's user rigid body while the player is drawn alive (and the feet's while prone with
// "cg_proneFeetCollisionHull"), destroyed as soon as that ends; the release destroys both.
void CG_UpdatePlayerRigidBodies(int localClientNum, centity_t *cent);
void CG_ReleasePlayerRigidBodies(centity_t *cent);

// The player pose before drawing: the pose's type, the six body bones and the root control.
void CG_UpdatePlayerBoneIndices(DObj *obj, centity_t *cent);

// The entity reset of a player who (re)enters the snapshot: his client info takes the movement
// direction, lean and angles, the pose keeps the yaw only, and the body bones are found again.
void CG_ResetPlayerPose(int localClientNum, CgameGlobals *cgameGlob, centity_t *cent, bool freeModel);
// The entity reset of a corpse: a corpse being created takes its player's client info and a copy
// of his animation; another player's old corpse takes the info without attachments. Either way
// the corpse's own tree is kept and its models are rebuilt.
void CG_ResetCorpseInfo(int localClientNum, centity_t *cent);

// The player's speed between the two snapshots (units a second), at most "g_speed" long; zero
// when both snapshots have the same server time.
void CG_GetPlayerSnapshotVelocity(float out[3], int localClientNum, const centity_t *cent);

// The spent clip a note track let go within the last 100 ms falls from "tag_clip" as a client
// dynamic entity.
void CG_DropPlayerClip(DObj *obj, clientinfo_t *ci, int localClientNum, centity_t *cent, Weapon weapon);

bool CG_ScriptsEnabled();
bool CG_ShouldRunSpawnedCallback(int localClientNum, const centity_t *cent);
// The client side's model hooks of the shared game, which builds players' and corpses' bodies
// through them: models by name from the renderer, instances of the client's entity handles.
void CG_BindPlayerModelHooks(bgs_t *state);
// The weapon pieces of a player's (0 .. 17) or corpse's (18 .. 21) body as its last build laid
// them out: the held weapon's models, then the stowed weapon's; null for another entity.
const WeaponDobjInfo *CG_GetBodyWeaponPieces(int entnum);
void CG_TrackPlayerMemory();
// A stowed weapon's render options: the owner's options word with the weapon's own camouflage.
uint32_t CG_PackRenderOptions(uint32_t options, uint8_t camo);
void CG_UpdatePlayerDObj(int localClientNum, centity_t *cent);
bool CG_ResetPlayerEntity(int localClientNum, CgameGlobals *cgameGlob, centity_t *cent, bool resetAnimation);
// Stops the player's laser-sight effect, if one runs.
void CG_StopPlayerLaser(int localClientNum, centity_t *cent);
void CG_PlayerWeaponChanged(int localClientNum, clientinfo_t *ci, Weapon weapon);
void CG_ApplyPendingModelChanges(int localClientNum, int clientNum);
