#pragma once
// The objective functions: the 32 objective records every player's compass shows, created,
// moved, attached to entities, hidden per player and annotated by game-type scripts; with the
// artillery icon on every compass.

// The level start's objectives: all empty and following no entity.
void G_InitObjectives();

void Scr_Objective_Add();
void Scr_Objective_Delete();
void Scr_Objective_State();
void Scr_Objective_Icon();
void Scr_Objective_Position();
void Scr_Objective_OnEntity();
void Scr_Objective_ClearEntity();
void Scr_Objective_SetVisibleToPlayer();
void Scr_Objective_SetInvisibleToPlayer();
void Scr_Objective_SetVisibleToAll();
void Scr_Objective_SetInvisibleToAll();
void Scr_Objective_SetPlayerUsing();
void Scr_Objective_ClearPlayerUsing();
void Scr_Objective_ClearAllUsing();
void Scr_Objective_SetProgress();
void Scr_Objective_GetGameModeFlags();
void Scr_Objective_SetSize();
void Scr_Objective_SetGameModeFlags();
void Scr_Objective_Team();
void Scr_Objective_VisibleTeams();
void GScr_ArtilleryIconLocation();
