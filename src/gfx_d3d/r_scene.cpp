/*
 * Collects what a frame will draw into fixed-size lists: entities, models, brushes, glass, dynamic
 * lights, and the draw flags, overrides and particle clouds they refer to. The add functions take
 * a slot, fill its record and store small indices to shared records, where index 0 stands for no
 * draw flags or constant set. R_ClearScene empties the scene lists, while R_ResetSceneFrameData
 * restarts the per-frame ones; peaks have to be reported and consumed records marked before that
 * restart, as both read the counts. A full list costs the new item its slot and raises a warning
 * once per frame; earlier items stay.
 */
#include "gfx_d3d/r_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cgame/cg_scene_pose.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_drawflags.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_workercmds_glue.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_light.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/r_sun.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "gfx_d3d/r_warn.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/com_filters.h"
#include "universal/com_matrix.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "win32/win_threads.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

constinit GfxScene scene{};

namespace {

// Per-frame lists of the frame data.
struct SceneFrameData {
    // Starts at 1 after R_ResetSceneFrameData, because index 0 tells a scene record that it has no
    // draw flags.
    std::atomic<int> drawFlagsCount;
    GfxDrawFlags drawFlags[GFX_DRAW_FLAGS_LIMIT];
    std::atomic<int> overrideCount;
    GfxTextureOverride overrides[GFX_TEXTURE_OVERRIDE_LIMIT];
    std::atomic<int> cloudCount;
    alignas(16) GfxParticleCloud clouds[GFX_PARTICLE_CLOUD_LIMIT];
};
// The counters are atomic so that slots can be taken from several threads; the records are plain
// memory, filled by whoever took the slot.
SceneFrameData s_frameData;

// Both are borrowed pointers set by R_SetSceneLightDefs and dropped by R_ShutdownScene. They are
// the definitions for lights that bring none of their own.
GfxLightDef *s_defaultOmniLightDef;
GfxLightDef *s_flashLightDef;

constexpr uint32_t RENDER_FLAG_FLAGGED_MODEL = 0x400000;
constexpr uint32_t XMODEL_FLAG_FLAGGED = 0x100000;
constexpr uint32_t XMODEL_FLAG_RIGID_WITH_TREE = 0x200000;
// The value of an entity's slot in sceneDObjIndex while it has no DObj record.
constexpr uint16_t NO_SCENE_INDEX = 0xFFFF;

void AssertInFrame()
{
    ASSERT(rg.registered);
    ASSERT(rg.inFrame);
}

// The shared allocation rule of the scene lists: fetch-add, clamp and warn past the limit.
int AllocSceneIndex(std::atomic<uint32_t> &count, const dvar_t *limitDvar)
{
    AssertInFrame();
    const uint32_t limit = static_cast<uint32_t>(Dvar_GetInt(limitDvar));
    // The old value of the counter is the slot, so two threads never get the same one. With a
    // limit of 100 the 101st call reads 100, puts the counter back to 100 and fails.
    const uint32_t index = count.fetch_add(1);
    if (index >= limit) {
        count.store(limit);
        R_WarnOncePerFrame(R_WARN_KNOWN_MODELS, static_cast<int>(limit));
        // Failure is this constant and not the dvar's limit, so callers compare with
        // GFX_SCENE_ENTITY_LIMIT whatever the dvar holds.
        return GFX_SCENE_ENTITY_LIMIT;
    }
    return static_cast<int>(index);
}

// The entity's draw-flags record; 0 when it needs none or the frame's records are used up.
uint16_t AllocDrawFlags(uint32_t renderFlags, uint32_t param, float charredAmount, int overrideHead,
                        float materialTime)
{
    // The flagged-model bit alone needs no record, since the scene records keep it in
    // hasFlaggedModel. An override head of 0 is a real chain, so only a negative one counts as
    // none.
    if (!(renderFlags & ~RENDER_FLAG_FLAGGED_MODEL) && !param && charredAmount == 0.0f && overrideHead < 0 &&
        materialTime == 0.0f)
        return 0;
    const int index = s_frameData.drawFlagsCount.fetch_add(1);
    if (index >= GFX_DRAW_FLAGS_LIMIT) {
        s_frameData.drawFlagsCount.store(GFX_DRAW_FLAGS_LIMIT);
        R_WarnOncePerFrame(R_WARN_KNOWN_SPECIAL_MODELS, static_cast<int>(GFX_DRAW_FLAGS_LIMIT));
        // With the records used up the entity is still drawn, just without its special flags.
        return 0;
    }
    GfxDrawFlags &flags = s_frameData.drawFlags[index];
    flags.renderFlags = renderFlags;
    flags.param = param;
    // The override dvar replaces the charred amount only for entities that reach this point; one
    // with nothing special has already returned 0.
    flags.charredAmount =
        Dvar_GetBool(r_lmcf_override_enable) ? Dvar_GetFloat(r_lmcf_override_characterCharredAmount) : charredAmount;
    flags.overrideHead = overrideHead;
    // A NaN time compares unequal to 0 and so does get a record, but is stored as 0.
    flags.materialTime = std::isfinite(materialTime) ? materialTime : 0.0f;
    return static_cast<uint16_t>(index);
}

} // namespace

uint16_t R_AllocDrawFlags(uint32_t renderFlags, uint32_t param, float charredAmount, int overrideHead,
                          float materialTime)
{
    return AllocDrawFlags(renderFlags, param, charredAmount, overrideHead, materialTime);
}

namespace {

// Registers the owner's constant set for the frame; 0 without one or when sets are off.
uint8_t RegisterConstantSet(const GfxShaderConstantSet *owner)
{
    // Index 0 is free to mean no set because R_ResetSceneFrameData starts the frame's set count at
    // 1.
    if (!Dvar_GetBool(r_shader_constant_set_enable) || !owner || !R_ShaderConstantSetIsUsed(owner))
        return 0;
    return static_cast<uint8_t>(R_AddShaderConstantSet(owner));
}

// Chooses between the two kinds of record in R_AddDObjToScene. An object becomes a full entity
// when one of two render flags asks for it, when it has several models, or when it has a tree that
// its first model does not mark as rigid; the rest go the cheaper way as a single scene model.
bool NeedsSceneEntity(const DObj *obj, uint32_t renderFlags)
{
    if (renderFlags & 0x20004)
        return true;
    if (obj->numModels > 1)
        return true;
    return obj->tree && !(obj->models[0]->flags & XMODEL_FLAG_RIGID_WITH_TREE);
}

// Fills the record field by field without resetting it first, unlike AddSceneModel. A field added
// to GfxSceneEntity therefore has to be set here or rely on the zeroing in R_ClearScene.
void AddSceneEntity(DObj *obj, cpose_t *pose, int entnum, uint32_t renderFlags, const float lightingOrigin[3],
                    uint16_t drawFlagsIndex, int secondaryModelIndex, uint8_t constSet, float materialTime,
                    float scale, bool marked)
{
    const int index = R_AllocSceneDObj();
    if (index >= GFX_SCENE_ENTITY_LIMIT)
        return;
    GfxSceneEntity &ent = scene.sceneDObj[index];
    Vec3Copy(lightingOrigin, ent.lightingOrigin);
    CG_GetPoseQuat(pose, ent.placement.quat);
    CG_GetPoseOrigin(pose, ent.placement.origin);
    ent.scale = scale;
    // The cull box is the cube around the scaled bounding sphere: radius 20 at scale 2 reaches 40
    // units from the origin along each axis. It needs no rotation, so the box holds whatever way
    // the entity is turned.
    ent.radius = obj->radius * scale;
    for (int k = 0; k < 3; ++k) {
        ent.cull.mins[k] = ent.placement.origin[k] - ent.radius;
        ent.cull.maxs[k] = ent.placement.origin[k] + ent.radius;
    }
    std::memset(ent.cull.lods, 0, sizeof(ent.cull.lods));
    ent.cull.firstSurf = nullptr;
    ent.obj = obj;
    ent.pose = pose;
    ent.materialTime = materialTime;
    // Requires a scale other than 0; scale 2 gives 0.25.
    ent.invScaleSq = 1.0f / (scale * scale);
    ent.drawFlagsIndex = drawFlagsIndex;
    ent.secondaryDrawFlagsIndex.store(0, std::memory_order_release);
    ent.entnum = static_cast<uint16_t>(entnum);
    ent.lightingHandle = 0;
    ent.primaryLightIndex = 255;
    ent.reflectionProbeIndex = 0;
    // Shifted by one so that -1 is stored as 0 in the unsigned byte.
    ent.secondaryModelIndex = static_cast<uint8_t>(secondaryModelIndex + 1);
    ent.shaderConstantSetIndex = constSet;
    ent.hasFlaggedModel = (renderFlags & RENDER_FLAG_FLAGGED_MODEL) != 0;
    ent.cull.state.store(0, std::memory_order_release);
    // Records that the entity is in the scene; R_AddDObjToScene refuses a second add by this
    // entry. It is written only after a slot was found, so an entity that met a full list is not
    // marked as added.
    scene.dpvs.sceneDObjIndex[entnum] = static_cast<uint16_t>(index);
    if (marked)
        scene.markedSceneEntIndex = index;
    // Comes last, so the record is complete when it is queued for the pose work.
    CG_QueueScenePoseWork(pose, &ent);
}

// The single-model path: bounds come from the first model's radius rather than the object's, and
// the pose also serves as the lighting pose.
void AddSceneModel(DObj *obj, cpose_t *pose, int entnum, uint32_t renderFlags, const float lightingOrigin[3],
                   uint16_t drawFlagsIndex, uint8_t constSet, float materialTime, float scale)
{
    const int index = R_AllocSceneModel();
    if (index >= GFX_SCENE_ENTITY_LIMIT)
        return;
    scene.dpvs.sceneXModelIndex[entnum] = static_cast<uint16_t>(index);
    GfxSceneModel &model = scene.sceneModel[index];
    model = GfxSceneModel{};
    model.info = 0xFF00;
    model.model = obj->models[0];
    model.obj = obj;
    model.pose = pose;
    CG_GetPoseQuat(pose, model.placement.quat);
    CG_GetPoseOrigin(pose, model.placement.origin);
    model.scale = scale;
    model.materialTime = materialTime;
    model.invScaleSq = 1.0f / (scale * scale);
    model.radius = obj->models[0]->radius * scale;
    Vec3Copy(lightingOrigin, model.lightingOrigin);
    model.lightingPose = pose;
    model.drawFlagsIndex = drawFlagsIndex;
    model.entnum = static_cast<uint16_t>(entnum);
    model.shaderConstantSetIndex = constSet;
    model.primaryLightIndex = 255;
    model.hasFlaggedModel = (renderFlags & RENDER_FLAG_FLAGGED_MODEL) != 0;
    // The batch receives a pointer to the record, so this step stays behind the filling of the
    // fields. The record must also stay in place until the batch is done or reset.
    if (Dvar_GetBool(r_modelSkelWorker)) {
        model.info = 1;
        R_AddModelSkelBatch(&model);
    }
}

// Takes a light slot: the count never passes the limit, so adds racing from workers cannot
// write a 33rd record.
GfxLight *AllocAddedLight()
{
    // When the exchange fails, compare_exchange_weak loads the present count into the local one,
    // so the limit is tested again before the next try. The slot taken is the count before the
    // increment.
    int count = scene.addedLightCount.load();
    do {
        if (count >= MAX_ADDED_DLIGHTS) {
            R_WarnOncePerFrame(R_WARN_MAX_DLIGHTS);
            return nullptr;
        }
    } while (!scene.addedLightCount.compare_exchange_weak(count, count + 1));
    ASSERT(scene.addedLightCount.load() <= MAX_ADDED_DLIGHTS);
    GfxLight *light = &scene.addedLight[count];
    // The slot may hold an earlier light, so it is zeroed; the callers set only the fields they
    // need.
    std::memset(light, 0, sizeof(*light));
    return light;
}

void SetLinearColor(GfxLight *light, float r, float g, float b, float scale)
{
    const float rgb[3] = {r, g, b};
    for (int k = 0; k < 3; ++k) {
        // The scale is applied after the conversion to linear, so doubling it doubles the light.
        light->color[k] = R_LinearFromSrgb(rgb[k]) * scale;
        light->shadingColor[k] = light->color[k];
    }
    light->shadingColor[3] = 1.0f;
}

// A spot light's record from its cone (the apex sits behind the origin by the start radius);
// false without a light definition, when a value is not finite, a cone radius is negative or past
// GFX_LIGHT_REACH (the shadow view's near plane sits one unit past the start radius) or the cone
// puts the light out of reach.
// A cone that does not open (equal start and end radii) or opens a half turn has no shadow view:
// the light still lights.
bool BuildSpotLight(GfxLight *light, const float origin[3], const float axis[3][3], float radius,
                    float fovInnerFraction, float startRadius, float endRadius, GfxLightDef *def)
{
    const float values[] = {axis[0][0], axis[0][1], axis[0][2], fovInnerFraction, startRadius, endRadius};
    for (const float value : values) {
        // The finite test comes first and covers only the beam axis and the cone values; origin
        // and radius are judged by R_LightPlacementValid below, before radius is used as a
        // divisor.
        if (!std::isfinite(value))
            return false;
    }
    // From here on the record is overwritten, and a false at the end leaves it filled, so callers
    // must not use the light after a false.
    if (!(startRadius >= 0.0f && startRadius <= GFX_LIGHT_REACH && endRadius >= 0.0f && endRadius <= GFX_LIGHT_REACH))
        return false;
    if (!R_LightPlacementValid(origin, radius))
        return false;
    // Without the flash-light definition (no light definitions registered) the light is not drawn.
    if (!def)
        return false;
    *light = GfxLight{};
    light->type = GFX_LIGHT_TYPE_SPOT;
    light->cullDist = 32767;
    light->spotShadowIndex = -1;
    // The stored direction points back against the beam.
    Vec3Scale(axis[0], -1.0f, light->dir);
    const float halfAngle = std::atan((endRadius - startRadius) / radius);
    // Moves the origin back to the cone's apex. With radius 100, start radius 10 and end radius 60
    // the slope is 0.5, so back is 20 and the light's radius 120, where the cone is again 60 wide.
    // A cone that does not open has no apex behind it and stays in place.
    const float back = halfAngle > 0.0f ? startRadius / std::tan(halfAngle) : 0.0f;
    Vec3Mad(origin, -back, axis[0], light->origin);
    light->radius = radius + back;
    light->cosHalfFovOuter = std::cos(halfAngle);
    // The inner angle is a fraction of the outer half angle, taken before the cosine: a fraction
    // of 0.5 on a 60 degree half angle fades between 30 and 60 degrees.
    light->cosHalfFovInner = std::cos(halfAngle * fovInnerFraction);
    light->cosHalfFovExpanded = light->cosHalfFovOuter;
    // Uses the caller's radius, not the one lengthened by back: radius 100 gives 40000.
    light->rangeSquared = (2.0f * radius) * (2.0f * radius);
    light->spotKind = 1.0f;
    const float terms[4] = {0.75f, 1.0f, 0.75f, 1.0f};
    std::memcpy(light->attenuation, terms, sizeof(terms));
    // The cookie's view of the cone from its three axes (its translation is the back end's).
    Mat4x4FromViewOriginAxis(light->origin, axis, light->cookieMatrix);
    R_SetSpotConeControls(light, startRadius);
    light->def = def;
    ASSERT_MSG(light->def, "Missing lightdef. lightDef = 0x%p, rgp_glob->flashLightDef = 0x%p",
               static_cast<void *>(def), static_cast<void *>(s_flashLightDef));
    // Comes after the cone, the spot controls and the definition are set, as the test is given the
    // whole light.
    light->canUseShadowMap = R_LightConeTakesShadow(*light);
    // Tests a second time because moving to the apex changed both the origin and the radius; a
    // nearly parallel cone can move the apex very far back.
    return R_LightPlacementValid(light->origin, light->radius);
}

// A built spot light into the scene; the last one added gives the scene's spot cull planes.
void AddSpotLight(const GfxLight &spot, float startRadius)
{
    // The spot is built in a local record first and copied here, so a cone that was turned down
    // takes none of the light slots.
    GfxLight *light = AllocAddedLight();
    if (!light)
        return;
    *light = spot;
    scene.spotLightNearDist = startRadius;
    // Each added spot overwrites the near distance and the planes, and both come from the same
    // light.
    R_GetSpotLightCullPlanes(light, startRadius, scene.spotLightPlanes);
}

bool SceneTakesLights()
{
    return rg.registered && rgp.world;
}

// One override record prepended to the chain at *head; false once the frame's 512 are taken.
GfxTextureOverride *AllocOverride(int *head)
{
    // New records go to the front: with *head at -1, taking records 5 and then 9 leaves head 9,
    // next 5, next -1. On failure *head is untouched and the chain so far stays usable.
    const int index = s_frameData.overrideCount.fetch_add(1);
    if (index >= GFX_TEXTURE_OVERRIDE_LIMIT) {
        s_frameData.overrideCount.store(GFX_TEXTURE_OVERRIDE_LIMIT);
        R_WarnOncePerFrame(R_WARN_TEXTURE_OVERRIDES, static_cast<int>(GFX_TEXTURE_OVERRIDE_LIMIT));
        return nullptr;
    }
    GfxTextureOverride *record = &s_frameData.overrides[index];
    *record = GfxTextureOverride{};
    record->next = static_cast<int16_t>(*head);
    *head = index;
    return record;
}

} // namespace

// This and the two allocators below return GFX_SCENE_ENTITY_LIMIT when their list is full, so the
// result must be tested before it is used as an index.
int R_AllocSceneDObj()
{
    return AllocSceneIndex(scene.sceneDObjCount, r_dobjLimit);
}

int R_AllocSceneModel()
{
    return AllocSceneIndex(scene.sceneModelCount, r_modelLimit);
}

int R_AllocSceneBrush()
{
    return AllocSceneIndex(scene.sceneBrushCount, r_brushLimit);
}

namespace {

// The pose's sphere as a box, and the pose's own bounds.
void ShowPoseBounds(const DObj *obj, const cpose_t *pose, float scale)
{
    static const float sphereColor[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    static const float boxColor[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    float origin[3];
    CG_GetPoseOrigin(pose, origin);
    const float radius = DObjGetRadius(obj) * scale;
    const float sphereMins[3] = {origin[0] - radius, origin[1] - radius, origin[2] - radius};
    const float sphereMaxs[3] = {origin[0] + radius, origin[1] + radius, origin[2] + radius};
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    R_AddDebugBox(debug, sphereMins, sphereMaxs, sphereColor);
    float mins[3];
    float maxs[3];
    CG_GetPoseBounds(pose, mins, maxs);
    R_AddDebugBox(debug, mins, maxs, boxColor);
}

} // namespace

// Adds one entity, on the main thread inside a frame. It gathers the shared pieces first (flag
// bits, draw-flags record, constant set) and then hands them to AddSceneEntity or AddSceneModel.
// The marked argument has an effect only on the entity path.
void R_AddDObjToScene(DObj *obj, cpose_t *pose, int entnum, uint32_t renderFlags, const float lightingOrigin[3],
                      uint32_t param, float charredAmount, int secondaryModelIndex, int overrideHead,
                      const GfxShaderConstantSet *constSetOwner, float materialTime, float scale, bool marked)
{
    const PixNamedEventScope event("R_AddDObjToScene");
    AssertInFrame();
    ASSERT(Sys_IsMainThread());
    ASSERT(obj);
    ASSERT(pose);
    ASSERT_MSG(static_cast<unsigned>(entnum) < static_cast<unsigned>(gfxCfg.entCount),
               "entnum doesn't index gfxCfg.entCount\n\t%i not in [0, %i)", entnum, gfxCfg.entCount);
    ASSERT(obj->numModels > 0);
    // An entity that already has a DObj record keeps the first one; testing here also saves the
    // draw flags and constant set that a repeated add would use up.
    if (scene.dpvs.sceneDObjIndex[entnum] != NO_SCENE_INDEX)
        return;
    if (Dvar_GetBool(r_showBounds))
        ShowPoseBounds(obj, pose, scale);
    // One flagged model marks the whole object. This has to run before AllocDrawFlags and the add
    // calls, which all read the bit.
    for (int i = 0; i < obj->numModels; ++i) {
        if (obj->models[i]->flags & XMODEL_FLAG_FLAGGED)
            renderFlags |= RENDER_FLAG_FLAGGED_MODEL;
    }
    const uint16_t drawFlagsIndex = AllocDrawFlags(renderFlags, param, charredAmount, overrideHead, materialTime);
    const uint8_t constSet = RegisterConstantSet(constSetOwner);
    if (NeedsSceneEntity(obj, renderFlags))
        AddSceneEntity(obj, pose, entnum, renderFlags, lightingOrigin, drawFlagsIndex, secondaryModelIndex, constSet,
                       materialTime, scale, marked);
    else
        AddSceneModel(obj, pose, entnum, renderFlags, lightingOrigin, drawFlagsIndex, constSet, materialTime, scale);
}

// Lets a caller test a placement against what R_AddXModelToScene asserts about scale and rotation.
// A NaN in the quaternion makes the last comparison false, so it is refused without a test of its
// own.
bool R_IsXModelPlacement(const XModel *model, const GfxPlacement *placement, float scale)
{
    if (!model || !std::isfinite(scale) || !(scale > 0.0f))
        return false;
    const float *q = placement->quat;
    const float *o = placement->origin;
    if (!std::isfinite(o[0]) || !std::isfinite(o[1]) || !std::isfinite(o[2]))
        return false;
    return std::fabs(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] - 1.0f) < 0.002f;
}

void R_AddXModelToScene(const XModel *model, const GfxPlacement *placement, float scale, uint32_t renderFlags,
                        uint16_t *lightingHandle, float materialTime)
{
    ASSERT((model));
    ASSERT_MSG((scale > 0), "model '%s' has scale %.2f", model->name, double(scale));
    const float *q = placement->quat;
    ASSERT_MSG(std::fabs(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] - 1.0f) < 0.002f, "%g %g %g %g",
               double(q[0]), double(q[1]), double(q[2]), double(q[3]));
    const float radius = model->radius * scale;
    uint8_t viewBytes[SCENE_VIEW_COUNT];
    // Culling comes before the draw flags and the slot, so a model seen in no view uses up
    // neither.
    if (!R_DpvsCullXModelPlacement(placement->origin, radius, viewBytes))
        return;
    if (!Dvar_GetBool(r_drawXModels))
        return;
    uint16_t drawFlagsIndex = 0;
    // Differs from AllocDrawFlags: a render flag of any kind takes a record, and when the records
    // run out the model is dropped instead of being drawn without its flags.
    if (renderFlags || materialTime != 0.0f) {
        const int flagsIndex = s_frameData.drawFlagsCount.fetch_add(1);
        if (flagsIndex >= GFX_DRAW_FLAGS_LIMIT) {
            s_frameData.drawFlagsCount.store(GFX_DRAW_FLAGS_LIMIT);
            R_WarnOncePerFrame(R_WARN_KNOWN_SPECIAL_MODELS, static_cast<int>(GFX_DRAW_FLAGS_LIMIT));
            return;
        }
        // The fields in between are no param, no charring and -1 for no override chain; a 0 there
        // would name the first override record.
        s_frameData.drawFlags[flagsIndex] = {renderFlags, 0, 0.0f, -1, std::isfinite(materialTime) ? materialTime : 0.0f};
        drawFlagsIndex = static_cast<uint16_t>(flagsIndex);
    }
    const int index = R_AllocSceneModel();
    if (index >= GFX_SCENE_ENTITY_LIMIT)
        return;
    GfxSceneModel &record = scene.sceneModel[index];
    record = GfxSceneModel{};
    ASSERT((!record.obj));
    record.info = 0xFF00;
    record.model = model;
    record.placement = *placement;
    record.scale = scale;
    record.materialTime = materialTime;
    record.invScaleSq = 1.0f / (scale * scale);
    record.radius = radius;
    Vec3Copy(placement->origin, record.lightingOrigin);
    // Lighting is sampled 4 units above the origin.
    record.lightingOrigin[2] += 4.0f;
    // The caller keeps the handle's storage; the scene holds just the pointer, which has to stay
    // valid while the record is in use.
    record.lightingHandle = lightingHandle;
    record.drawFlagsIndex = drawFlagsIndex;
    record.entnum = static_cast<uint16_t>(gfxCfg.entnumNone);
    record.primaryLightIndex = 255;
    record.hasFlaggedModel = (renderFlags & RENDER_FLAG_FLAGGED_MODEL) != 0;
    // Stores the cull result found above for each scene view; rows past SCENE_VIEW_COUNT are set
    // to 0.
    for (int v = 0; v < GFX_SCENE_VIEW_BYTES_ROWS; ++v)
        scene.sceneModelVisData[v][index] = v < SCENE_VIEW_COUNT ? viewBytes[v] : 0;
}

// An entity is linked twice, for visibility and for the primary lights that reach it;
// R_UnlinkEntity takes both links away.
void R_LinkDObjEntity(int localClientNum, int entnum, const float origin[3], float radius)
{
    const PixNamedEventScope event("R_LinkDObjEntity");
    // Without a world, or past the renderer's entities, there is nothing to link into.
    if (!rgp.world || entnum < 0 || entnum >= gfxCfg.entCount)
        return;
    R_DpvsLinkDObjEntity(localClientNum, entnum, origin, radius);
    R_LinkEntityPrimaryLights(localClientNum, entnum, origin, radius);
}

void R_LinkBModelEntity(int localClientNum, int entnum, const GfxBrushModel *bmodel)
{
    const PixNamedEventScope event("R_LinkBModelEntity");
    R_DpvsLinkBModelEntity(localClientNum, entnum, bmodel);
    // The light link uses the box from the brush model's writable record.
    const GfxBrushModelWritable *bounds = R_BrushModelWritable(bmodel);
    R_LinkBModelEntityPrimaryLights(localClientNum, entnum, bounds->mins, bounds->maxs);
}

void R_UnlinkEntity(int localClientNum, int entnum)
{
    // The same reach as linking: nothing was linked without a world or past the entities.
    if (!rgp.world || entnum < 0 || entnum >= gfxCfg.entCount || entnum == gfxCfg.entnumNone ||
        localClientNum < 0 || localClientNum >= gfxCfg.maxClientViews)
        return;
    R_DpvsUnlinkEntity(localClientNum, entnum);
    R_UnlinkEntityPrimaryLights(localClientNum, entnum);
}

// Does nothing when called off the main thread, without a world or for a client number out of
// range.
void R_UnlinkAllEntities(int localClientNum)
{
    if (rgp.world && Sys_IsMainThread() && localClientNum >= 0 && localClientNum < gfxCfg.maxClientViews)
        R_DpvsUnlinkAllEntities(localClientNum);
}

// Returns the world's number of brush models and not a verdict on the index: 0 without a world,
// otherwise the count, with the range itself checked by the assert.
int R_CheckBrushModelIndex(int modelIndex)
{
    if (!rgp.world)
        return 0;
    ASSERT_MSG(static_cast<unsigned>(modelIndex) < static_cast<unsigned>(rgp.world->modelCount),
               "modelIndex doesn't index rgp.world->modelCount\n\t%i not in [0, %i)", modelIndex,
               rgp.world->modelCount);
    return rgp.world->modelCount;
}

// Takes the index of a constant set that is already registered, unlike R_AddDObjToScene, which
// takes the owner and registers it. A model without surfaces has nothing to draw and gets no slot.
void R_AddBrushModelToScene(const GfxBrushModel *bmodel, const float origin[3], const float angles[3], int entnum,
                            int constSetIndex)
{
    ASSERT(bmodel);
    if (!Dvar_GetBool(r_drawBModels) || !bmodel->surfaceCount)
        return;
    const int index = R_AllocSceneBrush();
    if (index >= GFX_SCENE_ENTITY_LIMIT)
        return;
    GfxSceneBrush &brush = scene.sceneBrush[index];
    brush = GfxSceneBrush{};
    brush.bmodel = bmodel;
    brush.entnum = static_cast<uint16_t>(entnum);
    AnglesToQuat(angles, brush.placement.quat);
    Vec3Copy(origin, brush.placement.origin);
    brush.shaderConstantSetIndex = Dvar_GetBool(r_shader_constant_set_enable) ? constSetIndex : 0;
}

void R_AddGlassBrushModelToScene(const GfxBrushModel *bmodel, const float origin[3], const float angles[3],
                                 int entnum)
{
    ASSERT(bmodel);
    ASSERT(rg.inFrame);
    if (!bmodel->surfaceCount)
        return;
    // Test and increment are separate steps here, unlike in AllocSceneIndex, so glass must be
    // added from one thread at a time.
    if (scene.sceneGlassBrushCount >= GFX_SCENE_ENTITY_LIMIT) {
        scene.sceneGlassBrushCount = GFX_SCENE_ENTITY_LIMIT;
        R_WarnOncePerFrame(R_WARN_KNOWN_MODELS, static_cast<int>(GFX_SCENE_ENTITY_LIMIT));
        return;
    }
    GfxSceneGlassBrush &glass = scene.sceneGlassBrush[scene.sceneGlassBrushCount++];
    AnglesToQuat(angles, glass.quat);
    Vec3Copy(origin, glass.origin);
    glass.bmodel = bmodel;
    glass.entnum = entnum;
}

// Has to be called before lights are added: without a flash-light definition, spot lights that
// bring no definition are dropped by BuildSpotLight.
void R_SetSceneLightDefs(GfxLightDef *defaultOmni, GfxLightDef *flashLight)
{
    s_defaultOmniLightDef = defaultOmni;
    s_flashLightDef = flashLight;
}

void R_AddOmniLightToScene(const float origin[3], float radius, float r, float g, float b, float intensity)
{
    if (!SceneTakesLights() || !R_LightPlacementValid(origin, radius))
        return;
    GfxLight *light = AllocAddedLight();
    if (!light)
        return;
    light->type = GFX_LIGHT_TYPE_OMNI;
    Vec3Copy(origin, light->origin);
    // The radius limit depends on whether the scene fills the screen: a light of radius 800 under
    // a limit of 500 gets 500. The spot light path has no such limit.
    const float limit = Dvar_GetFloat(scene.isFullScreen ? r_dlightMaxFullScreenRadius : r_dlightMaxNonFullScreenRadius);
    light->radius = std::min(radius, limit);
    light->canUseShadowMap = 0;
    light->cullDist = 32767;
    light->spotShadowIndex = -1;
    SetLinearColor(light, r, g, b, intensity * 32.0f);
    light->def = s_defaultOmniLightDef;
}

void R_AddSpotLightToScene(const float origin[3], const float axis[3][3], float radius, float fovInnerFraction,
                           float startRadius, float endRadius, float r, float g, float b, float intensity,
                           GfxLightDef *lightDef)
{
    GfxLight spot;
    // The colour is set after the build, because the build resets the whole record.
    if (!SceneTakesLights() || !BuildSpotLight(&spot, origin, axis, radius, fovInnerFraction, startRadius, endRadius,
                                               lightDef ? lightDef : s_flashLightDef))
        return;
    SetLinearColor(&spot, r, g, b, intensity * 32.0f);
    AddSpotLight(spot, startRadius);
}

void R_AddFlashLightToScene(const float origin[3], const float axis[3][3], float scale)
{
    const float startRadius = Dvar_GetFloat(r_flashLightStartRadius);
    GfxLight spot;
    if (!SceneTakesLights() ||
        !BuildSpotLight(&spot, origin, axis, Dvar_GetFloat(r_flashLightRange), Dvar_GetFloat(r_flashLightFovInnerFraction),
                        startRadius, Dvar_GetFloat(r_flashLightEndRadius), s_flashLightDef))
        return;
    float color[4];
    Dvar_GetColor(r_flashLightColor, color);
    // The scale acts on the sRGB colour before the conversion to linear and the brightness after
    // it, so halving the scale dims the light by more than half.
    SetLinearColor(&spot, color[0] * scale, color[1] * scale, color[2] * scale, Dvar_GetFloat(r_flashLightBrightness));
    AddSpotLight(spot, startRadius);
}

bool R_AddImageOverride(uint32_t modelMask, const Material *material, const GfxImage *fromImage,
                        const GfxImage *toImage, int *head)
{
    // An override onto itself would change nothing, so it is refused before a record is spent.
    if (!fromImage || !toImage || fromImage == toImage)
        return false;
    GfxTextureOverride *record = AllocOverride(head);
    if (!record)
        return false;
    record->kind = GFX_OVERRIDE_IMAGE;
    record->modelMask = modelMask;
    record->material = material;
    record->from = fromImage;
    record->to = toImage;
    return true;
}

bool R_AddMaterialOverride(uint32_t modelMask, const Material *fromMaterial, const Material *toMaterial, int *head)
{
    if (!fromMaterial || !toMaterial || fromMaterial == toMaterial)
        return false;
    GfxTextureOverride *record = AllocOverride(head);
    if (!record)
        return false;
    record->kind = GFX_OVERRIDE_MATERIAL;
    record->modelMask = modelMask;
    record->from = fromMaterial;
    record->to = toMaterial;
    return true;
}

bool R_AddConstantOverride(uint32_t modelMask, const Material *material, int constant, float x, float y, float z,
                           float w, int *head)
{
    GfxTextureOverride *record = AllocOverride(head);
    if (!record)
        return false;
    record->kind = GFX_OVERRIDE_CONSTANT;
    record->modelMask = modelMask;
    record->material = material;
    record->constant = static_cast<uint16_t>(constant);
    const float value[4] = {x, y, z, w};
    std::memcpy(record->value, value, sizeof(value));
    return true;
}

// Walks the chain from its newest record, so the last override added for a material wins. The
// replacement is not looked up again, so overrides do not follow on from each other. A negative
// head gives the material back unchanged.
const Material *R_FindMaterialOverride(const Material *material, int head, int modelIndex)
{
    const int count = std::min(s_frameData.overrideCount.load(), static_cast<int>(GFX_TEXTURE_OVERRIDE_LIMIT));
    for (int i = head; i >= 0 && i < count; i = s_frameData.overrides[i].next) {
        const GfxTextureOverride &record = s_frameData.overrides[i];
        // The mask has 32 bits and model numbers wrap around: model 33 tests bit 1.
        if (record.kind == GFX_OVERRIDE_MATERIAL && (record.modelMask & (1u << (modelIndex & 31))) &&
            record.from == material)
            return static_cast<const Material *>(record.to);
    }
    return material;
}

const GfxTextureOverride *R_GetTextureOverride(int index)
{
    ASSERT(static_cast<unsigned>(index) < GFX_TEXTURE_OVERRIDE_LIMIT);
    return &s_frameData.overrides[index];
}

const GfxDrawFlags *R_GetDrawFlags(int index)
{
    ASSERT(static_cast<unsigned>(index) < GFX_DRAW_FLAGS_LIMIT);
    return &s_frameData.drawFlags[index];
}

// The count includes the reserved record 0, so it is 1 when nothing has been added since a reset.
// It is limited because a refused add raises the counter past the end for a moment.
int R_GetDrawFlagsCount()
{
    return std::min(s_frameData.drawFlagsCount.load(), static_cast<int>(GFX_DRAW_FLAGS_LIMIT));
}

int R_AllocParticleCloud()
{
    const int index = s_frameData.cloudCount.fetch_add(1);
    if (index >= GFX_PARTICLE_CLOUD_LIMIT) {
        // A refused add takes back its own increment; -1 tells the caller there is no cloud.
        s_frameData.cloudCount.fetch_sub(1);
        R_WarnOncePerFrame(R_WARN_MAX_CLOUDS);
        return -1;
    }
    return index;
}

GfxParticleCloud *R_GetParticleCloud(int index)
{
    ASSERT(index >= 0 && index < GFX_PARTICLE_CLOUD_LIMIT);
    return &s_frameData.clouds[index];
}

int R_GetParticleCloudCount()
{
    return s_frameData.cloudCount.load();
}

void R_InitCullBounds(float bounds[4])
{
    bounds[0] = -1.0f;
    bounds[1] = bounds[2] = bounds[3] = 0.0f;
}

// Empties the scene for a new view. With keepEntities the entity, model, brush and glass records
// survive, while lights, draw surface counts and the marked entity are reset in either case.
void R_ClearScene(int localClientNum, bool shadowOptFrame, bool keepEntities)
{
    ASSERT(rg.inFrame);
    ASSERT(Sys_IsMainThread());
    scene.dpvs.localClientNum = localClientNum;
    if (!keepEntities) {
        // Only the records in use are zeroed, so the counts must be read here before they are set
        // to 0 below.
        std::memset(static_cast<void *>(scene.sceneDObj), 0, sizeof(GfxSceneEntity) * scene.sceneDObjCount.load());
        std::memset(static_cast<void *>(scene.sceneModel), 0, sizeof(GfxSceneModel) * scene.sceneModelCount.load());
        std::memset(static_cast<void *>(scene.sceneBrush), 0, sizeof(GfxSceneBrush) * scene.sceneBrushCount.load());
        std::memset(static_cast<void *>(scene.sceneGlassBrush), 0,
                    sizeof(GfxSceneGlassBrush) * static_cast<uint32_t>(scene.sceneGlassBrushCount));
        scene.sceneDObjCount.store(0);
        scene.sceneModelCount.store(0);
        scene.sceneBrushCount.store(0);
        scene.sceneGlassBrushCount = 0;
    }
    scene.addedLightCount.store(0);
    std::memset(static_cast<void *>(scene.addedLight), 0, sizeof(scene.addedLight));
    for (std::atomic<int> &count : g_sceneDrawSurfs.drawSurfCount)
        count.store(0);
    const uint32_t models = scene.sceneModelCount.load();
    // After a full clear the count is 0 and nothing is written; with keepEntities the bytes of the
    // kept models go back to 1 in each row.
    for (auto &row : scene.sceneModelVisData)
        std::memset(row, 1, models);
    if (rgp.world && rgp.world->dpvsPlanes.cellCount)
        R_DpvsClearSceneLists(keepEntities);
    scene.markedSceneEntIndex = gfxCfg.entnumWorld;
    if (!keepEntities)
        R_ResetModelSkelBatch();
    if (rgp.world && rgp.world->dpvsPlanes.cellCount)
        R_DpvsClearFrame();
    // The cached sun shadow scale survives when entities are kept, or when the stereo dvar is on
    // and the caller asks for shadowOptFrame; otherwise it has to be worked out anew.
    if ((!Dvar_GetBool(r_stereo3DShadowOpt) || !shadowOptFrame) && !keepEntities)
        scene.sunShadowScaleCached = false;
}

int R_GetSceneLocalClient()
{
    return scene.dpvs.localClientNum;
}

void R_SetSunShadowsAllowed(bool value)
{
    scene.sunShadowsAllowed = value;
}

void R_SetHideSkinnedEntities(bool value)
{
    scene.hideSkinnedEntities = value;
}

// Has to run before R_ResetSceneFrameData, or the peaks would see the restarted counts. The two
// counters are registered on the first call and their handles kept; -1 means not registered yet.
void R_ReportFramePeaks()
{
    static int s_overridePeak = -1;
    static int s_constantSetPeak = -1;
    if (s_overridePeak < 0)
        s_overridePeak = Blackbox_RegisterHighWater("textureOverrideCount");
    if (s_constantSetPeak < 0)
        s_constantSetPeak = Blackbox_RegisterHighWater("shaderConstantSetCount");
    Blackbox_UpdateHighWater(s_overridePeak, static_cast<uint32_t>(std::max(s_frameData.overrideCount.load(), 0)));
    if (frontEndDataOut)
        Blackbox_UpdateHighWater(s_constantSetPeak, static_cast<uint32_t>(std::max(frontEndDataOut->shaderConstantSetCount, 0)));
}

// Fills the used override and cloud records with one byte value. After this their contents are
// gone, so it belongs behind the last reader and ahead of the count reset.
void R_MarkConsumedSceneFrameData(uint8_t mark)
{
    // A count that refused adds left above its limit reads as the limit.
    const int overrides = std::min({s_frameData.overrideCount.load(), 65536, static_cast<int>(GFX_TEXTURE_OVERRIDE_LIMIT)});
    const int clouds = std::min(s_frameData.cloudCount.load(), static_cast<int>(GFX_PARTICLE_CLOUD_LIMIT));
    std::memset(static_cast<void *>(s_frameData.overrides), mark, sizeof(GfxTextureOverride) * std::max(overrides, 0));
    std::memset(static_cast<void *>(s_frameData.clouds), mark, sizeof(GfxParticleCloud) * std::max(clouds, 0));
    R_MarkConsumedSceneSurfs(mark);
}

// Only the counts are reset here for flags, overrides and clouds. The two counts that start at 1
// keep index 0 free as the value for none.
void R_ResetSceneFrameData()
{
    R_ResetSceneSurfs();
    s_frameData.drawFlagsCount.store(1);
    s_frameData.overrideCount.store(0);
    s_frameData.cloudCount.store(0);
    if (frontEndDataOut)
        frontEndDataOut->shaderConstantSetCount = 1;
}

void R_ShutdownScene()
{
    R_ResetSceneFrameData();
    scene.sceneDObjCount.store(0);
    scene.sceneModelCount.store(0);
    scene.sceneBrushCount.store(0);
    scene.sceneGlassBrushCount = 0;
    scene.addedLightCount.store(0);
    scene.markedSceneEntIndex = gfxCfg.entnumWorld;
    scene.isFullScreen = false;
    R_ResetModelSkelBatch();
    // From here on the borrowed definitions may be freed; R_SetSceneLightDefs has to supply them
    // again before the next lights.
    s_defaultOmniLightDef = s_flashLightDef = nullptr;
}
