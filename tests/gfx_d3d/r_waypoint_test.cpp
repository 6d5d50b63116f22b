// The waypoint quad in clip space (the view-projection matrices below make clip = (x, y, z, w) of
// the point) and the corona reset of every client view.
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_waypoint.h"
#include "gfx_d3d/rb_corona.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tess.h"

namespace {

// One colour for each draw, so the corner check can compare the vertices' packed colour exactly.
constexpr uint32_t kColor = 0xFF2040C0u;

// Draws through the global tess buffer with a one-pass technique built in plain bytes. Each test
// changes the matrix, the material or the flags of the call, then reads the corners back from
// tess.verts.
class WaypointQuadTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        RB_SetTessCapacity(64, 96);
        // Counts left by an earlier test would move the quad away from vertex 0, where Quad()
        // reads it.
        tess.indexCount = tess.vertexCount = 0;
        gfxCmdBufState.material = nullptr;
        // Room for the header and one pass, zeroed by resize. m_set keeps a raw pointer into this
        // vector, so it must not be resized after the next line.
        m_technique.resize(MATERIAL_TECHNIQUE_HEADER + sizeof(MtlPass));
        m_set.techniques[WAYPOINT_TECHNIQUE] = reinterpret_cast<MaterialTechnique *>(m_technique.data());
        m_material.techniqueSet = &m_set;
        m_material.info.name = "waypoint_test";
        // A 640 x 480 view whose matrix passes the point through with w = 1.
        m_view.sceneViewport[2] = 640;
        m_view.sceneViewport[3] = 480;
        // m_view starts zeroed, so setting the diagonal to 1 gives the identity matrix. The tests
        // then change element [3][3] alone to choose w.
        for (int i = 0; i < 4; ++i)
            m_view.viewParms.viewProjectionMatrix[i][i] = 1.0f;
    }
    void TearDown() override
    {
        tess.indexCount = tess.vertexCount = 0;
        // The global state must not keep a pointer to m_material, which dies with the fixture.
        gfxCmdBufState.material = nullptr;
        RB_SetTessCapacity(TESS_DEDICATED_CAPACITY, TESS_DEDICATED_CAPACITY);
        RendererTest::TearDown();
    }
    // The four vertices written, as (x, y, z, w).
    std::vector<std::vector<float>> Quad() const
    {
        // Reads the first four entries whatever vertexCount says: the draw flushes and sets the
        // count back to 0, but the vertex data stays in the buffer.
        std::vector<std::vector<float>> out;
        for (int i = 0; i < 4; ++i)
            out.push_back({tess.verts[i].xyzw[0], tess.verts[i].xyzw[1], tess.verts[i].xyzw[2], tess.verts[i].xyzw[3]});
        return out;
    }
    // Corners are compared in the order they are written: upper left, upper right, lower right,
    // lower left.
    void ExpectQuad(const std::vector<std::vector<float>> &expected) const
    {
        const auto quad = Quad();
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(quad[i][c], expected[i][c], 1e-5f) << "vertex " << i << " component " << c;
    }

    std::vector<uint8_t> m_technique;
    MaterialTechniqueSet m_set{};
    Material m_material{};
    GfxViewInfo m_view{};
};

TEST_F(WaypointQuadTest, AQuadFacesTheCameraAroundThePointAndRaiseLiftsItsLowerEdgeOntoIt)
{
    const float point[3] = {0.5f, 0.25f, 0.1f};
    // F = 2 x 0.1 / 1, G = F x 480 / 640, L = F.
    RB_DrawWaypointQuad(&m_view, &m_material, kColor, point, 0.1f, false, false, false);
    // The depth is brought slightly nearer than the point's own 0.1; the far plane is at 1.
    const float z = 0.1f - 0.00005f;
    // F = 0.2 and G = 0.2 x 480 / 640 = 0.15, so x runs from 0.5 - 0.15 to 0.5 + 0.15 and y from
    // 0.25 - 0.2 to 0.25 + 0.2.
    ExpectQuad({{0.35f, 0.45f, z, 1}, {0.65f, 0.45f, z, 1}, {0.65f, 0.05f, z, 1}, {0.35f, 0.05f, z, 1}});
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tess.verts[i].color, kColor);
        EXPECT_EQ(tess.verts[i].texCoord[0], st[i][0]);
        EXPECT_EQ(tess.verts[i].texCoord[1], st[i][1]);
    }
    EXPECT_EQ(tess.vertexCount, 0) << "flushed";
    RB_DrawWaypointQuad(&m_view, &m_material, kColor, point, 0.1f, false, true, false);
    EXPECT_NEAR(tess.verts[2].xyzw[1], 0.25f, 1e-6f) << "the lower edge passes through the point";
    // The quad keeps its height of 0.4 when raised, so the upper edge goes to 0.25 + 0.4.
    EXPECT_NEAR(tess.verts[0].xyzw[1], 0.65f, 1e-6f);
}

TEST_F(WaypointQuadTest, DepthScalingImageShapeAndThePushToTheFarPlane)
{
    const float point[3] = {0.5f, 0.25f, 0.1f};
    // w = 2: clip (0.5, 0.25, 0.1, 2); with scaling the size is 0.2, so F = 0.2 and L = 0.4.
    m_view.viewParms.viewProjectionMatrix[3][3] = 2.0f;
    RB_DrawWaypointQuad(&m_view, &m_material, kColor, point, 0.1f, true, false, true);
    const float z = 1.0f;
    // G is again 0.15 and is multiplied by w = 2 before the division, so left = 0.2 / 2 = 0.1 and
    // right = 0.8 / 2 = 0.4. Depth scaling thus keeps the half width on screen at 0.15, as with w
    // = 1.
    const float left = (0.5f - 2.0f * 0.15f) / 2.0f, right = (0.5f + 2.0f * 0.15f) / 2.0f;
    ExpectQuad({{left, (0.25f + 0.4f) / 2.0f, z, 1},
                {right, (0.25f + 0.4f) / 2.0f, z, 1},
                {right, (0.25f - 0.4f) / 2.0f, z, 1},
                {left, (0.25f - 0.4f) / 2.0f, z, 1}});
    // An image twice as wide as high halves the height; the width stays.
    GfxImage image{};
    image.width = 64;
    image.height = 32;
    // The material only points to the texture entry, and the entry to the image, so both locals
    // have to live through the draw below.
    MtlTextureEntry texture{};
    texture.image = &image;
    m_material.textureTable = &texture;
    m_material.textureCount = 1;
    m_view.viewParms.viewProjectionMatrix[3][3] = 1.0f;
    RB_DrawWaypointQuad(&m_view, &m_material, kColor, point, 0.1f, false, false, false);
    // Without an image the height was 2 x 0.2 = 0.4; the 64 x 32 image makes it 0.4 x 32 / 64 =
    // 0.2.
    EXPECT_NEAR(tess.verts[0].xyzw[1] - tess.verts[3].xyzw[1], 0.2f, 1e-6f);
    EXPECT_NEAR(tess.verts[1].xyzw[0] - tess.verts[0].xyzw[0], 0.3f, 1e-6f);
}

TEST_F(WaypointQuadTest, APointOnTheCameraPlaneGivesADegenerateQuadAtTheOrigin)
{
    // w = 0 for every point.
    m_view.viewParms.viewProjectionMatrix[3][3] = 0.0f;
    const float point[3] = {0.5f, 0.25f, 0.1f};
    // Both ways of sizing meet the zero: unscaled, the size would be divided by w = 0; scaled, the
    // size itself becomes 0. Neither may leave an infinity or NaN in the vertices.
    for (bool scaled : {false, true}) {
        RB_DrawWaypointQuad(&m_view, &m_material, kColor, point, 0.1f, scaled, true, false);
        ExpectQuad({{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}});
    }
}

TEST_F(WaypointQuadTest, AMaterialWithoutTheTechniqueDrawsNothing)
{
    m_set.techniques[WAYPOINT_TECHNIQUE] = nullptr;
    // A marker: a quad drawn for this point would put 0.35 here, so 42 still standing means that
    // no vertex was written.
    tess.verts[0].xyzw[0] = 42.0f;
    const float point[3] = {0.5f, 0.25f, 0.1f};
    RB_DrawWaypointQuad(&m_view, &m_material, kColor, point, 0.1f, false, false, false);
    EXPECT_EQ(tess.verts[0].xyzw[0], 42.0f);
    // A null material has to be turned away as well, before its technique set is read.
    RB_DrawWaypointQuad(&m_view, nullptr, kColor, point, 0.1f, false, false, false);
    EXPECT_EQ(tess.verts[0].xyzw[0], 42.0f);
}

TEST(CoronaReset, AWorldLoadEmptiesEveryClientViewsSlots)
{
    const GfxConfiguration saved = gfxCfg;
    // The checks below go over the whole of s_coronaStates, so the configured number of views is
    // raised to the maximum.
    gfxCfg.maxClientViews = GFX_MAX_CLIENT_VIEWS;
    for (GfxCoronaState &state : s_coronaStates) {
        state.visibleCount = 3;
        state.probeCount = 16;
        // The entries marked are the last ones in use, index 2 of 3 and index 15 of 16, so
        // clearing the counts alone or just the first entries would not pass.
        state.visible[2].inUse = 1;
        state.visible[2].fade = 0.5f;
        state.probes[15].inUse = 1;
        state.probes[15].totalTime = 300;
    }
    R_ClearCoronas();
    for (const GfxCoronaState &state : s_coronaStates) {
        EXPECT_EQ(state.visibleCount, 0u);
        EXPECT_EQ(state.probeCount, 0u);
        EXPECT_EQ(state.visible[2].inUse, 0);
        EXPECT_EQ(state.visible[2].fade, 0.0f);
        EXPECT_EQ(state.probes[15].inUse, 0);
        EXPECT_EQ(state.probes[15].totalTime, 0);
    }
    // This test has no fixture, so it puts the configuration back itself.
    gfxCfg = saved;
}

} // namespace
