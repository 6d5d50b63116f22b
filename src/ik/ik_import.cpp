/*
 * Links the IK solver to the game: it decides which entities get IK, finds their bones, reads
 * placement, motion, weapon and flags, traces the ground and writes solved transforms back into
 * the skeleton. A state's isServer and localClientIndex choose between the server game's entities
 * and the client game's records, and a missing entity yields null, zero or false. For each solve,
 * IKImport_GetBoneMatrixArrayLocalBones stores the root transform in the state and resets the
 * root; afterwards IKImport_ApplyIKToSkeleton or IKImport_RestoreRoot must put it back.
 */
#include "ik/ik_import.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_snapshot.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "ik/ik_layers.h"
#include "ik/ik_math.h"
#include "ik/ik_system.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_raycast.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_print.h"
#include "qcommon/common.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/xmodel.h"

namespace {

constexpr uint8_t DOBJ_FLAG_HAND_IK = 0x10; // the animation allows hand IK
constexpr int IK_RECHECK_FRAMES = 10;
constexpr int IK_RECHECK_SPREAD = 5;
constexpr int IK_CONTENTS_TERRAIN = 0x810011;

bool IKImport_CheckEntityIndex(int entityNum)
{
    ASSERT_MSG(entityNum >= 0 && entityNum < IK_MAX_ENTITIES, "(entityIndex >= 0 && entityIndex < (1<<10))");
    // The range is tested again after the assertion, so that callers get a false they can handle
    // where the assertion does not stop the program.
    return entityNum >= 0 && entityNum < IK_MAX_ENTITIES;
}

const game_entity_t *IKImport_Entity(int entityNum)
{
    return IKImport_CheckEntityIndex(entityNum) ? &g_entities[entityNum] : nullptr;
}

// The client game's globals of a client instance's local client. Instances live on without
// them (a menu's models, the client game's shutdown): they then yield nothing.
const CgameGlobals *IKImport_ClientGlobals(int localClientIndex)
{
    return localClientIndex == 0 ? CG_GetLocalClientGlobals(localClientIndex) : nullptr;
}

const centity_t *IKImport_ClientEntity(int localClientIndex, int entityNum)
{
    // Both tests come before the lookup: the number has to be in range and the client's globals
    // have to exist before CG_GetEntity is called.
    if (!IKImport_CheckEntityIndex(entityNum) || !IKImport_ClientGlobals(localClientIndex))
        return nullptr;
    return CG_GetEntity(localClientIndex, entityNum);
}

// An entity as the side of a state or instance sees it: the server game's entity, or the client
// game's record of it (in use while it is in the next snapshot).
struct IKEntity {
    // Null when the side has no such entity; callers test it before reading, and inUse is then
    // false as well.
    const entity_state_t *s;
    bool inUse;
};

IKEntity IKImport_EntityOf(bool server, int localClientIndex, int entityNum)
{
    if (server) {
        const game_entity_t *ent = IKImport_Entity(entityNum);
        // The server's record exists for each number in range, even for a free slot, so inUse has
        // to be carried separately.
        return ent ? IKEntity{&ent->s, ent->r.inuse != 0} : IKEntity{nullptr, false};
    }
    const centity_t *cent = IKImport_ClientEntity(localClientIndex, entityNum);
    return cent ? IKEntity{&cent->nextState, (cent->flags & CENT_FLAG_NEXT_VALID) != 0} : IKEntity{nullptr, false};
}

// The state's own entity when entityNum is negative.
IKEntity IKImport_StateEntity(const IKState *state, int entityNum = -1)
{
    return IKImport_EntityOf(state->isServer != 0, state->localClientIndex, entityNum < 0 ? state->entityNum : entityNum);
}

const CgameGlobals *IKImport_StateClientGlobals(const IKState *state)
{
    return state->isServer ? nullptr : IKImport_ClientGlobals(state->localClientIndex);
}

// The client game predicts this entity's player state: the local player, or the one it follows.
bool IKImport_ClientPredicts(const CgameGlobals *cgameGlob, int entityNum)
{
    return cgameGlob && cgameGlob->predictedPlayerState.clientNum == entityNum;
}

// The client info of a player on the state's side; null while it is not valid.
const clientinfo_t *IKImport_ClientInfo(const IKState *state)
{
    // Client info is indexed by client slot, so entities past the pool have none.
    if (state->entityNum < 0 || state->entityNum >= IK_STATE_POOL_SIZE)
        return nullptr;
    // The server's table is the default; a client state swaps in the one from its own globals.
    const bgs_t *bgs = &level_bgs;
    if (!state->isServer) {
        const CgameGlobals *cgameGlob = IKImport_StateClientGlobals(state);
        if (!cgameGlob)
            return nullptr;
        bgs = &cgameGlob->bgs;
    }
    const clientinfo_t *ci = &bgs->clientinfo[state->entityNum];
    return ci->infoValid ? ci : nullptr;
}

const game_client_t *IKImport_ConnectedClient(const IKState *state)
{
    // A game client exists on the server side only, so a client state gets null here and has to
    // use predicted or snapshot data.
    if (!state->isServer)
        return nullptr;
    const game_entity_t *ent = IKImport_Entity(state->entityNum);
    if (!ent || !ent->client || ent->client->sess.connected != CON_CONNECTED)
        return nullptr;
    return ent->client;
}

const XModel *IKImport_FirstModel(const IKState *state)
{
    // Bone numbers in objBone refer to this first model, which is why lookups, parents and base
    // translations all go through it.
    return DObjGetModel(state->model, 0);
}

// The local matrix of a model bone: its animated rotation and translation, with the base
// translation of a non-root bone.
void IKImport_LocalBoneMatrix(const XModel *model, const DObjAnimMat *mat, int bone, float out[4][4])
{
    vec3_t trans;
    Vec3Copy(mat->trans, trans);
    if (bone >= model->numRootBones) {
        // The base tables leave out the root bones, so a bone's entry sits at its number minus
        // numRootBones.
        const float *base = model->localTrans[bone - model->numRootBones];
        for (int i = 0; i < 3; ++i)
            trans[i] += base[i];
    }
    IK_QuatTransToMatrix(mat->quat, trans, out);
}

int IKImport_ModelParent(const XModel *model, int bone)
{
    if (bone < model->numRootBones)
        return -1;
    // The table stores the distance back to the parent, not its number: with one root bone, bone 7
    // uses entry 6, and a 2 there means parent 5.
    return bone - model->parentList[bone - model->numRootBones];
}

// The bone's local rotation or translation (with its base translation) holds a NaN or an
// infinity.
bool IKImport_BoneIsNotFinite(const XModel *model, const DObjAnimMat *mat, int bone)
{
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(mat->quat[i]))
            return true;
    }
    const float *base = bone >= model->numRootBones ? model->localTrans[bone - model->numRootBones] : nullptr;
    for (int i = 0; i < 3; ++i) {
        // The sum is tested, not the two parts, because the sum is what goes into the bone's
        // matrix; two finite values can still overflow when added.
        if (!std::isfinite(mat->trans[i] + (base ? base[i] : 0.0f)))
            return true;
    }
    return false;
}

// The IK bone's transform relative to its first ancestor that is an IK bone or a root bone.
void IKImport_ComposeToIKParent(const IKState *state, const XModel *model, const DObjAnimMat *mats, int bone,
                                float out[4][4])
{
    // Starts with the bone's own matrix and multiplies in each ancestor on the way up. An IK bone
    // ends the loop before it is included, but a root bone that is no IK bone is still included.
    // For a chain 9, 8, 3 where 3 is an IK bone, the result is local(9) * local(8).
    IKImport_LocalBoneMatrix(model, &mats[bone], bone, out);
    for (int parent = IKImport_ModelParent(model, bone); parent >= 0 && !state->ikBoneOfObjBone[parent];
         parent = IKImport_ModelParent(model, parent)) {
        float local[4][4], composed[4][4];
        IKImport_LocalBoneMatrix(model, &mats[parent], parent, local);
        IK_MatrixMultiply(out, local, composed);
        IK_MatrixCopy(composed, out);
        if (parent < model->numRootBones)
            break;
    }
}

// Server: a player whose game client, if any, is connected. Client: a player in the next
// snapshot that is not a ragdoll and not marked with flags bit 18.
bool IKImport_AdmitEntity(const DObj *obj)
{
    // The object stores its entity number plus one, so an object with entnum 0 ends up as -1 and
    // is turned down by the range check.
    const int entityNum = obj->entnum - 1;
    if (DObjIsServerOrNoClient(obj)) {
        const game_entity_t *ent = IKImport_Entity(entityNum);
        if (!ent || ent->s.eType != ET_PLAYER)
            return false;
        return !ent->client || ent->client->sess.connected == CON_CONNECTED;
    }
    const centity_t *cent = IKImport_ClientEntity(DObjGetLocalClientIndex(obj), entityNum);
    return cent && (cent->flags & CENT_FLAG_NEXT_VALID) && !cent->pose.isRagdoll &&
           !(cent->nextState.lerp.eFlags & EF_DEAD) && cent->nextState.eType == ET_PLAYER;
}

void IKImport_WalkUpParts(const XModel *model, int bone, uint32_t *partBits)
{
    while (bone >= 0) {
        ASSERT(bone < IK_MAX_OBJ_BONES);
        // A marked bone ends the climb, since an earlier walk marked its ancestors too. Bits that
        // the caller has set beforehand must follow the same rule, or the ancestors above them
        // stay unmarked.
        if (DObjPartBitsTest(partBits, bone))
            return;
        DObjPartBitsSet(partBits, bone);
        if (bone < model->numRootBones)
            return;
        bone -= model->parentList[bone - model->numRootBones];
    }
}

bool IKImport_EntityIsPlayerType(const DObj *obj)
{
    const IKEntity ent = IKImport_EntityOf(DObjIsServerOrNoClient(obj), DObjGetLocalClientIndex(obj), obj->entnum - 1);
    return ent.s && ent.s->eType == ET_PLAYER;
}

int IKImport_RandomFor(const DObj *obj)
{
    return DObjIsServerOrNoClient(obj) ? G_Random() : I_rand();
}

void IKImport_SetRecheck(IKState *state, const DObj *obj)
{
    // The random part keeps objects from all being rechecked in the same frame: a draw of 7 gives
    // 7 % 5 = 2, so the next check comes 12 frames on.
    state->recheckFrame = com_frameCount + IK_RECHECK_FRAMES + IKImport_RandomFor(obj) % IK_RECHECK_SPREAD;
}

// Bone names are the models' interned strings: a name no string holds is in no model. Looking
// them up takes no reference, so IK keeps none.
bool IKImport_FindModelBone(const DObj *obj, const char *name, int modelIndex, uint8_t *index)
{
    const unsigned int string = SL_FindString(name);
    // String 0 means the name is not interned, so no model is searched for it.
    return string && DObjGetBoneIndex(obj, string, index, modelIndex);
}

const float s_debugColours[4][4] = {
    {1.0f, 0.0f, 0.0f, 1.0f},
    {0.0f, 1.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, 1.0f, 1.0f},
    {0.0f, 0.75f, 0.75f, 1.0f},
};

} // namespace

IKState *IKImport_GetDObjIKState(const DObj *obj)
{
    return static_cast<IKState *>(obj->ikState);
}

void IKImport_SetDObjIKState(DObj *obj, IKState *state)
{
    DObjSetIKState(obj, state);
}

// Answers in three stages: cheap refusals, then the stored answer while a recheck is not yet due,
// then the full check, which may claim a state. Refusals stay cached for some frames, while an
// admitted entity is checked again on each call.
bool IKImport_IsIKEntity(DObj *obj)
{
    IKProfileScope profile("IKImport_IsIKEntity");
    const int entityNum = obj->entnum - 1;
    if (entityNum < 0 || entityNum >= IK_MAX_ENTITIES || DObjTestFlags(obj, DOBJ_FLAG_NOT_IK_ENTITY))
        return false;
    // The settings and the states are read from here on, so the system has to be set up first.
    if (!g_ikSystem.bInitialized)
        IK_Init();
    if (!IKImport_EntityIsPlayerType(obj)) {
        // The object is marked so that the flag test above can turn it away without another look
        // at its entity type.
        DObjSetNotIKEntity(obj, true);
        DObjSetIKActive(obj, false);
        return false;
    }
    IKState *state = IK_GetIKState(entityNum, obj, false);
    if (state) {
        // While the recheck frame lies ahead, the flag left by the last full check is the answer.
        if (state->recheckFrame > com_frameCount)
            return DObjIsIKActive(obj);
        // Set before the checks, so that each refusal below also holds until the next recheck.
        IKImport_SetRecheck(state, obj);
    }
    // Cleared up front, so that each early return below leaves the object without IK; only the end
    // of the function sets it again.
    DObjSetIKActive(obj, false);
    const dvar_t *enable = g_ikSystem.dvars[IKDVAR_ENABLE];
    if (!enable || !Dvar_GetBool(enable))
        return false;
    if (!IK_GetStatePool(DObjGetLocalClientIndex(obj)))
        return false;
    // A state whose bones did not match its model stays refused, and an object without models has
    // no bones to look up.
    if ((state && !state->bonesValid) || DObjGetNumModels(obj) < 1)
        return false;
    if (!IKImport_AdmitEntity(obj))
        return false;
    if (!state) {
        // Only client slots have states; a player-typed entity past them (a snapshot or a
        // script can make one) gets no IK rather than the claim's error.
        if (entityNum >= IK_STATE_POOL_SIZE)
            return false;
        state = IK_GetIKState(entityNum, obj, true);
        ASSERT_MSG(state, "IKImport_IsIKEntity(): no free IK slots. This is fatal.");
        if (!state)
            return false;
    }
    if (!state->bonesValid)
        return false;
    // The weights are brought up to date first, because the test of active comes right after and
    // the frame update is meant for active states only.
    IK_UpdateLayerWeights(state);
    if (!state->active)
        return false;
    IK_UpdateFrameState(state);
    // Undoes the delay set above: the current frame is not later than itself, so the next call
    // runs the full check again.
    state->recheckFrame = com_frameCount;
    DObjSetIKActive(obj, true);
    return true;
}

// Adds the bones IK needs to the set of parts requested for the skeleton: each end bone found in
// the model, with its chain of ancestors up to a root bone. Nothing is added while IK is switched
// off.
void IKImport_AddIKPartBits(DObj *obj, uint32_t *partBits)
{
    const dvar_t *enable = g_ikSystem.dvars[IKDVAR_ENABLE];
    if (!enable || !Dvar_GetBool(enable))
        return;
    if (!g_ikSystem.bInitialized)
        IK_Init();
    const int entityNum = obj->entnum - 1;
    IKState *state = IK_GetIKState(entityNum, obj, false);
    // The parts may be asked for before IKImport_IsIKEntity has claimed a state, so a free one is
    // looked for here.
    if (!state)
        state = IK_FindFreeIKState(entityNum, obj);
    ASSERT_MSG(state, "no free IK slots");
    if (!state || !state->bonesValid)
        return;
    const XModel *model = IKImport_FirstModel(state);
    for (const int ikBone : g_ikEndBones) {
        const int bone = state->objBone[ikBone];
        // Bones the model lacks are skipped, and the number is checked against the model whose
        // parent table the walk is about to read.
        if (bone != IK_NO_OBJ_BONE && bone < model->numBones)
            IKImport_WalkUpParts(model, bone, partBits);
    }
}

bool IKImport_FindBone(IKState *state, int ikBone)
{
    const XModel *model = IKImport_FirstModel(state);
    // Starts out as the not-looked-up value, so the lookup is a fresh one.
    uint8_t index = DOBJ_BONE_NOT_LOOKED_UP;
    if (!model || !IKImport_FindModelBone(state->model, state->ikSystem->boneNames[ikBone], 0, &index))
        return false;
    // Refused before the index is used, since the parent and translation tables cover the model's
    // own bones only.
    if (index >= model->numBones)
        return false;
    ASSERT(index < IK_MAX_OBJ_BONES);
    // Stored plus one so that 0 can mean that the bone is no IK bone: IK bone 0 is kept as 1.
    // IKImport_ComposeToIKParent relies on this when it tests for nonzero.
    state->ikBoneOfObjBone[index] = static_cast<uint8_t>(ikBone + 1);
    state->objBone[ikBone] = index;
    return true;
}

bool IKImport_HasRequiredEndBones(const IKState *state)
{
    if (!state->bonesValid)
        return false;
    for (const int ikBone : g_ikEndBones) {
        // A missing bone matters only if it is required; optional ones may be absent, and later
        // steps skip them.
        if (IK_IsBoneRequired(ikBone) && state->objBone[ikBone] == IK_NO_OBJ_BONE)
            return false;
    }
    return true;
}

// Turns the animated skeleton into the solver's input matrices. All IK bones are checked before
// anything is changed, so a false return leaves the skeleton as it was and there is no root to
// restore.
bool IKImport_GetBoneMatrixArrayLocalBones(IKState *state)
{
    DObjAnimMat *mats = DObjGetExistingSkelMat(state->model);
    const XModel *model = IKImport_FirstModel(state);
    for (int ikBone = 0; ikBone < IKBONE_COUNT; ++ikBone) {
        const int bone = state->objBone[ikBone];
        if (bone == IK_NO_OBJ_BONE || !IKImport_BoneIsNotFinite(model, &mats[bone], bone))
            continue;
        // The data come from the model and its animations: a NaN (or an infinity) would spread
        // through every solve, so the animated skeleton stays as it is. Said once a claim.
        if (!state->badBoneDataReported)
            Com_PrintWarning(CON_CHANNEL_ANIM,
                         "IKImport_GetBoneMatrixArrayLocalBones(): NAN bone data in model %s for bone %s (obj index = %d)\n",
                         model->name, state->ikSystem->boneNames[ikBone], bone);
        state->badBoneDataReported = 1;
        return false;
    }
    // The root transform is put aside and replaced by the identity, so that the solver works on
    // bones free of it. It must be saved before the clearing lines below.
    Vec3Copy(mats[0].trans, state->rootTrans);
    Vec4Copy(mats[0].quat, state->rootQuat);
    Vec3Clear(mats[0].trans);
    mats[0].quat[0] = mats[0].quat[1] = mats[0].quat[2] = 0.0f;
    mats[0].quat[3] = 1.0f;
    // DObjFixWeight goes with each change of a rotation in this code, and here it runs over the
    // calculated bones before their matrices are built. At most 128 bones are visited: a model
    // with 60 has 60 visited.
    DObjPartBitsForEach(state->calcBones, 0, model->numBones < 128 ? model->numBones : 128,
                        [&](int bone) { DObjFixWeight(&mats[bone]); });
    for (int ikBone = 0; ikBone < IKBONE_COUNT; ++ikBone) {
        const int bone = state->objBone[ikBone];
        if (bone == IK_NO_OBJ_BONE) {
            // A bone the model lacks gets a zero matrix, so nothing of an earlier pose stays in
            // its slot.
            std::memset(state->matArrayPreIK[ikBone], 0, sizeof(state->matArrayPreIK[ikBone]));
            continue;
        }
        IKImport_ComposeToIKParent(state, model, mats, bone, state->matArrayPreIK[ikBone]);
        IK_CheckMatrix(state->matArrayPreIK[ikBone]);
    }
    return true;
}

void IKImport_RestoreRoot(IKState *state)
{
    // Copies the saved root back without applying any solved bones. It is valid only after
    // IKImport_GetBoneMatrixArrayLocalBones has returned true, because that call fills the saved
    // values.
    DObjAnimMat *root = &DObjGetExistingSkelMat(state->model)[0];
    Vec3Copy(state->rootTrans, root->trans);
    Vec4Copy(state->rootQuat, root->quat);
    DObjFixWeight(root);
}

void IKImport_ApplyIKToSkeleton(IKState *state)
{
    IKProfileScope profile("IKImport_ApplyIKToSkeleton");
    DObjAnimMat *mats = DObjGetExistingSkelMat(state->model);
    if (state->active) {
        for (int ikBone = 0; ikBone < IKBONE_COUNT; ++ikBone) {
            const int bone = state->objBone[ikBone];
            // Only bones whose bit the solver set in appliedMask are changed; for IK bone 3 that
            // is the bit with value 8. The others keep their animated pose.
            if (bone == IK_NO_OBJ_BONE || !(state->appliedMask & (1u << ikBone)))
                continue;
            float quat[4], trans[3];
            IK_MatrixToQuatTrans(state->matArrayOutput[ikBone], quat, trans);
            DObjAnimMat *mat = &mats[bone];
            // The origin bone takes only the translation; its rotation stays as animated.
            if (ikBone != IKBONE_ORIGIN) {
                // The transform turns the bone in its own frame (post = transform then pre).
                DObjQuatMul(mat->quat, quat, mat->quat);
                DObjFixWeight(mat);
            }
            // The solved translation is a change relative to the animated one, so it is added
            // instead of replacing it.
            Vec3Add(mat->trans, trans, mat->trans);
        }
    }
    // The root was the identity during the solve, so what it holds now is just what IK added.
    // Multiplying that by the saved transform applies the addition within the original root's
    // frame; without an addition the result is the saved root itself. A second call for the same
    // solve would apply the saved root twice.
    DObjAnimMat *root = &mats[0];
    float saved[4][4], current[4][4], rebuilt[4][4];
    IK_QuatTransToMatrix(state->rootQuat, state->rootTrans, saved);
    IK_QuatTransToMatrix(root->quat, root->trans, current);
    IK_MatrixMultiply(current, saved, rebuilt);
    IK_MatrixToQuatTrans(rebuilt, root->quat, root->trans);
    DObjFixWeight(root);
}

// The entity's origin, yaw and view angles as its side knows them.
static float IKImport_ReadEntityPlacement(IKState *state)
{
    // The yaw is returned while origin and view angles are written to the state. If no entity is
    // found the yaw is 0 and the state keeps its previous values.
    if (state->isServer) {
        const game_entity_t *ent = IKImport_Entity(state->entityNum);
        if (!ent || !ent->r.inuse)
            return 0.0f;
        Vec3Copy(ent->r.currentOrigin, state->origin);
        if (ent->client)
            Vec3Copy(ent->client->ps.viewangles, state->viewAngles);
        return ent->r.currentAngles[1];
    }
    const CgameGlobals *cgameGlob = IKImport_StateClientGlobals(state);
    // For the predicted player the prediction is preferred to the entity's pose, and the yaw then
    // comes from the view angles.
    if (IKImport_ClientPredicts(cgameGlob, state->entityNum)) {
        const player_state_t &ps = cgameGlob->predictedPlayerState;
        Vec3Copy(ps.origin, state->origin);
        Vec3Copy(ps.viewangles, state->viewAngles);
        return ps.viewangles[1];
    }
    const centity_t *cent = IKImport_ClientEntity(state->localClientIndex, state->entityNum);
    if (!cent)
        return 0.0f;
    Vec3Copy(cent->pose.origin, state->origin);
    if (const clientinfo_t *ci = IKImport_ClientInfo(state))
        Vec3Copy(ci->playerAngles, state->viewAngles);
    return cent->pose.angles[1];
}

void IKImport_UpdateEntityTransform(IKState *state)
{
    const float yaw = IKImport_ReadEntityPlacement(state);
    // Wraps the pitch into the range from -180 up to but not including 180. For 350, p is 0.972,
    // floor(1.472) is 1, and -0.028 * 360 gives -10; 180 itself becomes -180.
    const float p = state->viewAngles[0] / 360.0f;
    state->viewAngles[0] = (p - std::floor(p + 0.5f)) * 360.0f;
    const vec3_t yawAngles = {0.0f, yaw, 0.0f};
    vec3_t axis[3];
    AnglesToAxis(yawAngles, axis);
    IK_MatrixFromAxisOrigin(state->entityYawMat, state->origin, axis, 1.0f);
    // This must come before the next line, which reads the boneControllerExtra it fills. If it
    // finds no client info, the angles from before are used again.
    IKImport_GetBoneControllers(state);
    AnglesToAxis(state->boneControllerExtra, axis);
    float extra[4][4];
    const vec3_t zero = {};
    IK_MatrixFromAxisOrigin(extra, zero, axis, 1.0f);
    // The extra rotation comes first in the product, so it turns within the entity's frame before
    // yaw and origin place it in the world. entityYawMat stays free of it.
    IK_MatrixMultiply(extra, state->entityYawMat, state->entityWorldMat);
}

void IKImport_SetupCollisionCache(IKState *state)
{
    IKCollisionCache *cache = &state->collision;
    // The minimum lies above the maximum, which describes an empty box: no point is inside until
    // the first update sets real bounds.
    Vec3Set(cache->mins, 1.0e38f, 1.0e38f, 1.0e38f);
    Vec3Set(cache->maxs, -1.0e38f, -1.0e38f, -1.0e38f);
    Vec3Copy(cache->mins, cache->visitor.m_mins);
    Vec3Copy(cache->maxs, cache->visitor.m_maxs);
    cache->visitor.clear();
    cache->counters[0] = cache->counters[1] = 0;
    state->traceHint = 0;
}

void IKImport_UpdateCollisionCache(IKState *state)
{
    IKProfileScope profile("IKImport_UpdateCollisionCache");
    IKCollisionCache *cache = &state->collision;
    // The box spans 40 by 40 units around the origin and reaches from 10 below it to 40 above: at
    // height 100 it covers 90 to 140. IKImport_Trace finds only geometry gathered here, so origin
    // has to be current before this call.
    const vec3_t mins = {state->origin[0] - 20.0f, state->origin[1] - 20.0f, state->origin[2] - 10.0f};
    const vec3_t maxs = {state->origin[0] + 20.0f, state->origin[1] + 20.0f, state->origin[2] + 40.0f};
    const vec3_t extents = {32.0f, 32.0f, 32.0f};
    // With the state's terrain flag clear (nothing in this program sets it) the mask is the same
    // whatever the second flags word holds.
    const int contents = IK_CONTENTS_TERRAIN;
    // Hints kept from traces with another content mask are dropped, as they belong to a different
    // set of geometry.
    if (contents != cache->contents)
        state->footTraceHints[0] = state->footTraceHints[1] = 0;
    cache->contents = contents;
    Vec3Copy(mins, cache->mins);
    Vec3Copy(maxs, cache->maxs);
    const ClipMap *world = state->ikSystem->collisionWorld;
    // Without a world, or with one that has no nodes, the cache is emptied, and later traces
    // simply hit nothing.
    if (world && world->numNodes)
        cache->visitor.update_box(mins, maxs, contents, extents);
    else
        cache->visitor.clear();
}

// The hint a trace index keeps between calls: the general one for -1, else the index's own.
static int32_t *IKImport_TraceHint(IKState *state, int traceIndex)
{
    // The limit comes from the size of the array itself, so an index past its end falls back to
    // the general hint.
    if (traceIndex >= 0 && traceIndex < static_cast<int>(sizeof(state->footTraceHints) / sizeof(int32_t)))
        return &state->footTraceHints[traceIndex];
    return &state->traceHint;
}

// Casts a ray or a sphere against the collected geometry and returns whether it hit. The hit
// point, normal and fraction are written on a miss too, so callers must go by the return value.
bool IKImport_Trace(IKState *state, const float *start, const float *end, float radius, float *hitPoint,
                    float *hitNormal, int traceIndex, float *fraction, bool skipStart)
{
    IKProfileScope profile("IK Trace");
    const static_colgeom_visitor_t &visitor = state->collision.visitor;
    // The collected geometry as a primitive list: the casts test it in place of the world tree.
    CollisionPrim prims[static_colgeom_visitor_t::MAX_BRUSHES + static_colgeom_visitor_t::MAX_PARTITION_LEAVES];
    // Brushes and partition leaves are packed into one list without gaps; the array has room for
    // the maximum of both kinds.
    int count = 0;
    for (int i = 0; i < visitor.m_brush_count; ++i) {
        prims[count].type = COL_BRUSH;
        prims[count++].brush = visitor.m_brushes[i];
    }
    for (int i = 0; i < visitor.m_partition_leaf_count; ++i) {
        prims[count].type = COL_PARTITION;
        prims[count++].aabbTree = visitor.m_partition_leaves[i];
    }
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    params.contentmask = static_cast<uint32_t>(state->collision.contents);
    params.prims = prims;
    params.primCount = count;
    TraceResults results = {};
    // A full fraction stands for no hit, so it has to be set before the cast.
    results.fraction = 1.0f;
    int32_t *hint = IKImport_TraceHint(state, traceIndex);
    // A radius of exactly 0 takes the ray cast instead of the sphere cast.
    if (radius != 0.0f)
        CM_SphereCastPrimsInMap(&results, start, end, radius, &params, hint, CM_GetClipMap());
    else
        CM_RayCastPrimsInMap(&results, start, end, &params, hint, CM_GetClipMap());
    // On a miss this is the end point. For a sphere it is the position of the centre at contact,
    // not the point touched on the surface.
    for (int i = 0; i < 3; ++i)
        hitPoint[i] = start[i] + (end[i] - start[i]) * results.fraction;
    Vec3Copy(results.normal, hitNormal);
    if (fraction)
        *fraction = results.fraction;
    if (results.fraction >= 1.0f)
        return false;
    // With skipStart, a hit within the first thousandth of the path is reported as none, which
    // ignores geometry the trace starts in or against. A fraction of 0.0005 gives false with it
    // and true without.
    return !skipStart || results.fraction > 0.001f;
}

int32_t IKImport_GetEntityFlags(const IKState *state, int entityNum)
{
    // A negative number stands for the state's own entity. The 0 returned for a missing entity
    // looks the same as an entity with no flags set.
    const IKEntity ent = IKImport_StateEntity(state, entityNum);
    return ent.s ? ent.s->lerp.eFlags : 0;
}

int32_t IKImport_GetEntityFlags2(const IKState *state)
{
    const IKEntity ent = IKImport_StateEntity(state);
    return ent.s ? ent.s->lerp.eFlags2 : 0;
}

int IKImport_GetTrajectoryType(const IKState *state)
{
    const IKEntity ent = IKImport_StateEntity(state);
    return ent.s ? ent.s->lerp.pos.trType : 0;
}

// Client: the velocity the last two snapshots show, when they lie apart in time.
static void IKImport_SnapshotVelocity(const CgameGlobals *cgameGlob, const centity_t *cent, float *velocity)
{
    if (!cgameGlob->snap || !cgameGlob->nextSnap)
        return;
    // Server times are in milliseconds. A zero or negative interval is refused because the
    // division below needs a positive one, and the caller's cleared velocity then stands.
    const int interval = cgameGlob->nextSnap->serverTime - cgameGlob->snap->serverTime;
    if (interval <= 0)
        return;
    vec3_t moved;
    Vec3Sub(cent->nextState.lerp.pos.trBase, cent->prevState.pos.trBase, moved);
    // The interval is turned into seconds: 10 units in 50 ms is 10 / 0.05 = 200 units per second.
    Vec3Scale(moved, 1.0f / (static_cast<float>(interval) * 0.001f), velocity);
}

void IKImport_GetVelocity(IKState *state)
{
    // Cleared first, so that each path below that finds no source leaves a velocity of zero.
    Vec3Clear(state->velocity);
    if (state->isServer) {
        if (!IKImport_IsPlayerEntity(state))
            return;
        if (const game_client_t *client = IKImport_ConnectedClient(state))
            Vec3Copy(client->ps.velocity, state->velocity);
        return;
    }
    const CgameGlobals *cgameGlob = IKImport_StateClientGlobals(state);
    if (IKImport_ClientPredicts(cgameGlob, state->entityNum)) {
        Vec3Copy(cgameGlob->predictedPlayerState.velocity, state->velocity);
        return;
    }
    if (const centity_t *cent = IKImport_ClientEntity(state->localClientIndex, state->entityNum))
        IKImport_SnapshotVelocity(cgameGlob, cent, state->velocity);
}

bool IKImport_GetBoneControllers(IKState *state)
{
    // Writes nothing unless the state belongs to a player with valid client info. On a false
    // return the controllers keep their last values.
    if (!IKImport_IsPlayer(state))
        return false;
    const clientinfo_t *ci = IKImport_ClientInfo(state);
    if (!ci)
        return false;
    for (int i = 0; i < AIM_BLEND_BONES; ++i)
        Vec3Copy(ci->aimBlend.bones[i], state->boneControllers[i]);
    Vec3Copy(ci->aimBlend.legs, state->boneControllerExtra);
    return true;
}

int IKImport_GetActorNum(const IKState *state)
{
    const IKEntity ent = IKImport_StateEntity(state);
    const bool actor = ent.s && ent.s->eType == ET_ACTOR;
    // A client entity's type comes from the snapshots: only the server's own entities are asserted.
    ASSERT(actor || !state->isServer);
    // The actor number sits in a union, so it is read only when the type is ET_ACTOR. A 0 can
    // therefore mean actor 0 or no actor at all.
    return actor ? ent.s->lerp.u.actor.index.actorNum : 0;
}

bool IKImport_IsPlayerEntity(const IKState *state)
{
    const IKEntity ent = IKImport_StateEntity(state);
    // Goes by the entity's current type, whereas IKImport_IsPlayer goes by the number alone and
    // needs no entity to exist.
    return ent.s && ent.s->eType == ET_PLAYER;
}

bool IKImport_IsPlayer(const IKState *state)
{
    return state->entityNum < IK_FIRST_ACTOR_ENTITY;
}

bool IKImport_IsValidEntityNum(int entityNum)
{
    return entityNum < IK_MAX_ENTITIES;
}

// The weapon a player state holds: the off-hand one while bit 1 of its weapon flags is set.
static Weapon IKImport_HeldWeapon(const player_state_t &ps)
{
    return (ps.weapFlags & 2) ? ps.offHandWeapon : ps.weapon;
}

static Weapon IKImport_GetWeapon(const IKState *state)
{
    const IKEntity ent = IKImport_StateEntity(state);
    // An empty Weapon is the answer wherever the holder is unknown. Non-players take the weapon
    // from the entity state; players take it from the player state, or from client info when the
    // client does not predict them.
    if (!ent.s)
        return Weapon{};
    if (!IKImport_IsPlayer(state))
        return ent.s->weapon;
    if (state->isServer) {
        const game_client_t *client = IKImport_ConnectedClient(state);
        return client ? IKImport_HeldWeapon(client->ps) : Weapon{};
    }
    const CgameGlobals *cgameGlob = IKImport_StateClientGlobals(state);
    if (IKImport_ClientPredicts(cgameGlob, state->entityNum))
        return IKImport_HeldWeapon(cgameGlob->predictedPlayerState);
    const clientinfo_t *ci = IKImport_ClientInfo(state);
    return ci ? ci->weapon : Weapon{};
}

const WeaponDef *IKImport_GetWeaponDef(const IKState *state)
{
    return BG_GetKnownWeaponDef(IKImport_GetWeapon(state));
}

const WeaponVariantDef *IKImport_GetWeaponVariantDef(const IKState *state)
{
    const Weapon weapon = IKImport_GetWeapon(state);
    // The weapon is checked first, so an empty or unknown one gives null instead of reaching the
    // variant lookup.
    return BG_IsKnownWeapon(weapon) ? BG_GetWeaponVariantDef(weapon) : nullptr;
}

bool IKImport_GetWeaponHandOffsets(const IKState *state, float *offset, float *rotation)
{
    // On a false return offset and rotation are left unwritten, so the caller must not use them
    // then.
    if (!IKImport_GetWeaponVariantDef(state))
        return false;
    const Weapon weapon = IKImport_GetWeapon(state);
    if (IKImport_GetEntityFlags(state) & EF_PRONE)
        BG_GetLeftHandProneIK(weapon, offset, rotation);
    else
        BG_GetLeftHandIK(weapon, offset, rotation);
    return true;
}

// Server: some connected player lies within range of the actor. Client: the local view does.
static bool IKImport_AIWithinRange(const IKState *state, float range)
{
    if (!state->isServer) {
        const CgameGlobals *cgameGlob = IKImport_StateClientGlobals(state);
        const centity_t *cent = IKImport_ClientEntity(state->localClientIndex, state->entityNum);
        // Squared distances are compared, which spares a square root: a range of 100 is tested as
        // 10000. Without globals or an entity record the answer is false.
        return cgameGlob && cent && Vec3DistanceSq(cgameGlob->refdef.vieworg, cent->pose.origin) < range * range;
    }
    const game_entity_t *self = IKImport_Entity(state->entityNum);
    // Only the client slots are searched, and a missing actor entity ends the loop before its
    // first pass.
    for (int i = 0; i < IK_STATE_POOL_SIZE && self; ++i) {
        const game_entity_t *player = &g_entities[i];
        if (player->r.inuse && player->client && player->client->sess.connected == CON_CONNECTED &&
            Vec3DistanceSq(player->r.currentOrigin, self->r.currentOrigin) <= range * range)
            return true;
    }
    return false;
}

bool IKImport_IsAIAllowed(IKState *state)
{
    const dvar_t *enable = g_ikSystem.dvars[IKDVAR_ENABLE];
    if (!enable || !Dvar_GetBool(enable) || !state->inUse || !IK_StateEnabled(state))
        return false;
    IKSystem *sys = state->ikSystem;
    if (!state->active && sys->activeAICount >= IK_StateDvar(state, IKDVAR_AI_POOL_SIZE).integer)
        return false;
    if (!IKImport_AIWithinRange(state, IK_StateDvar(state, IKDVAR_AI_RANGE_MAX).value))
        return false;
    if (!state->active)
        sys->activeAICount = 999;
    return true;
}

bool IKImport_StanceFlag(const IKState *state)
{
    if (!state->isServer) {
        const IKEntity ent = IKImport_StateEntity(state);
        return ent.s && (ent.s->lerp.eFlags & EF_VEHICLE) && (ent.s->lerp.eFlags2 & EF2_REMOTE_CONTROL);
    }
    // The server reads the flags from the connected client's player state, while the client side
    // has to use the entity state from the snapshot.
    const game_client_t *client = IKImport_ConnectedClient(state);
    return client && (client->ps.eFlags & EF_VEHICLE) && (client->ps.eFlags2 & EF2_REMOTE_CONTROL);
}

bool IKImport_IsSupported(const IKState *state)
{
    const int32_t flags = IKImport_GetEntityFlags(state);
    if ((flags & EF_VEHICLE) || (flags & EF_DEAD))
        return false;
    const IKEntity ent = IKImport_StateEntity(state);
    if (!ent.s)
        return false;
    const int ground = ent.s->groundEntityNum;
    // In the air, only an entity with a turret flag counts as supported.
    if (ground == ENTITYNUM_NONE)
        return (flags & EF_TURRET) != 0;
    if (ground == ENTITYNUM_WORLD)
        return true;
    // Standing on another entity counts while that entity is in use, except for types 6 and 14. On
    // the client this means that it has to be in the next snapshot.
    const IKEntity other = IKImport_StateEntity(state, ground);
    if (!other.s || !other.inUse || other.s->eType == 6)
        return false;
    return other.s->eType != 14;
}

bool IKImport_TerrainDisabled(const IKState *state)
{
    // The two settings differ in kind: the players' one is a switch, the AI one an integer for
    // which only 0 disables terrain.
    if (IKImport_IsPlayer(state))
        return !IK_StateDvar(state, IKDVAR_ENABLE_PLAYER_TERRAIN).enabled;
    return IK_StateDvar(state, IKDVAR_ENABLE_AI_TERRAIN).integer == 0;
}

bool IKImport_IsFollowedEntity(const IKState *state)
{
    // Only a client game follows an entity: as a spectator, or with its follow flag.
    const CgameGlobals *cgameGlob = IKImport_StateClientGlobals(state);
    if (!cgameGlob)
        return false;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const bool following = ps.pm_type == PM_SPECTATOR || (static_cast<uint32_t>(ps.otherFlags) & CG_OTHERFLAGS_FOLLOWING);
    // While following, the predicted player state carries the number of the followed client, so
    // comparing it finds the entity being watched.
    return following && ps.clientNum == state->entityNum;
}

float IKImport_HorizontalSpeed(const IKState *state)
{
    // The vertical part is left out: a velocity of (30, 40, 100) gives 50.
    return std::sqrt(state->velocity[0] * state->velocity[0] + state->velocity[1] * state->velocity[1]);
}

bool IKImport_IsMoving(IKState *state)
{
    // More than a query: each call stamps the state's still or moving time, with 1 unit per second
    // as the limit. The velocity has to be refreshed by IKImport_GetVelocity beforehand.
    if (Vec3Length(state->velocity) < 1.0f) {
        state->lastStillTime = state->time;
        return false;
    }
    state->lastMovingTime = state->time;
    return true;
}

bool IKImport_HandAllowedByAnim(const IKState *state)
{
    return DObjTestFlags(state->model, DOBJ_FLAG_HAND_IK);
}

static bool IKImport_HandVariable(const IKState *state)
{
    return IKImport_IsPlayer(state) ? IK_StateDvar(state, IKDVAR_ENABLE_PLAYER_HAND).enabled
                                    : IK_StateDvar(state, IKDVAR_ENABLE_AI_HAND).enabled;
}

static bool IKImport_GroundFlag(const IKState *state, int32_t flags)
{
    // Off a turret the entity's own firing flag decides. On one, the flag is taken from the entity
    // that otherEntityNum names.
    if (!(flags & EF_TURRET))
        return (flags & EF_FIRING) != 0;
    const IKEntity ent = IKImport_StateEntity(state);
    // The cast makes a negative number large, -1 becoming 65535, so the single upper limit below
    // refuses it. That check also keeps a negative number from being read as the state's own
    // entity.
    const int other = ent.s ? static_cast<uint16_t>(ent.s->otherEntityNum) : int{ENTITYNUM_NONE};
    if (other >= IK_MAX_ENTITIES)
        return false;
    return (IKImport_GetEntityFlags(state, other) & EF_FIRING) != 0;
}

// Client only: the lerp test, or the kind's hand setting with the animation's hand bit on an
// entity without flags bit 18.
static bool IKImport_LeftHandCondition(const IKState *state, int32_t flags)
{
    if (state->isServer)
        return false;
    // The test setting takes precedence over the hand setting, the flags and the animation's
    // permission, but it has no effect on the server.
    const dvar_t *test = g_ikSystem.dvars[IKDVAR_LEFT_HAND_LERP_TEST];
    if (test && Dvar_GetBool(test))
        return true;
    return IKImport_HandVariable(state) && !(flags & EF_DEAD) && IKImport_HandAllowedByAnim(state);
}

static bool IKImport_RightHandCondition(const IKState *state)
{
    const dvar_t *test = g_ikSystem.dvars[IKDVAR_RIGHT_HAND_LERP_TEST];
    // The test switches the hand on for the first half of every three seconds: at time 4000 the
    // remainder 1000 gives true, at 5000 the remainder 2000 gives false.
    if (test && Dvar_GetBool(test))
        return state->time % 3000 < 1500;
    uint8_t index = DOBJ_BONE_NOT_LOOKED_UP;
    // Only the presence of the bone counts, and the index found is discarded. The lookup passes -1
    // as the model where IKImport_FindBone passes 0.
    return IKImport_HandVariable(state) &&
           IKImport_FindModelBone(state->model, state->ikSystem->extraNames[1], -1, &index);
}

// Gathers the frame's facts about the entity into one bit mask. The call has a side effect through
// IKImport_IsMoving, which stamps the state's times.
uint32_t IKImport_ComputeConditions(IKState *state)
{
    const int32_t flags = IKImport_GetEntityFlags(state);
    // Worked out once, because two of the bits below share it.
    const bool supported = IKImport_IsSupported(state);
    uint32_t c = 0;
    c |= IKImport_IsFollowedEntity(state) ? IKCOND_FOLLOWED : 0;
    c |= (flags & EF_PRONE) ? IKCOND_FLAGS_BIT3 : 0;
    c |= (flags & EF_CROUCHING) ? IKCOND_FLAGS_BIT2 : 0;
    c |= IKImport_GroundFlag(state, flags) ? IKCOND_GROUND_FLAG : 0;
    c |= (flags & EF_TURRET) ? IKCOND_FLAGS_BITS8AND9 : 0;
    c |= supported ? IKCOND_SUPPORTED : 0;
    c |= IKImport_TerrainDisabled(state) ? IKCOND_TERRAIN_DISABLED : 0;
    c |= IKImport_LeftHandCondition(state, flags) ? IKCOND_LEFT_HAND : 0;
    c |= IKImport_RightHandCondition(state) ? IKCOND_RIGHT_HAND : 0;
    c |= IKImport_IsMoving(state) ? IKCOND_MOVING : 0;
    c |= supported ? IKCOND_SUPPORTED_BY_STATE : 0;
    return c;
}

int IKImport_Random(const IKState *state)
{
    return IKImport_RandomFor(state->model);
}

void IK_DebugDrawLine(const float *from, const float *to, int colour)
{
    static const float black[4] = {};
    // An index outside 0 to 3 falls back to zeros instead of reading past the table.
    const float *c = colour >= 0 && colour < 4 ? s_debugColours[colour] : black;
    G_DebugLine(from, to, c, 0);
}

void IK_DebugDrawAxis(const float m[4][4], float alpha)
{
    for (int i = 0; i < 3; ++i) {
        float colour[4] = {0.0f, 0.0f, 0.0f, alpha};
        colour[i] = 1.0f;
        vec3_t end;
        // Rows 0 to 2 of the matrix are its axes and row 3 its position, so each line runs 5 units
        // from the position along one axis: red for the first, green for the second, blue for the
        // third.
        Vec3Mad(m[3], 5.0f, m[i], end);
        G_DebugLine(m[3], end, colour, 0);
    }
}

void IK_DebugDrawBones(IKState *state)
{
    // Draws only at debug level 2 and only for entity 0.
    if (IK_DebugLevel() != 2 || state->entityNum != 0)
        return;
    for (int i = 0; i < IKBONE_COUNT; ++i) {
        // One missing bone cancels the whole drawing, so the loop below can use each bone and its
        // parent without further tests.
        if (state->objBone[i] == IK_NO_OBJ_BONE)
            return;
    }
    for (int i = 0; i < IKBONE_COUNT; ++i) {
        float local[4][4], world[4][4];
        IK_GetBoneWorldMatrix(state, i, state->matArrayPostIK, local);
        // The bone matrices are relative to the entity, so yaw and origin are applied to bring
        // them into the world. They come from matArrayPostIK, so the solve has to be finished
        // first.
        IK_MatrixMultiply(local, state->entityYawMat, world);
        IK_DebugDrawAxis(world, 1.0f);
        const int parent = state->ikSystem->parents[i];
        // A bone without a parent gets its axes but no connecting line.
        if (parent < 0)
            continue;
        float parentLocal[4][4], parentWorld[4][4];
        IK_GetBoneWorldMatrix(state, parent, state->matArrayPostIK, parentLocal);
        IK_MatrixMultiply(parentLocal, state->entityYawMat, parentWorld);
        IK_DebugDrawLine(world[3], parentWorld[3], 3);
    }
}
