#pragma once
// What the server game asks of its vehicles before they exist: no vehicle record is ever made,
// so an entity's vehicle, when asked, is standing still.
#include "game/g_local.h"

// The current speed value of the entity's vehicle.
float G_VehicleCurrentSpeed(const game_entity_t *ent);
