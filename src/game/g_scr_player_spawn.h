#pragma once
// Player methods over a player's life as the game-type scripts run it: spawning at a point, the
// entry time, spectating, last stand and revive states, suicide, perks, and the visible effects
// of damage without damage (view kick, knockback, a melee event, a body clone). With the
// knockback and last-stand rules that finishing a player's damage shares.
#include "clientscript/scr_entity.h"
#include "game/g_local.h"

// Builtins also run from client commands, outside the game frame: the death and animation code
// they reach reads the server's shared-game state, set for the scope and restored after.
class ServerSharedGameScope {
public:
    ServerSharedGameScope();
    ~ServerSharedGameScope();
    ServerSharedGameScope(const ServerSharedGameScope &) = delete;
    ServerSharedGameScope &operator=(const ServerSharedGameScope &) = delete;

private:
    struct bgs_t *m_previous;
};

// Damage pushes the player along dir (normalised); force skips the stance-state and airborne
// checks. The no-knockback flag and the no-knockback damage flag always win.
void G_ApplyDamageKnockback(game_entity_t *player, int damage, const vec3_t dir, int dflags, bool force);
// Whether a player at 0 health goes into last stand instead of dying.
bool G_CheckLastStandCondition(const game_entity_t *player);
// The perk in the player's perk bits or granted by its current view-model weapon.
bool G_PlayerHasPerk(const game_entity_t *player, int perkIndex);

void PlayerCmd_spawn(scr_entref_t entref);
void PlayerCmd_SetEnterTime(scr_entref_t entref);
void PlayerCmd_ClonePlayer(scr_entref_t entref);
void PlayerCmd_SetCurrentSpectatorClient(scr_entref_t entref);
void PlayerCmd_AllowSpectateTeam(scr_entref_t entref);
void PlayerCmd_UndoLastStand(scr_entref_t entref);
void PlayerCmd_StartRevive(scr_entref_t entref);
void PlayerCmd_StopRevive(scr_entref_t entref);
void PlayerCmd_TurnedHuman(scr_entref_t entref);
void PlayerCmd_Suicide(scr_entref_t entref);
void PlayerCmd_FinishMeleeHit(scr_entref_t entref);
void PlayerCmd_FakeDamageFrom(scr_entref_t entref);
void PlayerCmd_ApplyKnockback(scr_entref_t entref);
void PlayerCmd_PlayerKnockback(scr_entref_t entref);
void PlayerCmd_SetPerk(scr_entref_t entref);
void PlayerCmd_HasPerk(scr_entref_t entref);
// Death streaks are not kept: the toggles only check their self and none is ever active.
void PlayerCmd_SetDeathStreak(scr_entref_t entref);
void PlayerCmd_DeathStreakActive(scr_entref_t entref);
