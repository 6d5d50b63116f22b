#pragma once
// The local player's first-person weapon: its console variables, where it sits in front of the
// eye each frame, and the aim-down-sight bookkeeping the camera and the reticle read.
#include <cstdint>

#include "bgame/bg_services_cmd.h"
#include "bgame/bg_weapon_view.h"
#include "cgame/cg_services_entities.h"
#include "universal/q_shared.h"

struct CgameGlobals;
struct dvar_t;
struct player_state_t;

// The placement of the view weapon handed to the scene.
struct cg_weapon_placement_t {
    vec4_t quat;
    vec3_t origin;
    float scale;
};

extern const dvar_t *cg_gun_x;
extern const dvar_t *cg_gun_y;
extern const dvar_t *cg_gun_z;
extern const dvar_t *cg_cullBullets;
extern const dvar_t *cg_minCullBulletDist;
extern const dvar_t *cg_cullBulletAngle;
extern const dvar_t *cg_weaponSimulateFireAnims;
extern const dvar_t *vehicleMouseExtraTurnSpeed;

void CG_RegisterWeaponDvars();

// The aiming-in flag: set when the sights are fully down, cleared when fully up.
void CG_TrackAdsTransition(const player_state_t *ps, CgameGlobals *cgameGlob);
// The shared view-weapon routine's input from the client globals, and its kept state back.
void CG_FillWeaponViewState(weaponViewState_t *ws, CgameGlobals *cgameGlob);
void CG_StoreWeaponViewState(CgameGlobals *cgameGlob, const weaponViewState_t *ws);
// On entry the placement's origin holds the local offset and angles the angle offsets; on return
// the placement is in world space and angles the gun's final angles.
void CG_CalculateViewWeaponPlacement(cg_weapon_placement_t *placement, CgameGlobals *cgameGlob, vec3_t angles);

// The per-frame view-weapon step after the camera: places the weapon, or without a view-model
// weapon makes the gun angles the view's. The placement is kept for the scene.
void CG_AddViewWeapon(int localClientNum);
// The placement of the last frame's view weapon.
const cg_weapon_placement_t *CG_GetViewWeaponPlacement(int localClientNum);

// Weapon registration on the client: the translated names and HUD icon of each weapon the server
// registered, the hide-part bits of the view model and the view model's hands.
struct DObj;
struct Material;
struct XModel;

enum : int {
    CG_WEAPON_INFOS = 256,
    CG_ATTACHMENT_NAMES = 30,
    // The registered-weapon mask: a hexadecimal digit for each four weapon indexes.
    CS_WEAPONS_REGISTERED = 2689,
    CS_VIEWMODELS = 1078,
    CG_VIEWMODEL_INDEXES = 512,
};

struct weaponInfo_t {
    XModel *handsModel;
    int32_t changed;
    XModel *rocketModel;
    int32_t weaponIndex;
    int32_t registered;
    Weapon weapon;
    const char *translatedDisplayName;
    const char *translatedModeName;
    const char *translatedAIOverlayDescription;
};

// The view model's hidden bones: bit 0x80000000 >> (b % 32) of word b / 32 hides bone b.
struct viewModelInfo_t {
    uint32_t hidePartBits[CG_HIDE_PART_WORDS];
};

weaponInfo_t *CG_GetWeaponInfo(int localClientNum, int weaponIndex);
// The HUD icon of a weapon index, null before it is registered.
Material *CG_GetWeaponHudIcon(int localClientNum, int weaponIndex);
// The translated attachment name of an attachment type, null while unset.
const char *CG_GetAttachmentDisplayName(int localClientNum, int attachmentType);
// The last weapon CG_RegisterWeapon was asked for.
Weapon CG_GetLastRegisteredWeapon();
// Zeroes the weapon infos and tables of the local client.
void CG_ClearWeaponInfos(int localClientNum);

void CG_RegisterWeapon(int localClientNum, Weapon weapon);
void CG_RegisterWeaponsFromConfigString(int localClientNum);
void CG_SetWeaponHidePartBits(Weapon weapon, viewModelInfo_t *viewModelInfo, const DObj *obj, int modelIndex);
// The hands model the server names for the current snapshot's player, or null.
XModel *CG_GetHandViewmodel(const CgameGlobals *cgameGlob);
