#pragma once
// Script questions about weapon definitions by weapon name (clip, fire type, class, ammo,
// attachments, sounds, models, timings), and the methods over a player's stowed weapon, an
// entity's weapon and a player's ammo.
#include "clientscript/scr_entity.h"

// "bullet", "grenade", ... by weaponType; "" for a value without a name.
const char *GScr_WeaponTypeName(int type);

void GScr_WeaponClipSize();
void GScr_WeaponIsSemiAuto();
void GScr_WeaponIsBoltAction();
void GScr_WeaponIsGasWeapon();
void GScr_WeaponType();
void GScr_WeaponClass();
void GScr_WeaponMountable();
void GScr_WeaponInventoryType();
void GScr_WeaponStartAmmo();
void GScr_WeaponMaxAmmo();
void GScr_WeaponFireTime();
void GScr_WeaponReloadTime();
void GScr_WeaponBlocksProne();
void GScr_IsWeaponClipOnly();
void GScr_IsWeaponDetonationTimed();
void GScr_IsItemRestricted();
void GScr_GetWeaponSupportedAttachments();
void GScr_WeaponHasAttachment();
void GScr_WeaponAttachmentCount();
void GScr_GetWeaponAttachments();
void GScr_WeaponAltWeaponName();
void GScr_WeaponDualWieldWeaponName();
void GScr_WeaponIsDualWield();
void GScr_GetWatcherWeapons();
void GScr_GetRetrievableWeapons();
void GScr_GetWeaponIndexFromName();
void GScr_GetWeaponFireSound();
void GScr_GetWeaponFireSoundPlayer();
void GScr_GetWeaponPickupSound();
void GScr_GetWeaponPickupSoundPlayer();
void GScr_GetWeaponModel();
void GScr_GetWeaponStowedModel();

void ScrCmd_GetWeaponOptic(scr_entref_t entref);
void ScrCmd_GetAmmoCount(scr_entref_t entref);
void ScrCmd_SetStowedWeapon(scr_entref_t entref);
void ScrCmd_ClearStowedWeapon(scr_entref_t entref);
void ScrCmd_GetStowedWeapon(scr_entref_t entref);
void ScrCmd_SetWeapon(scr_entref_t entref);
