#pragma once
// Script methods that change what one player sees: shell shock, depth of field, view kick and
// blur, carried in the player state or a server command.
#include "clientscript/scr_entity.h"

void PlayerCmd_ShellShock(scr_entref_t entref);
void PlayerCmd_StopShellShock(scr_entref_t entref);
void PlayerCmd_SetDepthOfField(scr_entref_t entref);
void PlayerCmd_SetViewModelDepthOfField(scr_entref_t entref);
void PlayerCmd_ViewKick(scr_entref_t entref);
void PlayerCmd_SetBlur(scr_entref_t entref);

// The blur and time arguments of the blur methods, checked, the time in milliseconds; the client
// number of the self, which must be an in-use player.
int GScr_GetBlurArguments(scr_entref_t entref, float *blur, int *msec);
