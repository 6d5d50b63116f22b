#pragma once
// Shell shock and flash effects on the local player: reverb, ducking and a loop sound, slowed
// look control, a view kick, a vision set and the screen blur or flash; and the helpers that
// switch the screen effect on, fade it, tilt the view and stop a shock.
#include <cstdint>

struct CgameGlobals;
struct shellshock_parms_t;

// The running shell shock of a local client, kept in its client-game globals.
struct cg_shellshock_t {
    const shellshock_parms_t *parms;
    int32_t startTime; // client-game time; 0 means none
    int32_t duration;
    int32_t loopEndTime;
    float lookSensitivityScale;
    float viewTilt[2];
    int32_t screenEffectActive;
    int32_t visionSetActive;
    int32_t hasSavedScreen;
    int32_t ended;
    int32_t endSoundPending;
};

struct cg_screen_fade_parms_t {
    int32_t fadeTime;
    int32_t value;
};
struct cg_screen_blend_parms_t {
    int32_t fadeTime1;
    int32_t fadeTime2;
};

void CG_InitShellShock(int localClientNum);
CgameGlobals *CG_StartShellShock(CgameGlobals *cgameGlob, const shellshock_parms_t *parms, int start, int duration);
void CG_UpdateShellShock(int localClientNum, const shellshock_parms_t *parms, int start, int duration);
// The frame's step: the shock the next snapshot's player state asks for, or the one running.
void CG_FrameShellShock(int localClientNum);
bool CG_IsFlashbanged(int localClientNum);
bool CG_ShouldShowFlashbangEffect(int localClientNum);
// The shock's screen blur or flash, by its screen type.
void CG_DrawShellshockBlend(int localClientNum);

void CG_EnableScreenEffect(int localClientNum);
bool CG_UpdateScreenEffectFade(int localClientNum, const cg_screen_fade_parms_t *parms, int startTime, int duration);
bool CG_UpdateScreenEffectBlend(int localClientNum, const cg_screen_blend_parms_t *parms, int startTime,
                                int duration);
void CG_ApplyViewTilt(CgameGlobals *cgameGlob);
void CG_StopShellShockSound(int localClientNum);
void CG_EndShellShockKick(int localClientNum);
void CG_ClearViewTilt(int localClientNum);
void CG_ClearScreenEffect(int localClientNum);
void CG_StopShellShock(int localClientNum);
