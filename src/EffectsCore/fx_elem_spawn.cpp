/*
 * This code brings effect elements and trail elements to life and frees them again. FX_SpawnElem
 * culls, draws a start time and seed, and then either queues a sound or child effect, leaves a
 * mark, or takes a pool slot through FX_SpawnListElem. Random properties are not stored: they are
 * drawn again from a table row computed from the effect's seed, the element's start time and its
 * sequence, so these must stay as they were at birth. Each pooled element holds a reference on its
 * effect, which its free function gives back last or nearly last, because the effect may end with
 * it. Elements hang in per-class doubly linked lists, trail elements in a queue per trail, and the
 * single spot light element in shared state outside any list.
 */
#include "EffectsCore/fx_elem_spawn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_random.h"
#include "EffectsCore/fx_placement.h"
#include "EffectsCore/fx_update.h"
#include "demo/demo.h"
#include "game/g_gamerprofile.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/rb_occlusion.h"
#include "physics/phys_geom_build.h"
#include "physics/phys_world.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "win32/win_critsect_scope.h"
#include "xanim/xmodel.h"

// The result is a row of the random table, below FX_RANDOM_TABLE_SIZE. The sequence is multiplied
// so that elements born in the same millisecond land on different rows: for one effect and time,
// sequence 1 lies 296 rows after sequence 0, wrapped at the table's end. The unsigned arithmetic
// may wrap without harm.
uint32_t FX_ElemRandomSeed(uint32_t randomSeed, uint32_t msecBegin, uint32_t sequence)
{
    return (randomSeed + msecBegin + sequence * 296u) % FX_RANDOM_TABLE_SIZE;
}

int FX_ElemClass(uint8_t elemType)
{
    // Clouds are tested first because their type number lies above FX_ELEM_TYPE_LAST_SPRITE and
    // would otherwise count as a non-sprite.
    if (elemType == FX_ELEM_TYPE_CLOUD)
        return FX_ELEM_CLASS_CLOUD;
    return elemType > FX_ELEM_TYPE_LAST_SPRITE ? FX_ELEM_CLASS_NONSPRITE : FX_ELEM_CLASS_SPRITE;
}

// Out of the spawn range, or beyond a frustum plane by more than the cull radius.
static bool FX_ElemOutOfViewForCamera(const FxCamera *camera, const FxElemDef *elemDef, const float origin[3])
{
    const FxFloatRange &range = elemDef->spawnRange;
    // Zero amplitude switches the distance test off altogether. Otherwise base 100 and amplitude
    // 400 keep origins from 100 to 500 units away; comparing squares avoids a square root.
    if (range.amplitude != 0.0f) {
        const float distSq = Vec3DistanceSq(origin, camera->origin);
        const float outer = range.base + range.amplitude;
        if (distSq < range.base * range.base || distSq > outer * outer)
            return true;
    }
    // The frustum test is skipped during demo playback, leaving only the distance test.
    if (!(elemDef->flags & FX_ELEM_SPAWN_FRUSTUM_CULL) || Demo_IsPlaying())
        return false;
    for (int p = 0; p < camera->frustumPlaneCount && p < 6; ++p) {
        const float *plane = camera->frustum[p];
        // The left side is the signed distance to the plane, negative on the outer side. With a
        // cull radius of 50, an origin 40 units outside is kept and one 60 units outside is
        // dropped.
        if (Vec3Dot(origin, plane) - plane[3] <= -elemDef->spawnFrustumCullRadius)
            return true;
    }
    return false;
}

// The effect is out of view only when each looping and one-shot element is. Emission elements are
// not looked at. An unusable definition, or one with neither kind of element, counts as out of
// view.
bool FX_EffectOutOfViewForCamera(const FxCamera *camera, const FxEffectDef *def, const float origin[3])
{
    if (!FX_IsSpawnableDef(def))
        return true;
    const int count = def->elemDefCountLooping + def->elemDefCountOneShot;
    for (int i = 0; i < count; ++i) {
        if (!FX_ElemOutOfViewForCamera(camera, &def->elemDefs[i], origin))
            return false;
    }
    return true;
}

// Returns one bit for each camera that would see the element; zero means it should not be spawned.
// The bits are stored in the element as its cull result. With culling switched off both bits are
// set, whether or not the extra camera is valid.
uint8_t FX_CullElemForSpawn(FxSystem *system, const FxElemDef *elemDef, const float origin[3])
{
    if (!Dvar_GetBool(fx_cull_elem_spawn))
        return FX_CULL_VISIBLE_PREV | FX_CULL_VISIBLE_EXTRA;
    uint8_t bits = FX_CULL_VISIBLE_PREV;
    if (system->extraCamera.isValid && !FX_ElemOutOfViewForCamera(&system->extraCamera, elemDef, origin))
        bits |= FX_CULL_VISIBLE_EXTRA;
    if (FX_ElemOutOfViewForCamera(&system->cameraPrev, elemDef, origin))
        bits &= ~FX_CULL_VISIBLE_PREV;
    return bits;
}

bool FX_IsInMarksRange(FxSystem *system, const float origin[3])
{
    // Without a valid camera there is no distance to measure, so marks are allowed.
    if (!system->camera.isValid)
        return true;
    const float range = Dvar_GetFloat(fx_marks_range);
    // A range of zero or less turns marks off; without this test, squaring a negative range would
    // make it count as a positive one.
    if (range <= 0.0f)
        return false;
    return Vec3DistanceSq(origin, system->camera.origin) <= range * range;
}

bool FX_MatureContentHidden()
{
    // Both profile settings have to be on for mature content to show.
    return !(GamerProfile_GetBool(PROFILE_CG_BLOOD, 0) && GamerProfile_GetBool(PROFILE_CG_MATURE, 0));
}

bool FX_ElemDefHasChildEffects(const FxElemDef *elemDef)
{
    return elemDef->effectOnImpact.handle || elemDef->effectOnDeath.handle || elemDef->effectEmitted.handle;
}

const FxElemVisuals *FX_GetElemVisuals(const FxElemDef *elemDef, int seed)
{
    if (!elemDef->visualCount)
        return nullptr;
    if (elemDef->visualCount == 1)
        return &elemDef->visuals.instance;
    // Scales a 16-bit draw to an index without a modulo: with 3 visuals, a draw of 40000 gives
    // 120000 >> 16 = 1, and the highest draw 65535 gives 2, so the index stays below visualCount.
    // The same seed picks the same visual each time.
    const uint32_t pick = (FX_RandomU16(seed, FXRAND_VISUAL) * elemDef->visualCount) >> 16;
    return FX_ElemVisualAt(elemDef, static_cast<int>(pick));
}

// Gives null for an index outside the element's visuals and for a missing array, so callers have
// one result to check.
const FxElemVisuals *FX_ElemVisualAt(const FxElemDef *elemDef, int index)
{
    if (index < 0 || index >= elemDef->visualCount)
        return nullptr;
    // A lone visual is stored in place, so the union holds no array pointer to index here.
    if (elemDef->visualCount == 1)
        return &elemDef->visuals.instance;
    return elemDef->visuals.array ? &elemDef->visuals.array[index] : nullptr;
}

int FX_EffectElemDefCount(const FxEffectDef *def)
{
    return def->elemDefCountLooping + def->elemDefCountOneShot + def->elemDefCountEmission;
}

bool FX_IsSpawnableDef(const FxEffectDef *def)
{
    // Each count is tested by itself because a negative one could hide in the sum: 5, -5 and 0 add
    // up to an empty effect.
    if (def->elemDefCountLooping < 0 || def->elemDefCountOneShot < 0 || def->elemDefCountEmission < 0)
        return false;
    return def->elemDefs || !FX_EffectElemDefCount(def);
}

// base + ((draw * (amplitude + 1)) >> 16), the draw taken only when there is an amplitude.
static int FX_DrawIntRange(int row, int key, const FxIntRange *range)
{
    return range->amplitude ? FX_RandomIntInRange(row, key, range) : range->base;
}

static int FX_SpawnDelayedBegin(const FxEffect *effect, const FxElemDef *elemDef, int msecWhenPlayed, int sequence)
{
    // The delay's row comes from the time with only the base delay added, because the final time
    // is not known yet. For a play time of 1000, base 50 and amplitude 100, the row is computed at
    // 1050 and the result lies from 1050 to 1150. The element's own seed is computed afterwards
    // from that result.
    int msecBegin = msecWhenPlayed + elemDef->spawnDelayMsec.base;
    if (elemDef->spawnDelayMsec.amplitude) {
        const int row = static_cast<int>(FX_ElemRandomSeed(effect->randomSeed, msecBegin, sequence));
        msecBegin = msecWhenPlayed + FX_RandomIntInRange(row, FXRAND_SPAWN_DELAY, &elemDef->spawnDelayMsec);
    }
    return msecBegin;
}

static bool FX_WouldBeBornDead(FxSystem *system, const FxElemDef *elemDef, int msecBegin, int seed)
{
    // An element with child effects is made even when its life is already over, so that it still
    // exists to trigger them.
    if (FX_ElemDefHasChildEffects(elemDef))
        return false;
    // The end itself counts as dead: begin 1000 with a life of 200 is not made at 1200.
    return msecBegin + FX_DrawIntRange(seed, FXRAND_LIFE_SPAN, &elemDef->lifeSpanMsec) <= system->msecNow;
}

// A sound takes no pool slot and no effect reference; it is only queued at the element's spawn
// point.
static void FX_SpawnSoundElem(const FxEffectDef *def, const FxElemDef *elemDef, const FxSpatialFrame *frame,
                              FxSystem *system, int seed)
{
    ASSERT(elemDef->elemType == FX_ELEM_TYPE_SOUND);
    float origin[3];
    FX_GetSpawnOrigin(frame, elemDef, seed, origin);
    const FxElemVisuals *visual = FX_GetElemVisuals(elemDef, seed);
    if (!visual || !visual->soundName) {
        Com_PrintWarning(CON_CHANNEL_FX, "No visuals for sound particle element in '%s'\n", def->name);
        return;
    }
    FX_QueueSoundAction(system, visual->soundName, origin);
}

// The runner's axis turned about its forward vector by the row's rotation draw.
static void FX_RunnerRandomAxis(float axis[3][3], int seed)
{
    const float angle = FX_RandomFloat(seed, FXRAND_ROTATION) * 360.0f * static_cast<float>(M_PI / 180.0);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    float left[3];
    // Turns the second axis within the plane of the second and third. At 90 degrees the cosine is
    // 0 and the sine 1, so it becomes the old third axis.
    for (int k = 0; k < 3; ++k)
        left[k] = c * axis[1][k] + s * axis[2][k];
    Vec3Copy(left, axis[1]);
    // Rebuilding the third axis from the other two keeps the three at right angles; the first is
    // left unchanged.
    Vec3Cross(axis[0], axis[1], axis[2]);
}

// Whether def's runners lead back to target (each definition is searched once).
static bool FX_RunnersReach(const FxEffectDef *def, const FxEffectDef *target, const FxEffectDef **seen, int *seenCount,
                            int seenMax)
{
    // The seen list is shared by the whole recursion, so a definition reached by two paths is
    // searched once and the search ends even when a loop does not pass through target.
    for (int i = 0; i < *seenCount; ++i) {
        if (seen[i] == def)
            return false;
    }
    if (*seenCount == seenMax)
        return true; // too deep to tell: taken for a loop
    seen[(*seenCount)++] = def;
    if (!FX_IsSpawnableDef(def))
        return false;
    for (int i = 0; i < FX_EffectElemDefCount(def); ++i) {
        const FxElemDef &elem = def->elemDefs[i];
        if (elem.elemType != FX_ELEM_TYPE_RUNNER)
            continue;
        // Goes through every visual, not just the one this spawn drew, since a later spawn may
        // draw any of them.
        for (int v = 0; v < elem.visualCount; ++v) {
            const FxElemVisuals *visual = FX_ElemVisualAt(&elem, v);
            const FxEffectDef *child = visual ? visual->effectDef.handle : nullptr;
            if (child && (child == target || FX_RunnersReach(child, target, seen, seenCount, seenMax)))
                return true;
        }
    }
    return false;
}

// A runner whose child runs itself again would spawn children for ever: such a child is not made.
static bool FX_RunnerChildLoops(const FxEffectDef *child)
{
    const FxEffectDef *seen[32];
    int seenCount = 0;
    // Asks whether the child can reach itself. A loop further down that does not come back to this
    // child is caught later, when the child's own runners spawn and run the same test. A search
    // that needs more than 32 definitions is answered as a loop.
    return FX_RunnersReach(child, child, seen, &seenCount, 32);
}

// A runner makes no element of its own. It fills a request for the child effect, placed at the
// runner's spawn point and timed at its delayed start, and queues it instead of starting the child
// here. A missing visual or a looping child drops the runner silently.
static void FX_SpawnRunner(FxSystem *system, FxEffect *effect, const FxElemDef *elemDef,
                           const FxSpatialFrame *frame, int seed, int msecBegin)
{
    const FxElemVisuals *visual = FX_GetElemVisuals(elemDef, seed);
    if (!visual || !visual->effectDef.handle || FX_RunnerChildLoops(visual->effectDef.handle))
        return;
    FxSpawnRequest request;
    FX_InitSpawnParams(&request, system->localClientNum, visual->effectDef.handle, msecBegin);
    FX_GetSpawnOrigin(frame, elemDef, seed, request.origin);
    float axis[3][3];
    QuatToAxis(frame->quat, axis);
    if (elemDef->flags & FX_ELEM_RUNNER_USES_RAND_ROT)
        FX_RunnerRandomAxis(axis, seed);
    AxisToQuat(axis, request.quat);
    if (elemDef->spawnSound)
        FX_QueueSoundAction(system, elemDef->spawnSound, request.origin);
    const uint32_t bolt = effect->boltAndSortOrder;
    // The child takes over the parent's attachment, except one to a dynamic entity.
    if (((bolt >> FX_BOLT_TYPE_SHIFT) & 3) != FX_BOLT_TYPE_DYNENT) {
        const int dobjHandle = static_cast<int>((bolt >> FX_BOLT_DOBJ_SHIFT) & FX_BOLT_DOBJ_MASK);
        const int boneIndex = static_cast<int>((bolt >> FX_BOLT_BONE_SHIFT) & FX_BOLT_BONE_MASK);
        // With no bone, the object bits are passed on as the entity for marks; with a bone, object
        // and bone go on together as a real attachment.
        if (boneIndex == FX_BONE_INDEX_NONE) {
            if (dobjHandle != FX_DOBJ_HANDLE_NONE)
                request.markEntnum = dobjHandle;
        } else {
            request.dobjHandle = dobjHandle;
            request.boneIndex = boneIndex;
        }
    }
    // Ownership stays one level deep.
    request.owner = effect->owner;
    request.sortOrder = elemDef->sortOrder;
    FX_QueueSpawnRequest(system, &request);
}

// The caller must have found no living spot light element, and the effect must already be counted
// as a spot light effect. The handle goes into shared state instead of a list of the effect, so
// FX_FreeSpotLightElem has to be used to free it.
static void FX_SpawnSpotLightElem(FxSystem *system, FxElem *elem)
{
    FxSystemShared *shared = system->shared;
    ASSERT(shared->activeSpotLightEffectCount.load() > 0 && shared->activeSpotLightElemCount.load() == 0);
    shared->activeSpotLightElemCount.fetch_add(1);
    shared->activeSpotLightElemHandle = static_cast<int16_t>(FX_ElemToHandle(system, elem));
}

static void FX_SetElemOrigin(const FxEffect *effect, const FxElemDef *elemDef, const FxSpatialFrame *frame, int seed,
                             FxElem *elem)
{
    const uint32_t runMode = elemDef->flags & FX_ELEM_RUN_MASK;
    // In the offset modes the stored position is relative to the offset point itself, so the
    // element starts at zero.
    if (runMode == FX_ELEM_RUN_RELATIVE_TO_OFFSET || runMode == FX_ELEM_RUN_RELATIVE_TO_OFFSET_EFFECT_NOW) {
        Vec3Clear(elem->origin);
        return;
    }
    // Spawn-relative elements are measured against the frame the effect was born in, the others
    // against the frame handed in. The same base must serve for both computing the point and
    // converting it below.
    const FxSpatialFrame *base = runMode == FX_ELEM_RUN_RELATIVE_TO_SPAWN ? &effect->frameAtSpawn : frame;
    float world[3];
    FX_GetSpawnOrigin(base, elemDef, seed, world);
    FX_OffsetSpawnOrigin(base, elemDef, seed, world);
    if (runMode == FX_ELEM_RUN_RELATIVE_TO_WORLD) {
        Vec3Copy(world, elem->origin);
        return;
    }
    float axis[3][3];
    QuatToAxis(base->quat, axis);
    float delta[3];
    Vec3Sub(world, base->origin, delta);
    // Dotting with the base axes turns the world offset into local coordinates. With a base yawed
    // 90 degrees, axis 0 is (0, 1, 0) and axis 1 is (-1, 0, 0), so an offset of (10, 5, 0) is
    // stored as (5, -10, 0).
    for (int k = 0; k < 3; ++k)
        elem->origin[k] = Vec3Dot(delta, axis[k]);
}

// A model element under physics keeps its body id in the bytes of its origin. Call this only when
// FX_IsPhysicsModelElem holds, as ordinary coordinates would be read as an id; memcpy avoids
// aliasing the floats.
physObjId FX_GetElemPhysObj(const float storedOrigin[3])
{
    physObjId body;
    std::memcpy(&body, storedOrigin, sizeof(body));
    return body;
}

static void FX_SetElemPhysObj(FxElem *elem, physObjId body)
{
    static_assert(sizeof(physObjId) <= sizeof(elem->origin));
    // Cleared first so that bytes the id does not cover hold no leftover coordinates.
    std::memset(elem->origin, 0, sizeof(elem->origin));
    std::memcpy(elem->origin, &body, sizeof(body));
}

void FX_GetElemPhysicsPose(const float storedOrigin[3], float origin[3], float quat[4])
{
    const physObjId body = FX_GetElemPhysObj(storedOrigin);
    // Without a body the pose is the world origin with the identity rotation, so callers still get
    // valid numbers.
    if (!body) {
        Vec3Clear(origin);
        quat[0] = quat[1] = quat[2] = 0.0f;
        quat[3] = 1.0f;
        return;
    }
    // Held while the body is read, as when FX_FreeElem destroys one, so the two cannot overlap.
    CriticalSectionScope section(CRITSECT_PHYSICS);
    Phys_ObjGetInterpolatedState(body, origin, quat);
}

// Tells whether the element's origin holds a body id instead of a position, so it has to be asked
// before the origin is used as either.
bool FX_IsPhysicsModelElem(const FxElemDef *elemDef)
{
    return elemDef->elemType == FX_ELEM_TYPE_MODEL && (elemDef->flags & FX_ELEM_USE_MODEL_PHYSICS);
}

// The element's spawn pose (its run mode's orientation, the rotation axis and the initial angles)
// and its velocity at birth, from its stored position.
static void FX_ModelPhysicsSpawnPose(const FxElem *elem, int seed, const FxEffect *effect, const FxElemDef *elemDef,
                                     float position[3], float quat[4], float velocity[3], float firstAxis[3])
{
    FxOrientation orient;
    FX_GetOrientation(elemDef, &effect->frameAtSpawn, &effect->frameNow, seed, &orient);
    // Needs the stored position, so this has to run before FX_SetElemPhysObj overwrites the origin
    // with the body id.
    FX_OrientationPosToWorld(&orient, elem->origin, position);
    if (elemDef->flags & FX_ELEM_USE_ROTATION_AXIS) {
        float rotation[3][3];
        FX_UnpackRotationAxis(elemDef->rotationAxis, rotation);
        // Built in a separate matrix because each row reads all three old axes; writing in place
        // would mix turned rows with unturned ones.
        float turned[3][3];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                turned[r][c] = rotation[r][0] * orient.axis[0][c] + rotation[r][1] * orient.axis[1][c] +
                               rotation[r][2] * orient.axis[2][c];
        }
        std::memcpy(orient.axis, turned, sizeof(turned));
    }
    // Taken after the rotation axis but before the element's initial angles are applied; it goes
    // only into the shared id.
    Vec3Copy(orient.axis[0], firstAxis);
    float axis[3][3];
    FX_GetElemAxis(elemDef, seed, &orient, 0.0f, axis);
    AxisToQuat(axis, quat);
    // Uses the wind fraction stored in the element, which therefore has to be set before physics
    // spawning.
    const float life = static_cast<float>(FX_GetElemLifeSpan(seed, fx_byteToFloat[elem->windFraction], elemDef));
    const float still[3] = {0.0f, 0.0f, 0.0f};
    FX_GetVelocityAtTime(elemDef, seed, life, 0.0f, &orient, still, velocity);
}

// The body's shared id: the same spawn of the same definition meets the same body.
static int32_t FX_ModelPhysicsIdMix(const FxSystem *system, const FxElemDef *elemDef, const float position[3],
                                    const float firstAxis[3], int sequence)
{
    int32_t sum = 0;
    // Fractions are cut off before summing, so tiny differences often leave the id alone: position
    // (10.7, -3.2, 5.0) with axis (1, 0, 0) gives 10 - 3 + 5 + 1 = 13.
    for (int k = 0; k < 3; ++k)
        sum += static_cast<int32_t>(position[k]) + static_cast<int32_t>(firstAxis[k]);
    const uint32_t defId = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(elemDef));
    return static_cast<int32_t>((static_cast<uint32_t>(sum) ^ static_cast<uint32_t>(system->iteration) ^ defId) +
                                static_cast<uint32_t>(sequence));
}

// Expects the element's origin and wind fraction to be set. On true the origin holds the new
// body's id. On false there is no body, and the origin may still hold the spawn position, so the
// caller must put a null id there before freeing the element.
bool FX_SpawnModelPhysics(FxElem *elem, int seed, FxSystem *system, FxEffect *effect, const FxElemDef *elemDef,
                          int sequence)
{
    const FxElemVisuals *visual = FX_GetElemVisuals(elemDef, seed);
    const XModel *model = visual ? visual->model : nullptr;
    // Effect files name the models: one without a preset (or no physics world) makes no body.
    if (!model || !model->physPreset || !Phys_IsInited())
        return false;
    float position[3];
    float quat[4];
    float velocity[3];
    float firstAxis[3];
    FX_ModelPhysicsSpawnPose(elem, seed, effect, elemDef, position, quat, velocity, firstAxis);
    // Stops NaN and infinite values before they reach the physics world; converting them to
    // integers for the id would also be undefined.
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(position[k]) || !std::isfinite(velocity[k]) || !std::isfinite(quat[k]))
            return false;
    }
    float angularVelocity[3];
    for (int i = 0; i < 3; ++i) {
        const FxFloatRange &range = elemDef->angularVelocity[i];
        // Each axis draws from its own column, so the three spins are independent. Base 0.002 and
        // amplitude 0.004 with a draw of 0.5 give 0.004, and 4 after scaling.
        angularVelocity[i] =
            (FX_RandomFloat(seed, FXRAND_ANGULAR_VELOCITY_PITCH + i) * range.amplitude + range.base) * 1000.0f;
    }
    const int32_t mix = FX_ModelPhysicsIdMix(system, elemDef, position, firstAxis, sequence);
    // The lock spans building the geometry, creating the body and setting its spin, so that code
    // taking the same lock does not meet the body without its angular velocity.
    Phys_Lock();
    gjk_geom_list list = {nullptr, 0};
    create_gjk_geom_collision_visitor builder(&list);
    create_gjk_geom(model, &builder, -1, -1, true, model->contents, nullptr);
    const physObjId body = Phys_ObjCreate(position, quat, velocity, model->physPreset, &list, mix,
                                          FX_EffectToHandle(system, effect), PHYS_OBJ_TYPE_EFFECT);
    if (body)
        Phys_ObjSetAngularVelocity(body, angularVelocity);
    Phys_Unlock();
    // Stored even when creation failed, which leaves a null id in the origin.
    FX_SetElemPhysObj(elem, body);
    return body != PHYS_OBJ_ID_NULL;
}

// The spot light element lives apart; a second one while the first lives is not made.
static bool FX_SpotLightElemTaken(FxSystem *system)
{
    return system->shared->activeSpotLightElemCount.load() != 0;
}

static void FX_AttachOcclusionQuery(FxSystem *system, FxEffect *effect, const FxEffectDef *def)
{
    // Counted even when a query exists already or none can be had, because the release lowers the
    // count for each such element without asking.
    ++effect->occlusionQueryRefCount;
    // One query serves the whole effect. After a failed allocation the handle stays negative, so
    // the next such element tries again.
    if (effect->occlusionQueryHandle >= 0)
        return;
    const int query = R_AllocOcclusionQuery(system->localClientNum, effect->frameNow.origin, 1,
                                            def->occlusionQueryDepthBias);
    if (query != RB_OCCLUSION_QUERY_NONE)
        effect->occlusionQueryHandle = static_cast<int16_t>(query);
}

// Puts the element at the head of its class list, so the newest comes first. The count raised here
// is lowered in FX_FreeElem.
static void FX_LinkElem(FxSystem *system, FxEffect *effect, FxElem *elem, int elemClass)
{
    const uint16_t handle = FX_ElemToHandle(system, elem);
    const uint16_t head = effect->firstElemHandle[elemClass];
    elem->nextElemHandleInEffect = head;
    elem->prevElemHandleInEffect = FX_HANDLE_NONE;
    if (head != FX_HANDLE_NONE)
        FX_ElemFromHandle(system, head)->prevElemHandleInEffect = handle;
    effect->firstElemHandle[elemClass] = handle;
    ++effect->elemCount[elemClass];
}

// Makes an element that takes a pool slot. The tests that can refuse it come before the
// allocation, so those returns have nothing to undo. After the allocation the order matters: wind
// fraction and origin must be set before physics, and the element must be linked before a failed
// physics spawn can free it.
static void FX_SpawnListElem(FxSystem *system, FxEffect *effect, const FxEffectDef *def, const FxElemDef *elemDef,
                             int elemDefIndex, const FxSpatialFrame *frame, int msecBegin, int sequence, int seed,
                             uint8_t cull)
{
    const uint8_t type = elemDef->elemType;
    // With occlusion queries disabled, sprites that depend on one are not made at all; other types
    // with the flag still are.
    if (system->occlusionDisabled && (elemDef->flags & FX_ELEM_USE_OCCLUSION_QUERY) && type <= FX_ELEM_TYPE_LAST_SPRITE)
        return;
    if (FX_WouldBeBornDead(system, elemDef, msecBegin, seed))
        return;
    // The element keeps its definition index in a byte.
    if (elemDefIndex > 0xFF || (type == FX_ELEM_TYPE_SPOT_LIGHT && FX_SpotLightElemTaken(system)))
        return;
    FxSystemShared *shared = system->shared;
    FxElemContainer *container =
        FX_PoolAlloc(&shared->firstFreeElem, system->elems, FX_ELEM_LIMIT, &shared->activeElemCount);
    // Raised both when the pool is empty and when it is merely filling up, with the priority of
    // the effect that asked.
    if (!container || shared->activeElemCount.load() > FX_ELEM_PRIORITY_WARN_COUNT)
        FX_RaisePriorityWarning(system, def->priority);
    if (!container) {
        R_WarnOncePerFrame(R_WARN_FX_ELEM_LIMIT);
        return;
    }
    FxElem *elem = &container->elem;
    // This reference keeps the effect alive as long as the element; the free functions give it
    // back.
    FX_AddRefToEffect(effect);
    elem->msecBegin = msecBegin;
    elem->defIndex = static_cast<uint8_t>(elemDefIndex);
    // Only the low byte is kept, which is why FX_SpawnElem masks the sequence before computing the
    // seed.
    elem->sequence = static_cast<uint8_t>(sequence);
    elem->atRestFraction = 255;
    elem->emitResidual = 0;
    elem->attachedEffect = 0;
    elem->cullResult = cull;
    // Rounds a fraction to a byte: 0.5 gives 127.5 + 0.5, stored as 128.
    elem->windFraction = static_cast<uint8_t>(FX_WindFraction(elemDef) * 255.0f + 0.5f);
    const int elemClass = FX_ElemClass(type);
    // FX_FreeElem releases the query under this same condition; the two must stay alike or the
    // reference count drifts.
    if (elemClass == FX_ELEM_CLASS_SPRITE && (elemDef->flags & FX_ELEM_USE_OCCLUSION_QUERY))
        FX_AttachOcclusionQuery(system, effect, def);
    FX_SetElemOrigin(effect, elemDef, frame, seed, elem);
    Vec3Clear(elem->baseVel);
    // The spot light leaves before FX_LinkElem, so it is in no class list and not in elemCount.
    if (type == FX_ELEM_TYPE_SPOT_LIGHT) {
        FX_SpawnSpotLightElem(system, elem);
        return;
    }
    FX_LinkElem(system, effect, elem, elemClass);
    if (type == FX_ELEM_TYPE_MODEL) {
        elem->lightingHandle = 0;
        if ((elemDef->flags & FX_ELEM_USE_MODEL_PHYSICS) &&
            !FX_SpawnModelPhysics(elem, seed, system, effect, elemDef, sequence)) {
            // The origin still holds the spawn position, which the free would read as a body.
            FX_SetElemPhysObj(elem, PHYS_OBJ_ID_NULL);
            // The general free undoes everything done so far: list link, count, pool slot and
            // effect reference. With the null id stored it destroys no body.
            FX_FreeElem(system, FX_ElemToHandle(system, elem), effect, def, elemClass);
        }
    }
}

// The entity an effect leaves its marks on, ENTITYNUM_NONE when none.
static int FX_EffectMarkEntnum(const FxEffect *effect)
{
    const uint32_t bolt = effect->boltAndSortOrder;
    // The object bits hold an entity number only for this bolt type; for others they mean
    // something else.
    if (((bolt >> FX_BOLT_TYPE_SHIFT) & 3) != FX_BOLT_TYPE_MARK_ENT)
        return ENTITYNUM_NONE;
    return static_cast<int>((bolt >> FX_BOLT_DOBJ_SHIFT) & FX_BOLT_DOBJ_MASK);
}

// Spawns one element of any type but trails. Culling uses the frame's origin, not the element's
// own offset point, and comes before any random draw or allocation. Runners, decals and sounds are
// finished here without a pool slot, while the other types go on to FX_SpawnListElem.
void FX_SpawnElem(FxSystem *system, FxEffect *effect, const FxEffectDef *def, const FxElemDef *elemDef,
                  int elemDefIndex, const FxSpatialFrame *frame, int msecWhenPlayed, float spawnDist, int sequence)
{
    ASSERT(system && effect);
    (void)spawnDist;
    const uint8_t type = elemDef->elemType;
    // Types come from effect files: trails have their own path, unknown types spawn nothing.
    if (type == FX_ELEM_TYPE_TRAIL || type >= FX_ELEM_TYPE_COUNT)
        return;
    const uint8_t cull = FX_CullElemForSpawn(system, elemDef, frame->origin);
    if (!cull)
        return;
    const int msecBegin = FX_SpawnDelayedBegin(effect, elemDef, msecWhenPlayed, sequence);
    // The sequence is masked to what the element can store, so the same row can be found again
    // later: sequence 300 is kept as 44 and seeded as 44. The delay above is drawn with the full
    // sequence.
    const int seed = static_cast<int>(FX_ElemRandomSeed(effect->randomSeed, msecBegin, sequence & 0xFF));
    // Of the types handled here, only decals and models are dropped for hidden mature content.
    const bool hidden = (elemDef->flags & FX_ELEM_IS_MATURE_CONTENT) && FX_MatureContentHidden();
    switch (type) {
    case FX_ELEM_TYPE_RUNNER:
        FX_SpawnRunner(system, effect, elemDef, frame, seed, msecBegin);
        return;
    case FX_ELEM_TYPE_DECAL:
        if (!hidden && FX_IsInMarksRange(system, frame->origin))
            FX_CreateImpactMark(system->localClientNum, elemDef, frame, seed, FX_EffectMarkEntnum(effect),
                                (effect->effectFlags & FX_EFFECT_MARK_FLAG) != 0);
        return;
    case FX_ELEM_TYPE_SOUND:
        FX_SpawnSoundElem(def, elemDef, frame, system, seed);
        return;
    case FX_ELEM_TYPE_MODEL:
        if (hidden)
            return;
        break;
    default:
        break;
    }
    FX_SpawnListElem(system, effect, def, elemDef, elemDefIndex, frame, msecBegin, sequence, seed, cull);
}

// ---- Trails ----

static int FX_TrailingZeroBits(uint8_t value)
{
    // The value must not be zero, or the loop would never meet a set bit; the caller sends
    // sequence 0 down another path. For 12, binary 1100, the result is 2.
    int bits = 0;
    while (!(value & 1)) {
        value >>= 1;
        ++bits;
    }
    return bits;
}

void FX_SpawnTrailElemIfVisible(FxSystem *system, FxEffect *effect, const FxEffectDef *def, FxTrail *trail,
                                const FxElemDef *elemDef, const FxSpatialFrame *frame, int msecWhenPlayed,
                                float spawnDist)
{
    ASSERT(system && effect && trail && def);
    const float range = elemDef->spawnRange.base + elemDef->spawnRange.amplitude;
    // Without a range there is no thinning, and the first element of a trail is always let
    // through.
    if (range == 0.0f || trail->sequence == 0) {
        FX_SpawnTrailElem(system, effect, def, trail, elemDef, frame, msecWhenPlayed, spawnDist);
        return;
    }
    // Far away only every 2nd, 4th, 8th ... element is made, stable as the trail grows.
    const float reach = (1 + FX_TrailingZeroBits(trail->sequence)) * range;
    if (system->extraCamera.isValid && Vec3DistanceSq(system->extraCamera.origin, frame->origin) <= reach * reach) {
        FX_SpawnTrailElem(system, effect, def, trail, elemDef, frame, msecWhenPlayed, spawnDist);
        return;
    }
    if (Vec3DistanceSq(system->cameraPrev.origin, frame->origin) > reach * reach) {
        // A skipped element still uses up its number. Otherwise the next attempt would test the
        // same sequence with the same short reach, and a distant trail would stop growing.
        ++trail->sequence;
        return;
    }
    FX_SpawnTrailElem(system, effect, def, trail, elemDef, frame, msecWhenPlayed, spawnDist);
}

// Packs a component from -1..1 into a signed byte, cutting toward zero: 0.5 gives 63 and -1 gives
// -127. Non-finite input becomes 0, and clamping before the cast keeps larger values from
// overflowing the byte.
static int8_t FX_PackBasisComponent(float value)
{
    const float scaled = std::trunc(value * 127.0f);
    return static_cast<int8_t>(std::clamp(std::isfinite(scaled) ? scaled : 0.0f, -128.0f, 127.0f));
}

// Appends an element at the tail of its trail, so the queue runs from oldest to newest as
// FX_FreeTrailElem expects. An element already past its life, or one the pool has no room for,
// returns early and leaves the trail and its sequence as they were.
void FX_SpawnTrailElem(FxSystem *system, FxEffect *effect, const FxEffectDef *def, FxTrail *trail,
                       const FxElemDef *elemDef, const FxSpatialFrame *frame, int msecWhenPlayed, float spawnDist)
{
    ASSERT(system && effect && trail && def);
    ASSERT(elemDef->elemType == FX_ELEM_TYPE_TRAIL);
    const int msecBegin = FX_SpawnDelayedBegin(effect, elemDef, msecWhenPlayed, trail->sequence);
    const int seed = static_cast<int>(FX_ElemRandomSeed(effect->randomSeed, msecBegin, trail->sequence));
    if (!FX_ElemDefHasChildEffects(elemDef) &&
        system->msecNow >= msecBegin + FX_DrawIntRange(seed, FXRAND_LIFE_SPAN, &elemDef->lifeSpanMsec))
        return;
    FxSystemShared *shared = system->shared;
    FxTrailElem *elem =
        FX_PoolAlloc(&shared->firstFreeTrailElem, system->trailElems, FX_TRAIL_ELEM_LIMIT, &shared->activeTrailElemCount);
    if (!elem)
        return;
    FX_AddRefToEffect(effect);
    float basis[2][3];
    FX_GetSpawnPointWorld(frame, elemDef, seed, elem->origin, basis);
    const uint16_t handle = FX_TrailElemToHandle(system, elem);
    // An empty trail has both ends at FX_HANDLE_NONE; the first element then becomes head and tail
    // at once.
    if (trail->lastElemHandle == FX_HANDLE_NONE) {
        ASSERT(trail->firstElemHandle == FX_HANDLE_NONE);
        trail->firstElemHandle = handle;
    } else {
        FX_TrailElemFromHandle(system, trail->lastElemHandle)->nextTrailElemHandle = handle;
    }
    elem->nextTrailElemHandle = FX_HANDLE_NONE;
    trail->lastElemHandle = handle;
    elem->msecBegin = msecBegin;
    elem->baseVelZ = 0;
    elem->spawnDist = spawnDist;
    // The element takes the number its seed was computed with, and the trail moves on only now
    // that the element exists.
    elem->sequence = trail->sequence++;
    for (int b = 0; b < 2; ++b) {
        for (int k = 0; k < 3; ++k)
            elem->basis[b][k] = FX_PackBasisComponent(basis[b][k]);
    }
}

// ---- Freeing ----

static void FX_ReleaseElemOcclusionQuery(FxEffect *effect)
{
    if (effect->occlusionQueryHandle >= 0) {
        ASSERT(effect->occlusionQueryRefCount > 0);
        // The last sprite using the query frees it and resets the handle to -1, so a later sprite
        // can allocate a new one.
        if (effect->occlusionQueryRefCount == 1) {
            R_FreeOcclusionQuery(effect->occlusionQueryHandle);
            effect->occlusionQueryHandle = -1;
        }
    }
    // Lowered even without a query, matching FX_AttachOcclusionQuery, which counts before it tries
    // to allocate.
    --effect->occlusionQueryRefCount;
}

// Joins the neighbours and moves the list head when the element was first. The element's own links
// are left as they are, and elemCount is left to the caller.
static void FX_UnlinkElem(FxSystem *system, FxEffect *effect, FxElem *elem, uint16_t handle, int elemClass)
{
    const uint16_t next = elem->nextElemHandleInEffect;
    const uint16_t prev = elem->prevElemHandleInEffect;
    ASSERT(next != handle && prev != handle);
    // The sorted start must not stay on a freed slot, so it steps to the next element.
    if (elemClass == FX_ELEM_CLASS_SPRITE && effect->firstSortedElemHandle == handle)
        effect->firstSortedElemHandle = next;
    if (next != FX_HANDLE_NONE)
        FX_ElemFromHandle(system, next)->prevElemHandleInEffect = prev;
    if (prev == FX_HANDLE_NONE) {
        ASSERT(effect->firstElemHandle[elemClass] == handle);
        effect->firstElemHandle[elemClass] = next;
    } else {
        FX_ElemFromHandle(system, prev)->nextElemHandleInEffect = next;
    }
}

// Frees an element that is in a class list; spot lights and trail elements have their own
// functions. The attached effect, the definition index and the body id are all read from the
// element, so everything that needs them runs before the memset.
void FX_FreeElem(FxSystem *system, uint16_t elemHandle, FxEffect *effect, const FxEffectDef *def, int elemClass)
{
    FxElem *elem = FX_ElemFromHandle(system, elemHandle);
    // An attached effect is marked as having lost its element and then told to finish, while the
    // element still holds its handle.
    if (FxEffect *attached = FX_EffectFromUniqueHandle(system, elem->attachedEffect)) {
        attached->status.fetch_or(FX_STATUS_ATTACHED_ELEM_GONE);
        FX_ThroughWithEffect(system, attached, false);
    }
    const FxElemDef *elemDef = &def->elemDefs[elem->defIndex];
    if (elemClass == FX_ELEM_CLASS_SPRITE && (elemDef->flags & FX_ELEM_USE_OCCLUSION_QUERY))
        FX_ReleaseElemOcclusionQuery(effect);
    FX_UnlinkElem(system, effect, elem, elemHandle, elemClass);
    if (FX_IsPhysicsModelElem(elemDef)) {
        // A null id means the body was never made, so there is nothing to destroy.
        if (const physObjId body = FX_GetElemPhysObj(elem->origin)) {
            CriticalSectionScope section(CRITSECT_PHYSICS);
            Phys_ObjDestroy(body);
        }
    }
    // Saved across the clear and put back, so the slot goes to FX_PoolFree with its old links
    // while the rest is zero.
    const uint16_t links[2] = {elem->nextElemHandleInEffect, elem->prevElemHandleInEffect};
    memset(elem, 0, sizeof(*elem));
    elem->nextElemHandleInEffect = links[0];
    elem->prevElemHandleInEffect = links[1];
    FxSystemShared *shared = system->shared;
    FX_PoolFree(reinterpret_cast<FxElemContainer *>(elem), &shared->firstFreeElem, system->elems, FX_ELEM_LIMIT);
    // The element's reference may be the effect's last: nothing of the effect is touched after it.
    --effect->elemCount[elemClass];
    shared->activeElemCount.fetch_sub(1);
    FX_DelRefToEffect(system, effect);
}

// Frees only the oldest element, the head of the trail; the assert holds callers to that. If it
// was also the tail, the trail ends up empty with both handles at FX_HANDLE_NONE.
void FX_FreeTrailElem(FxSystem *system, uint16_t trailElemHandle, FxEffect *effect, FxTrail *trail)
{
    ASSERT(trail->firstElemHandle == trailElemHandle);
    FxTrailElem *elem = FX_TrailElemFromHandle(system, trailElemHandle);
    if (trail->lastElemHandle == trailElemHandle) {
        ASSERT(elem->nextTrailElemHandle == FX_HANDLE_NONE);
        trail->lastElemHandle = FX_HANDLE_NONE;
    }
    // The next handle has to be read before the clear below wipes it.
    trail->firstElemHandle = elem->nextTrailElemHandle;
    memset(elem, 0, sizeof(*elem));
    FxSystemShared *shared = system->shared;
    FX_PoolFree(elem, &shared->firstFreeTrailElem, system->trailElems, FX_TRAIL_ELEM_LIMIT);
    // May drop the effect's last reference, so the trail's handles are settled before it;
    // afterwards only the shared count is touched.
    FX_DelRefToEffect(system, effect);
    shared->activeTrailElemCount.fetch_sub(1);
}

// Gives back what spawning took: the pool slot, the effect reference and both shared counts. There
// is no list to unlink from, as the spot light element was never linked. Once the spot light count
// is back at zero, another one can be made.
void FX_FreeSpotLightElem(FxSystem *system, uint16_t elemHandle, FxEffect *effect)
{
    FxSystemShared *shared = system->shared;
    ASSERT(shared->activeSpotLightEffectCount.load() > 0 && shared->activeSpotLightElemCount.load() > 0);
    FxElem *elem = FX_ElemFromHandle(system, elemHandle);
    memset(elem, 0, sizeof(*elem));
    FX_PoolFree(reinterpret_cast<FxElemContainer *>(elem), &shared->firstFreeElem, system->elems, FX_ELEM_LIMIT);
    FX_DelRefToEffect(system, effect);
    shared->activeElemCount.fetch_sub(1);
    shared->activeSpotLightElemCount.fetch_sub(1);
}

void FX_GetTrailLastElemHandles(FxEffect *effect, FxSystem *system, uint16_t outHandles[FX_TRAIL_LIMIT],
                                int *outCount)
{
    // An effect gets a trail for each trail definition its file gives, so it may own any number
    // of the pool's trails.
    int count = 0;
    // Follows the effect's trail list and stops at FX_TRAIL_LIMIT, the size of the caller's array.
    // An empty trail is still written, as FX_HANDLE_NONE, so entry i belongs to the i-th trail in
    // the list.
    for (uint16_t handle = effect->firstTrailHandle; handle != FX_HANDLE_NONE && count < FX_TRAIL_LIMIT;) {
        const FxTrail *trail = FX_TrailFromHandle(system, handle);
        outHandles[count++] = trail->lastElemHandle;
        handle = trail->nextTrailHandle;
    }
    *outCount = count;
}
