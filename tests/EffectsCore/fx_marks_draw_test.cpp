/*
 * Adds impact marks to the store, runs a draw pass and compares the indices, surfaces and vertices
 * that come out with values worked out by hand. A pass starts with BeginFrame, which empties the
 * scene and the output, then the test files what it needs in the scene, calls the draw function
 * and reads Indices(), Surfs() and Verts(). The entity tests fill the renderer's global scene
 * arrays and their visibility bytes themselves. FX_InitMarksSystem empties the store where one
 * test goes through several set-ups.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_marks_draw.h"
#include "EffectsCore/fx_marks_test_support.h"
#include "cgame/cg_weapons.h"
#include "qcommon/com_dobj.h"
#include "support/xmodel_in_memory.h"
#include "gfx_d3d/r_scene.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

namespace {

class FxMarksDraw : public FxMarksTest {
protected:
    // The base fixture is set up first, since the store comes from it. A frame time of 0 keeps
    // drawing from ageing the marks, so the age a test sets is the age that is drawn. With 16, a
    // mark of age 10000 and lifetime 10000 would already be past its end.
    void SetUp() override
    {
        FxMarksTest::SetUp();
        FX_SetMarksFrameTime(0, 0);
    }
    void DrawWorld()
    {
        BeginFrame();
        FX_DrawWorldMarks(0, nullptr, 0);
    }
    // Returns the head of the world list. That is the new mark because the marks made here share
    // one material and context, and a mark goes in front of its twin.
    uint16_t AddWorldMark(int tris, float x, int lifetime = 0, int fadeStart = 0)
    {
        const float origin[3] = {x, 0.0f, 0.0f};
        FxTest_AddMark(tris, origin, 2.0f, FxTest_Context(MARK_MODEL_TYPE_WORLD_BRUSH, 0), m_brushMaterial, lifetime,
                       fadeStart);
        return m_marks->firstWorldMarkHandle;
    }
};

TEST_F(FxMarksDraw, IndicesGoOutInPairsAcrossMarksAndAnOddPassEndsWithAZero)
{
    AddWorldMark(1, 0.0f);
    DrawWorld();
    EXPECT_EQ(Indices(), (std::vector<uint16_t>{0, 1, 2, 0}));
    ASSERT_EQ(Surfs().size(), 1u);
    EXPECT_EQ(Surfs()[0].firstIndex, 0);
    EXPECT_EQ(Surfs()[0].indexCount, 3);

    // A 3-triangle mark after the 1-triangle one: its first index fills the pending slot.
    FX_InitMarksSystem(0);
    AddWorldMark(3, 100.0f);
    AddWorldMark(1, 0.0f); // same material and context: in front of its twin
    DrawWorld();
    // The newer mark is drawn first and takes points 0 to 2. The other is a fan of 5 points from 3
    // on: (3, 4, 5), (3, 5, 6), (3, 6, 7). With 3 + 9 = 12 indices the pairs come out even and no
    // padding zero follows.
    EXPECT_EQ(Indices(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 3, 5, 6, 3, 6, 7}));
    ASSERT_EQ(Surfs().size(), 2u);
    EXPECT_EQ(Surfs()[1].firstIndex, 3);
    EXPECT_EQ(Surfs()[1].indexCount, 9);
    EXPECT_EQ(UsedVerts(), 8);
}

TEST_F(FxMarksDraw, AFullMeshFreesTheMarkThatDidNotFitAndSkipsTheRestOfItsList)
{
    const uint16_t last = AddWorldMark(2, 200.0f);
    const uint16_t middle = AddWorldMark(2, 100.0f);
    const uint16_t first = AddWorldMark(2, 0.0f);
    ASSERT_EQ(FxTest_MarkList(m_marks->firstWorldMarkHandle), (std::vector<uint16_t>{first, middle, last}));
    FX_SetMarksFrameTime(0, 16);
    // A mark of 2 triangles takes 4 points and 6 indices. The limit of 6 holds one such mark but
    // not two, which would need 8 points and 12 indices.
    SetMarkMeshLimits(6, 1000);
    DrawWorld();
    EXPECT_EQ(m_marks->marks[first].frameCountDrawn, m_marks->frameCount);
    // frameCountDrawn also tells whether a slot is in use: FX_MARK_FREE in it means a free mark.
    // The mark after this one keeps the value it got when it was made, the frame before the
    // current one.
    EXPECT_EQ(m_marks->marks[middle].frameCountDrawn, FX_MARK_FREE);
    EXPECT_EQ(m_marks->marks[last].frameCountDrawn, m_marks->frameCount - 1);
    EXPECT_EQ(m_marks->marks[last].age, 0) << "the rest of the list was not walked";
    EXPECT_EQ(m_marks->marks[first].age, 16);
    EXPECT_EQ(FxTest_LiveMarks(), 2);
    EXPECT_TRUE(FxTest_MarksConsistent());
}

TEST_F(FxMarksDraw, MarksFadeOutFromTheirFadeStartAndStopAtTheirLifetime)
{
    struct Case {
        int lifetime, fadeStart, age;
        bool drawn;
        uint8_t alpha;
    };
    // The fade runs from 8000 to 10000, so at 9000 half is left: 255 * 1000 / 2000 = 127.5, cut to
    // 127. At exactly 10000 the mark is still drawn, with alpha 0, and at 10001 it is not. A
    // lifetime of 0 means no end and no fade.
    const Case cases[] = {
        {10000, 8000, 9000, true, 127}, {10000, 8000, 10001, false, 0}, {10000, 8000, 8000, true, 255},
        {10000, 8000, 10000, true, 0},  {0, 0, 50000, true, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "age " << c.age << " lifetime " << c.lifetime);
        FX_InitMarksSystem(0);
        const uint16_t handle = AddWorldMark(1, 0.0f, c.lifetime, c.fadeStart);
        m_marks->marks[handle].age = c.age;
        DrawWorld();
        EXPECT_EQ(!Surfs().empty(), c.drawn);
        if (c.drawn) {
            EXPECT_EQ(Verts()[0].color[3], c.alpha);
            EXPECT_EQ(Verts()[0].color[0], 200);
        }
    }
}

TEST_F(FxMarksDraw, StaticModelMarksCarryHalfTexCoordsAndWorldMarksLightmapCoords)
{
    AddWorldMark(1, 0.0f);
    DrawWorld();
    // The first point lies radius along the texture axis: s = 1, t = 0.5.
    const FxMarkVertex &world = Verts()[0];
    EXPECT_EQ(world.w, -1.0f);
    EXPECT_EQ(std::bit_cast<float>(world.words[0]), 1.0f);
    EXPECT_EQ(std::bit_cast<float>(world.words[1]), 0.5f);
    // A unit component packs to 511, the highest value of a signed 10-bit field. The x component
    // lies in the lowest bits and z starts at bit 20.
    EXPECT_EQ(world.words[2], 511u << 20) << "normal +z";
    EXPECT_EQ(world.words[3], 511u) << "tangent +x";
    EXPECT_EQ(std::bit_cast<float>(world.words[4]), 0.25f);
    EXPECT_EQ(std::bit_cast<float>(world.words[5]), 0.75f);

    FX_InitMarksSystem(0);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    FxTest_AddMark(1, origin, 2.0f, FxTest_Context(MARK_MODEL_TYPE_WORLD_MODEL, 3), m_modelMaterial);
    // Four static models of the renderer's world; the fourth is seen.
    XModel models[4]{};
    m_world = std::make_unique<MarksTestWorld>();
    for (XModel &m : models)
        m_world->AddStaticModel(&m, origin, 8.0f);
    m_world->Finish();
    uint8_t visible[4] = {0, 0, 0, 1};
    // The world keeps a pointer to this array, so clearing visible[3] below hides the model for
    // the next pass without building the world again. Entry 3 is the one that counts, as the
    // mark's context names static model 3.
    m_world->world.dpvs.smodelVisData[0] = visible;
    BeginFrame();
    FX_DrawStaticModelMarks(0, FX_GetMarkScene(0), nullptr, 0);
    ASSERT_EQ(Surfs().size(), 1u);
    const FxMarkVertex &model = Verts()[0];
    // As half floats 1.0 is 0x3C00 and 0.5 is 0x3800, with s in the low 16 bits. Both coordinates
    // share one word here, so normal and tangent sit one word earlier than in a world mark's
    // vertex.
    EXPECT_EQ(model.words[0], 0x38003C00u) << "halves of 1 and 0.5";
    EXPECT_EQ(model.words[1], 511u << 20);
    EXPECT_EQ(model.words[2], 511u);
    visible[3] = 0;
    BeginFrame();
    FX_DrawStaticModelMarks(0, FX_GetMarkScene(0), nullptr, 0);
    EXPECT_TRUE(Surfs().empty()) << "an unseen static model draws no marks";
}

TEST_F(FxMarksDraw, GroupsBeyondTheFirst64KiBOfPointsKeepTheirOwnPoints)
{
    // Eight marks of 255 triangles take every triangle group and 1032 point groups: the last
    // ones lie more than 65535 bytes into the point groups.
    constexpr int kTris = FX_MARK_FRAGMENT_TRI_LIMIT;
    // A fan of n triangles has n + 2 points, here 257. At two points to a group that is 129 groups
    // for a mark, and 8 * 129 = 1032.
    constexpr int kPoints = kTris + 2;
    for (int k = 0; k < 8; ++k)
        AddWorldMark(kTris, 100.0f * static_cast<float>(k));
    const std::vector<uint16_t> order = FxTest_MarkList(m_marks->firstWorldMarkHandle);
    ASSERT_EQ(order.size(), 8u);
    uint16_t highest = 0;
    for (uint16_t h : order) {
        for (uint16_t g = static_cast<uint16_t>(m_marks->marks[h].points); g != FX_MARK_HANDLE_NONE;
             g = m_marks->pointGroups[g].next)
            highest = std::max(highest, g);
    }
    // Makes sure the case is really reached. A byte offset past 65535, cut to 16 bits, would land
    // in another mark's groups, and the check of the last points below would show it.
    EXPECT_GT(highest * sizeof(FxPointGroup), 65535u);
    EXPECT_TRUE(FxTest_MarksConsistent());

    DrawWorld();
    ASSERT_EQ(UsedVerts(), 8 * kPoints);
    for (size_t k = 0; k < order.size(); ++k) {
        const FxMark &mark = m_marks->marks[order[k]];
        // The points lie evenly on a circle of radius 2, so the last of 257 is at 256/257 of a
        // full turn. It is stored at the end of the mark's chain of groups.
        const float angle = 6.2831853f * static_cast<float>(kPoints - 1) / static_cast<float>(kPoints);
        const FxMarkVertex &last = Verts()[k * kPoints + kPoints - 1];
        EXPECT_NEAR(last.xyz[0], mark.origin[0] + 2.0f * std::cos(angle), 1e-4f) << k;
        EXPECT_NEAR(last.xyz[1], 2.0f * std::sin(angle), 1e-4f) << k;
    }
    // A ninth takes the groups of a recycled mark.
    AddWorldMark(kTris, 900.0f);
    EXPECT_EQ(FxTest_LiveMarks(), 8);
    EXPECT_TRUE(FxTest_MarksConsistent());
}

TEST_F(FxMarksDraw, HalfFloatsTruncateFlushAndSaturate)
{
    EXPECT_EQ(FX_PackMarkTexCoords(1.0f, -2.0f), 0xC0003C00u);
    // 1/3 is 1.333 * 2^-2, so the exponent field is 15 - 2 = 13 and the mantissa 0.333 * 1024 =
    // 341.3 is cut to 341, or 0x155. Together, 0x3400 + 0x155 = 0x3555.
    EXPECT_EQ(FX_PackMarkTexCoords(1.0f / 3.0f, 0.0f) & 0xFFFF, 0x3555u);
    // 1e-6 is below 2^-14, the smallest normal half. It becomes zero rather than a subnormal and
    // keeps its sign, hence 0x8000 in the upper 16 bits for the negative one.
    EXPECT_EQ(FX_PackMarkTexCoords(1e-6f, -1e-6f), 0x80000000u);
    EXPECT_EQ(FX_PackMarkTexCoords(70000.0f, 0.0f) & 0x7C00, 0x7C00u) << "65536 and more: exponent 31";
    EXPECT_EQ(FX_PackMarkTexCoords(1e9f, 0.0f) & 0xFFFF, 0x7FFFu);
}

TEST_F(FxMarksDraw, EntityMarksFollowTheirEntityAndPickUpTheLightsTheyTouch)
{
    const int door = 9;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    FxTest_AddMark(1, origin, 2.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_BRUSH, door), m_brushMaterial);
    GfxBrushModel bmodel{};
    bmodel.surfaceCount = 1;
    XModel model{};
    XModel *models[1] = {&model};
    const uint8_t parents[1] = {255};
    FxTestDObj dobj;
    dobj.Set(models, parents, 1, 10.0f);
    // On the door at x = 100 the mark reaches x = 102. The omni light at 103 reaches back to 101.5
    // and touches it; the spot light at 200 reaches back to 190 and does not. Further down the
    // spot light is moved to 101 and touches too, so lightBits goes from 1 to 3.
    FxMarkSceneLight lights[2] = {{GFX_LIGHT_TYPE_OMNI, {103.0f, 0.0f, 0.0f}, 1.5f},
                                  {GFX_LIGHT_TYPE_SPOT, {200.0f, 0.0f, 0.0f}, 10.0f}};
    // The door in the renderer's scene at (100, 0, 0), seen or not; else a model of the same
    // entity number, as the model pass files it.
    const auto draw = [&](bool asModel, bool seen, const FxMarkSceneLight *lit, int lightCount) {
        // Has to come before the scene is filled: it makes the door added next sceneBrush[0] again
        // and drops what the previous call added.
        BeginFrame();
        const float at[3] = {100.0f, 0.0f, 0.0f}, angles[3] = {};
        if (asModel) {
            const int i = R_AllocSceneModel();
            GfxSceneModel &m = scene.sceneModel[i];
            m = GfxSceneModel{};
            m.obj = &dobj.obj;
            m.entnum = door;
            m.placement.quat[3] = 1.0f;
            Vec3Copy(at, m.placement.origin);
            scene.sceneModelVisData[0][i] = seen;
        } else {
            R_AddBrushModelToScene(&bmodel, at, angles, door, 0);
            scene.sceneBrush[0].reflectionProbeIndex = 6;
            scene.sceneBrushVisData[0][0] = seen;
        }
        FX_DrawEntityMarks(0, lit, lightCount);
    };
    draw(false, true, lights, 2);
    ASSERT_EQ(Surfs().size(), 1u);
    EXPECT_EQ(Surfs()[0].lightBits, 1u);
    EXPECT_EQ(Surfs()[0].reflectionProbeIndex, 6);
    EXPECT_FLOAT_EQ(Verts()[0].xyz[0], 102.0f);

    // A model-pass entity draws only entity-model marks; an entity out of view draws none.
    lights[1].origin[0] = 101.0f;
    draw(true, true, lights, 2);
    EXPECT_TRUE(Surfs().empty());
    draw(false, true, lights, 2);
    ASSERT_EQ(Surfs().size(), 1u);
    EXPECT_EQ(Surfs()[0].lightBits, 3u);
    draw(false, false, nullptr, 0);
    EXPECT_TRUE(Surfs().empty());
    // Turned off from the console after the draw command was queued: that pass draws nothing.
    Dvar_SetBool(fx_marks_ents, false);
    draw(false, true, nullptr, 0);
    EXPECT_TRUE(Surfs().empty());
    Dvar_SetBool(fx_marks_ents, true);
}

TEST_F(FxMarksDraw, AnimatedModelMarksFollowTheirBone)
{
    const int ent = 30;
    DObjAnimMat basePose[2] = {};
    basePose[0].quat[3] = 1.0f;
    basePose[1].quat[3] = 1.0f;
    basePose[1].trans[2] = 50.0f; // bone 1 sits 50 up in the base pose
    XModel body{};
    body.numBones = 2;
    body.basePose = basePose;
    XModel *models[1] = {&body};
    const uint8_t parents[1] = {255};
    FxTestDObj dobj;
    dobj.Set(models, parents, 1, 60.0f);
    DObjAnimMat pose[2] = {};
    pose[0].quat[3] = 1.0f;
    pose[1].quat[3] = 1.0f;
    pose[1].trans[2] = 60.0f; // and has moved 10 higher
    pose[1].trans[0] = 5.0f;
    dobj.obj.skel.mat = pose; // the skeleton worked out this frame

    const float origin[3] = {0.0f, 0.0f, 50.0f};
    FxTest_AddMark(1, origin, 2.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_MODEL, ent, 1), m_modelMaterial);
    FxTest_AddMark(1, origin, 2.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_MODEL, ent, 7), m_modelMaterial);
    const int i = R_AllocSceneDObj();
    GfxSceneEntity &entity = scene.sceneDObj[i];
    entity.entnum = ent;
    entity.obj = &dobj.obj;
    entity.placement = GfxPlacement{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
    entity.reflectionProbeIndex = 0;
    entity.lightingHandle = 77;
    scene.sceneDObjVisData[0][i] = 1;
    FX_DrawEntityMarks(0, nullptr, 0);
    // The mark on bone 7 (past the model's bones) is not placed.
    ASSERT_EQ(Surfs().size(), 1u);
    // The mark was made at z = 50, where bone 1 sits in the base pose, so its first point is (2,
    // 0, 0) from the bone. With the bone now at (5, 0, 60) that point is drawn at (7, 0, 60).
    EXPECT_FLOAT_EQ(Verts()[0].xyz[0], 7.0f);
    EXPECT_FLOAT_EQ(Verts()[0].xyz[2], 60.0f);
    // The mark is lit as its entity: the mesh's model index carries the entity's lighting handle.
    EXPECT_EQ(Surfs()[0].context.modelIndex, 77);
}

TEST_F(FxMarksDraw, ViewModelMarksFollowItsBonesWhileTheSceneDrawsIt)
{
    InMemoryModel weapon(2, "fx_marks_view_model");
    weapon.Pose()[1].trans[2] = 50.0f; // bone 1 sits 50 up in the base pose
    const int handle = CG_GetViewModelDObjHandle(0);
    m_cg->GiveModel(handle, weapon.Get());
    DObj *obj = Com_GetClientDObj(handle, 0);
    ASSERT_NE(obj, nullptr);
    DObjAnimMat pose[2] = {};
    pose[0].quat[3] = 1.0f;
    pose[1].quat[3] = 1.0f;
    pose[1].trans[0] = 5.0f; // moved 5 forward and 10 up this frame
    pose[1].trans[2] = 60.0f;
    // The DObj belongs to the client's table and not to this test, while pose is a local array.
    // Its own skeleton pointer is kept here and put back before the DObj is freed at the end.
    DObjAnimMat *const ownSkeleton = obj->skel.mat;
    obj->skel.mat = pose;

    const float origin[3] = {0.0f, 0.0f, 50.0f};
    FxTest_AddMark(1, origin, 2.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_MODEL | MARK_MODEL_VIEWMODEL, 0, 1),
                   m_modelMaterial);
    ASSERT_NE(m_marks->firstViewModelMarkHandle, FX_MARK_HANDLE_NONE);
    struct Case {
        bool inScene;
        bool seen;
        bool drawn;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.inScene << c.seen);
        BeginFrame();
        if (c.inScene) {
            const int i = R_AllocSceneDObj();
            GfxSceneEntity &entity = scene.sceneDObj[i];
            // The mark's context carries the number 0 and this entity 1023, so the view model's
            // marks do not find it by comparing the two.
            entity.entnum = 1023;
            entity.obj = obj;
            entity.placement = GfxPlacement{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
            entity.lightingHandle = 91;
            entity.reflectionProbeIndex = 4;
            scene.sceneDObjVisData[0][i] = c.seen;
        }
        FX_DrawEntityMarks(0, nullptr, 0);
        if (!c.drawn) {
            EXPECT_TRUE(Surfs().empty());
            continue;
        }
        ASSERT_EQ(Surfs().size(), 1u);
        EXPECT_FLOAT_EQ(Verts()[0].xyz[0], 7.0f); // the fan's first point lies 2 from the centre
        EXPECT_FLOAT_EQ(Verts()[0].xyz[2], 60.0f);
        EXPECT_EQ(Surfs()[0].context.modelIndex, 91);
        EXPECT_EQ(Surfs()[0].reflectionProbeIndex, 4);
    }
    obj->skel.mat = ownSkeleton;
    Com_SafeClientDObjFree(handle, 0);
}

} // namespace
