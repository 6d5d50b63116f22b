#pragma once
// Script builtins that put effects, rumble and earthquakes into the world and set the level's
// fog, cull distance and vision sets; nothing is drawn here, the values travel to clients.

// Writes the fog text to its config string and derives the level's fog sight limit
// (level.fogOpaqueDistSqrd) from it; returns the count of values read.
int G_SetFogString(const char *text);
// The level start: the fog the clients are sent (kept over a restart) sets the sight limit again.
void G_ApplyLevelFog();

void GScr_LoadFX();
void GScr_PlayFX();
void GScr_PlayFXOnTag();
void GScr_PlayLoopedFX();
void GScr_SpawnFX();
void GScr_TriggerFX();
void GScr_SetExpFog();
void GScr_SetVolFog();
void GScr_SetCullDist();
void GScr_VisionSetNaked();
void GScr_VisionSetNight();
void GScr_VisionSetLastStand();
void GScr_GetFogSettings();
void GScr_Earthquake();
void GScr_PlayRumbleOnPosition();
void GScr_PlayRumbleLoopOnPosition();
void GScr_StopAllRumbles();
void GScr_CreateStreamerHint();
void GScr_AreTexturesLoaded();
void GScr_EnableOccluder();
void GScr_PixBeginEvent();
void GScr_PixEndEvent();
void GScr_PixMarker();
