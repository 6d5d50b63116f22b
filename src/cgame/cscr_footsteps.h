#pragma once
// The footstep choices client scripts make: per character record its footstep and footstep-effect
// tables, its script-callback flag and demo lock-on values; the global footstep switches; the
// surface and footstep names; and finding static models.
#include <cstdint>

#include "clientscript/scr_entity.h"

struct FootstepTable;
struct centity_t;
struct FootstepFXTable;

enum : int {
    CSCR_CHARACTER_RECORDS = 64,
    CSCR_SURFACE_TYPES = 32,
    CSCR_DEMO_LOCKON_VALUES = 7,
};

struct CScrCharacterFootsteps {
    FootstepTable *footstepTable;
    FootstepFXTable *footstepFxTable;
    uint8_t scriptFootstepCallback;
    float lockOnFloats[5];
    int32_t lockOnInts[2];
};

struct CScrFootstepState {
    // Index 0 stands for none and is never written.
    CScrCharacterFootsteps characters[CSCR_CHARACTER_RECORDS];
    // Zero while the switch is on.
    uint8_t soundsOff;
    uint8_t effectsOff;
};

// The character record of a 1-based index (its low 8 bits); null for 0 and indexes past the table.
CScrCharacterFootsteps *CScr_GetCharacterFootsteps(int localClientNum, int characterIndex);
// The character index of an actor, actor corpse or script mover (bits 8..10 of its type word); 0
// for other entities.
int CScr_EntityCharacterIndex(const centity_t *cent);
bool CScr_FootstepSoundsOn(int localClientNum);
bool CScr_FootstepEffectsOn(int localClientNum);
// Both switches on, as each footstep callback starts.
void CScr_FootstepSwitchesOn(int localClientNum);

// The script callbacks of the client game's footstep-family events: each pushes its arguments
// (the values as their low 8 bits), runs the callback when the scripts loaded it and frees the
// thread. A footstep event passes (local client, entity, surface name, three values); a player
// footstep event the same with four values; a short event (local client, entity, two values).
void CScr_FootstepEventCallback(int localClientNum, int callback, const centity_t *cent, int surfaceType,
                                const int values[3]);
void CScr_PlayerFootstepEventCallback(int localClientNum, int callback, const centity_t *cent, int surfaceType,
                                      const int values[4]);
void CScr_ShortEventCallback(int localClientNum, int callback, const centity_t *cent, const int values[2]);

// Function handlers.
void CScr_UseFootstepTable();
void CScr_UseFootstepFxTable();
void CScr_ScriptCallbackOnFootstepEvent();
void CScr_SetDemoLockOnValues();
void CScr_FootstepDoNothing();
void CScr_FootstepDoEverything();
void CScr_FootstepDoSound();
void CScr_FootstepDoFootstepFx();
void CScr_GetSurfaceStrings();
void CScr_GetFootstepStrings();
void CScr_FindStaticModelIndex();
void CScr_HideStaticModel();
void CScr_UnhideStaticModel();
