#pragma once
// Per-local-client screen state that scripts and server commands drive: the timed screen blur
// with priorities, the burning and electrified states, the full-screen overlay pass and the LUT
// and world-fog banks with the query for the fog volume the view is in. Main thread.
#include <cstdint>

// The running blur of one local client. A start time of 0 means no blur runs.
struct CgScreenBlur {
    int32_t priority; // 0: free
    int32_t timeBase; // 1: real milliseconds, otherwise client-game time
    int32_t startTime;
    int32_t endTime;
    float startBlur;
    float endBlur;
    float currentBlur;
};

static_assert(sizeof(CgScreenBlur) == 28);

// A timed burning or electrified state.
struct CgTimedScreenState {
    int32_t startTime;
    int32_t endTime;
    int32_t localClientNum;
};

// Starts a blur from the current view blur radius to endBlur over durationMs, unless a blur of a
// higher priority runs. Negative or non-finite values are refused.
void CG_SetScreenBlur(int localClientNum, int durationMs, float endBlur, int timeBase, int priority);
// A short blur from startBlur down to 0; refused while a blur of priority 2 or more runs.
void CG_SetScreenBlurFlash(int localClientNum, int durationMs, float startBlur);
void CG_ClearScreenBlur(int localClientNum);
// The scripts' blur value: a ramp in client-game time from the current view blur to blur over
// timeMs, at the ordinary request priority 1.
void CG_SetBlurValue(int localClientNum, int timeMs, float blur);
float CG_GetScreenBlur(int localClientNum);
// Once per frame: moves the current blur along and releases the record at its end.
void CG_UpdateScreenBlur(int localClientNum);
const CgScreenBlur *CG_GetScreenBlurRecord(int localClientNum);
// Registers the blur records with memory tracking (the draw statics' start-up).
void CG_RegisterScreenBlurStatic();

void CG_StartBurning(int localClientNum, int durationMs);
void CG_StopBurning(int localClientNum);
void CG_StartElectrified(int localClientNum, int durationMs);
void CG_StopElectrified(int localClientNum);
const CgTimedScreenState *CG_GetBurningState(int localClientNum);
const CgTimedScreenState *CG_GetElectrifiedState(int localClientNum);

// True in a remote view while the client game's overlay-suppression flag is set.
bool CG_IsScreenOverlaySuppressed(int localClientNum);
// The full-screen overlay pass; pass 0 is the main pass, 1 the late one. Nothing while paused or
// in a host migration.
void CG_DrawFullScreenOverlays(int localClientNum, int pass);

void CG_SetLutVolumeActiveBank(int localClientNum, int value);
void CG_SetLutScriptIndex(int localClientNum, int value);
void CG_SetWorldFogActiveBank(int localClientNum, int value);
// The world fog script id the server names ("r").
void CG_SetWorldFogScriptId(int id);
int CG_GetServerWorldFogScriptId();
// The script id of the world fog volume of the active bank that holds the local client's view;
// -1 without one (no world, no fog volumes, bank 0).
int CG_GetWorldFogScriptId(int localClientNum);
uint16_t CG_GetLutVolumeActiveBank(int localClientNum);
uint16_t CG_GetLutScriptIndex(int localClientNum);
uint16_t CG_GetWorldFogActiveBank(int localClientNum);

struct GfxWorldFogVolume;
struct GfxWorldSpan;
// The script id of the first volume sharing a bank bit with activeBank whose planes (normal,
// distance) all have origin on their inner side (dot + distance <= 0); -1 for none. A volume
// naming planes past the span's is skipped.
int CG_FindWorldFogScriptId(const GfxWorldFogVolume *volumes, uint32_t volumeCount, const GfxWorldSpan &planes,
                            const float origin[3], uint32_t activeBank);
