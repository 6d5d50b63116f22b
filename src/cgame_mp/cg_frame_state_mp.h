#pragma once
// What the client game hands on each frame: the mouse sensitivity and the aim offset of the next
// user commands, and the zombies flashlight the player carries. Main thread.
struct CgameGlobals;

// The view's zoom sensitivity for the mouse (times a shell shock's look factor), the kick of the view for the user commands' aim,
// the weapon choice and the pending extra button bits (taken, so each goes with one command),
// then the frame's scene view flags.
void CG_UpdateClientFrameState(int localClientNum);
struct CgSceneViewFlags;
// The frame's scene view flags: blood off in the profile, split screen, the zombies mode (off when
// dual play splits the screen for two players), dual play and a weapon aimed more than three quarters.
CgSceneViewFlags CG_GetFrameSceneViewFlags(const CgameGlobals *cgameGlob);
// The scripts' nine scene parameters, kept with a zero after the second and the game time now;
// a value that is not finite counts as 0.
void CG_SetSceneParams(int localClientNum, const float values[9]);
// The angle offset the user commands aim with: the view's kick, a quarter of it while a zombies
// player with the dead-shot perk aims fully down the sights.
void CG_GetClientAimOffset(const CgameGlobals *cgameGlob, float out[3]);

// Zombies: the flashlight in front of the view while the scripts have equipped it and
// `r_enableFlashlight` is 1 (2 only keeps its flicker running).
void CG_AddFlashlight(int localClientNum);
// The light's offset from the view, in view axes, at timeSec seconds of game time: the base
// offset plus a bob of amount x cos(rate x t x 2 pi) on each axis.
void CG_FlashlightLocalOffset(float timeSec, const float offset[3], const float rate[3], const float amount[3],
                              float out[3]);
// The flashlight's intensity at game time now: every 1000 / rate ms a new random value in
// [1 - amount, 1]; 1 without flicker.
float CG_StepFlashlightFlicker(int now, float rate, float amount);
// The flicker's current intensity and the game time of its last step.
struct CgFlashlightFlicker {
    float intensity = 1.0f;
    int stepTime = 0;
};
extern CgFlashlightFlicker cg_flashlightFlicker;
