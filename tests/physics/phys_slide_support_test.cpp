/*
 * Checks the geometry helpers behind slide moves: the solver that bends a velocity to a set of
 * contact planes, the shapes fitted to a bounding box, the surface flags picked for a brush, and
 * the turning of a hit into a TraceResults with its owner and walkability. Most tests build their
 * input by hand and compare it with values worked out from that input. The brush tests load a
 * small map first, because the flags that get skipped are those of the loaded map's caulk
 * material.
 */
#include <string>
#include "physics/phys_slide_support.h"

#include "bgame/bg_entity_state.h"
#include "game/g_local.h"
#include "glass/glass_assets.h"
#include <array>
#include <initializer_list>

#include <gtest/gtest.h>

namespace {

// Each row is a plane's normal x, y, z followed by its gap, the least value n.w may take. The
// active field isn't written here, so the clipping cases rely on it being set already in the plane
// that Add returns.
gjk_contact_plane_set_t Planes(std::initializer_list<std::array<float, 4>> rows)
{
    gjk_contact_plane_set_t set;
    // The set is declared without an initialiser, so its count needs a start value before the
    // first Add.
    set.count = 0;
    for (const auto &row : rows) {
        gjk_contact_plane_t *plane = set.Add();
        plane->normal[0] = row[0];
        plane->normal[1] = row[1];
        plane->normal[2] = row[2];
        plane->gap = row[3];
    }
    return set;
}

void ExpectVec(const vec3_t v, float x, float y, float z)
{
    EXPECT_NEAR(v[0], x, 1e-4f);
    EXPECT_NEAR(v[1], y, 1e-4f);
    EXPECT_NEAR(v[2], z, 1e-4f);
}

} // namespace

TEST(SlideSolvePlanes, ClipsAgainstOneTwoAndThreePlanes)
{
    vec3_t out;
    const vec3_t w = {100.0f, 0.0f, 0.0f};
    // n.w is -100, below the gap of 0, so the plane is violated and the whole x component goes.
    gjk_contact_plane_set_t one = Planes({{-1.0f, 0.0f, 0.0f, 0.0f}});
    gjk_slide_solve_planes(w, &one, out);
    ExpectVec(out, 0.0f, 0.0f, 0.0f);

    const vec3_t corner = {100.0f, 100.0f, 0.0f};
    gjk_contact_plane_set_t two = Planes({{-1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}});
    gjk_slide_solve_planes(corner, &two, out);
    ExpectVec(out, 0.0f, 0.0f, 0.0f);

    // A wall and a floor along a slide: the velocity keeps its free component.
    const vec3_t slide = {100.0f, 50.0f, -30.0f};
    // Both planes are violated (n.w is -100 and -30). Together they fix x and z at 0, while y lies
    // along both and stays 50.
    gjk_contact_plane_set_t wallFloor = Planes({{-1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}});
    gjk_slide_solve_planes(slide, &wallFloor, out);
    ExpectVec(out, 0.0f, 50.0f, 0.0f);

    // Three walls of a corner with a push out of 2 along each.
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    gjk_contact_plane_set_t corner3 =
        Planes({{1.0f, 0.0f, 0.0f, 2.0f}, {0.0f, 1.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f, 2.0f}});
    // From a standstill n.w is 0, short of 2 on each axis, so the solver must add motion here and
    // not only remove it. The three planes meet at (2, 2, 2).
    gjk_slide_solve_planes(zero, &corner3, out);
    ExpectVec(out, 2.0f, 2.0f, 2.0f);
}

TEST(SlideSolvePlanes, LeavesSatisfiedAndDisabledPlanesAlone)
{
    vec3_t out;
    const vec3_t w = {100.0f, 0.0f, 0.0f};
    gjk_contact_plane_set_t none = Planes({});
    gjk_slide_solve_planes(w, &none, out);
    ExpectVec(out, 100.0f, 0.0f, 0.0f);

    // n.w >= t: never used.
    gjk_contact_plane_set_t behind = Planes({{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, -5.0f}});
    // The two products are 100 against 0 and 0 against -5; a negative gap leaves room to move
    // towards the plane.
    gjk_slide_solve_planes(w, &behind, out);
    ExpectVec(out, 100.0f, 0.0f, 0.0f);

    gjk_contact_plane_set_t disabled = Planes({{-1.0f, 0.0f, 0.0f, 0.0f}});
    // While active, this same plane takes the velocity to zero in the first test, so an unchanged
    // result can only come from the cleared flag.
    disabled.planes[0].active = 0;
    gjk_slide_solve_planes(w, &disabled, out);
    ExpectVec(out, 100.0f, 0.0f, 0.0f);
}

TEST(SlideFitBox, DoubleSphereAndCylinderFollowTheBox)
{
    const vec3_t mins = {-15.0f, -15.0f, 0.0f};
    const vec3_t maxs = {15.0f, 15.0f, 72.0f};
    gjk_double_sphere_t sphere;
    gjk_double_sphere_fit_box(mins, maxs, 0.5f, &sphere);
    // The sphere centres sit one half width (15) inside the box's ends: 72 - 15 = 57 and 0 + 15 =
    // 15. The 0.5 margin is added to the radius afterwards, giving 15.5, and doesn't move the
    // centres.
    EXPECT_FLOAT_EQ(sphere.m_center[0].z, 57.0f);
    EXPECT_FLOAT_EQ(sphere.m_center[1].z, 15.0f);
    EXPECT_FLOAT_EQ(sphere.m_center[0].x, 0.0f);
    EXPECT_FLOAT_EQ(sphere.m_mid.z, 36.0f);
    EXPECT_FLOAT_EQ(sphere.m_geom_radius, 15.5f);
    EXPECT_EQ(sphere.m_count, 2);

    gjk_cylinder_t cylinder;
    gjk_cylinder_fit_box(mins, maxs, 0.5f, &cylinder);
    // Axis 2 is z, the box's height. Unlike the double sphere, the cylinder keeps the margin
    // apart: its radius stays 15 and m_geom_radius holds just the 0.5.
    EXPECT_EQ(cylinder.m_axis, 2);
    EXPECT_FLOAT_EQ(cylinder.m_half_height, 36.0f);
    EXPECT_FLOAT_EQ(cylinder.m_radius, 15.0f);
    EXPECT_FLOAT_EQ(cylinder.m_geom_radius, 0.5f);
    EXPECT_FLOAT_EQ(cylinder.m_position.z, 36.0f);
}

#include "qcommon/cm_local.h"
#include "support/bsp_writer.h"

TEST(SlideBrushSurfaceFlags, TheTopFaceUnlessCaulkThenTheMostUpwardSideThenTheFirstAxialFace)
{
    // The room's caulk has no surface flags.
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::Room().Write());
    const int caulk = 0;

    CollisionPlane steep = {}, gentle = {};
    steep.normal[2] = 0.9f;
    gentle.normal[2] = 0.5f;
    // The last side is as steep as the second but carries the caulk flags, so it must not win the
    // tie.
    CollisionBrushSide sides[3] = {{&gentle, 1, 0x200000}, {&steep, 1, 0x300000}, {&steep, 1, caulk}};
    CollisionBrush brush = {};
    for (int sign = 0; sign < 2; ++sign) {
        for (int axis = 0; axis < 3; ++axis)
            brush.axialSurfaceFlags[sign][axis] = caulk;
    }
    // The first index is the sign (1 is positive) and the second the axis, so this is the +z face.
    brush.axialSurfaceFlags[1][2] = 0x100000;
    brush.sides = sides;
    brush.numsides = 3;
    EXPECT_EQ(gjk_brush_pick_sflags(&brush), 0x100000); // even with a side facing up more steeply

    // With the top face now caulk the sloped sides are compared: 0.9 beats 0.5, though the gentler
    // side is listed first.
    brush.axialSurfaceFlags[1][2] = caulk;
    EXPECT_EQ(gjk_brush_pick_sflags(&brush), 0x300000);

    // With no sides left the axial faces are searched, all the negative ones before the positive,
    // so -z is found ahead of +x.
    brush.numsides = 0;
    brush.axialSurfaceFlags[0][2] = 0x400000; // -z
    brush.axialSurfaceFlags[1][0] = 0x500000; // +x
    EXPECT_EQ(gjk_brush_pick_sflags(&brush), 0x400000);

    // When every face is caulk there is nothing better to pick, and the caulk flags themselves
    // come back.
    brush.axialSurfaceFlags[0][2] = caulk;
    brush.axialSurfaceFlags[1][0] = caulk;
    EXPECT_EQ(gjk_brush_pick_sflags(&brush), caulk);
}

namespace {

// A face that is never walkable by its own test, so only the bottom flag and the normal decide.
class never_walkable_geom_t : public gjk_aabb_t {
public:
    bool is_walkable_contact(const vec3_t, const vec3_t) const override { return false; }
};

} // namespace

TEST(SlideTraceFromHit, FillsResultAndReportsOwners)
{
    TraceResults cleared;
    gjk_trace_clear(&cleared);
    EXPECT_EQ(cleared.fraction, 1.0f);
    EXPECT_EQ(cleared.partIndex, TRACE_PART_INDEX_NONE);
    EXPECT_EQ(cleared.hitType, TRACE_HITTYPE_NONE);
    EXPECT_EQ(cleared.hitId, 0);

    gjk_geom_info_t world = {};
    gjk_trace_output_t hit = {};
    hit.m_normal[0] = -1.0f;
    hit.m_hit_time = 0.25f;
    hit.m_gi = &world;
    TraceResults r;
    gjk_trace_clear(&r);
    // Set beforehand so that the 0 expected below shows the call really writes the field. The 1
    // passed to the call is what walkable reads back.
    r.allsolid = 1;
    gjk_trace_from_hit(&hit, 1, &r);
    EXPECT_EQ(r.fraction, 0.25f);
    EXPECT_EQ(r.startsolid, 0) << "a distance of exactly 0 is touching, not solid";
    EXPECT_EQ(r.allsolid, 0);
    EXPECT_EQ(r.walkable, 1);
    EXPECT_EQ(r.normal[0], -1.0f);
    EXPECT_EQ(r.hitType, TRACE_HITTYPE_ENTITY);
    EXPECT_EQ(r.hitId, ENTITYNUM_WORLD);
    EXPECT_EQ(r.partIndex, TRACE_PART_INDEX_NONE);

    hit.m_hit_dist = -0.01f;
    gjk_trace_from_hit(&hit, 0, &r);
    EXPECT_EQ(r.startsolid, 1);

    game_entity_t ent = {};
    ent.s.number = 37;
    gjk_ent_info_t gent = {};
    gent.m_ent_type = ET_GENT;
    gent.m_ent = &ent;
    // The hit points at this geom info, so changing its owner here changes whom the next call
    // reports. Until now the owner was null, which read as the world.
    world.m_ent_info = &gent;
    gjk_trace_from_hit(&hit, 0, &r);
    EXPECT_EQ(r.hitId, 37);

    GlassPane pane = {};
    pane.index = 5;
    gjk_ent_info_t glassInfo = {};
    glassInfo.m_ent_type = ET_GLASS;
    glassInfo.m_ent = &pane;
    world.m_ent_info = &glassInfo;
    gjk_trace_from_hit(&hit, 0, &r);
    EXPECT_EQ(r.hitType, TRACE_HITTYPE_ENTITY);
    EXPECT_EQ(r.hitId, ENTITYNUM_WORLD) << "glass reads as the world in a slide-move trace";
    gjk_trace_set_hit_ent(&hit, &r);
    EXPECT_EQ(r.hitType, TRACE_HITTYPE_GLASS);
    EXPECT_EQ(r.hitId, 5);

    gjk_ent_info_t odd = {};
    odd.m_ent_type = static_cast<gjk_ent_type_t>(9);
    world.m_ent_info = &odd;
    // r still holds the glass result, so the world values expected next must be written by this
    // call.
    gjk_trace_set_hit_ent(&hit, &r);
    EXPECT_EQ(r.hitType, TRACE_HITTYPE_ENTITY);
    EXPECT_EQ(r.hitId, ENTITYNUM_WORLD) << "an owner of unexpected type is the world";
}

TEST(SlideHitIsWalkable, NeedsBottomContactAndSteepEnoughNormal)
{
    never_walkable_geom_t face;
    gjk_geom_info_t gi = {};
    gi.m_geom = &face;
    gjk_trace_output_t hit = {};
    hit.m_gi = &gi;
    // The limit is inclusive: exactly 0.7 passes. As the face's own test refuses everything, a
    // true result here comes from the normal and the bottom flag.
    hit.m_normal[2] = 0.7f;
    hit.m_is_bottom = 1;
    EXPECT_TRUE(gjk_hit_is_walkable(&hit));
    hit.m_normal[2] = 0.69f;
    EXPECT_FALSE(gjk_hit_is_walkable(&hit)) << "below 0.7 the face's own test decides";
    hit.m_normal[2] = 1.0f;
    hit.m_is_bottom = 0;
    EXPECT_FALSE(gjk_hit_is_walkable(&hit)) << "a contact off the bottom is never walkable";
}

// Each map's own caulk counts, whichever map came before (its material table may take the place
// of the last one's).
TEST(SlideBrushSurfaceFlags, EachMapsOwnCaulkIsSkipped)
{
    CollisionPlane up = {};
    up.normal[2] = 1.0f;
    // The value changes and then returns. If the first map's 0x600000 were still in use on the
    // second, that map's top face, with flags 0, would pass as a real surface and be picked over
    // the side.
    for (const uint32_t caulkFlags : {0x600000u, 0u, 0x600000u}) {
        BspMapBuilder map = BspMapBuilder::Room();
        // The next line edits the first material by position, so it has to be the caulk.
        ASSERT_EQ(std::string(map.materials[0].material), "caulk");
        map.materials[0].surfaceFlags = caulkFlags;
        BspLoadScope scope;
        scope.LoadMap(map.Write());
        CollisionBrushSide side = {&up, 1, 0x300000};
        CollisionBrush brush = {};
        for (int sign = 0; sign < 2; ++sign) {
            for (int axis = 0; axis < 3; ++axis)
                brush.axialSurfaceFlags[sign][axis] = static_cast<int>(caulkFlags);
        }
        brush.sides = &side;
        brush.numsides = 1;
        // The top face carries this map's caulk flags and is passed over, leaving the one upward
        // side.
        EXPECT_EQ(gjk_brush_pick_sflags(&brush), 0x300000) << "caulk flags " << caulkFlags;
    }
}
