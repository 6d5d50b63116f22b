#pragma once
// Mounting a mountable weapon on a ledge or wall top when its deploy finishes: a turret of the
// weapon's standing, crouched or prone variant placed at a point fitted to the ledge, with the
// player put on it. Leaving frees the turret.
#include "game/g_local.h"

struct WeaponDef;

void G_MountWeaponOnEvent(game_entity_t *ent);
// The mount point fitted from the player state's mount point and yaw.
void G_FitMountPoint(game_entity_t *ent, vec3_t out);
// The variant's weapon name by the height of the mount point above the player, and the stance
// the turret record takes (-1: the standing variant keeps the spawn's).
const char *G_MountedVariant(const WeaponDef *def, float heightAbovePlayer, int *stance);
