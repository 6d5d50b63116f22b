/*
 * Checks what the global scene collects in a frame: objects, lights, overrides, draw flags, brush
 * models and particle clouds. The tests call the renderer's add functions and then read the
 * scene's counts and records directly, along with captured prints or debug lines. Objects become
 * either scene entities or scene models, and several tests rely on which of the two a given flag
 * produces. Limits are tested by running past them, expecting a held count and a message. Settings
 * are global, so a test that changes one resets it before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "cgame/cg_ragdoll_queries.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_light.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "universal/com_vector.h"
#include "qcommon/dvar_table.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

namespace {

// A small posed object with everything an add needs. modelList and obj.models point into the
// object itself, so a copy's pointers would still lead to the source; objects are therefore made
// in place and passed by reference.
struct TestObject {
    XModel models[2]{};
    XModel *modelList[2] = {&models[0], &models[1]};
    DObj obj{};
    cpose_t pose{};

    // Takes one or two models, the length of modelList. The object's radius of 10 differs from the
    // models' 8, so a test can tell which one a scene record was built from.
    explicit TestObject(int modelCount = 1)
    {
        models[0].radius = 8.0f;
        models[1].radius = 8.0f;
        obj.models = modelList;
        obj.numModels = static_cast<uint8_t>(modelCount);
        obj.radius = 10.0f;
        // Off the world's origin, so bounds show that the pose was used: x runs from 90 to 110 at
        // scale 1 and from 80 to 120 at scale 2.
        pose.origin[0] = 100.0f;
    }
};

const float kLightingOrigin[3] = {1.0f, 2.0f, 3.0f};

// Fixes the arguments most tests do not care about and leaves open those that decide the outcome:
// entity number, flags and scale.
void AddObject(TestObject &t, int entnum, uint32_t renderFlags, float scale = 1.0f)
{
    R_AddDObjToScene(&t.obj, &t.pose, entnum, renderFlags, kLightingOrigin, 0, 0.0f, -1, -1, nullptr, 0.0f, scale,
                     false);
}

class Scene : public SceneFrameTest {
protected:
    GfxWorld m_world{};
    void SetUp() override
    {
        SceneFrameTest::SetUp();
        rgp.world = &m_world; // lights need a world; no cells, so no visibility reset
    }
};

TEST_F(Scene, DObjLimitZeroDropsEveryAddWithOneWarning)
{
    EnginePrintCapture prints;
    // Flag 0x4 makes each object an entity, so each of the three adds meets the limit of 0. They
    // are refused, and together they print a single message.
    Dvar_SetInt(r_dobjLimit, 0);
    TestObject object;
    for (int entnum = 1; entnum <= 3; ++entnum)
        AddObject(object, entnum, 0x4);
    Dvar_Reset(r_dobjLimit, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(scene.sceneDObjCount.load(), 0u);
    EXPECT_EQ(prints.Count("too many existing models (more than 0)\n"), 1);
}

TEST_F(Scene, AnObjectIsAnEntityOrAModelByItsFlagsModelsAndTree)
{
    // One model goes to the model list unless flag 0x4 or 0x20000 is set; 0x8 does not change
    // that. Two models make an entity even without flags.
    struct Case {
        uint32_t renderFlags;
        int models;
        bool entity;
    } const cases[] = {{0, 1, false}, {0x4, 1, true}, {0x20000, 1, true}, {0x8, 1, false}, {0, 2, true}};
    int entnum = 1;
    for (const Case &c : cases) {
        TestObject object(c.models);
        // The count before the add is also the index the new record will get, so it is used below
        // to find that record.
        const uint32_t entities = scene.sceneDObjCount.load();
        const uint32_t models = scene.sceneModelCount.load();
        AddObject(object, entnum, c.renderFlags, 2.0f);
        EXPECT_EQ(scene.sceneDObjCount.load(), entities + (c.entity ? 1 : 0)) << c.renderFlags << " " << c.models;
        EXPECT_EQ(scene.sceneModelCount.load(), models + (c.entity ? 0 : 1)) << c.renderFlags << " " << c.models;
        if (c.entity) {
            const GfxSceneEntity &ent = scene.sceneDObj[entities];
            EXPECT_EQ(scene.dpvs.sceneDObjIndex[entnum], entities);
            // Scale 2 turns the radius 10 into 20, gives 1 / (2 * 2) = 0.25, and puts the lower x
            // bound at 100 - 20 = 80.
            EXPECT_FLOAT_EQ(ent.radius, 20.0f);
            EXPECT_FLOAT_EQ(ent.invScaleSq, 0.25f);
            EXPECT_FLOAT_EQ(ent.cull.mins[0], 80.0f);
            EXPECT_EQ(ent.primaryLightIndex, 255);
        } else {
            EXPECT_EQ(scene.dpvs.sceneXModelIndex[entnum], models);
            // A scene model takes its size from the model and not from the object: 8 * 2 = 16,
            // where the object's radius would give 20.
            EXPECT_FLOAT_EQ(scene.sceneModel[models].radius, 16.0f);
        }
        // A fresh number for each case, because a repeated one would be ignored.
        ++entnum;
    }
    // A second add of an entity number in one frame changes nothing.
    TestObject again;
    const uint32_t before = scene.sceneDObjCount.load();
    // Entity 2 was added by the second case, so this call finds it already in the frame.
    AddObject(again, 2, 0x4);
    EXPECT_EQ(scene.sceneDObjCount.load(), before);
}

// With the bounds display on, an add draws the pose's sphere as a box and the pose's bounds; a
// second add of the entity in the frame draws nothing.
TEST_F(Scene, TheBoundsDisplayDrawsTheSphereAndTheBoxOfAnAddedObject)
{
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    R_InitDebugGlobals(debug);
    Dvar_SetBool(r_showBounds, true);
    TestObject object;
    // The top of 40 lies above the sphere's top of 20, so the two boxes cannot be mistaken for
    // each other.
    Vec3Set(object.pose.absMin, 90, -3, -4);
    Vec3Set(object.pose.absMax, 110, 3, 40);
    AddObject(object, 5, 0x4, 2.0f);
    AddObject(object, 5, 0x4, 2.0f);
    Dvar_Reset(r_showBounds, DVAR_SOURCE_INTERNAL);
    // Two boxes of 12 edges each: the sphere's in entries 0 to 11, the pose's bounds in 12 to 23.
    // The second add would have made it 48.
    ASSERT_EQ(debug->lines.count, 24);
    float boxMax[3] = {-1e9f, -1e9f, -1e9f};
    for (int i = 12; i < 24; ++i) {
        // Corners are not stored as such, so the box is rebuilt from the extremes of its edges'
        // end points.
        for (const float *p : {debug->lines.entries[i].start, debug->lines.entries[i].end}) {
            for (int k = 0; k < 3; ++k)
                boxMax[k] = std::max(boxMax[k], p[k]);
        }
    }
    EXPECT_FLOAT_EQ(boxMax[2], 40.0f) << "the pose's bounds";
    float mins[3] = {1e9f, 1e9f, 1e9f};
    float maxs[3] = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 12; ++i) {
        for (const float *p : {debug->lines.entries[i].start, debug->lines.entries[i].end}) {
            for (int k = 0; k < 3; ++k) {
                mins[k] = std::min(mins[k], p[k]);
                maxs[k] = std::max(maxs[k], p[k]);
            }
        }
    }
    EXPECT_FLOAT_EQ(mins[0], 80.0f) << "origin 100 less the radius 10 at scale 2";
    EXPECT_FLOAT_EQ(maxs[0], 120.0f);
    EXPECT_FLOAT_EQ(mins[2], -20.0f);
    AddObject(object, 6, 0x4, 2.0f);
    EXPECT_EQ(debug->lines.count, 24) << "nothing drawn while the display is off";
}

// A never-culled entity shows as the box of its sphere while the display is on.
TEST_F(Scene, TheInitialCullingShowsNeverCulledEntities)
{
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    R_InitDebugGlobals(debug);
    TestObject culled, plain;
    // The two objects differ in the bit 0x4000000 alone, so the box drawn must come from it.
    AddObject(culled, 5, 0x4000004);
    AddObject(plain, 6, 0x4);
    ASSERT_EQ(scene.sceneDObjCount.load(), 2u);
    Dvar_SetBool(r_showForceNoCull, true);
    rg.lodParms.valid = true; // the never-culled entity is bounded at once
    R_InitialEntityCulling();
    rg.lodParms.valid = false;
    Dvar_Reset(r_showForceNoCull, DVAR_SOURCE_INTERNAL);
    ASSERT_EQ(debug->lines.count, 12) << "only the never-culled one";
    // The first edge touches the lower x side: origin 100 less radius 10 at scale 1.
    EXPECT_FLOAT_EQ(std::min(debug->lines.entries[0].start[0], debug->lines.entries[0].end[0]), 90.0f);
}

TEST_F(Scene, TheThirtyThirdLightIsDroppedUntilTheSceneIsCleared)
{
    EnginePrintCapture prints;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // One add more than the array holds; the last is refused with the message and the count stays
    // at 32.
    for (int i = 0; i < MAX_ADDED_DLIGHTS + 1; ++i)
        R_AddOmniLightToScene(origin, 100.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(scene.addedLightCount.load(), MAX_ADDED_DLIGHTS);
    EXPECT_EQ(prints.Count("MAX_ADDED_DLIGHTS(32) exceeded.\n"), 1);
    R_ClearScene(0, false, false);
    EXPECT_EQ(scene.addedLightCount.load(), 0);
    R_AddOmniLightToScene(origin, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f); // no radius, no light
    EXPECT_EQ(scene.addedLightCount.load(), 0);
}

TEST_F(Scene, LightAddsFromManyThreadsNeverWriteAThirtyThirdRecord)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    std::vector<std::thread> threads;
    // Four threads with 20 adds each make 80 for 32 places. The count must end at exactly 32:
    // higher would mean a write past the array, lower a lost place. It is read after the joins,
    // when no thread can still change it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                R_AddOmniLightToScene(origin, 50.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(scene.addedLightCount.load(), MAX_ADDED_DLIGHTS);
}

TEST_F(Scene, OmniLightsAreLinearClampedAndSpotLightsSitBehindTheirStart)
{
    scene.isFullScreen = true;
    // The cap applies here because the scene is marked full screen; the requested 5000 comes back
    // as 300.
    Dvar_SetFloat(r_dlightMaxFullScreenRadius, 300.0f);
    const float origin[3] = {10.0f, 0.0f, 0.0f};
    R_AddOmniLightToScene(origin, 5000.0f, 1.0f, 0.04f, 0.5f, 2.0f);
    Dvar_Reset(r_dlightMaxFullScreenRadius, DVAR_SOURCE_INTERNAL);
    scene.isFullScreen = false;
    const GfxLight &omni = scene.addedLight[0];
    EXPECT_EQ(omni.type, GFX_LIGHT_TYPE_OMNI);
    EXPECT_FLOAT_EQ(omni.radius, 300.0f);
    EXPECT_FLOAT_EQ(omni.color[0], 64.0f);
    // 0.04 lies on the straight part of the sRGB curve, so it is multiplied by 1 / 12.92 and then
    // by the scale 64, giving about 0.198. Full red stays 1 and becomes 64.
    EXPECT_FLOAT_EQ(omni.color[1], 0.04f * 0.07739938f * 64.0f);
    EXPECT_EQ(omni.shadingColor[3], 1.0f);

    GfxLightDef *def = reinterpret_cast<GfxLightDef *>(&m_world);
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Start radius 10 and end radius 110 over 100 units: a 45 degree cone whose apex lies 10
    // units behind the origin.
    R_AddSpotLightToScene(origin, axis, 100.0f, 0.5f, 10.0f, 110.0f, 1.0f, 1.0f, 1.0f, 1.0f, def);
    const GfxLight &spot = scene.addedLight[1];
    EXPECT_EQ(spot.type, GFX_LIGHT_TYPE_SPOT);
    EXPECT_NEAR(spot.origin[0], 0.0f, 1e-4f);
    EXPECT_NEAR(spot.radius, 110.0f, 1e-4f);
    // The direction points back towards the light, against the forward axis.
    EXPECT_FLOAT_EQ(spot.dir[0], -1.0f);
    EXPECT_NEAR(spot.cosHalfFovOuter, 0.70710678f, 1e-6f);
    EXPECT_EQ(spot.def, def);
    // The same 10 units as between the apex and the given origin, so the near plane passes through
    // the origin.
    EXPECT_FLOAT_EQ(scene.spotLightNearDist, 10.0f);
    // The scene's plane set bounds the cone: the near plane 10 units in front of the apex and the
    // far plane at the light's reach, both across the forward axis (positive outside).
    EXPECT_NEAR(scene.spotLightPlanes[0][0] * 10.0f + scene.spotLightPlanes[0][3], 0.0f, 1e-4f);
    // At x = 5 the point lies before the near plane and is outside; the far plane is checked the
    // same way at 120, beyond its reach of 110.
    EXPECT_GT(scene.spotLightPlanes[0][0] * 5.0f + scene.spotLightPlanes[0][3], 0.0f);
    EXPECT_NEAR(scene.spotLightPlanes[5][0] * 110.0f + scene.spotLightPlanes[5][3], 0.0f, 1e-4f);
    EXPECT_GT(scene.spotLightPlanes[5][0] * 120.0f + scene.spotLightPlanes[5][3], 0.0f);
}

// What the renderer cannot place is not added: an origin or radius that is not a finite number
// (or an origin so far that the importance compare's squares overflow) would break the partial
// sort of the view's lights. A cone of equal start and end radii lights but has no shadow view.
TEST_F(Scene, LightsTheRendererCannotPlaceAreNotAddedAndConelessSpotsCastNoShadow)
{
    const float nan = __builtin_nanf("");
    const float origin[3] = {10.0f, 0.0f, 0.0f};
    const float nowhere[3] = {nan, 0.0f, 0.0f};
    // Twice the reach, and on the last axis, so a check of the first coordinate alone would miss
    // it.
    const float far[3] = {0.0f, 0.0f, -2.0f * GFX_LIGHT_REACH};
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    GfxLightDef *def = reinterpret_cast<GfxLightDef *>(&m_world);
    R_AddOmniLightToScene(nowhere, 100.0f, 1, 1, 1, 1);
    R_AddOmniLightToScene(far, 100.0f, 1, 1, 1, 1);
    R_AddOmniLightToScene(origin, nan, 1, 1, 1, 1);
    R_AddOmniLightToScene(origin, __builtin_inff(), 1, 1, 1, 1);
    R_AddSpotLightToScene(nowhere, axis, 100.0f, 0.5f, 10.0f, 110.0f, 1, 1, 1, 1, def);
    R_AddSpotLightToScene(origin, axis, 100.0f, 0.5f, nan, 110.0f, 1, 1, 1, 1, def);
    // A cone so narrow its apex lies out of reach behind the origin.
    R_AddSpotLightToScene(origin, axis, 100.0f, 0.5f, 100.0f, 100.00001f, 1, 1, 1, 1, def);
    // Start radii the shadow view's near plane cannot take (it sits one unit past the start).
    R_AddSpotLightToScene(origin, axis, 100.0f, 0.5f, -5.0f, 110.0f, 1, 1, 1, 1, def);
    R_AddSpotLightToScene(origin, axis, 100.0f, 0.5f, 4.0f * GFX_LIGHT_REACH, 4.0f * GFX_LIGHT_REACH, 1, 1, 1, 1, def);
    R_AddSpotLightToScene(origin, axis, 100.0f, 0.5f, 10.0f, 4.0f * GFX_LIGHT_REACH, 1, 1, 1, 1, def);
    // Checked once for all the refused adds above: a single accepted one would already make the
    // count wrong.
    EXPECT_EQ(scene.addedLightCount.load(), 0);

    R_AddSpotLightToScene(origin, axis, 100.0f, 0.5f, 10.0f, 10.0f, 1, 1, 1, 1, def);
    ASSERT_EQ(scene.addedLightCount.load(), 1);
    // Equal radii mean the sides run parallel, so the half angle is 0 and its cosine 1. There is
    // no apex to view the scene from, hence no shadow map.
    EXPECT_EQ(scene.addedLight[0].cosHalfFovOuter, 1.0f);
    EXPECT_EQ(scene.addedLight[0].canUseShadowMap, 0);
    R_AddSpotLightToScene(origin, axis, 100.0f, 0.5f, 10.0f, 110.0f, 1, 1, 1, 1, def);
    ASSERT_EQ(scene.addedLightCount.load(), 2);
    EXPECT_EQ(scene.addedLight[1].canUseShadowMap, 1);
    // The shadow view's axes need a unit direction.
    const float longAxis[3][3] = {{1.04f, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // An axis 4 percent too long still gives a light; it loses just the shadow map.
    R_AddSpotLightToScene(origin, longAxis, 100.0f, 0.5f, 10.0f, 110.0f, 1, 1, 1, 1, def);
    ASSERT_EQ(scene.addedLightCount.load(), 3);
    EXPECT_EQ(scene.addedLight[2].canUseShadowMap, 0);
    // The flashlight's cone comes from dvars.
    Dvar_SetFloat(r_flashLightEndRadius, Dvar_GetFloat(r_flashLightStartRadius));
    // The flashlight takes its light definition from here and not from an argument, so this comes
    // before the add. It is cleared at the end of the test because the setting is global.
    R_SetSceneLightDefs(def, def);
    R_AddFlashLightToScene(origin, axis, 1.0f);
    Dvar_Reset(r_flashLightEndRadius, DVAR_SOURCE_INTERNAL);
    ASSERT_EQ(scene.addedLightCount.load(), 4);
    EXPECT_EQ(scene.addedLight[3].canUseShadowMap, 0);
    // Finite numbers, but their squares overflow a float, so the light is refused and the count
    // stays at 4.
    Dvar_SetFloat(r_flashLightStartRadius, 3e30f);
    Dvar_SetFloat(r_flashLightEndRadius, 3e30f);
    R_AddFlashLightToScene(origin, axis, 1.0f);
    Dvar_Reset(r_flashLightStartRadius, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(r_flashLightEndRadius, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(scene.addedLightCount.load(), 4);
    R_SetSceneLightDefs(nullptr, nullptr);
}

TEST_F(Scene, OverridesChainAndRefuseWhatReplacesNothing)
{
    // Addresses inside m_world serve as four distinct identities; the test compares the pointers
    // and does not read through them.
    const GfxImage *image = reinterpret_cast<const GfxImage *>(&m_world);
    const GfxImage *other = reinterpret_cast<const GfxImage *>(&m_world.planeCount);
    const Material *from = reinterpret_cast<const Material *>(&m_world);
    const Material *to = reinterpret_cast<const Material *>(&m_world.baseName);
    int head = -1;
    // Replacing something with itself, or replacing nothing, is refused, and a refusal must leave
    // the chain's head untouched.
    EXPECT_FALSE(R_AddImageOverride(1, nullptr, image, image, &head));
    EXPECT_FALSE(R_AddImageOverride(1, nullptr, nullptr, image, &head));
    EXPECT_FALSE(R_AddMaterialOverride(1, from, from, &head));
    EXPECT_EQ(head, -1);
    EXPECT_TRUE(R_AddMaterialOverride(0x4, from, to, &head));
    // New entries go to the front: this one gets index 1, becomes the head and links to the
    // material override at 0. The lookups below therefore have to walk past an image override to
    // find the material.
    EXPECT_TRUE(R_AddImageOverride(0x4, nullptr, image, other, &head));
    EXPECT_EQ(head, 1);
    EXPECT_EQ(R_GetTextureOverride(1)->next, 0);
    // Mask 0x4 has bit 2 set, so model 2 matches, as does 34 because 34 % 32 = 2. Model 1 has no
    // bit in the mask and gets the original back, as does an empty chain.
    EXPECT_EQ(R_FindMaterialOverride(from, head, 2), to);
    EXPECT_EQ(R_FindMaterialOverride(from, head, 34), to); // model index taken modulo 32
    EXPECT_EQ(R_FindMaterialOverride(from, head, 1), from);
    EXPECT_EQ(R_FindMaterialOverride(from, -1, 2), from);

    EnginePrintCapture prints;
    // Starts at 2 because two entries are already taken; after the loop the pool is exactly full.
    for (int i = 2; i < GFX_TEXTURE_OVERRIDE_LIMIT; ++i)
        ASSERT_TRUE(R_AddConstantOverride(1, nullptr, 3, 0, 0, 0, 0, &head));
    EXPECT_FALSE(R_AddConstantOverride(1, nullptr, 3, 0, 0, 0, 0, &head));
    EXPECT_EQ(prints.Count("too many texture overrides (more than 512)\n"), 1);
}

TEST_F(Scene, DrawFlagsAreTakenOnlyWhenAnEntityNeedsThem)
{
    TestObject plain, flagged, charred;
    AddObject(plain, 1, 0x4);
    AddObject(flagged, 2, 0x4 | 0x10);
    R_AddDObjToScene(&charred.obj, &charred.pose, 3, 0x4, kLightingOrigin, 0, 0.5f, -1, -1, nullptr, 0.0f, 1.0f, true);
    // Indices start at 1, which leaves 0 to mean no draw flags, as the plain model at the end
    // shows.
    EXPECT_EQ(scene.sceneDObj[0].drawFlagsIndex, 1); // flag 0x4 is a bit other than 22
    EXPECT_EQ(scene.sceneDObj[1].drawFlagsIndex, 2);
    EXPECT_EQ(scene.sceneDObj[2].drawFlagsIndex, 3);
    EXPECT_FLOAT_EQ(R_GetDrawFlags(3)->charredAmount, 0.5f);
    // This is an entity number and not an index into the scene: object 2 is the one added with
    // flag 0x10.
    EXPECT_EQ(scene.markedSceneEntIndex, 2);
    TestObject model;
    AddObject(model, 4, 0);
    EXPECT_EQ(scene.sceneModel[0].drawFlagsIndex, 0);
}

TEST_F(Scene, ClearingWithKeptEntitiesKeepsModelsVisibleInEveryView)
{
    TestObject a, b;
    AddObject(a, 1, 0);
    AddObject(b, 2, 0x4);
    // The last argument keeps the entities. One object of each kind is in the scene, so both lists
    // are seen to survive.
    R_ClearScene(0, false, true);
    EXPECT_EQ(scene.sceneModelCount.load(), 1u);
    EXPECT_EQ(scene.sceneDObjCount.load(), 1u);
    // The model is marked visible in each view, since a kept model is not added again and so must
    // not depend on marks from before the clear.
    for (int view = 0; view < GFX_SCENE_VIEW_BYTES_ROWS; ++view)
        EXPECT_EQ(scene.sceneModelVisData[view][0], 1) << view;
    EXPECT_EQ(scene.markedSceneEntIndex, gfxCfg.entnumWorld);
    R_ClearScene(0, false, false);
    EXPECT_EQ(scene.sceneModelCount.load(), 0u);
    EXPECT_EQ(scene.sceneDObjCount.load(), 0u);
}

TEST_F(Scene, BrushAndGlassAddsSkipEmptyModelsAndClampAtTheirLimits)
{
    GfxBrushModel bmodel{};
    const float origin[3] = {1, 2, 3}, angles[3] = {0, 90, 0};
    // The model has no surfaces yet, so it takes no place in the scene.
    R_AddBrushModelToScene(&bmodel, origin, angles, 5, 7);
    EXPECT_EQ(scene.sceneBrushCount.load(), 0u);
    bmodel.surfaceCount = 2;
    R_AddBrushModelToScene(&bmodel, origin, angles, 5, 7);
    ASSERT_EQ(scene.sceneBrushCount.load(), 1u);
    EXPECT_EQ(scene.sceneBrush[0].shaderConstantSetIndex, 7);
    // A yaw of 90 degrees is a half angle of 45 about z, so the quaternion's z is sin 45 = 0.7071.
    EXPECT_NEAR(scene.sceneBrush[0].placement.quat[2], 0.70710678f, 1e-5f);
    EnginePrintCapture prints;
    // Runs one time more than the limit, so the last add is the one refused. Glass has its own
    // count, and the brush added above takes none of its places.
    for (int i = 0; i <= GFX_SCENE_ENTITY_LIMIT; ++i)
        R_AddGlassBrushModelToScene(&bmodel, origin, angles, 9);
    EXPECT_EQ(scene.sceneGlassBrushCount, GFX_SCENE_ENTITY_LIMIT);
    EXPECT_EQ(prints.Count("too many existing models (more than 1024)\n"), 1);
}

TEST_F(Scene, ParticleCloudsStopAtTheirLimit)
{
    EnginePrintCapture prints;
    // Indices are handed out in order from 0. Once the limit is reached the result is -1, which a
    // caller must check before using it as an index, and the count does not grow.
    for (int i = 0; i < GFX_PARTICLE_CLOUD_LIMIT; ++i)
        ASSERT_EQ(R_AllocParticleCloud(), i);
    EXPECT_EQ(R_AllocParticleCloud(), -1);
    EXPECT_EQ(R_GetParticleCloudCount(), GFX_PARTICLE_CLOUD_LIMIT);
    EXPECT_TRUE(prints.Saw("GFX_PARTICLE_CLOUD_LIMIT(256) exceeded - not drawing particle cloud\n"));
}

} // namespace
