/*
 * Turns footsteps into sounds, effects and script callbacks in two stages.
 * CG_AddPlayerFootstepEvent (steps from movement) and CG_AddFootstepEvent (steps from animation
 * note tracks) append to a queue kept per local client, and CG_ProcessFootstepEvents later plays
 * the queued steps in order and empties it. The two sources share a record per client: movement
 * leaves its step type and surface there, and a player's note-track step, which brings neither,
 * picks them up. The queue keeps entity pointers, so the entities have to stay valid until
 * processing, which reads their state as it is then.
 */
#include "cgame/cg_player_queries.h"
#include "cgame/cg_footsteps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapon_load.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_footstep_tables.h"
#include "cgame/cg_main.h"
#include "cgame/cg_event_tags.h"
#include "cgame/cg_trace.h"
#include "EffectsCore/fx_lifecycle.h"
#include "cgame/cg_sound.h"
#include "cgame/cscr_entitytypes.h"
#include "cgame/cg_scripts.h"
#include "cgame/cscr_footsteps.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "client/cl_debug.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"

namespace {

constexpr int kPrintChannel = 18;
constexpr int kPerkQuieter = 50;
constexpr float kWaterSearch = 200.0f;
constexpr float kGroundSearch = 15.0f;
constexpr int kGroundContents = 1;
constexpr int kSpeciesDog = 0;

// The surface a client script set on the entity; -1 for none (0 is the cleared override).
int SurfaceOverride(const centity_t *cent)
{
    // Accepts 1 to 31, so a script value outside the tables' range falls back to the surface found
    // otherwise instead of indexing past the tables.
    const int surface = cent->scriptLooks.surfaceOverride;
    return surface > 0 && surface < FOOTSTEP_SURFACE_TYPES ? surface : -1;
}

// The surface of the first hit from 15 units above the point to 15 below; 0 when none is hit.
int GroundSurface(const float *position, int passEntityNum)
{
    vec3_t start, end;
    Vec3Copy(position, start);
    Vec3Copy(position, end);
    start[2] += kGroundSearch;
    end[2] -= kGroundSearch;
    TraceResults trace{};
    CG_TracePointDefaultFilter(&trace, start, end, passEntityNum, kGroundContents, false, nullptr);
    // The negated test also treats a fraction that is not a number as no hit.
    if (!(trace.fraction < 1.0f))
        return 0;
    // The surface type sits in six bits from bit 20 of the hit's flags: 0x01400000 gives 20. Six
    // bits reach 63 while the tables hold 32 types, so 32 and above become 0.
    const int surface = static_cast<int>((static_cast<uint32_t>(trace.sflags) >> 20) & 0x3Fu);
    return surface < FOOTSTEP_SURFACE_TYPES ? surface : 0;
}

// Only actors and their corpses carry a species; species 0 steps as a dog.
bool StepsAsDog(const centity_t *cent)
{
    // The entity type is tested first because the species is read from a union member that belongs
    // to actors.
    const int type = cent->nextState.eType;
    return (type == ET_ACTOR || type == ET_ACTOR_CORPSE) && cent->nextState.lerp.u.actor.species == kSpeciesDog;
}

// The client's last movement step, kept after the queue is emptied so that a later note-track step
// can reuse its type and surface.
struct ClientSteps {
    uint8_t stepType;
    uint8_t surface;
    // Movement steps that arrived since the last note-track step; it grows only while note tracks
    // are the source of third-person steps.
    int missingNoteTracks;
};

// The first count entries of events are waiting; the rest are leftovers from earlier frames and
// must not be read.
struct FootstepQueue {
    CgFootstepEvent events[CG_MAX_FOOTSTEP_EVENTS];
    int count;
    ClientSteps clients[CG_MAX_CLIENTS];
};

// Indexed by the local client number without a range check, so callers must pass a valid one.
FootstepQueue s_footsteps[MAX_LOCAL_CLIENTS];

// The player animation type of the held weapon, which chooses the movement animations.
const char *MovementAnimSetName(const clientinfo_t &ci)
{
    // None has the built-in default's animation type.
    if (!BG_IsKnownWeaponOrNone(ci.weapon))
        return "";
    const WeaponDef *def = BG_GetWeaponDef(ci.weapon);
    // The type comes from the weapon definition and indexes a name table, so it is checked against
    // the table's count first. Failure yields an empty string, which the caller can print as it
    // is.
    if (!def || def->playerAnimType < 0 || def->playerAnimType >= g_playerAnimTypeNamesCount)
        return "";
    const char *name = BG_GetPlayerAnimTypeName(def->playerAnimType);
    return name ? name : "";
}

// Chooses the source of third-person player steps. When on, movement steps only update the
// client's record and note tracks queue the step; when off, movement queues it and player note
// tracks are ignored. Both entry points test it, so that one step is not queued twice.
bool NoteTrackFootsteps()
{
    return CG_DvarBool("cg_thirdPersonFootstepsFromNotetracks", false);
}

// Must be asked before an entry is taken, since the callers increment the count unchecked. It
// prints once for each dropped step.
bool QueueFull(const FootstepQueue &queue)
{
    if (queue.count < CG_MAX_FOOTSTEP_EVENTS)
        return false;
    Com_Printf(20, "Exceeded max footstep events per frame - dropping footstep event.\n");
    return true;
}

float SpeedSquared(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent)
{
    // With one snapshot there is no movement to measure, so the entity counts as standing still.
    if (!cgameGlob->snap || !cgameGlob->nextSnap)
        return 0.0f;
    // The local player's predicted velocity is used directly, with its vertical part; other
    // entities are measured by their horizontal move between the two snapshots.
    if (cent->nextState.eType == ET_PLAYER && cent->nextState.number == cgameGlob->predictedPlayerState.clientNum)
        return Vec3LengthSq(cgameGlob->predictedPlayerState.velocity);
    (void)localClientNum;
    const float dx = cent->nextState.lerp.pos.trBase[0] - cent->prevState.pos.trBase[0];
    const float dy = cent->nextState.lerp.pos.trBase[1] - cent->prevState.pos.trBase[1];
    // At least 1 ms, because two snapshots with the same server time would otherwise divide by
    // zero.
    const int ms = std::max(1, cgameGlob->nextSnap->serverTime - cgameGlob->snap->serverTime);
    const float seconds = static_cast<float>(ms) * 0.001f;
    return (dx * dx + dy * dy) / seconds;
}

// The alias id of a table entry: seven per surface type.
uint32_t TableAlias(const FootstepTable *table, int surface, int stepType)
{
    // Returns 0, which PlayAlias takes as silence, for a missing table or an index out of range,
    // so callers need no checks of their own.
    if (!table || surface < 0 || surface >= FOOTSTEP_SURFACE_TYPES || stepType < 0 ||
        stepType >= CG_FOOTSTEP_STEP_TYPES)
        return 0;
    uint32_t id;
    // Copied bytewise because the table is a plain byte array with no promise of uint32_t access.
    // Surface 20 with step type 3 reads at (20 * 7 + 3) * 4 = 572; the last entry, surface 31 with
    // type 6, starts at 892 and ends exactly at the table's 896 bytes.
    memcpy(&id, table->data + (surface * CG_FOOTSTEP_STEP_TYPES + stepType) * 4, sizeof(id));
    return id;
}

void PlayAlias(int localClientNum, const centity_t *cent, const float *origin, uint32_t aliasId, float volume)
{
    if (aliasId)
        CG_PlaySoundAlias(localClientNum, cent->nextState.number, origin, false, 0, volume, aliasId);
}

// First person outranks loud. For a third-person step, quiet and loud cancel out: both flags give
// the plain 3rd person table 1, quiet alone gives 3 and loud alone gives 4.
const FootstepTable *PlayerTable(uint8_t flags)
{
    const CScrFootstepTables &tables = CScr_GetFootstepTables();
    // In table order: 1st person, 3rd person, their quiet forms, the loud 3rd person, the AI's.
    int index;
    if (flags & FOOTSTEP_FLAG_QUIET)
        index = (flags & FOOTSTEP_FLAG_FIRST_PERSON) ? 2 : (flags & FOOTSTEP_FLAG_LOUD) ? 1 : 3;
    else
        index = (flags & FOOTSTEP_FLAG_FIRST_PERSON) ? 0 : (flags & FOOTSTEP_FLAG_LOUD) ? 4 : 1;
    return tables.tables[index];
}

// An animated entity's movement type by the height of its posture tag and its speed; sprint
// alone allows the extra alias.
int MovementType(float tagHeight, bool haveTag, float speedSq, bool *extra)
{
    *extra = false;
    // The height decides before the speed does, so a low posture never counts as walking or
    // running. A tag 15 units up at a squared speed of 12000 gives 3, the crouched run. Without a
    // tag the entity is taken as upright.
    if (haveTag && tagHeight < 6.0f)
        return 5;
    if (haveTag && tagHeight < 22.0f)
        return speedSq < 10000.0f ? 4 : 3;
    if (speedSq < 10000.0f)
        return 2;
    // The limits are compared with squared values, which saves a square root: 10000 is 100 squared
    // and 28900 is 170 squared.
    if (speedSq < 28900.0f)
        return 1;
    *extra = true;
    return 0;
}

// "cg_footprintsDebug" 1: the step's text at its position for 3 frames.
void FootstepDebugText(const float *position, const char *text)
{
    // The text shows for the value 1 alone; other values of the dvar leave it off.
    if (CG_DvarInt("cg_footprintsDebug", 0) != 1)
        return;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CL_AddDebugString(position, white, 1.0f, text, 3);
}

// "playAIFootstep" (first tag, second tag, surface name, position, local client).
void RunAiFootstepCallback(int localClientNum, const CgFootstepEvent &step, int surface, const float *position)
{
    // Both switches go back on before the test for a running script system, so a step whose
    // callback cannot run is not muted by what an earlier callback switched off.
    CScr_FootstepSwitchesOn(localClientNum);
    if (!Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT) || !cg_scriptHandles.callbacks[CG_SCRIPT_PLAY_AI_FOOTSTEP])
        return;
    // Arguments are pushed last to first, so the script receives them in the order listed above.
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, localClientNum);
    Scr_AddVector(SCRIPTINSTANCE_CLIENT, position);
    const char *name = Com_SurfaceTypeToName(surface);
    Scr_AddString(SCRIPTINSTANCE_CLIENT, name ? name : "");
    // A missing tag is pushed as undefined rather than skipped, because the call below states a
    // fixed count of five arguments.
    for (const uint16_t tag : {step.secondTag, step.firstTag}) {
        if (tag)
            Scr_AddConstString(SCRIPTINSTANCE_CLIENT, tag);
        else
            Scr_AddUndefined(SCRIPTINSTANCE_CLIENT);
    }
    CG_RunClientCallbackWithArgs(localClientNum, CG_SCRIPT_PLAY_AI_FOOTSTEP, -1, 5);
}

// Indexed by MovementType's result, so the order must follow its values 0 to 5.
const char *const kMovementNames[] = {"Sprint", "Run", "Walk", "Crouch Run", "Crouch Walk", "Prone"};

// Plays one queued step. Players use the type and surface stored in the event; script movers,
// actors and corpses have theirs worked out here from tags, ground and speed. Other entity types
// get no table sound and no extra alias, as extraAllowed stays false.
void ProcessOne(int localClientNum, CgameGlobals *cgameGlob, const CgFootstepEvent &step)
{
    centity_t *cent = step.cent;
    const float speedSq = SpeedSquared(localClientNum, cgameGlob, cent);
    vec3_t position;
    Vec3Copy(cent->pose.origin, position);
    bool extraAllowed = false;
    const int type = cent->nextState.eType;
    if (type == ET_PLAYER) {
        // A script's override beats the surface that movement reported.
        const int override = SurfaceOverride(cent);
        const int surface = override >= 0 ? override : step.surface;
        PlayAlias(localClientNum, cent, position, TableAlias(PlayerTable(step.flags), surface, step.stepType), 1.0f);
        char text[64];
        const char *name = Com_SurfaceTypeToName(surface);
        snprintf(text, sizeof(text), "%s : %i", name ? name : "", surface);
        FootstepDebugText(position, text);
        // For players the extra alias needs a step that is not quiet and has step type 0 or 1.
        extraAllowed = !(step.flags & FOOTSTEP_FLAG_QUIET) && step.stepType <= 1;
    } else if (type == ET_SCRIPTMOVER || type == ET_ACTOR || type == ET_ACTOR_CORPSE) {
        // Moves the position from the entity's origin to the tag; the ground trace, the water
        // test, the sound and the effect below all use it.
        if (step.firstTag)
            CG_GetEntityTagPositionById(localClientNum, cent, step.firstTag, position);
        int surface = SurfaceOverride(cent);
        if (surface < 0) {
            surface = GroundSurface(position, cent->nextState.number);
            // Water at or above the step's position replaces the traced surface with type 20. A
            // script override skips both the trace and this test.
            if (CM_GetWaterHeight(position, kWaterSearch, kWaterSearch) >= position[2])
                surface = 20;
        }
        vec3_t tag;
        const bool haveTag = step.secondTag && CG_GetEntityTagPositionById(localClientNum, cent, step.secondTag, tag);
        // The posture is the height of the second tag above the step's position: a tag at z 118
        // over a position at z 100 gives 18, which is crouched.
        const int movement = MovementType(haveTag ? tag[2] - position[2] : 0.0f, haveTag, speedSq, &extraAllowed);
        const CScrFootstepTables &tables = CScr_GetFootstepTables();
        // The character record that client scripts gave its own tables and callback.
        const CScrCharacterFootsteps *character =
            CScr_GetCharacterFootsteps(localClientNum, CScr_EntityCharacterIndex(cent));
        const FootstepTable *table = tables.tables[5];
        // The dog table outranks a character's own table; the shared table 5 serves when neither
        // applies.
        if (StepsAsDog(cent))
            table = tables.dog;
        else if (character && character->footstepTable)
            table = character->footstepTable;
        // Runs before the sound and effect switches are read, so that what the script turns off in
        // its callback holds for this same step.
        if (character && character->scriptFootstepCallback)
            RunAiFootstepCallback(localClientNum, step, surface, position);
        // The scripts' switches, which each callback starts with both on.
        if (CScr_FootstepSoundsOn(localClientNum))
            PlayAlias(localClientNum, cent, position, TableAlias(table, surface, movement), 1.0f);
        FootstepDebugText(position, kMovementNames[movement]);
        const FootstepFXTable *effects =
            character && character->footstepFxTable ? character->footstepFxTable : tables.effects;
        if (CScr_FootstepEffectsOn(localClientNum) && effects && surface >= 0 && surface < FOOTSTEP_SURFACE_TYPES &&
            effects->footstepFX[surface]) {
            // The effect's first axis points straight up whatever the slope of the ground; the
            // other two are derived from it.
            vec3_t axis[3] = {{0, 0, 1}};
            Vec3MakeOrthoBasis(axis[0], axis[1], axis[2]);
            FX_SpawnOrientedEffect(localClientNum, effects->footstepFX[surface], CG_GetLocalClientTime(localClientNum),
                                   position, axis);
        }
    }
    // The extra alias of fast steps is the step-trigger sound a client script set.
    const uint32_t extra = cent->scriptLooks.stepTriggerSound;
    if (extra && extraAllowed)
        PlayAlias(localClientNum, cent, position, extra, CG_FootstepExtraAliasVolume(speedSq));
}

} // namespace

// Queues a step found by player movement, or only records it when note tracks are to play it. The
// client's record is updated before the queue and water tests, so it stays current even when the
// step itself is dropped.
void CG_AddPlayerFootstepEvent(int localClientNum, centity_t *cent, bool firstPerson, int stepType, int surface,
                               bool quiet, bool fromNoteTrack)
{
    FootstepQueue &queue = s_footsteps[localClientNum];
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int client = cent->nextState.clientNum;
    // Movement gives the step type and the surface; both index tables later.
    if (stepType < 0 || stepType >= CG_FOOTSTEP_STEP_TYPES || surface < 0 || surface >= FOOTSTEP_SURFACE_TYPES ||
        client >= CG_MAX_CLIENTS) {
        Com_PrintError(20, "Footstep with step type %i on surface %i ignored\n", stepType, surface);
        return;
    }
    ClientSteps &steps = queue.clients[client];
    steps.stepType = static_cast<uint8_t>(stepType);
    steps.surface = static_cast<uint8_t>(surface);
    // First-person steps skip this branch and are queued from movement even with the dvar on.
    if (NoteTrackFootsteps() && !firstPerson) {
        // Each note-track step resets the counter, so the sixth movement step in a row without one
        // prints the message and starts the count again.
        if (++steps.missingNoteTracks > CG_FOOTSTEP_QUEUE_NOTETRACK_MISSES) {
            steps.missingNoteTracks = 0;
            Com_Printf(kPrintChannel,
                       "Movement animation set for player %s (%s) does not appear to have footstep notetracks\n",
                       cgameGlob->clientinfo[client].name, MovementAnimSetName(cgameGlob->bgs.clientinfo[client]));
        }
        return;
    }
    if (QueueFull(queue))
        return;
    // Water standing higher than the view's own origin drops the step; the test is on the camera,
    // not on the entity that steps.
    if (CM_GetWaterHeight(cgameGlob->refdef.vieworg, kWaterSearch, kWaterSearch) > cgameGlob->refdef.vieworg[2])
        return;
    CgFootstepEvent &step = queue.events[queue.count++];
    step = CgFootstepEvent{};
    step.cent = cent;
    step.stepType = static_cast<uint8_t>(stepType);
    step.surface = static_cast<uint8_t>(surface);
    step.flags = static_cast<uint8_t>((firstPerson ? FOOTSTEP_FLAG_FIRST_PERSON : 0) | (quiet ? FOOTSTEP_FLAG_QUIET : 0) |
                                      (CG_IsLoudEnemy(localClientNum, cent) ? FOOTSTEP_FLAG_LOUD : 0) |
                                      (fromNoteTrack ? FOOTSTEP_FLAG_NOTETRACK : 0));
}

// The second tag comes before the first in the parameters, and both have the same type, so the
// compiler will not catch a swapped pair.
void CG_AddFootstepEvent(int localClientNum, centity_t *cent, uint16_t secondTag, uint16_t firstTag)
{
    FootstepQueue &queue = s_footsteps[localClientNum];
    const bool player = cent->nextState.eType == ET_PLAYER;
    if (player && !NoteTrackFootsteps())
        return;
    if (QueueFull(queue))
        return;
    CgFootstepEvent &step = queue.events[queue.count++];
    step = CgFootstepEvent{};
    step.cent = cent;
    step.firstTag = firstTag;
    step.secondTag = secondTag;
    step.flags = FOOTSTEP_FLAG_NOTETRACK;
    const int client = cent->nextState.clientNum;
    if (player && client < CG_MAX_CLIENTS) {
        ClientSteps &steps = queue.clients[client];
        // A note-track step proves that the animation has them, which clears the count of misses.
        // The record is all zero until the client's first movement step, so type 0 and surface 0
        // are used until then.
        steps.missingNoteTracks = 0;
        step.stepType = steps.stepType;
        step.surface = steps.surface;
        if (CG_ClientHasPerk(localClientNum, client, kPerkQuieter))
            step.flags |= FOOTSTEP_FLAG_QUIET;
        if (CG_IsLoudEnemy(localClientNum, cent))
            step.flags |= FOOTSTEP_FLAG_LOUD;
    }
}

void CG_ProcessFootstepEvents(int localClientNum, CgameGlobals *cgameGlob)
{
    FootstepQueue &queue = s_footsteps[localClientNum];
    // The count is read again on each pass, so a step queued while another is being processed is
    // still played before the count is cleared.
    for (int i = 0; i < queue.count; ++i)
        ProcessOne(localClientNum, cgameGlob, queue.events[i]);
    queue.count = 0;
}

int CG_GetFootstepEventCount(int localClientNum)
{
    return s_footsteps[localClientNum].count;
}

// The pointer leads into the queue itself and its entry is overwritten by later steps, so it
// should not be kept past processing.
const CgFootstepEvent *CG_GetFootstepEvent(int localClientNum, int index)
{
    const FootstepQueue &queue = s_footsteps[localClientNum];
    return index >= 0 && index < queue.count ? &queue.events[index] : nullptr;
}

float CG_FootstepExtraAliasVolume(float speedSq)
{
    // Runs from 0.5 at a squared speed of 10000 or less to 1.0 at 81225 (285 squared) or more.
    // Halfway, 45612.5 gives 0.5 * 1.5 = 0.75.
    const float s = std::clamp(speedSq, 10000.0f, 81225.0f);
    return 0.5f * (1.0f + (s - 10000.0f) / 71225.0f);
}

void CG_ClearFootsteps(int localClientNum)
{
    s_footsteps[localClientNum] = FootstepQueue{};
}
