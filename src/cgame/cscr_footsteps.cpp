/*
 * Runs the client scripts' footstep callbacks and keeps the choices scripts make about footsteps
 * in the client's CgameGlobals. An event handler checks that its callback is loaded, pushes the
 * arguments last to first and starts the callback with their exact count. Script functions pick
 * tables and flags for a character record, or turn the sound and effect switches on and off for
 * the first local client. The remaining functions list surface and footstep names and find, hide
 * or unhide static models.
 */
#include "cgame/cscr_footsteps.h"

#include <cmath>

#include "cgame/cg_event_handlers.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripts.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/r_smodel_settings.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "universal/blackbox.h"
#include "universal/com_surfacetypes.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr int kLocalClient = 0;
constexpr int kFirstFootstepSelector = 128;
// Bits 8..10 of an actor's or script mover's type word.
constexpr int kCharacterIndexShift = 8;
// Three bits, so an entity's character index runs from 0 to 7, although the record table is
// larger.
constexpr int kCharacterIndexMask = 7;
// A zombies player with this predicted movement flag steps without the loud-enemy value.
constexpr int kZombiesQuietStepFlag = 0x200000;

// What getfootstepstrings lists: the footstep tables a level loads, in their order.
const char *const kFootstepStrings[] = {
    "default_1st_person",       "default_3rd_person",      "default_1st_person_quiet",
    "default_3rd_person_quiet", "default_3rd_person_loud", "default_ai",
};

// The handlers that take no client argument work on this client's state; null without a client
// game.
CScrFootstepState *State()
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(kLocalClient);
    return cgameGlob ? &cgameGlob->scriptFootsteps : nullptr;
}

CScrCharacterFootsteps *CharacterArg(unsigned int index)
{
    return CScr_GetCharacterFootsteps(kLocalClient, Scr_GetInt(kInst, index));
}

// A negative argument leaves its switch alone, 0 turns it off and a positive value turns it on.
// The fields store the opposite sense, so zeroed state means both are on.
void SetSwitches(int sounds, int effects)
{
    CScrFootstepState *state = State();
    if (!state)
        return;
    if (sounds >= 0)
        state->soundsOff = sounds ? 0 : 1;
    if (effects >= 0)
        state->effectsOff = effects ? 0 : 1;
}

// The loaded table of the name argument; null after the argument error that it is not loaded
// (a name scripts pass never reaches the database's fatal missing-default path).
XAssetHeader LoadedTableArg(unsigned int index, XAssetType type)
{
    // On failure the returned header is empty, so callers must test the table pointer before they
    // store it.
    const char *name = Scr_GetString(kInst, index);
    if (!DB_XAssetExists(type, name)) {
        Scr_ParamErrorf(kInst, index, "footstep table '%s' is not loaded", name);
        return XAssetHeader{};
    }
    return DB_FindXAssetHeader(type, name, false, 0);
}

// Tested before the first push: a callback that will not run would leave pushed arguments with
// nothing to take them.
bool CallbackLoaded(int callback)
{
    return Scr_IsSystemRunning(kInst) && cg_scriptHandles.callbacks[callback];
}

// Pushes the values last to first, so that the script receives them in order.
void PushSmallInts(const int *values, int count)
{
    // The values {1, 2, 3} are pushed as 3, 2, 1. The mask keeps the low byte, so 258 arrives as 2
    // and -1 as 255.
    for (int i = count - 1; i >= 0; --i)
        Scr_AddInt(kInst, values[i] & 0xFF);
}

// Called last by the event handlers, since the last values pushed are the first parameters the
// script sees: the client number, then the entity.
void PushEntityAndClient(int localClientNum, const centity_t *cent)
{
    Scr_AddEntityNum(kInst, cent->nextState.number, 0, localClientNum);
    Scr_AddInt(kInst, localClientNum);
}

bool IsLocalPlayer(int localClientNum, const centity_t *cent)
{
    // The predicted entity is a separate object from the snapshot entity of the same player, so
    // the test accepts either the pointer or the client number.
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && (cent == &cgameGlob->predictedPlayerEntity ||
                         cent->nextState.number == cgameGlob->predictedPlayerState.clientNum);
}

// The static-model index of argument 0; -1 after the argument error when the world has no
// such model.
int StaticModelArg()
{
    const int index = Scr_GetInt(kInst, 0);
    if (index < 0 || index >= R_GetStaticModelCount()) {
        Scr_ParamErrorf(kInst, 0, "static model index %i not in [0, %i)", index, R_GetStaticModelCount());
        return -1;
    }
    return index;
}

} // namespace

CScrCharacterFootsteps *CScr_GetCharacterFootsteps(int localClientNum, int characterIndex)
{
    // The mask comes before the range check, so 0x102 selects record 2. Index 63 is the last
    // record; 64 and above give null. The result points into CgameGlobals and is not owned by the
    // caller.
    const int index = characterIndex & 0xFF;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || index <= 0 || index >= CSCR_CHARACTER_RECORDS)
        return nullptr;
    return &cgameGlob->scriptFootsteps.characters[index];
}

int CScr_EntityCharacterIndex(const centity_t *cent)
{
    int aiType = 0;
    // The type word sits in different places for movers and actors, so it is read by entity type;
    // other types keep 0 and end up without a record.
    switch (cent->nextState.eType) {
    case ET_SCRIPTMOVER: aiType = cent->nextState.lerp.u.scriptMover.aiType; break;
    case ET_ACTOR:
    case ET_ACTOR_CORPSE: aiType = cent->nextState.lerp.u.actor.aiType; break;
    default: break;
    }
    // A type word of 0xD00 shifts to 0xD, and the mask leaves 5.
    return (aiType >> kCharacterIndexShift) & kCharacterIndexMask;
}

void CScr_FootstepSwitchesOn(int localClientNum)
{
    if (CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum)) {
        cgameGlob->scriptFootsteps.soundsOff = 0;
        cgameGlob->scriptFootsteps.effectsOff = 0;
    }
}

bool CScr_FootstepSoundsOn(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Without client state the switch counts as on, the same as in CScr_FootstepEffectsOn.
    return !cgameGlob || !cgameGlob->scriptFootsteps.soundsOff;
}

bool CScr_FootstepEffectsOn(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return !cgameGlob || !cgameGlob->scriptFootsteps.effectsOff;
}

void CScr_FootstepEventCallback(int localClientNum, int callback, const centity_t *cent, int surfaceType,
                                const int values[3])
{
    if (!CallbackLoaded(callback))
        return;
    // The pushes and the count must stay in step: three values, the surface name, the entity and
    // the client make 6.
    PushSmallInts(values, 3);
    Scr_AddString(kInst, Com_SurfaceTypeToName(surfaceType));
    PushEntityAndClient(localClientNum, cent);
    CG_RunClientCallbackWithArgs(localClientNum, callback, -1, 6);
}

void CScr_PlayerFootstepEventCallback(int localClientNum, int callback, const centity_t *cent, int surfaceType,
                                      const int values[4])
{
    if (!CallbackLoaded(callback))
        return;
    // A local copy is needed because the fourth value may be cleared below while the caller's
    // array is const.
    int pushed[4] = {values[0], values[1], values[2], values[3]};
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (cgameGlob && Com_SessionMode_IsZombiesGame() &&
        (cgameGlob->predictedPlayerState.pm_flags & kZombiesQuietStepFlag))
        pushed[3] = 0;
    // Logs a step of the local player whose first value is set but whose surface type is 0, with
    // the origin cut to whole units.
    if (pushed[0] && surfaceType == 0 && IsLocalPlayer(localClientNum, cent))
        Blackbox_Print(Com_LocalClient_GetControllerIndex(localClientNum), "badfootstep", "x %d y %d z %d",
                       static_cast<int>(cent->pose.origin[0]), static_cast<int>(cent->pose.origin[1]),
                       static_cast<int>(cent->pose.origin[2]));
    PushSmallInts(pushed, 4);
    Scr_AddString(kInst, Com_SurfaceTypeToName(surfaceType));
    PushEntityAndClient(localClientNum, cent);
    // Four values, the surface name, the entity and the client make 7.
    CG_RunClientCallbackWithArgs(localClientNum, callback, -1, 7);
}

void CScr_ShortEventCallback(int localClientNum, int callback, const centity_t *cent, const int values[2])
{
    if (!CallbackLoaded(callback))
        return;
    PushSmallInts(values, 2);
    PushEntityAndClient(localClientNum, cent);
    // No surface name is pushed here, so two values, the entity and the client make 4.
    CG_RunClientCallbackWithArgs(localClientNum, callback, -1, 4);
}

void CScr_UseFootstepTable()
{
    CScrCharacterFootsteps *character = CharacterArg(0);
    // The table argument is checked even when the character index selects no record, so a name
    // that is not loaded is still reported. A bad index alone changes nothing and raises no error.
    FootstepTable *table = LoadedTableArg(1, ASSET_TYPE_FOOTSTEP_TABLE).footstepTable;
    if (character && table)
        character->footstepTable = table;
}

void CScr_UseFootstepFxTable()
{
    CScrCharacterFootsteps *character = CharacterArg(0);
    FootstepFXTable *table = LoadedTableArg(1, ASSET_TYPE_FOOTSTEPFX_TABLE).footstepFXTable;
    if (character && table)
        character->footstepFxTable = table;
}

void CScr_ScriptCallbackOnFootstepEvent()
{
    // The flag belongs to one character record; none of the functions here sets it back to 0.
    if (CScrCharacterFootsteps *character = CharacterArg(0))
        character->scriptFootstepCallback = 1;
}

void CScr_SetDemoLockOnValues()
{
    CScrCharacterFootsteps *character = CharacterArg(0);
    // Values 1, 3, 4, 6 and 7 are floats, 2 and 5 ints.
    const float f[5] = {Scr_GetFloat(kInst, 1), Scr_GetFloat(kInst, 3), Scr_GetFloat(kInst, 4),
                        Scr_GetFloat(kInst, 6), Scr_GetFloat(kInst, 7)};
    const int ints[2] = {Scr_GetInt(kInst, 2), Scr_GetInt(kInst, 5)};
    // Everything is read and checked before the first write, so a bad float cannot leave the
    // record half updated. Arguments 1, 3, 4, 6 and 7 land in lockOnFloats 0 to 4, and arguments 2
    // and 5 in lockOnInts 0 and 1.
    for (int i = 0; i < 5; ++i) {
        if (!std::isfinite(f[i])) {
            Scr_Error(kInst, "setdemolockonvalues: values must be finite numbers", false);
            return;
        }
    }
    if (!character)
        return;
    for (int i = 0; i < 5; ++i)
        character->lockOnFloats[i] = f[i];
    character->lockOnInts[0] = ints[0];
    character->lockOnInts[1] = ints[1];
}

// Turns both switches off. As both are on when a footstep callback starts, a script that wants
// sound alone calls this first and CScr_FootstepDoSound after it.
void CScr_FootstepDoNothing()
{
    SetSwitches(0, 0);
}

void CScr_FootstepDoEverything()
{
    SetSwitches(1, 1);
}

void CScr_FootstepDoSound()
{
    SetSwitches(1, -1);
}

void CScr_FootstepDoFootstepFx()
{
    SetSwitches(-1, 1);
}

void CScr_GetSurfaceStrings()
{
    Scr_MakeArray(kInst);
    // Names are appended in type order, so an array position equals the surface type number.
    for (int type = 0; type < CSCR_SURFACE_TYPES; ++type) {
        Scr_AddString(kInst, Com_SurfaceTypeToName(type));
        Scr_AddArray(kInst);
    }
}

void CScr_GetFootstepStrings()
{
    Scr_MakeArray(kInst);
    int selector = kFirstFootstepSelector;
    for (const char *text : kFootstepStrings) {
        const unsigned int handle = SL_GetString(text, 0);
        Com_Printf(CON_CHANNEL_SCRIPT, "CScr_GetFootstepStrings: %d %d\n", selector++, static_cast<int>(handle));
        Scr_AddConstString(kInst, handle);
        // The reference taken by SL_GetString is released only after the handle was pushed;
        // releasing it earlier could free the string before the script value uses it.
        SL_RemoveRefToString(handle);
        Scr_AddArray(kInst);
    }
}

void CScr_FindStaticModelIndex()
{
    vec3_t origin;
    Scr_GetVector(kInst, 0, origin);
    // When no model stands at the origin, nothing is pushed and no error is raised, so the script
    // must check for a missing result.
    const int index = R_FindStaticModelAtOrigin(origin);
    if (index >= 0)
        Scr_AddInt(kInst, index);
}

void CScr_HideStaticModel()
{
    // The error for a bad index was already raised in StaticModelArg, so -1 only has to skip the
    // call.
    const int index = StaticModelArg();
    if (index >= 0)
        R_HideStaticModel(index);
}

void CScr_UnhideStaticModel()
{
    const int index = StaticModelArg();
    if (index >= 0)
        R_UnhideStaticModel(index);
}
