/*
 * Keeps one list of at most 96 ropes and turns the visible ones into code-mesh triangles.
 * R_AddRopeToScene or R_AddRope copies a rope's record into the list; R_RenderRopes later walks it
 * for one view, and RenderRope picks the shape, reserves mesh space, writes indices and vertices
 * and adds a draw surface. R_ResetRopes has to run between frames, or the old ropes stay listed
 * and the list fills up. A record holds pointers to its points, material and lighting handle, so
 * these must stay valid until the ropes are rendered.
 */
#include "gfx_d3d/r_rope_render.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_drawsurf.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr float kRibbonDistance = 16.0f;
constexpr float kLightingReuseDistanceSq = 16.0f;
constexpr float kHalfSqrt2 = 0.70710677f;
constexpr float kPi = 3.14159265358979323846f;
constexpr uint32_t kRopeColor = 0xFFFFFFFFu;

constexpr uint16_t kRibbonIndices[GFX_ROPE_RIBBON_SEGMENT_INDICES] = {0, 1, 2, 1, 3, 2};
// Pattern numbers below the ring size are vertices of ring j, the others belong to ring j + 1:
// with five vertices per tube ring, 0, 1, 5 joins two vertices of one ring to the first of the
// next. A new ring size needs a new pattern.
constexpr uint16_t kTubeIndices[GFX_ROPE_TUBE_SEGMENT_INDICES] = {0, 1, 5, 1, 6, 5, 1, 2, 6, 2, 7, 6,
                                                                  2, 3, 7, 3, 8, 7, 3, 4, 8, 4, 9, 8};
// Texture u across a ring, as half floats.
constexpr uint32_t kRibbonU[GFX_ROPE_RIBBON_RING] = {0x0000, 0x3C00};
constexpr uint32_t kTubeU[GFX_ROPE_TUBE_RING] = {0x0000, 0x3266, 0x3666, 0x3A66, 0x3C00};

GfxRopeList s_ropeList;

// The result is a ten-bit two's complement field: 1 gives 0x1FF and -1 gives 0x201. Without the
// mask the sign bits of a negative field would spill into the fields above it in
// R_PackRopeUnitVec.
uint32_t PackUnitField(float c)
{
    // NaN compares false both ways and ends as 0.
    const float clamped = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : (c == c ? c : 0.0f));
    return static_cast<uint32_t>(std::lround(clamped * 511.0f)) & 0x3FFu;
}

void Sub(const float a[3], const float b[3], float out[3])
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

// Inner points take the direction between their two neighbours, which smooths the bend; the end
// points have one neighbour and use the single segment there. With at least one segment, next and
// prev are never the same index.
void Tangent(const GfxRope &rope, int i, float out[3])
{
    const int n = rope.segmentCount;
    const int next = std::min(i + 1, n);
    const int prev = std::max(i - 1, 0);
    Sub(rope.points[next], rope.points[prev], out);
    Vec3Normalize(out);
}

// The ring's side and up directions at a point seen from the camera.
void RingAxes(const float point[3], const float tangent[3], const float camera[3], float side[3], float up[3])
{
    float toPoint[3];
    Sub(point, camera, toPoint);
    // Side is square to both the rope and the line of sight, so the width is seen in full. The
    // second cross product then gives an up that points back to the camera: tangent (1,0,0) and
    // toPoint (0,0,-1) give side (0,1,0) and up (0,0,1).
    Vec3Cross(tangent, toPoint, side);
    Vec3Normalize(side);
    Vec3Cross(tangent, side, up);
    Vec3Normalize(up);
}

void Offset(const float p[3], const float dir[3], float scale, float out[3])
{
    out[0] = p[0] + dir[0] * scale;
    out[1] = p[1] + dir[1] * scale;
    out[2] = p[2] + dir[2] * scale;
}

// The width w is the distance from the rope's centre line, so a ribbon is 2w wide. A ribbon's two
// vertices share the normal facing the camera; a tube's five lie on a half circle from -r over u
// to r, and each has its own outward direction as normal.
void WriteRing(const float p[3], const float t[3], const float r[3], const float u[3], float w, float v, bool ribbon,
               GfxRopeVertex *out)
{
    auto put = [&](int k, const float dir[3], float scale, const float normal[3], uint32_t uBits) {
        float position[3];
        Offset(p, dir, scale, position);
        R_PackRopeVertex(position, uBits, v, normal, t, &out[k]);
    };
    const float minusR[3] = {-r[0], -r[1], -r[2]};
    if (ribbon) {
        put(0, minusR, w, u, kRibbonU[0]);
        put(1, r, w, u, kRibbonU[1]);
        return;
    }
    // The sum of two unit vectors at right angles has length sqrt 2 and is scaled here by half of
    // sqrt 2 to length 1, so these vertices keep the distance w and a unit normal.
    const float leftUp[3] = {(u[0] - r[0]) * kHalfSqrt2, (u[1] - r[1]) * kHalfSqrt2, (u[2] - r[2]) * kHalfSqrt2};
    const float rightUp[3] = {(u[0] + r[0]) * kHalfSqrt2, (u[1] + r[1]) * kHalfSqrt2, (u[2] + r[2]) * kHalfSqrt2};
    put(0, minusR, w, minusR, kTubeU[0]);
    put(1, leftUp, w, leftUp, kTubeU[1]);
    put(2, u, w, u, kTubeU[2]);
    put(3, rightUp, w, rightUp, kTubeU[3]);
    put(4, r, w, r, kTubeU[4]);
}

void WriteIndices(int segmentCount, bool ribbon, uint16_t baseVertex, uint16_t *indices)
{
    const uint16_t *pattern = ribbon ? kRibbonIndices : kTubeIndices;
    const int patternCount = ribbon ? GFX_ROPE_RIBBON_SEGMENT_INDICES : GFX_ROPE_TUBE_SEGMENT_INDICES;
    const int ring = ribbon ? GFX_ROPE_RIBBON_RING : GFX_ROPE_TUBE_RING;
    int written = 0;
    for (int j = 0; j < segmentCount; ++j)
        for (int k = 0; k < patternCount; ++k)
            indices[written++] = static_cast<uint16_t>(baseVertex + j * ring + pattern[k]);
    const int indexCount = patternCount * segmentCount;
    ASSERT_MSG(written / 2 == indexCount / 2, "indexPairIter == indexCount/2\n\t%d,%d", written / 2, indexCount / 2);
}

// Writes segmentCount + 1 rings, the count RenderRope reserves for. The division by n relies on
// R_AddRope refusing a rope without segments.
void WriteVerts(const GfxRope &rope, const float camera[3], bool ribbon, GfxRopeVertex *verts)
{
    const int n = rope.segmentCount;
    const int ring = ribbon ? GFX_ROPE_RIBBON_RING : GFX_ROPE_TUBE_RING;
    float v = 0.0f;
    for (int i = 0; i <= n; ++i) {
        const float *p = rope.points[i];
        const float w = rope.startThickness +
                        (rope.endThickness - rope.startThickness) * static_cast<float>(i) / static_cast<float>(n);
        // v grows with length over width, so the texture keeps its proportions on thin and thick
        // ropes: at w = 1 a length of 4 pi (about 12.57) adds 1. A ring of zero width keeps the
        // previous v, which avoids a division by zero.
        if (i > 0 && w != 0.0f)
            v += Vec3Distance(p, rope.points[i - 1]) * 0.25f / (kPi * w);
        float t[3], r[3], u[3];
        Tangent(rope, i, t);
        RingAxes(p, t, camera, r, u);
        WriteRing(p, t, r, u, w, v, ribbon, verts + i * ring);
    }
}

// Tessellates one rope; false when the code mesh is full.
bool RenderRope(const GfxRopeRenderCmd *cmd, GfxRope *rope, int region, bool forceRibbon)
{
    const float *first = rope->points[0];
    const float *last = rope->points[rope->segmentCount];
    const float mid[3] = {(first[0] + last[0]) * 0.5f, (first[1] + last[1]) * 0.5f, (first[2] + last[2]) * 0.5f};
    const float halfLength = Vec3Distance(first, last) * 0.5f;
    const float distance = Vec3Distance(cmd->cameraPos, mid);
    const uint16_t handle =
        R_GetXModelLightingHandle(mid, kLightingReuseDistanceSq, 0, rope->lightingHandle, &rope->lightingInfo);
    // No lighting handle skips just this rope, and true lets R_RenderRopes go on with the next.
    // This comes before the reservations, so a skipped rope uses no mesh space.
    if (!handle)
        return true;
    ASSERT(rope->lightingInfo.primaryLightIndex != 255);
    // The distance is taken to the near side of a sphere around the two end points: with the
    // middle 30 away and a half length of 10 the value is 20, past 16, so a ribbon is drawn. A
    // long rope passing near the camera thus stays a tube.
    const bool ribbon = forceRibbon || distance - halfLength > kRibbonDistance;
    const int ring = ribbon ? GFX_ROPE_RIBBON_RING : GFX_ROPE_TUBE_RING;
    const int indexCount =
        (ribbon ? GFX_ROPE_RIBBON_SEGMENT_INDICES : GFX_ROPE_TUBE_SEGMENT_INDICES) * rope->segmentCount;
    uint16_t *indices = nullptr;
    uint16_t baseVertex = 0;
    int argOffset = 0;
    if (!R_ReserveCodeMeshIndices(indexCount, &indices) ||
        !R_ReserveCodeMeshVerts(ring * (rope->segmentCount + 1), &baseVertex) || !R_ReserveCodeMeshArgs(1, &argOffset))
        return false;
    WriteIndices(rope->segmentCount, ribbon, baseVertex, indices);
    WriteVerts(*rope, cmd->cameraPos, ribbon, static_cast<GfxRopeVertex *>(R_GetCodeMeshVerts(baseVertex)));
    float(*arg)[4] = R_GetCodeMeshArgs(argOffset);
    // The mesh argument carries the model-lighting handle as a float in all four components.
    const float h = static_cast<float>(handle);
    (*arg)[0] = (*arg)[1] = (*arg)[2] = (*arg)[3] = h;
    R_AddRopeMeshDrawSurf(rope->material, indices, indexCount, argOffset, 1, rope->lightingInfo.primaryLightIndex,
                          rope->lightingInfo.reflectionProbeIndex, region);
    return true;
}

} // namespace

// Rebuilds a half float from the bits of a float: the low 14 bits come from the clamped exponent
// and mantissa, the top two from the float's own top bits. For 1.0 (0x3F800000) d is -0x400, which
// gives 0x3C00; 2.0 gives d = 0 and 0x4000. Zero is clamped at the low end and comes out as
// 0x0001.
uint32_t R_PackRopeHalf(float value)
{
    const uint32_t b = std::bit_cast<uint32_t>(value);
    const int32_t d = std::clamp(static_cast<int32_t>((b >> 13) & 0x3FFFFu) - 0x20000, -0x3FFF, 0x3FFF);
    return (static_cast<uint32_t>(d) & 0x3FFFu) | ((b >> 16) & 0xC000u);
}

uint32_t R_PackRopeUnitVec(const float v[3])
{
    return PackUnitField(v[0]) | (PackUnitField(v[1]) << 10) | (PackUnitField(v[2]) << 20);
}

void R_PackRopeVertex(const float position[3], uint32_t uBits, float v, const float normal[3],
                      const float tangent[3], GfxRopeVertex *out)
{
    out->xyzw[0] = position[0];
    out->xyzw[1] = position[1];
    out->xyzw[2] = position[2];
    out->xyzw[3] = 1.0f;
    out->color = kRopeColor;
    out->texCoord = (uBits & 0xFFFFu) | (R_PackRopeHalf(v) << 16);
    out->normal = R_PackRopeUnitVec(normal);
    out->tangent = R_PackRopeUnitVec(tangent);
}

void R_ResetRopes()
{
    s_ropeList.count = 0;
}

bool R_AddRope(const GfxRope *rope)
{
    ASSERT(rope);
    ASSERT(rope->lightingHandle);
    if (s_ropeList.count >= GFX_MAX_ROPES)
        return false;
    if (!rope->points || !rope->material || rope->segmentCount < 1 || rope->segmentCount > GFX_ROPE_MAX_SEGMENTS)
        return false;
    // The struct is copied but not what it points to. The limit and the field tests come first, so
    // a refused rope leaves the count as it was.
    GfxRope &added = s_ropeList.ropes[s_ropeList.count++];
    added = *rope;
    added.cleared = 0;
    return true;
}

// A client number out of range gives no bits, so the box counts as seen in no view.
// R_CullSegmentByFrustum answers the same case with true, which also means not visible.
uint32_t R_CullRope(const float mins[3], const float maxs[3], int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= GFX_MAX_CLIENT_VIEWS_DPVS)
        return 0;
    uint32_t bits = 0;
    for (int view = 0; view < SCENE_VIEW_COUNT; ++view) {
        // A view never set up (a server without a scene) has no planes and holds nothing.
        if (!dpvsGlob.views[localClientNum][view].frustumPlaneCount)
            continue;
        if (!R_DpvsBoxCulledInView(mins, maxs, localClientNum, view))
            bits |= 1u << view;
    }
    return bits;
}

const void *R_GetWorldRopes()
{
    return nullptr;
}

GfxRopeList *R_GetRopeList()
{
    return &s_ropeList;
}

// Draws the ropes whose bit for viewIndex is set. The list is not const in effect: the lighting
// lookup writes into each drawn rope's lightingInfo.
void R_RenderRopes(const GfxRopeRenderCmd *cmd, int viewIndex, int region, bool forceRibbon)
{
    GfxRopeList *list = cmd->ropeInfo;
    for (int i = 0; i < list->count; ++i) {
        GfxRope *rope = &list->ropes[i];
        if (!((rope->visibilityBits >> viewIndex) & 1u))
            continue;
        // False means the code mesh is full, so the ropes further down the list are not tried for
        // this view.
        if (!RenderRope(cmd, rope, region, forceRibbon))
            return;
    }
}

void R_RenderRopesCmd(const GfxRopeRenderCmd *cmd)
{
    ASSERT(cmd);
    ASSERT(cmd->ropeInfo);
    R_RenderRopes(cmd, 0, GFX_ROPE_DEFAULT_REGION, false);
}

// R_AddRope tests against GFX_MAX_ROPES; changing just one of the two names stops the build here.
static_assert(int(R_MAX_ROPES_PER_FRAME) == int(GFX_MAX_ROPES));

bool R_CullSegmentByFrustum(int localClientNum, const vec3_t start, const vec3_t end, float margin)
{
    if (localClientNum < 0 || localClientNum >= GFX_MAX_CLIENT_VIEWS_DPVS)
        return true;
    // The view's planes face inwards: the frustum grown by the margin culls only a segment lying
    // further than the margin outside one plane, so a rope close in front of the eye stays.
    return R_IsSegmentOutsideView(localClientNum, start, end, -margin);
}

uint32_t R_BoxVisibleInViews(const vec3_t mins, const vec3_t maxs, int localClientNum)
{
    return R_CullRope(mins, maxs, localClientNum);
}

Material *R_GetWorldRopeMaterial()
{
    // The world record carries no rope data (R_GetWorldRopes), so no material of its own.
    return nullptr;
}

bool R_AddRopeToScene(const GfxRopeEntry &entry)
{
    // The rope keeps its handle in a 32-bit word; the list holds a pointer to its 16-bit half.
    GfxRope rope{};
    rope.startThickness = entry.halfWidth[0];
    rope.endThickness = entry.halfWidth[1];
    rope.material = entry.material;
    rope.segmentCount = entry.segmentCount;
    rope.points = entry.points;
    rope.lightingHandle = reinterpret_cast<uint16_t *>(entry.lightingHandle);
    // 255 marks a light index not yet looked up; RenderRope asserts that the lighting lookup has
    // replaced it.
    rope.lightingInfo.primaryLightIndex = 255;
    rope.visibilityBits = entry.viewBits;
    return R_AddRope(&rope);
}
