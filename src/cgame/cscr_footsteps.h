#pragma once
// The footstep choices client scripts make: per character record its footstep and footstep-effect
// tables, its script-callback flag and demo lock-on values; the global footstep switches; the
// surface and footstep names; and finding static models.
#include <cstdint>

#include "clientscript/scr_entity.h"

struct FootstepTable;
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
bool CScr_FootstepSoundsOn(int localClientNum);
bool CScr_FootstepEffectsOn(int localClientNum);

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
