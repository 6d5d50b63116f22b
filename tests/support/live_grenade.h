#pragma once
// A live grenade for the throwback tests: the fields of a lethal frag that may be thrown back, and
// a grenade of such a weapon resting at a point, thrown by another entity.
#include "game/g_local.h"
#include "support/weapon_def_writer.h"

// A lethal-slot frag grenade with "throwBack" set, followed by the extra fields.
WeaponFields LiveGrenade_FragFields(const WeaponFields &extra = {});
// A usable live grenade of the weapon at origin, fuseMs from going off, moving at speed along +x.
game_entity_t *LiveGrenade_Spawn(int weapon, const vec3_t origin, game_entity_t *thrower, int fuseMs,
                                 float speed = 0.0f);
