#pragma once
// The end of each player's frame, after every entity and script of the server frame ran:
// movement type, contents and damage state, damage feedback, pushing, compass, the entity state
// sent in snapshots and the copy kept for the archive; and the spectator view that follows live
// or delayed players through the snapshot archive. Server thread, inside G_RunFrame.
#include "bgame/bg_player_state.h"
#include "game/g_client_state.h"
#include "game/g_local.h"

enum : int {
    // ps.otherFlags
    OTHER_FLAG_SHOWING_OTHER = 1 << 1,
    OTHER_FLAG_PLAYING = 1 << 2,
    OTHER_FLAG_CAN_CYCLE = 1 << 3,
    OTHER_FLAG_CAN_FREELOOK = 1 << 4,
    OTHER_FLAG_HIGHLIGHT = 1 << 8,
    OTHER_FLAG_LOOK_ONLY = 1 << 10,
    // sess.noSpectate beside the team bits 0..9
    NO_SPECTATE_FREELOOK = 1 << 10,
    NO_SPECTATE_LOCALPLAYERS = 1 << 11,
    DAMAGE_COUNT_MAX = 127,
    PLAYER_PUSH_MSEC = 300,
    CONNECTION_INTERRUPTED_MSEC = 1000,
    PLAYER_CONTENTS = 0x2000000,
};

void ClientEndFrame(game_entity_t *ent);
void SpectatorClientEndFrame(game_entity_t *ent);
void IntermissionClientEndFrame(game_entity_t *ent);
// The player state kept for the archive: the live one in play, else the last frame's when
// allowed; false and zeroed when there is nothing to archive.
bool G_GetClientArchivedPlayerState(int clientNum, player_state_t *out, bool allowLast);
void G_UpdatePlayerContents(game_entity_t *ent);
void P_DamageFeedback(game_entity_t *ent);
void G_ClientPushPlayers(game_entity_t *ent);
int G_GetCompassPlayerInfo(game_entity_t *ent, const vec3_t eye, int lastClient);
bool G_SpectatorCanFollow(const game_client_t *client, const client_state_t *target);
bool G_SpectatorOnlyLocalPlayers(const game_client_t *client);
game_entity_t *G_GetEntityForClient(int clientNum);
// The controller of the player handlers: the aim bones of the model take the controller state.
void G_PlayerController(const game_entity_t *ent, int *partBits);
// The touch pass of a client, actor or vehicle: the touch callbacks and "touch" notifies of what
// its box meets.
void G_CheckEntityTouches(game_entity_t *ent);
// The entities a player's move touched, each once: the touch notifies and both touch callbacks.
void ClientImpacts(game_entity_t *ent, int touchCount, const int *touchList);
