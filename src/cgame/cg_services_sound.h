#pragma once
// What the sound system asks of the client game: the state of the entity a sound follows, and
// where a sound's length and subtitle go (cg_sound). Without client entities (the dedicated
// server's case) no entity is valid and an entity stands at the origin; lengths go nowhere yet.
#include <cstdint>

// The client entity's current origin, orientation axis and velocity.
void CG_GetSoundEntityOrientation(uint32_t handle, float origin[3], float axis[3][3], float velocity[3]);
bool CG_IsSoundEntityValid(uint32_t handle);
// The client entity's current sequence number (compared with handle bits 12-16).
int CG_SoundEntSequence(uint32_t handle);
void CG_SendSoundLength(int lengthMs, int entityNumber);
void CG_ShowSoundSubtitle(int lengthMs, const char *subtitle);
// Line test against the client world's collision, the last blocking brush tried first: true when
// start..end is blocked, with the hit fraction; the hint becomes the blocking brush + 1, or 0
// when the segment is clear. Without a client world nothing blocks.
bool CG_WorldTraceHinted(uint32_t *hint, const float start[3], const float end[3], int contentMask, float *fraction);
// A text of the local client's game for the sound telemetry; empty without a client game.
const char *CG_SoundTelemetryText();
