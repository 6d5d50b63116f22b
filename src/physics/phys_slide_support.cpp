/*
 * Solves and reports slide moves of convex shapes. gjk_slide_solve_planes finds the shortest
 * correction that brings a wanted move in front of the contact planes, adding the worst violated
 * plane each round and keeping the best subset of those held. The fit functions turn a bounding
 * box into a rounded or cylindrical shape. The trace functions translate a hit into TraceResults,
 * taking surface flags and contents from the clip map, which must be loaded; gjk_trace_set_hit_ent
 * refines the hit that gjk_trace_from_hit wrote, so it comes second.
 */
#include "physics/phys_slide_support.h"

#include <algorithm>
#include <cstring>

#include "cgame/cg_entity_record.h"
#include "bgame/bg_entity_state.h"
#include "game/g_local.h"
#include "glass/glass_assets.h"
#include "qcommon/cm_local.h"

#include "qcommon/cm_traceresults.h"
#include "universal/com_vector.h"
#include "zk/physics/include/phys_assert.h"

namespace {

enum : int {
    SOLVE_SLOTS = 4,
    // All four slot bits together: 1 + 2 + 4 + 8.
    SOLVE_FULL_SET = 15,
};

constexpr float SOLVE_START_SLACK = 1.0e13f;
// For two unit normals the determinant is the squared sine of their angle, so pairs less than
// about 0.18 degrees apart are rejected before a division by almost zero.
constexpr float SOLVE_DET_EPSILON = 0.00001f;

// The active set: up to four planes in slots, with their targets measured from w and the dot
// products of their normals.
struct solve_state_t {
    const gjk_contact_plane_t *plane[SOLVE_SLOTS];
    float b[SOLVE_SLOTS];
    // Filled for pairs of held planes as each plane joins. The diagonal is not written, and
    // entries of a dropped plane stay stale until its slot is used again.
    float c[SOLVE_SLOTS][SOLVE_SLOTS];
};

// The length of -1 lies below that of a real correction, so an unfilled subset loses every
// comparison with one.
struct solve_subset_t {
    int mask = 0;
    float lambda[SOLVE_SLOTS] = {};
    float length = -1.0f; // squared length of the correction
};

void Solve_Consider(const solve_subset_t &candidate, solve_subset_t *best)
{
    // A tie keeps the subset found first.
    if (candidate.length > best->length)
        *best = candidate;
}

// Solves for the two multipliers that meet both planes exactly. With c = 0.5 and both targets 3,
// uk and ui are 1.5 and det is 0.75, so each multiplier is 2 and the squared length is 4 + 4 + 2 *
// 0.5 * 4 = 12.
void Solve_Pair(const solve_state_t &s, int k, int i, solve_subset_t *best)
{
    const float c = s.c[k][i];
    const float uk = s.b[k] - c * s.b[i];
    const float ui = s.b[i] - c * s.b[k];
    const float det = 1.0f - c * c;
    // A negative multiplier would pull the move towards a plane instead of pushing it off. Testing
    // uk and ui is enough, since a positive det does not change their sign.
    if (uk < 0.0f || ui < 0.0f || det <= SOLVE_DET_EPSILON)
        return;
    solve_subset_t pair;
    pair.mask = (1 << k) | (1 << i);
    pair.lambda[k] = uk / det;
    pair.lambda[i] = ui / det;
    pair.length = (uk * uk + 2.0f * c * uk * ui + ui * ui) / (det * det);
    Solve_Consider(pair, best);
}

void Solve_Triple(const solve_state_t &s, int k, int i, int j, solve_subset_t *best)
{
    const int idx[3] = {k, i, j};
    float g[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col)
            g[r][col] = r == col ? 1.0f : s.c[idx[r]][idx[col]];
    }
    // The cofactors already carry their signs, so the determinant below is a plain sum. It nears
    // zero when the three normals lie almost in one plane.
    const float cof00 = g[1][1] * g[2][2] - g[1][2] * g[2][1];
    const float cof01 = g[1][2] * g[2][0] - g[1][0] * g[2][2];
    const float cof02 = g[1][0] * g[2][1] - g[1][1] * g[2][0];
    const float det = g[0][0] * cof00 + g[0][1] * cof01 + g[0][2] * cof02;
    if (det <= SOLVE_DET_EPSILON)
        return;
    // Cramer's rule: the numerator of each multiplier is det G with its column replaced by b.
    float num[3];
    for (int col = 0; col < 3; ++col) {
        float m[3][3];
        for (int r = 0; r < 3; ++r) {
            for (int q = 0; q < 3; ++q)
                m[r][q] = q == col ? s.b[idx[r]] : g[r][q];
        }
        num[col] = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                   m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        // The determinant is positive here, so the numerator has the sign of the multiplier
        // itself.
        if (num[col] < 0.0f)
            return;
    }
    solve_subset_t triple;
    triple.mask = (1 << k) | (1 << i) | (1 << j);
    float length = 0.0f;
    // Squared length of the summed push: the squares first, then each pair of different planes
    // counted twice. Perpendicular planes with targets 1, 2 and 3 give 1 + 4 + 9 = 14.
    for (int a = 0; a < 3; ++a) {
        triple.lambda[idx[a]] = num[a] / det;
        length += triple.lambda[idx[a]] * triple.lambda[idx[a]];
    }
    for (int a = 0; a < 3; ++a) {
        for (int q = a + 1; q < 3; ++q)
            length += 2.0f * g[a][q] * triple.lambda[idx[a]] * triple.lambda[idx[q]];
    }
    triple.length = length;
    Solve_Consider(triple, best);
}

// The best subset that holds the new plane k together with planes of the current set.
solve_subset_t Solve_BestSubset(const solve_state_t &s, int set, int k)
{
    // Starts with plane k alone, where the multiplier is simply its target. Candidates hold at
    // most three planes, which is enough to fix a point in space.
    solve_subset_t best;
    best.mask = 1 << k;
    best.lambda[k] = s.b[k];
    best.length = s.b[k] * s.b[k];
    for (int i = 0; i < SOLVE_SLOTS; ++i) {
        if (!(set & (1 << i)))
            continue;
        Solve_Pair(s, k, i, &best);
        for (int j = i + 1; j < SOLVE_SLOTS; ++j) {
            if (set & (1 << j))
                Solve_Triple(s, k, i, j, &best);
        }
    }
    return best;
}

// The enabled, unused plane with the smallest slack at v; null when none is violated.
int Solve_MostViolated(const gjk_contact_plane_set_t *planes, const bool *used, const vec3_t v)
{
    int worst = -1;
    float worstSlack = SOLVE_START_SLACK;
    for (int i = 0; i < planes->count; ++i) {
        const gjk_contact_plane_t &plane = planes->planes[i];
        if (!plane.active || used[i])
            continue;
        // Negative slack means v lies behind the plane; a plane met exactly has slack 0 and is not
        // picked.
        const float slack = Vec3Dot(plane.normal, v) - plane.gap;
        if (slack < worstSlack) {
            worstSlack = slack;
            worst = i;
        }
    }
    return worst >= 0 && worstSlack < 0.0f ? worst : -1;
}

int Solve_FreeSlot(int set)
{
    for (int slot = 0; slot < SOLVE_SLOTS; ++slot) {
        if (!(set & (1 << slot)))
            return slot;
    }
    return -1;
}

} // namespace

// A plane asks that dot(normal, v) be at least its gap. For w = (3, 0, -2) and one floor with
// normal (0, 0, 1) and gap 0, the target is 2 and the result (3, 0, 0). With no violated plane the
// result is w itself. The output is written last, so it may be the same array as w.
void gjk_slide_solve_planes(const vec3_t w, const gjk_contact_plane_set_t *planes, vec3_t out)
{
    // Sized by the maximum, so planes->count must not exceed it. Marking a plane as used means it
    // is tried at most once, even if it is later dropped from the set.
    bool used[GJK_CONTACT_PLANES_MAX] = {};
    solve_state_t s = {};
    vec3_t v;
    Vec3Copy(w, v);
    int set = 0;
    float best = 0.0f;
    for (int iteration = 0; iteration < planes->count; ++iteration) {
        const int index = Solve_MostViolated(planes, used, v);
        if (index < 0)
            break;
        used[index] = true;
        // The kept subset has at most three planes, so one of the four slots is free for the new
        // one.
        const int k = Solve_FreeSlot(set);
        PHYS_ASSERT(set >= 0 && set < SOLVE_FULL_SET, "(cur_set >= 0 && cur_set < 15)");
        if (k < 0)
            break;
        const gjk_contact_plane_t *plane = &planes->planes[index];
        s.plane[k] = plane;
        // Measured from w, not from the current v, because each round works out the whole
        // correction afresh.
        s.b[k] = plane->gap - Vec3Dot(plane->normal, w);
        for (int i = 0; i < SOLVE_SLOTS; ++i) {
            if (set & (1 << i))
                s.c[k][i] = s.c[i][k] = Vec3Dot(plane->normal, s.plane[i]->normal);
        }
        const solve_subset_t subset = Solve_BestSubset(s, set, k);
        // Adding a plane should not shorten the correction; if it does, the loop ends with v as
        // the previous round left it.
        if (subset.length < best)
            break;
        best = subset.length;
        set = subset.mask;
        // The new multipliers replace the old ones, so v is rebuilt from w rather than moved
        // further.
        Vec3Copy(w, v);
        for (int i = 0; i < SOLVE_SLOTS; ++i) {
            if (set & (1 << i))
                Vec3Mad(v, subset.lambda[i], s.plane[i]->normal, v);
        }
    }
    Vec3Copy(v, out);
}

void gjk_double_sphere_fit_box(const vec3_t mins, const vec3_t maxs, float margin, gjk_double_sphere_t *shape)
{
    // The y size is not measured, so the box is expected to be as deep as it is wide. A box from
    // (-15, -15, 0) to (15, 15, 70) gives g = 15 and centres at heights 55 and 15, which with the
    // radius span 0 to 70.
    const float g = 0.5f * std::min(maxs[0] - mins[0], maxs[2] - mins[2]);
    shape->m_center[0] = phys_vec3(maxs[0] - g, maxs[1] - g, maxs[2] - g);
    shape->m_center[1] = phys_vec3(mins[0] + g, mins[1] + g, mins[2] + g);
    shape->m_mid = (shape->m_center[0] + shape->m_center[1]) * 0.5f;
    shape->m_radius[0] = shape->m_radius[1] = 0.0f;
    shape->m_geom_radius = g + margin;
    // A box without width or height passes only with a positive margin.
    PHYS_ASSERT(shape->m_geom_radius > 0.0f, "(gjk_capsule->m_geom_radius > 0.0f)");
    shape->m_count = 2;
}

void gjk_cylinder_fit_box(const vec3_t mins, const vec3_t maxs, float margin, gjk_cylinder_t *shape)
{
    shape->m_axis = 2;
    shape->m_half_height = 0.5f * (maxs[2] - mins[2]);
    shape->m_radius = 0.5f * std::min(maxs[0] - mins[0], maxs[2] - mins[2]);
    shape->m_geom_radius = margin;
    shape->m_axes = phys_mat33_identity();
    // Only the height is taken from the box, so it is expected to be centred on the vertical axis:
    // heights 0 to 70 put the centre at 35 with a half height of 35.
    shape->m_position = phys_vec3(0.0f, 0.0f, 0.5f * (mins[2] + maxs[2]));
}

namespace {

constexpr int CAULK_ABSENT = 0x7FFFFFFE;
// Lies below the z of a unit normal, which is at least -1, so the first side without caulk is
// accepted.
constexpr float SIDE_BEST_START = -10.0f;

// The caulk's place in the clip map's material table is remembered and checked against the table
// at each use: a later map's table may sit where the last one was, with its caulk elsewhere or its
// flags changed, and the flags are always read from the table in use. A table without caulk is
// searched again each time. Each thread that runs slide moves keeps its own place, so no lock is
// needed.
thread_local uint32_t s_caulkIndex = 0;

int Caulk_Flags()
{
    const CollisionMaterial *materials = cm.info.materials;
    // The index is tested first, since a smaller table than the last one would otherwise be read
    // past its end.
    if (s_caulkIndex < cm.info.numMaterials && !std::strcmp(materials[s_caulkIndex].name, "caulk"))
        return materials[s_caulkIndex].surfaceFlags;
    for (uint32_t i = 0; i < cm.info.numMaterials; ++i) {
        if (!std::strcmp(materials[i].name, "caulk")) {
            s_caulkIndex = i;
            return materials[i].surfaceFlags;
        }
    }
    return CAULK_ABSENT;
}

} // namespace

// Prefers a surface other than caulk: the top, then the listed side facing most upwards, then the
// axial sides in index order. Caulk's flags are returned only when nothing else is found.
int gjk_brush_pick_sflags(const CollisionBrush *brush)
{
    const int caulk = Caulk_Flags();
    const int top = brush->axialSurfaceFlags[1][2];
    if (top != caulk)
        return top;
    int best = -1;
    float bestZ = SIDE_BEST_START;
    for (uint32_t i = 0; i < brush->numsides; ++i) {
        const CollisionBrushSide &side = brush->sides[i];
        if (side.surfaceFlags != caulk && side.plane->normal[2] > bestZ) {
            bestZ = side.plane->normal[2];
            best = static_cast<int>(i);
        }
    }
    if (best >= 0)
        return brush->sides[best].surfaceFlags;
    for (int sign = 0; sign < 2; ++sign) {
        for (int axis = 0; axis < 3; ++axis) {
            if (brush->axialSurfaceFlags[sign][axis] != caulk)
                return brush->axialSurfaceFlags[sign][axis];
        }
    }
    return caulk;
}


// The entity pointer is untyped, so the kind is checked before the cast; other kinds give null.
game_entity_t *gjk_ent_info_t::get_gent() const
{
    return is_gent() ? static_cast<game_entity_t *>(m_ent) : nullptr;
}

const GlassPane *gjk_ent_info_t::get_glass() const
{
    return is_glass() ? static_cast<const GlassPane *>(m_ent) : nullptr;
}

void gjk_trace_clear(TraceResults *result)
{
    *result = {};
    // Zeroing alone would read as a move blocked at its very start; 1 means the whole move is
    // clear.
    result->fraction = 1.0f;
    result->partIndex = TRACE_PART_INDEX_NONE;
}

namespace {

// The entity number a hit reports: game and client entities by number; everything else is the
// world.
uint16_t HitEntityNumber(const gjk_ent_info_t *info)
{
    // A glass hit falls through to the world number, as a pane has no entity number here.
    if (info && info->is_gent() && info->m_ent)
        return static_cast<uint16_t>(info->get_gent()->s.number);
    if (info && info->is_cent() && info->m_ent)
        return static_cast<uint16_t>(static_cast<const centity_t *>(info->m_ent)->nextState.number);
    return ENTITYNUM_WORLD;
}

// A pane's id as the glass traces report it.
uint16_t GlassPieceId(const GlassPane *pane)
{
    return static_cast<uint16_t>(pane->index & 0xFFFF);
}

void HitSurface(const gjk_base_t *geom, TraceResults *result)
{
    // A brush decides first, then the material of a partition's leaf if its index is within the
    // table; other shapes report zeros.
    if (const CollisionBrush *brush = geom ? geom->get_brush() : nullptr) {
        result->contents = static_cast<uint32_t>(brush->contents);
        result->sflags = gjk_brush_pick_sflags(brush);
        return;
    }
    const auto *partition = geom && geom->get_geom_type() == GJK_GEOM_PARTITION
                                ? static_cast<const gjk_partition_t *>(geom)
                                : nullptr;
    if (partition && partition->m_leaf && partition->m_leaf->materialIndex < cm.info.numMaterials) {
        const CollisionMaterial &material = cm.info.materials[partition->m_leaf->materialIndex];
        result->sflags = material.surfaceFlags;
        result->contents = static_cast<uint32_t>(material.contents);
        return;
    }
    result->sflags = 0;
    result->contents = 0;
}

} // namespace

void gjk_trace_from_hit(const gjk_trace_output_t *hit, uint8_t walkable, TraceResults *result)
{
    result->allsolid = 0;
    result->fraction = hit->m_hit_time;
    // A negative distance means the shapes already overlapped when the move began.
    result->startsolid = hit->m_hit_dist < 0.0f;
    Vec3Copy(hit->m_normal, result->normal);
    result->walkable = walkable;
    const gjk_ent_info_t *info = hit->m_gi ? hit->m_gi->m_ent_info : nullptr;
    Trace_SetHit(result, TRACE_HITTYPE_ENTITY, HitEntityNumber(info));
    HitSurface(hit->m_gi ? hit->m_gi->m_geom : nullptr, result);
    result->modelIndex = 0;
    result->partName = 0;
    result->partIndex = TRACE_PART_INDEX_NONE;
    result->partGroup = 0;
    result->reserved[1] = 0;
}

void gjk_trace_set_hit_ent(const gjk_trace_output_t *hit, TraceResults *result)
{
    const gjk_ent_info_t *info = hit->m_gi ? hit->m_gi->m_ent_info : nullptr;
    if (info && info->is_glass() && info->m_ent) {
        Trace_SetHit(result, TRACE_HITTYPE_GLASS, GlassPieceId(info->get_glass()));
        return;
    }
    Trace_SetHit(result, TRACE_HITTYPE_ENTITY, HitEntityNumber(info));
}

// Accepts a bottom contact at once when its normal is steep enough upwards; otherwise the geometry
// itself decides from the contact point and the up direction in its own space.
bool gjk_hit_is_walkable(const gjk_trace_output_t *hit)
{
    if (!hit->m_is_bottom)
        return false;
    if (hit->m_normal[2] >= GJK_WALKABLE_UP_DOT)
        return true;
    const gjk_base_t *geom = hit->m_gi ? hit->m_gi->m_geom : nullptr;
    if (!geom)
        return false;
    vec3_t point, up = {0.0f, 0.0f, 1.0f};
    Vec3Copy(hit->m_point, point);
    if (const gjk_ent_info_t *info = hit->m_gi->m_ent_info) {
        vec3_t offset;
        Vec3Sub(hit->m_point, info->m_origin, offset);
        for (int i = 0; i < 3; ++i) {
            // The axis rows turn world into local coordinates. With rows (0,1,0), (-1,0,0),
            // (0,0,1) an offset of (0,5,0) becomes (5,0,0), and up, the z of each row, stays
            // (0,0,1).
            point[i] = Vec3Dot(offset, info->m_axis[i]);
            up[i] = info->m_axis[i][2];
        }
    }
    return geom->is_walkable_contact(point, up);
}
