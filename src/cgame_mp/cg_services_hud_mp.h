#pragma once
// The HUD's per-local-client state and the calls of neighbouring subsystems the HUD needs before
// those exist. The state belongs in the client game's globals; it lives here, zeroed with the
// client game's records, until those globals grow the members.
#include <cstdint>

#include "game/g_hudelem.h"
#include "qcommon/com_localclients.h"

struct Material;

enum : int {
    CG_HUD_DAMAGE_MARKERS = 4,
    CG_IN_GAME_MENU_NAME_SIZE = 256,
    // The key catcher of the menus.
    CG_KEYCATCH_UI = 0x8,
    CG_SCOREBOARD_HEADER_ROWS = 10,
    CG_OBJECTIVE_TEXT_SIZE = 64,
};

struct CgHudDamageMarker {
    int32_t time; // hit time, 0 for none
    float origin[3];
};

struct CgHudGlobals {
    // Compass map placement (config strings 1058 and 1059).
    float compassNorthYaw;
    float compassNorth[2];
    Material *compassMapMaterial;
    Material *compassMapScrambledMaterial;
    float compassMapUpperLeft[2];
    float compassMapWorldSize[2];
    // Copied each frame from the colour-blind assist setting.
    uint8_t colorBlind;
    int32_t waypointAdsFadeStartTime;
    char inGameMenuName[CG_IN_GAME_MENU_NAME_SIZE];
    // Widget fade start times.
    int32_t ammoDisplayChangeTime;
    int32_t stanceChangeTime;
    int32_t sprintChangeTime;
    int32_t healthChangeTime;
    int32_t vehicleControlsChangeTime;
    // Health bar trail.
    int32_t healthTrailClientNum;
    float healthTrailFraction;
    int32_t healthTrailDelay;
    int32_t healthPulseStart;
    CgHudDamageMarker damageMarkers[CG_HUD_DAMAGE_MARKERS];
    // Low-health overlay: the running alpha ramp and the pulse state.
    int32_t healthOverlayFadeStart;
    int32_t healthOverlayFadeDuration;
    float healthOverlayFromAlpha;
    float healthOverlayToAlpha;
    int32_t healthOverlayPhase;
    int32_t healthOverlayPulseCount;
    uint8_t healthOverlayActive;
    float healthOverlayLastHealth;
    int32_t healthOverlayDamageTime;
    // Whether the menus were closed for the current wait for a server load.
    uint8_t waitingMenusClosed;
    // The scoreboard list's header rows and the player of its selected row (id 0: none), which
    // the list's layout on the menu side fills; and the game's objective text (a localization
    // reference).
    int32_t scoreboardHeaderRows[CG_SCOREBOARD_HEADER_ROWS];
    uint64_t selectedPlayerXuid;
    int32_t selectedPlayerClientNum;
    char objectiveText[CG_OBJECTIVE_TEXT_SIZE];
};

// Null where the client game has no records (the dedicated server).
CgHudGlobals *CG_GetHudGlobals(int localClientNum);
// Zeroes the HUD state of every local client.
void CG_ClearHudGlobals();

// Shared game: the element's colour and font scale at a time, with fades and scale changes run.
void BG_GetHudElemColor(const hudelem_t *elem, int time, hudelem_color_t *out);
float BG_GetHudElemFontScale(const hudelem_t *elem, int time);

// Demo playback: during playback, elements the demo hides (flag 0x200, the free camera without
// flag 0x10000, the hidden game HUD without flag 0x8000).
bool Demo_IsHudElemHidden(const hudelem_t *elem);
// Client scripts: the decode-text sound callback (no client script has one here).
void CG_CallDecodeSoundCallback(const char *text, int duration);
// Client: the pulse-text letter sounds (no sound device here).
void CL_PlayPulseTextSounds(int localClientNum, int time, int visibleLength, int birthTime, int letterTime,
                            int decayStartTime, int soundSlot);
struct ScreenPlacement;
// Shared game weapons: the held weapon shows its scope overlay (aimed all the way down the
// sights with an overlay weapon). No weapon here has an overlay.
bool CG_IsScopeOverlayActive(int localClientNum);
// Client game: remote control of a vehicle or missile.
bool CG_IsRemoteControlling(int localClientNum);
// Owner draws: the held weapon's clip or reserve is low (no low-ammo test exists here yet).
bool CG_IsCurrentWeaponLowOnAmmo(int localClientNum);
// Client: the load progress of the server's map (0 until measured) and whether the server is
// changing maps.
float CL_GetServerLoadProgress();
bool CL_IsServerChangingMaps();
