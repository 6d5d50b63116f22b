#pragma once
// The local player's first-person weapon: its console variables, where it sits in front of the
// eye each frame, and the aim-down-sight bookkeeping the camera and the reticle read.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_view.h"
#include "cgame/cg_entity_record.h"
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

struct XAnim_s;
struct XAnimTree_s;

// The view model's animation list: entry 0 the root blend node, 1 to 84 the animations the
// weapon states start (78 to 84 the left hand's, 73 to 77 the camera's), 85 to 87 the sights.
enum : int {
    CG_VIEWMODEL_ANIMS = 88,
    WEAP_ANIM_VIEWMODEL_START = 0,
    WEAP_ANIM_VIEWMODEL_END = 85,
    WEAP_ANIM_CAMERA_START = 73,
    WEAP_ANIM_CAMERA_END = 77,
    WEAP_ANIM_LEFT_START = 78,
    WEAP_ANIM_LEFT_END = 84,
    WEAP_ANIM_ADS_UP = 85,
    WEAP_ANIM_ADS_DOWN = 86,
    WEAP_ANIM_ADS_UP_OTHER_SCOPE = 87,
    CG_VIEWMODEL_DOBJ_HANDLE = 1792,
};

// The view model of a local client. Hidden bones: bit 0x80000000 >> (b % 32) of word b / 32
// hides bone b.
struct viewModelInfo_t {
    DObj *viewModelDObj;
    XAnim_s *anims;
    XAnimTree_s *tree;
    int32_t currentAnimRight;
    int32_t currentAnimLeft; // 88: none
    int32_t handledAnimRight; // -1 forces a new pick
    int32_t handledAnimLeft;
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
// After "loadzone": the primary local client's weapons registered again from the new definitions;
// nothing without a client game.
void CG_ReloadWeapons();
void CG_SetWeaponHidePartBits(Weapon weapon, viewModelInfo_t *viewModelInfo, const DObj *obj, int modelIndex);
// The hands model the server names for the current snapshot's player, or null.
XModel *CG_GetHandViewmodel(const CgameGlobals *cgameGlob);

struct DObjModel;
struct clientinfo_t;
// The held weapon's third-person models appended to a player's model list (at most 32 entries);
// the new count. The client's weapon-model callback of the shared player-model builder.
int CG_AddWeaponModels(DObjModel *models, int numModels, clientinfo_t *ci, int flag);
// The rocket shown on a launcher: with ammo, or late enough in a reload.
bool CG_IsRocketModelShown(int localClientNum, Weapon weapon);
bool CG_UpdateWeaponInfoRocketModel(weaponInfo_t *weaponInfo, int localClientNum, Weapon weapon);
bool CG_ViewModelNeedsUpdate(const viewModelInfo_t *viewModelInfo, int localClientNum, Weapon weapon,
                             weaponInfo_t *weaponInfo, bool rocketShown);

// View model animations: the list of the current weapon, the animation of each weapon state at
// the rate that makes it last the weapon's time, scaled by the perks, and the sights poses.
viewModelInfo_t *CG_GetViewModelInfo(int localClientNum);
// Memory tracking of the per-local-client weapon tables and view-model records.
void CG_TrackWeaponMemory();
void CG_TrackViewModelMemory();
int CG_GetViewModelDObjHandle(int localClientNum);
float CG_GetWeaponAnimRate(int animIndex, int localClientNum, Weapon weapon, const XAnim_s *anims);
float CG_GetWeaponAnimStartFraction(int localClientNum, int animIndex, Weapon weapon, const XAnim_s *anims);
void CG_StartWeaponAnim(int localClientNum, Weapon weapon, DObj *obj, int animIndex, float blendTime, bool force);
void CG_StartCameraAnim(int localClientNum, Weapon weapon, DObj *obj, int animIndex, float blendTime);
void CG_StopCameraAnims(DObj *obj);
void CG_StartIdleAnim(int localClientNum, const player_state_t *ps, Weapon weapon, DObj *obj, float blendTime,
                      bool force);
void CG_StartIdleAnimLeft(int localClientNum, const player_state_t *ps, Weapon weapon, DObj *obj, float blendTime,
                          bool force);
void CG_SetAdsAnims(DObj *obj, int animIndex, int localClientNum, float adsFraction, Weapon weapon,
                    bool otherScope);
void WeaponRunXModelAnims(int localClientNum, const player_state_t *ps, viewModelInfo_t *viewModelInfo, bool force);
void CG_ResetViewModelAnims(int localClientNum, const player_state_t *ps, bool force);
void CG_RegisterWeaponAnims(viewModelInfo_t *viewModelInfo, Weapon weapon);
void CG_SetViewModelAnimNames(const char *const *rightNames, const char *const *leftNames, XAnim_s *anims);
void CG_SetAdsAnimPose(int localClientNum, viewModelInfo_t *viewModelInfo, const player_state_t *ps, Weapon weapon);
void CG_SetAdsAnimFull(int animIndex, viewModelInfo_t *viewModelInfo, Weapon weapon);
void CG_FreeViewModel(int localClientNum);
bool CG_ViewModelChanged(int localClientNum, const viewModelInfo_t *viewModelInfo, Weapon weapon);
bool CG_WeaponInfoChanged(int localClientNum, const weaponInfo_t *weaponInfo, Weapon weapon, const XModel *hands);
