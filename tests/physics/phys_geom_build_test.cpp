// Geometries built from models, characters and the user boxes, as the permanent builder lists them.
#include <gtest/gtest.h>

#include <vector>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_entity_record.h"
#include "physics/phys_geom_build.h"
#include "qcommon/cm_local.h"
#include "support/phys_game_world.h"
#include "support/phys_geom_ids_reset.h"
#include "xanim/xmodel.h"

namespace {

// Hands models, character boxes, entity states and loose boxes to the geometry builders and checks
// what comes out. Created shapes go through builder onto list, where a test reads type, contents
// and support points from m_head; user boxes are found by query instead, and the last tests call
// the slope widening and the pair cache directly. A test that builds twice empties the list in
// between, so that m_head is the shape just made.
class GeomBuildTest : public testing::Test {
protected:
    PhysGameWorld world;
    gjk_geom_list list = {nullptr, 0};
    create_gjk_geom_collision_visitor builder{&list};

    void SetUp() override
    {
        world.Start();
        GjkIdsTest_SetNext(1);
    }
    void TearDown() override
    {
        // User boxes are added without naming a container, so clearing the list alone would leave
        // them for the next test's query. The list is emptied while the world its geometries were
        // made in still runs.
        gjk_user_obbs_clear();
        gjk_geom_list_clear(&list);
        GjkIdsTest_SetNext(1);
        world.Stop();
    }

    // Keeps the maps pointer as given, so the caller's pieces and arrays must live as long as the
    // model. The count is narrowed to a byte, which limits mapCount to 255.
    XModel Model(const vec3_t mins, const vec3_t maxs, CollmapGeomList **maps, int mapCount)
    {
        XModel model = {};
        model.name = "test_model";
        Vec3Copy(mins, model.mins);
        Vec3Copy(maxs, model.maxs);
        model.collmaps = maps;
        model.collmapCount = static_cast<uint8_t>(mapCount);
        return model;
    }
};

// Only the support point straight down is compared, since the bottom is what varies: with 15 the
// box is 72 - 15 = 57 high instead of 72.
TEST_F(GeomBuildTest, ACharacterBecomesAPolygonalCylinderOfItsBox)
{
    // A player with the default bounds, and the same with the raised bottom of the client side.
    const float bottoms[] = {0.0f, 15.0f};
    for (float bottom : bottoms) {
        gjk_geom_list_clear(&list);
        const vec3_t mins = {-15.0f, -15.0f, bottom};
        const vec3_t maxs = {15.0f, 15.0f, 72.0f};
        gjk_character_create(mins, maxs, 0x2000000, &builder);
        ASSERT_EQ(list.get_geom_count(), 1);
        const gjk_base_t *geom = list.m_head;
        EXPECT_EQ(geom->get_geom_type(), GJK_GEOM_POLYGON_CYLINDER);
        EXPECT_EQ(geom->stype, GJK_SURFACE_TYPE_CHARACTER);
        EXPECT_EQ(geom->get_contents(), 0x2000000u);
        gjk_polygon_cylinder_t expected;
        gjk_polygon_cylinder_setup(mins, maxs, GJK_CHARACTER_MARGIN, &expected);
        vec3_t down = {0.0f, 0.0f, -1.0f}, got, want;
        geom->support_point(down, got);
        expected.support_point(down, want);
        EXPECT_FLOAT_EQ(got[2], want[2]) << bottom;
    }
}

// A client character: a solid of 0 takes the default box (-15, -15, 0)..(15, 15, 72), a packed
// solid its box widened by 1; the raised bottom lifts either 15 units. Without a model instance
// its contents are every bit.
TEST_F(GeomBuildTest, AClientCharacterIsACylinderOfItsSolidBoxOrTheDefaultRaisedWhenAsked)
{
    // The packed value has 16 in its low byte, 2 in the next and 103 above them: 16 gives sides at
    // -16 and 16, 2 the bottom at -1, 103 the top at 71. Raising adds 15 to the bottom alone, -1 +
    // 15 = 14.
    struct Case {
        uint32_t solid;
        bool raised;
        vec3_t mins, maxs;
    } cases[] = {
        {0u, true, {-15, -15, 15}, {15, 15, 72}},
        {0u, false, {-15, -15, 0}, {15, 15, 72}},
        {16u | 2u << 8 | 103u << 16, false, {-16, -16, -1}, {16, 16, 71}},
        {16u | 2u << 8 | 103u << 16, true, {-16, -16, 14}, {16, 16, 71}},
    };
    for (const Case &c : cases) {
        gjk_geom_list_clear(&list);
        centity_t cent = {};
        cent.nextState.number = 12;
        cent.nextState.eType = ET_PLAYER;
        cent.nextState.solid = static_cast<int32_t>(c.solid);
        gjk_centity_create(0, &cent, &builder, -1, false, c.raised);
        ASSERT_EQ(list.get_geom_count(), 1) << c.solid;
        const gjk_base_t *geom = list.m_head;
        EXPECT_EQ(geom->get_geom_type(), GJK_GEOM_POLYGON_CYLINDER);
        EXPECT_EQ(geom->stype, GJK_SURFACE_TYPE_CHARACTER);
        EXPECT_EQ(geom->get_contents(), 0xFFFFFFFFu);
        gjk_polygon_cylinder_t expected;
        gjk_polygon_cylinder_setup(c.mins, c.maxs, GJK_CHARACTER_MARGIN, &expected);
        const vec3_t dirs[] = {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
        for (const vec3_t &dir : dirs) {
            vec3_t got, want;
            geom->support_point(dir, got);
            expected.support_point(dir, want);
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(got[k], want[k]) << c.solid << " raised " << c.raised << " axis " << k;
        }
    }
}

TEST_F(GeomBuildTest, AModelWithoutWantedPiecesFallsBackToItsBoundsOrTheFiveUnitBox)
{
    CollisionBrush water = {};
    water.contents = 0x20;
    CollmapGeom piece = {};
    piece.brush = &water;
    CollmapGeomList map = {1, &piece, 0};
    CollmapGeomList *maps[] = {&map};

    const vec3_t mins = {-4.0f, -2.0f, 0.0f}, maxs = {4.0f, 2.0f, 10.0f};
    XModel model = Model(mins, maxs, maps, 1);
    // The piece's brush has contents 0x20 and the wanted mask is 0x1; 0x20 & 0x1 is 0, so no piece
    // is taken and the fallback flag, true here, lets the model's bounds stand in.
    create_gjk_geom(&model, &builder, -1, 0x1, true, 0x1, nullptr);
    ASSERT_EQ(list.get_geom_count(), 1);
    // The bounds are computed on demand, so this call has to come before get_aabb_min or
    // get_aabb_max.
    list.m_head->update_local_aabb();
    EXPECT_EQ(list.m_head->get_geom_type(), GJK_GEOM_AABB);
    EXPECT_FLOAT_EQ(list.m_head->get_aabb_max().z, 10.0f);
    EXPECT_EQ(list.m_head->stype, GJK_SURFACE_TYPE_DEFAULT);

    gjk_geom_list_clear(&list);
    // Top and bottom both at 0 leave the bounds without volume. The -5 expected for x, where the
    // model says -4, shows that the bounds are replaced whole, not just thickened in z.
    const vec3_t flatMaxs = {4.0f, 2.0f, 0.0f};
    XModel flat = Model(mins, flatMaxs, nullptr, 0);
    create_gjk_geom(&flat, &builder, -1, 0x1, true, 0x1, nullptr);
    ASSERT_EQ(list.get_geom_count(), 1);
    list.m_head->update_local_aabb();
    EXPECT_FLOAT_EQ(list.m_head->get_aabb_min().x, -5.0f);
    EXPECT_FLOAT_EQ(list.m_head->get_aabb_max().z, 5.0f);

    // Without the fallback nothing is made.
    gjk_geom_list_clear(&list);
    create_gjk_geom(&flat, &builder, -1, 0x1, false, 0x1, nullptr);
    EXPECT_EQ(list.get_geom_count(), 0);
}

TEST_F(GeomBuildTest, BoxPiecesAreAxialWithoutOrientationAndCylindersTakeTheirAxes)
{
    // Zeroed pieces have an all-zero axis, which marks pieces[0] as having no orientation: it
    // becomes an axial box, while the same half lengths with a quarter turn in pieces[1] become an
    // oriented one.
    CollmapGeom pieces[3] = {};
    pieces[0].type = 1;
    Vec3Set(pieces[0].halfLengths, 1.0f, 2.0f, 3.0f);
    pieces[1].type = 1;
    Vec3Set(pieces[1].halfLengths, 1.0f, 2.0f, 3.0f);
    Vec3Set(pieces[1].axis[0], 0.0f, 1.0f, 0.0f);
    Vec3Set(pieces[1].axis[1], -1.0f, 0.0f, 0.0f);
    Vec3Set(pieces[1].axis[2], 0.0f, 0.0f, 1.0f);
    pieces[2].type = 2;
    Vec3Set(pieces[2].halfLengths, 4.0f, 1.0f, 0.0f);
    Vec3Set(pieces[2].axis[0], 0.0f, 0.0f, 1.0f);
    Vec3Set(pieces[2].axis[1], 1.0f, 0.0f, 0.0f);
    Vec3Set(pieces[2].axis[2], 0.0f, 1.0f, 0.0f);
    CollmapGeomList map = {3, pieces, 0};
    CollmapGeomList *maps[] = {&map};
    const vec3_t mins = {-1.0f, -1.0f, -1.0f}, maxs = {1.0f, 1.0f, 1.0f};
    XModel model = Model(mins, maxs, maps, 1);
    // A mask of -1 wants every piece. These have no brush to take contents from, so they carry the
    // 0x4 passed in.
    create_gjk_geom(&model, &builder, -1, -1, true, 0x4, nullptr);
    ASSERT_EQ(list.get_geom_count(), 3);
    std::vector<int> types;
    for (const gjk_base_t *geom = list.m_head; geom; geom = geom->m_next) {
        types.push_back(geom->get_geom_type());
        EXPECT_EQ(geom->get_contents(), 0x4u);
    }
    // Newest first.
    EXPECT_EQ(types, (std::vector<int>{GJK_GEOM_CYLINDER, GJK_GEOM_OBB, GJK_GEOM_AABB}));
}

TEST_F(GeomBuildTest, UserBoxesAreFoundBySweptBoxAndAQueryNeverExceedsItsMaximum)
{
    const vec3_t axis[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    const vec3_t dims = {1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 200; ++i) {
        // Twenty places 4 units apart, from x = 0 to 76, hold ten boxes each.
        const vec3_t position = {static_cast<float>(i % 20) * 4.0f, 0.0f, 0.0f};
        gjk_user_obb_add(axis, position, dims);
    }
    gjk_user_obb_query_t query = {{-2.0f, -2.0f, -2.0f}, {80.0f, 2.0f, 2.0f}, {0.0f, 0.0f, 0.0f}};
    gjk_base_t *found[256];
    EXPECT_EQ(gjk_user_obbs_query(&query, found, 128), 128);
    EXPECT_EQ(gjk_user_obbs_query(&query, found, 256), 200);

    // A sweep that passes above every box finds none; one that comes down onto the first row does.
    gjk_user_obb_query_t above = {{-2.0f, -2.0f, 10.0f}, {2.0f, 2.0f, 12.0f}, {0.0f, 0.0f, 0.0f}};
    EXPECT_EQ(gjk_user_obbs_query(&above, found, 256), 0);
    // The sweep stretches the query down from 10 to 0, into the boxes. Its x range ends at 2, and
    // the boxes centred on x = 4 start no lower than 3, so just the ten at x = 0 are found.
    Vec3Set(above.sweep, 0.0f, 0.0f, -10.0f);
    EXPECT_EQ(gjk_user_obbs_query(&above, found, 256), 10);

    gjk_user_obbs_clear();
    EXPECT_EQ(gjk_user_obbs_query(&query, found, 256), 0);
}

} // namespace

#include "zk/physics/include/collision/phys_gjk_cache.h"

namespace {

TEST_F(GeomBuildTest, SlopeWideningScalesTheSkinnedBoxByTheCornerFactor)
{
    vec3_t mins = {-15.0f, -15.0f, 0.0f}, maxs = {15.0f, 15.0f, 72.0f};
    gjk_expand_bounds_for_slope(mins, maxs);
    // The 0.125 is added before scaling: 15.125 * 1.0352762 is about 15.6586, while scaling first
    // would give 15.6541, outside the tolerance. Scaling is about the origin, not the box centre,
    // so the bottom moves by 0.13 and the top by 2.67.
    EXPECT_NEAR(maxs[0], 15.125f * 1.0352762f, 1e-4f);
    EXPECT_NEAR(mins[2], -0.125f * 1.0352762f, 1e-4f);
    EXPECT_NEAR(maxs[2], 72.125f * 1.0352762f, 1e-4f);
}

TEST_F(GeomBuildTest, AGeometryPairFindsOneEntryInEitherOrder)
{
    const vec3_t half = {1.0f, 1.0f, 1.0f}, origin = {0.0f, 0.0f, 0.0f};
    gjk_base_t *a = gjk_aabb_create(origin, half, 0, &builder);
    gjk_base_t *b = gjk_aabb_create(origin, half, 0, &builder);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(gjk_cache_find_pair(nullptr, a, b), nullptr);
    phys_gjk_cache_system cache;
    phys_gjk_cache_info records[4];
    phys_gjk_cache_use_block(&cache, records, 4);
    gjk_ci *forward = gjk_cache_find_pair(&cache, a, b);
    ASSERT_NE(forward, nullptr);
    // Both orders share one record, so the reversed flag shows on forward itself and is checked
    // after the swapped lookup.
    EXPECT_EQ(gjk_cache_find_pair(&cache, b, a), forward);
    EXPECT_TRUE(forward->m_flags & phys_gjk_cache_info::FLAG_REVERSED);
    EXPECT_EQ(cache.get_count(), 1);
    phys_gjk_cache_destroy(&cache);
}

} // namespace
