/*
 * Checks how a single effect element is turned into something drawn. The fixture builds one effect
 * with one element in front of a camera looking down +x; tests alter the definition, the element
 * or the draw state and then call one stage: state setup, culling, quad geometry, atlas frame
 * choice or the whole draw. Setup fills an FxElemDrawState that the geometry and atlas stages
 * read, so it has to run before them. Vertices, lights and models are read back from the
 * FxRenderFrame.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "EffectsCore/fx_draw_elem.h"
#include "EffectsCore/fx_system_test_support.h"
#include "EffectsCore/fx_update.h"
#include "qcommon/dvar_table.h"
#include "support/fx_render_frame.h"
#include "xanim/xmodel.h"

namespace {

// The first texture coordinate goes in the low 16 bits and the second in the high 16, so the
// single-value cases leave the high half 0. A value of 2^-16 is flushed to zero with its sign
// kept, and 65536 becomes the half-float infinity.
TEST(FxPacking, TexCoordsAreTruncatedHalvesAndUnitVectorsTenBitFields)
{
    struct HalfCase {
        float value;
        uint32_t half;
    };
    const HalfCase halves[] = {
        {1.0f, 0x3C00}, {0.5f, 0x3800}, {65536.0f, 0x7C00}, {-0x1p-16f, 0x8000}, {0x1p-16f, 0x0000},
        {1.0009765625f, 0x3C01}, {1.0019f, 0x3C01}, // truncation, not rounding
    };
    for (const HalfCase &c : halves)
        EXPECT_EQ(c.half, FX_PackTexCoords(c.value, 0.0f)) << c.value;
    EXPECT_EQ(0x3C003800u, FX_PackTexCoords(0.5f, 1.0f));

    struct VecCase {
        float v[3];
        uint32_t packed;
    };
    // Components are scaled by 511 into ten-bit two's complement fields, x lowest and z at bit 20.
    // For z = -1 that is -511, or 0x201, shifted up to 0x20100000. In the last case y = 3 adds 3
    // << 10 = 0xC00 to x = 4.
    const VecCase vecs[] = {
        {{1.0f, 0.0f, 0.0f}, 0x000001FFu},
        {{0.0f, 0.0f, -1.0f}, 0x20100000u},
        {{2.0f, 0.0f, 0.0f}, 0x000001FFu},               // clamped
        {{3.7f / 511.0f, 3.7f / 511.0f, 0.0f}, 0x00000C04u}, // x rounded to 4, y in effect down to 3
    };
    for (const VecCase &c : vecs)
        EXPECT_EQ(c.packed, FX_PackUnitVec(c.v)) << c.v[0] << " " << c.v[1] << " " << c.v[2];
}

// One element of a hand-made effect drawn for a camera at the origin looking down +x.
class FxDrawElemTest : public FxSystemTest {
protected:
    void SetUp() override
    {
        FxSystemTest::SetUp();
        m_frame = std::make_unique<FxRenderFrame>();
        m_model.name = "fx_model";
        m_model.radius = 4.0f;
        // Both samples hold the same look, so colour 200 and size 2 come out whatever the age;
        // tests can then blame a difference on fading, culling or lighting rather than on
        // interpolation.
        FxTest_SteadySamples(m_samples, 200, 2.0f, 1.0f);
        m_elemDef = FxElemDef{};
        m_elemDef.elemType = FX_ELEM_TYPE_SPRITE_BILLBOARD;
        m_elemDef.visualCount = 1;
        m_elemDef.visuals.instance.anonymous = this;
        m_elemDef.visStateIntervalCount = 1;
        m_elemDef.visSamples = m_samples;
        m_elemDef.lifeSpanMsec = {1000, 0};
        m_elemDef.atlas.entryCount = 1;
        m_elemDef.shape.billboard.topWidth = m_elemDef.shape.billboard.bottomWidth = 1.0f;
        m_def.name = "test/draw";
        m_def.elemDefs = &m_elemDef;
        m_def.elemDefCountOneShot = 1;
        m_effect.def = &m_def;
        // A quaternion with only w set is the identity, so the effect adds no rotation at spawn or
        // now.
        m_effect.frameAtSpawn.quat[3] = m_effect.frameNow.quat[3] = 1.0f;
        for (float &c : m_effect.spawnLighting)
            c = 1.0f;
        m_elem.origin[0] = 100.0f;

        const FxCameraParams params{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1.0f, 1.0f, 0.0f};
        FX_BuildCamera(&m_camera, &params);
        m_camera.isValid = 1;
        std::memset(&m_draw, 0, sizeof(m_draw));
        m_draw.camera = &m_camera;
        m_draw.effect = &m_effect;
        // Halfway through the 1000 ms life, since the zeroed element begins at 0.
        m_draw.msecDrawTime = 500;
        m_draw.drawRegion = DRAW_SURF_FX_CAMERA_EMISSIVE;
    }
    void TearDown() override
    {
        // The frame goes before the base fixture is torn down, the reverse of SetUp. The dvar is
        // restored here and not just in the test that changes it, because a failed ASSERT leaves a
        // test early but still runs TearDown.
        m_frame.reset();
        Dvar_SetBool(fx_cull_elem_draw, true);
        FxSystemTest::TearDown();
    }
    // Reserves one quad and writes the stored look into it.
    void DrawQuad(const FxElemDrawState &state)
    {
        R_BeginCodeMeshVerts();
        ASSERT_TRUE(R_ReserveCodeMeshVerts(4, &m_draw.baseVertex));
        ASSERT_TRUE(R_ReserveCodeMeshIndices(6, &m_draw.indices));
        R_EndCodeMeshVerts();
        m_draw.usePreAllocatedResource = 1;
        FX_DrawElemGeometry(&m_draw, &m_elem, &state);
    }

    std::unique_ptr<FxRenderFrame> m_frame;
    XModel m_model{};
    FxElemVisStateSample m_samples[2];
    FxElemDef m_elemDef;
    FxEffectDef m_def{};
    FxEffect m_effect{};
    FxElem m_elem{};
    FxCamera m_camera{};
    FxDrawState m_draw;
};

// At 2500 ms the age is held just below the 1000 ms life, yet the normalised time is exactly 1.
// The state keeps interval 0 with fraction 1, because choosing interval 1 would need a sample past
// the end of the two-entry array.
TEST_F(FxDrawElemTest, AnElementPastItsLifeDrawsItsLastMomentFromTheLastInterval)
{
    m_elemDef.visStateIntervalCount = 1;
    m_draw.elemDef = &m_elemDef;
    m_draw.msecDrawTime = 2500;
    FxElemDrawState state;
    float t = 0.0f;
    FX_SetupElemDrawState(&m_draw, &m_elem, &state, &t);
    EXPECT_FLOAT_EQ(1000.0f - 0.01f, state.msecElapsed);
    EXPECT_EQ(1.0f, state.normTimeUpdateEnd);
    EXPECT_EQ(1.0f, state.sampleFrac);
    EXPECT_EQ(&m_samples[0], state.sample);
    EXPECT_FLOAT_EQ(2.5f, t); // the unclamped age for trails
}

// An amplitude of 0 leaves no distance over which to fade, so such a range is treated as no fade
// instead of dividing by it.
TEST_F(FxDrawElemTest, FadeRangesOfNoAmplitudeLeaveTheElementUnfadedAtAnyDistance)
{
    m_elemDef.fadeInRange = {10.0f, 0.0f};
    m_elemDef.fadeOutRange = {10.0f, 0.0f};
    m_draw.elemDef = &m_elemDef;
    for (float x : {1.0f, 100.0f, 1.0e6f}) {
        m_elem.origin[0] = x;
        FxElemDrawState state;
        FX_SetupElemDrawState(&m_draw, &m_elem, &state, nullptr);
        EXPECT_EQ(1.0f, state.distanceFade) << x;
        EXPECT_EQ(200, state.color[3]);
    }
    // A fade-in range does fade with distance.
    m_elemDef.fadeInRange = {50.0f, 100.0f};
    m_elem.origin[0] = 100.0f;
    FxElemDrawState state;
    FX_SetupElemDrawState(&m_draw, &m_elem, &state, nullptr);
    // The element is 100 away: (100 - 50) / 100 = 0.5, which also halves alpha from 200 to 100.
    EXPECT_FLOAT_EQ(0.5f, state.distanceFade);
    EXPECT_EQ(100, state.color[3]);
}

// Normally an alpha of 6 or less is dropped. The flag lowers that bar to 0 but does not remove it:
// alpha 1 is drawn, while a wholly transparent element is still skipped.
TEST_F(FxDrawElemTest, AlphaCullingDropsAlphaSixUnlessTheDefinitionDisablesIt)
{
    struct Case {
        uint8_t alpha;
        bool disableAlphaCulling;
        bool drawn;
    };
    const Case cases[] = {{6, false, false}, {7, false, true}, {6, true, true}, {1, true, true}, {0, true, false}};
    for (const Case &c : cases) {
        for (FxElemVisStateSample &sample : m_samples)
            sample.base.color[3] = sample.amplitude.color[3] = c.alpha;
        m_elemDef.flags = c.disableAlphaCulling ? uint32_t(FX_ELEM_DISABLE_ALPHA_CULLING) : 0u;
        // With elemDef cleared, the call has to find the definition through the effect and the
        // element, and so works with the flags set just above.
        m_draw.elemDef = nullptr;
        FxElemDrawState state;
        EXPECT_EQ(c.drawn, FX_SetupAndCullElem(&m_draw, &m_elem, &state))
            << int(c.alpha) << " " << c.disableAlphaCulling;
    }
}

// The same element behind the camera is tried with the dvar on and off, first as a billboard and
// then as a tail, so culling is covered for both types.
TEST_F(FxDrawElemTest, FrustumCullingFollowsTheCullDvar)
{
    m_elem.origin[0] = -100.0f; // behind the camera
    FxElemDrawState state;
    EXPECT_FALSE(FX_SetupAndCullElem(&m_draw, &m_elem, &state));
    Dvar_SetBool(fx_cull_elem_draw, false);
    EXPECT_TRUE(FX_SetupAndCullElem(&m_draw, &m_elem, &state));
    m_elemDef.elemType = FX_ELEM_TYPE_TAIL;
    m_draw.elemDef = nullptr;
    EXPECT_TRUE(FX_SetupAndCullElem(&m_draw, &m_elem, &state));
    Dvar_SetBool(fx_cull_elem_draw, true);
    EXPECT_FALSE(FX_SetupAndCullElem(&m_draw, &m_elem, &state));
    // Not yet born, or without visuals: never drawn.
    m_elem.origin[0] = 100.0f;
    // The element is back in front of the camera, so a refusal from here on is due to its birth
    // time, 600 against a draw time of 500, or to its lack of visuals.
    m_elemDef.elemType = FX_ELEM_TYPE_SPRITE_BILLBOARD;
    m_elem.msecBegin = 600;
    EXPECT_FALSE(FX_SetupAndCullElem(&m_draw, &m_elem, &state));
    m_elem.msecBegin = 0;
    m_elemDef.visualCount = 0;
    EXPECT_FALSE(FX_SetupAndCullElem(&m_draw, &m_elem, &state));
}

// Size 2 is a half extent, so the corners lie 2 to either side of the origin in y and z, all at
// depth 100. Setup has to succeed first, as DrawQuad writes the state it produced.
TEST_F(FxDrawElemTest, AFullWidthBillboardIsTheRectangleAroundItsOriginWithTheWholeFrame)
{
    FxElemDrawState state;
    ASSERT_TRUE(FX_SetupAndCullElem(&m_draw, &m_elem, &state));
    DrawQuad(state);
    // Facing the camera: L = -left * 2, U = down * 2 = -up * 2 (no rotation).
    const float expected[4][3] = {{100, 2, -2}, {100, 2, 2}, {100, -2, 2}, {100, -2, -2}};
    const uint32_t tex[4] = {FX_PackTexCoords(0, 1), FX_PackTexCoords(0, 0), FX_PackTexCoords(1, 0),
                             FX_PackTexCoords(1, 1)};
    const float back[3] = {-1, 0, 0};
    const float right[3] = {0, -1, 0};
    for (int i = 0; i < 4; ++i) {
        const FxPackedVertexFields v = FxTest_VertexFields(m_frame->Verts()[m_draw.baseVertex + i]);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(expected[i][k], v.xyz[k]) << i << " " << k;
        EXPECT_EQ(tex[i], v.texCoord) << i;
        EXPECT_EQ(-1.0f, v.binormalSign);
        EXPECT_EQ(FX_PackUnitVec(back), v.normal);
        EXPECT_EQ(FX_PackUnitVec(right), v.tangent);
        EXPECT_EQ(100, v.color[0]); // lighting fraction 0 halves the colour
        EXPECT_EQ(200, v.color[3]);
    }
    // The indices count from the start of the shared vertex buffer, not from the quad, hence the
    // added base. The two triangles share the diagonal from b to b + 2.
    const uint16_t *idx = m_draw.indices;
    const uint16_t b = m_draw.baseVertex;
    const uint16_t want[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b};
    EXPECT_EQ(0, std::memcmp(want, idx, sizeof(want)));
}

TEST_F(FxDrawElemTest, AtlasFramesPickTheirCellAndALimitedRangeStopsOnItsLastFrame)
{
    FxElemDrawState state;
    // FX_SetupElemDrawState is called directly here, without FX_SetupAndCullElem, so the test
    // supplies the definition itself.
    m_draw.elemDef = &m_elemDef;
    FX_SetupElemDrawState(&m_draw, &m_elem, &state, nullptr);
    FxAtlasFrame frame = FX_ElemAtlasFrame(&m_elemDef, &m_elem, &state);
    EXPECT_EQ(0.0f, frame.uMin);
    EXPECT_EQ(1.0f, frame.uSize);

    // 16 frames in 4 x 4; a fixed range of 4 starting at 8, at 10 fps, looping once.
    m_elemDef.atlas = {};
    // The cell count sits in the low 9 bits and the length of the range above them: 16 + 4 * 512 =
    // 2064.
    m_elemDef.atlas.entryCount = 16 | (4 << 9);
    m_elemDef.atlas.behavior = FX_ATLAS_START_FIXED_RANGE | FX_ATLAS_LOOP_ONLY_N_TIMES;
    m_elemDef.atlas.index = 8;
    m_elemDef.atlas.fps = 10;
    m_elemDef.atlas.loopCount = 1;
    m_elemDef.atlas.colIndexBits = m_elemDef.atlas.rowIndexBits = 2;
    // Five frames would run past a range of four played once, so the choice stops on its last
    // frame, 8 + 3 = 11. In rows of four that is 2 * 4 + 3, giving u = 3 / 4 and v = 2 / 4.
    frame = FX_ElemAtlasFrame(&m_elemDef, &m_elem, &state); // 500 ms: 5 frames in, past the one loop
    EXPECT_EQ(0.75f, frame.uMin);                            // frame 11: column 3, row 2
    EXPECT_EQ(0.5f, frame.vMin);
    EXPECT_EQ(0.25f, frame.uSize);
    // Only the loop limit is taken away, so the difference from the previous frame comes from
    // wrapping alone.
    m_elemDef.atlas.behavior = FX_ATLAS_START_FIXED_RANGE;
    frame = FX_ElemAtlasFrame(&m_elemDef, &m_elem, &state); // looping on: 8 + 5 mod 4 = frame 9
    EXPECT_EQ(0.25f, frame.uMin);
    EXPECT_EQ(0.5f, frame.vMin);
}

// Lights and models go straight to the scene through FX_DrawElement, with no vertices reserved
// beforehand. The counts are cumulative, so a count that stays at 1 means the later call added
// nothing.
TEST_F(FxDrawElemTest, ImmediateElementsReachTheSceneAndModelsOfNoScaleDoNot)
{
    m_elemDef.elemType = FX_ELEM_TYPE_OMNI_LIGHT;
    FX_DrawElement(&m_draw, &m_elem, &m_elemDef);
    ASSERT_EQ(1, m_frame->LightCount());
    EXPECT_EQ(GFX_LIGHT_TYPE_OMNI, m_frame->Light(0).type);
    // The light's radius is the sampled size, 2, so at x = -100 its sphere lies wholly behind the
    // camera.
    EXPECT_EQ(2.0f, m_frame->Light(0).radius);
    EXPECT_EQ(100.0f, m_frame->Light(0).origin[0]);
    EXPECT_GT(m_frame->Light(0).color[0], 0.0f);
    // Behind the camera the light's sphere is culled.
    m_elem.origin[0] = -100.0f;
    FX_DrawElement(&m_draw, &m_elem, &m_elemDef);
    EXPECT_EQ(1, m_frame->LightCount());

    // A model: a scene model with the element's flags and lighting handle and the effects' material
    // time; models are not culled here.
    m_elemDef.elemType = FX_ELEM_TYPE_MODEL;
    m_elemDef.flags = FX_ELEM_DRAW_WITH_VIEWMODEL;
    m_elemDef.visuals.instance.model = &m_model;
    // The element is still at x = -100 from the light case, which is what shows that being behind
    // the camera does not keep a model out.
    m_draw.elemDef = nullptr;
    FX_DrawElement(&m_draw, &m_elem, &m_elemDef);
    ASSERT_EQ(1, m_frame->ModelCount());
    const GfxSceneModel &added = m_frame->Model(0);
    EXPECT_EQ(&m_model, added.model);
    // The scene gets the address of the element's own handle, not a copy, so the element has to
    // outlive the scene model's use of it.
    EXPECT_EQ(&m_elem.lightingHandle, added.lightingHandle);
    EXPECT_EQ(4096.0f, added.materialTime);
    EXPECT_EQ(-100.0f, added.placement.origin[0]);
    ASSERT_NE(0, added.drawFlagsIndex);
    EXPECT_EQ(0x40000000u, R_GetDrawFlags(added.drawFlagsIndex)->renderFlags);
    // A scale of nothing, or one the scene cannot take, adds no model.
    for (float scale : {0.0f, -1.0f, std::numeric_limits<float>::infinity()}) {
        for (FxElemVisStateSample &sample : m_samples)
            sample.base.scale = sample.amplitude.scale = scale;
        FX_DrawElement(&m_draw, &m_elem, &m_elemDef);
        EXPECT_EQ(1, m_frame->ModelCount()) << scale;
    }
}

} // namespace
