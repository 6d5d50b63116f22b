#pragma once
// Scripts firing without a shooter (magic bullets and grenades, bombs), steering their own
// missiles (duds, detonation, prediction), tracing bullets, dressing entities with weapon models
// and reading weapon values by name.
#include "clientscript/scr_entity.h"

void GScr_MagicBullet();
void GScr_BulletTrace();
void GScr_GetWeaponMinDamageRange();
void GScr_GetWeaponMaxDamageRange();
void GScr_GetWeaponMinDamage();
void GScr_GetWeaponMaxDamage();
void GScr_GetWeaponFuseTime();
void GScr_GetWeaponExplosionRadius();
void GScr_GetWeaponProjExplosionSound();
void GScr_IsWeaponDisallowedAtMatchStart();
void GScr_IsWeaponSpecificUse();
void GScr_IsWeaponEquipment();
void GScr_IsWeaponPrimary();
void GScr_IsWeaponScopeOverlay();

void ScrCmd_MagicGrenade(scr_entref_t entref);
void ScrCmd_LaunchBomb(scr_entref_t entref);
void ScrCmd_MakeGrenadeDud(scr_entref_t entref);
void ScrCmd_PredictGrenade(scr_entref_t entref);
void ScrCmd_ResetMissileDetonationTime(scr_entref_t entref);
void ScrCmd_GetWeaponForwardDir(scr_entref_t entref);
void ScrCmd_GetWeaponMuzzlePoint(scr_entref_t entref);
void ScrCmd_UseWeaponModel(scr_entref_t entref);
void ScrCmd_SetEntityWeapon(scr_entref_t entref);
void ScrCmd_ItemWeaponSetAmmo(scr_entref_t entref);
void ScrCmd_GetShootAtPos(scr_entref_t entref);
