#pragma once
// The cheat commands of a development server: giving and taking health, weapons and ammo, god
// modes, noclip and ufo, no-target, suicide and moving the view.
#include "game/g_local.h"

void Cmd_Give_f(game_entity_t *ent);
void Cmd_Take_f(game_entity_t *ent);
void Cmd_God_f(game_entity_t *ent);
void Cmd_DemiGod_f(game_entity_t *ent);
void Cmd_Ufo_f(game_entity_t *ent);
void Cmd_Notarget_f(game_entity_t *ent);
void Cmd_Noclip_f(game_entity_t *ent);
void Cmd_Kill_f(game_entity_t *ent);
void Cmd_SetViewpos_f(game_entity_t *ent);
