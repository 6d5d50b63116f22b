#pragma once
// The main loop: one frame per turn with its frame timing, the slow-motion time scale and the
// frame statistics.
#include <cstdint>

// Frame statistics, updated at the start of every main-loop turn and read by the physics
// step's profiling.
struct ComFrameStats {
    alignas(8) uint64_t sample; // added to by the measured code during the frame
    alignas(8) uint64_t average;
    alignas(8) uint64_t total;
    alignas(8) uint64_t count;
    alignas(8) uint64_t perFrame; // cleared every frame
    bool sampling;                // samples 180 frames, then stops
    alignas(8) uint64_t peaks[5]; // ascending; peaks[1..4] hold the four largest samples
};

extern int com_lastFrameTime;
extern int com_frameCount;
extern int com_frameNumber;
extern ComFrameStats com_frameStats;

// One main-loop turn: the frame under the main thread's recovery point, then the error
// clean-up when an error unwound it.
void Com_RunFrameWithRecovery();
void Com_Frame();
void Com_CheckGumpNotifications();

// Start-up of the frame timing (Com_Init): the clock of the last frame, the smoothing state,
// and both time-scale ramps off with the second channel at 1.
void Com_InitFrameTiming();
// The last frame's times: measured by the spin, after clamping and smoothing, and scaled to game time.
void Com_GetLastFrameTimes(int *measuredMsec, int *msec, int *gameMsec);

float Com_GetTimeScale();
void Com_SetTimeScale(float scale);
float Com_GetTotalTimeScale();
void Com_SetTimeScaleRamp(float startScale, float endScale, int durationMs);
void Com_SetTimeScaleRampDelayed(float startScale, float endScale, int durationMs, int delayMs);
void Com_ResetTimeScale();
float Com_ScaleTime(float seconds);
