#pragma once
// Weapon properties as gameplay reads them: the variant and weapon definitions combined with the
// up to three attachments and unique attachments the weapon value names.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapons_def.h"

struct FxEffectDef;
struct Material;
struct TracerDef;
struct WeaponDef;
struct XModel;
struct player_state_t;

enum : int {
    WEAPINVENTORY_PRIMARY = 0,
    WEAPINVENTORY_OFFHAND = 1,
    WEAPINVENTORY_ALTMODE = 3,
    WEAPINVENTORY_DWLEFTHAND = 5,
    FIRETYPE_SINGLE_SHOT = 1,
    WEAP_SOUND_SLOT_FIRE = 0,
    WEAP_SOUND_SLOT_FIRE_PLAYER = 1,
    WEAP_SOUND_SLOT_START_FIRE = 6,
    WEAP_SOUND_SLOT_START_FIRE_PLAYER = 8,
    WEAP_HIDE_TAGS_OUT = 32,
};

// Timing, in milliseconds.
int BG_GetFireTime(Weapon weapon);
int BG_GetReloadTime(Weapon weapon);
int BG_GetReloadEmptyTime(Weapon weapon);
int BG_GetReloadAddTime(Weapon weapon);
int BG_GetReloadQuickTime(Weapon weapon);
int BG_GetReloadQuickEmptyTime(Weapon weapon);
int BG_GetReloadQuickAddTime(Weapon weapon);
int BG_GetFirstRaiseTime(Weapon weapon);
int BG_GetAltRaiseTime(Weapon weapon);
int BG_GetAltDropTime(Weapon weapon);
int BG_GetReloadAmmoAdd(Weapon weapon);
int BG_GetReloadStartAdd(Weapon weapon);

// Aiming, spread and sway.
void BG_GetAdsZoomFov(Weapon weapon, float fov[3]);
float BG_GetAdsZoomInFrac(Weapon weapon);
float BG_GetAdsZoomOutFrac(Weapon weapon);
void BG_GetAdsTransTimeScales(Weapon weapon, float *in, float *out);
float BG_GetAltScopeAdsTransInTime(Weapon weapon);
float BG_GetAltScopeAdsTransOutTime(Weapon weapon);
void BG_GetAdsRecoilReduction(Weapon weapon, float *rate, float *limit);
float BG_GetAdsViewKickCenterSpeed(Weapon weapon);
float BG_GetAdsIdleAmount(Weapon weapon);
float BG_GetHipIdleAmount(Weapon weapon);
float BG_GetAdsMoveSpeedScale(Weapon weapon);
void BG_GetHipSpreadScales(Weapon weapon, float *minScale, float *maxScale);
float BG_GetDamageRangeScale(Weapon weapon);
float BG_GetStackFireSpread(Weapon weapon);
float BG_GetStackFireAccuracyDecay(Weapon weapon);
// Max angle, lerp speed, pitch, yaw, horizontal and vertical scale.
void BG_GetHipSway(Weapon weapon, float sway[6]);
void BG_GetAdsSway(Weapon weapon, float sway[6]);
void BG_GetStandMove(Weapon weapon, float move[3], float rotation[3]);
void BG_GetStrafeRot(Weapon weapon, float rotation[3]);
void BG_GetAdsDof(Weapon weapon, float *start, float *end);
float BG_GetMmsMaxDist(Weapon weapon);

// Kinds and flags.
int BG_GetWeaponFireType(Weapon weapon);
int BG_GetPenetrateType(Weapon weapon);
// The penetration type the first attachment that sets one gives; 0 when none does.
int BG_GetAttachmentPenetrateType(Weapon weapon);
// True when "bullet_penetrationEnabled" is off: every bullet takes the path without penetration.
bool BG_WeaponBulletsAreExtended(Weapon weapon);
bool BG_IsDualWieldWeapon(Weapon weapon);
bool BG_WeaponIsSilenced(Weapon weapon);
bool BG_WeaponHasDualMag(Weapon weapon);
bool BG_WeaponHasLaserSight(Weapon weapon);
bool BG_WeaponHasInfrared(Weapon weapon);
bool BG_WeaponIsTvGuided(Weapon weapon);
bool BG_WeaponHasSharedAmmo(Weapon weapon);
bool BG_WeaponHasSegmentedReload(Weapon weapon);
bool BG_WeaponIsMmsWeapon(Weapon weapon);
bool BG_WeaponAltIsAdsOnly(Weapon weapon);
bool BG_WeaponAltDisablesSwitching(Weapon weapon);
bool BG_WeaponIgnoresAttachments(Weapon weapon);
bool BG_WeaponBulletsExplode(Weapon weapon);
// The two perk words of the weapon's variant and attachments, ORed into perks.
void BG_GetWeaponPerks(Weapon weapon, uint32_t perks[2]);
bool BG_IsBurstFireType(int fireType);
bool BG_IsBurstComplete(Weapon weapon, int shotsFired);
Weapon BG_GetHeldMeleeWeapon(const player_state_t *ps);
int BG_GetWeaponTopAttachment(Weapon weapon);

// Plain definition fields.
int BG_GetWeaponType(Weapon weapon);
int BG_GetWeaponInventoryType(Weapon weapon);
bool BG_WeaponCanAimDownSight(Weapon weapon);
bool BG_WeaponFreezesMovementWhenFiring(Weapon weapon);
bool BG_WeaponHasUnlimitedAmmo(Weapon weapon);
float BG_GetWeaponMoveSpeedScale(Weapon weapon);

// Linked weapons, models and effects.
Weapon BG_GetAltWeapon(Weapon weapon);
Weapon BG_GetDualWieldWeapon(Weapon weapon);
Material *BG_GetAdsOverlayShader(Weapon weapon);
Material *BG_GetAdsOverlayShaderLowRes(Weapon weapon);
int BG_GetAdsOverlayReticle(Weapon weapon);
void BG_GetDpadIcon(Weapon weapon, Material **icon, int *ratio);
float BG_GetLocationDamageMultiplier(Weapon weapon, int hitLocation);
bool BG_DisablesBaseWeaponAttachment(Weapon weapon);
bool BG_DisablesBaseWeaponClip(Weapon weapon);
XModel *BG_GetClipModel(Weapon weapon);
int BG_GetOffsetOverrideAttachment(Weapon weapon);
void BG_GetBaseAttachmentViewOffset(Weapon weapon, int slot, float offset[3]);
void BG_GetBaseAttachmentWorldOffset(Weapon weapon, int slot, float offset[3]);
void BG_GetLeftHandIK(Weapon weapon, float offset[3], float rotation[3]);
void BG_GetLeftHandProneIK(Weapon weapon, float offset[3], float rotation[3]);
TracerDef *BG_GetWeaponTracer(Weapon weapon, bool friendly);
void BG_GetWeaponAnimOverrideBits(Weapon weapon, uint32_t bits[3]);
// Up to 32 hide tags, ended by 0 when fewer; the number written.
int BG_GetWeaponHideTags(Weapon weapon, uint16_t tags[WEAP_HIDE_TAGS_OUT]);
uint32_t BG_GetWeaponFireSound(Weapon weapon);
uint32_t BG_GetWeaponFireSoundPlayer(Weapon weapon);
uint32_t BG_GetWeaponKillcamFireSound(Weapon weapon);
uint32_t BG_GetWeaponKillcamFireSoundPlayer(Weapon weapon);
uint32_t BG_GetWeaponStartFireSound(Weapon weapon, bool player);
FxEffectDef *BG_GetWeaponViewFlashEffect(Weapon weapon);
FxEffectDef *BG_GetWeaponWorldFlashEffect(Weapon weapon);
int BG_GetWeaponDamageForRange(Weapon weapon, const float *a, const float *b);
// The same from a definition and the attachments' range scale.
int BG_GetDamageForDistance(const WeaponDef *def, float rangeScale, const float *a, const float *b);

// View-model helpers.
float BG_GetBobPhase(const player_state_t *ps);
float BG_GetVerticalBob(const player_state_t *ps, float phase, float scale);
float BG_GetHorizontalBob(const player_state_t *ps, float phase, float scale);
float BG_GetSprintFraction(const player_state_t *ps);
float BG_GetDtpFraction(const player_state_t *ps);
