#pragma once
// What the start-up asks of the renderer, which the dedicated server never starts.

// The renderer's start-up switches (WinMain passes 1 and the zombies flag).
void R_SetDedicatedFlags(int dedicated, bool zombies);
bool R_IsDedicated();
bool R_IsZombies();
void R_RegisterDvars();
