// The frame's debug record drawn at the end of the scene over the recording null device: the
// physics brushes through the debug triangle batch, polygon fills and outlines, and lines batched
// by their depth flag; and the collision display's fills and outlines.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/rb_debug.h"
#include "gfx_d3d/rb_scene.h"
#include "physics/phys_debug_draw.h"
#include "physics/phys_world.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "gfx_d3d/r_font.h"
#include "support/engine_env.h"
#include "support/bsp_writer.h"
#include "support/files_test_support.h"
#include "support/font_file_writer.h"
#include "support/rb_frame_fixture.h"

namespace {

const float kOpaque[4] = {0.5f, 0.25f, 1.0f, 1.0f};

// A box brush from (-8, -8, 0) to (8, 8, 32) on its eight corners, put in the physics display's
// store: six faces of two triangles each.
struct StoredBoxBrush {
    vec3_t corners[8];
    CollisionBrush brush = {};
    StoredBoxBrush()
    {
        for (int i = 0; i < 8; ++i)
            Vec3Set(corners[i], (i & 1) ? 8.0f : -8.0f, (i & 2) ? 8.0f : -8.0f, (i & 4) ? 32.0f : 0.0f);
        Vec3Set(brush.mins, -8.0f, -8.0f, 0.0f);
        Vec3Set(brush.maxs, 8.0f, 8.0f, 32.0f);
        brush.numverts = 8;
        brush.verts = corners;
        phys_debug_add_brush(&brush, nullptr);
    }
};

class DebugBackEnd : public RbFrameTest {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        for (const char *name : {"$line", "$line_nodepth", "$blend", "$blend_nodepth"})
            m_debug.push_back(Unlit(name));
        m_saved = *Frame();
        *Frame() = {};
        R_InitDebugGlobals(Frame());
        m_savedCallback = R_GetDebugBrushesAndPatchesCallback();
        phys_debug_reset_collision_store();
        m_view = {};
        for (int i = 0; i < 4; ++i)
            m_view.viewProjectionMatrix[i][i] = 1.0f;
        gfxCmdBufSourceState.viewParms3D = &m_view;
    }
    void TearDown() override
    {
        gfxCmdBufSourceState.viewParms3D = nullptr;
        Phys_FreeDebugGeometry();
        R_SetDebugBrushesAndPatchesCallback(m_savedCallback);
        R_FreeDebugGlobals(Frame());
        *Frame() = m_saved;
        RbFrameTest::TearDown();
    }
    static DebugGlobals *Frame() { return R_GetFrameDebugGlobals(); }
    std::vector<Material *> m_debug;
    DebugGlobals m_saved = {};
    void (*m_savedCallback)() = nullptr;
    GfxViewParms m_view = {};
};

TEST_F(DebugBackEnd, BrushesPolygonsAndLinesReachTheDeviceInTheirBatches)
{
    StoredBoxBrush box;
    R_SetDebugBrushesAndPatchesCallback(phys_debug_draw_collision_store);

    const float quad[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    R_AddDebugPolygon(&Frame()->polySet, 4, quad, kOpaque, true, kOpaque, true);
    R_AddDebugLine(Frame(), quad[0], quad[1], kOpaque, 1);
    R_AddDebugLine(Frame(), quad[1], quad[2], kOpaque, 1);
    R_AddDebugLine(Frame(), quad[2], quad[3], kOpaque, 0); // the flag changes: a second list

    RB_DrawDebug(Frame(), &m_view, 0);
    // 36 brush corners; the fan of 2 triangles; 4 outline quads; 2 + 1 line quads.
    EXPECT_EQ(DrawSizes(), (std::vector<int>{36, 6, 24, 12, 6}));
    EXPECT_EQ(Frame()->polySet.polyCount, 0);
    EXPECT_EQ(Frame()->lines.count, 0);
    EXPECT_EQ(gfxCmdBufState.material, m_debug[1]) << "the last list is not depth tested";
}

// Each face of a stored box brush is a fan of two triangles on the brush's own corners, in one
// batch of one colour; the dedicated configuration's tessellation buffer holds only two vertices,
// so there no fan fits.
TEST_F(DebugBackEnd, StoredBrushFacesDrawAsFansOfTheBrushCornersThatMustFitTheTessellationBuffer)
{
    StoredBoxBrush box;
    const bool lit = debug_litBrushes && Dvar_GetBool(debug_litBrushes);
    if (debug_litBrushes)
        Dvar_SetBool(debug_litBrushes, false);

    RB_SetTessCapacity(TESS_DEDICATED_CAPACITY, TESS_DEDICATED_CAPACITY);
    phys_debug_draw_collision_store();
    EXPECT_TRUE(DrawSizes().empty());

    RB_SetTessCapacity(64, 96);
    phys_debug_draw_collision_store();
    if (debug_litBrushes)
        Dvar_SetBool(debug_litBrushes, lit);
    ASSERT_EQ(DrawSizes(), (std::vector<int>{6 * 2 * 3}));
    // The drawn batch's vertices stay in the buffer after the draw.
    for (int i = 0; i < 6 * 2 * 3; ++i) {
        const float *v = tess.verts[i].xyzw;
        EXPECT_TRUE(std::fabs(v[0]) == 8.0f && std::fabs(v[1]) == 8.0f && (v[2] == 0.0f || v[2] == 32.0f)) << i;
        // Unlit: the base colour tinted by the brush's address, alpha 1.
        EXPECT_EQ(tess.verts[i].color >> 24, 0xFFu) << i;
        EXPECT_EQ(tess.verts[i].color, tess.verts[0].color) << "one brush, one colour";
    }
}

TEST_F(DebugBackEnd, ThePhysicsBatchKeepsWholeTrianglesAndItsFakeLightIsTheSunShade)
{
    const vec3_t a = {0, 0, 0};
    R_DebugBatchBegin(true);
    for (int i = 0; i < 7; ++i) // two triangles and a stray corner
        R_DebugBatchAddVertex(a, 0xFF00FF00u);
    EXPECT_EQ(tess.vertexCount, 7);
    EXPECT_EQ(tess.verts[6].color, 0xFF00FF00u);
    EXPECT_EQ(tess.verts[6].xyzw[3], 1.0f);
    R_DebugBatchEnd();
    EXPECT_EQ(DrawSizes(), (std::vector<int>{6})) << "the stray corner makes no triangle";
    EXPECT_EQ(tess.vertexCount, 0);

    const float triangle[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const float normal[3] = {0, 0, 5};
    float byNormal[4];
    float byTriangle[4];
    R_DebugFakeLitColor(normal, kOpaque, byNormal);
    RB_ShadeDebugTriangleColor(triangle, kOpaque, byTriangle);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(byNormal[k], byTriangle[k]) << k;
    EXPECT_FLOAT_EQ(byNormal[0], 0.5f * 0.4f) << "no sun: the darkest shade";
}

// Spheres are drawn farthest first as closed meshes: sides rings of sides corners, two triangles
// between neighbouring corners; too few sides or no radius draws nothing, and an odd count draws
// the even count below.
TEST_F(DebugBackEnd, SpheresAreDrawnFarthestFirstAsClosedMeshesOfEvenSides)
{
    auto sphere = [](float x, float radius, int sides, int depthTest) {
        trDebugSphere_t s = {};
        s.center[0] = x;
        s.radius = radius;
        s.sides = sides;
        s.depthTest = depthTest;
        for (int k = 0; k < 4; ++k)
            s.color[k] = kOpaque[k];
        return s;
    };
    const trDebugSphere_t spheres[] = {
        sphere(10.0f, 2.0f, 4, 1),   // near: 4 rings of 4, depth tested
        sphere(500.0f, 2.0f, 9, 1),  // far: 8 sides
        sphere(100.0f, 2.0f, 5, 0),  // middle: 4 sides, not depth tested
        sphere(50.0f, 0.0f, 8, 1),   // no radius
        sphere(60.0f, 2.0f, 1, 1),   // one side
    };
    RB_SetTessCapacity(TESS_VERTEX_LIMIT, TESS_INDEX_LIMIT);
    R_CopyDebugSpheres(spheres, 5, nullptr, 0, 8);
    RB_DrawDebug(Frame(), &m_view, 0);
    EXPECT_EQ(DrawSizes(), (std::vector<int>{6 * 8 * 7, 6 * 4 * 3, 6 * 4 * 3}));
    EXPECT_EQ(gfxCmdBufState.material, m_debug[0]) << "the nearest sphere is depth tested";
}

// Strings face the viewer in the debug font: two letters are two quads of one draw.
TEST_F(DebugBackEnd, StringsAreDrawnInTheConsoleFont)
{
    FilesTestFileSystem fs;
    FilesTestFsOptions options;
    options.looseFiles = true;
    fs.Prepare(options);
    fs.Start();
    R_ResetRegisteredFonts();
    rg.registered = true;
    FontFileSpec spec;
    spec.name = R_GetFontPath("consoleFont");
    spec.material = "fonts/debug_test_font";
    const std::vector<uint8_t> bytes = FontFile_Build(spec);
    fs.Write("main_shared/" + spec.name, std::string(bytes.begin(), bytes.end()));
    const Material *fontMaterial = Unlit("fonts/debug_test_font");
    Unlit("fonts/debug_test_font_glow");

    m_view.axis[1][1] = 1.0f;
    m_view.axis[2][2] = 1.0f;
    R_AddDebugString(Frame(), m_view.origin, kOpaque, 0.5f, "ab");
    RB_DrawDebug(Frame(), &m_view, 0);
    EXPECT_EQ(DrawSizes(), (std::vector<int>{12}));
    EXPECT_EQ(gfxCmdBufState.material, fontMaterial);

    R_ResetRegisteredFonts();
    rg.registered = false;
    fs.Stop();
}

class CollisionBackEnd : public DebugBackEnd {
protected:
    // One clip brush of half a unit at the origin.
    static void LoadBox(BspLoadScope &scope)
    {
        BspMapBuilder map;
        const int clip = map.AddMaterial("clip", 0, 0x10000);
        const int box = map.AddBrush({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.5f}, clip);
        map.AddOneLeafWorld({box});
        scope.LoadMap(map.Write());
    }
    void TearDown() override
    {
        for (const dvar_t *dvar :
             {r_showCollision, r_showCollisionGroups, r_showCollisionPolyType, r_showCollisionDepthTest})
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        DebugBackEnd::TearDown();
    }
};

TEST_F(CollisionBackEnd, TerrainOnlyDrawsNoBrush)
{
    BspLoadScope scope;
    LoadBox(scope);
    const struct {
        const char *show, *groups;
        int polygons;
    } cases[] = {{"Player", "All", 6}, {"Player", "Brush", 6}, {"Player", "Terrain", 0}, {"None", "All", 0},
                 {"Bullet", "All", 0}};
    for (const auto &c : cases) {
        Dvar_SetStringFromSource(r_showCollision, c.show, DVAR_SOURCE_INTERNAL);
        Dvar_SetStringFromSource(r_showCollisionGroups, c.groups, DVAR_SOURCE_INTERNAL);
        EXPECT_EQ(RB_ShowCollision(&m_view), c.polygons) << c.show << " " << c.groups;
    }
}

TEST_F(CollisionBackEnd, EachBrushFaceIsFilledAndOutlinedAsItsPolygonTypeAsks)
{
    BspLoadScope scope;
    LoadBox(scope);
    RB_SetTessCapacity(TESS_VERTEX_LIMIT, TESS_INDEX_LIMIT);
    Dvar_SetStringFromSource(r_showCollision, "Player", DVAR_SOURCE_INTERNAL);
    const struct {
        const char *type;
        int fills, outlines;
    } cases[] = {{"All", 6, 6}, {"Wireframe", 0, 6}, {"Interior", 6, 0}};
    for (const auto &c : cases) {
        Dvar_SetStringFromSource(r_showCollisionPolyType, c.type, DVAR_SOURCE_INTERNAL);
        dx.context->StopRecording();
        dx.context->StartRecording();
        EXPECT_EQ(RB_ShowCollision(&m_view), 6) << c.type;
        int fills = 0, outlines = 0;
        for (int size : DrawSizes()) {
            fills += size == 6;     // a four-corner face as a fan
            outlines += size == 24; // its four edges
        }
        EXPECT_EQ(fills, c.fills) << c.type;
        EXPECT_EQ(outlines, c.outlines) << c.type;
    }
    Dvar_SetStringFromSource(r_showCollisionPolyType, "Wireframe", DVAR_SOURCE_INTERNAL);
    Dvar_SetBoolFromSource(r_showCollisionDepthTest, false, DVAR_SOURCE_INTERNAL);
    RB_ShowCollision(&m_view);
    EXPECT_EQ(gfxCmdBufState.material, m_debug[1]) << "outlines follow r_showCollisionDepthTest";
}

// The end of each scene shows the collision brushes that r_showCollision asks for, with
// developer on only; a scene end without a view draws nothing.
TEST_F(CollisionBackEnd, TheSceneEndDrawsTheCollisionDisplay)
{
    BspLoadScope scope;
    LoadBox(scope);
    RB_SetTessCapacity(TESS_VERTEX_LIMIT, TESS_INDEX_LIMIT);
    gfxRenderTargets[R_RENDERTARGET_SCENE] = {nullptr, {kView, nullptr}, 640, 480, 0};
    auto view = std::make_unique<GfxViewInfo>();
    view->viewParms = m_view;
    GfxCmdBufSourceState source = {};
    source.input.data = &m_data;
    const dvar_t *savedDeveloper = developer;
    const dvar_t *found = Dvar_FindByName("developer");
    const int savedDeveloperValue = found ? Dvar_GetInt(found) : 0;
    developer = EngineEnv_SetInt("developer", 1);
    RB_EndSceneRendering(&source, &gfxCmdBufState, view.get());
    EXPECT_EQ(Draws(), 0) << "r_showCollision is None";
    Dvar_SetStringFromSource(r_showCollision, "Player", DVAR_SOURCE_INTERNAL);
    RB_EndSceneRendering(&source, &gfxCmdBufState, nullptr);
    EXPECT_EQ(Draws(), 0) << "no view";
    RB_EndSceneRendering(&source, &gfxCmdBufState, view.get());
    EXPECT_EQ(Draws(), 12) << "six faces filled and outlined";
    EngineEnv_SetInt("developer", 0);
    dx.context->StopRecording();
    dx.context->StartRecording();
    RB_EndSceneRendering(&source, &gfxCmdBufState, view.get());
    EXPECT_EQ(Draws(), 0) << "developer is off";
    EngineEnv_SetInt("developer", savedDeveloperValue);
    developer = savedDeveloper;
}

} // namespace
