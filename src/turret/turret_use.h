#pragma once
// Players on turrets: mounting through the turret's use routine, the per-frame aim, body place
// and trigger of the user, leaving, the yaw limits a mounted weapon takes from the world around
// it, and steering a turret from afar.
#include "game/g_local.h"

bool Turret_CanPlayerUse(const game_entity_t *turret, const game_entity_t *player);
bool Turret_IsUserInArc(const game_entity_t *turret, const game_entity_t *player);
// The use routine of both turret handlers: mounts the player.
void Turret_Use(game_entity_t *turret, game_entity_t *player, game_entity_t *activator);
void Turret_ClientFrame(game_entity_t *turret);
void Turret_UpdateUser(game_entity_t *turret, game_entity_t *user);
void Turret_UpdateUserAim(game_entity_t *turret, game_entity_t *user);
void Turret_PlaceUser(game_entity_t *turret, game_entity_t *user);
// Ends the use; a mounted weapon is freed unless its entity is being freed already.
void Turret_StopUse(game_entity_t *turret, bool freeMountedWeapon = true);
// Takes the user off the turret (death, respawn, disconnect, last stand).
void Turret_ReleaseUser(game_entity_t *turret);
void Turret_LimitUserYawByWorld(game_entity_t *player, game_entity_t *turret);
void Turret_StartRemoteUse(game_entity_t *turret, game_entity_t *player);
void Turret_StopRemoteUse(game_entity_t *turret, game_entity_t *player);
