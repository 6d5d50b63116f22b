#pragma once
// Weapon items: entities of type ET_ITEM carrying one weapon and up to two ammo records, spawned
// from the map and scripts or dropped by players, settled on the floor, and taken by walking over
// them (their ammo) or by using them (the weapon, exchanged for a held primary).
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "game/g_local.h"
#include "game/g_tagging.h"

enum : int {
    ITEM_CONTENTS = 0x407C0108,
    ITEM_DEFAULT_CLIPMASK = 0x491,
    ITEM_NO_DROPPER = 18,
    FL_DROPPED_ITEM = 0x10,
    FL_GROUND_ENTITY_OF_ITEMS = 0x100000,
    FL_ITEM_BEING_EXCHANGED = 0x2000000,
};

// An item's box.
extern const vec3_t kItemMins;
extern const vec3_t kItemMaxs;

int G_GetWeaponIndexForName(const char *name);
// The point frac of the way from `from` to `to`.
void G_LerpPoint(const vec3_t from, const vec3_t to, float frac, vec3_t out);
void G_GetWeaponItemClassname(Weapon weapon, uint16_t *field);
void G_SpawnItem(game_entity_t *ent, int weapon);
void FinishSpawningItem(game_entity_t *ent);
int G_ItemClipMask(const game_entity_t *item);
struct TraceResults;
// A box trace of the item code: everything but passEntityNum, against the mask.
void G_ItemTrace(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                 int passEntityNum, int mask);
void G_SetItemAmmoFromCount(game_entity_t *item, Weapon weapon);
void G_SetItemRandomDropAmmo(game_entity_t *item, Weapon weapon);
// The hide tags of the item's weapon into its part bits and model instance.
void G_SetItemHideParts(game_entity_t *item, Weapon weapon);
// Orients the item to a surface of normal n: up along n, the roll turned 90 for a weapon.
void G_OrientItemToSurface(game_entity_t *item, const vec3_t normal);

void Touch_Item(game_entity_t *item, game_entity_t *player, int touched);
void G_ItemTouched(game_entity_t *item, game_entity_t *player, int touched);
int G_AddAmmoToPlayer(game_entity_t *player, Weapon weapon, int count, int fillClip);
void G_FillClipFromReserve(player_state_t *ps, Weapon weapon);
Weapon G_GetCurrentPrimaryWeapon(player_state_t *ps);
