// Occluders: the enabled world occluders nearest the camera become occlusion volumes of five
// planes (the occluder's own and one through the eye and each edge) for the frame.
#include <cstring>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

// One world occluder as its 68 bytes lie in the world data: 4 of flags, 16 of name and 48 for the
// four corners. ReadOccluder copies it byte for byte, so neither order nor size may change. The
// corners must run around the quad, because edge k is taken from corner k to corner (k + 1) & 3.
struct GfxOccluder {
    uint32_t flags;
    char name[16];
    float points[4][3];
};
static_assert(sizeof(GfxOccluder) == 68);

constexpr uint32_t OCCLUDER_ENABLED = 1;

const float kVisibleEdgeColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
const float kReplacedColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kKeptFillColor[4] = {0.0f, 0.0f, 1.0f, 0.25f};
const float kKeptOutlineColor[4] = {0.0f, 0.5f, 1.0f, 1.0f};

// Slot i here, in s_chosenDist2 and in dpvsGlob.occluderPlanes describes the same occluder, so the
// three are written together. Entries below dpvsGlob.numOccluders hold this frame's choice, in no
// order of distance.
int s_chosenIndex[DPVS_MAX_OCCLUDERS];
float s_chosenDist2[DPVS_MAX_OCCLUDERS];

GfxOccluder ReadOccluder(const GfxWorld *world, uint32_t index)
{
    GfxOccluder occluder;
    std::memcpy(&occluder, world->occluders + size_t(index) * sizeof(GfxOccluder), sizeof(occluder));
    return occluder;
}

float ClipValue(const DpvsClipPlane &plane, const float p[3])
{
    return Vec3Dot(plane.normal, p) + plane.dist;
}

// An exact comparison, so it finds the far plane only where the frustum holds a bit-for-bit copy
// of it.
bool SamePlane(const DpvsClipPlane &a, const DpvsClipPlane &b)
{
    return a.normal[0] == b.normal[0] && a.normal[1] == b.normal[1] && a.normal[2] == b.normal[2] && a.dist == b.dist;
}

// Bit k set when edge k (corner k to k + 1) keeps a part inside every frustum plane but the far one.
int VisibleEdgeMask(const GfxOccluder &occ, const DpvsClipPlane *planes, int count, int ignored)
{
    int mask = 0;
    for (int k = 0; k < 4; ++k) {
        float a[3], b[3];
        Vec3Copy(occ.points[k], a);
        Vec3Copy(occ.points[(k + 1) & 3], b);
        bool hidden = false;
        // The planes shorten the segment one after another, so each one tests what the earlier
        // ones left. An end exactly on a plane counts as inside.
        for (int i = 0; i < count && !hidden; ++i) {
            if (i == ignored)
                continue;
            const float da = ClipValue(planes[i], a);
            const float db = ClipValue(planes[i], b);
            if (da < 0.0f && db < 0.0f) {
                hidden = true;
            } else if (da < 0.0f || db < 0.0f) {
                float *moved = da < 0.0f ? a : b;
                // The same fraction from a to b serves whichever end is outside: da = -1 and db =
                // 3 give 0.25 and move a, da = 3 and db = -1 give 0.75 and move b.
                const float t = da / (da - db);
                for (int c = 0; c < 3; ++c)
                    moved[c] = a[c] + t * (b[c] - a[c]);
            }
        }
        if (!hidden)
            mask |= 1 << k;
    }
    return mask;
}

// The result is used as dot(n, p) - out[3], the opposite sign of the dist in ClipValue. A zero
// normal gives a plane whose value is 0 everywhere; BoxInsideVolume needs a negative value, so a
// volume with such a plane hides nothing.
void PlaneThrough(const float n[3], const float p[3], float out[4])
{
    float unit[3];
    Vec3Copy(n, unit);
    if (Vec3Length(unit) > 0.0f)
        Vec3Normalize(unit);
    Vec3Copy(unit, out);
    out[3] = Vec3Dot(unit, p);
}

void DrawOutline(const GfxOccluder &occ, const float color[4])
{
    R_AddDebugPolyline(R_GetFrameDebugGlobals(), 4, occ.points, color, 0);
}

// The kept occluder from both sides, so it shows whichever way the camera faces it.
void DrawKept(const GfxOccluder &occ)
{
    const float reversed[4][3] = {{occ.points[3][0], occ.points[3][1], occ.points[3][2]},
                                  {occ.points[2][0], occ.points[2][1], occ.points[2][2]},
                                  {occ.points[1][0], occ.points[1][1], occ.points[1][2]},
                                  {occ.points[0][0], occ.points[0][1], occ.points[0][2]}};
    DebugPolySet *polys = &R_GetFrameDebugGlobals()->polySet;
    R_AddDebugPolygon(polys, 4, occ.points, kKeptFillColor, true, kKeptOutlineColor, true);
    R_AddDebugPolygon(polys, 4, reversed, kKeptFillColor, true, kKeptOutlineColor, true);
}

// Builds the volume; false when the occluder adds nothing this frame.
bool BuildVolume(const GfxOccluder &occ, int edgeMask, const float eye[3], const float forward[3],
                 float volume[5][4], bool show)
{
    float e1[3], e3[3], n[3];
    Vec3Sub(occ.points[1], occ.points[0], e1);
    Vec3Sub(occ.points[3], occ.points[0], e3);
    Vec3Cross(e1, e3, n);
    PlaneThrough(n, occ.points[0], volume[0]);
    bool flipped = false;
    // All five planes are negative inside the volume. The occluder's own plane is turned so that
    // the eye lies on its positive side and the hidden space behind it on the negative one; the
    // edge planes depend on the same winding and are turned with it.
    if (Vec3Dot(volume[0], eye) - volume[0][3] < 0.0f) {
        for (float &v : volume[0])
            v = -v;
        flipped = true;
    }
    float ahead[3];
    // A point 10 units along the view axis. If it lies inside all four edge planes, the camera
    // looks through the quad, which tells an occluder that fills the screen from one that is out
    // of view: both have no visible edge.
    Vec3Mad(eye, 10.0f, forward, ahead);
    bool looksThrough = true;
    for (int k = 0; k < 4; ++k) {
        float edge[3], toEye[3], en[3];
        Vec3Sub(occ.points[(k + 1) & 3], occ.points[k], edge);
        Vec3Sub(eye, occ.points[k], toEye);
        Vec3Cross(edge, toEye, en);
        float plane[4];
        PlaneThrough(en, occ.points[k], plane);
        if (flipped) {
            for (float &v : plane)
                v = -v;
        }
        if (Vec3Dot(plane, ahead) > plane[3])
            looksThrough = false;
        // An edge that is out of view needs no plane of its own, so its slot repeats the one
        // before it and the volume still has five usable planes. With edge mask 0101, slot 2
        // repeats slot 1 and slot 4 repeats slot 3; a hidden edge 0 repeats the occluder's own
        // plane.
        if (edgeMask & (1 << k)) {
            std::memcpy(volume[k + 1], plane, sizeof(plane));
            if (show)
                R_AddDebugLine(R_GetFrameDebugGlobals(), occ.points[k], occ.points[(k + 1) & 3], kVisibleEdgeColor, 0);
        } else
            std::memcpy(volume[k + 1], volume[k], sizeof(plane));
    }
    return edgeMask || looksThrough;
}

} // namespace

void R_EnableOccluder(const char *name, bool enable)
{
    GfxWorld *world = rgp.world;
    if (!world || !world->occluders || !name)
        return;
    for (uint32_t i = 0; i < world->occluderCount; ++i) {
        GfxOccluder occ = ReadOccluder(world, i);
        // strncmp stops after 16 characters, so the length test rejects a longer name that merely
        // begins like a stored one. The loop goes on after a match: occluders that share a name
        // are switched together.
        if (std::strncmp(occ.name, name, sizeof(occ.name)) || std::strlen(name) >= sizeof(occ.name))
            continue;
        occ.flags = enable ? occ.flags | OCCLUDER_ENABLED : occ.flags & ~OCCLUDER_ENABLED;
        // Writes back just the flags, which works because they are the first field of the record.
        std::memcpy(world->occluders + size_t(i) * sizeof(GfxOccluder), &occ.flags, sizeof(occ.flags));
    }
}

void R_DpvsChooseOccluders(const GfxViewParms *viewParms)
{
    const GfxWorld *world = rgp.world;
    dpvsGlob.numOccluders = 0;
    if (!world || !world->occluders)
        return;
    const DpvsClipPlane *planes = dpvsGlob.cameraFrustumPlanes;
    const int planeCount = dpvsGlob.views[scene.dpvs.localClientNum][SCENE_VIEW_CAMERA].frustumPlaneCount;
    int farIndex = -1;
    for (int i = 0; dpvsGlob.farPlaneEnabled && i < planeCount; ++i) {
        // The far plane is left out of the edge test. An edge beyond it can still bound the
        // occluder on screen, and losing its plane would widen the volume over things that are in
        // view.
        if (SamePlane(planes[i], dpvsGlob.farPlane))
            farIndex = i;
    }
    const float *eye = viewParms->origin;
    const float *forward = viewParms->axis[0];
    const bool show = Dvar_GetInt(r_showOccluders) > 0;
    for (uint32_t index = 0; index < world->occluderCount; ++index) {
        const GfxOccluder occ = ReadOccluder(world, index);
        if (!(occ.flags & OCCLUDER_ENABLED))
            continue;
        if (dpvsGlob.farPlaneEnabled) {
            bool beyond = true;
            for (const float *p : occ.points)
                beyond = beyond && ClipValue(dpvsGlob.farPlane, p) < 0.0f;
            if (beyond)
                continue;
        }
        // The volume is built in the spare entry behind the usable slots, so a candidate that is
        // turned down leaves the chosen volumes untouched.
        float(*volume)[4] = dpvsGlob.occluderPlanes[DPVS_MAX_OCCLUDERS];
        const int edgeMask = VisibleEdgeMask(occ, planes, planeCount, farIndex);
        if (!BuildVolume(occ, edgeMask, eye, forward, volume, show))
            continue;
        float centre[3] = {};
        for (const float *p : occ.points)
            Vec3Mad(centre, 0.25f, p, centre);
        float d[3];
        Vec3Sub(centre, eye, d);
        const float dist2 = Vec3Dot(d, d);
        int slot = dpvsGlob.numOccluders;
        if (slot >= DPVS_MAX_OCCLUDERS) {
            // With all slots taken, the farthest chosen occluder gives way, but only to a strictly
            // nearer one; a tie keeps the old one. Squared distances are enough since they are
            // just compared.
            slot = 0;
            for (int i = 1; i < DPVS_MAX_OCCLUDERS; ++i) {
                if (s_chosenDist2[i] > s_chosenDist2[slot])
                    slot = i;
            }
            if (!(dist2 < s_chosenDist2[slot]))
                continue;
            if (show)
                DrawOutline(ReadOccluder(world, static_cast<uint32_t>(s_chosenIndex[slot])), kReplacedColor);
        } else {
            ++dpvsGlob.numOccluders;
        }
        std::memcpy(dpvsGlob.occluderPlanes[slot], volume, sizeof(dpvsGlob.occluderPlanes[slot]));
        s_chosenIndex[slot] = static_cast<int>(index);
        s_chosenDist2[slot] = dist2;
    }
    for (int i = 0; show && i < dpvsGlob.numOccluders; ++i)
        DrawKept(ReadOccluder(world, static_cast<uint32_t>(s_chosenIndex[i])));
}

int R_DpvsGetChosenOccluders(const int **indices)
{
    *indices = s_chosenIndex;
    return dpvsGlob.numOccluders;
}

namespace {

// Gives the plane's value at the box corner farthest along the normal, or at the opposite corner.
// For normal (1, 0, -1), plane[3] = 5 and a box from (0, 0, 0) to (10, 10, 2), the farthest corner
// gives 10 - 0 - 5 = 5 and the nearest 0 - 2 - 5 = -7.
float PlaneCornerValue(const float plane[4], const float mins[3], const float maxs[3], bool farthest)
{
    float value = -plane[3];
    for (int k = 0; k < 3; ++k) {
        const bool useMax = (plane[k] > 0.0f) == farthest;
        value += plane[k] * (useMax ? maxs[k] : mins[k]);
    }
    return value;
}

bool BoxInsideVolume(const float volume[5][4], const float mins[3], const float maxs[3])
{
    for (int i = 0; i < 5; ++i) {
        if (!(PlaneCornerValue(volume[i], mins, maxs, true) < 0.0f))
            return false;
    }
    return true;
}

} // namespace

// One volume must hold the whole box. A box covered by two occluders together, but by neither
// alone, is not occluded.
bool R_DpvsBoxOccluded(const float mins[3], const float maxs[3], int count, const float (*volumes)[5][4])
{
    for (int v = 0; v < count; ++v) {
        if (BoxInsideVolume(volumes[v], mins, maxs))
            return true;
    }
    return false;
}

// Narrows the volume list for a walk down a tree of boxes. Null with a count of 0 means the box is
// hidden; otherwise the first *count volumes are those that may still hide something inside it,
// and the rest are kept behind them.
const float (*R_DpvsCullOccluders(const float mins[3], const float maxs[3], int *count, float (*volumes)[5][4]))[5][4]
{
    int i = 0;
    while (i < *count) {
        if (BoxInsideVolume(volumes[i], mins, maxs)) {
            *count = 0;
            return nullptr;
        }
        bool outside = false;
        // If even the lowest corner is not behind some plane, no part of the box lies in the
        // volume, nor does any box within it. After the swap i stays, because slot i now holds an
        // untested volume.
        for (int p = 0; p < 5 && !outside; ++p)
            outside = PlaneCornerValue(volumes[i][p], mins, maxs, false) >= 0.0f;
        if (outside) {
            // Swapped, not overwritten: a sibling node of the caller's walk still needs it.
            float held[5][4];
            std::memcpy(held, volumes[i], sizeof(held));
            std::memcpy(volumes[i], volumes[*count - 1], sizeof(held));
            std::memcpy(volumes[*count - 1], held, sizeof(held));
            --*count;
        } else {
            ++i;
        }
    }
    return volumes;
}
