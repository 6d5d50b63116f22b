/*
 * Checks the geometry made from queued sprites and post lights, and the order in which effects and
 * their elements are sorted for drawing. The queue tests add entries to global queues, generate
 * vertices between the begin and end of the code mesh, and read the surfaces, vertices and indices
 * back from a render frame. The sort tests spawn real effects, place them by distance from the
 * camera and read the order back from the effect ring or the element list.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "EffectsCore/fx_draw_elem.h"
#include "EffectsCore/fx_sprite.h"
#include "EffectsCore/fx_system_test_support.h"
#include "support/fx_render_frame.h"
#include "universal/com_vector.h"

namespace {

class FxSpriteQueue : public testing::Test {
protected:
    // Both queues are global, so they are emptied before and after a test. The view sits at the
    // origin and looks along x, with y and z as the other two axes.
    void SetUp() override
    {
        m_frame = std::make_unique<FxRenderFrame>();
        FX_SpriteBegin();
        FX_BeginPostLights();
        m_view = {{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0.5f, 0.5f};
    }
    // The queues are emptied before the frame goes away, since their entries carry materials taken
    // from it.
    void TearDown() override
    {
        FX_SpriteBegin();
        FX_BeginPostLights();
        m_frame.reset();
    }
    // Vertices can only be reserved between the begin and end calls, so the generator runs inside
    // them.
    void Generate()
    {
        R_BeginCodeMeshVerts();
        FX_SpriteGenerateVerts(FX_SpriteGetInfo(), &m_view);
        R_EndCodeMeshVerts();
    }
    std::unique_ptr<FxRenderFrame> m_frame;
    FxGenerateView m_view;
};

TEST_F(FxSpriteQueue, ScreenSizedSpritesScaleWithDepthAndThoseInTheViewPlaneAreSkipped)
{
    FxSprite sprite{};
    sprite.material = m_frame->MaterialOf(0);
    sprite.pos[0] = 100.0f;
    sprite.rgbaColor[0] = 9;
    sprite.radius = 0.05f;
    sprite.flags = FX_SPRITE_SCREEN_SIZE;
    // One struct is changed and added three times. The queue has to copy it, or the first sprite's
    // vertices would show the last values.
    FX_SpriteAdd(&sprite);
    sprite.pos[0] = 0.0f; // depth 0
    FX_SpriteAdd(&sprite);
    sprite.flags = 0; // world-sized without a screen minimum: drawn even behind the view
    sprite.pos[0] = -10.0f;
    sprite.radius = 3.0f;
    FX_SpriteAdd(&sprite);
    Generate();

    // Three sprites go in and two come out, with four vertices each; the one at depth 0 has no
    // size on screen to work from.
    const std::vector<FxFrameSurf> surfs = m_frame->Surfs();
    ASSERT_EQ(2u, surfs.size());
    EXPECT_EQ(8, m_frame->UsedVerts());
    // Vertex 0 is c + L + U with a world radius of 100 * 0.05 * 2 * 0.5 = 5.
    const FxPackedVertexFields v0 = FxTest_VertexFields(m_frame->Verts()[0]);
    EXPECT_FLOAT_EQ(100.0f, v0.xyz[0]);
    EXPECT_FLOAT_EQ(5.0f, v0.xyz[1]);
    EXPECT_FLOAT_EQ(5.0f, v0.xyz[2]);
    EXPECT_EQ(1.0f, v0.binormalSign);
    EXPECT_EQ(9, v0.color[0]);
    // The second drawn sprite owns vertices 4 to 7. Vertex 6 is the corner opposite its first, c -
    // L - U, so with radius 3 both offsets are -3.
    const FxPackedVertexFields v6 = FxTest_VertexFields(m_frame->Verts()[6]);
    EXPECT_FLOAT_EQ(-3.0f, v6.xyz[1]);
    EXPECT_FLOAT_EQ(-3.0f, v6.xyz[2]);
    // Two triangles, 0 1 3 and 3 1 2, share the edge between corners 1 and 3.
    const uint16_t want[6] = {0, 1, 3, 3, 1, 2};
    EXPECT_EQ(0, std::memcmp(want, m_frame->Indices() + surfs[0].firstIndex, sizeof(want)));
    EXPECT_EQ(6, surfs[0].indexCount);
    EXPECT_EQ(DRAW_SURF_FX_CAMERA_EMISSIVE, surfs[0].stage);
}

TEST_F(FxSpriteQueue, AFullQueueAndRefusedReservationsDropSprites)
{
    FxSprite sprite{};
    sprite.pos[0] = 10.0f;
    sprite.radius = 1.0f;
    sprite.material = m_frame->MaterialOf(0);
    // Five more than the queue holds; the surplus is dropped and the count stops at the limit.
    for (int i = 0; i < FX_SPRITE_LIMIT + 5; ++i)
        FX_SpriteAdd(&sprite);
    EXPECT_EQ(FX_SPRITE_LIMIT, FX_SpriteGetInfo()->count);
    // Room for 40 vertices admits 10 sprites of four. The refused ones must not leave indices
    // behind, so exactly 10 * 6 = 60 are in use.
    m_frame->SetLimits(4 * 10, GFX_CODE_MESH_CAPACITY * 6 * 5);
    Generate();
    EXPECT_EQ(10u, m_frame->Surfs().size());
    EXPECT_EQ(60, m_frame->UsedIndices());
}

TEST_F(FxSpriteQueue, PostLightsOfNoLengthDrawNothingAndOthersACappedVolume)
{
    FxSystem system{};
    Vec3Set(system.camera.origin, 1.0f, 2.0f, 3.0f);
    // Both ends start at the same point, so the first light added has no length. Moving the end to
    // x = 10 gives the second one an axis.
    FxPostLight light{{0, 0, 0}, {0, 0, 0}, 2.0f, {1, 2, 3, 4}, m_frame->MaterialOf(1)};
    FX_AddPostLight(&light);
    light.end[0] = 10.0f;
    FX_AddPostLight(&light);
    R_BeginCodeMeshVerts();
    FX_PostLight_GenerateVerts(FX_GetPostLights(), &system);
    R_EndCodeMeshVerts();
    const std::vector<FxFrameSurf> surfs = m_frame->Surfs();
    ASSERT_EQ(1u, surfs.size());
    EXPECT_EQ(m_frame->MaterialOf(1), surfs[0].material);
    // Eight vertices ring each end, 16 in all. The sides take 16 triangles and the two caps 6
    // each, and 28 triangles use 84 indices.
    EXPECT_EQ(84, surfs[0].indexCount);
    EXPECT_EQ(2, surfs[0].argCount);
    EXPECT_EQ(16, m_frame->UsedVerts());
    const float *args = m_frame->Args(surfs[0].argOffset);
    // The start is given relative to the camera: 0 - 1 = -1. The other values are 1 / radius =
    // 0.5, the axis's x extent of 10, and 1 / length squared = 0.01.
    EXPECT_FLOAT_EQ(-1.0f, args[0]);
    EXPECT_FLOAT_EQ(0.5f, args[3]);
    EXPECT_FLOAT_EQ(10.0f, args[4]);
    EXPECT_FLOAT_EQ(0.01f, args[7]);
    // The caps lie a radius beyond the ends.
    EXPECT_FLOAT_EQ(-2.0f, FxTest_VertexFields(m_frame->Verts()[0]).xyz[0]);
    EXPECT_FLOAT_EQ(12.0f, FxTest_VertexFields(m_frame->Verts()[8]).xyz[0]);
    for (int i = 0; i < 84; ++i)
        EXPECT_LT(m_frame->Indices()[i], 16);
}

class FxDrawSort : public FxSystemTest {
protected:
    // The owner is written straight into the effect after spawning. The sort tests can thus use
    // made-up owner numbers without spawning those owners.
    FxEffect *SpawnAt(FxEffectDef *def, float x, FxUniqueHandle owner = 0)
    {
        const FxUniqueHandle handle = Spawn(def, 0, x);
        FxEffect *effect = Effect(handle);
        effect->owner = owner;
        return effect;
    }
    std::vector<FxEffect *> ListOrder()
    {
        std::vector<FxEffect *> out;
        const FxSystemShared *shared = m_system->shared;
        // Reads the ring from the oldest active effect up to the first new one, which is the order
        // the sort rearranges.
        for (int i = shared->firstActiveEffect.load(); i != shared->firstNewEffect.load(); ++i)
            out.push_back(FX_EffectFromHandle(m_system, shared->allEffectHandles[i & (FX_EFFECT_LIMIT - 1)]));
        return out;
    }
};

TEST_F(FxDrawSort, EffectsSortFarthestFirstAndTiesKeepOrderUnlessOneOwnerHasALowerSortOrder)
{
    FxTestDef low("test/low");
    low.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false).sortOrder = 2;
    FxTestDef high("test/high");
    high.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false).sortOrder = 9;
    // With the camera at x = 0, distance is the absolute value of x, so -30 and 30 tie, as do 20
    // and -20.
    m_system->camera.origin[0] = 0.0f;

    // Near, far: the far one moves in front.
    FxEffect *nearer = SpawnAt(high.Def(), 10.0f, 1);
    FxEffect *farther = SpawnAt(high.Def(), 50.0f, 1);
    // Two at one distance with different owners keep their order.
    FxEffect *ownerA = SpawnAt(high.Def(), -30.0f, 7);
    FxEffect *ownerB = SpawnAt(low.Def(), 30.0f, 8);
    // Two at one distance with one owner: the lower average sort order goes first.
    FxEffect *sameHigh = SpawnAt(high.Def(), 20.0f, 5);
    FxEffect *sameLow = SpawnAt(low.Def(), -20.0f, 5);
    // Neither average known yet: a tie between them moves nothing.
    FX_SortEffects(m_system);
    EXPECT_EQ(sameHigh, ListOrder()[3]);
    // Once one is known both are taken.
    EXPECT_EQ(9, FX_GetEffectAverageSortOrder(sameHigh));
    FX_SortEffects(m_system);
    // Distances run 50, 30, 30, 20, 20, 10. Between owners 7 and 8 the spawn order stands although
    // ownerB has the lower sort order; owner 5's pair swaps because 2 is below 9.
    const std::vector<FxEffect *> want = {farther, ownerA, ownerB, sameLow, sameHigh, nearer};
    EXPECT_EQ(want, ListOrder());
    // The sort must give up its hold on the effect list, or later iteration and collection would
    // be blocked.
    EXPECT_EQ(0, m_system->shared->iteratorCount.load());
    EXPECT_EQ(2, FX_GetEffectAverageSortOrder(sameLow));
}

TEST_F(FxDrawSort, NewSpriteElementsSortByOrderThenFarthestFirst)
{
    FxTestDef def("test/sorted");
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 2).sortOrder = 3;
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 2).sortOrder = 1;
    for (int i = 0; i < 2; ++i) {
        def.Elem(i).visualCount = 1;
        def.Elem(i).visuals.instance.anonymous = &def;
    }
    FxEffect *effect = Effect(Spawn(def.Def(), 0));
    std::vector<uint16_t> handles;
    // The handles are collected before anything is changed, because sorting relinks the very list
    // being walked.
    for (uint16_t h = effect->firstElemHandle[0]; h != FX_HANDLE_NONE;
         h = FX_ElemFromHandle(m_system, h)->nextElemHandleInEffect)
        handles.push_back(h);
    ASSERT_EQ(4u, handles.size());
    // Every element new again, spread along x from the camera at the origin.
    const float xs[4] = {5.0f, 40.0f, 20.0f, 60.0f};
    const uint8_t defs[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        FxElem *elem = FX_ElemFromHandle(m_system, handles[k]);
        // The first two elements get sort order 3 and the last two order 1. Order 1 comes first
        // with 60 then 20, followed by order 3 with 40 then 5.
        elem->defIndex = defs[k];
        Vec3Set(elem->origin, xs[k], 0.0f, 0.0f);
    }
    // With no sorted part in the list, all four elements count as new.
    effect->firstSortedElemHandle = FX_HANDLE_NONE;
    FX_SortNewElemsInEffect(m_system, effect);
    std::vector<float> order;
    uint16_t prev = FX_HANDLE_NONE;
    for (uint16_t h = effect->firstElemHandle[0]; h != FX_HANDLE_NONE;) {
        const FxElem *elem = FX_ElemFromHandle(m_system, h);
        // Each back link must name the element just visited. Reading the positions forward alone
        // would miss a broken back link.
        EXPECT_EQ(prev, elem->prevElemHandleInEffect);
        order.push_back(elem->origin[0]);
        prev = h;
        h = elem->nextElemHandleInEffect;
    }
    const std::vector<float> want = {60.0f, 20.0f, 40.0f, 5.0f};
    EXPECT_EQ(want, order);
    // After the sort the whole list is the sorted part, so its start is the list's head.
    EXPECT_EQ(effect->firstElemHandle[0], effect->firstSortedElemHandle);
}

} // namespace
