#pragma once
// What the sound system asks of the client game: the state of the entity a sound follows, and
// where a sound's subtitle goes (cg_sound; a sound's length goes to CG_SoundServerCommandCallback).
// Without client entities (the dedicated server's case) no entity is valid and an entity stands
// at the origin.
#include <cstdint>

// The client entity's current origin, orientation axis and velocity.
void CG_GetSoundEntityOrientation(uint32_t handle, float origin[3], float axis[3][3], float velocity[3]);
bool CG_IsSoundEntityValid(uint32_t handle);
// The client entity's current sequence number (compared with handle bits 12-16).
int CG_SoundEntSequence(uint32_t handle);
void CG_ShowSoundSubtitle(int lengthMs, const char *subtitle);
// A text of the local client's game for the sound telemetry; empty without a client game.
const char *CG_SoundTelemetryText();
