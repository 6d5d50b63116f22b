/*
 * Draws collision shapes, bodies, contacts and joints as coloured lines and polygons for
 * debugging, and keeps a store of brush faces and patches to be drawn again later. The immediate
 * functions put points through a row-based transform and pass the result to the client's debug
 * lines or the renderer's polygon lists. The store has its own path:
 * phys_debug_reset_collision_store allocates and empties it, phys_debug_add_brush and
 * phys_debug_add_patch fill it, and phys_debug_draw_collision_store replays it. Stored faces hold
 * vertex numbers, not positions, so the brushes and the map must outlive them. Freeing and
 * replaying both take CRITSECT_MOVEMENT_PHYSICS.
 */
#include "physics/phys_debug_draw.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "client/cl_debug.h"
#include "game/g_debug_draw.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/rb_tess.h"
#include "physics/phys_debug.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "win32/win_critsect.h"
#include "win32/win_critsect_scope.h"
#include "xanim/xmodel.h"
#include "zk/physics/include/collision/contact_point_info.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rbc_defs/rbc_contact.h"
#include "zk/physics/include/rbc_defs/rbc_ragdoll.h"
#include "zk/physics/include/rigid_body.h"
#include "qcommon/cm_local.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_hull.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    // The planes of the brush's bounding box, which BrushPlanes appends after the brush's own
    // sides.
    AXIAL_PLANES = 6,
    DEBUG_MAX_PLANES = 65536,
};

// The starting square must reach past every face it is cut down to, since clipping can only remove
// area.
constexpr float WINDING_HALF_SIZE = 131072.0f;
// Points within 0.01 of a plane count as lying on it: they are kept, and no edge is split there.
// Without this, rounding would leave sliver edges.
constexpr float ON_PLANE_EPSILON = 0.01f;

// Both stores are null until phys_debug_reset_collision_store allocates them and null again after
// Phys_FreeDebugGeometry, so the code that fills or draws them tests for null first.
debug_brush_info *s_brushStore;
debug_patch_info *s_patchStore;

// Expects unit normals. Planes that face opposite ways are different here even when they share all
// their points, because their dot product is negative.
bool SamePlane(const phys_debug_plane_t &a, const phys_debug_plane_t &b)
{
    return Vec3Dot(a.normal, b.normal) > 0.9999f && std::fabs(a.dist - b.dist) <= 0.001f;
}

// A square of half size 131072 in the plane.
int BaseWinding(const phys_debug_plane_t &plane, vec3_t *out)
{
    const vec3_t xAxis = {1.0f, 0.0f, 0.0f};
    const vec3_t zAxis = {0.0f, 0.0f, 1.0f};
    // The reference axis must not be parallel to the normal, or the cross product would be zero. A
    // normal of (1, 0, 0) takes the z axis; (0, 0, 1) and (0, 1, 0) take the x axis.
    const float *ref = std::fabs(plane.normal[2]) < std::fabs(plane.normal[0]) ? zAxis : xAxis;
    vec3_t right;
    vec3_t up;
    Vec3Cross(plane.normal, ref, right);
    Vec3Normalize(right);
    Vec3Cross(plane.normal, right, up);
    vec3_t centre;
    // With a unit normal, normal times dist is the plane's point closest to the origin, and the
    // square is centred there.
    Vec3Scale(plane.normal, plane.dist, centre);
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k)
            out[i][k] = centre[k] + (signs[i][0] * right[k] + signs[i][1] * up[k]) * WINDING_HALF_SIZE;
    }
    return 4;
}

// Returns the vertex number. Clipped corners carry rounding error, so they are matched by
// distance, not by equality. On a tie the lower number wins, and a brush without vertices gives 0.
int NearestVertex(const CollisionBrush *brush, const vec3_t point)
{
    int best = 0;
    float bestDist = 0.0f;
    for (uint32_t v = 0; v < brush->numverts; ++v) {
        const float d = Vec3DistanceSq(point, brush->verts[v]);
        if (v == 0 || d < bestDist) {
            best = static_cast<int>(v);
            bestDist = d;
        }
    }
    return best;
}

// Writes numsides + 6 planes, the sides first and then -x, -y, -z, +x, +y, +z. The caller provides
// the room. FaceNormal decodes face numbers by this same order, so the two must change together.
int BrushPlanes(const CollisionBrush *brush, phys_debug_plane_t *planes)
{
    int count = 0;
    for (uint32_t s = 0; s < brush->numsides; ++s) {
        Vec3Copy(brush->sides[s].plane->normal, planes[count].normal);
        planes[count++].dist = brush->sides[s].plane->dist;
    }
    for (int sign = 0; sign < 2; ++sign) {
        for (int axis = 0; axis < 3; ++axis) {
            phys_debug_plane_t &plane = planes[count++];
            Vec3Clear(plane.normal);
            plane.normal[axis] = sign ? 1.0f : -1.0f;
            // Planes face outwards. With mins[0] = -16 the lower x plane is normal (-1, 0, 0) and
            // dist 16, so points inside the box have a negative distance.
            plane.dist = sign ? brush->maxs[axis] : -brush->mins[axis];
        }
    }
    return count;
}

} // namespace

// Cuts a convex winding in place and keeps the part in front of the plane, with the order of the
// points unchanged. Returns the new point count, 0 when nothing is left. The count must not exceed
// PHYS_DEBUG_MAX_WINDING_POINTS, and the array needs room for that many, as a cut can add a point.
int phys_debug_clip_winding(vec3_t *points, int count, const phys_debug_plane_t &plane)
{
    // The extra slot repeats the first point's values, so the loop below can read i + 1 for the
    // closing edge as well.
    float dists[PHYS_DEBUG_MAX_WINDING_POINTS + 1];
    int sides[PHYS_DEBUG_MAX_WINDING_POINTS + 1];
    bool anyFront = false;
    bool anyBack = false;
    for (int i = 0; i < count; ++i) {
        dists[i] = Vec3Dot(plane.normal, points[i]) - plane.dist;
        sides[i] = dists[i] > ON_PLANE_EPSILON ? 1 : dists[i] < -ON_PLANE_EPSILON ? -1 : 0;
        anyFront |= sides[i] > 0;
        anyBack |= sides[i] < 0;
    }
    // A winding that lies wholly on the plane also ends here, because points on the plane don't
    // count as in front.
    if (!anyFront)
        return 0;
    if (!anyBack)
        return count;
    dists[count] = dists[0];
    sides[count] = sides[0];
    vec3_t clipped[PHYS_DEBUG_MAX_WINDING_POINTS];
    int out = 0;
    auto add = [&](const vec3_t p) {
        // Points beyond the limit are reported and dropped, so the winding stays in bounds but
        // loses corners.
        if (out >= PHYS_DEBUG_MAX_WINDING_POINTS) {
            Com_PrintError(CON_CHANNEL_PHYS, "phys array add overflow.\n");
            return;
        }
        Vec3Copy(p, clipped[out++]);
    };
    for (int i = 0; i < count; ++i) {
        if (sides[i] >= 0)
            add(points[i]);
        // Only an edge whose ends lie strictly on opposite sides has a product of -1 and needs a
        // new point. An end on the plane gives 0 and was already kept as it is.
        if (sides[i] * sides[i + 1] >= 0)
            continue;
        const float *p0 = points[i];
        const float *p1 = points[(i + 1) % count];
        // The fraction of the edge before the crossing. Distances of 3 and -1 give 3 / (3 - -1) =
        // 0.75, three quarters of the way to the second point.
        const float t = dists[i] / (dists[i] - dists[i + 1]);
        vec3_t mid;
        for (int k = 0; k < 3; ++k) {
            // On an axial plane the coordinate is known exactly, so it is set from dist instead of
            // interpolated, which keeps rounding error out of it.
            if (plane.normal[k] == 1.0f)
                mid[k] = plane.dist;
            else if (plane.normal[k] == -1.0f)
                mid[k] = -plane.dist;
            else
                mid[k] = p0[k] + t * (p1[k] - p0[k]);
        }
        add(mid);
    }
    memcpy(points, clipped, sizeof(vec3_t) * out);
    return out;
}

// Starts from a huge square in plane i and cuts it by each of the other planes, so what remains is
// that plane's face of the solid. Returns 0 when the plane adds no face. For a cube the top
// plane's square is trimmed by the four side planes to four corners, and the bottom plane leaves
// it whole.
int phys_debug_build_face_winding(const phys_debug_plane_t *planes, int planeCount, int i, vec3_t *out)
{
    int count = BaseWinding(planes[i], out);
    for (int j = 0; j < planeCount && count >= 3; ++j) {
        if (j == i)
            continue;
        if (SamePlane(planes[i], planes[j])) {
            // Of duplicate planes only the last one gets the face.
            if (j > i)
                return 0;
            // An earlier duplicate must be skipped, not clipped against: all points of the winding
            // lie on that plane, so the clip would return 0 and the face would be lost from both.
            continue;
        }
        // The clip keeps the front, but the solid lies behind its planes, so each plane is turned
        // round first. Normal (1, 0, 0) with dist 16 becomes (-1, 0, 0) with dist -16, and a point
        // at x = 0 is then 16 in front.
        phys_debug_plane_t reversed;
        Vec3Scale(planes[j].normal, -1.0f, reversed.normal);
        reversed.dist = -planes[j].dist;
        count = phys_debug_clip_winding(out, count, reversed);
    }
    return count < 3 ? 0 : count;
}

// Returns an existing store untouched and allocates only when there is none. The memory comes
// zeroed from calloc and no constructor runs, so a store type must be valid as all zeroes. Returns
// null after a failed allocation.
template <class Store> static Store *phys_debug_alloc_store(Store *store, const char *name)
{
    if (!store) {
        store = static_cast<Store *>(calloc(1, sizeof(Store)));
        if (!store)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Could not allocate memory for %s\n", name);
    }
    return store;
}

// Has to run before anything can be added. Later calls keep the memory and only set the counts to
// zero, so old entries stay behind the counts until overwritten. A store that could not be
// allocated stays null, and the next call tries again.
void phys_debug_reset_collision_store()
{
    s_brushStore = phys_debug_alloc_store(s_brushStore, "debug_brush_info");
    s_patchStore = phys_debug_alloc_store(s_patchStore, "debug_patch_info");
    if (s_brushStore) {
        s_brushStore->brushCount = 0;
        s_brushStore->windingCount = 0;
        s_brushStore->indexCount = 0;
    }
    if (s_patchStore) {
        s_patchStore->patchCount = 0;
        s_patchStore->indexCount = 0;
    }
}

void Phys_FreeDebugGeometry()
{
    // The replay in phys_debug_draw_collision_store holds the same lock, so a store can't be freed
    // while it is being walked.
    CriticalSectionScope lock(CRITSECT_MOVEMENT_PHYSICS);
    free(s_brushStore);
    // Clearing the pointer turns later adds and draws into no-ops and lets the next reset allocate
    // afresh.
    s_brushStore = nullptr;
    free(s_patchStore);
    s_patchStore = nullptr;
}

// Null before the first reset. The pointer dies with Phys_FreeDebugGeometry, so callers should not
// keep it.
const debug_patch_info *phys_debug_patch_store()
{
    return s_patchStore;
}

// The partition's own vertex nearest to the point; its first when the list is out of the map.
static uint32_t phys_debug_nearest_partition_vertex(const CollisionPartition &partition, const float *point)
{
    uint32_t best = 0;
    float bestDist = 0.0f;
    for (int u = 0; u < partition.uindCount; ++u) {
        const uint32_t slot = static_cast<uint32_t>(partition.firstUind + u);
        // A negative slot has become a huge unsigned number, so the one comparison refuses both
        // ends of the range. The vertex number read from the list is checked against the map as
        // well.
        if (slot >= cm.info.nuinds || cm.info.uinds[slot] >= cm.vertCount)
            continue;
        const uint32_t vertex = cm.info.uinds[slot];
        const float d = Vec3DistanceSq(point, cm.verts[vertex]);
        if (u == 0 || d < bestDist) {
            best = vertex;
            bestDist = d;
        }
    }
    return best;
}

// Records a leaf's hull triangles as numbers of map vertices. Each hull corner is replaced by the
// partition's vertex nearest to it, so the replay can read positions straight from cm.verts. A
// leaf with no hull or no triangles adds no record.
void phys_debug_add_patch(const CollisionAabbTree *leaf)
{
    if (!s_patchStore)
        return;
    debug_patch_info &store = *s_patchStore;
    if (store.patchCount >= PHYS_DEBUG_MAX_PATCHES) {
        Com_Printf(CON_CHANNEL_PHYS, "Debug patches limit exceeded, limit=%d\n", static_cast<int>(PHYS_DEBUG_MAX_PATCHES));
        return;
    }
    const phys_hull_mesh_t *hull = Phys_HullForPartition(leaf);
    if (!hull || hull->indexCount <= 0)
        return;
    // Rounds down to whole triangles: 10 indices store 9.
    const int count = hull->indexCount - hull->indexCount % 3;
    // Checked before the record is taken, so a patch that doesn't fit leaves the store as it was.
    // At most PHYS_DEBUG_MAX_PATCH_INDICES - 1 indices are ever held.
    if (store.indexCount + count > PHYS_DEBUG_MAX_PATCH_INDICES - 1) {
        Com_Printf(CON_CHANNEL_PHYS, "Debug patches indices limit exceeded, limit=%d\n",
                   static_cast<int>(PHYS_DEBUG_MAX_PATCH_INDICES));
        return;
    }
    const CollisionPartition &partition = cm.partitions[leaf->u.partitionIndex];
    phys_debug_patch_t &record = store.patches[store.patchCount++];
    record.leaf = leaf;
    record.firstIndex = store.indexCount;
    record.indexCount = static_cast<uint16_t>(count);
    for (int i = 0; i < count; ++i)
        store.indices[store.indexCount++] =
            phys_debug_nearest_partition_vertex(partition, hull->verts[hull->indices[i]]);
}

const debug_brush_info *phys_debug_brush_store()
{
    return s_brushStore;
}

// Appends one winding, and a count of 0 is stored too, as an entry without indices. That keeps
// winding numbers equal to plane numbers. Returns false, with nothing written, when the indices
// would not fit.
static bool phys_debug_add_face(debug_brush_info &store, const CollisionBrush *brush, const vec3_t *winding,
                                int count)
{
    if (store.indexCount + count > PHYS_DEBUG_MAX_INDICES - 1) {
        Com_Printf(CON_CHANNEL_PHYS, "Debug brush windings limit exceeded, limit=%d\n",
                   static_cast<int>(PHYS_DEBUG_MAX_INDICES));
        return false;
    }
    store.windingSizes[store.windingCount++] = static_cast<uint8_t>(count);
    for (int p = 0; p < count; ++p)
        store.indices[store.indexCount++] = static_cast<uint8_t>(NearestVertex(brush, winding[p]));
    return true;
}

// Works out a face for every plane of the brush and stores them as one record. The brush is kept
// by pointer. Brushes that come with a transform are refused with a message, as the store has no
// place for one.
void phys_debug_add_brush(const CollisionBrush *brush, const float *transform)
{
    if (!s_brushStore)
        return;
    debug_brush_info &store = *s_brushStore;
    if (store.brushCount >= PHYS_DEBUG_MAX_BRUSHES) {
        Com_Printf(CON_CHANNEL_PHYS, "Debug brush limit exceeded, limit=%d\n", static_cast<int>(PHYS_DEBUG_MAX_BRUSHES));
        return;
    }
    if (transform) {
        Com_Printf(CON_CHANNEL_PHYS, "Debug rendering for xformed brushes is not supported at the moment\n");
        return;
    }
    if (brush->numsides >= DEBUG_MAX_PLANES - AXIAL_PLANES)
        return;
    // Static because the array is too large to put on the stack. The contents last only until the
    // next brush.
    static phys_debug_plane_t planes[DEBUG_MAX_PLANES];
    const int planeCount = BrushPlanes(brush, planes);
    // Each plane takes one winding entry, even when it has no face, so the room needed is known
    // before any face is built.
    if (store.windingCount + planeCount >= PHYS_DEBUG_MAX_WINDINGS) {
        Com_Printf(CON_CHANNEL_PHYS, "Debug brush windings limit exceeded, limit=%d\n",
                   static_cast<int>(PHYS_DEBUG_MAX_WINDINGS));
        return;
    }
    // The record is filled in place but counts only once brushCount goes up at the end. Until then
    // an early return leaves it ignored.
    phys_debug_brush_t &record = store.brushes[store.brushCount];
    record.brush = brush;
    record.firstIndex = store.indexCount;
    record.firstWinding = store.windingCount;
    // The vertex numbers fit a byte: a brush has at most 256 vertices to number.
    const bool numberable = brush->numverts > 0 && brush->numverts <= 256;
    vec3_t winding[PHYS_DEBUG_MAX_WINDING_POINTS];
    // A brush whose vertices can't be numbered skips the loop and is still recorded, with no
    // windings, so it takes a slot but draws nothing.
    for (int i = 0; i < planeCount && numberable; ++i) {
        const int count = phys_debug_build_face_winding(planes, planeCount, i, winding);
        if (!phys_debug_add_face(store, brush, winding, count)) {
            // Takes back the faces already added for this brush, so that a full store never shows
            // half a brush.
            store.windingCount = record.firstWinding;
            store.indexCount = record.firstIndex;
            return;
        }
    }
    record.windingCount = static_cast<uint16_t>(store.windingCount - record.firstWinding);
    record.indexCount = static_cast<uint16_t>(store.indexCount - record.firstIndex);
    ++store.brushCount;
}

// Builds the rotation that turns a onto b about their common perpendicular, for use with row
// vectors. The fourth row stays zero, so there is no translation. For a = (1, 0, 0) and b = (0, 1,
// 0) the axis is z and the angle 90 degrees, and the first row comes out as (0, 1, 0), the image
// of x.
void phys_rotation_between(float out[4][3], const vec3_t a, const vec3_t b)
{
    memset(out, 0, sizeof(float) * 12);
    vec3_t axis;
    Vec3Cross(a, b, axis);
    const float lengthSq = Vec3LengthSq(axis);
    // With a cross product this short there is no usable axis, and dividing by its length would
    // blow up, so the identity is returned. For unit vectors the limit is about 0.18 degrees.
    if (lengthSq < 0.00001f) {
        out[0][0] = out[1][1] = out[2][2] = 1.0f;
        return;
    }
    const float s = std::sqrt(lengthSq);
    const float angle = std::atan2(s, Vec3Dot(a, b));
    Vec3Scale(axis, 1.0f / s, axis);
    const float c = std::cos(angle);
    const float sn = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis[0];
    const float y = axis[1];
    const float z = axis[2];
    // Rows are the images of the unit axes.
    const float m[3][3] = {{t * x * x + c, t * x * y + sn * z, t * x * z - sn * y},
                           {t * x * y - sn * z, t * y * y + c, t * y * z + sn * x},
                           {t * x * z + sn * y, t * y * z - sn * x, t * z * z + c}};
    memcpy(out, m, sizeof(m));
}

// Rows 0 to 2 are the images of the local axes and row 3 is the translation. The other drawing
// code builds its transforms in this layout. A null transform copies the point.
static void phys_debug_transform_point(const float (*transform)[3], const float *in, vec3_t out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = transform ? in[0] * transform[0][k] + in[1] * transform[1][k] + in[2] * transform[2][k] +
                                 transform[3][k]
                           : in[k];
}

// The client call takes the depth test before the duration, the reverse of the order here.
void phys_debug_draw_line(const vec3_t start, const vec3_t end, const vec4_t color, int duration, bool depthTest)
{
    CL_AddDebugLine(start, end, color, depthTest ? 1 : 0, duration);
}

void phys_debug_draw_box(const vec3_t mins, const vec3_t maxs, const float (*transform)[3], const vec4_t color,
                         int duration)
{
    vec3_t corners[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of the corner number choose maxs over mins on x, y and z, so corner 5 is
        // (max x, min y, max z).
        const vec3_t local = {(i & 1) ? maxs[0] : mins[0], (i & 2) ? maxs[1] : mins[1], (i & 4) ? maxs[2] : mins[2]};
        phys_debug_transform_point(transform, local, corners[i]);
    }
    for (int i = 0; i < 8; ++i) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            // Joins each corner only to those with one more bit set, which gives the 12 edges once
            // each. Corner 0 draws to 1, 2 and 4, and corner 7 draws none.
            if (!(i & bit))
                phys_debug_draw_line(corners[i], corners[i | bit], color, duration, false);
        }
    }
}

void phys_debug_draw_aabb(const vec3_t mins, const vec3_t maxs, const vec4_t color, int duration)
{
    phys_debug_draw_box(mins, maxs, nullptr, color, duration);
}

// The offset may be null, which leaves the brush where it is.
void phys_debug_draw_hull_wire(const CollisionBrush *brush, const float *offset, const vec4_t color, bool depthTest)
{
    float transform[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    if (offset)
        Vec3Copy(offset, transform[3]);
    phys_debug_draw_hull_wire_xform(brush, transform, color, depthTest);
}

void phys_debug_draw_hull_wire_xform(const CollisionBrush *brush, const float (*transform)[3], const vec4_t color,
                                     bool depthTest)
{
    // The colour is passed a second time as the edge because phys_debug_draw_hull asserts that it
    // has one, even for wires.
    phys_debug_draw_hull(brush, transform, color, true, nullptr, false, depthTest, color);
}

// ---------------------------------------------------------------------------------------------
// Convenience drawing

void PhysDebug_Line(const vec3_t start, const vec3_t end, const vec4_t color)
{
    phys_debug_draw_line(start, end, color, 0, false);
}

void PhysDebug_Box(const vec3_t mins, const vec3_t maxs, const vec4_t color)
{
    phys_debug_draw_aabb(mins, maxs, color, 0);
}

void PhysDebug_Star(const vec3_t point, const vec4_t color)
{
    phys_debug_draw_star(point, color);
}

void PhysDebug_Sphere(const vec3_t center, float radius, const vec4_t color)
{
    CL_AddDebugSphere(center, radius, color, 16, 0, 0);
}

void PhysDebug_Text(const vec3_t point, const vec4_t color, float scale, const char *text)
{
    CL_AddDebugStarWithText(point, color, color, text, scale, 0);
}

// Tries the forms in order: a brush as hull wires, a partition as its triangles, anything else as
// its local box. The origin is always applied, while a null axis means no rotation. Partition
// triangles are drawn at their map positions, so origin and axis don't move them.
void PhysDebug_DrawGeom(const phys_debug_geom_t *geom)
{
    float transform[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    if (geom->axis)
        memcpy(transform, geom->axis, sizeof(float) * 9);
    Vec3Copy(geom->origin, transform[3]);
    const vec4_t edge = {0.5f, 0.0f, 0.0f, 1.0f};
    if (const CollisionBrush *brush = geom->geom->get_brush()) {
        const vec4_t wire = {0.0f, 0.75f, 0.0f, 1.0f};
        phys_debug_draw_hull(brush, transform, wire, true, nullptr, false, true, wire);
        return;
    }
    if (geom->geom->get_geom_type() == GJK_GEOM_PARTITION) {
        const vec4_t white = {1.0f, 1.0f, 1.0f, 1.0f};
        phys_debug_draw_partition_lines(static_cast<const gjk_partition_t *>(geom->geom)->m_leaf, white);
        return;
    }
    // Without this flag the box has not been worked out, so there is nothing meaningful to draw.
    if (!geom->geom->get_flag(gjk_base_t::FLAG_AABB_LOC_VALID))
        return;
    const phys_vec3 &lo = geom->geom->get_aabb_min();
    const phys_vec3 &hi = geom->geom->get_aabb_max();
    const vec3_t mins = {lo.x, lo.y, lo.z};
    const vec3_t maxs = {hi.x, hi.y, hi.z};
    phys_debug_draw_box(mins, maxs, transform, edge, 0);
}

void PhysDebug_DrawProximitySet(const phys_debug_geom_t *geoms, int count)
{
    for (int i = 0; i < count; ++i)
        PhysDebug_DrawGeom(&geoms[i]);
}

// ---------------------------------------------------------------------------------------------
// Geometry drawing

namespace {

const vec4_t kBlack = {0.0f, 0.0f, 0.0f, 1.0f};
const vec4_t kWhite = {1.0f, 1.0f, 1.0f, 1.0f};
const vec4_t kTranslucentCyan = {0.0f, 1.0f, 1.0f, 0.25f};
const vec4_t kWireGreen = {0.0f, 0.75f, 0.0f, 1.0f};
const vec4_t kBoxRed = {0.5f, 0.0f, 0.0f, 1.0f};
const vec4_t kOddGeomColor = {0.75f, 0.525f, 0.0f, 1.0f};
const float kIdentity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};

// The hull meshes this drawing takes hold fewer than 100 vertices; a larger one is not drawn.
constexpr int HULL_DRAW_MAX_VERTS = 100;

// The renderer's stores: the frame's polygon set, or the global one of physics and vehicles.
void RendererPolygon(const vec4_t fill, const vec4_t edge, bool depthTest, int count, const vec3_t *points,
                     bool secondList)
{
    if (secondList)
        R_AddDebugPolygonGlobal(count, points, fill, depthTest, edge, depthTest);
    else
        R_AddDebugPolygon(&R_GetFrameDebugGlobals()->polySet, count, points, fill, depthTest, edge, depthTest);
}

// Puts the axes in rows 0 to 2 and the origin in row 3, the layout phys_debug_transform_point
// reads. FromRows is the inverse.
void ToRows(const phys_transform &xform, float out[4][3])
{
    const phys_vec3 *rows[4] = {&xform.m_axes.x, &xform.m_axes.y, &xform.m_axes.z, &xform.m_origin};
    for (int r = 0; r < 4; ++r) {
        out[r][0] = rows[r]->x;
        out[r][1] = rows[r]->y;
        out[r][2] = rows[r]->z;
    }
}

void FromRows(const float (*rows)[3], phys_transform *out)
{
    phys_vec3 *dest[4] = {&out->m_axes.x, &out->m_axes.y, &out->m_axes.z, &out->m_origin};
    for (int r = 0; r < 4; ++r)
        *dest[r] = phys_vec3(rows[r][0], rows[r][1], rows[r][2]);
}

void ToVec(const phys_vec3 &v, vec3_t out)
{
    Vec3Set(out, v.x, v.y, v.z);
}

// The hull's triangles through the transform, each filled with the given colours.
void DrawMeshFilled(const phys_hull_mesh_t *mesh, const float (*transform)[3], const vec4_t fill, const vec4_t edge,
                    bool depthTest, bool secondList)
{
    for (int t = 0; t + 2 < mesh->indexCount; t += 3) {
        vec3_t corners[3];
        for (int c = 0; c < 3; ++c)
            phys_debug_transform_point(transform, mesh->verts[mesh->indices[t + c]], corners[c]);
        RendererPolygon(fill, edge, depthTest, 3, corners, secondList);
    }
}

// Accepts only a leaf whose partition number lies inside the map. On false the output pointer is
// not set, so callers must return before using it.
bool PartitionOf(const CollisionAabbTree *leaf, const CollisionPartition **out)
{
    if (!leaf || leaf->childCount || leaf->u.partitionIndex < 0 ||
        static_cast<uint32_t>(leaf->u.partitionIndex) >= cm.partitionCount)
        return false;
    *out = &cm.partitions[leaf->u.partitionIndex];
    return true;
}

// The triangle's corners, false when the partition names a triangle or vertex outside the map.
bool PartitionTriangle(const CollisionPartition &partition, int t, vec3_t corners[3])
{
    const uint32_t tri = static_cast<uint32_t>(partition.firstTri + t);
    // firstTri is tested on its own because the sum can hide a negative start: -1 plus triangle 1
    // gives 0, which would pass the range check.
    if (partition.firstTri < 0 || tri >= cm.triCount)
        return false;
    for (int c = 0; c < 3; ++c) {
        const uint16_t vertex = cm.triIndices[tri][c];
        if (vertex >= cm.vertCount)
            return false;
        Vec3Copy(cm.verts[vertex], corners[c]);
    }
    return true;
}

// World direction of a vector in a body's frame, and a body-frame point placed in the world.
phys_vec3 BodyDirection(const rigid_body *body, const phys_vec3 &v)
{
    return phys_mat33_transpose_apply(body->m_xform.m_axes, v);
}

phys_vec3 BodyPoint(const rigid_body *body, const phys_vec3 &p)
{
    return body->m_xform.m_origin + BodyDirection(body, p);
}

// The direction is not normalised, so the length is exact only for unit vectors.
void LineAlong(const phys_vec3 &from, const phys_vec3 &dir, float length, const vec4_t color)
{
    vec3_t start;
    vec3_t end;
    ToVec(from, start);
    ToVec(from + dir * length, end);
    phys_debug_draw_line(start, end, color, 0, false);
}

} // namespace

// Gives an object a steady colour for as long as it stays at its address. Bits 12-15, 8-11 and 4-7
// set red, green and blue between 0.5 and about 0.97, so the result is never dark. Low digits
// 0x1230 give 0.53, 0.56 and 0.59. Addresses that differ only in other bits share a colour.
void phys_debug_color_from_address(const void *address, float alpha, vec4_t out)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    out[0] = static_cast<float>((a >> 8) & 0xF0) / 256.0f * 0.5f + 0.5f;
    out[1] = static_cast<float>((a >> 4) & 0xF0) / 256.0f * 0.5f + 0.5f;
    out[2] = static_cast<float>(a & 0xF0) / 256.0f * 0.5f + 0.5f;
    out[3] = alpha;
}

void phys_debug_draw_star(const vec3_t point, const vec4_t color)
{
    CL_AddDebugStarWithText(point, color, color, "", 1.0f, 0);
}

// Red, green and blue stand for the x, y and z rows. The rows are not normalised, so a scaled
// transform gives longer lines.
void phys_debug_draw_axes(const float (*transform)[3], float length)
{
    const vec4_t colors[3] = {{0.5f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.5f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.5f, 1.0f}};
    for (int axis = 0; axis < 3; ++axis) {
        vec3_t end;
        Vec3Mad(transform[3], length, transform[axis], end);
        phys_debug_draw_line(transform[3], end, colors[axis], 0, false);
    }
}

void phys_debug_draw_oriented_box_extents(const float (*transform)[3], const vec3_t extents, const vec4_t color)
{
    vec3_t mins;
    Vec3Scale(extents, -1.0f, mins);
    phys_debug_draw_box(mins, extents, transform, color, 0);
}

void phys_debug_draw_oriented_box(const float (*transform)[3], const vec4_t color, float scale)
{
    // Half sizes, so at scale 1 the box is 14 by 6 by 6 units. The longer x side shows which way
    // the transform points.
    const vec3_t extents = {7.0f * scale, 3.0f * scale, 3.0f * scale};
    phys_debug_draw_oriented_box_extents(transform, extents, color);
}

// Draws the brush's hull mesh either as lines or as filled triangles. Wire mode uses only the fill
// colour and the depth test. A null fill picks a default colour, but the edge must always be
// given. A brush without a hull, or with one of 100 or more vertices, draws nothing.
void phys_debug_draw_hull(const CollisionBrush *brush, const float (*transform)[3], const vec4_t fill, bool wire,
                          const vec3_t eye, bool secondList, bool depthTest, const vec4_t edge)
{
    ASSERT((edge));
    const phys_hull_mesh_t *mesh = Phys_HullForBrush(brush);
    if (!mesh || mesh->vertCount >= HULL_DRAW_MAX_VERTS)
        return;
    if (wire) {
        for (int t = 0; t + 2 < mesh->indexCount; t += 3) {
            vec3_t corners[3];
            for (int c = 0; c < 3; ++c)
                phys_debug_transform_point(transform, mesh->verts[mesh->indices[t + c]], corners[c]);
            for (int c = 0; c < 3; ++c)
                phys_debug_draw_line(corners[c], corners[(c + 1) % 3], fill ? fill : kWireGreen, 0, depthTest);
        }
        return;
    }
    vec4_t color;
    Vec4Copy(fill ? fill : kTranslucentCyan, color);
    const float *edgeColor = edge;
    // Only whether an eye was passed matters: it forces the alpha to 0.25 and gives the edges the
    // fill's colour.
    if (eye) {
        color[3] = 0.25f;
        edgeColor = color;
    }
    // Polygons for the global list ignore the caller's edge colour and depth test: the edges take
    // the fill colour and nothing hides them.
    if (secondList)
        DrawMeshFilled(mesh, transform, color, color, false, true);
    else
        DrawMeshFilled(mesh, transform, color, edgeColor, depthTest, false);
}

void phys_debug_draw_hull_list(const phys_hull_mesh_t *first, const float (*transform)[3], const vec4_t color)
{
    const float *fill = color ? color : kTranslucentCyan;
    for (const phys_hull_mesh_t *mesh = first; mesh; mesh = mesh->next) {
        // An oversized mesh is passed over and the walk goes on to the rest of the list.
        if (mesh->vertCount < HULL_DRAW_MAX_VERTS)
            DrawMeshFilled(mesh, transform, fill, fill, true, false);
    }
}

void phys_debug_draw_model_collmap(const XModel *model, const void *key, const float (*transform)[3],
                                   const vec4_t color)
{
    // Only the model's first collmap is drawn, so a model without one is left out here.
    if (!model || !model->collmapCount || !model->collmaps || !model->collmaps[0])
        return;
    phys_debug_draw_hull_list(Phys_HullForCollmap(model->collmaps[0], key), transform, color);
}

void phys_debug_draw_brushmodel_collmap(uint32_t clipHandle, const void *key, const float (*transform)[3],
                                        const vec4_t color)
{
    phys_debug_draw_hull_list(Phys_HullForBrushModel(clipHandle, key), transform, color);
}

// Walks the tree down to its leaves and fills each leaf's triangles in a colour taken from the
// leaf's address, at alpha 0.2. The offset may be null. Children that fall outside the map's tree
// array are skipped.
void phys_debug_draw_partition_filled(const CollisionAabbTree *node, const vec3_t offset)
{
    if (!node)
        return;
    if (node->childCount) {
        for (uint32_t child = 0; child < node->childCount; ++child) {
            const uint32_t index = static_cast<uint32_t>(node->u.firstChildIndex) + child;
            if (node->u.firstChildIndex >= 0 && index < cm.aabbTreeCount)
                phys_debug_draw_partition_filled(&cm.aabbTrees[index], offset);
        }
        return;
    }
    const CollisionPartition *partition;
    if (!PartitionOf(node, &partition))
        return;
    vec4_t color;
    phys_debug_color_from_address(node, 0.2f, color);
    for (int t = 0; t < partition->triCount; ++t) {
        vec3_t corners[3];
        if (!PartitionTriangle(*partition, t, corners))
            continue;
        // Drawn first, third, second: the other winding.
        vec3_t points[3];
        const int order[3] = {0, 2, 1};
        for (int c = 0; c < 3; ++c) {
            Vec3Copy(corners[order[c]], points[c]);
            if (offset)
                Vec3Add(points[c], offset, points[c]);
        }
        RendererPolygon(color, kBlack, true, 3, points, false);
    }
}

void phys_debug_draw_partition_lines(const CollisionAabbTree *leaf, const vec4_t color)
{
    const CollisionPartition *partition;
    if (!PartitionOf(leaf, &partition))
        return;
    const vec4_t red = {1.0f, 0.0f, 0.0f, 1.0f};
    const vec3_t mins = {-3.0f, -3.0f, -3.0f};
    const vec3_t maxs = {3.0f, 3.0f, 3.0f};
    for (int t = 0; t < partition->triCount; ++t) {
        vec3_t corners[3];
        if (!PartitionTriangle(*partition, t, corners))
            continue;
        vec3_t centre = {0.0f, 0.0f, 0.0f};
        for (int c = 0; c < 3; ++c) {
            phys_debug_draw_line(corners[c], corners[(c + 1) % 3], color, 0, true);
            Vec3Add(centre, corners[c], centre);
        }
        // The mean of the three corners, marked with a red box 6 units wide so that single
        // triangles can be told apart.
        Vec3Scale(centre, 1.0f / 3.0f, centre);
        G_DebugBox(centre, mins, maxs, 0.0f, red, 1, 0);
    }
}

void phys_debug_draw_partition_hull(const CollisionAabbTree *leaf)
{
    const phys_hull_mesh_t *mesh = Phys_HullForPartition(leaf);
    if (!mesh || mesh->vertCount >= HULL_DRAW_MAX_VERTS)
        return;
    vec4_t color;
    phys_debug_color_from_address(leaf, 1.0f, color);
    // The identity is enough because partition hulls are already in map coordinates.
    DrawMeshFilled(mesh, kIdentity, color, kBlack, true, false);
}

// Picks a drawing by shape: a brush as its filled hull, a partition as its hull, an oriented box
// as itself, and the rest as their local bounding box. The transform may be null for the brush,
// box and bounding box forms, and is not used for partitions.
void phys_debug_draw_geom(const gjk_base_t *geom, const float (*transform)[3])
{
    if (const CollisionBrush *brush = geom->get_brush()) {
        vec4_t color;
        phys_debug_color_from_address(brush, 1.0f, color);
        phys_debug_draw_hull(brush, transform, color, false, nullptr, false, true, kBlack);
        return;
    }
    const int type = geom->get_geom_type();
    // Reached only by a brush geom whose get_brush gave null, so there is no shape to show.
    if (type == GJK_GEOM_BRUSH)
        return;
    if (type == GJK_GEOM_PARTITION) {
        phys_debug_draw_partition_hull(static_cast<const gjk_partition_t *>(geom)->m_leaf);
        return;
    }
    if (type == GJK_GEOM_OBB) {
        const gjk_obb_t *box = static_cast<const gjk_obb_t *>(geom);
        phys_transform own = {box->m_axes, box->m_position};
        phys_transform given;
        FromRows(transform ? transform : kIdentity, &given);
        phys_transform placed;
        // The box has a pose of its own inside the body, so that is combined with the given
        // transform before the extents are applied.
        phys_transform_compose(&placed, given, own);
        float rows[4][3];
        ToRows(placed, rows);
        vec3_t extents;
        ToVec(box->m_half_extents, extents);
        phys_debug_draw_oriented_box_extents(rows, extents, kBoxRed);
        return;
    }
    if (!geom->get_flag(gjk_base_t::FLAG_AABB_LOC_VALID))
        return;
    vec3_t mins;
    vec3_t maxs;
    ToVec(geom->get_aabb_min(), mins);
    ToVec(geom->get_aabb_max(), maxs);
    // Capsules and cylinders are drawn as their bounding boxes in the usual red. Types not named
    // here get an orange box, which makes them stand out.
    const bool known = type == GJK_GEOM_AABB || type == GJK_GEOM_CAPSULE || type == GJK_GEOM_CYLINDER;
    phys_debug_draw_box(mins, maxs, transform, known ? kBoxRed : kOddGeomColor, 0);
}

// Marks the body's origin with a yellow star, then draws the geoms. An object without a body is
// skipped.
void phys_debug_draw_geom_list(const phys_user_data *object)
{
    if (!object || !object->body)
        return;
    const vec4_t yellow = {1.0f, 1.0f, 0.0f, 1.0f};
    vec3_t centre;
    ToVec(object->body->m_xform.m_origin, centre);
    phys_debug_draw_star(centre, yellow);
    phys_transform placed;
    // The geoms are not placed relative to the body's origin directly, so the centre of mass
    // offset is combined in first. Without it they would be shifted from the body.
    phys_transform_compose(&placed, object->body->m_xform, object->centerOfMassOffset);
    float rows[4][3];
    ToRows(placed, rows);
    for (const gjk_base_t *geom = object->m_gjk_geom_list.m_head; geom; geom = geom->m_next)
        phys_debug_draw_geom(geom, rows);
}

void phys_debug_draw_contacts(const rbc_contact *contact)
{
    const rigid_body *first = contact->get_b1();
    const bool fromWorld = first->get_flag(rigid_body::FLAG_ENVIRONMENT_RIGID_BODY);
    const vec3_t half = {1.0f, 1.0f, 1.0f};
    for (const contact_point_info *cpi = contact->m_cpi_list; cpi; cpi = cpi->m_next) {
        ASSERT((cpi->m_point_pair_count > 0));
        // The normal's sign is switched when the first body is the environment. The points
        // themselves are still placed through the first body's frame in both cases.
        const phys_vec3 normal = fromWorld ? -cpi->m_normal : cpi->m_normal;
        for (int i = 0; i < cpi->m_point_pair_count; ++i) {
            const phys_vec3 point = BodyPoint(first, cpi->m_list_b1_r_loc[i]);
            LineAlong(point, normal, 20.0f, kWhite);
            vec3_t tip;
            ToVec(point + normal * 20.0f, tip);
            vec3_t mins;
            vec3_t maxs;
            Vec3Sub(tip, half, mins);
            Vec3Add(tip, half, maxs);
            phys_debug_draw_aabb(mins, maxs, kWhite, 0);
        }
    }
}

// A cone joint draws its axes, reference direction, second anchor and both bodies. A hinge draws a
// single line. If both flags are set only the cone is drawn, because that branch returns.
void phys_debug_draw_constraint(const rbc_ragdoll *joint)
{
    ASSERT((joint));
    const rigid_body *a = joint->get_b1();
    const rigid_body *b = joint->get_b2();
    const phys_vec3 pA = BodyPoint(a, joint->m_anchor1);
    const phys_vec3 r = BodyDirection(a, joint->m_twist_ref);
    if (joint->m_flags & rbc_ragdoll::FLAG_CONE) {
        const phys_vec3 aA = BodyDirection(a, joint->m_axis1);
        const phys_vec3 aB = BodyDirection(b, joint->m_axis2);
        vec3_t pB;
        ToVec(BodyPoint(b, joint->m_anchor2), pB);
        // The star marks the second body's anchor while the lines below start at the first body's.
        // When the joint holds the two meet, so a gap between them shows how far it has been
        // pulled apart.
        phys_debug_draw_star(pB, kWireGreen);
        vec3_t from;
        vec3_t to;
        ToVec(aA, from);
        ToVec(aB, to);
        float turn[4][3];
        // The twist reference belongs to the first body, so it is carried along by the swing from
        // the first axis to the second. The green line then shows where the reference would point
        // without any twist.
        phys_rotation_between(turn, from, to);
        // A row vector times the matrix, which matches the row layout phys_rotation_between
        // returns.
        const phys_vec3 turned(r.x * turn[0][0] + r.y * turn[1][0] + r.z * turn[2][0],
                               r.x * turn[0][1] + r.y * turn[1][1] + r.z * turn[2][1],
                               r.x * turn[0][2] + r.y * turn[1][2] + r.z * turn[2][2]);
        const vec4_t refColor = {0.0f, 0.5f, 0.0f, 1.0f};
        const vec4_t axisAColor = {0.75f, 0.75f, 0.75f, 1.0f};
        const vec4_t axisBColor = {1.0f, 0.7f, 0.0f, 1.0f};
        LineAlong(pA, turned, 15.0f, refColor);
        LineAlong(pA, aA, 15.0f, axisAColor);
        LineAlong(pA, aB, 15.0f, axisBColor);
        const vec4_t boxColor = {1.0f, 1.0f, 1.0f, 0.75f};
        float rows[4][3];
        ToRows(a->m_xform, rows);
        phys_debug_draw_oriented_box(rows, boxColor, 1.0f);
        ToRows(b->m_xform, rows);
        phys_debug_draw_oriented_box(rows, boxColor, 1.0f);
        return;
    }
    if (joint->m_flags & rbc_ragdoll::FLAG_HINGE) {
        const vec4_t yellow = {1.0f, 1.0f, 0.0f, 1.0f};
        LineAlong(pA, r, 9.0f, yellow);
    }
}

// ---------------------------------------------------------------------------------------------
// The collision store

namespace {

// Brush base colours by contents: player clip, then mantle, then the rest.
void BrushBaseColor(const CollisionBrush *brush, vec4_t out)
{
    const vec4_t playerClip = {0.75f, 0.75f, 0.0f, 1.0f};
    const vec4_t mantle = {0.5f, 0.0f, 0.0f, 1.0f};
    const vec4_t other = {0.0f, 0.75f, 0.75f, 1.0f};
    // The player clip bit is tested first, so a brush with both bits is coloured as player clip.
    Vec4Copy((brush->contents & 0x10000) ? playerClip : (brush->contents & 0x1000000) ? mantle : other, out);
}

// Unlit brushes are told apart by a tint from their address.
void TintByAddress(const void *address, vec4_t color)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    const uintptr_t groups[3] = {(a >> 8) & 0xF0, (a >> 4) & 0xF0, a & 0xF0};
    // Shifts each channel by -0.5 to about +0.44 and clamps it. A base of 0.75 becomes 0.25 for a
    // group of 0 and is capped at 1 for 0xF0. Alpha is untouched.
    for (int i = 0; i < 3; ++i)
        color[i] = std::fmin(1.0f, std::fmax(0.0f, color[i] + (static_cast<float>(groups[i]) / 255.0f - 0.5f)));
}

// The normal of the store's face number: the brush's sides, then the six axial planes.
void FaceNormal(const CollisionBrush *brush, int face, vec3_t out)
{
    if (face < static_cast<int>(brush->numsides)) {
        Vec3Copy(brush->sides[face].plane->normal, out);
        return;
    }
    // Undoes the order of BrushPlanes. With 2 sides, face 5 is axial number 3, which is +x, and
    // face 2 is axial number 0, which is -x.
    const int axial = face - static_cast<int>(brush->numsides);
    Vec3Clear(out);
    out[axial % 3] = axial < 3 ? -1.0f : 1.0f;
}

void DrawStoredPatches(const debug_patch_info &store)
{
    R_DebugBatchBegin(true);
    const int hitPartition = Phys_DebugLastTracePartition();
    for (int p = 0; p < store.patchCount; ++p) {
        const phys_debug_patch_t &patch = store.patches[p];
        vec4_t color;
        phys_debug_color_from_address(patch.leaf, 1.0f, color);
        // The partition hit by the last trace turns white. -1 means no hit and must not match a
        // leaf.
        if (hitPartition >= 0 && patch.leaf->u.partitionIndex == hitPartition)
            Vec4Copy(kWhite, color);
        const uint32_t packed = Byte4PackRgba(color);
        for (int i = 0; i + 2 < patch.indexCount; i += 3) {
            for (int c = 0; c < 3; ++c) {
                const uint32_t vertex = store.indices[patch.firstIndex + i + c];
                if (vertex < cm.vertCount)
                    R_DebugBatchAddVertex(cm.verts[vertex], packed);
            }
        }
    }
    R_DebugBatchEnd();
}

void DrawStoredBrushFace(const CollisionBrush *brush, int face, const uint8_t *indices, int count, bool lit)
{
    // Asks for the room the whole face needs before adding any of it. If there is none, the face
    // is left out.
    if (!RB_CheckTessOverflow(count, 3 * (count - 2)))
        return;
    vec4_t color;
    BrushBaseColor(brush, color);
    if (lit) {
        vec3_t normal;
        FaceNormal(brush, face, normal);
        vec4_t base;
        Vec4Copy(color, base);
        R_DebugFakeLitColor(normal, base, color);
    } else {
        TintByAddress(brush, color);
    }
    const uint32_t packed = Byte4PackRgba(color);
    // A fan around the first corner, which is enough because the faces are convex. Five corners
    // give (0, 1, 2), (0, 2, 3) and (0, 3, 4), the 9 indices asked for above.
    for (int k = 1; k + 1 < count; ++k) {
        const int fan[3] = {0, k, k + 1};
        for (int c : fan) {
            if (indices[c] < brush->numverts)
                R_DebugBatchAddVertex(brush->verts[indices[c]], packed);
        }
    }
}

void DrawStoredBrushes(const debug_brush_info &store)
{
    // The variable may not be registered yet, so the pointer is tested before its value.
    const bool lit = debug_litBrushes && Dvar_GetBool(debug_litBrushes);
    R_DebugBatchBegin(true);
    for (int b = 0; b < store.brushCount; ++b) {
        const phys_debug_brush_t &record = store.brushes[b];
        int index = record.firstIndex;
        for (int w = 0; w < record.windingCount; ++w) {
            const int count = store.windingSizes[record.firstWinding + w];
            if (count >= 3)
                DrawStoredBrushFace(record.brush, w, &store.indices[index], count, lit);
            // Advances past every winding, drawn or not, because the indices lie end to end and
            // only the sizes tell where the next one starts. The loop counter w doubles as the
            // plane number that FaceNormal needs.
            index += count;
        }
    }
    R_DebugBatchEnd();
}

} // namespace

// Draws the patches and then the brushes, each in a batch of its own. Either store may be null.
void phys_debug_draw_collision_store()
{
    // Held across both walks so that Phys_FreeDebugGeometry can't release a store in the middle.
    // The lock is taken and left by hand, so a return added in between would have to leave it too.
    Sys_EnterCriticalSection(CRITSECT_MOVEMENT_PHYSICS);
    if (s_patchStore)
        DrawStoredPatches(*s_patchStore);
    if (s_brushStore)
        DrawStoredBrushes(*s_brushStore);
    Sys_LeaveCriticalSection(CRITSECT_MOVEMENT_PHYSICS);
}
