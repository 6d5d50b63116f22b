#pragma once
// The local player's first-person weapon model: the model list (hands, gun, fixed and attachment
// models, the left gun of a dual-wield weapon, the rocket), its instance and animation tree, and
// its rebuilds; then the drawing of any player's weapon with its flashes, brass, laser and
// barrel cool-down. Also the pool of weapon-piece records of dropped weapons, and the rebuild
// after the weapon definitions were reloaded.
#include <cstdint>

#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_value.h"
#include "cgame/cg_weapon_options.h"
#include "universal/q_shared.h"

struct DObj;
struct DObjModel;
struct XModel;
struct CgameGlobals;
struct centity_t;
struct cg_weapon_placement_t;

enum : int {
    CG_VIEWMODEL_MAX_MODELS = 10,
    CG_DROPPED_WEAPON_RECORDS = 64,
};

// The weapon pieces of the view model being built: the record, the slot new entries get and the
// entry later model bits join (-1 none).
struct CgViewModelPieces {
    WeaponDobjInfo *info;
    int32_t slot;
    int32_t current;
};

// The view model's pieces as last built.
const WeaponDobjInfo *CG_GetViewModelPieces(int localClientNum);

void CG_BuildViewModel(int localClientNum, const player_state_t *ps, Weapon weapon, int modelVariant,
                       XModel *hands, XModel *extraModel, XModel *rocketModel, bool blendIn, bool forceNewTree,
                       bool optic);
// Appends the fixed and attachment models from index first; the list holds at most ten entries
// and past them further models are left out with a warning. Returns the next free index.
int CG_AddViewModelAttachmentModels(int modelVariant, const player_state_t *ps, Weapon weapon, DObjModel *models,
                                    int first, unsigned int defaultBone, bool optic, CgViewModelPieces *pieces);
void CG_UpdateViewModelHands(int localClientNum, Weapon weapon, XModel *hands);
void CG_RefreshViewModelHands(int localClientNum);
// Per frame and after snapshots: rebuilds the view model when needed and runs its animations.
void CG_UpdateViewModel(int localClientNum, bool force);

// The weapon drawing step of the view weapon after its placement.
void CG_AddViewWeaponModel(int localClientNum, const cg_weapon_placement_t *placement);
// ps is the predicted player state for the view model, null for a third-person player.
void CG_AddPlayerWeapon(int localClientNum, const cg_weapon_placement_t *placement, const player_state_t *ps,
                        centity_t *cent, bool drawGun);
// Plays the flashes and brass the fire events asked for and clears the five request bits in every
// case.
void CG_ProcessWeaponFlashAndBrass(int localClientNum, const player_state_t *ps, centity_t *cent, Weapon weapon,
                                   bool localView, bool draw);
// The view-model flashes since the weapon last left the firing states.
void CG_GetViewModelFlashCounts(int localClientNum, int *right, int *left);
// No view weapon is drawn this frame: a spectating or dead view, a turret, third person, a guided
// missile's view, or weapons disabled in the vehicle.
bool CG_IsViewWeaponHidden(const CgameGlobals *cgameGlob);
// When an EMP last began and last ended jamming the drawn view weapon (0 for not since).
void CG_GetViewModelEmpTimes(int localClientNum, int *start, int *end);

// Dropped weapons' pieces: null when all 64 records are taken.
WeaponDobjInfo *CG_AllocDroppedWeaponDobjInfo(int localClientNum, const centity_t *cent);
void CG_FreeDroppedWeaponDobjInfo(int localClientNum, const centity_t *cent);
// The entity's record, null for none.
WeaponDobjInfo *CG_GetDroppedWeaponDobjInfo(int localClientNum, const centity_t *cent);
void CG_ClearDroppedWeaponDobjInfos(int localClientNum);
// At shutdown: the dropped-weapon records, the flash counts, the laser traces and the shield
// marks and hits of the session.
void CG_ClearViewModelSession(int localClientNum);

// The asset reload hook: only marks the view model for rebuilding (it may run on another
// thread); the rebuild runs in the next client-game frame on the main thread.
void CG_OnWeaponDefsReloaded();
bool CG_WeaponDefsReloadPending();
// The shared game's call after a live update of a weapon, attachment, attachment unique or camo:
// the view model is rebuilt from the changed definitions, as after a reload.
void CG_RefreshWeaponAfterUpdate();
// The frame's step: runs a pending rebuild for the primary local client.
void CG_ProcessWeaponDefsReload(int localClientNum);

// The render flags (the infrared look) and the head of the override chain (camo, clan tag,
// reticles; -1 for none) the view model goes to the scene with.
struct CgViewModelLooks {
    uint32_t renderFlags;
    int overrideHead;
};
