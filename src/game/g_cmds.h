#pragma once
// The commands players send that the server leaves to the game: chat, spectator following, menu
// responses, sound lengths, the cheats of a development server, vision sets and votes.
#include "game/g_local.h"

enum : int {
    SAY_ALL = 0,
    SAY_TEAM = 1,
    CONCAT_ARGS_SIZE = 1024,
    UNKNOWN_COMMAND_REPLY_SIZE = 64,
    MAX_VOTES_PER_CLIENT = 3,
    VOTE_TIME_MSEC = 30000,
};

// A client's command, tokenized as the server's arguments.
void G_ClientCommand(int clientNum);
void G_Say(game_entity_t *ent, game_entity_t *target, int mode, const char *chatText);
// True when a cheat may run; otherwise the client has been told why.
bool G_CheatsOk(game_entity_t *ent);
// The arguments from start joined by single spaces, in one shared buffer.
const char *G_ConcatArgs(int start);
void Cmd_FollowCycle_f(game_entity_t *ent, int dir);
void G_StopFollowing(game_entity_t *ent);
void G_SendToFollowingSpectators(int clientNum, int type, const char *text);
// The client commands' settings (game start, with the game dvars).
void G_RegisterClientCommandDvars();
// "[tag]name" without colour codes, as chat and votes show a player.
void G_GetTaggedName(int clientNum, char *out, int size);
// A reply: 'O' and the quoted localisation key (with its arguments after 0x15).
void G_ReplyToClient(const game_entity_t *ent, const char *key);
// Text that may stand in a console line: no control character, double quote or ';'.
bool G_IsSafeCommandArg(const char *text);
