/*
 * Keeps the process-wide IK tables and console variables, and hands out the per-character states
 * that the IK work runs on. IK_Init fills g_ikSystem; the caller supplies a pool of 18 states for
 * the server or the local client. A state is claimed by entity number, bound to its skeleton
 * object and found through that object afterwards. Each frame IK_BeginFrame stamps the time into
 * the enabled states, and IK_UpdateDvarCache uses that time to decide when to refresh the state's
 * own copy of the variables. The IK_State accessors read this copy, while IK_GlobalBool reads the
 * live variables.
 */
#include "ik/ik_system.h"

#include <cstring>
#include <new>

#include "ik/ik_import.h"
#include "ik/ik_math.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_error.h"
#include "qcommon/common.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_random.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"
#include "xanim/dobj.h"

// Static storage starts zeroed, so before IK_Init the variable pointers are null, and the code
// that reads them tests for that.
IKSystem g_ikSystem;

namespace {

struct IKBoneInfo {
    const char *tagName;
    // An IKBone index, or -1 for the root.
    int32_t parent;
    bool required;
};

// Indexed by IKBone, so the rows must stay in enum order, with a parent before its children.
// IK_SetupBones rejects a model that lacks a required bone; only the right wrist twist may be
// missing.
const IKBoneInfo s_ikBones[IKBONE_COUNT] = {
    {"tag_origin", -1, true},
    {"j_mainroot", IKBONE_ORIGIN, true},
    {"j_spinelower", IKBONE_MAINROOT, true},
    {"j_spineupper", IKBONE_SPINELOWER, true},
    {"j_spine4", IKBONE_SPINEUPPER, true},
    {"j_neck", IKBONE_SPINE4, true},
    {"j_head", IKBONE_NECK, true},
    {"j_clavicle_le", IKBONE_SPINE4, true},
    {"j_shoulder_le", IKBONE_LCLAVICLE, true},
    {"j_elbow_le", IKBONE_LSHOULDER, true},
    {"j_wrist_le", IKBONE_LELBOW, true},
    {"j_wristtwist_le", IKBONE_LELBOW, true},
    {"j_clavicle_ri", IKBONE_SPINE4, true},
    {"j_shoulder_ri", IKBONE_RCLAVICLE, true},
    {"j_elbow_ri", IKBONE_RSHOULDER, true},
    {"j_wrist_ri", IKBONE_RELBOW, true},
    {"j_wristtwist_ri", IKBONE_RELBOW, false},
    {"j_hip_le", IKBONE_MAINROOT, true},
    {"j_knee_le", IKBONE_LHIP, true},
    {"j_ankle_le", IKBONE_LKNEE, true},
    {"j_hip_ri", IKBONE_MAINROOT, true},
    {"j_knee_ri", IKBONE_RHIP, true},
    {"j_ankle_ri", IKBONE_RKNEE, true},
    {"tag_weapon_right", IKBONE_RHAND, true},
};

const char *const s_ikExtraNames[IK_EXTRA_NAME_COUNT] = {"left_hand_ik", "right_hand_ik", "tag_head"};

// Indexed by the IK_CHAIN constants. The legs have no twist bone and hold 0 there.
const IKLimbChain s_ikChains[IK_CHAIN_COUNT] = {
    {IKBONE_LWRISTTWIST, IKBONE_LHAND, IKBONE_LELBOW, IKBONE_LSHOULDER, IKBONE_LCLAVICLE},
    {IKBONE_RWRISTTWIST, IKBONE_RHAND, IKBONE_RELBOW, IKBONE_RSHOULDER, IKBONE_RCLAVICLE},
    {0, IKBONE_LFOOT, IKBONE_LKNEE, IKBONE_LHIP, IKBONE_MAINROOT},
    {0, IKBONE_RFOOT, IKBONE_RKNEE, IKBONE_RHIP, IKBONE_MAINROOT},
};

// Accepted range for upper plus lower leg length: 17 + 17 = 34 passes, while 9 + 8 = 17 fails and
// keeps limbsReady at 0.
constexpr float IK_LEG_LENGTH_MIN = 18.0f;
constexpr float IK_LEG_LENGTH_MAX = 40.0f;
constexpr float IK_ANKLE_HEIGHT = 5.8f;
constexpr int IK_CLAIM_TIME = 1000;

// Fills one slot for each IKDvar value. IK_UpdateDvarCache tests only the ik_enable pointer and
// then dereferences the others it copies, so a new variable needs both an enum value and a
// registration here.
void IK_RegisterDvars(IKSystem *sys)
{
    const dvar_t **d = sys->dvars;
    constexpr uint32_t F = 0x4080;
    constexpr uint32_t G = 0x1000;
    d[IKDVAR_ENABLE] = Dvar_RegisterBool("ik_enable", true, F, "Turn on/off IK");
    d[IKDVAR_DEBUG] = Dvar_RegisterInt("ik_debug", 0, 0, 2, F, "Set to one of the IK debug values in ik_types");
    d[IKDVAR_PELVIS_TEST] = Dvar_RegisterBool("ik_pelvis_test", false, F, "Turn on/off IK pelvis test");
    d[IKDVAR_FOOT_TEST] = Dvar_RegisterBool("ik_foot_test", false, F, "Turn on/off IK foot test");
    d[IKDVAR_HAND_TEST] = Dvar_RegisterBool("ik_hand_test", false, F, "Turn on/off IK hand test");
    d[IKDVAR_LEFT_HAND_LERP_TEST] = Dvar_RegisterBool("ik_left_hand_lerp_test", false, F, "Turn on/off left-hand lerp test");
    d[IKDVAR_RIGHT_HAND_LERP_TEST] = Dvar_RegisterBool("ik_right_hand_lerp_test", false, F, "Turn on/off right-hand lerp test");
    d[IKDVAR_ENABLE_PLAYER_HAND] = Dvar_RegisterBool("ik_enable_player_hand", true, F, "Turn on/off player hand IK");
    d[IKDVAR_ENABLE_PLAYER_TERRAIN] = Dvar_RegisterBool("ik_enable_player_terrain", true, F, "Turn on/off player terrain IK");
    d[IKDVAR_ENABLE_AI_HAND] = Dvar_RegisterBool("ik_enable_ai_hand", false, F, "Turn on/off AI hand IK");
    d[IKDVAR_ENABLE_AI_TERRAIN] = Dvar_RegisterInt("ik_enable_ai_terrain", 0, 0, 2, F, "Turn on/off AI terrain IK (0 = OFF, 1 = Heros, 2 = ALL)");
    d[IKDVAR_AI_HAND_TUNING] = Dvar_RegisterInt("ik_ai_hand_tuning", 0, 0, 3, F, "Turn on/off AI hand IK tuning. 1 = Use anim flag. 2 = Force on for all anims. 3 = Force on and apply devgui offsets.");
    d[IKDVAR_AI_HAND_OFFSET_VEC] = Dvar_RegisterVec3("ik_ai_hand_offset_vec", 0, 0, 0, -20, 20, F, "Offset vector for hand tuning");
    d[IKDVAR_AI_HAND_ROTATION_VEC] = Dvar_RegisterVec3("ik_ai_hand_rotation_vec", 0, 0, 0, -180, 180, F, "Rotation vector for hand tuning");
    d[IKDVAR_AI_HAND_GET_DATA] = Dvar_RegisterBool("ik_ai_hand_get_data", false, F, "Turn this on to print current hand bone data to the consol");
    d[IKDVAR_PARANOID_MATRIX_CHECKS] = Dvar_RegisterBool("ik_paranoid_matrix_checks", false, F, "Turn on/off THOROUGH matrix validity checks");
    d[IKDVAR_PITCH_LIMIT_THRESH] = Dvar_RegisterFloat("ik_pitch_limit_thresh", 30, 0, 180, G, "Pitch angle at which headtracking starts to be constrained");
    d[IKDVAR_PITCH_LIMIT_MAX] = Dvar_RegisterFloat("ik_pitch_limit_max", 60, 0, 180, G, "Pitch angle at which headtracking is entirely constrained");
    d[IKDVAR_ROLL_LIMIT_THRESH] = Dvar_RegisterFloat("ik_roll_limit_thresh", 30, 0, 180, G, "Roll angle at which headtracking starts to be constrained");
    d[IKDVAR_ROLL_LIMIT_MAX] = Dvar_RegisterFloat("ik_roll_limit_max", 100, 0, 180, G, "Roll angle at which headtracking is entirely constrained");
    d[IKDVAR_YAW_LIMIT_THRESH] = Dvar_RegisterFloat("ik_yaw_limit_thresh", 45, 0, 180, G, "Yaw angle at which headtracking starts to be constrained");
    d[IKDVAR_YAW_LIMIT_MAX] = Dvar_RegisterFloat("ik_yaw_limit_max", 90, 0, 180, G, "Yaw angle at which headtracking is entirely constrained");
    d[IKDVAR_LOOKATENTITY_HEAD_SCALE] = Dvar_RegisterFloat("ik_lookatentity_head_scale", 0.8f, 0, 1, G, "Adjust the amount of rotation that is applied during head/eye tracking");
    d[IKDVAR_LOOKATENTITY_NOTORSO] = Dvar_RegisterBool("ik_dvar_lookatentity_notorso", false, G, "No torso deformation in lookatentity transforms");
    d[IKDVAR_LOOKATENTITY_TRACKING_RATE] = Dvar_RegisterFloat("ik_dvar_lookatentity_tracking_rate", 0.5f, 0.01f, 5, G, "Determines the speed at which the head tracks the looking angle (lower is faster)");
    d[IKDVAR_LOOKATENTITY_EYES_SCALE] = Dvar_RegisterFloat("ik_dvar_lookatentity_eyes_scale", 1, 0, 1, G, "Values less than 1.0 will reduce the amount that the eyes \"lock\" onto their target");
    d[IKDVAR_LOOKATPOS_HEAD_SCALE] = Dvar_RegisterFloat("ik_lookatpos_head_scale", 0.8f, 0, 1, G, "Adjust the amount of rotation that is applied during head/eye tracking");
    d[IKDVAR_LOOKATPOS_NOTORSO] = Dvar_RegisterBool("ik_dvar_lookatpos_notorso", false, G, "No torso deformation in lookatpos transforms");
    d[IKDVAR_LOOKATPOS_TRACKING_RATE] = Dvar_RegisterFloat("ik_dvar_lookatpos_tracking_rate", 0.15f, 0.01f, 5, G, "Determines the speed at which the head tracks the looking angle (lower is faster)");
    d[IKDVAR_LOOKATPOS_EYES_SCALE] = Dvar_RegisterFloat("ik_dvar_lookatpos_eyes_scale", 1, 0, 1, G, "Values less than 1.0 will reduce the amount that the eyes \"lock\" onto their target");
    d[IKDVAR_AI_AIM_TRACKING_RATE] = Dvar_RegisterFloat("ik_dvar_ai_aim_tracking_rate", 0.05f, 0.01f, 5, G, "Determines the speed at which the AI tracks the aim target (lower is faster)");
    d[IKDVAR_AI_POOL_SIZE] = Dvar_RegisterInt("ik_ai_pool_size", 8, 0, 32, F, "Determines how many AI are allowed to use IK systems at once.");
    d[IKDVAR_AI_RANGE_MAX] = Dvar_RegisterFloat("ik_ai_range_max", 600, 0, 9999, F, "Determines the range within which the AI are allowed to use IK systems");
    // This index equals IK_DVAR_COUNT, so the variable sits in the extra last slot of dvars and
    // has no copy in the per-state cache.
    d[IKDVAR_WIIU_IK_ENABLED] = Dvar_RegisterBool("wiiuIkEnabled", false, 0x5400, "Turn on/off WiiU IK");
}

// A variable that is not registered yet reads as false.
bool IK_GlobalBool(IKDvar dvar)
{
    const dvar_t *d = g_ikSystem.dvars[dvar];
    return d && Dvar_GetBool(d);
}

// A null state detaches the object.
void IK_AttachState(IKState *state, DObj *obj)
{
    DObjSetIKState(obj, state);
}

// Game code claims states: the main thread, or the server thread that runs the server's game.
bool IK_MayClaimHere()
{
    return Sys_IsMainThread() || Sys_IsServerThread();
}

// Takes the slot over whatever it held before. IK_FindFreeIKState calls this inside the critical
// section.
void IK_ClaimState(IKState *state, int entityNum, DObj *obj)
{
    state->inUse = 1;
    state->entityNum = entityNum;
    state->model = obj;
    state->limbsReady = 0;
    state->isServer = DObjIsServerOrNoClient(obj) ? 1 : 0;
    state->localClientIndex = DObjGetLocalClientIndex(obj);
    state->ikSystem = &g_ikSystem;
    state->upperLayerScale = 1.0f;
    state->badBoneDataReported = 0;
    // Needs the model set above. A missing required bone does not undo the claim: the state stays
    // in use with bonesValid 0.
    IK_SetupBones(state);
    // Holds until IK_BeginFrame stamps a real time. In a freshly constructed state it lies past
    // the zero nextDvarRefreshTime, so the first cache refresh goes through at once.
    state->time = IK_CLAIM_TIME;
    IK_AttachState(state, obj);
}

// -9999 lies before any time counted from zero, so a clock that restarts does not meet layer times
// later than itself.
void IK_ResetStateTimes(IKState *state)
{
    state->time = -9999;
    state->lastLayerUpdateTime = -9999;
    for (IKLayer &layer : state->layers)
        layer.lastTime = -9999;
    state->handChangeTime = 0;
}

// Precomputes the law of cosines for a two-bone limb. With d the distance from top to effector,
// the cosine at the top joint is (d * d * invTwoUpper + upperTerm) / d; the lower terms give the
// one at the effector. Upper 20 and lower 16 give invTwoUpper 0.025, upperTerm 3.6, invTwoLower
// 0.03125 and lowerTerm -4.5. Both lengths are divisors and must not be zero.
void IK_MeasureChain(IKState *state, int chain, float lower, float upper)
{
    IKJointVars *j = &state->joints[chain];
    j->UpperLength = upper;
    j->invTwoUpper = 1.0f / (2.0f * upper);
    j->upperTerm = (upper * upper - lower * lower) / (2.0f * upper);
    j->LowerLength = lower;
    j->invTwoLower = 1.0f / (2.0f * lower);
    j->lowerTerm = (lower * lower - upper * upper) / (2.0f * lower);
    j->valid = 1;
}

} // namespace

const int g_ikEndBones[IK_END_BONE_COUNT] = {IKBONE_HEAD,        IKBONE_LHAND,  IKBONE_LWRISTTWIST, IKBONE_RWRISTTWIST,
                                             IKBONE_WEAPON,      IKBONE_LFOOT, IKBONE_RFOOT};

// Opens a PIX event that the destructor closes, so an early return from the scope still ends it.
IKProfileScope::IKProfileScope(const char *name)
{
    PIXBeginNamedEvent(0xFFFFFFFF, name);
}

IKProfileScope::~IKProfileScope()
{
    PIXEndNamedEvent();
}

// Leaves the pools alone, so IK_SetStatePool may run before or after it.
void IK_Init()
{
    IKSystem *sys = &g_ikSystem;
    IK_RegisterDvars(sys);
    sys->collisionWorld = CM_GetClipMap();
    for (int i = 0; i < IKBONE_COUNT; ++i) {
        sys->boneNames[i] = s_ikBones[i].tagName;
        sys->parents[i] = s_ikBones[i].parent;
    }
    for (int i = 0; i < IK_EXTRA_NAME_COUNT; ++i)
        sys->extraNames[i] = s_ikExtraNames[i];
    std::memcpy(sys->chains, s_ikChains, sizeof(sys->chains));
    sys->bInitialized = 1;
}

// A negative index means the server's slot 0, and client 0 maps to slot 1. Client 1 would need
// slot 2, which is past the table, and gets null.
IKState *IK_GetStatePool(int localClientIndex)
{
    const int slot = localClientIndex < 0 ? 0 : localClientIndex + 1;
    return slot < IK_POOL_SLOTS ? g_ikSystem.pools[slot] : nullptr;
}

// Stricter than the getter: the index must be -1 or 0. The memory stays the caller's and must
// remain valid until null or another pool is stored for the same index.
void IK_SetStatePool(IKState *pool, int localClientIndex)
{
    const int slot = localClientIndex + 1;
    ASSERT(slot >= 0 && slot < IK_POOL_SLOTS);
    // The states hold nothing to release: a pool is set up here and simply dropped.
    if (pool) {
        // The empty parentheses zero the plain fields, so inUse is 0 and the cached ik_enable
        // reads as off until the first refresh.
        for (int i = 0; i < IK_STATE_POOL_SIZE; ++i)
            new (&pool[i]) IKState();
    }
    g_ikSystem.pools[slot] = pool;
}

// There is no search: the slot is pool[entityNum], and one already in use is claimed again for the
// given object.
IKState *IK_FindFreeIKState(int entityNum, DObj *obj)
{
    Sys_EnterCriticalSection(CRITSECT_IK);
    IKState *pool = IK_GetStatePool(DObjGetLocalClientIndex(obj));
    IKState *state = nullptr;
    if (entityNum >= IK_STATE_POOL_SIZE) {
        // Released before the error is raised, because an ERR_DROP error may not return here and
        // the section would stay held.
        Sys_LeaveCriticalSection(CRITSECT_IK);
        Com_Error(ERR_DROP, "IK_FindFreeIKState() - entityNum is not a client: %i", entityNum);
        return nullptr;
    }
    // Without a pool, or with a negative number, the call ends in the assertion and a null result.
    if (pool && entityNum >= 0) {
        state = &pool[entityNum];
        IK_ClaimState(state, entityNum, obj);
    }
    Sys_LeaveCriticalSection(CRITSECT_IK);
    ASSERT_MSG(state, "no free IK slots");
    return state;
}

// Tries the state attached to the object first, then the entity's slot in the pool. Null means no
// IK for this call, for instance when there is no pool, or when nothing is claimed and create is
// false.
IKState *IK_GetIKState(int entityNum, DObj *obj, bool create)
{
    if (entityNum >= IK_MAX_ENTITIES || !obj)
        return nullptr;
    if (IKState *attached = static_cast<IKState *>(obj->ikState)) {
        // A released state still attached to the object is claimed again whatever create says, but
        // only on a thread that may claim and for a client slot.
        if (!attached->inUse)
            return IK_MayClaimHere() && entityNum < IK_STATE_POOL_SIZE ? IK_FindFreeIKState(entityNum, obj) : nullptr;
        if (attached->entityNum == entityNum && attached->localClientIndex == DObjGetLocalClientIndex(obj))
            return attached;
        // The object now serves another entity or local client, so its old state is released and
        // detached before the pool is tried.
        attached->inUse = 0;
        IK_AttachState(nullptr, obj);
    }
    IKState *pool = IK_GetStatePool(DObjGetLocalClientIndex(obj));
    // The pool holds the client slots only: an actor's "18 + actor number" lies past its end.
    if (!pool || entityNum < 0 || entityNum >= IK_STATE_POOL_SIZE)
        return nullptr;
    IKState *candidate = &pool[entityNum];
    // The slot is live but not attached to this object. It is rebound rather than claimed, which
    // keeps its times and layers; the bones are looked up again because their indices belong to
    // the model.
    if (candidate->inUse) {
        candidate->model = obj;
        IK_SetupBones(candidate);
        IK_AttachState(candidate, obj);
        return candidate;
    }
    return create ? IK_FindFreeIKState(entityNum, obj) : nullptr;
}

// calcBones has four words and so covers bones 0 to 127. The limit also turns away IK_NO_OBJ_BONE,
// which is 161.
bool IK_IsBoneAnimated(const IKState *state, int ikBone)
{
    const int bone = state->objBone[ikBone];
    if (bone >= 128)
        return false;
    return DObjPartBitsTest(state->calcBones, bone);
}

// Maps the IK bones to the model's bones. A missing required bone ends the run early and leaves
// the later objBone entries as they were, so check bonesValid before relying on them.
void IK_SetupBones(IKState *state)
{
    std::memset(state->ikBoneOfObjBone, 0, sizeof(state->ikBoneOfObjBone));
    state->bonesValid = 0;
    for (int i = 0; i < IKBONE_COUNT; ++i) {
        // Preset so that an optional bone that is not found reads as absent.
        state->objBone[i] = IK_NO_OBJ_BONE;
        if (IKImport_FindBone(state, i))
            continue;
        if (s_ikBones[i].required)
            return;
    }
    state->bonesValid = 1;
    // Straight up stands for flat ground until the first trace supplies a normal.
    for (int foot = 0; foot < 2; ++foot) {
        Vec3Set(state->footNormals[foot], 0.0f, 0.0f, 1.0f);
        Vec3Set(state->smoothedFootNormals[foot], 0.0f, 0.0f, 1.0f);
    }
    IKImport_SetupCollisionCache(state);
}

// Measures each limb from the post-IK matrices, which must be ready before the call. A chain that
// fails stays invalid and is tried again next time, while a measured one is kept. limbsReady
// becomes 1 only when no chain failed in this call.
void IK_SetupLimbs(IKState *state)
{
    bool failed = false;
    for (int chain = 0; chain < IK_CHAIN_COUNT; ++chain) {
        const IKLimbChain &c = state->ikSystem->chains[chain];
        // Effector 0 would be tag_origin, so it marks an unfilled chain row, which is skipped
        // without counting as a failure.
        if (state->joints[chain].valid || !c.effector)
            continue;
        if (state->objBone[c.effector] == IK_NO_OBJ_BONE) {
            failed = true;
            continue;
        }
        float effector[4][4], middle[4][4], top[4][4];
        IK_GetBoneWorldMatrix(state, c.effector, state->matArrayPostIK, effector);
        IK_GetBoneWorldMatrix(state, c.middle, state->matArrayPostIK, middle);
        IK_GetBoneWorldMatrix(state, c.top, state->matArrayPostIK, top);
        // Row 3 of a bone matrix is its position, so the lengths are distances between
        // neighbouring joints.
        const float lower = Vec3Distance(effector[3], middle[3]);
        const float upper = Vec3Distance(middle[3], top[3]);
        const bool leg = chain == IK_CHAIN_LEFT_LEG || chain == IK_CHAIN_RIGHT_LEG;
        if (leg && (lower + upper < IK_LEG_LENGTH_MIN || lower + upper > IK_LEG_LENGTH_MAX)) {
            failed = true;
            continue;
        }
        IK_MeasureChain(state, chain, lower, upper);
        if (leg)
            state->ankleHeight = IK_ANKLE_HEIGHT;
    }
    state->limbsReady = failed ? 0 : 1;
}

// Stamps the time only into states in use whose cached ik_enable is on. A state whose cache was
// never filled reads as off and keeps its claim time.
void IK_BeginFrame(int time, int localClientIndex)
{
    IKState *pool = IK_GetStatePool(localClientIndex);
    if (!IK_GlobalBool(IKDVAR_ENABLE) || !pool)
        return;
    IKSystem *sys = &g_ikSystem;
    sys->frameStamp = com_frameCount;
    bool cleared = false;
    const dvar_t *svRunning = localClientIndex == -1 ? nullptr : Dvar_FindVar("sv_running");
    // Both pools share the AI counter, so it is cleared once per frame: by the server's call, or
    // by the client's when no server runs here. The reset stamp stops a second clear in the same
    // frame.
    if ((localClientIndex == -1 || !(svRunning && Dvar_GetBool(svRunning))) && sys->frameStamp != sys->activeAIResetStamp) {
        sys->activeAICount = 0;
        sys->activeAIResetStamp = sys->frameStamp;
        cleared = true;
    }
    for (int i = 0; i < IK_STATE_POOL_SIZE; ++i) {
        IKState *state = &pool[i];
        if (!state->inUse)
            continue;
        ASSERT(state->localClientIndex == localClientIndex);
        if (!IK_StateEnabled(state))
            continue;
        state->time = time;
        if (cleared && state->entityNum >= IK_FIRST_ACTOR_ENTITY && state->active)
            ++sys->activeAICount;
    }
}

void IK_ResetTimes()
{
    if (!IK_GlobalBool(IKDVAR_ENABLE))
        return;
    for (IKState *pool : g_ikSystem.pools) {
        if (!pool)
            continue;
        for (int i = 0; i < IK_STATE_POOL_SIZE; ++i) {
            if (pool[i].inUse && IK_StateEnabled(&pool[i]))
                IK_ResetStateTimes(&pool[i]);
        }
    }
    // Drops the stamp of the last frame; the next IK_BeginFrame that gets past its checks sets it
    // again.
    g_ikSystem.frameStamp = -1;
}

void IK_UpdateDvarCache(IKState *state)
{
    // The zeroed cache makes IK_StateEnabled answer false until the variables exist.
    if (!g_ikSystem.dvars[IKDVAR_ENABLE]) {
        std::memset(state->dvarCache, 0, sizeof(state->dvarCache));
        return;
    }
    if (state->time < state->nextDvarRefreshTime)
        return;
    // The random part spreads the refreshes of different states over several frames. At time 5000
    // a random value of 123 leaves 23, so the next refresh is due at 5123.
    state->nextDvarRefreshTime = state->time + 100 + (IKImport_Random(state) % 50);
    for (int i = 0; i < IK_DVAR_COUNT; ++i)
        state->dvarCache[i] = g_ikSystem.dvars[i]->current;
}

const int32_t *IK_GetParentTable(const IKState *state)
{
    return state->ikSystem->parents;
}

const IKLimbChain *IK_GetLimbChains(const IKState *state)
{
    return state->ikSystem->chains;
}

bool IK_IsBoneRequired(int ikBone)
{
    return s_ikBones[ikBone].required;
}

bool IK_GetPitchSetting()
{
    return IK_GlobalBool(IKDVAR_ENABLE);
}

bool IK_FootTestEnabled()
{
    return IK_GlobalBool(IKDVAR_FOOT_TEST);
}

// Reads the live variable, 0 before registration; IK_StateDebug reads the state's copy, which can
// be one refresh behind.
int IK_DebugLevel()
{
    const dvar_t *d = g_ikSystem.dvars[IKDVAR_DEBUG];
    return d ? Dvar_GetInt(d) : 0;
}

bool IK_HandGetDataEnabled()
{
    return IK_GlobalBool(IKDVAR_AI_HAND_GET_DATA);
}

// The last enum value has no cached copy and fails the assertion. The caller must read the member
// that fits the variable's type.
const DvarValue &IK_StateDvar(const IKState *state, IKDvar dvar)
{
    ASSERT(dvar < IK_DVAR_COUNT);
    return state->dvarCache[dvar];
}

bool IK_StateEnabled(const IKState *state)
{
    return state->dvarCache[IKDVAR_ENABLE].enabled;
}

int IK_StateDebug(const IKState *state)
{
    return state->dvarCache[IKDVAR_DEBUG].integer;
}

int IK_StateHandTuning(const IKState *state)
{
    return state->dvarCache[IKDVAR_AI_HAND_TUNING].integer;
}

void IK_StateHandOffsetVec(const IKState *state, vec3_t out)
{
    Vec3Copy(state->dvarCache[IKDVAR_AI_HAND_OFFSET_VEC].vector, out);
}

void IK_StateHandRotationVec(const IKState *state, vec3_t out)
{
    Vec3Copy(state->dvarCache[IKDVAR_AI_HAND_ROTATION_VEC].vector, out);
}
