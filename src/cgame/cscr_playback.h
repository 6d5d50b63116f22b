#pragma once
// Where the client script builtins hand effects, sounds and lights to their systems: every start,
// stop and parameter change goes through here, so a test can record them with the frame time.
#include <cstdint>

#include "universal/q_shared.h"

enum CScrPlaybackKind : int {
    CSCR_PLAYBACK_FX,          // id: effect id; value: the returned handle
    CSCR_PLAYBACK_STOP_FX,     // id: the handle
    CSCR_PLAYBACK_LOOPED_FX,   // id: effect id, on entity
    CSCR_PLAYBACK_SOUND_START, // id: alias id; value: fade ms; entnum: the entity
    CSCR_PLAYBACK_SOUND_PLAY,  // a one-shot without handle (fade < 0 fades out)
    CSCR_PLAYBACK_SOUND_STOP,  // id: alias id or playback handle
    CSCR_PLAYBACK_SOUND_PARAM, // id: playback handle; value: the new value
    CSCR_PLAYBACK_LIGHT,       // id: light parameter; value: the new value
};

struct CScrPlaybackEvent {
    CScrPlaybackKind kind;
    int localClientNum;
    int entnum;
    int id;
    vec3_t origin;
    float value;
};

// A test's recorder of every event; null records nothing.
using CScrPlaybackRecorder = void (*)(const CScrPlaybackEvent &event);
void CScrPlayback_SetRecorderForTest(CScrPlaybackRecorder recorder);
void CScrPlayback_Record(const CScrPlaybackEvent &event);
void CScrPlayback_Record(CScrPlaybackKind kind, int localClientNum, int entnum, int id, const float *origin,
                         float value);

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
int CScr_SpawnEffect(int localClientNum, int effectId, int startTime, const vec3_t origin, const vec3_t axis[3]);
void CScr_StopEffect(int localClientNum, int handle);
