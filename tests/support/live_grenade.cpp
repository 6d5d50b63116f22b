/*
 * Supplies the text fields of a frag weapon, and hand-builds a missile entity for a given weapon
 * index without running any throw code.
 */
#include "support/live_grenade.h"

#include "bgame/bg_weapons.h"
#include "game/g_items.h"
#include "game/g_use.h"
#include "game/g_utils.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"

WeaponFields LiveGrenade_FragFields(const WeaponFields &extra)
{
    WeaponFields fields = {{"weaponType", "grenade"}, {"weaponClass", "grenade"}, {"inventoryType", "offhand"},
                           {"offhandClass", "Frag Grenade"}, {"offhandSlot", "Lethal grenade"},
                           {"throwBack", "1"}, {"clipSize", "1"}, {"maxAmmo", "2"}};
    // Extras follow the defaults, so a name given in both appears twice, with the caller's value
    // later.
    fields.insert(fields.end(), extra.begin(), extra.end());
    return fields;
}

game_entity_t *LiveGrenade_Spawn(int weapon, const vec3_t origin, game_entity_t *thrower, int fuseMs, float speed)
{
    game_entity_t *ent = G_Spawn();
    ent->s.eType = ET_MISSILE;
    ent->s.weapon = BG_MakeWeapon(weapon);
    // Nobody's: anyone may pick it up.
    ent->s.clientNum = ITEM_NO_DROPPER;
    ent->r.contents = CONTENTS_USE;
    ent->handler = ENT_HANDLER_GRENADE;
    ent->thinkTime = level.time + fuseMs;
    ent->parent.setEnt(thrower);
    G_SetEntityOrigin(ent, origin);
    ent->s.lerp.pos.trDelta[0] = speed;
    Vec3Set(ent->r.mins, -2.0f, -2.0f, -2.0f);
    Vec3Set(ent->r.maxs, 2.0f, 2.0f, 2.0f);
    // Linked last, because the world places an entity by the origin, bounds and contents set
    // above.
    SV_LinkEntity(ent);
    return ent;
}
