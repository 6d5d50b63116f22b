#pragma once
// The gamer profile: a player's options in two DDL buffers ("exe" and "common"), addressed by
// a fixed list of setting names, reset to defaults at every map start and saved enciphered to
// the "players" folder. The dedicated server keeps one profile (controller 0).
#include <cstdint>

#include "ddl/ddl_runtime.h"

struct cacRoot;

enum : int {
    PROFILE_SETTINGS_COUNT = 108,
    PROFILE_COMMON_SETTINGS_COUNT = 52, // 0..51 live in the common buffer, the rest in the exe one
    GAMERPROFILE_BUFFER_SIZE = 1000,
};

enum profileSetting_e : int {
    PROFILE_TEAM_INDICATOR = 6,
    PROFILE_CG_MATURE = 9,
    PROFILE_CG_BLOOD = 10,
    PROFILE_GPAD_BUTTONS_CONFIG = 11,
    PROFILE_GPAD_STICKS_CONFIG = 12,
    PROFILE_GPAD_LSTICK_DEFLECT_MAX = 13,
    PROFILE_GPAD_RSTICK_DEFLECT_MAX = 14,
    PROFILE_R_GAMMA = 15,
    PROFILE_SAFE_AREA_HORIZONTAL = 36,
    PROFILE_SAFE_AREA_VERTICAL = 37,
    PROFILE_DEMO_CONTROLLER_CONFIG = 38,
    PROFILE_START_IN_3D = 40,
    PROFILE_FLIPPED_CONTROL_CONFIG = 43,
    PROFILE_COMMON_INITIALIZED = 44,
    PROFILE_COLORBLIND_ASSIST = 47,
    PROFILE_INVITE_XUID_DECIMAL = 48,
    PROFILE_CG_SPECTATE_THIRD_PERSON = 65,
    PROFILE_EXE_INITIALIZED = 75,
    PROFILE_LOADOUT_INITIALIZED = 76,
    PROFILE_PARTY_MAX_PLAYERS = 77,
};

// The index of a setting name (any case), -1 when absent.
int GamerProfile_FindSetting(const char *name);
const char *GamerProfile_SettingName(int setting);

int GamerProfile_GetInt(int setting, int controller);
bool GamerProfile_GetBool(int setting, int controller);
float GamerProfile_GetFloat(int setting, int controller);
const char *GamerProfile_GetString(int setting, int controller);
void GamerProfile_SetInt(int setting, int controller, int value);
void GamerProfile_SetBool(int setting, int controller, bool value);
void GamerProfile_SetFloat(int setting, int controller, float value);
void GamerProfile_SetString(int setting, int controller, const char *value);
void GamerProfile_CopySetting(int setting, int fromController, int toController);

// By name (any case): the setting's value, 0 or "" after a warning when the lookup fails.
bool GamerProfile_IsValidSettingName(const char *name);
int GamerProfile_GetIntByName(const char *name, int controller);
unsigned int GamerProfile_GetUIntByName(const char *name, int controller);
float GamerProfile_GetFloatByName(const char *name, int controller);
const char *GamerProfile_GetStringByName(const char *name, int controller);
int GamerProfile_GetArrayIntByName(const char *name, int controller, int index);
float GamerProfile_GetArrayFloatByName(const char *name, int controller, int index);
const char *GamerProfile_GetArrayStringByName(const char *name, int controller, int index);
// Stores the text converted to the setting's type; false when there is no such member.
bool GamerProfile_SetByName(const char *name, int controller, const char *value);
bool GamerProfile_SetArrayByName(const char *name, int controller, int index, const char *value);
// The setting as text ("%f", the string, or "%i"); false when the profile is not initialized
// or the setting is missing.
bool GamerProfile_GetAsText(int controller, const char *name, char *text, int size);
// arrayIndex -1: not an array member.
void GamerProfile_SetFromText(const char *text, int controller, const char *name, int arrayIndex);

bool GamerProfile_GetGlobalBool(int setting);
int GamerProfile_GetTeamIndicator(int controller);
bool GamerProfile_IsColorblindAssist(int controller);
bool GamerProfile_IsProfileInitialized(int controller);
bool GamerProfile_IsProfileLoggedIn(int controller);
bool GamerProfile_WasErrorOnRead(int controller);
bool GamerProfile_IsFullyInitialized(int controller);
void GamerProfile_ExecControllerBindings(int controller);
// The exe buffer and the "CacLoadouts" member the loadouts read; no buffer without fast files.
void GamerProfile_GetLoadoutContext(int controller, uint8_t **buffer, ddlState_t *state);
void GamerProfile_GetCACRoot(cacRoot *root, int controller);
// The exe buffer and its definition's byte size, for the stats compression.
uint8_t *GamerProfile_GetExeBuffer(int controller);
int GamerProfile_GetExeBufferSize();

void GamerProfile_Init(int controller);
void GamerProfile_LogIn(int controller);
void GamerProfile_Reset(int controller);
void GamerProfile_SaveChanges(int controller);
void GamerProfile_SetDefaults(int controller);
void GamerProfile_ResetExeVarsToDefault(int controller);
// Map start: initialise, log in and reset controller 0.
void GamerProfile_MapStart();

// The profile's dvars (the cipher's key and IV text) and its console commands.
void GamerProfile_RegisterCommands();
// Clears every profile, as at process start.
void GamerProfile_Shutdown();
