#pragma once
// The HUD's state of one local client, kept in the client game's globals (`CgameGlobals`) and
// zeroed with them.
#include <cstdint>

#include "cgame/cg_scene_pose.h"

struct Material;

enum : int {
    // The key catcher of the menus.
    CG_KEYCATCH_UI = 0x8,
    CG_SCOREBOARD_HEADER_ROWS = 10,
    // The snapshot's objectives, then as many client-side ones; two icon variants each.
    CG_OBJECTIVE_MATERIAL_SLOTS = 64,
    CG_OBJECTIVE_MATERIAL_VARIANTS = 2,
    CG_HUD_PULSE_SOUND_SLOTS = 32,
    // The constant vectors a one-shot overlay sets before it draws.
    CG_OVERLAY_CONSTANT_VECTORS = 4,
    CG_SCENE_PARAMS = 10,
    CG_HUD_CLIENTS = 18,
};

struct CgHudGlobals {
    // Compass map placement (config strings 1058 and 1059).
    float compassNorthYaw;
    float compassNorth[2];
    Material *compassMapMaterial;
    Material *compassMapScrambledMaterial;
    float compassMapUpperLeft[2];
    float compassMapWorldSize[2];
    int32_t waypointAdsFadeStartTime;
    // The ammunition display's fade start.
    int32_t ammoDisplayChangeTime;
    // Health bar trail.
    int32_t healthTrailClientNum;
    float healthTrailFraction;
    int32_t healthTrailDelay;
    int32_t healthPulseStart;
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
    // The stance widget: the last stance bits, the start of the stance hints, the end of the
    // prone-blocked message.
    int32_t stanceBits;
    int32_t stanceHintTime;
    int32_t proneBlockedEndTime;
    // Objective icons cached by slot and variant, and the default objective icon (null until
    // the media registration names one).
    Material *objectiveMaterials[CG_OBJECTIVE_MATERIAL_SLOTS][CG_OBJECTIVE_MATERIAL_VARIANTS];
    Material *defaultObjectiveMaterial;
    // The last pulse-text sound time of each element sound slot.
    int32_t pulseSoundTimes[CG_HUD_PULSE_SOUND_SLOTS];
    // The scoreboard list's header rows and the player of its selected row (id 0: none), which
    // the list's layout on the menu side fills.
    int32_t scoreboardHeaderRows[CG_SCOREBOARD_HEADER_ROWS];
    uint64_t selectedPlayerXuid;
    int32_t selectedPlayerClientNum;
    // The full-screen overlays: the rectangle (virtual, centred alignment) and colour the scope
    // overlay was last drawn with, the infrared overlay drawn inside that rectangle, the one-shot
    // overlay with its constant vectors, the static overlay, and the flag with which a remote
    // view hides the overlays of the main pass.
    float scopeOverlayRect[4];
    float scopeOverlayColour[4];
    Material *infraredOverlayMaterial;
    uint8_t oneShotOverlayPending;
    Material *oneShotOverlayMaterial;
    float oneShotOverlayConstants[CG_OVERLAY_CONSTANT_VECTORS][4];
    uint8_t staticOverlayActive;
    Material *staticOverlayMaterial;
    uint8_t overlaySuppression;
    // Whether the frame's 2-D pass drew a hip crosshair centre.
    uint8_t crosshairDrawn;
    // The scripts' scene parameters (nine values with a zero after the second) and the game time
    // they were set at; the renderer's scripted wave reads them with the view.
    float sceneParams[CG_SCENE_PARAMS];
    int32_t sceneParamsTime;
    // The view flags of the frame, as the scene takes them at the next view set-up.
    CgSceneViewFlags sceneViewFlags;
    // The targeting flag of each client: the flagged enemies get their own highlight.
    uint8_t highlightFlagged[CG_HUD_CLIENTS];
    // The player's hacking progress (0..1) that the PDA hacker's screen shows.
    float pdaHackProgress;
};
