#pragma once
// Where the client script builtins hand effects and sounds to their systems.
#include <cstdint>

#include "universal/q_shared.h"

// The effect name config string of an effect id (1..195), "" when none.
const char *CScr_GetEffectConfigString(int localClientNum, int effectId);
// Whether a playing film's free camera is in use.
bool CScr_IsDemoFreeCameraActive();

uint32_t CScr_SoundAliasId(const char *aliasName);
// A sound on an entity (1022: the world) at the origin (null: the entity's); the playback handle.
int32_t CScr_StartSoundAlias(int localClientNum, int entnum, const float *origin, int fadeMs, float volume,
                             uint32_t aliasId);
// A one-shot without handle; a negative fade fades a playing alias out.
void CScr_PlaySoundAlias(int localClientNum, int entnum, const float *origin, int fadeMs, uint32_t aliasId);
// An effect spawned for the local client at the time, origin and axis; its handle (0: none).
int CScr_SpawnEffect(int localClientNum, int effectId, int startTime, const vec3_t origin, const vec3_t axis[3],
                     float lightingSampleScale, int lightingSampleHeight);
void CScr_StopEffect(int localClientNum, int handle);
