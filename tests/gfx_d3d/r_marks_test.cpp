/*
 * Checks the clipping of mark polygons, the choice of surfaces that may take a mark, and the box
 * queries over surfaces and static models. A typical test adds triangles to an in-memory world,
 * calls Finish to make it the renderer's world, begins a mark request and runs the search, which
 * hands its batches to a collector for the test to compare. Finish has to follow the adding,
 * because it takes the sizes and data pointers of the world's vectors. Brush entities join a
 * request between its beginning and its search. The renderer's world pointer and the dvars are
 * global state that the tests share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cgame/cg_ragdoll_queries.h"
#include "gfx_d3d/r_marks_test_world.h"
#include "gfx_d3d/r_test_support.h"
#include "EffectsCore/fx_system.h"
#include "qcommon/dvar.h"
#include "support/print_mark.h"

namespace {

// What was printed while it lives.
struct PrintCapture {
    // The mark is set on construction, so output of earlier setup stays out of Text; build one
    // right before the call under test.
    PrintCapture() { PrintMark_Set(); }
    std::string Text() const { return PrintMark_TextSince(); }
};

// Runs before each fixture test and may be called repeatedly: the effects dvars are registered
// only when the debug text dvar cannot be found yet.
void EnsureDvars()
{
    RendererTest_EnsureDvars();
    if (!Dvar_FindVar("fx_marks_debug_text"))
        FX_RegisterDvars();
}

// A reference rather than a pointer, so the 3x3 array type is kept. Row 0 is the mark's direction
// (+z), row 1 its texture axis (+x).
const auto &kUp = kMarksTestUp;

// googletest builds a new fixture object for each test, so the world, materials and batches start
// fresh. The world's destructor clears the renderer's pointer if it still points there.
class MarksTest : public testing::Test, protected MarksSearchFixture {
protected:
    void SetUp() override { EnsureDvars(); }

    // The floor triangle (0,0)-(8,0)-(0,8) at z = 0, facing up.
    int AddFloor(Material *material, uint8_t lmap = 31, uint8_t probe = 0)
    {
        // The order decides the facing: (A - B) x (C - B) = (8,0,0) x (0,8,0) = (0,0,64), which is
        // +z. Swapping a and c would turn the floor away from the mark.
        const float a[3] = {8, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 8, 0};
        return m_world.AddTriangle(a, b, c, material, lmap, probe);
    }

    // A null material stands for m_mark here, so a test that wants to pass a null material on must
    // call R_MarkFragments_Begin itself.
    void Begin(MarkInfo *info, int against, const float origin[3], float radius, Material *material = nullptr,
               const float (*axis)[3] = kUp)
    {
        const float extra[3] = {};
        R_MarkFragments_Begin(info, against, origin, axis, radius, extra, material ? material : &m_mark);
    }
    // Begins and searches in one go with a request of its own. Tests that add brush entities or
    // limit the triangle slots need Begin and Search separately.
    void MarkBrushes(const float origin[3], float radius, Material *material = nullptr, const float (*axis)[3] = kUp)
    {
        MarkInfo info;
        Begin(&info, MARK_FRAGMENTS_AGAINST_BRUSHES, origin, radius, material, axis);
        Search(&info);
    }
    size_t TotalTris() const
    {
        size_t n = 0;
        for (const MarkBatch &b : m_batches)
            n += b.tris.size();
        return n;
    }
};

// ---- clipping and the material test ----

TEST(MarksClipTest, PointsNearThePlaneStayAndCrossingsAreCut)
{
    // With the plane x = 0 a point's signed distance is its x, so the case table reads directly as
    // distances.
    const float plane[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    struct Case {
        float x[3];
        int count;
        float firstX;
    } cases[] = {
        {{-5.0f, -1.0f, -0.6f}, 0, 0.0f},   // all behind
        {{5.0f, 0.4f, -0.4f}, 3, 5.0f},     // within 0.5 counts as on: copied unchanged
        {{0.4f, 5.0f, -5.0f}, 3, 0.4f},     // the on point stays, one crossing added
        {{5.0f, -5.0f, -5.0f}, 3, 5.0f},    // two crossings replace the two behind
    };
    for (const Case &c : cases) {
        float in[3][6] = {};
        for (int i = 0; i < 3; ++i) {
            in[i][0] = c.x[i];
            in[i][1] = float(i);
            // Each corner starts with the whole of one weight. A cut blends the weights like the
            // position, so their sum must stay 1.
            in[i][3 + i] = 1.0f;
        }
        float out[MARK_MAX_POLY_POINTS][6];
        const int count = R_ClipMarkPolygon(in, 3, out, plane);
        ASSERT_EQ(count, c.count) << c.x[0] << " " << c.x[1] << " " << c.x[2];
        if (!count)
            continue;
        // Compared exactly, since a point that is kept is copied and not recomputed.
        EXPECT_EQ(out[0][0], c.firstX);
        for (int i = 0; i < count; ++i) {
            // Points up to half a unit behind the plane count as on it, so the bound is -0.5 and
            // not 0.
            EXPECT_GE(out[i][0], -0.5f);
            EXPECT_NEAR(out[i][3] + out[i][4] + out[i][5], 1.0f, 1e-6f) << "weights blend with the position";
        }
    }
    // The crossing of (5, 1) to (-5, 2) lies halfway, its weights half and half.
    float in[3][6] = {{0.4f, 0, 0, 1, 0, 0}, {5, 1, 0, 0, 1, 0}, {-5, 2, 0, 0, 0, 1}};
    float out[MARK_MAX_POLY_POINTS][6];
    // The output follows the input order: the on point, the front point, then the crossing at 5 /
    // (5 + 5) = 0.5, where y = 1 + 0.5 * (2 - 1) = 1.5. The edge from the point behind back to the
    // on point adds no crossing, so three points remain.
    ASSERT_EQ(R_ClipMarkPolygon(in, 3, out, plane), 3);
    EXPECT_FLOAT_EQ(out[2][0], 0.0f);
    EXPECT_FLOAT_EQ(out[2][1], 1.5f);
    EXPECT_FLOAT_EQ(out[2][4], 0.5f);
    EXPECT_FLOAT_EQ(out[2][5], 0.5f);
}

TEST(MarksMaterialTest, RefusesDecalsNoMarksAndMissingSurfaceTypes)
{
    EnsureDvars();
    struct Case {
        Material surface;
        // The mark's type bits, held against the surface's. 0x2 shares a bit with 0x6 and passes,
        // 0x9 shares none and is refused, and 0 asks for no type. The first two cases use 0, so
        // their refusal cannot come from the types.
        uint32_t markTypes;
        bool allowed;
        const char *printed;
    } cases[] = {
        {MarksTest_Material("decal", 0, 0, MARK_DECAL_SORT_KEY), 0, false, "not allow marks. decal sortkey"},
        {MarksTest_Material("nomarks", MTL_GAMEFLAG_NO_MARKS), 0, false, "not allow marks. MTL_GAMEFLAG_NO_MARKS"},
        {MarksTest_Material("metal", 0, 0x6), 0x2, true, nullptr},
        {MarksTest_Material("metal", 0, 0x6), 0x0, true, nullptr},
        {MarksTest_Material("metal", 0, 0x6), 0x9, false, "surf type bits not matching (mark: 'mark')"},
    };
    const dvar_t *debugText = Dvar_FindVar("fx_marks_debug_text");
    // The dvar outlives this test, so its value is kept and put back after the loop.
    const bool saved = Dvar_GetBool(debugText);
    Dvar_SetBool(debugText, true);
    for (Case &c : cases) {
        Material mark = MarksTest_Material("mark", 0, c.markTypes);
        // A new capture for each case, so that a message of the case before cannot satisfy this
        // one.
        PrintCapture capture;
        EXPECT_EQ(R_MaterialAllowsMarks(&c.surface, &mark), c.allowed) << c.surface.info.name;
        if (c.printed)
            EXPECT_NE(capture.Text().find(c.printed), std::string::npos) << capture.Text();
        else
            EXPECT_EQ(capture.Text(), "");
    }
    Dvar_SetBool(debugText, saved);
    // Quiet without the debug text.
    PrintCapture capture;
    // The decal serves as both surface and mark and is still refused; only the message goes. The
    // dvar has its saved value again, so the silence depends on that value being off.
    EXPECT_FALSE(R_MaterialAllowsMarks(&cases[0].surface, &cases[0].surface));
    EXPECT_EQ(capture.Text(), "");
}

// ---- world brushes ----

TEST_F(MarksTest, ATriangleInsideTheBoxComesBackWhole)
{
    AddFloor(&m_surface);
    m_world.Finish();
    // The box spans -18 to 22 in x and y, well around the floor's 0 to 8, so no plane cuts the
    // triangle.
    const float origin[3] = {2, 2, 0};
    MarkBrushes(origin, 20.0f);
    ASSERT_EQ(m_batches.size(), 1u);
    const MarkBatch &b = m_batches[0];
    ASSERT_EQ(b.tris.size(), 1u);
    ASSERT_EQ(b.points.size(), 3u);
    // A polygon becomes a fan with its first point in the last index slot. The order 1, 2, 0 winds
    // the same way as 0, 1, 2.
    EXPECT_EQ(b.tris[0].indices[0], 1);
    EXPECT_EQ(b.tris[0].indices[1], 2);
    EXPECT_EQ(b.tris[0].indices[2], 0);
    EXPECT_EQ(b.tris[0].context.modelTypeAndSurf, MARK_MODEL_TYPE_WORLD_BRUSH);
    EXPECT_EQ(b.tris[0].context.lmapIndex, 31);
    EXPECT_EQ(b.tris[0].context.primaryLightIndex, 1);
    for (int i = 0; i < 3; ++i) {
        // Uncut positions must match exactly, while the lightmap coordinates and normals were
        // packed by AddTriangle and need a tolerance.
        EXPECT_EQ(b.points[i].xyz[0], m_world.verts[i].xyz[0]);
        EXPECT_EQ(b.points[i].xyz[1], m_world.verts[i].xyz[1]);
        EXPECT_NEAR(b.points[i].lmapCoord[0], 0.25f * float(i), 1e-4f);
        EXPECT_NEAR(b.points[i].normal[2], 1.0f, 1e-2f);
    }
    EXPECT_EQ(b.origin[0], 2.0f);
    EXPECT_EQ(b.texCoordAxis[0], 1.0f);
}

TEST_F(MarksTest, SixPlanesCutAHexagonAndItsRoomIsThreeTimesItsTriangles)
{
    // A large triangle in the plane x + y + z = 0: the box of radius 2 cuts a hexagon from it.
    const float a[3] = {-10, -10, 20}, b[3] = {-10, 20, -10}, c[3] = {20, -10, -10};
    // This order gives the normal (1, 1, 1), about 54.7 degrees from the mark's +z, which is still
    // within the 60 degrees a mark accepts.
    m_world.AddTriangle(a, b, c, &m_surface);
    m_world.Finish();
    const float origin[3] = {0, 0, 0};
    MarkBrushes(origin, 2.0f);
    ASSERT_EQ(m_batches.size(), 1u);
    // The corners are the six orders of (2, -2, 0), and a fan over six points has 6 - 2 = 4
    // triangles.
    ASSERT_EQ(m_batches[0].points.size(), 6u);
    EXPECT_EQ(m_batches[0].tris.size(), 4u);
    for (const FxMarkPoint &p : m_batches[0].points) {
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::fabs(p.xyz[k]), 2.0f + 0.5f);
        EXPECT_NEAR(p.xyz[0] + p.xyz[1] + p.xyz[2], 0.0f, 1e-4f);
    }
    // Six points want 3 x 4 = 12 triangle slots: 11 are too few.
    for (const auto &[slots, expected] : {std::pair{11, 0u}, std::pair{12, 1u}}) {
        MarkInfo info;
        Begin(&info, MARK_FRAGMENTS_AGAINST_BRUSHES, origin, 2.0f);
        PrintCapture capture;
        Search(&info, slots, 765);
        EXPECT_EQ(m_batches.size(), expected) << slots;
        // Both sides are truth values: with 11 slots the message must appear, and with 12 it must
        // be absent.
        EXPECT_EQ(capture.Text().find("R_MarkFragments: Too many triangles to mark, max 11 radius 2.00 at 0.00 0.00 "
                                      "0.00") != std::string::npos,
                  expected == 0)
            << capture.Text();
    }
}

TEST_F(MarksTest, AnyTriangleOfTheBoxGivesAtMostNinePoints)
{
    // Triangles through the box at many slants: never more than 3 + 6 points, 7 triangles.
    for (int i = 0; i < 24; ++i) {
        // Over the 24 steps the angle runs from 0 to 5.98, almost a full turn, and the corners lie
        // about 120 degrees apart, far outside the box of radius 3.
        const float t = 0.26f * float(i);
        const float a[3] = {30.0f * std::cos(t), 30.0f * std::sin(t), -1.0f - 0.1f * float(i)};
        const float b[3] = {30.0f * std::cos(t + 2.1f), 30.0f * std::sin(t + 2.1f), 1.3f};
        const float c[3] = {30.0f * std::cos(t + 4.2f), 30.0f * std::sin(t + 4.2f), 0.2f * float(i) - 2.0f};
        // Both windings: whichever faces the mark is cut.
        m_world.AddTriangle(a, b, c, &m_surface);
        m_world.AddTriangle(c, b, a, &m_surface);
    }
    m_world.Finish();
    const float origin[3] = {0.3f, -0.2f, 0.1f};
    MarkBrushes(origin, 3.0f);
    ASSERT_EQ(m_batches.size(), 1u);
    std::vector<int> pointsOf;
    const MarkBatch &b = m_batches[0];
    EXPECT_GT(b.tris.size(), 0u);
    // Walks the batch one polygon at a time. The inner loop first compares triangle i with itself,
    // so j always moves past i and the walk ends.
    for (size_t i = 0; i < b.tris.size();) {
        // One polygon's fan shares its base point.
        const int base = b.tris[i].indices[2];
        size_t j = i;
        while (j < b.tris.size() && b.tris[j].indices[2] == base)
            ++j;
        // A plane adds at most one point to a convex polygon, so six planes make 3 + 6 = 9 points
        // at most, a fan of 7 triangles.
        EXPECT_LE(j - i, 7u);
        EXPECT_LE(int(j - i) + 2, 9);
        i = j;
    }
}

TEST_F(MarksTest, TrianglesTurnedPastSixtyDegreesOrBackwardsAreSkipped)
{
    // n = (A - B) x (C - B) = (q, 0, 1) against the mark's +z: q = sqrt(3) is exactly 60 degrees.
    struct Case {
        // The cosine to +z is 1 / sqrt(1 + q * q): 0.5 for sqrt(3), which is still cut, and about
        // 0.486 for 1.8, which is not.
        float q;
        float cz;
        bool cut;
    } cases[] = {
        {std::sqrt(3.0f), 1.0f, true},
        {1.8f, 1.0f, false},
        {0.0f, -1.0f, false}, // seen from behind
    };
    for (const Case &c : cases) {
        // A separate world for each case holds just that triangle. Finish makes it the renderer's
        // world, and its destructor lets go of it before the next case.
        MarksTestWorld world;
        const float a[3] = {0, 1, 0}, b[3] = {0, 0, 0}, third[3] = {-c.cz, 0, c.q * c.cz};
        const float q3[3] = {-1, 0, c.q};
        world.AddTriangle(a, b, c.cz > 0 ? q3 : third, &m_surface);
        world.Finish();
        // The box of radius 5 takes in all these triangles, so an empty result comes from the
        // facing and not from a miss.
        const float origin[3] = {0, 0.3f, 0.3f};
        MarkBrushes(origin, 5.0f);
        EXPECT_EQ(m_batches.size(), c.cut ? 1u : 0u) << c.q;
    }
}

TEST_F(MarksTest, MarksNeverMixLitAndUnlitSurfacesNorRefusedMaterials)
{
    Material noMarks = MarksTest_Material("nomarks", MTL_GAMEFLAG_NO_MARKS);
    Material decal = MarksTest_Material("decal", 0, 0, MARK_DECAL_SORT_KEY);
    AddFloor(&m_surface, 31, 0);   // unlit, no probe
    AddFloor(&m_surface, 2, 0);    // lightmapped
    AddFloor(&m_surface, 31, 5);   // probe
    AddFloor(&m_surface, 2, 5);    // both
    // These two have no lightmap or probe, like the first floor, so the plain mark would take them
    // too if their materials did not refuse it.
    AddFloor(&noMarks, 31, 0);
    AddFloor(&decal, 31, 0);
    m_world.Finish();
    struct Case {
        uint32_t gameFlags;
        int lmap;
        int probe;
    } cases[] = {{0, 31, 0}, {MTL_GAMEFLAG_LIGHTMAP_MARK, 2, 0}, {MTL_GAMEFLAG_REFLECTION_MARK, 31, 5},
                 {MTL_GAMEFLAG_LIGHTMAP_MARK | MTL_GAMEFLAG_REFLECTION_MARK, 2, 5}};
    const float origin[3] = {2, 2, 0};
    for (const Case &c : cases) {
        // The two flags must agree with the surface both ways: a plain mark skips lit floors, and
        // a lightmap mark skips the floor that has a probe as well. Lightmap 31 and probe 0 mean
        // none.
        Material mark = MarksTest_Material("mark", c.gameFlags);
        MarkBrushes(origin, 20.0f, &mark);
        ASSERT_EQ(m_batches.size(), 1u);
        ASSERT_EQ(m_batches[0].tris.size(), 1u) << "one surface of the six takes the mark " << c.gameFlags;
        EXPECT_EQ(m_batches[0].tris[0].context.lmapIndex, c.lmap);
        EXPECT_EQ(m_batches[0].tris[0].context.reflectionProbeIndex, c.probe);
    }
}

TEST_F(MarksTest, BrushEntityFragmentsComeInEntitySpace)
{
    AddFloor(&m_surface);
    // The entity's own triangle, in its space at z = 0 around its origin.
    const float a[3] = {2, -2, 0}, b[3] = {-2, -2, 0}, c[3] = {-2, 2, 0};
    const int first = m_world.AddTriangle(a, b, c, &m_surface);
    // The first brush model ends the world's own surfaces, leaving only the floor to the world.
    // The index returned is right once Finish has put the world model in slot 0.
    const int model = m_world.AddBrushModel(first, 1);
    m_world.Finish();
    // The entity stands at (100, 0, 50), turned 90 degrees about z.
    cpose_t pose{};
    Vec3Set(pose.origin, 100.0f, 0.0f, 50.0f);
    Vec3Set(pose.angles, 0.0f, 90.0f, 0.0f);
    MarkInfo info;
    // The offset from the entity is (0.5, 1, 0). Turned by 90 degrees, the entity's x axis is
    // world +y and its y axis world -x, which gives (1, -0.5, 0) in its space.
    const float origin[3] = {100.5f, 1.0f, 50.0f};
    Begin(&info, MARK_FRAGMENTS_AGAINST_BRUSHES, origin, 4.0f);
    EXPECT_TRUE(R_MarkFragments_AddBModel(&info, &m_world.models[model], &pose, 77));
    Search(&info);
    ASSERT_EQ(m_batches.size(), 1u) << "the world floor is out of reach, the entity's batch comes alone";
    const MarkBatch &batch = m_batches[0];
    EXPECT_EQ(batch.tris[0].context.modelTypeAndSurf, MARK_MODEL_TYPE_ENT_BRUSH);
    EXPECT_EQ(batch.tris[0].context.modelIndex, 77);
    // World (100.5, 1) is entity (1, -0.5); the world x axis is the entity's -y.
    EXPECT_NEAR(batch.origin[0], 1.0f, 1e-4f);
    EXPECT_NEAR(batch.origin[1], -0.5f, 1e-4f);
    EXPECT_NEAR(batch.texCoordAxis[1], -1.0f, 1e-4f);
    for (const FxMarkPoint &p : batch.points) {
        // In world space x would be near 100, so this fails if the points are not given relative
        // to the entity.
        EXPECT_LE(std::fabs(p.xyz[0]), 2.0f + 1e-4f) << "entity space";
        EXPECT_EQ(p.xyz[2], 0.0f);
    }
    // A full list refuses the 33rd entity.
    for (int i = 1; i < MARK_MAX_BRUSH_MODELS; ++i)
        EXPECT_TRUE(R_MarkFragments_AddBModel(&info, &m_world.models[model], &pose, i));
    // Entity 77 still holds its slot after the search, and the loop, starting at 1, has filled the
    // rest.
    EXPECT_FALSE(R_MarkFragments_AddBModel(&info, &m_world.models[model], &pose, 99));
}

TEST_F(MarksTest, RequestsOfNoFiniteBoxOrMaterialFindNothing)
{
    AddFloor(&m_surface);
    m_world.Finish();
    const float nan = std::nanf("");
    struct Case {
        float origin[3];
        float radius;
        bool material;
    } cases[] = {{{2, 2, nan}, 4.0f, true}, {{2, 2, 0}, INFINITY, true}, {{2, 2, 0}, -1.0f, true},
                 {{2, 2, 0}, 4.0f, false}};
    for (const Case &c : cases) {
        for (int against : {MARK_FRAGMENTS_AGAINST_BRUSHES, MARK_FRAGMENTS_AGAINST_MODELS}) {
            MarkInfo info;
            const float extra[3] = {};
            // Called directly because the Begin helper would replace a null material with m_mark.
            // Search clears the old batches first, so an empty list speaks for this request alone.
            R_MarkFragments_Begin(&info, against, c.origin, kUp, c.radius, extra, c.material ? &m_mark : nullptr);
            Search(&info);
            EXPECT_TRUE(m_batches.empty());
        }
    }
}

// ---- box queries ----

bool AnySurface(int, const void *)
{
    return true;
}

// Takes surfaces 0, 2 and 4 of six, so a list filled through it differs in length from one filled
// through AnySurface.
bool EvenSurface(int index, const void *)
{
    return index % 2 == 0;
}

bool NoSurface(int, const void *)
{
    return false;
}

TEST_F(MarksTest, BoxQueriesCountTouchingBoundsAndListEachOnce)
{
    // Surface bounds x 0..8, y 0..8, z 0; both cells' trees list it, and the static model.
    AddFloor(&m_surface);
    const float smodelOrigin[3] = {0, 0, 0};
    m_world.AddStaticModel(nullptr, smodelOrigin, 4.0f);
    m_world.Finish();
    // Touching counts as overlap, and bounds decide, not shape: (8, 8) is a corner of the floor's
    // bounds but lies off the triangle, whose long edge is x + y = 8. In the first case both cells
    // list the same items, so a count of 1 shows that repeats are dropped.
    struct Case {
        float mins[3];
        float maxs[3];
        int surfaces;
        int smodels;
    } cases[] = {
        {{-5, -5, -5}, {5, 5, 5}, 1, 1},         // straddles both cells
        {{8, 8, 0}, {9, 9, 1}, 1, 0},            // touches the surface's corner
        {{8.001f, 0, 0}, {9, 1, 1}, 0, 0},       // just past it
        {{4, -9, -9}, {5, -4, -4}, 0, 1},        // touches the model's corner
    };
    for (const Case &c : cases) {
        GfxSurface *list[4];
        GfxSurface **lists[1] = {list};
        const R_BoxSurfacesFilter filter[1] = {AnySurface};
        // Starts at -1 so that a query that leaves the count unwritten fails even where 0 is
        // expected.
        int count = -1;
        R_BoxSurfaces(c.mins, c.maxs, filter, nullptr, lists, 4, &count, 1);
        EXPECT_EQ(count, c.surfaces) << c.mins[0];
        uint16_t smodels[4];
        EXPECT_EQ(R_BoxStaticModels(c.mins, c.maxs, nullptr, smodels, 4), c.smodels) << c.mins[0];
        // No planes: the plain query's answer.
        EXPECT_EQ(R_BoxSurfacesInPlanes(c.mins, c.maxs, nullptr, 0, AnySurface, list, 4), c.surfaces);
        EXPECT_EQ(R_BoxStaticModelsInPlanes(c.mins, c.maxs, nullptr, 0, nullptr, smodels, 4), c.smodels);
    }
    // A plane whose positive side holds the whole box drops it.
    const float mins[3] = {-5, -5, -5}, maxs[3] = {5, 5, 5};
    // For z from -5 to 5, the first plane gives -z - 10, from -15 to -5, and keeps the box. The
    // second gives z + 10, from 5 to 15, wholly positive, and drops it.
    const float above[1][4] = {{0.0f, 0.0f, -1.0f, -10.0f}}, below[1][4] = {{0.0f, 0.0f, 1.0f, 10.0f}};
    GfxSurface *list[4];
    uint16_t smodels[4];
    EXPECT_EQ(R_BoxSurfacesInPlanes(mins, maxs, above, 1, AnySurface, list, 4), 1);
    EXPECT_EQ(R_BoxSurfacesInPlanes(mins, maxs, below, 1, AnySurface, list, 4), 0);
    EXPECT_EQ(R_BoxStaticModelsInPlanes(mins, maxs, below, 1, nullptr, smodels, 4), 0);
}

TEST_F(MarksTest, TwoListsFillIndependentlyAndStopWhenEitherIsFull)
{
    for (int i = 0; i < 6; ++i)
        AddFloor(&m_surface);
    m_world.Finish();
    const float mins[3] = {-1, -1, -1}, maxs[3] = {1, 1, 1};
    // With room for 4, the first list is full after surfaces 0 to 3. The second has taken 0 and 2
    // by then and never gets surface 4, hence 4 and 2.
    struct Case {
        R_BoxSurfacesFilter second;
        int size;
        int counts[2];
    } cases[] = {{EvenSurface, 8, {6, 3}}, {NoSurface, 8, {6, 0}}, {EvenSurface, 4, {4, 2}}};
    for (const Case &c : cases) {
        GfxSurface *a[8], *b[8];
        GfxSurface **lists[2] = {a, b};
        const R_BoxSurfacesFilter filters[2] = {AnySurface, c.second};
        int counts[2] = {-1, -1};
        R_BoxSurfaces(mins, maxs, filters, nullptr, lists, c.size, counts, 2);
        EXPECT_EQ(counts[0], c.counts[0]);
        EXPECT_EQ(counts[1], c.counts[1]);
    }
}

TEST_F(MarksTest, QueriesOfAWorldOfTooManyCellsFindNothing)
{
    AddFloor(&m_surface);
    m_world.Finish();
    // Set after Finish, which would put the count back to 2.
    m_world.world.dpvsPlanes.cellCount = 257;
    // A node that names a plane holds the plane's index plus the cell count plus 1: 3 for two
    // cells, 258 for 257. Both numbers must change together for the root to keep naming plane 0.
    m_world.nodes[0] = 258;
    const float mins[3] = {-5, -5, -5}, maxs[3] = {5, 5, 5};
    uint16_t smodels[4];
    EXPECT_EQ(R_BoxStaticModels(mins, maxs, nullptr, smodels, 4), 0);
}

} // namespace
