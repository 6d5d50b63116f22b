#pragma once
// Player methods over the weapons a player holds: pickup blocking, the held model variant and
// render options, and the off-hand state.
#include "clientscript/scr_entity.h"

void PlayerCmd_SetBlockWeaponPickup(scr_entref_t entref);
void PlayerCmd_SetHeldWeaponModel(scr_entref_t entref);
void PlayerCmd_UpdateWeaponOptions(scr_entref_t entref);
void PlayerCmd_IsUsingOffhand(scr_entref_t entref);
void PlayerCmd_ForceOffhandEnd(scr_entref_t entref);

// Argument 0's weapon-name check: nothing when valid; else the argument error naming "none" as
// not valid or any other name as not precached.
void Scr_ReportWeaponNameError(bool valid, const char *weaponName);
