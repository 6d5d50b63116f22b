/*
 * Gives a player a weapon by filling an empty held-weapon slot.
 */
#include "game/g_services_weapons.h"

#include "bgame/bg_services_inventory.h"
#include "bgame/bg_weapons.h"

bool G_GiveWeaponToPlayer(game_entity_t *player, Weapon weapon, int variant, uint32_t options)
{
    player_state_t *ps = &player->client->ps;
    // Counts as success, but the held weapon keeps its old options and variant.
    if (BG_PlayerHasWeapon(ps, weapon))
        return true;
    for (PlayerHeldWeapon &held : ps->heldWeapons) {
        // A nonzero index means the slot is taken.
        if (BG_GetWeaponIndex(held.weapon))
            continue;
        held = PlayerHeldWeapon{};
        held.weapon = weapon;
        held.options = options;
        held.modelVariant = static_cast<uint8_t>(variant);
        return true;
    }
    // No slot was empty and nothing changed.
    return false;
}
