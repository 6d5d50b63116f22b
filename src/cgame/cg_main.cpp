/*
 * Owns the client game's per-client records and gives the rest of the program access to them. One
 * heap block holds globals, statics and entities; allocation publishes raw pointers into it, and
 * the getters work from those pointers. Before allocation and after the free the pointers are
 * null, and most getters then answer with null, 0 or -1, while entity access raises an error. The
 * remaining code registers memory for tracking, draws random numbers and passes entity state
 * changes to the client-field comparison.
 */
#include "cgame/cg_main.h"

#include <cstring>
#include <memory>

#include "aim_assist/aim_assist.h"
#include "aim_assist/aim_target.h"
#include "bgame/bg_clientfields.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_state.h"
#include "cgame/cg_animtrees.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_players.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_weapons.h"
#include "cgame/cg_weapon_select_alt.h"
#include "cgame/cg_weapon_fire_events.h"
#include "cgame/cg_weapon_switch.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_names_mp.h"
#include "client/client.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_view_values.h"
#include "cgame/cg_fxtest.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "cgame/cg_localents.h"
#include "universal/memtrack.h"
#include "ui/ui_menus.h"

CgameGlobals *cgArray;
CgameStatic *cgsArray;
centity_t *cg_entitiesArray;
uint32_t cg_fakeEntInUse[MAX_LOCAL_CLIENTS][CG_FAKE_INUSE_WORDS];
cg_attachments_t cg_attachmentsArray[MAX_LOCAL_CLIENTS];

namespace {

struct LocalClientRecords {
    CgameGlobals globals[MAX_LOCAL_CLIENTS];
    CgameStatic statics[MAX_LOCAL_CLIENTS];
    centity_t entities[MAX_LOCAL_CLIENTS][CG_MAX_ENTITIES];
};
// Sole owner of the block; cgArray, cgsArray and cg_entitiesArray merely point into it and must
// change whenever it does.
std::unique_ptr<LocalClientRecords> s_records;

void CheckLocalClient(int localClientNum)
{
    ASSERT_MSG((localClientNum == 0), "(localClientNum) = %i", localClientNum);
}

} // namespace

// The new block starts value-initialised. Calling this again releases the previous block, so a
// pointer taken from a getter earlier must not be kept across the call.
void CG_AllocLocalClientRecords()
{
    s_records = std::make_unique<LocalClientRecords>();
    cgArray = s_records->globals;
    cgsArray = s_records->statics;
    cg_entitiesArray = s_records->entities[0];
}

void CG_FreeLocalClientRecords()
{
    // Runs first, while the records and the pointers to them still exist.
    CG_FreeAllClientVehicles();
    cgArray = nullptr;
    cgsArray = nullptr;
    cg_entitiesArray = nullptr;
    s_records.reset();
    // This array is static and not part of the block, so releasing the records does not clear it.
    std::memset(cg_fakeEntInUse, 0, sizeof(cg_fakeEntInUse));
    // Nothing may stay filed under entities that no longer exist.
    CG_FreeEntityCollWorld();
    CG_ClearPreviousEventSequences();
    CG_ClearEntityDObjKeys();
    CG_ClearWeaponSelectState();
    CG_ClearWeaponSwitchState();
    CG_ClearEntityChargeShotLevels();
    CG_ClearCrosshairTargets();
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum)
        BG_ClearClientPositionHistories(localClientNum);
}

// Null when no records are allocated, as on the dedicated server, so callers have to check. An
// index other than 0 trips the assertion.
CgameGlobals *CG_GetLocalClientGlobals(int localClientNum)
{
    CheckLocalClient(localClientNum);
    return cgArray ? &cgArray[localClientNum] : nullptr;
}

CgameStatic *CG_GetLocalClientStatics(int localClientNum)
{
    CheckLocalClient(localClientNum);
    return cgsArray ? &cgsArray[localClientNum] : nullptr;
}

centity_t *CG_GetEntity(int localClientNum, int entityIndex)
{
    ASSERT((unsigned)(localClientNum) < (unsigned)(1));
    ASSERT_MSG((unsigned)(entityIndex) < (unsigned)(((1<<10) + 768)),
               "entityIndex doesn't index MAX_LOCAL_CENTITIES\n\t%i not in [0, %i)", entityIndex, CG_MAX_ENTITIES);
    if (!cg_entitiesArray)
        Com_Error(ERR_DROP, "You can't call this on the dedicated server, there is no local client!\n");
    // The two-dimensional entity table is addressed as one flat row, each client taking
    // CG_MAX_ENTITIES consecutive slots.
    return &cg_entitiesArray[localClientNum * CG_MAX_ENTITIES + entityIndex];
}

int CG_GetClientNum(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob ? cgameGlob->clientNum : -1;
}

int CG_GetClientNumOfLocalPlayer(int localClientNum)
{
    return CG_GetClientNum(localClientNum);
}

int CG_GetGameStateValue()
{
    return cls.gameState.gameStateValue;
}

player_state_t *CG_GetPredictedPlayerState(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob ? &cgameGlob->predictedPlayerState : nullptr;
}

int CG_GetLocalClientTime(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob ? cgameGlob->time : 0;
}

int CG_GetPredictedPlayerEntNum(int localClientNum)
{
    // The index is tested before the getter is called, so another client number yields -1 here
    // instead of tripping the getter's assertion. Until a first snapshot is set the predicted
    // state is not used either.
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    return cgameGlob && cgameGlob->snap ? cgameGlob->predictedPlayerState.clientNum : -1;
}

int CG_GetFrameTime(int localClientNum)
{
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    return cgameGlob ? cgameGlob->frametime : 0;
}

void CG_ResetViewport(int localClientNum)
{
    if (!CG_GetLocalClientStatics(localClientNum))
        return;
    // The client's screen: on the dedicated configuration its virtual 640 x 480 one.
    CG_CalcViewport(localClientNum, 0, 1, nullptr);
}

void CG_GetDObjOrientation(int localClientNum, int dobjHandle, vec3_t axis[3], vec3_t origin)
{
    ASSERT((dobjHandle >= 0 && dobjHandle < CG_POSE_HANDLES));
    ASSERT((axis));
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // Handles below CG_MAX_ENTITIES are entity numbers; those from there up share the one extra
    // object whose axis and origin are kept in the globals.
    if (dobjHandle >= CG_MAX_ENTITIES) {
        AxisCopy(cgameGlob->extraObjectAxis, axis);
        Vec3Copy(cgameGlob->extraObjectOrigin, origin);
        return;
    }
    const centity_t *cent = CG_GetEntity(localClientNum, dobjHandle);
    AnglesToAxis(cent->pose.angles, axis);
    Vec3Copy(cent->pose.origin, origin);
}

void CG_RegisterMemoryTracking()
{
    // Each module's rows carry its name.
    track_set_source_label("cg_predict");
    CG_RegisterPredictMemory();
    track_set_source_label("CG_CollWorld");
    CG_TrackCollTreeMemory();
    track_set_source_label("cg_camerashake");
    CG_TrackCameraShakeMemory();
    track_set_source_label("cg_view");
    CG_TrackViewMemory();
    CG_TrackFxTestMemory();
    track_set_source_label("cg_localents");
    CG_RegisterLocalEntityMemory();
    AimTarget_RegisterMemory();
    AimAssist_RegisterMemory();
    track_set_source_label("cg_draw_names");
    CG_RegisterDrawNamesMemory();
    track_set_source_label("cg_compassfriendlies");
    CG_CompassTrackMemory();
    track_set_source_label("cg_players");
    CG_TrackPlayerMemory();
    track_set_source_label("destructible");
    CG_Destructible_RegisterStaticBuffers();
    track_set_source_label("cg_main");
    track_static_alloc(&cg_bgsAnim, sizeof(cg_bgsAnim), "cg_bgsAnim", TRACK_NETWORK_ENTITY);
    CG_TrackWeaponMemory();
    track_static_alloc(cg_attachmentsArray, sizeof(cg_attachmentsArray), "cg_attachmentsArray", TRACK_MISC);
    CG_TrackViewModelMemory();
    // Only the records that exist are registered; the dedicated server has none of them.
    if (!s_records)
        return;
    // The client-field registry registered next lies inside this block, so its bytes appear in
    // both rows.
    track_static_alloc(s_records->globals, sizeof(s_records->globals), "cgArray", TRACK_MISC);
    // The client's client-field registry, the counterpart of the server's.
    track_static_alloc(&s_records->globals[0].bgs.clientFields, sizeof(s_records->globals[0].bgs.clientFields),
                       "cg_bgsClientFields", TRACK_NETWORK_ENTITY);
    track_static_alloc(s_records->statics, sizeof(s_records->statics), "cgsArray", TRACK_MISC);
    track_static_alloc(s_records->entities, sizeof(s_records->entities), "cg_entitiesArray",
                       TRACK_NETWORK_ENTITY);
}

bool CG_IsRagdollTrajectory(const trajectory_t *trajectory)
{
    ASSERT((trajectory));
    static DvarLookup s_ragdollEnable{"ragdoll_enable"};
    const dvar_t *enable = Dvar_FindCached(&s_ragdollEnable);
    if (!enable || !Dvar_GetBool(enable))
        return false;
    // The range is inclusive: 12 and 14 pass, 11 and 15 do not.
    return trajectory->trType >= 12 && trajectory->trType <= 14;
}

// Two zeros do not count as a match, so 0 can stand for "none" on either side.
bool CG_IsEqualNonZero(int a, int b)
{
    return a != 0 && a == b;
}

int CG_RandomInt(int min, int max)
{
    ASSERT((min <= max));
    // The span is taken in 64 bits because max - min can exceed an int, as from -2000000000 to
    // 2000000000. Scaling maps a roll of 0 to min and a roll of I_RAND_MAX to max: between 10 and
    // 20, a roll at half of I_RAND_MAX gives 15 after rounding down.
    const int64_t span = static_cast<int64_t>(max) - min;
    const int result = static_cast<int>(min + static_cast<int64_t>(I_rand()) * span / I_RAND_MAX);
    ASSERT_MSG((result >= min && result <= max), "(result) = %i", result);
    return result;
}

float CG_RandomFloatRange(float min, float max)
{
    // A roll of 16384 scales to about 0.5, so a range of 10 to 20 gives about 15. The order of the
    // bounds is not checked; with min above max the result runs downwards from min.
    const float result = min + 0.00003051851f * static_cast<float>(I_rand()) * (max - min);
    return result;
}

void CG_SetDisplayContextTime(int localClientNum, int time)
{
    if (UiContext *dc = UI_GetContext(localClientNum))
        dc->realTime = time;
}

CgameGlobals *CG_GetRunningLocalClientGlobals(int localClientNum)
{
    ASSERT(localClientNum == 0);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    return cgameGlob;
}

// Rebuilds the object in place, so its address stays valid for cgArray and other holders, and
// members with constructors are reset properly. Everything inside goes, including bgs with its
// client-field registry. The pointer must not be null.
void CG_ClearLocalClientGlobals(CgameGlobals *cgameGlob)
{
    std::destroy_at(cgameGlob);
    std::construct_at(cgameGlob);
}

void CG_ResetViewParams(CgameGlobals *cgameGlob)
{
    for (float &param : cgameGlob->viewParams)
        param = 0.0f;
    cgameGlob->viewParams[0] = 1.0f;
    cgameGlob->viewParams[4] = 100.0f;
    cgameGlob->viewParams[5] = 100.0f;
    cgameGlob->viewParams[6] = 200.0f;
}

int CG_Rand()
{
    return I_rand();
}

namespace {

// The -1 for types without a set is filtered out by the range check in CG_ProcessClientFieldSet,
// so callers may pass any entity type.
int ClientFieldSetOf(int eType)
{
    switch (eType) {
    case ET_PLAYER: return CLIENT_FIELD_SET_ALLPLAYERS_CLIENT;
    case ET_MISSILE: return CLIENT_FIELD_SET_MISSILE;
    case ET_SCRIPTMOVER: return CLIENT_FIELD_SET_SCRIPTMOVER;
    case ET_TURRET: return CLIENT_FIELD_SET_TURRET;
    case ET_HELICOPTER: return CLIENT_FIELD_SET_HELICOPTER;
    case ET_PLANE: return CLIENT_FIELD_SET_PLANE;
    case ET_VEHICLE: return CLIENT_FIELD_SET_VEHICLE;
    case ET_ACTOR:
    case ET_ACTOR_CORPSE: return CLIENT_FIELD_SET_ACTOR;
    case ET_ZBARRIER: return CLIENT_FIELD_SET_ZBARRIER;
    default: return -1;
    }
}

} // namespace

// Does nothing until the registry is finalized. Room is reserved for the worst case, every field
// of the set changing at once: with 5 slots left and 6 fields the queue is delivered first, with
// exactly 6 left it is not.
void CG_ProcessClientFieldSet(int set, int localClientNum, int entityNum, const void *oldState, const void *newState,
                              bool reset, bool demoJump)
{
    if (set < 0 || set >= CLIENT_FIELD_SET_COUNT || !bgs || !bgs->clientFields.finalized)
        return;
    // A full queue would drop the client game: what is queued is delivered first.
    if (bgs->clientFields.queueCount + bgs->clientFields.sets[set].fieldCount > CLIENT_FIELD_QUEUE_SIZE)
        BG_ProcessClientFieldCallbacks(localClientNum);
    BG_CompareClientFields(set, localClientNum, entityNum, oldState, newState, reset, demoJump);
}

void CG_ProcessEntityClientFields(const centity_t *cent, int localClientNum, bool reset, bool demoJump)
{
    // The set is chosen by the type in nextState, so an entity that changed type is compared under
    // its new one.
    CG_ProcessClientFieldSet(ClientFieldSetOf(cent->nextState.eType), localClientNum, cent->nextState.number,
                             &cent->prevState, &cent->nextState.lerp, reset, demoJump);
}
