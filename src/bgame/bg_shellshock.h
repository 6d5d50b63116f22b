#pragma once
// Shell shock: the 16 parameter records of the kinds of shock a level precaches, filled from the
// 32 shell-shock dvars, which are loaded from and saved to "shock/%s.shock" files.
#include <cstdint>

struct player_state_t;

enum : int {
    SHELLSHOCK_PARMS_COUNT = 16,
    SHELLSHOCK_SOUND_NAME_SIZE = 64,
    SHELLSHOCK_VISIONSET_NAME_SIZE = 32,
    SHELLSHOCK_VIEWTYPE_BLURRED = 0,
    SHELLSHOCK_VIEWTYPE_FLASHED = 1,
    SHELLSHOCK_VIEWTYPE_NONE = 2,
};

struct shellshock_screen_blend_t {
    int32_t blurredFadeTime;
    int32_t blurredEffectTime;
    int32_t flashWhiteFadeTime;
    int32_t flashShotFadeTime;
    int32_t type;
};

struct shellshock_view_t {
    int32_t fadeTime;
    float kickRate; // kick cycles per millisecond
    float kickRadius;
};

struct shellshock_sound_t {
    bool affect;
    char loop[SHELLSHOCK_SOUND_NAME_SIZE];
    char loopSilent[SHELLSHOCK_SOUND_NAME_SIZE];
    char end[SHELLSHOCK_SOUND_NAME_SIZE];
    char endAbort[SHELLSHOCK_SOUND_NAME_SIZE];
    int32_t fadeInTime;
    int32_t fadeOutTime;
    float drylevel;
    float wetlevel;
    char roomtype[SHELLSHOCK_SOUND_NAME_SIZE];
    int32_t modEndDelay;
    int32_t loopFadeTime;
    int32_t loopEndDelay; // negative: before the end
};

struct shellshock_look_control_t {
    bool affect;
    int32_t fadeTime;
    float mouseSensitivity;
    float maxPitchSpeed; // degrees per second
    float maxYawSpeed;
    float speedScale;
};

struct shellshock_vision_set_t {
    char name[SHELLSHOCK_VISIONSET_NAME_SIZE];
    int32_t inTime;
    int32_t outTime;
};

// One kind of shell shock; times in milliseconds.
struct shellshock_parms_t {
    shellshock_screen_blend_t screenBlend;
    shellshock_view_t view;
    shellshock_sound_t sound;
    shellshock_look_control_t lookControl;
    bool animation;
    shellshock_vision_set_t visionSet;
};

// Loads "shock/<name>.shock" (or "shock/default.shock" when it is missing) into the shock dvars;
// 0 when neither exists.
// A shock name becomes part of a path under "shock/": one that could leave that folder ("..",
// a separator or a drive) is unsafe.
bool BG_ShellShockNameIsSafe(const char *name);
int BG_LoadShellShockDvars(const char *name);
// The same from a text in memory (the file's contents), path naming it in messages.
int BG_LoadShellShockDvarsFromText(const char *text, const char *path);
void BG_SetShellShockParmsFromDvars(shellshock_parms_t *parms);
// Writes the shock dvars to "shock/<name>.shock"; 0 when the name is refused or the write fails.
int BG_SaveShellShockDvars(const char *name);
shellshock_parms_t *BG_GetShellshockParms(int index);
// The record a player's shellshockIndex names; null when the index is outside 0..15.
const shellshock_parms_t *BG_GetPlayerShellshockParms(const player_state_t *ps);
bool BG_IsShellshockAnimationActive(const player_state_t *ps);
// Clears the 16 records.
void BG_ClearShellshockParms();
