#pragma once
// Dropped weapons: a weapon a player or entity lets go of becomes an item thrown with a small
// velocity; at most g_maxDroppedWeapons lie at once, and every item falls, slides off steep
// surfaces and comes to rest in the item frame.
#include "game/g_local.h"

enum : int {
    MAX_DROPPED_WEAPONS = 32,
};

game_entity_t *Drop_Weapon(game_entity_t *ent, Weapon weapon, unsigned int tag, float forwardSpeed, float upSpeed);
game_entity_t *Drop_WeaponDefault(game_entity_t *ent, Weapon weapon, unsigned int tag);
// Drop_WeaponDefault whose item shows the world-model variant the dropper's held weapon had.
game_entity_t *Drop_WeaponWithModelVariant(game_entity_t *ent, Weapon weapon, unsigned int tag);
game_entity_t *Drop_WeaponItem(game_entity_t *ent, Weapon weapon, float yawOffset, bool noVelocity);
game_entity_t *Drop_WeaponItemWithSpeed(game_entity_t *ent, Weapon weapon, float forwardSpeed, float upSpeed);
game_entity_t *LaunchItem(const vec3_t angles, Weapon weapon, const vec3_t origin, const vec3_t velocity, int owner);
// The dropped weapon of a ring slot, or null.
game_entity_t *G_GetDroppedWeapon(int slot);
// Frees the dropped weapon that matters least to the playing clients; the ring slot made free.
int G_FreeDroppedWeaponSlot();
bool G_PlayerHasDroppableAmmo(game_entity_t *player, Weapon weapon);
void G_RunItem(game_entity_t *item);
void DroppedItemThink(game_entity_t *item);
