// The collision geometries as the physics objects get them: made through the permanent builder
// onto a list with ids, their support, bounds and contact candidates, and freed by type.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "physics/phys_colgeom_visitor.h"
#include "physics/phys_gjk_geoms.h"
#include "qcommon/cm_local.h"
#include "support/phys_game_world.h"
#include "support/phys_geom_ids_reset.h"
#include "zk/physics/include/collision/phys_contact_manifold.h"

namespace {

// Builds collision shapes from hand-picked sizes and compares their answers with numbers that can
// be worked out on paper. The create functions return a geometry, push_geom links it at the head
// of list, and the tests then ask it for support points with their vertex ids, world bounds,
// packed simplex records or contact points. Clearing the list frees what was pushed, so it has to
// happen before the world stops. The partition test also points the global collision map at local
// arrays and must put the old pointers back.
class GeomShapesTest : public testing::Test {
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
        gjk_geom_list_clear(&list);
        GjkIdsTest_SetNext(1);
        world.Stop();
    }
};

phys_transform Identity()
{
    phys_transform xf;
    xf.m_axes = phys_mat33_identity();
    xf.m_origin = {0.0f, 0.0f, 0.0f};
    return xf;
}

// Some shapes keep floats in the 32-bit words of a vertex id. The bits are reinterpreted, not
// converted: 1.0f is stored as 0x3F800000, which a plain cast would read as 1065353216.
float IdFloat(const phys_gjk_vertex_id &id, int k)
{
    return std::bit_cast<float>(id.m_id[k]);
}

// A temporary allocator over a fixed buffer, as the physics step's transient memory is.
class TempVisitor : public gjk_collision_visitor {
public:
    // Hands out successive pieces of m_buffer, each size rounded up to 16: a request for 20 moves
    // m_used by (20 + 15) & ~15 = 32. As the buffer starts on a 16-byte boundary, each result does
    // too. Nothing is given back, so one visitor's requests must add up to at most 1024.
    void *alloc(uint32_t size, uint32_t, bool) override
    {
        void *p = m_buffer + m_used;
        m_used += (size + 15u) & ~15u;
        return p;
    }
    // This answer gets a geometry marked FLAG_TEMP_ALLOCATION, the mark by which destroy_gjk_geom
    // knows to leave it alone.
    bool is_temp_allocator() override { return true; }
    void get_query_bounds(phys_vec3 *, phys_vec3 *) override {}
    bool begin_geom(const void *) override { return true; }
    void add_geom(gjk_base_t *) override {}
    bool test_bounds(const phys_vec3 &, const phys_vec3 &, const void *) override { return true; }
    void push_geom(gjk_base_t *geom) override { add_geom(geom); }

private:
    alignas(16) unsigned char m_buffer[1024];
    uint32_t m_used = 0;
};

} // namespace

TEST_F(GeomShapesTest, ABoxAlongNoDirectionGivesItsPlusCornerAndTheBuilderListsItWithTheFirstId)
{
    const vec3_t c = {1.0f, 2.0f, 3.0f};
    const vec3_t h = {4.0f, 5.0f, 6.0f};
    gjk_aabb_t *box = gjk_aabb_create(c, h, 3, &builder);
    ASSERT_NE(box, nullptr);
    builder.push_geom(box);
    EXPECT_EQ(list.get_geom_count(), 1);
    EXPECT_EQ(list.m_head, box);
    EXPECT_TRUE(box->get_flag(gjk_base_t::FLAG_GEOM_ID_VALID));
    EXPECT_EQ(box->get_unique_id(), 1u);
    EXPECT_EQ(box->stype, 3);

    phys_vec3 vert;
    phys_gjk_vertex_id id;
    // A zero component counts as plus, so the corner is 1 + 4, 2 + 5, 3 + 6. The id holds the
    // three chosen signs as floats rather than a corner number.
    box->support({0.0f, 0.0f, 0.0f}, &vert, &id);
    EXPECT_EQ(vert.x, 5.0f);
    EXPECT_EQ(vert.y, 7.0f);
    EXPECT_EQ(vert.z, 9.0f);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(IdFloat(id, k), 1.0f);
    box->support({-1.0f, 1.0f, -1.0f}, &vert, &id);
    phys_vec3 again;
    phys_gjk_vertex_id copied;
    // The signs in the id are enough to rebuild the corner without the direction: minus on x gives
    // 1 - 4 = -3 and minus on z gives 3 - 6 = -3.
    box->recompute_verts(&id, 1, &again, &copied);
    EXPECT_EQ(again.x, -3.0f);
    EXPECT_EQ(again.z, -3.0f);
    EXPECT_EQ(copied.m_id[0], id.m_id[0]);

    // Turned a quarter about z, the box's x extent becomes its y extent.
    phys_transform xf = Identity();
    xf.m_axes = {phys_vec3(0.0f, 1.0f, 0.0f), phys_vec3(-1.0f, 0.0f, 0.0f), phys_vec3(0.0f, 0.0f, 1.0f)};
    phys_vec3 lo, hi;
    box->world_box(xf, &lo, &hi);
    EXPECT_FLOAT_EQ(hi.x - lo.x, 10.0f);
    EXPECT_FLOAT_EQ(hi.y - lo.y, 8.0f);

    box->update_local_aabb();
    box->m_aabb_max = {0.0f, 0.0f, 0.0f};
    box->update_local_aabb(); // computed once: the value stays as it is
    EXPECT_EQ(box->get_aabb_max().x, 0.0f);
    EXPECT_EQ(box->get_aabb_min().x, -3.0f);
}

TEST_F(GeomShapesTest, AnAxialBrushBecomesABoxAndABrushWithSidesKeepsItsVertices)
{
    CollisionBrush axial = {};
    Vec3Set(axial.mins, 0.0f, 0.0f, 0.0f);
    Vec3Set(axial.maxs, 8.0f, 8.0f, 8.0f);
    axial.contents = 1;
    // With no sides of its own, the brush is fully described by mins and maxs, so a box is enough.
    // The geometry still points back at the brush and takes its contents.
    gjk_base_t *box = gjk_brush_create(&axial, 2, &builder);
    ASSERT_NE(box, nullptr);
    builder.push_geom(box);
    EXPECT_EQ(box->get_geom_type(), GJK_GEOM_AABB);
    EXPECT_EQ(box->get_brush(), &axial);
    EXPECT_EQ(box->get_contents(), 1u);

    vec3_t verts[3] = {{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 2.0f}};
    CollisionPlane plane = {};
    CollisionBrushSide side = {&plane, 1, 0};
    CollisionBrush sided = axial;
    sided.numsides = 1;
    sided.sides = &side;
    sided.numverts = 3;
    sided.verts = verts;
    sided.contents = 0x10;
    gjk_base_t *brush = gjk_brush_create_geom(&sided, 2, &builder);
    ASSERT_NE(brush, nullptr);
    builder.push_geom(brush);
    EXPECT_EQ(brush->get_geom_type(), GJK_GEOM_BRUSH);
    EXPECT_EQ(brush->get_contents(), 0x10u);
    EXPECT_EQ(brush->get_unique_id(), 2u);
    // Vertices 1 and 2 tie along +x: the lower number wins.
    phys_vec3 vert;
    phys_gjk_vertex_id id;
    brush->support({1.0f, 0.0f, 0.0f}, &vert, &id);
    EXPECT_EQ(id.m_id[0], 1u);
    EXPECT_EQ(list.get_geom_count(), 2);
    EXPECT_EQ(list.m_head, brush);
}

TEST_F(GeomShapesTest, TheBuilderNeverAllocatesAndFreeingATemporaryGeometryIsRefused)
{
    EngineAssertCapture asserts;
    EXPECT_EQ(builder.alloc(16, 16, false), nullptr);
    EXPECT_TRUE(asserts.Saw("(0)"));
    asserts.Clear();

    TempVisitor temp;
    const vec3_t mins = {-1.0f, -1.0f, -1.0f};
    const vec3_t maxs = {1.0f, 1.0f, 1.0f};
    gjk_aabb_t *box = gjk_aabb_create_from_bounds(mins, maxs, 0, &temp);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->get_flag(gjk_base_t::FLAG_TEMP_ALLOCATION));
    EXPECT_FALSE(box->get_flag(gjk_base_t::FLAG_GEOM_ID_VALID));
    // The box lives inside temp's own buffer, which the permanent free must not receive. The half
    // extent, (1 - -1) / 2 = 1, still being there shows that nothing was torn down.
    destroy_gjk_geom(box);
    EXPECT_TRUE(asserts.Saw("!geom->get_flag(gjk_base_t::FLAG_TEMP_ALLOCATION)"));
    EXPECT_EQ(box->m_half_extents.x, 1.0f); // left alone
}

TEST_F(GeomShapesTest, EveryShapeIsFreedByItsTypeAndTheListEndsEmpty)
{
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    const vec3_t half = {1.0f, 2.0f, 3.0f};
    const vec3_t axis[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    phys_transform xf;
    gjk_xform_from_axis(half, axis, &xf);
    EXPECT_EQ(xf.m_origin.z, 3.0f);
    EXPECT_EQ(xf.m_axes.y.y, 1.0f);
    const vec3_t mins = {-15.0f, -15.0f, 0.0f};
    const vec3_t maxs = {15.0f, 15.0f, 70.0f};
    gjk_base_t *made[] = {gjk_obb_create(&xf, half, 0, &builder), gjk_capsule_create(origin, 2.0f, 5.0f, 2, 0, &builder),
                          gjk_cylinder_create_from_axis(axis, origin, 2.0f, 5.0f, 0, &builder),
                          gjk_polygon_cylinder_create(mins, maxs, 0.5f, 0, &builder)};
    for (gjk_base_t *geom : made) {
        ASSERT_NE(geom, nullptr);
        builder.push_geom(geom);
    }
    EXPECT_EQ(list.get_geom_count(), 4);
    // The reverse of the order in made, as push_geom puts each geometry at the head.
    const int types[] = {GJK_GEOM_POLYGON_CYLINDER, GJK_GEOM_CYLINDER, GJK_GEOM_CAPSULE, GJK_GEOM_OBB};
    int i = 0;
    for (gjk_base_t *g = list.m_head; g; g = g->m_next)
        EXPECT_EQ(g->get_geom_type(), types[i++]);
    gjk_geom_list_clear(&list);
    EXPECT_EQ(list.m_head, nullptr);
    EXPECT_EQ(list.get_geom_count(), 0);
}

TEST_F(GeomShapesTest, ADoubleSphereTakesTheSphereFacingTheDirectionAndOffersItsLowestPoints)
{
    const vec3_t centre = {0.0f, 0.0f, 10.0f};
    // Axis 2 is z, so the sphere centres lie 5 above and below 10, at 15 and 5. The radius is the
    // margin and stays out of support points: straight down gives z = 5, the lower centre, not 3.
    // World bounds do add it, 5 - 2 = 3 and 15 + 2 = 17.
    gjk_double_sphere_t *capsule = gjk_capsule_create(centre, 2.0f, 5.0f, 2, 0, &builder);
    ASSERT_NE(capsule, nullptr);
    builder.push_geom(capsule);
    EXPECT_EQ(capsule->m_center[0].z, 15.0f);
    EXPECT_EQ(capsule->m_center[1].z, 5.0f);
    EXPECT_EQ(capsule->get_margin(), 2.0f);
    EXPECT_FALSE(capsule->is_polyhedral() && capsule->m_radius[1] != 0.0f);
    phys_vec3 vert;
    phys_gjk_vertex_id id;
    capsule->support({0.0f, 0.0f, 1.0f}, &vert, &id);
    EXPECT_EQ(id.m_id[0], 0u);
    capsule->support({0.0f, 0.0f, -1.0f}, &vert, &id);
    EXPECT_EQ(id.m_id[0], 1u);
    EXPECT_EQ(vert.z, 5.0f);

    // The stored simplex names the direction first, then the ids one word each.
    const phys_gjk_vertex_id ids[2] = {{{1u, 0u, 0u}}, {{0u, 0u, 0u}}};
    phys_gjk_vertex_id record[3] = {};
    // The mask 0x3 takes both ids. record[0] carries the direction, here 1.0 in its third word,
    // and record[1] the ids 1 and 0, so recompute_verts answers with the lower centre before the
    // upper one.
    capsule->pack_infos(ids, 0x3, {0.0f, 0.0f, 1.0f}, record);
    EXPECT_EQ(IdFloat(record[0], 2), 1.0f);
    EXPECT_EQ(record[1].m_id[0], 1u);
    EXPECT_EQ(record[1].m_id[1], 0u);
    phys_vec3 verts[2];
    phys_gjk_vertex_id outIds[2];
    capsule->recompute_verts(record, 2, verts, outIds);
    EXPECT_EQ(verts[0].z, 5.0f);
    EXPECT_EQ(verts[1].z, 15.0f);

    phys_vec3 lo, hi;
    capsule->world_box(Identity(), &lo, &hi);
    EXPECT_EQ(lo.z, 3.0f);
    EXPECT_EQ(hi.z, 17.0f);
    const vec3_t low = {0.0f, 0.0f, 4.0f};
    const vec3_t higher = {0.0f, 0.0f, 4.5f};
    EXPECT_TRUE(capsule->is_bottom_point(low));
    EXPECT_FALSE(capsule->is_bottom_point(higher));

    EngineAssertCapture asserts;
    // The box answers a zero direction with a corner, but this shape needs one with length and
    // asserts.
    capsule->support({0.0f, 0.0f, 0.0f}, &vert, &id);
    EXPECT_TRUE(asserts.Saw("(nv > 0.000001f)"));
}

// The cylinder's contact candidates: two side points when the normal leans far from its axis,
// four cap points on the far cap otherwise.
TEST_F(GeomShapesTest, ACylinderOffersSidePointsOrCapPointsByTheNormalsLean)
{
    // axis[0] is the cylinder's own axis, here z. The slanted support below reaches the rim: full
    // radius 2 in x and full half length 5 in z at once.
    const vec3_t axis[3] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    const vec3_t position = {0.0f, 0.0f, 0.0f};
    gjk_cylinder_t *cyl = gjk_cylinder_create_from_axis(axis, position, 2.0f, 5.0f, 0, &builder);
    ASSERT_NE(cyl, nullptr);
    builder.push_geom(cyl);
    EXPECT_FALSE(cyl->is_polyhedral());
    phys_vec3 vert;
    phys_gjk_vertex_id id;
    cyl->support({1.0f, 0.0f, 1.0f}, &vert, &id);
    EXPECT_FLOAT_EQ(vert.z, 5.0f);
    EXPECT_FLOAT_EQ(vert.x, 2.0f);

    struct Case {
        phys_vec3 normal;
        int points;
        float z; // of every point
    };
    // Just above the cosine of 45 degrees, about 0.707107, so the second normal falls barely on
    // the cap side; the square root keeps it at unit length. The cap taken lies away from the
    // normal: one pointing up gets points at z = -5, one pointing down at 5.
    const float c45 = 0.70711f;
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f}, 2, 0.0f},
        {{std::sqrt(1.0f - c45 * c45), 0.0f, c45}, 4, -5.0f},
        {{0.0f, 0.0f, -1.0f}, 4, 5.0f},
    };
    alignas(16) static char buffer[4096];
    for (const Case &c : cases) {
        // The allocator starts over at the front of the buffer for each case, so a manifold's
        // points are good until the next round.
        contact_manifold_allocator allocator;
        allocator.reset(buffer, buffer + sizeof(buffer));
        contact_manifold manifold;
        // A plane far below every point accepts them all.
        manifold.reset(&allocator, c.normal * -100.0f, c.normal, 1000.0f, 1.0f);
        cyl->visit_verts(&manifold);
        ASSERT_EQ(manifold.m_list_mesh_point_count, c.points);
        if (c.points == 2)
            continue;
        for (int i = 0; i < c.points; ++i) {
            // Stored positions are relative to the manifold's reference point, so it is added back
            // to get heights on the cylinder.
            const phys_vec3 p = manifold.m_list_mesh_point[i].m_pos + manifold.m_ref_point;
            EXPECT_NEAR(p.z, c.z, 0.001f) << i;
        }
    }
}

TEST_F(GeomShapesTest, APlayerBoxGivesTheStandingShapeAndItsBounds)
{
    const vec3_t mins = {-15.0f, -15.0f, 0.0f};
    const vec3_t maxs = {15.0f, 15.0f, 70.0f};
    gjk_polygon_cylinder_t *shape = gjk_polygon_cylinder_create(mins, maxs, 0.5f, 29, &builder);
    ASSERT_NE(shape, nullptr);
    builder.push_geom(shape);
    // Both sizes are the box's half size less 0.375: 15 becomes 14.625 and 70 / 2 = 35 becomes
    // 34.625. With the 0.5 margin added back the shape stands 0.125 outside the box, which makes
    // the height below 2 * 35.125 = 70.25.
    EXPECT_FLOAT_EQ(shape->m_capsule_radius, 14.625f);
    EXPECT_FLOAT_EQ(shape->m_half_height, 34.625f);
    phys_vec3 vert;
    phys_gjk_vertex_id id;
    shape->support({0.0f, 0.0f, 1.0f}, &vert, &id);
    EXPECT_EQ(id.m_id[0], 24u);
    // A heading of 359 degrees is ring vertex 0, 40 degrees vertex 1; both on the top ring.
    shape->support({std::cos(359.0f * 3.14159265f / 180.0f), std::sin(359.0f * 3.14159265f / 180.0f), 0.0f}, &vert,
                   &id);
    // 359 degrees is nearest to 360, so the choice has to wrap round to 0 instead of running past
    // the last ring vertex.
    EXPECT_EQ(id.m_id[0], 0u);
    shape->support({std::cos(40.0f * 3.14159265f / 180.0f), std::sin(40.0f * 3.14159265f / 180.0f), -0.1f}, &vert,
                   &id);
    // The tilt of -0.1 moves the id on by a ring of 12 while the heading still picks vertex 1: 12
    // + 1 = 13.
    EXPECT_EQ(id.m_id[0], 13u);
    phys_vec3 lo, hi;
    shape->world_box(Identity(), &lo, &hi);
    EXPECT_FLOAT_EQ(hi.z - lo.z, 2.0f * (34.625f + 0.5f));
    EXPECT_FLOAT_EQ(hi.x, shape->m_polygon_cylinder_radius + 0.5f);
}

// A brush model's brushes become geometries of their surface type, for the brushes the
// allocator still wants.
TEST_F(GeomShapesTest, TheBrushModelVisitorBuildsTheBrushesItsAllocatorWants)
{
    // Wants only what lies above z = 0.
    class AboveGround : public create_gjk_geom_collision_visitor {
    public:
        using create_gjk_geom_collision_visitor::create_gjk_geom_collision_visitor;
        // Looks at the bottom alone: a brush from -8 to 16 is refused although most of it lies
        // above 0.
        bool test_bounds(const phys_vec3 &mins, const phys_vec3 &, const void *) override { return mins.z >= 0.0f; }
    };
    AboveGround allocator(&list);
    query_brush_model_gjk_geom_visitor visitor(&allocator);
    CollisionBrush high = {};
    Vec3Set(high.mins, 0.0f, 0.0f, 8.0f);
    Vec3Set(high.maxs, 8.0f, 8.0f, 16.0f);
    high.contents = 1;
    // The surface type sits from bit 20 up, so 5 << 20 reads back as stype 5 and the low bits,
    // 0x3, do not disturb it.
    high.axialSurfaceFlags[0][0] = (5 << 20) | 0x3;
    CollisionBrush low = high;
    low.mins[2] = -8.0f;
    visitor.visit_brush(&high);
    visitor.visit_brush(&low);
    ASSERT_EQ(list.get_geom_count(), 1);
    EXPECT_EQ(list.m_head->stype, 5);
    EXPECT_EQ(list.m_head->get_brush(), &high);
}

// A partition leaf gives its partition's unique vertices, with the surface type and contents of
// the leaf's material; the farthest vertex wins, the first of equal ones.
TEST_F(GeomShapesTest, APartitionLeafGivesItsUniqueVerticesAndItsMaterialsTypeAndContents)
{
    vec3_t verts[] = {{0.0f, 0.0f, 0.0f}, {9.0f, 9.0f, 9.0f}, {4.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 2.0f}, {4.0f, 1.0f, 0.0f}};
    // The partition's four entries start at position 1, so the leading 1 is outside it. That entry
    // names (9, 9, 9), which would win the +x support and the upper bounds if the start were
    // ignored.
    uint16_t uinds[] = {1, 0, 2, 3, 4};
    CollisionPartition partitions[] = {{1, 0, 4, 1}};
    CollisionMaterial materials[] = {{"floor", (12 << 20) | 0x1, 0x10001}};
    // The create function finds partition and material through the global map, so the local arrays
    // stay in place until the last query, and the saved pointers return before the arrays go out
    // of scope and the world stops.
    vec3_t *savedVerts = cm.verts;
    uint16_t *savedUinds = cm.info.uinds;
    CollisionPartition *savedPartitions = cm.partitions;
    CollisionMaterial *savedMaterials = cm.info.materials;
    cm.verts = verts;
    cm.info.uinds = uinds;
    cm.partitions = partitions;
    cm.info.materials = materials;
    CollisionAabbTree leaf = {};
    leaf.materialIndex = 0;
    leaf.u.partitionIndex = 0;
    gjk_partition_t *geom = gjk_partition_create(&leaf, &builder);
    ASSERT_NE(geom, nullptr);
    builder.push_geom(geom);
    EXPECT_EQ(geom->stype, 12);
    EXPECT_EQ(geom->get_contents(), 0x10001u);
    EXPECT_EQ(geom->m_num_uinds, 4);
    phys_vec3 vert;
    phys_gjk_vertex_id id;
    geom->support({1.0f, 0.0f, 0.0f}, &vert, &id);
    EXPECT_EQ(id.m_id[0], 1u); // index-list position 1 is vertex 2, (4, 0, 0): before (4, 1, 0)
    EXPECT_EQ(vert.x, 4.0f);
    EXPECT_EQ(vert.y, 0.0f);
    phys_vec3 lo, hi;
    geom->world_box(Identity(), &lo, &hi);
    EXPECT_EQ(hi.x, 4.0f);
    EXPECT_EQ(hi.z, 2.0f); // vertex 1 is not one of this partition's
    cm.verts = savedVerts;
    cm.info.uinds = savedUinds;
    cm.partitions = savedPartitions;
    cm.info.materials = savedMaterials;
}

TEST_F(GeomShapesTest, AnOrientedBoxTakesTheCornerAlongItsOwnAxes)
{
    // Turned a quarter about z: its x half extent of 4 lies along world y.
    phys_transform xf;
    xf.m_axes = {phys_vec3(0.0f, 1.0f, 0.0f), phys_vec3(-1.0f, 0.0f, 0.0f), phys_vec3(0.0f, 0.0f, 1.0f)};
    xf.m_origin = {10.0f, 0.0f, 0.0f};
    const vec3_t half = {4.0f, 1.0f, 2.0f};
    gjk_obb_t *box = gjk_obb_create(&xf, half, 0, &builder);
    ASSERT_NE(box, nullptr);
    builder.push_geom(box);
    phys_vec3 vert;
    phys_gjk_vertex_id id;
    // World +y is the box's own +x after the turn, so the corner is reached with a plus sign on
    // its first axis and the id's first word is 1.
    box->support({0.0f, 1.0f, 1.0f}, &vert, &id);
    EXPECT_FLOAT_EQ(vert.y, 4.0f);
    EXPECT_FLOAT_EQ(vert.z, 2.0f);
    EXPECT_EQ(IdFloat(id, 0), 1.0f);
    phys_vec3 lo, hi;
    box->world_box(Identity(), &lo, &hi);
    // Across world x the box now has its y half extent of 1: 10 - 1 = 9.
    EXPECT_FLOAT_EQ(lo.x, 9.0f);
    EXPECT_FLOAT_EQ(hi.y, 4.0f);
}
