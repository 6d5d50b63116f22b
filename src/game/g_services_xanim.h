#pragma once
// What the keyframe evaluation needs of the server game's script builtins before they exist: the
// constant string "jumpcut" that note names are compared with, interned at game start beside the
// game's other constant strings.

// The handle, 0 while it is not interned (no note is then a jump cut).
unsigned int GScr_GetJumpcutConst();
void GScr_LoadAnimConsts();
void GScr_FreeAnimConsts();
