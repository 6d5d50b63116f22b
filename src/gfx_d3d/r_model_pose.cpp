/*
 * Poses and bounds each scene entity once, however many threads ask, by way of the atomic state in
 * its cull record. R_UpdateGfxEntityBounds moves the state from 0 to pending, and the thread that
 * succeeds runs ComputeBounds: levels of detail, then pose, then box, then radius. That thread
 * ends with a release store of bounded or done. Waiting threads load the state with acquire, so
 * they see the skeleton and box written before that store.
 */
#include "gfx_d3d/r_model_pose.h"

#include <cmath>
#include <cstring>
#include <sched.h>

#include "cgame/cg_scene_pose.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_scene.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/dobj_utils.h"
#include "xanim/xmodel.h"

namespace {

// An inverted starting box, minimum +131072 and maximum -131072, which the first bone's box
// replaces through fmin and fmax.
constexpr float kBoundsStart = 131072.0f;
constexpr float kRadiusSlack = 16.0f;

// Waits while another thread computes the skeleton; the last state decides.
const DObjAnimMat *WaitForBounds(GfxSceneEntity *sceneEnt, GfxSceneEntity **outLocalSceneEnt, DObj **outObj)
{
    const PixNamedEventScope event("skel - wait for cull state");
    int state = sceneEnt->cull.state.load(std::memory_order_acquire);
    // The first retry reloads at once and later ones yield the processor. There is no time limit,
    // so each path through ComputeBounds must move the state off pending.
    for (int tries = 0; state == CULL_STATE_BOUNDED_PENDING; ++tries) {
        if (tries)
            sched_yield();
        state = sceneEnt->cull.state.load(std::memory_order_acquire);
    }
    ASSERT(state >= CULL_STATE_BOUNDED_PENDING);
    if (state == CULL_STATE_DONE)
        return nullptr;
    ASSERT(sceneEnt->obj);
    *outLocalSceneEnt = sceneEnt;
    *outObj = sceneEnt->obj;
    return DObjGetSkelMat(sceneEnt->obj);
}

// Grows the box by the world box of one bone's bone-space box.
void AddBoneBox(const DObjAnimMat &mat, const XBoneBounds &bounds, float *mins, float *maxs)
{
    ASSERT(!std::isnan(mat.quat[0]) && !std::isnan(mat.quat[1]) && !std::isnan(mat.quat[2]) &&
           !std::isnan(mat.quat[3]) && !std::isnan(mat.transWeight));
    vec3_t axis[3];
    QuatToAxisScaled(mat.quat, mat.transWeight, axis);
    for (int a = 0; a < 3; ++a) {
        float lo = mat.trans[a];
        float hi = mat.trans[a];
        for (int k = 0; k < 3; ++k) {
            const float r = axis[k][a];
            // Picks the end of the box that makes each product smallest for lo and largest for hi,
            // which saves transforming eight corners. With r = -0.5 and a box side of -2..4, lo
            // gains -2 and hi gains 1.
            lo += r * (r >= 0.0f ? bounds.bounds[0][k] : bounds.bounds[1][k]);
            hi += r * (r >= 0.0f ? bounds.bounds[1][k] : bounds.bounds[0][k]);
        }
        mins[a] = std::fmin(mins[a], lo);
        maxs[a] = std::fmax(maxs[a], hi);
    }
}

void BoundBones(GfxSceneEntity *sceneEnt, const DObj *obj, const DObjAnimMat *mat, const uint32_t *partBits)
{
    float mins[3] = {kBoundsStart, kBoundsStart, kBoundsStart};
    float maxs[3] = {-kBoundsStart, -kBoundsStart, -kBoundsStart};
    const XBoneBounds *bounds[DOBJ_MAX_PARTS];
    DObjGetBoneBoundsList(obj, bounds);
    // Only bones in partBits were asked of the pose, so only their matrices are read.
    DObjPartBitsForEach(partBits, 0, obj->numBones, [&](int bone) { AddBoneBox(mat[bone], *bounds[bone], mins, maxs); });
    std::memcpy(sceneEnt->cull.mins, mins, sizeof(mins));
    std::memcpy(sceneEnt->cull.maxs, maxs, sizeof(maxs));
}

float DistSq(const float *a, const float *b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// The DObj's radius follows the box only when it leaves the 16-unit band around it.
void UpdateRadius(const GfxSceneEntity *sceneEnt, DObj *obj)
{
    const float *origin = sceneEnt->placement.origin;
    const float d2 = std::fmax(DistSq(sceneEnt->cull.mins, origin), DistSq(sceneEnt->cull.maxs, origin));
    const float r = obj->radius;
    // Clamped because the test compares squares: a radius of 10 would give -6, whose square of 36
    // would act as a real inner limit. A radius of 40 is kept for distances from 24 to 56.
    const float inner = std::fmax(r - kRadiusSlack, 0.0f);
    const float outer = r + kRadiusSlack;
    if (d2 < inner * inner || d2 > outer * outer)
        obj->radius = std::sqrt(d2);
}

// The claimed computation: levels of detail, skeleton, bounds.
const DObjAnimMat *ComputeBounds(GfxSceneEntity *sceneEnt)
{
    DObj *obj = sceneEnt->obj;
    ASSERT(obj);
    // The levels are written through a byte pointer, so the array must hold exactly one byte per
    // submodel.
    static_assert(sizeof(sceneEnt->cull.lods) == DOBJ_MAX_SUBMODELS);
    DObjGetLods(obj, sceneEnt->placement.origin, sceneEnt->scale, reinterpret_cast<uint8_t *>(sceneEnt->cull.lods));
    uint32_t partBits[DOBJ_PART_BITS_WORDS] = {};
    int surfaceCount = 0;
    if (obj->numModels && (IsFastFileLoad() || !DObjBad(obj)))
        surfaceCount = DObjGetLodSurfaceInfo(obj, partBits, sceneEnt->cull.lods);
    if (!surfaceCount) {
        // Having nothing to draw still has to end the pending state, or waiting threads would spin
        // on it.
        R_SetSceneEntCullDone(sceneEnt);
        return nullptr;
    }
    const DObjAnimMat *mat = R_CalcSceneEntPose(sceneEnt, partBits, obj);
    if (!mat) {
        R_SetSceneEntCullDone(sceneEnt);
        return nullptr;
    }
    ASSERT_MSG(DObjSkelAreBonesUpToDate(obj, partBits), "(DObjSkelAreBonesUpToDate( obj, partBits ))");
    BoundBones(sceneEnt, obj, mat, partBits);
    ASSERT(sceneEnt->cull.state.load() == CULL_STATE_BOUNDED_PENDING);
    UpdateRadius(sceneEnt, obj);
    // Stored last: once the state reads bounded, other threads may use the box, the radius and the
    // skeleton.
    sceneEnt->cull.state.store(CULL_STATE_BOUNDED, std::memory_order_release);
    return mat;
}

} // namespace

const DObjAnimMat *R_UpdateGfxEntityBounds(GfxSceneEntity *sceneEnt, GfxSceneEntity **outLocalSceneEnt,
                                           DObj **outObj, bool wait)
{
    int expected = 0;
    if (!sceneEnt->cull.state.compare_exchange_strong(expected, CULL_STATE_BOUNDED_PENDING)) {
        *outLocalSceneEnt = nullptr;
        // A lost claim without waiting leaves outObj unwritten; only the entity pointer is
        // cleared.
        if (!wait)
            return nullptr;
        return WaitForBounds(sceneEnt, outLocalSceneEnt, outObj);
    }
    *outLocalSceneEnt = sceneEnt;
    *outObj = sceneEnt->obj;
    return ComputeBounds(sceneEnt);
}

void R_UpdateGfxEntityBoundsCmd(void *data)
{
    const PixNamedEventScope event("R_UpdateGfxEntityBoundsCmd");
    // The result stays in the entity, so a worker that finds it already claimed has nothing to do
    // and does not block.
    GfxSceneEntity *sceneEnt = *static_cast<GfxSceneEntity **>(data);
    GfxSceneEntity *localSceneEnt = nullptr;
    DObj *obj = nullptr;
    if (R_UpdateGfxEntityBounds(sceneEnt, &localSceneEnt, &obj, false))
        ASSERT_MSG(localSceneEnt, "(localSceneEnt)");
}

const DObjAnimMat *R_CalcSceneEntPose(GfxSceneEntity *sceneEnt, const uint32_t *partBits, DObj *obj)
{
    uint32_t bits[DOBJ_PART_BITS_WORDS];
    // The pose call gets its own copy, so the caller's bits stay as they were for the bounds pass
    // that follows.
    std::memcpy(bits, partBits, sizeof(bits));
    return CG_DObjCalcScenePose(sceneEnt->pose, obj, bits);
}

// For the thread that holds the claim only, since it asserts the pending state.
void R_SetSceneEntCullDone(GfxSceneEntity *sceneEnt)
{
    ASSERT(sceneEnt->cull.state.load() == CULL_STATE_BOUNDED_PENDING);
    sceneEnt->cull.state.store(CULL_STATE_DONE, std::memory_order_release);
}
