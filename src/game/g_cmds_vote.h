#pragma once
// Votes players call and cast: "callvote" checks the command and its arguments, builds the
// command run when the vote passes and the text shown to players; "vote" counts one voice.
#include "game/g_local.h"

void Cmd_CallVote_f(game_entity_t *ent);
void Cmd_Vote_f(game_entity_t *ent);
