// The developer lines from world surfaces and scene objects to their primary lights.
#include <gtest/gtest.h>

#include <vector>

#include "gfx_d3d/r_bsp_load_obj.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_light.h"
#include "gfx_d3d/r_primarylight_lines.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_world.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_vector.h"

namespace {

// Lines are drawn into the frame's debug store and checked through the growth of its line count.
// The fixture puts a one-triangle world in place of the current one with the view at the origin.
// The drawing tests set the mode dvar, note the count, call one draw function and compare, and
// some then read the new entry at the old count. The world pointer, view offset and dvar are
// global state, so tear-down puts them back.
class PrimaryLightLines : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_debug = R_GetFrameDebugGlobals();
        // A zero limit is taken to mean that the store is not set up yet. Otherwise it is left as
        // it is, with the lines already in it, so a test can rely only on how much the count
        // grows.
        if (!m_debug->lines.limit)
            R_InitDebugGlobals(m_debug); // as the renderer's start-up does
        m_savedWorld = rgp.world;
        Vec3Copy(scene.def.viewOffset, m_savedView);
        Vec3Set(scene.def.viewOffset, 0, 0, 0);
        // One triangle near the view.
        m_vertices.resize(3);
        const float xyz[3][3] = {{100, 0, 0}, {100, 10, 0}, {100, 0, 10}};
        for (int v = 0; v < 3; ++v)
            Vec3Copy(xyz[v], m_vertices[v].xyz);
        // The world only points into the fixture's members, so m_vertices must not be resized
        // after its data pointer is taken below.
        m_world.draw.indices = m_indices;
        m_world.draw.indexCount = 3;
        m_world.draw.vertexData0 = reinterpret_cast<uint8_t *>(m_vertices.data());
        // The size is in bytes, not in vertices.
        m_world.draw.vertexDataSize0 = uint32_t(m_vertices.size() * sizeof(GfxWorldVertex));
        m_surface.triCount = 1;
        m_surface.vertexCount = 3;
        // These bounds are written by hand and have to match the triangle, which is flat in x at
        // 100.
        Vec3Set(m_surface.mins, 100, 0, 0);
        Vec3Set(m_surface.maxs, 100, 10, 10);
        rgp.world = &m_world;
    }
    void TearDown() override
    {
        Dvar_Reset(r_debugShowPrimaryLightLines, DVAR_SOURCE_INTERNAL);
        // m_world dies with the fixture, so the global pointer must not be left on it.
        rgp.world = m_savedWorld;
        Vec3Copy(m_savedView, scene.def.viewOffset);
        RendererTest::TearDown();
    }
    int Lines() const { return m_debug->lines.count; }

    DebugGlobals *m_debug = nullptr;
    GfxWorld *m_savedWorld = nullptr;
    float m_savedView[3] = {};
    GfxWorld m_world{};
    uint16_t m_indices[3] = {0, 1, 2};
    std::vector<GfxWorldVertex> m_vertices;
    GfxSurface m_surface{};
};

TEST_F(PrimaryLightLines, EachLightHasItsColourAndASurfaceWithoutLightMapLitByLightZeroItsOwn)
{
    // The lightmap flag changes the colour of light 0 only, from red to magenta; light 1 is yellow
    // either way.
    const struct {
        int light;
        bool withoutLightmap;
        float color[4];
    } cases[] = {
        {0, false, {1, 0, 0, 1}},        {0, true, {0.88f, 0, 0.88f, 1}}, {1, false, {1, 1, 0, 1}},
        {1, true, {1, 1, 0, 1}},         {255, false, {0.25f, 0.25f, 0, 1}}, {7, false, {1, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        float color[4];
        R_PrimaryLightLineColor(c.light, c.withoutLightmap, color);
        EXPECT_EQ(std::vector<float>(color, color + 4), std::vector<float>(c.color, c.color + 4))
            << c.light << c.withoutLightmap;
    }
}

// Mode 1 outlines each triangle of a surface near the view; other modes, far surfaces and
// geometry outside the world's data draw nothing.
TEST_F(PrimaryLightLines, ASurfaceNearTheViewIsOutlinedOnlyInModeOneAndInsideTheWorldsData)
{
    struct Case {
        int mode;
        float viewX;
        int baseIndex;
        uint16_t lastIndex;
        int lines;
    };
    // Only the first row draws, one line per triangle edge. A view at x = -2000 is 2100 units from
    // the triangle. Base index 1 would read indices 1 to 3 where the world has 0 to 2, and a last
    // index of 3 names a fourth vertex where there are three.
    const Case cases[] = {
        {1, 0.0f, 0, 2, 3},    {4, 0.0f, 0, 2, 0}, {0, 0.0f, 0, 2, 0}, {1, -2000.0f, 0, 2, 0},
        {1, 0.0f, 1, 2, 0},    {1, 0.0f, 0, 3, 0},
    };
    for (const Case &c : cases) {
        Dvar_SetInt(r_debugShowPrimaryLightLines, c.mode);
        scene.def.viewOffset[0] = c.viewX;
        m_surface.baseIndex = c.baseIndex;
        m_indices[2] = c.lastIndex;
        const int before = Lines();
        R_ShowPrimaryLightLinesForSurface(&m_surface, 0);
        EXPECT_EQ(Lines() - before, c.lines) << c.mode << " " << c.viewX << " " << c.baseIndex << " " << c.lastIndex;
    }
    // The outline lies one unit off each vertex along its normal.
    Dvar_SetInt(r_debugShowPrimaryLightLines, 1);
    // The last case left m_indices[2] at 3, which draws nothing, so the valid triangle is put back
    // first.
    scene.def.viewOffset[0] = 0.0f;
    m_surface.baseIndex = 0;
    m_indices[2] = 2;
    float normal[3];
    // The fixture sets no vertex normal, so the expected offset is read back here instead of being
    // written as a number.
    R_GetWorldVertexNormal(&m_surface, 0, normal);
    const int first = Lines();
    R_ShowPrimaryLightLinesForSurface(&m_surface, 0);
    ASSERT_EQ(Lines() - first, 3);
    const trDebugLine_t &line = m_debug->lines.entries[first];
    EXPECT_FLOAT_EQ(line.start[0], 100.0f + normal[0]);
    EXPECT_FLOAT_EQ(line.start[1], normal[1]);
    EXPECT_EQ(line.depthTest, 1);
}

// An object in its mode: the axis when given, a blue line to its lighting centre and a 12-edge box
// at the centre; a light without a record adds no line to it.
TEST_F(PrimaryLightLines, AnObjectShowsItsAxisCentreAndBoxOnlyInItsModeNearTheView)
{
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float origin[3] = {50, 0, 0};
    const float centre[3] = {50, 0, 20};
    const float far[3] = {5000, 0, 0};
    struct Case {
        int mode;
        bool withAxis;
        const float *at;
        int light;
        int lines;
    };
    // With the axis the count is 3 + 1 + 12 = 16, without it 13. The fourth row fails on its mode
    // alone, the last on distance alone.
    const Case cases[] = {
        {PRIMARY_LIGHT_LINES_SCENE_ENT, true, origin, 1, 3 + 1 + 12},
        {PRIMARY_LIGHT_LINES_SCENE_ENT, false, origin, 255, 1 + 12},
        {PRIMARY_LIGHT_LINES_SCENE_ENT, false, origin, 9, 1 + 12},
        {PRIMARY_LIGHT_LINES_DYNENT, false, origin, 1, 0},
        {PRIMARY_LIGHT_LINES_SCENE_ENT, false, far, 1, 0},
    };
    Dvar_SetInt(r_debugShowPrimaryLightLines, PRIMARY_LIGHT_LINES_SCENE_ENT);
    for (const Case &c : cases) {
        const int before = Lines();
        // The far case moves the lighting centre too, so that no point of the object stays near
        // the view.
        const float *lightingCentre = c.at == far ? far : centre;
        R_ShowPrimaryLightLinesForObject(c.at, c.withAxis ? axis : nullptr, lightingCentre, c.light, c.mode);
        EXPECT_EQ(Lines() - before, c.lines) << c.mode << " " << c.withAxis << " " << c.light;
    }
}

// A spot shadow's caster: one line to the light in its colour, only in the caster kind's mode.
TEST_F(PrimaryLightLines, ASpotShadowCasterDrawsOneLineToItsLightInItsKindsMode)
{
    GfxLight light{};
    Vec3Set(light.origin, 10, 20, 30);
    const float from[3] = {1, 2, 3};
    // Here setting is the dvar's value and mode is the kind the caller passes; a line needs the
    // two to match and a light that is not null.
    const struct {
        int setting, mode;
        const GfxLight *light;
        int lines;
    } cases[] = {
        {4, PRIMARY_LIGHT_LINES_SCENE_ENT, &light, 1},
        {3, PRIMARY_LIGHT_LINES_SPOT_CASTER_MODEL, &light, 1},
        {3, PRIMARY_LIGHT_LINES_SCENE_ENT, &light, 0},
        {4, PRIMARY_LIGHT_LINES_SCENE_ENT, nullptr, 0},
    };
    for (const auto &c : cases) {
        Dvar_SetInt(r_debugShowPrimaryLightLines, c.setting);
        const int before = Lines();
        R_ShowPrimaryLightLineToCaster(from, c.light, 1, c.mode);
        ASSERT_EQ(Lines() - before, c.lines) << c.setting << " " << c.mode;
        if (!c.lines)
            continue;
        // The old count is the index of the new line, which holds only because the count was just
        // checked to have grown by one.
        const trDebugLine_t &line = m_debug->lines.entries[before];
        // The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(std::vector<float>(line.end, line.end + 3), (std::vector<float>{10, 20, 30}));
        EXPECT_EQ(std::vector<float>(line.color, line.color + 4), (std::vector<float>{1, 1, 0, 1})) << "the sun's";
    }
}

} // namespace
