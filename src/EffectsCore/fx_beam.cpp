/*
 * Queues the frame's beams in one fixed array and turns them into code-mesh vertices, indices and
 * draw surfaces for a view. FX_Beam_Begin empties the queue, FX_Beam_Add copies records in under a
 * lock, and FX_Beam_GenerateVerts walks them in queue order through WriteBeam. Beginning and
 * generating take no lock, so the caller must keep both apart from adding. Queue order matters: a
 * polyline beam without points of its own carries on where the last polyline beam stopped.
 */
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "EffectsCore/fx_draw_elem.h"
#include "EffectsCore/fx_beam.h"
#include "EffectsCore/fx_sprite.h"
#include "gfx_d3d/r_material.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "win32/win_critsect_scope.h"

namespace {

FxBeamInfo s_beamInfo;

constexpr uint32_t kBeamNormal = 0x3FFE7F7F;
constexpr uint32_t kBeamTangent = 0x3F7F7FFE;
// Inner stops of the five-colour gradient; with 0 and 1 at the ends they bound the four intervals
// between neighbouring colours.
constexpr float kColorSegments[3] = {0.1f, 0.5f, 0.9f};
// Offsets along W and P, an eighth of a turn apart; WriteBeam indexes them with i & 7, so the
// helix closes a turn every eight segments.
constexpr float kHelix[8][2] = {{0.0f, 1.0f},  {0.71f, 0.71f},   {1.0f, 0.0f},  {0.71f, -0.71f},
                                {0.0f, -1.0f}, {-0.71f, -0.71f}, {-1.0f, 0.0f}, {-0.71f, 0.71f}};

struct FxBeamFrame {
    const FxGenerateView *view;
    // Points left over by the last polyline beam of the frame.
    const float (*nextPoints)[3];
};

struct FxBeamAtlas {
    float uMin, uSize, vMin, vSize;
};

// The view-space (horizontal, vertical, forward) distances of a point.
void ToView(const FxGenerateView *view, const float p[3], float out[3])
{
    float d[3];
    Vec3Sub(p, view->origin, d);
    out[0] = Vec3Dot(d, view->axis[1]);
    out[1] = Vec3Dot(d, view->axis[2]);
    out[2] = Vec3Dot(d, view->axis[0]);
}

// The on-screen direction of the segment taken back into the world; false when no part of it lies
// a unit in front of the view or it is seen end on.
bool ScreenDirection(const FxGenerateView *view, const float begin[3], const float end[3], float out[3])
{
    float a[3];
    float b[3];
    ToView(view, begin, a);
    ToView(view, end, b);
    // Clip space is (h / tanX, v / tanY, 1, d): keep the part with d >= 1.
    if (a[2] < 1.0f && b[2] < 1.0f)
        return false;
    // Moves p along the line to q until its depth is one; from depth -1 towards depth 3, f is 2 /
    // 4 = 0.5. It is called only when q is at depth one or more, so the divisor is not zero.
    const auto clipTo = [](float *p, const float *q) {
        const float f = (1.0f - p[2]) / (q[2] - p[2]);
        for (int k = 0; k < 3; ++k)
            p[k] += (q[k] - p[k]) * f;
    };
    if (a[2] < 1.0f)
        clipTo(a, b);
    else if (b[2] < 1.0f)
        clipTo(b, a);
    const float sx = (b[0] / b[2] - a[0] / a[2]) / view->tanHalfFovX;
    const float sy = (b[1] / b[2] - a[1] / a[2]) / view->tanHalfFovY;
    const float h = sx * view->tanHalfFovX;
    const float v = sy * view->tanHalfFovY;
    for (int k = 0; k < 3; ++k)
        out[k] = h * view->axis[1][k] + v * view->axis[2][k];
    if (Vec3LengthSq(out) < 0.000002f)
        return false;
    Vec3Normalize(out);
    return true;
}

FxBeamAtlas AtlasOf(const Material *material, float atlasFrac)
{
    MaterialInfo info;
    Material_GetInfo(material, &info);
    const int columns = info.atlasColumns;
    const int rows = info.atlasRows;
    if (columns <= 1 && rows <= 1)
        return {0.0f, 1.0f, 0.0f, 1.0f};
    const int cols = std::max(columns, 1);
    const int rws = std::max(rows, 1);
    // The fraction picks a frame counted along the rows: in a 4 by 2 atlas 0.5 gives frame 4,
    // which is column 0 of row 1, so uMin is 0 and vMin 0.5.
    const int frame = FX_TruncToInt(static_cast<float>(cols * rws) * atlasFrac, 0, cols * rws - 1);
    return {static_cast<float>(frame % cols) / static_cast<float>(cols), 1.0f / static_cast<float>(cols),
            static_cast<float>(frame / cols) / static_cast<float>(rws), 1.0f / static_cast<float>(rws)};
}

int ColorCount(const FxBeam &beam) { return beam.type <= 1 ? 5 : 2; }

// Finds the gradient interval holding a and blends its two colours. With five stops, a = 0.3 falls
// between 0.1 and 0.5, so f is 0.5 and the result lies halfway between colours 1 and 2; with two
// stops the single interval is 0 to 1.
void BeamColor(const FxBeam &beam, float a, uint8_t out[4])
{
    const int stops = ColorCount(beam);
    int j = 0;
    float lower = 0.0f;
    float upper = 1.0f;
    for (; j < stops - 1; ++j) {
        upper = j < stops - 2 ? kColorSegments[j] : 1.0f;
        if (a <= upper)
            break;
        lower = upper;
    }
    j = std::min(j, stops - 2);
    const float f = upper > lower ? (a - lower) / (upper - lower) : 0.0f;
    for (int c = 0; c < 4; ++c) {
        const float c0 = beam.colors[j][c];
        const float c1 = beam.colors[j + 1][c];
        out[c] = static_cast<uint8_t>(FX_TruncToInt(c0 + (c1 - c0) * f, 0, 255));
    }
    if (beam.type != 1) {
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<uint8_t>(out[c] >> 2);
    }
}

void WriteVertex(GfxPackedVertex *vertex, const float xyz[3], const uint8_t color[4], float u, float v)
{
    FxPackedVertexFields fields;
    Vec3Copy(xyz, fields.xyz);
    fields.binormalSign = 1.0f;
    std::memcpy(fields.color, color, 4);
    fields.texCoord = FX_PackTexCoords(u, v);
    fields.normal = kBeamNormal;
    fields.tangent = kBeamTangent;
    FX_WritePackedVertex(vertex, fields);
}

// The points sit in a different parameter for each polyline type, as the others hold widths,
// scales or the card material. A null pointer continues from the frame's leftover points; a beam
// of 4 segments takes 5 points, so the next one starts at the sixth.
const float (*PolylineOf(const FxBeam &beam, FxBeamFrame *frame))[3]
{
    const FxBeamParam *param = nullptr;
    if (beam.type == 4)
        param = &beam.param0;
    else if (beam.type == 3)
        param = &beam.param1;
    else if (beam.type == 5)
        param = &beam.param2;
    if (!param)
        return nullptr;
    const float(*points)[3] = param->points ? param->points : frame->nextPoints;
    if (points)
        frame->nextPoints = points + beam.segmentCount + 1;
    return points;
}

void PairTexCoords(const FxBeam &beam, const FxBeamAtlas &atlas, int i, float a, float uv[2][2])
{
    const int n = beam.segmentCount;
    switch (beam.type) {
    case 0:
    case 1: {
        float u = atlas.uMin + static_cast<float>(i) * atlas.uSize / static_cast<float>(n);
        if (beam.type == 1) {
            const float s = beam.param1.value;
            const float r = beam.param2.value;
            const int repeat = FX_TruncToInt(r, 0, INT32_MAX / 2);
            u = atlas.uMin + a * atlas.uSize * s;
            // A repeat length below one unit has no remainder to take.
            if (i == n && repeat > 0) {
                float d[3];
                Vec3Sub(beam.end, beam.begin, d);
                // The last pair takes only the remainder of the length: 250 units with a repeat of
                // 100 leave 50, so u ends at half of s times the atlas width.
                const int length = FX_TruncToInt(Vec3Length(d), 0, INT32_MAX / 2);
                u = atlas.uMin + (static_cast<float>(length % repeat) / r) * s * atlas.uSize;
            }
        }
        uv[0][0] = uv[1][0] = u;
        uv[0][1] = atlas.vMin;
        uv[1][1] = atlas.vMin + atlas.vSize;
        return;
    }
    case 3:
    case 5: {
        const float scale = beam.type == 5 ? beam.param1.value : 1.0f;
        const float v = atlas.vMin + (1.0f - scale * a) * atlas.vSize;
        uv[0][0] = atlas.uMin;
        uv[1][0] = atlas.uMin + atlas.uSize;
        uv[0][1] = uv[1][1] = v;
        return;
    }
    default:
        uv[0][0] = 1.0f, uv[0][1] = 0.0f;
        uv[1][0] = 0.0f, uv[1][1] = 1.0f;
        return;
    }
}

void TipTexCoord(const FxBeam &beam, const FxBeamAtlas &atlas, bool endTip, float uv[2])
{
    if (beam.type <= 1) {
        uv[0] = endTip ? atlas.uMin + atlas.uSize : atlas.uMin;
        uv[1] = atlas.vMin + atlas.vSize * 0.5f;
    } else if (beam.type == 3 || beam.type == 5) {
        uv[0] = atlas.uMin + atlas.uSize * 0.5f;
        uv[1] = endTip ? atlas.vMin : atlas.vMin + atlas.vSize;
    } else {
        uv[0] = uv[1] = endTip ? 1.0f : 0.0f;
    }
}

// Vertex 0 is the begin tip, 1 + 2i and 2 + 2i are the pair at step i, and 2n + 3 is the end tip.
// One segment gives the triangles 0 2 1, 2 4 1, 1 4 3 and 3 4 5, which is 6n + 6 indices.
void WriteBeamIndices(uint16_t b, int n, uint16_t *out)
{
    int k = 0;
    const auto put = [&](int index) { out[k++] = static_cast<uint16_t>(b + index); };
    put(0), put(2), put(1);
    for (int s = 0; s < n; ++s)
        put(2 * s + 2), put(2 * s + 4), put(2 * s + 1), put(2 * s + 1), put(2 * s + 4), put(2 * s + 3);
    put(2 * n + 1), put(2 * n + 2), put(2 * n + 3);
}

// False when a reservation failed and the pass is to end.
bool WriteEndCard(const FxBeam &beam, const float W[3], const float P[3], int region)
{
    // Draws a diamond at the beam's begin with corners at plus and minus the width along W and P;
    // its two triangles share the diagonal along W. Having no card counts as success, so the pass
    // goes on.
    Material *cardMaterial = beam.param2.material;
    if (beam.perpSegCount != 1 || !cardMaterial)
        return true;
    uint16_t *indices;
    uint16_t base;
    int argOffset;
    if (!R_ReserveCodeMeshIndices(6, &indices) || !R_ReserveCodeMeshVerts(4, &base) ||
        !R_ReserveCodeMeshArgs(2, &argOffset))
        return false;
    const FxBeamAtlas atlas = AtlasOf(cardMaterial, beam.atlasFrac);
    const uint16_t quad[6] = {base, uint16_t(base + 2), uint16_t(base + 1), base, uint16_t(base + 1),
                              uint16_t(base + 3)};
    std::memcpy(indices, quad, sizeof(quad));
    GfxPackedVertex *verts = static_cast<GfxPackedVertex *>(R_GetCodeMeshVerts(base));
    const float w0 = beam.width;
    const float *axes[4] = {W, W, P, P};
    const float signs[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    const float u[4] = {atlas.uMin, atlas.uMin + atlas.uSize, atlas.uMin, atlas.uMin + atlas.uSize};
    const float v[4] = {atlas.vMin, atlas.vMin + atlas.vSize, atlas.vMin + atlas.vSize, atlas.vMin};
    for (int i = 0; i < 4; ++i) {
        float xyz[3];
        Vec3Mad(beam.begin, signs[i] * w0, axes[i], xyz);
        WriteVertex(&verts[i], xyz, beam.colors[0], u[i], v[i]);
    }
    R_AddEffectCodeMeshDrawSurf(cardMaterial, indices, 6, argOffset, 2, "Beam", region, beam.surfFlag != 0);
    return true;
}

// False when a reservation failed and the pass is to end.
bool WriteBeam(const FxBeam &beam, FxBeamFrame *frame, int viewIndex)
{
    const FxGenerateView *view = frame->view;
    if ((beam.type == 4 || beam.type == 5) && viewIndex == 1)
        return true;
    // Types and counts come from game code; a beam outside them draws nothing.
    const int n = beam.segmentCount;
    // At the upper limit the beam needs 2 * 16383 + 4 = 32770 vertices, which still fits the
    // 16-bit index offsets.
    if (beam.type > 5 || n < 1 || n > 0x3FFF)
        return true;
    const float startWidth = beam.width;
    const float endWidth = (beam.type == 2 || beam.type == 5) ? beam.param0.value : beam.width;
    const float helix = beam.type <= 1 ? beam.param0.value : 0.0f;
    // Must run before the visibility test: a beam out of view still uses up its points, or the
    // next one would continue from the wrong place.
    const float(*polyline)[3] = PolylineOf(beam, frame);

    float P[3];
    bool visible;
    if (beam.type == 3) {
        if (!polyline)
            return true;
        // The direction is taken over the first third of the path. Below three segments n / 3 is
        // 0, both ends are the same point and nothing is drawn.
        visible = ScreenDirection(view, polyline[0], polyline[n / 3], P);
    } else {
        visible = ScreenDirection(view, beam.begin, beam.end, P);
    }
    if (!visible) {
        if (beam.type != 4 && beam.type != 5)
            return true;
        // The path of these types can be in view when the line from begin to end is not, so they
        // go on with a fixed direction.
        Vec3Set(P, 1.0f, 0.0f, 0.0f);
    }

    const int indexCount = 6 * n + 6;
    uint16_t *indices;
    uint16_t base;
    int argOffset;
    if (!R_ReserveCodeMeshIndices(indexCount, &indices) || !R_ReserveCodeMeshVerts(2 * n + 4, &base) ||
        !R_ReserveCodeMeshArgs(2, &argOffset))
        return false;
    WriteBeamIndices(base, n, indices);
    const FxBeamAtlas atlas = beam.type == 3 ? AtlasOf(beam.material, beam.atlasFrac) : FxBeamAtlas{0, 1, 0, 1};

    float W[3];
    // Perpendicular to both the on-screen direction and the view's forward axis, so the ribbon
    // turns its flat side to the camera.
    Vec3Cross(P, view->axis[0], W);
    Vec3Normalize(W);
    float *args = R_GetCodeMeshArgs(argOffset)[0];
    float D[3];
    Vec3Sub(beam.end, beam.begin, D);
    Vec3Normalize(D);
    Vec3Copy(D, args);
    // The first argument is the plane through begin with normal D: the dot product plus this gives
    // a point's distance along the beam.
    args[3] = -Vec3Dot(D, beam.begin);
    Vec3Copy(beam.begin, args + 4);
    args[7] = 1.0f;

    GfxPackedVertex *verts = static_cast<GfxPackedVertex *>(R_GetCodeMeshVerts(base));
    float tip[2];
    TipTexCoord(beam, atlas, false, tip);
    WriteVertex(&verts[0], beam.begin, beam.colors[0], tip[0], tip[1]);
    for (int i = 0; i <= n; ++i) {
        const float a = static_cast<float>(i) / static_cast<float>(n);
        uint8_t color[4];
        BeamColor(beam, a, color);
        float centre[3];
        if (polyline) {
            Vec3Copy(polyline[i], centre);
        } else {
            for (int k = 0; k < 3; ++k)
                centre[k] = beam.begin[k] + (beam.end[k] - beam.begin[k]) * a;
        }
        if (helix != 0.0f) {
            Vec3Mad(centre, helix * kHelix[i & 7][0], W, centre);
            Vec3Mad(centre, helix * kHelix[i & 7][1], P, centre);
        }
        // This is half the ribbon's breadth, since the pair sits at minus and plus w; a width of 2
        // spans 4 units.
        const float w = startWidth + (endWidth - startWidth) * a;
        float uv[2][2];
        PairTexCoords(beam, atlas, i, a, uv);
        float xyz[3];
        Vec3Mad(centre, -w, W, xyz);
        WriteVertex(&verts[1 + 2 * i], xyz, color, uv[0][0], uv[0][1]);
        Vec3Mad(centre, w, W, xyz);
        WriteVertex(&verts[2 + 2 * i], xyz, color, uv[1][0], uv[1][1]);
    }
    TipTexCoord(beam, atlas, true, tip);
    WriteVertex(&verts[2 * n + 3], beam.end, beam.colors[ColorCount(beam) - 1], tip[0], tip[1]);
    const int region = beam.region ? int(beam.region) : int(DRAW_SURF_FX_CAMERA_EMISSIVE);
    R_AddEffectCodeMeshDrawSurf(beam.material, indices, indexCount, argOffset, 2, "Beam", region, beam.surfFlag != 0);
    if (beam.type == 3)
        return WriteEndCard(beam, W, P, region);
    return true;
}

} // namespace

void FX_Beam_Begin() { s_beamInfo.beamCount = 0; }

void FX_Beam_Add(const FxBeam *beam)
{
    // The limit test and the increment must share the lock, or two threads could write the same
    // slot.
    CriticalSectionScope lock(CRITSECT_FX_BEAM);
    if (s_beamInfo.beamCount >= FX_BEAM_LIMIT)
        return;
    s_beamInfo.beams[s_beamInfo.beamCount++] = *beam;
}

const FxBeamInfo *FX_Beam_GetInfo() { return &s_beamInfo; }

void FX_Beam_GenerateVerts(const FxBeamInfo *info, const FxGenerateView *view, int viewIndex)
{
    ASSERT(info);
    FxBeamFrame frame{view, nullptr};
    for (int i = 0; i < info->beamCount; ++i) {
        // A failed reservation ends the pass, dropping the rest of the queue for this view.
        if (!WriteBeam(info->beams[i], &frame, viewIndex))
            return;
    }
}
