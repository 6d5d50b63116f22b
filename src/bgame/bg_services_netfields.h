#pragma once
// Shared-game services the network protocol uses: the entity type names (bg_events.h) and two
// weapon queries.
#include "bgame/bg_entity_state.h"
#include "bgame/bg_events.h"
#include "bgame/bg_services_cmd.h"

enum : int {
    WEAPTYPE_BULLET = 0,
    WEAPTYPE_MELEE = 7,
};

// The weapon type of the weapon's definition (BG_GetWeaponDef(weapon)->weapType). With no weapon
// definitions loaded every weapon is the default weapon, a bullet weapon.
int BG_GetWeaponType(Weapon weapon);
bool BG_IsDualWieldWeapon(Weapon weapon);
