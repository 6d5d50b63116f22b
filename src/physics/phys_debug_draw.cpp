#include "physics/phys_debug_draw.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "client/cl_services_debug.h"
#include "qcommon/cm_local.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_hull.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    AXIAL_PLANES = 6,
    DEBUG_MAX_PLANES = 65536,
};

constexpr float WINDING_HALF_SIZE = 131072.0f;
constexpr float ON_PLANE_EPSILON = 0.01f;

debug_brush_info *s_brushStore;
debug_patch_info *s_patchStore;

bool SamePlane(const phys_debug_plane_t &a, const phys_debug_plane_t &b)
{
    return Vec3Dot(a.normal, b.normal) > 0.9999f && std::fabs(a.dist - b.dist) <= 0.001f;
}

// A square of half size 131072 in the plane.
int BaseWinding(const phys_debug_plane_t &plane, vec3_t *out)
{
    const vec3_t xAxis = {1.0f, 0.0f, 0.0f};
    const vec3_t zAxis = {0.0f, 0.0f, 1.0f};
    const float *ref = std::fabs(plane.normal[2]) < std::fabs(plane.normal[0]) ? zAxis : xAxis;
    vec3_t right;
    vec3_t up;
    Vec3Cross(plane.normal, ref, right);
    Vec3Normalize(right);
    Vec3Cross(plane.normal, right, up);
    vec3_t centre;
    Vec3Scale(plane.normal, plane.dist, centre);
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k)
            out[i][k] = centre[k] + (signs[i][0] * right[k] + signs[i][1] * up[k]) * WINDING_HALF_SIZE;
    }
    return 4;
}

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
            plane.dist = sign ? brush->maxs[axis] : -brush->mins[axis];
        }
    }
    return count;
}

} // namespace

int phys_debug_clip_winding(vec3_t *points, int count, const phys_debug_plane_t &plane)
{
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
    if (!anyFront)
        return 0;
    if (!anyBack)
        return count;
    dists[count] = dists[0];
    sides[count] = sides[0];
    vec3_t clipped[PHYS_DEBUG_MAX_WINDING_POINTS];
    int out = 0;
    auto add = [&](const vec3_t p) {
        if (out >= PHYS_DEBUG_MAX_WINDING_POINTS) {
            Com_PrintError(CON_CHANNEL_PHYS, "phys array add overflow.\n");
            return;
        }
        Vec3Copy(p, clipped[out++]);
    };
    for (int i = 0; i < count; ++i) {
        if (sides[i] >= 0)
            add(points[i]);
        if (sides[i] * sides[i + 1] >= 0)
            continue;
        const float *p0 = points[i];
        const float *p1 = points[(i + 1) % count];
        const float t = dists[i] / (dists[i] - dists[i + 1]);
        vec3_t mid;
        for (int k = 0; k < 3; ++k) {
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
            continue;
        }
        phys_debug_plane_t reversed;
        Vec3Scale(planes[j].normal, -1.0f, reversed.normal);
        reversed.dist = -planes[j].dist;
        count = phys_debug_clip_winding(out, count, reversed);
    }
    return count < 3 ? 0 : count;
}

template <class Store> static Store *phys_debug_alloc_store(Store *store, const char *name)
{
    if (!store) {
        store = static_cast<Store *>(calloc(1, sizeof(Store)));
        if (!store)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Could not allocate memory for %s\n", name);
    }
    return store;
}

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

void phys_debug_free_collision_store()
{
    free(s_brushStore);
    s_brushStore = nullptr;
    free(s_patchStore);
    s_patchStore = nullptr;
}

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
    const int count = hull->indexCount - hull->indexCount % 3;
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
    static phys_debug_plane_t planes[DEBUG_MAX_PLANES];
    const int planeCount = BrushPlanes(brush, planes);
    if (store.windingCount + planeCount >= PHYS_DEBUG_MAX_WINDINGS) {
        Com_Printf(CON_CHANNEL_PHYS, "Debug brush windings limit exceeded, limit=%d\n",
                   static_cast<int>(PHYS_DEBUG_MAX_WINDINGS));
        return;
    }
    phys_debug_brush_t &record = store.brushes[store.brushCount];
    record.brush = brush;
    record.firstIndex = store.indexCount;
    record.firstWinding = store.windingCount;
    // The vertex numbers fit a byte: a brush has at most 256 vertices to number.
    const bool numberable = brush->numverts > 0 && brush->numverts <= 256;
    vec3_t winding[PHYS_DEBUG_MAX_WINDING_POINTS];
    for (int i = 0; i < planeCount && numberable; ++i) {
        const int count = phys_debug_build_face_winding(planes, planeCount, i, winding);
        if (!phys_debug_add_face(store, brush, winding, count)) {
            store.windingCount = record.firstWinding;
            store.indexCount = record.firstIndex;
            return;
        }
    }
    record.windingCount = static_cast<uint16_t>(store.windingCount - record.firstWinding);
    record.indexCount = static_cast<uint16_t>(store.indexCount - record.firstIndex);
    ++store.brushCount;
}

void phys_rotation_between(float out[4][3], const vec3_t a, const vec3_t b)
{
    memset(out, 0, sizeof(float) * 12);
    vec3_t axis;
    Vec3Cross(a, b, axis);
    const float lengthSq = Vec3LengthSq(axis);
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

static void phys_debug_transform_point(const float (*transform)[3], const float *in, vec3_t out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = transform ? in[0] * transform[0][k] + in[1] * transform[1][k] + in[2] * transform[2][k] +
                                 transform[3][k]
                           : in[k];
}

void phys_debug_draw_line(const vec3_t start, const vec3_t end, const vec4_t color, int duration, bool depthTest)
{
    CL_AddDebugLine(start, end, color, depthTest ? 1 : 0, duration);
}

void phys_debug_draw_box(const vec3_t mins, const vec3_t maxs, const float (*transform)[3], const vec4_t color,
                         int duration)
{
    vec3_t corners[8];
    for (int i = 0; i < 8; ++i) {
        const vec3_t local = {(i & 1) ? maxs[0] : mins[0], (i & 2) ? maxs[1] : mins[1], (i & 4) ? maxs[2] : mins[2]};
        phys_debug_transform_point(transform, local, corners[i]);
    }
    for (int i = 0; i < 8; ++i) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            if (!(i & bit))
                phys_debug_draw_line(corners[i], corners[i | bit], color, duration, false);
        }
    }
}

void phys_debug_draw_aabb(const vec3_t mins, const vec3_t maxs, const vec4_t color, int duration)
{
    phys_debug_draw_box(mins, maxs, nullptr, color, duration);
}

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
    const phys_hull_mesh_t *mesh = Phys_HullForBrush(brush);
    if (!mesh)
        return;
    ASSERT(mesh->vertCount < 100);
    auto vertex = [&](int index, vec3_t out) { phys_debug_transform_point(transform, mesh->verts[mesh->indices[index]], out); };
    for (int t = 0; t + 2 < mesh->indexCount; t += 3) {
        vec3_t corners[3];
        for (int c = 0; c < 3; ++c)
            vertex(t + c, corners[c]);
        for (int c = 0; c < 3; ++c)
            phys_debug_draw_line(corners[c], corners[(c + 1) % 3], color, 0, depthTest);
    }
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
    CL_AddDebugStarWithText(point, color, color, "", 1.0f, 0);
}

void PhysDebug_Text(const vec3_t point, const vec4_t color, float scale, const char *text)
{
    CL_AddDebugStarWithText(point, color, color, text, scale, 0);
}

void PhysDebug_DrawGeom(const phys_debug_geom_t *geom)
{
    float transform[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    if (geom->axis)
        memcpy(transform, geom->axis, sizeof(float) * 9);
    Vec3Copy(geom->origin, transform[3]);
    const vec4_t edge = {0.5f, 0.0f, 0.0f, 1.0f};
    if (const CollisionBrush *brush = geom->geom->get_brush()) {
        const vec4_t wire = {0.0f, 0.75f, 0.0f, 1.0f};
        phys_debug_draw_hull_wire_xform(brush, transform, wire, true);
        return;
    }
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
