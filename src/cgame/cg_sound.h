#pragma once
// The client game's sounds: the handle that names a sound's emitter, alias playback on
// entities and positions, the entity loop batch, the per-frame listener, ducks and stance
// context, and the subtitles the sound system reports.
#include <cstdint>

#include "cgame/cg_local.h"

enum : uint32_t {
    CG_SOUNDENT_STATIONARY = 1u << 19,
    CG_SOUNDENT_KILLCAM = 1u << 20,
    CG_LOOP_BATCH = 5,
};

// Bits 0-11 the entity, 12-16 its use count, 17-18 the local client, 19 stationary, 20 the kill
// camera, 21-24 a player's team.
uint32_t CG_MakeSoundEntHandle(int localClientNum, int entnum);
int CG_SoundEntIndex(uint32_t handle);

void CG_PlaySoundAlias(int localClientNum, int entnum, const float *origin, bool notify, int timeShift,
                       float attenuation, uint32_t aliasId);
void CG_PlaySoundAliasByName(int localClientNum, int entnum, const float *origin, bool notify, int timeShift,
                             float attenuation, const char *aliasName);
void CG_PlaySoundAliasAtPosition(int localClientNum, const float *origin, bool notify, int timeShift,
                                 float attenuation, const char *aliasName);
// The playback handle; -1 when nothing was started.
int32_t CG_StartSoundAliasPlayback(int localClientNum, int entnum, const float *origin, bool notify, int timeShift,
                                   float attenuation, uint32_t aliasId);
int32_t CG_StartSoundAliasPlaybackByName(int localClientNum, int entnum, const float *origin, bool notify,
                                         int timeShift, float attenuation, const char *aliasName);
int CG_StopSoundAlias(int localClientNum, int entnum, uint32_t aliasId);
void CG_StopZombieSprintVocals(int localClientNum, int entnum);

void CG_AddEntityLoopSound(int localClientNum, const centity_t *cent);
// Where the entity's weapon sounds from: its "tag_flash" when its model has one, else its origin.
void CG_GetSoundWeaponOrigin(int localClientNum, centity_t *cent, vec3_t origin);
void CG_FlushEntityLoopSounds();
void CG_ClearSoundTracking();
void CG_UpdateListener(int localClientNum);
void CG_ResetSounds();
void CG_RegisterSoundDvars();

// The sound system's questions about a handle's entity.
bool CG_IsSoundEntValid(uint32_t handle);
int CG_GetSoundEntUseCount(uint32_t handle);
void CG_SubtitleCallback(int durationMs, const char *subtitle);
// The shared game's animation-script sound: only the local player's own, on his entity.
void CG_PlayLocalPlayerSound(int clientNum, uint32_t aliasId);
// Installs the client's alias lookup and the sound above in an animation data record.
struct anim_data_t;
void CG_BindAnimScriptSounds(anim_data_t *data);
// How long a subtitle of that duration shows with "cg_subtitleMinTime" at minSeconds.
int CG_SubtitleDisplayTime(int durationMs, float minSeconds);
void CG_SoundServerCommandCallback(int first, int second);

// The last subtitle handed to the client: its text, line width and display time.
struct CgSubtitle {
    char text[256];
    int width;
    int displayMs;
};
const CgSubtitle *CG_GetLastSubtitle();

// What the sound system asks of the client game: the state of the entity a sound follows (none
// valid and at the origin without client entities), and where a subtitle goes.
// The client entity's current origin, orientation axis and velocity.
void CG_GetSoundEntityOrientation(uint32_t handle, float origin[3], float axis[3][3], float velocity[3]);
bool CG_IsSoundEntityValid(uint32_t handle);
// The client entity's current sequence number (compared with handle bits 12-16).
int CG_SoundEntSequence(uint32_t handle);
void CG_ShowSoundSubtitle(int lengthMs, const char *subtitle);
// A text of the local client's game for the sound telemetry; empty without a client game.
const char *CG_SoundTelemetryText();
