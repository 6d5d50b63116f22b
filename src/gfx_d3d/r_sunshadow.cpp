/*
 * Builds two nested shadow map views along the sun and gathers what is drawn into them. Once a
 * frame R_SetupSunShadowVisibility fills frontEndDataOut->sunShadow with matrices, scissors and
 * bounding polygons, then starts the culling. Later steps add entities, queue worker commands for
 * surfaces, wait for them and emit one draw list per partition. A partitionCount below the full
 * number marks a failed setup, and the later steps check it before they do anything. The cull
 * planes are shared file state, rewritten by each setup, and the scale must be computed before
 * anything reads it.
 */
#include "gfx_d3d/r_sunshadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_add_bsp.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/r_workercmds.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_convexhull.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/com_workercmds.h"

namespace {

// Half the side of the box around the eye within which the depth range is looked for, before it is
// cut to the world.
constexpr float SUN_DEPTH_BOX_HALF = 2048.0f;
constexpr int SUN_POINT_LIST_MAX = 8;
constexpr int SUN_LIST_CORNERS = 4;
// Four planes are held back for the square border that R_GetSunShadowPartitionSidePlanes may
// append.
constexpr int SUN_PARTITION1_EDGE_PLANES_MAX = R_SUNSHADOW_SIDE_PLANES_MAX - 4;
constexpr int DRAW_LIST_SUN_SHADOW_FIRST = 23;

// Partition p uses entries p and 2 + p: the plane where its view depth begins and the one where it
// ends.
DpvsClipPlane s_sunCullPlanes[R_SUNSHADOW_CULL_PLANES];

// Each quality step halves the sample size while TileSize doubles, so the world width a map covers
// stays the same. A setting of 0.25 at quality 1 gives 0.125 over twice as many texels.
float SampleSizeNear()
{
    return Dvar_GetFloat(sm_sunSampleSizeNear) / std::exp2(static_cast<float>(Dvar_GetInt(sm_sunQuality)));
}

int TileSize()
{
    return R_SUNSHADOW_MAP_BASE_SIZE << Dvar_GetInt(sm_sunQuality);
}

// Sun-space 2-D coordinates: x against the right axis, y along up.
void SunCoords(const float axis[3][3], const float p[3], float out[2])
{
    // Must agree with the first two columns of sunViewMatrix, which use the same negated right
    // axis and the up axis.
    out[0] = -Vec3Dot(p, axis[1]);
    out[1] = Vec3Dot(p, axis[2]);
}

// Starts inside out, so the first point added sets both ends.
struct Bounds2 {
    float mins[2] = {INFINITY, INFINITY};
    float maxs[2] = {-INFINITY, -INFINITY};
    void Add(const float p[2])
    {
        for (int k = 0; k < 2; ++k) {
            mins[k] = std::min(mins[k], p[k]);
            maxs[k] = std::max(maxs[k], p[k]);
        }
    }
};

bool Finite2(const float p[2])
{
    return std::isfinite(p[0]) && std::isfinite(p[1]);
}

// A plane normalised by its normal's length, with its corner offsets; false for a zero normal.
bool NormalisedPlane(const float normal[3], float dist, DpvsClipPlane *out)
{
    // The distance is divided by the same length as the normal, which keeps the plane where it
    // was: normal (0,0,2) with 6 becomes (0,0,1) with 3.
    const float length = Vec3Length(normal);
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    Vec3Scale(normal, 1.0f / length, out->normal);
    out->dist = dist / length;
    out->pad = 0;
    // The corner offsets follow from the plane, so they are filled once it is complete.
    R_DpvsFillCorners(out);
    return true;
}

// Also false while there is no front-end data, so it can be asked at any time.
bool SunIsDirectional()
{
    return frontEndDataOut && frontEndDataOut->sunLight.type == GFX_LIGHT_TYPE_DIR;
}

} // namespace

// An orthonormal frame with axis[0] opposite to the light's direction. R_SetupSunShadowMaps checks
// that the light is directional before calling this.
void R_SetupSunAxis(float axis[3][3])
{
    const float *dir = frontEndDataOut->sunLight.dir;
    Vec3Scale(dir, -1.0f, axis[0]);
    float up[3] = {0.0f, 0.0f, 1.0f};
    // For a unit direction this holds within about 18 degrees of vertical. There the cross product
    // with world up would shrink towards zero, so x takes its place.
    if (axis[0][0] * axis[0][0] + axis[0][1] * axis[0][1] < 0.1f)
        Vec3Set(up, 1.0f, 0.0f, 0.0f);
    Vec3Cross(up, axis[0], axis[1]);
    const float length = Vec3Length(axis[1]);
    Vec3Scale(axis[1], 1.0f / (length > 0.0f ? length : 1.0f), axis[1]);
    // Already of unit length, since the two factors are perpendicular unit vectors.
    Vec3Cross(axis[0], axis[1], axis[2]);
}

// Points are row vectors, multiplied from the left and divided by w. On false, the points before
// the failing one have already been written.
bool R_ProjectPoints(int count, const float matrix[4][4], const float (*in)[3], float (*out)[3])
{
    for (int i = 0; i < count; ++i) {
        float h[4];
        for (int c = 0; c < 4; ++c)
            h[c] = in[i][0] * matrix[0][c] + in[i][1] * matrix[1][c] + in[i][2] * matrix[2][c] + matrix[3][c];
        // A w of zero, below zero or NaN has no usable projection; the division would mirror the
        // point or blow it up.
        if (!(h[3] > 0.0f))
            return false;
        for (int c = 0; c < 3; ++c)
            out[i][c] = h[c] / h[3];
    }
    return true;
}

// Finds the interval along axis[0] that the sun views must cover. The line through centre along
// that axis is cut with a box around the eye, the stretch inside is widened by range, and the
// corners of the result are projected on the axis.
bool R_GetSunShadowDepthRange(const float axis[3][3], const float viewOrigin[3], const float centre[3], float range,
                              float *distMin, float *distMax)
{
    const float *forward = axis[0];
    float boxMin[3], boxMax[3];
    for (int k = 0; k < 3; ++k) {
        boxMin[k] = std::max(viewOrigin[k] - SUN_DEPTH_BOX_HALF, rgp.world->mins[k]);
        boxMax[k] = std::min(viewOrigin[k] + SUN_DEPTH_BOX_HALF, rgp.world->maxs[k]);
        // A view outside the world (or a world without extent) has nothing to shadow.
        if (!(boxMin[k] <= boxMax[k]))
            return false;
    }
    float hitMin[3] = {INFINITY, INFINITY, INFINITY};
    float hitMax[3] = {-INFINITY, -INFINITY, -INFINITY};
    int hits = 0;
    for (int face = 0; face < 6; ++face) {
        // Faces 0 to 2 are the low sides on x, y and z, and 3 to 5 the high ones.
        const int a = face % 3;
        // A line parallel to a face never meets it, and the division below would be by zero.
        if (forward[a] == 0.0f)
            continue;
        const float t = ((face < 3 ? boxMin[a] : boxMax[a]) - centre[a]) / forward[a];
        float p[3];
        // The coordinate across the face is taken from the box itself, so rounding cannot move the
        // point off the face; only the other two need testing.
        for (int k = 0; k < 3; ++k)
            p[k] = k == a ? (face < 3 ? boxMin[a] : boxMax[a]) : centre[k] + t * forward[k];
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        if (p[b] < boxMin[b] || p[b] > boxMax[b] || p[c] < boxMin[c] || p[c] > boxMax[c])
            continue;
        for (int k = 0; k < 3; ++k) {
            hitMin[k] = std::min(hitMin[k], p[k]);
            hitMax[k] = std::max(hitMax[k], p[k]);
        }
        ++hits;
    }
    float mins[3], maxs[3];
    // Fewer than two hits give no stretch to work from, so the whole box is used.
    for (int k = 0; k < 3; ++k) {
        mins[k] = hits < 2 ? boxMin[k] : std::max(hitMin[k] - range, boxMin[k]);
        maxs[k] = hits < 2 ? boxMax[k] : std::min(hitMax[k] + range, boxMax[k]);
    }
    float dMin = INFINITY, dMax = -INFINITY;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner choose the low or high side on x, y and z.
        const float p[3] = {corner & 1 ? maxs[0] : mins[0], corner & 2 ? maxs[1] : mins[1],
                            corner & 4 ? maxs[2] : mins[2]};
        const float d = Vec3Dot(forward, p);
        dMin = std::min(dMin, d);
        dMax = std::max(dMax, d);
    }
    // Draws the far end in to range beyond the centre when that lies inside the interval: for 0 to
    // 4000, a centre at 500 and a range of 1000, the far end becomes 1500.
    const float centreFar = Vec3Dot(forward, centre) + range;
    if (centreFar > dMin && centreFar < dMax)
        dMax = centreFar;
    *distMin = dMin;
    *distMax = dMax;
    // The projection divides by the extent, so an empty or infinite interval has to be refused
    // here.
    return std::isfinite(dMin) && std::isfinite(dMax) && dMin < dMax;
}

// Takes the convex hull of the outline points and stores it in map coordinates relative to the
// unsnapped origin. The order of points matters: the first four are the view's corners, later ones
// lie closer to the eye and are marked near.
bool R_SetupSunShadowBoundingPoly(GfxSunShadowBoundingPoly *poly, int pointCount, const float (*points)[2],
                                  const float origin[2], const float snappedOrigin[2], float size,
                                  const float offset[2])
{
    ASSERT((pointCount <= SUN_POINT_LIST_MAX));
    // Stays 0 on each failing path and is set only once the points are complete.
    poly->pointCount = 0;
    vec2_t work[SUN_POINT_LIST_MAX];
    vec2_t hull[SUN_POINT_LIST_MAX];
    for (int i = 0; i < pointCount; ++i) {
        if (!Finite2(points[i]))
            return false;
        work[i][0] = points[i][0];
        work[i][1] = points[i][1];
    }
    const int count = Com_ConvexHull(work, pointCount, hull);
    // Fewer than three points enclose no area, and more than the limit would not fit the polygon's
    // arrays.
    if (count < 3 || count > R_SUNSHADOW_SIDE_PLANES_MAX)
        return false;
    const float scale = 2.0f / size;
    for (int i = 0; i < count; ++i) {
        // The hull point is one of the inputs; the nearest tells which.
        int nearest = 0;
        // The strict comparison below lets the lowest index win a tie, so a view corner is
        // preferred over a near point in the same place.
        float best = INFINITY;
        for (int j = 0; j < pointCount; ++j) {
            const float dx = hull[i][0] - points[j][0], dy = hull[i][1] - points[j][1];
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                nearest = j;
            }
        }
        poly->pointIsNear[i] = nearest >= SUN_LIST_CORNERS ? 1 : 0;
        for (int k = 0; k < 2; ++k)
            poly->points[i][k] = scale * (hull[i][k] - origin[k]) + offset[k];
    }
    poly->pointCount = count;
    // The shift lost by snapping is stored in sun-space units, because its size in map units
    // depends on the sample size of the partition.
    poly->snapDelta[0] = origin[0] - snappedOrigin[0];
    poly->snapDelta[1] = origin[1] - snappedOrigin[1];
    return true;
}

// Gives the polygon's edges in map coordinates, moved by the snap shift so that they match a
// projection built around the snapped origin. The array needs room for R_SUNSHADOW_SIDE_PLANES_MAX
// edges.
int R_GetSunShadowPartitionEdges(const GfxSunShadowBoundingPoly *poly, float sampleSize, int partitionIndex,
                                 int mapSize, float (*edges)[2][2])
{
    const int n = poly->pointCount;
    ASSERT(n >= 3 && n <= R_SUNSHADOW_SIDE_PLANES_MAX);
    // Map units per sun-space unit: the map is 2 units wide and covers sampleSize * mapSize.
    const float k = 2.0f / (sampleSize * static_cast<float>(mapSize));
    float points[R_SUNSHADOW_SIDE_PLANES_MAX][2];
    for (int i = 0; i < n; ++i) {
        points[i][0] = poly->points[i][0] + poly->snapDelta[0] * k;
        points[i][1] = poly->points[i][1] + poly->snapDelta[1] * k;
    }
    const bool border = R_SunShadowPartitionHasBorder(partitionIndex);
    int count = 0;
    for (int j = 0; j < n; ++j) {
        const int next = (j + 1) % n;
        // An edge between two far corners is left out when there is a border, which bounds that
        // side instead.
        if (border && !poly->pointIsNear[j] && !poly->pointIsNear[next])
            continue;
        // The hull of this module never leaves more edges than the border leaves room for; were it
        // to, the partition would still be bounded by the border.
        if (border && count == SUN_PARTITION1_EDGE_PLANES_MAX)
            break;
        for (int c = 0; c < 2; ++c) {
            edges[count][0][c] = points[j][c];
            edges[count][1][c] = points[next][c];
        }
        ++count;
    }
    return count;
}

// Both the edge list and the side planes ask this, so dropped edges and added border planes always
// go together.
bool R_SunShadowPartitionHasBorder(int partitionIndex)
{
    return partitionIndex == 1 && scene.sunShadowScaleCached;
}

float R_GetSunShadowSampleSizeNear()
{
    return SampleSizeNear();
}

int R_GetSunShadowMapSize()
{
    return TileSize();
}

// Turns each edge into a plane without a depth part and appends the border if there is one. Values
// are positive to the right of the edge's direction: from (0,0) to (1,0) gives (0,-1,0,0).
int R_GetSunShadowPartitionSidePlanes(const GfxSunShadowBoundingPoly *poly, float sampleSize, int partitionIndex,
                                      float (*out)[4], int mapSize)
{
    float edges[R_SUNSHADOW_SIDE_PLANES_MAX][2][2];
    int count = R_GetSunShadowPartitionEdges(poly, sampleSize, partitionIndex, mapSize, edges);
    for (int e = 0; e < count; ++e) {
        const float *from = edges[e][0];
        const float *to = edges[e][1];
        float *plane = out[e];
        plane[0] = to[1] - from[1];
        plane[1] = from[0] - to[0];
        plane[2] = 0.0f;
        plane[3] = -(plane[0] * from[0] + plane[1] * from[1]);
    }
    if (R_SunShadowPartitionHasBorder(partitionIndex)) {
        // The four planes bound the square from -scale to scale on both axes. With a scale of 0.5
        // the first is (1,0,0,0.5), which is zero at x = -0.5.
        const float s = R_GetSunShadowScale().scale;
        const float normals[4][2] = {{2 * s, 0}, {0, -2 * s}, {-2 * s, 0}, {0, 2 * s}};
        for (const auto &normal : normals) {
            float *plane = out[count++];
            plane[0] = normal[0];
            plane[1] = normal[1];
            plane[2] = 0.0f;
            plane[3] = 2.0f * s * s;
        }
    }
    return count;
}

// An orthographic projection with depth reversed: 1 at zNear and 0 at zFar. For 100 and 300, depth
// is 1/200, so 100 gives -0.5 + 1.5 = 1 and 300 gives 0. zFar must be greater than zNear, which
// R_GetSunShadowDepthRange has checked.
void R_SetupSunShadowPartitionProjection(GfxViewParms *parms, const float offset[2], float sampleSize, float zNear,
                                         float zFar, int mapSize)
{
    ASSERT((sampleSize));
    std::memset(parms->projectionMatrix, 0, sizeof(parms->projectionMatrix));
    const float k = 2.0f / (sampleSize * static_cast<float>(mapSize));
    const float depth = 1.0f / (zFar - zNear);
    parms->projectionMatrix[0][0] = k;
    parms->projectionMatrix[1][1] = k;
    parms->projectionMatrix[2][2] = -depth;
    parms->projectionMatrix[3][0] = offset[0];
    parms->projectionMatrix[3][1] = offset[1];
    parms->projectionMatrix[3][2] = zFar * depth;
    parms->projectionMatrix[3][3] = 1.0f;
    // Comes last because it works from the finished projection and the view matrix the caller has
    // already set.
    R_SetupViewProjection(parms);
}

// A plane whose value is 0 at the eye and grows by 1 for every sampleSize * zNear * scale units
// along the view axis. With 0.25, 4 and 100 that is 100 units. The view's zNear must not be zero.
void R_SetupSunShadowNearPlane(const GfxViewParms *view, float plane[4], float scale)
{
    ASSERT((view->zNear));
    const float k = 1.0f / (SampleSizeNear() * view->zNear * scale);
    Vec3Scale(view->axis[0], k, plane);
    plane[3] = -Vec3Dot(view->origin, plane);
}

// Splits the view's depth using the value of the near plane: partition 0 covers 0 to 1 and
// partition 1 covers 0.75 to ratio. The overlap from 0.75 to 1 is in both. The first two planes
// are positive beyond the start of a partition and the last two before its end.
void R_SetupSunShadowCullPlanes(const float plane[4])
{
    const float ratio = R_GetSunShadowScale().ratio;
    float negated[3];
    Vec3Scale(plane, -1.0f, negated);
    const bool ok = NormalisedPlane(plane, plane[3], &s_sunCullPlanes[0]) &&
                    NormalisedPlane(plane, plane[3] - 0.75f, &s_sunCullPlanes[1]) &&
                    NormalisedPlane(negated, 1.0f - plane[3], &s_sunCullPlanes[2]) &&
                    NormalisedPlane(negated, ratio - plane[3], &s_sunCullPlanes[3]);
    ASSERT_MSG(ok, "(length > 0)");
}

const DpvsClipPlane *R_GetSunShadowCullPlanes()
{
    return s_sunCullPlanes;
}

// Places both partitions in their maps. The outline of the view, seen along the sun, is fitted to
// a square map, the origin is snapped to a coarse grid, and from these come scissors, offsets, the
// sun view matrix, polygons and cull planes. On false, part of sunShadow may already be written,
// so the caller must not count any partition.
bool R_SetupSunShadowPartitions(const GfxViewParms *view, const float axis[3][3], GfxSunShadow *sunShadow,
                                int mapSize, float offsets[2][2], float nearPlane[4])
{
    const GfxSunShadowScale &scale = R_GetSunShadowScale();
    const float rho = scale.ratio;
    const float M = static_cast<float>(mapSize);
    const float Ms = static_cast<float>(scale.scaledMapSize);
    const float s0 = SampleSizeNear();
    float V[2];
    SunCoords(axis, view->origin, V);
    // The four corners of the view at projected depth 1, in order around the rectangle.
    static const float ndc[4][3] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    float corners3[4][3];
    if (!R_ProjectPoints(4, view->inverseViewProjectionMatrix, ndc, corners3))
        return false;
    float list0[5][2], list1[8][2];
    // A bounds the eye and the corners; B bounds what partition 1 needs, the corners and the
    // points where it begins, without the eye.
    Bounds2 A, B;
    A.Add(V);
    for (int k = 0; k < 4; ++k) {
        float C[2];
        SunCoords(axis, corners3[k], C);
        if (!Finite2(C))
            return false;
        float Q[2];
        // The point on the line from eye to corner where partition 1 begins, matching the 0.75 of
        // its cull plane. With a ratio of 4 it lies 0.1875 of the way out.
        for (int c = 0; c < 2; ++c)
            Q[c] = V[c] + (0.75f / rho) * (C[c] - V[c]);
        A.Add(C);
        B.Add(C);
        B.Add(Q);
        // Corners go first in both lists, since R_SetupSunShadowBoundingPoly tells near points by
        // their index.
        std::memcpy(list0[k], C, sizeof(C));
        std::memcpy(list1[k], C, sizeof(C));
        std::memcpy(list1[4 + k], Q, sizeof(Q));
    }
    std::memcpy(list0[4], V, sizeof(V));
    const float widthA = A.maxs[0] - A.mins[0];
    const float heightA = A.maxs[1] - A.mins[1];
    // The longer side decides the scale, so both sides fit the square map without stretching.
    const float L = widthA >= heightA ? widthA : heightA;
    // L is a divisor below; a view without extent, or with broken values, gets no sun shadow.
    if (!(L > 0.0f) || !std::isfinite(L) || !Finite2(V))
        return false;

    const float s1 = s0 * rho;
    // The origin moves in steps of numerator texels of partition 1 instead of following the eye
    // smoothly, which keeps shadow edges from crawling. floor rounds down for negative values too:
    // with g = 16, -5 snaps to -16.
    const float g = s1 * static_cast<float>(scale.numerator);
    const float S[2] = {g * std::floor(V[0] / g), g * std::floor(V[1] / g)};
    // Texels per unit of the outline; one texel is held back so that the outline can keep off the
    // map's edge.
    const float tau = (M - 1.0f) / L;
    // The margin that centres the scaled map in the full one. For 1024 and 768 it is 128, and E is
    // then 896.
    const int J = static_cast<int>(static_cast<unsigned>(mapSize - scale.scaledMapSize) / 2u);
    const float Jf = static_cast<float>(J);
    const float E = M - Jf;
    const float h = static_cast<float>(mapSize / 2);
    const float f = Ms / M;
    float centre[3];
    Dvar_GetVec3(sm_sunShadowCenter, centre);
    // A centre of exactly zero means that none is set, and partition 1 then follows the view.
    const bool fixedCentre = centre[0] != 0.0f || centre[1] != 0.0f || centre[2] != 0.0f;
    float Cc[2] = {};
    if (fixedCentre)
        SunCoords(axis, centre, Cc);

    int32_t *w0 = sunShadow->partition[0].scissor;
    int32_t *w1 = sunShadow->partition[1].scissor;
    // Scissors hold x, y, width and height. The small subtraction keeps a rounding error on a
    // whole number from adding a texel: 1024.0001 still gives 1024.
    w0[2] = static_cast<uint16_t>(std::ceil(M * widthA / L - 0.001f));
    w0[3] = static_cast<uint16_t>(std::ceil(M * heightA / L - 0.001f));
    float t0x, t1x, t0y, t1y;
    // The outline is pushed against the map side nearer to the eye: the right one here, the left
    // one otherwise. t0x and t1x are the eye's columns in the two maps.
    if (V[0] >= (A.mins[0] + A.maxs[0]) * 0.5f) {
        const float a = (A.maxs[0] - V[0]) * tau;
        t0x = (M - 1.0f) - a;
        w0[0] = mapSize - w0[2];
        w1[0] = J;
        if (fixedCentre) {
            // Puts the fixed centre in the middle of the map and the eye at its distance from
            // there in partition 1 texels.
            t1x = h + (V[0] - Cc[0]) / s1;
            w1[2] = scale.scaledMapSize;
        } else {
            t1x = (E - 1.0f) - a * f;
            // Trims the part of the scaled map that B does not reach, but never past its edge.
            w1[2] = std::min(static_cast<int>(std::ceil(E - (A.maxs[0] - B.maxs[0]) * tau)) - J, scale.scaledMapSize);
        }
    } else {
        const float a = (V[0] - A.mins[0]) * tau;
        t0x = 1.0f + a;
        w0[0] = 0;
        if (fixedCentre) {
            t1x = h + (V[0] - Cc[0]) / s1;
            w1[0] = J;
        } else {
            t1x = (Jf + 1.0f) + a * f;
            w1[0] = std::max(J, static_cast<int>(std::floor(Jf + (B.mins[0] - A.mins[0]) * tau)));
        }
        w1[2] = static_cast<int>(E) - w1[0];
    }
    // Rows count downwards while sun-space y points up, so this test and the signs below are the
    // reverse of those for x.
    if (V[1] <= (A.mins[1] + A.maxs[1]) * 0.5f) {
        const float a = (V[1] - A.mins[1]) * tau;
        t0y = (M - 1.0f) - a;
        w0[1] = mapSize - w0[3];
        w1[1] = J;
        if (fixedCentre) {
            t1y = h - (V[1] - Cc[1]) / s1;
            w1[3] = scale.scaledMapSize;
        } else {
            t1y = (E - 1.0f) - a * f;
            w1[3] = std::min(static_cast<int>(std::ceil(E - (B.mins[1] - A.mins[1]) * tau)) - J, scale.scaledMapSize);
        }
    } else {
        const float a = (A.maxs[1] - V[1]) * tau;
        t0y = 1.0f + a;
        w0[1] = 0;
        if (fixedCentre) {
            t1y = h - (V[1] - Cc[1]) / s1;
            w1[1] = J;
        } else {
            t1y = (Jf + 1.0f) + a * f;
            w1[1] = std::max(J, static_cast<int>(std::floor(Jf + (A.maxs[1] - B.maxs[1]) * tau)));
        }
        w1[3] = static_cast<int>(E) - w1[1];
    }
    // Without a cached scale there is no border, and partition 1 uses the same scissor as
    // partition 0.
    if (!scene.sunShadowScaleCached)
        std::memcpy(w1, w0, sizeof(sunShadow->partition[1].scissor));

    // Moves from the eye's texel to that of the snapped origin and rounds down, so that the origin
    // falls on a whole texel in both maps.
    const float c0 = std::floor(t0x + (S[0] - V[0]) / s0);
    const float r0 = std::floor(t0y - (S[1] - V[1]) / s0);
    const float c1 = std::floor(t1x + (S[0] - V[0]) / s1);
    const float r1 = std::floor(t1y - (S[1] - V[1]) / s1);
    // A centre far outside the world (a console value) places partition 1 nowhere.
    if (!std::isfinite(c0) || !std::isfinite(r0) || !std::isfinite(c1) || !std::isfinite(r1))
        return false;
    // Takes a lookup position in partition 0 to partition 1: multiply by 1 / ratio and add the
    // first two values. The y part is (… + 1) * 0.5 because the two maps are stacked, each taking
    // half the height, with partition 1 in the second half.
    const float sw[4] = {c1 / M - (c0 / M) / rho, (r1 / M - (r0 / M) / rho + 1.0f) * 0.5f, 0.0f, 1.0f / rho};
    const float ss[4] = {16.0f / scale.scale, 32.0f / scale.scale, 0.0f, 0.0f};
    std::memcpy(sunShadow->switchPartition, sw, sizeof(sw));
    std::memcpy(sunShadow->shadowmapScale, ss, sizeof(ss));
    // From texels to the projection's -1 to 1 range: column 0 becomes -1 and the middle 0, while
    // row 0 becomes 1.
    offsets[0][0] = 2.0f * c0 / M - 1.0f;
    offsets[0][1] = 1.0f - 2.0f * r0 / M;
    offsets[1][0] = 2.0f * c1 / M - 1.0f;
    offsets[1][1] = 1.0f - 2.0f * r1 / M;

    float(*m)[4] = sunShadow->sunViewMatrix;
    for (int k = 0; k < 3; ++k) {
        m[k][0] = -axis[1][k];
        m[k][1] = axis[2][k];
        m[k][2] = axis[0][k];
        m[k][3] = 0.0f;
    }
    // Only x and y are moved to the snapped origin. Depth stays the plain product with axis[0],
    // the measure in which R_GetSunShadowDepthRange gives its interval.
    m[3][0] = -S[0];
    m[3][1] = -S[1];
    m[3][2] = 0.0f;
    m[3][3] = 1.0f;

    // Partition 0 is outlined by the corners and the eye, partition 1 by the corners and the
    // points where it begins.
    if (!R_SetupSunShadowBoundingPoly(&sunShadow->partition[0].boundingPoly, 5, list0, V, S, L, offsets[0]) ||
        !R_SetupSunShadowBoundingPoly(&sunShadow->partition[1].boundingPoly, 8, list1, V, S, L, offsets[1]))
        return false;
    R_SetupSunShadowNearPlane(view, nearPlane, tau);
    // Reads the plane filled by the call above, so the two must stay in this order.
    R_SetupSunShadowCullPlanes(nearPlane);
    return true;
}

// Builds the lookup from partition 0's matrix: x goes from -1..1 to 0..1, and y to 0..0.5 from the
// top, the first half of the stacked maps. The projection is orthographic, so the fourth column is
// free to carry the near plane, whose value tells how far into the view a point lies.
void R_SetupSunShadowLookup(GfxSunShadow *sunShadow, const float nearPlane[4], const GfxViewParms *parms)
{
    const float(*m)[4] = parms->viewProjectionMatrix;
    for (int i = 0; i < 4; ++i) {
        sunShadow->lookupMatrix[i][0] = (m[i][0] + m[i][3]) * 0.5f;
        sunShadow->lookupMatrix[i][1] = (m[i][3] - m[i][1]) * 0.25f;
        sunShadow->lookupMatrix[i][2] = m[i][2];
        sunShadow->lookupMatrix[i][3] = nearPlane[i];
    }
}

bool R_SetupSunShadowMaps(const GfxViewParms *view, GfxSunShadow *sunShadow)
{
    // Cleared first, so that each early return leaves a count the later steps recognise as no sun
    // shadow.
    sunShadow->partitionCount = 0;
    if (!rgp.world || !SunIsDirectional())
        return false;
    const int mapSize = TileSize();
    // Has to come before anything below that calls R_GetSunShadowScale.
    if (!scene.sunShadowScaleCached)
        R_ComputeSunShadowScale(mapSize);
    float axis[3][3];
    R_SetupSunAxis(axis);
    float offsets[2][2];
    float nearPlane[4];
    if (!R_SetupSunShadowPartitions(view, axis, sunShadow, mapSize, offsets, nearPlane))
        return false;
    const float ratio = R_GetSunShadowScale().ratio;
    float sampleSize = SampleSizeNear();
    // The world width covered by partition 1's map, the larger of the two.
    const float range = sampleSize * ratio * static_cast<float>(mapSize);
    float distMin, distMax;
    // A depth range without extent along the sun leaves the view without a sun shadow.
    if (!R_GetSunShadowDepthRange(axis, view->origin, view->origin, range, &distMin, &distMax))
        return false;
    for (int p = 0; p < GFX_SUN_SHADOW_PARTITIONS; ++p) {
        GfxSunShadowPartition &partition = sunShadow->partition[p];
        GfxViewParms &parms = partition.shadowViewParms;
        parms = GfxViewParms{};
        // The light's direction with a fourth component of 0: a direction rather than a position,
        // as the sun has none.
        Vec3Scale(axis[0], -1.0f, parms.origin);
        parms.origin[3] = 0.0f;
        std::memcpy(parms.axis, axis, sizeof(parms.axis));
        std::memcpy(parms.viewMatrix, sunShadow->sunViewMatrix, sizeof(parms.viewMatrix));
        parms.cameraCellIndex = -1;
        R_SetupSunShadowPartitionProjection(&parms, offsets[p], sampleSize, distMin, distMax, mapSize);
        float planes[R_SUNSHADOW_SIDE_PLANES_MAX][4];
        const int count = R_GetSunShadowPartitionSidePlanes(&partition.boundingPoly, sampleSize, p, planes, mapSize);
        // The start and end planes of this partition, from the four that
        // R_SetupSunShadowPartitions has just filled.
        const DpvsClipPlane boundary[2] = {s_sunCullPlanes[p], s_sunCullPlanes[2 + p]};
        R_DpvsSetupSunShadowView(&parms, planes, count, p, boundary, scene.sunShadowScaleCached);
        ++sunShadow->partitionCount;
        // Partition 1 uses samples ratio times as large over the same number of texels.
        sampleSize *= ratio;
    }
    // Needs partition 0's viewProjectionMatrix, so it can only follow the loop.
    R_SetupSunShadowLookup(sunShadow, nearPlane, &sunShadow->partition[0].shadowViewParms);
    return true;
}

void R_StartSunShadowVisibility(uint32_t)
{
    const PixNamedEventScope event("shadow maps");
    ASSERT((rgp.world));
    for (int view = SCENE_VIEW_SUNSHADOW_0; view <= SCENE_VIEW_SUNSHADOW_1; ++view)
        R_DpvsSunShadowCells(view, true);
}

// Runs twice in a frame: with 1 straight after the cells are found, and with 2 from
// R_AddSunShadowEntityVisibility.
void R_FinishSunShadowVisibility(uint32_t flags)
{
    for (int view = SCENE_VIEW_SUNSHADOW_0; view <= SCENE_VIEW_SUNSHADOW_1; ++view)
        R_DpvsSubmitSunShadowJobs(view, flags);
}

// Must run after the workers that fill the surface lists are done. Each partition's draw list is
// the stretch of drawSurfs added between start and the new drawSurfCount.
void R_EmitSunShadowMapSurfs(GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("emit sun shadow map surfs");
    ASSERT(SunIsDirectional());
    GfxBackEndData *data = frontEndDataOut;
    for (int p = 0; p < GFX_SUN_SHADOW_PARTITIONS; ++p) {
        GfxViewDrawList &list = viewInfo->drawList[DRAW_LIST_SUN_SHADOW_FIRST + p];
        list = GfxViewDrawList{};
        list.baseTechType = 1;
        list.viewInfo = viewInfo;
        Vec3Copy(data->sunLight.dir, list.viewOrigin);
        list.viewOrigin[3] = 0.0f;
        list.isExtraCam = viewInfo->isExtraCam;
        const int start = data->drawSurfCount;
        // Each partition owns four neighbouring surface lists, one for the BSP and three from the
        // static models on, hence the step of 4.
        R_MergeAndEmitDrawSurfLists(DRAW_SURF_SUNSHADOW_0_BSP + 4 * p, 1, data);
        R_MergeAndEmitDrawSurfLists(DRAW_SURF_SUNSHADOW_0_SMODEL + 4 * p, 3, data);
        list.start = start;
        list.count = data->drawSurfCount - start;
        data->sunShadow.partition[p].partitionIndex = p;
    }
}

void R_SetupSunShadowVisibility(const GfxViewParms *viewParms)
{
    GfxSunShadow *sunShadow = &frontEndDataOut->sunShadow;
    // A primary light index of 0 means that the world has no sun light.
    if (!rgp.world || rgp.world->dpvsPlanes.cellCount <= 0 || !rgp.world->sunPrimaryLightIndex)
        return;
    // The sun views take their cells once a frame (the first view that asks).
    if (dpvsGlob.cachedCellBase[SCENE_VIEW_SUNSHADOW_0] || dpvsGlob.cachedCellBase[SCENE_VIEW_SUNSHADOW_1])
        return;
    // On failure no cells are taken and partitionCount stays short, so the steps later in the
    // frame do nothing.
    if (!R_SetupSunShadowMaps(viewParms, sunShadow))
        return;
    R_StartSunShadowVisibility(1);
    R_FinishSunShadowVisibility(1);
}

// Extra cameras never get a sun shadow of their own.
bool R_ViewWantsSunShadow(const GfxViewInfo *viewInfo)
{
    return !viewInfo->isExtraCam && Dvar_GetBool(sm_enable) && scene.sunShadowsAllowed;
}

// Queueing and finishing both ask this, so the wait happens for the same views that queued work.
bool R_SunHoldsShadowMap(const GfxViewInfo *viewInfo)
{
    const GfxBackEndData *data = frontEndDataOut;
    if (!viewInfo->sunShadowActive || !rgp.world || data->sunShadow.partitionCount != GFX_SUN_SHADOW_PARTITIONS ||
        !SunIsDirectional())
        return false;
    const uint32_t sun = rgp.world->sunPrimaryLightIndex;
    // The index is checked against the limit before it is used in the array.
    return sun && sun < GFX_SHADOWABLE_LIGHT_COUNT && data->shadowableLightHasShadowMap[sun];
}

// The second submission, for entities, is made only when both partitions were set up.
void R_AddSunShadowEntityVisibility(const GfxViewInfo *viewInfo)
{
    if (viewInfo->sunShadowActive && frontEndDataOut->sunShadow.partitionCount == GFX_SUN_SHADOW_PARTITIONS)
        R_FinishSunShadowVisibility(2);
}

// Hands BSP and static model surfaces to workers as two separate commands;
// R_FinishSunShadowSurfaces must follow before the lists are used.
void R_QueueSunShadowSurfaces(GfxViewInfo *viewInfo)
{
    if (!R_SunHoldsShadowMap(viewInfo))
        return;
    GfxWorkerCmdEmit cmd{};
    cmd.viewInfo = viewInfo;
    cmd.sunShadow = &frontEndDataOut->sunShadow;
    Com_AddWorkerCmd(&r_add_bsp_sunWorkerCmd, &cmd, nullptr);
    Com_AddWorkerCmd(&r_add_staticmodel_sunWorkerCmd, &cmd, nullptr);
}

void R_FinishSunShadowSurfaces(GfxViewInfo *viewInfo)
{
    if (!R_SunHoldsShadowMap(viewInfo))
        return;
    // Both kinds of command have to end first, because the emit step merges the lists they write.
    Com_WaitWorkerCmdsOfType(&r_add_bsp_sunWorkerCmd);
    Com_WaitWorkerCmdsOfType(&r_add_staticmodel_sunWorkerCmd);
    R_EmitSunShadowMapSurfs(viewInfo);
}

namespace {

// One flag per local client, false until set.
bool s_firstPersonPlayerShadow[MAX_LOCAL_CLIENTS];

} // namespace

// An index out of range is ignored here and reads as false below, so callers need no check of
// their own.
void R_SetFirstPersonPlayerShadow(int localClientNum, bool enabled)
{
    if (localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS)
        s_firstPersonPlayerShadow[localClientNum] = enabled;
}

bool R_IsFirstPersonPlayerShadowOn(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS && s_firstPersonPlayerShadow[localClientNum];
}
