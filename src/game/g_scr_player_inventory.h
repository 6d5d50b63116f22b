#pragma once
// Player methods over what a player carries: taking and testing weapons, switching to them, the
// spawn weapon and its first raise, the weapon lists, the inventory and action slots, the
// offhand classes, dropping weapons, the weapon switches and the view model.
#include "clientscript/scr_entity.h"

void PlayerCmd_TakeWeapon(scr_entref_t entref);
void PlayerCmd_TakeAllWeapons(scr_entref_t entref);
void PlayerCmd_HasWeapon(scr_entref_t entref);
void PlayerCmd_SwitchToWeapon(scr_entref_t entref);
void PlayerCmd_SwitchToWeaponImmediate(scr_entref_t entref);
void PlayerCmd_SwitchToOffhand(scr_entref_t entref);
void PlayerCmd_SetSpawnWeapon(scr_entref_t entref);
void PlayerCmd_InitialWeaponRaise(scr_entref_t entref);
void PlayerCmd_SetEverHadWeaponAll(scr_entref_t entref);
void PlayerCmd_GetCurrentWeapon(scr_entref_t entref);
void PlayerCmd_GetCurrentWeaponAltWeapon(scr_entref_t entref);
void PlayerCmd_GetCurrentOffhand(scr_entref_t entref);
void PlayerCmd_GetWeaponsList(scr_entref_t entref);
void PlayerCmd_GetWeaponsListPrimaries(scr_entref_t entref);
void PlayerCmd_GetInventoryWeapon(scr_entref_t entref);
void PlayerCmd_SetInventoryWeapon(scr_entref_t entref);
void PlayerCmd_SetActionSlot(scr_entref_t entref);
void PlayerCmd_SetOffhandPrimaryClass(scr_entref_t entref);
void PlayerCmd_SetOffhandSecondaryClass(scr_entref_t entref);
void PlayerCmd_GetOffhandSecondaryClass(scr_entref_t entref);
void PlayerCmd_GiveNextBaseWeapon(scr_entref_t entref);
void PlayerCmd_DropItem(scr_entref_t entref);
void PlayerCmd_DropScavengerItem(scr_entref_t entref);
void PlayerCmd_DisableWeapons(scr_entref_t entref);
void PlayerCmd_EnableWeapons(scr_entref_t entref);
void PlayerCmd_DisableOffhandWeapons(scr_entref_t entref);
void PlayerCmd_EnableOffhandWeapons(scr_entref_t entref);
void PlayerCmd_DisableWeaponCycling(scr_entref_t entref);
void PlayerCmd_EnableWeaponCycling(scr_entref_t entref);
void PlayerCmd_SetViewModel(scr_entref_t entref);
void PlayerCmd_GetViewModel(scr_entref_t entref);
