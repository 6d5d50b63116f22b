// Ragdoll bodies: the pool of at most 32 in the physics slot memory, the handles the client game
// holds, creation, references and release, the read accessors, the statistics overlay and the
// write of a body's pose into its model instance's skeleton.
#include <cstdio>
#include <cstring>

#include "cgame/cg_ragdoll_queries.h"
#include "client/cl_scrplace.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "ragdoll/ragdoll.h"
#include "ragdoll/ragdoll_dvars.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "zk/physics/include/phys_mem.h"

// Hands out bodies as counted references: a handle is the body's own address, and the body lives
// until its last reference is released. Ragdoll_Create binds the definition, finds or allocates a
// body and leaves it waiting for a skeleton. From BS_BUILD_PHYSICS on, the current orientation
// buffer can be read, by Ragdoll_GetPosition for one point or by Ragdoll_ApplyToSkeleton for the
// model. An entity's pose stores the handle, so giving a body to a corpse means moving the handle
// and changing the body's dobj together.
enum : int {
    RAGDOLL_BODY_DEF = 1, // every created body uses the second definition
};

#define RAGDOLL_STATS_TOTAL_Y 72.0f
#define RAGDOLL_STATS_STATES_Y 84.0f

// A listed body must keep its address, because the handles given out are those addresses.
static phys_free_list<RagdollBody> s_ragdollBodies;

// ---------------------------------------------------------------------------------------------
// The list

RagdollBody *Ragdoll_FirstBody()
{
    // An empty list gives null here, so first() is only called when there is a body and the walks
    // over the list end at once.
    return s_ragdollBodies.get_count() ? s_ragdollBodies.first() : nullptr;
}

// The body passed in must still be listed, so a loop that frees bodies cannot step on from the one
// it freed.
RagdollBody *Ragdoll_NextBody(const RagdollBody *body)
{
    return s_ragdollBodies.next(body);
}

int Ragdoll_CountBodies()
{
    return s_ragdollBodies.get_count();
}

int Ragdoll_PeakBodies()
{
    return s_ragdollBodies.get_peak_count();
}

bool Ragdoll_BodyInUse(const RagdollBody *body)
{
    return body->references > 0;
}

// Precondition: the handle names a live body. Callers that may hold none test for 0 and -1 first,
// as Ragdoll_TransferHandle does.
RagdollBody *Ragdoll_HandleToBody(RagdollHandle handle)
{
    RagdollBody *body = handle == 0 || handle == -1 ? nullptr : reinterpret_cast<RagdollBody *>(handle);
    ASSERT(body && Ragdoll_BodyInUse(body));
    return body;
}

RagdollHandle Ragdoll_BodyToHandle(const RagdollBody *body)
{
    return reinterpret_cast<RagdollHandle>(body);
}

static RagdollBody *Ragdoll_AllocBody()
{
    // The limit is tested before the list is asked for memory, so a full pool is an ordinary null
    // result for the caller to handle.
    if (s_ragdollBodies.get_count() >= RAGDOLL_MAX_BODIES)
        return nullptr;
    RagdollBody *body = s_ragdollBodies.create(false, "phys_free_list error: out of memory.");
    if (!body)
        return nullptr;
    // The list's memory may hold an earlier body's values. Zeroing it also clears the flags, the
    // queued impulses and the entity tie, where 0 means none.
    memset(static_cast<void *>(body), 0, sizeof(*body));
    Ragdoll_SetState(body, BS_NONE);
    ASSERT(body->references == 0);
    body->references = 1;
    return body;
}

// Expects exactly one reference, the one being given up. The state is reset while the body is
// still listed, since its memory goes back to the list in the last step.
static void Ragdoll_FreeBody(RagdollBody *body)
{
    ASSERT(body->references == 1);
    Ragdoll_SetState(body, BS_NONE);
    body->references = 0;
    s_ragdollBodies.destroy(body);
}

void Ragdoll_FreeAllBodies()
{
    // Starts again from the front each time because the freed body can no longer lead to the next.
    // The count is forced to 1 to meet Ragdoll_FreeBody's precondition, so handles still held
    // elsewhere must not be used afterwards.
    while (RagdollBody *body = Ragdoll_FirstBody()) {
        body->references = 1;
        Ragdoll_FreeBody(body);
    }
}

// ---------------------------------------------------------------------------------------------
// Creation and release

int Ragdoll_CountSimulating()
{
    int count = 0;
    for (RagdollBody *body = Ragdoll_FirstBody(); body; body = Ragdoll_NextBody(body)) {
        // A range test, so it depends on the order of the state values: a state inserted between
        // these two is counted as well.
        if (body->state >= BS_WAIT_FOR_SKELETON && body->state <= BS_SIMULATING)
            ++count;
    }
    return count;
}

// A hit adds a reference, so the caller owes a Ragdoll_Release for each handle that is not 0.
RagdollHandle Ragdoll_FindBody(int dobj)
{
    for (RagdollBody *body = Ragdoll_FirstBody(); body; body = Ragdoll_NextBody(body)) {
        if (body->dobj == dobj) {
            ++body->references;
            return Ragdoll_BodyToHandle(body);
        }
    }
    return 0;
}

// Returns 0 when the definition does not bind, the simulation limit is reached or the pool is
// full. The first two tests come before the lookup, so leaving there strands no reference.
RagdollHandle Ragdoll_Create(int localClientNum, int dobj, bool reset, bool reuse)
{
    ASSERT(dobj != -1);
    if (!Ragdoll_BindDef(RAGDOLL_BODY_DEF))
        return 0;
    if (Ragdoll_CountSimulating() >= Dvar_GetInt(ragdoll_max_simulating))
        return 0;
    RagdollBody *body = reuse ? reinterpret_cast<RagdollBody *>(Ragdoll_FindBody(dobj)) : nullptr;
    if (!body)
        body = Ragdoll_AllocBody();
    if (!body) {
        Com_Printf(CON_CHANNEL_PHYS, "Ragdoll allocation failed, out of ragdoll bodies (obj %d)\n", dobj);
        return 0;
    }
    // Back in BS_NONE, a reused body passes the next test and is set up again for this object and
    // client.
    if (reset)
        Ragdoll_SetState(body, BS_NONE);
    // A reused body already under way keeps its state; the caller only gains a reference to it.
    if (body->state != BS_NONE)
        return Ragdoll_BodyToHandle(body);
    body->dobj = dobj;
    body->ragdollDef = RAGDOLL_BODY_DEF;
    body->localClientNum = localClientNum;
    Ragdoll_SetState(body, BS_WAIT_FOR_SKELETON);
    return Ragdoll_BodyToHandle(body);
}

void Ragdoll_Release(RagdollHandle handle)
{
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    ASSERT(Ragdoll_BodyInUse(body));
    // With two references the first release leaves 1 and the body stays; the second finds 1 and
    // frees it.
    if (body->references == 1)
        Ragdoll_FreeBody(body);
    else
        --body->references;
}

// ---------------------------------------------------------------------------------------------
// Accessors

void Ragdoll_GetPosition(RagdollHandle handle, vec3_t position)
{
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    if (Ragdoll_BodyHasPose(body))
        Vec3Copy(Ragdoll_CurrentOrientations(body)[0].origin, position);
}

void Ragdoll_SetFlags(RagdollHandle handle, uint32_t mask, bool set)
{
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    body->flags = set ? (body->flags | mask) : (body->flags & ~mask);
}

// Moves the reference rather than copying it: the count stays the same, and clearing the source
// prevents a second release. The target's old handle is overwritten, so it must be given back
// before the call.
void Ragdoll_TransferHandle(cpose_t *source, cpose_t *target, int targetEntityNum)
{
    target->isRagdoll = source->isRagdoll;
    target->ragdollHandle = source->ragdollHandle;
    source->isRagdoll = false;
    source->ragdollHandle = 0;
    // Lookups by object, such as Ragdoll_FindBody, must now find the body under its new entity.
    if (target->ragdollHandle != 0 && target->ragdollHandle != -1)
        Ragdoll_HandleToBody(target->ragdollHandle)->dobj = targetEntityNum;
}

void Ragdoll_TransferToCorpse(int localClientNum, int actorEntityNum, int corpseEntityNum)
{
    if (actorEntityNum == corpseEntityNum)
        return;
    cpose_t *actor = CG_GetPose(localClientNum, actorEntityNum);
    cpose_t *corpse = CG_GetPose(localClientNum, corpseEntityNum);
    // An actor marked as ragdoll but without a handle still passes, so the corpse takes over the
    // mark alone.
    if (!actor || !corpse || (!actor->isRagdoll && (actor->ragdollHandle == 0 || actor->ragdollHandle == -1)))
        return;
    // A body the corpse entity still held is given back, not lost.
    if (corpse->ragdollHandle != 0 && corpse->ragdollHandle != -1 && corpse->ragdollHandle != actor->ragdollHandle)
        Ragdoll_Release(corpse->ragdollHandle);
    Ragdoll_TransferHandle(actor, corpse, corpseEntityNum);
}

const RagdollDef *Ragdoll_BodyGetDef(const RagdollBody *body)
{
    return Ragdoll_GetDef(body->ragdollDef);
}

DObj *Ragdoll_BodyGetObj(const RagdollBody *body)
{
    ASSERT(body->dobj != -1);
    return Com_GetClientDObj(body->dobj, body->localClientNum);
}

cpose_t *Ragdoll_BodyGetPose(const RagdollBody *body)
{
    ASSERT(body->dobj != -1);
    return CG_GetPose(body->localClientNum, body->dobj);
}

bool Ragdoll_BodyHasPose(const RagdollBody *body)
{
    return body->state >= BS_BUILD_PHYSICS;
}

// The two buffers swap roles through curOrientationBuffer, so fetch the pointer again after the
// index may have changed.
RagdollOrientation *Ragdoll_CurrentOrientations(RagdollBody *body)
{
    ASSERT(body->curOrientationBuffer == 0 || body->curOrientationBuffer == 1);
    return body->orientations[body->curOrientationBuffer];
}

RagdollOrientation *Ragdoll_PreviousOrientations(RagdollBody *body)
{
    ASSERT(body->curOrientationBuffer == 0 || body->curOrientationBuffer == 1);
    // The exclusive or picks the other buffer: 0 gives 1, and 1 gives 0.
    return body->orientations[body->curOrientationBuffer ^ 1];
}

// ---------------------------------------------------------------------------------------------
// Statistics overlay

void Ragdoll_DrawDebugStats()
{
    if (!Dvar_GetInt(ragdoll_debug))
        return;
    int total = 0;
    int perState[RAGDOLL_NUM_STATES] = {};
    for (RagdollBody *body = Ragdoll_FirstBody(); body; body = Ragdoll_NextBody(body)) {
        ASSERT(static_cast<unsigned>(body->state) < static_cast<unsigned>(RAGDOLL_NUM_STATES));
        ++total;
        // Tested again outside the ASSERT so that the array write does not depend on it. As
        // unsigned, a negative state is out of range too.
        if (static_cast<unsigned>(body->state) < static_cast<unsigned>(RAGDOLL_NUM_STATES))
            ++perState[body->state];
    }
    char line[64];
    snprintf(line, sizeof(line), "RB Total: %d", total);
    // At the screen's left edge, in white.
    CG_DrawDevString(&g_scrPlaceFull, 0.0f, RAGDOLL_STATS_TOTAL_Y, line, nullptr);
    // The six counts are listed by hand, so a further state needs its own placeholder and argument
    // here.
    snprintf(line, sizeof(line), "RB State: %d %d %d %d %d %d", perState[0], perState[1], perState[2], perState[3],
             perState[4], perState[5]);
    CG_DrawDevString(&g_scrPlaceFull, 0.0f, RAGDOLL_STATS_STATES_Y, line, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The pose into the skeleton

static void Ragdoll_WriteSkelMat(const RagdollOrientation &entry, DObjAnimMat *mat)
{
    Vec3Copy(entry.origin, mat->trans);
    Vec4Copy(entry.orientation, mat->quat);
    DObjFixWeight(mat);
}

void Ragdoll_ApplyToSkeleton(const cpose_t *pose, DObj *obj, const uint32_t *wantedBits)
{
    if (!pose->isRagdoll)
        return;
    // The kill-camera copy's body when it has one, else the entity's own (0 and -1 are none).
    const auto valid = [](RagdollHandle h) { return h && h != -1; };
    const RagdollHandle handle = valid(pose->killcamRagdollHandle) ? pose->killcamRagdollHandle : pose->ragdollHandle;
    if (!valid(handle))
        return;
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    // Before this state there is no pose to copy, and the skeleton is left as it is.
    if (body->state < BS_BUILD_PHYSICS)
        return;
    DObjAnimMat *skel = DObjGetSkelMat(obj);
    if (!skel)
        return;
    const RagdollOrientation *current = Ragdoll_CurrentOrientations(body);
    for (int i = 0; i < body->numBones; ++i) {
        const int bone = body->bones[i].animBones[0];
        // 255 marks a bone without a model bone. The claim comes last because it acts on the
        // object: a bone that was not asked for must not be claimed.
        if (bone != 255 && DObjPartBitsTest(wantedBits, bone) && DObjClaimFinalBone(obj, wantedBits, bone))
            Ragdoll_WriteSkelMat(current[i], &skel[bone]);
    }
    for (int i = 0; i < body->numLerpBones; ++i) {
        const int bone = body->lerpBones[i].boneIndex;
        // Lerp bones share the orientation buffer but start after the room for all physics bones,
        // so lerp bone 2 is at RAGDOLL_MAX_BONES + 2 whatever numBones is.
        if (DObjPartBitsTest(wantedBits, bone) && DObjClaimFinalBone(obj, wantedBits, bone))
            Ragdoll_WriteSkelMat(current[RAGDOLL_MAX_BONES + i], &skel[bone]);
    }
}
