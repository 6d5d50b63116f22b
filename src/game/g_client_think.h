#pragma once
// The game's run of a client's user commands: the newest command taken from the server, clamped
// to the level time, the inactivity timer, the button sets, the reduced runs of spectators and
// players at intermission, and the shared movement with its result written into the client's
// entity. g_synchronousClients moves the run to once per server frame.
#include "bgame/bg_user_cmd.h"
#include "universal/q_shared.h"

struct game_entity_t;
struct player_state_t;
struct pmove_t;

enum : int {
    // A command may run at most this far ahead of the level time, and this far behind it.
    CLIENT_COMMAND_AHEAD_MSEC = 200,
    CLIENT_COMMAND_BEHIND_MSEC = 1000,
    INACTIVITY_WARNING_MSEC = 10000,
};

// The server thread's entry for one client's new command; bgs must be null on entry.
void G_ClientThink(int clientNum);
// The server time of the newest command read for the client, at most 1,000 ms behind the level.
void G_SetClientLastServerTime(int clientNum, int serverTime);
void G_RunClientCommand(game_entity_t *ent, user_cmd_t *cmd);
// Once per server frame for every connected client.
void G_RunClientFrame(game_entity_t *ent);
// The player state into the client's entity, snapped (the form without g_smoothClients).
void G_WriteClientEntityState(game_entity_t *ent);
// The player state into the client's entity: extrapolated with g_smoothClients, else snapped.
void G_UpdateClientEntityState(game_entity_t *ent);
// In a vehicle seat 1 to 4, the seats the vehicle places its riders in.
bool G_InPassengerSeat(const player_state_t *ps);
// The player state into the entity with its velocity as a 50 ms linear trajectory from time.
void G_PlayerStateToEntityStateExtrapolate(game_entity_t *ent, player_state_t *ps, int time, int snap);
// A player in a vehicle: the new use press goes to the vehicle, an exit press leaves it.
void G_PlayerVehicleButtons(game_entity_t *ent);
// The player drives its vehicle; one that has no vehicle record any more leaves the player on foot.
void G_PlayerDriveVehicle(game_entity_t *ent);
// Drowning damage while the movement reports the head under water; out of it the breath returns.
void P_DrownDamage(game_entity_t *ent);
// The player's events since oldEventSequence that the game acts on: falling damage and the
// notifies of reloads, weapon switches, grenade pullbacks, riot shields and detonations.
void ClientEvents(game_entity_t *ent, int oldEventSequence);
// A short-lived invisible entity at the end of a player's mantle, freed after the climb's
// duration and g_mantleBlockTimeBuffer.
void G_AddPlayerMantleBlockage(game_entity_t *player, const pmove_t *pm, const vec3_t endPos, int duration);

// Fills row 1 of pmoveHandlers with the server's callbacks (at game start): the capsule trace
// through the world and the linked entities, entity origins, velocities and vehicles.
void G_InitPmoveHandlers();
