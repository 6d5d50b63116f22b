#pragma once
// What the multiplayer client scripts set for one local client and the client game, the
// compass and the renderer read: screen values, the extra camera, scramblers, objectives, flag
// markers, colour and fog banks, the gump fade, and the local player's aim and flashlight.
#include <cstdint>

#include "universal/q_shared.h"

struct Material;

enum : int {
    CSCR_GENERIC_SCENE_VALUES = 16,
    CSCR_OBJECTIVES = 32,
};

enum CScrObjectiveState : int32_t {
    CSCR_OBJST_EMPTY = 0,
    CSCR_OBJST_ACTIVE = 1,
    CSCR_OBJST_INVISIBLE = 2,
};

// Bits of an objective icon's flag byte.
enum : uint8_t {
    CSCR_OBJICON_ON_ENTITY = 0x02,
    CSCR_OBJICON_FLIPPED = 0x04,
    CSCR_OBJICON_ENTITY_B = 0x08,
    CSCR_OBJICON_ENTITY_C = 0x10,
    CSCR_OBJICON_STENCIL = 0x20,
};

// One half of an objective's icon: [0] the compass's, [1] the in-world icon's.
struct CScrObjectiveIcon {
    Material *material;
    float size;
    uint8_t flags;
};

struct CScrObjective {
    int32_t state;
    int32_t origin[3];
    int32_t entNum;
    Material *icon;
    int32_t secondEntNum;
    uint8_t team;
    CScrObjectiveIcon icons[2];
};

struct CScrMPState {
    float rimIntensity;
    float genericSceneValues[CSCR_GENERIC_SCENE_VALUES];

    int32_t extraCamEntity;
    uint8_t extraCamStatic;
    uint8_t sonarAttachmentEnabled;

    int32_t enemyGlobalScrambler;
    float friendlyScramblerAmount;
    uint8_t flagAway[2];
    CScrObjective objectives[CSCR_OBJECTIVES];

    uint8_t gumpHideActive;
    uint8_t gumpHideHasVector;
    float gumpHideAlpha;
    int32_t gumpHideStartTime;
    vec3_t gumpHideVector;

    // Zombies: the alternate aim-assist parameters, which the aim targets and aim assist read.
    uint8_t alternateAimParams;
    uint8_t flashlight;
};

// The client game's start of the record: no entity on any camera or objective.
void CScr_ResetMPState(CScrMPState *state);
