/*
 * Gathers debug lines, strings, polygons and plumes into bounded arrays for later drawing, and
 * draws collision polygons and debug triangles directly. Adders enter one shared critical section
 * and append to a record; an array's memory is taken on first use, and whatever exceeds its limit
 * is dropped. The global polygons and plumes persist until cleared or expired and are copied into
 * the frame record, which also holds copies of lists handed in from outside. Limits have to be set
 * before anything is added, because a limit of 0 stores nothing.
 */
#include "gfx_d3d/r_debug.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_trace.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/rb_debug.h"
#include "gfx_d3d/rb_tess.h"
#include "physics/phys_debug_draw.h"
#include "physics/phys_hull.h"
#include "qcommon/cm_showcollision.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_bounds.h"
#include "universal/com_memory.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"

namespace {

// Critical section 20 guards every store: workers, the main thread and the server thread add.
constexpr int CRITSECT_DEBUG_PRIMITIVES = 20;

// Holds the section for a scope. Functions whose names end in Locked expect the caller to hold it
// already, which lets a box or an axis go in as one group without another thread's entries in
// between.
struct DebugLock {
    DebugLock() { Sys_EnterCriticalSection(CRITSECT_DEBUG_PRIMITIVES); }
    ~DebugLock() { Sys_LeaveCriticalSection(CRITSECT_DEBUG_PRIMITIVES); }
    DebugLock(const DebugLock &) = delete;
    DebugLock &operator=(const DebugLock &) = delete;
};

DebugGlobals s_frameDebug;
// Physics and vehicles; its limits stay 0 unless a renderer with a device sets them.
DebugPolySet s_globalPolys;
// The global record of the shape the memory tracking knows as "debugGlobals".
DebugGlobals debugGlobals;
// The client time last given to R_CopyDebugPlumes, against which the plumes' ages were judged.
int s_frameDebugTime;
// Counts each polygon offered to the global set, stored or not. Neither this nor the stored count
// is reset when the set is cleared.
int s_globalPolysOffered;
int s_globalPolysStored;
void (*s_brushesAndPatchesCallback)();

// Takes the whole block of limit entries at once and never resizes it. Whoever raises a limit must
// first free the array, or the larger limit would reach past the old block. False means a limit of
// 0 or refused memory.
template <typename T> bool EnsureArray(T **entries, int limit, const char *label)
{
    if (!*entries && limit > 0) {
        void *block = nullptr;
        R_DebugAlloc(&block, static_cast<int>(sizeof(T)) * limit, label);
        *entries = static_cast<T *>(block);
    }
    return *entries != nullptr;
}

// The next free entry of the array (its memory taken on first use); null when full.
template <typename T> T *NextEntry(DebugArray<T> *array, const char *label)
{
    // The limit is tested first, so an array with limit 0 never asks for memory, and the count
    // moves only once there is an entry to hand out.
    if (array->count + 1 > array->limit || !EnsureArray(&array->entries, array->limit, label))
        return nullptr;
    return &array->entries[array->count++];
}

template <typename T> void FreeArray(T **entries)
{
    void *block = *entries;
    R_DebugFree(&block);
    *entries = nullptr;
}

// Leaves the limit alone, so the next entry simply takes the memory again.
template <typename T> void FreeArray(DebugArray<T> *array)
{
    FreeArray(&array->entries);
    array->count = 0;
}

void FreePolySet(DebugPolySet *set)
{
    FreeArray(&set->verts);
    FreeArray(&set->polys);
    set->vertCount = set->polyCount = 0;
}

void FreeRecordArrays(DebugGlobals *record)
{
    DebugLock lock;
    FreePolySet(&record->polySet);
    FreeArray(&record->strings);
    FreeArray(&record->externStrings);
    FreeArray(&record->lines);
    FreeArray(&record->externLines);
    FreeArray(&record->plumes);
    FreeArray(&record->spheres);
    FreeArray(&record->externSpheres);
}

// Both lists into the array, keeping at most its capacity.
template <typename T>
void CopyLists(DebugArray<T> *array, const T *first, int firstCount, const T *second, int secondCount, int capacity,
               const char *label)
{
    DebugLock lock;
    // The block was sized by the old limit, so a larger capacity needs a new one. A smaller
    // capacity keeps both block and limit: after 100, a call with 50 still has room for 100, while
    // one with 200 reallocates.
    if (array->entries && capacity > array->limit)
        FreeArray(&array->entries);
    if (!array->entries)
        array->limit = std::max(capacity, 0);
    // Cleared before memory is requested, so a refusal leaves an empty list instead of the
    // previous call's entries.
    array->count = 0;
    if (!EnsureArray(&array->entries, array->limit, label))
        return;
    // The first list has priority. With a limit of 100 and lists of 80 and 50, all 80 are taken
    // and then 20 of the second. A null list or a count of 0 is passed over.
    for (const auto &[from, n] : {std::pair{first, firstCount}, std::pair{second, secondCount}}) {
        const int take = std::min(n, array->limit - array->count);
        if (from && take > 0) {
            std::memcpy(array->entries + array->count, from, sizeof(T) * take);
            array->count += take;
        }
    }
}

void AddLineLocked(DebugGlobals *record, const float *start, const float *end, const float *color, int depthTest)
{
    trDebugLine_t *slot = NextEntry(&record->lines, "R_AddDebugLine");
    if (!slot)
        return;
    trDebugLine_t &line = *slot;
    std::memcpy(line.start, start, sizeof(line.start));
    std::memcpy(line.end, end, sizeof(line.end));
    std::memcpy(line.color, color, sizeof(line.color));
    line.depthTest = depthTest;
}

void AddPolygonLocked(DebugPolySet *set, int vertexCount, const float (*vertices)[3], const float *fillColor,
                      bool fillDepthTest, const float *outlineColor, bool outlineDepthTest)
{
    // Both limits are tested before anything is written, so a polygon is stored whole or not at
    // all.
    if (vertexCount <= 0 || set->polyCount + 1 > set->polyLimit || set->vertCount + vertexCount > set->vertLimit)
        return;
    if (!EnsureArray(&set->polys, set->polyLimit, "(debugGlobalsEntry->polys)") ||
        !EnsureArray(&set->verts, set->vertLimit, "(debugGlobalsEntry->verts)"))
        return;
    GfxDebugPoly &poly = set->polys[set->polyCount++];
    std::memcpy(poly.faceColor, fillColor, sizeof(poly.faceColor));
    poly.faceDepthTest = fillDepthTest ? 1 : 0;
    std::memcpy(poly.edgeColor, outlineColor, sizeof(poly.edgeColor));
    poly.edgeDepthTest = outlineDepthTest ? 1 : 0;
    // Vertices of all polygons share one array, and a polygon keeps its range in it: a triangle
    // added after 10 vertices gets first 10 and count 3, and the next polygon starts at 13.
    poly.firstVert = set->vertCount;
    poly.vertCount = vertexCount;
    std::memcpy(set->verts + set->vertCount, vertices, sizeof(vec3_t) * vertexCount);
    set->vertCount += vertexCount;
}

// A row vector times a 4x4 matrix.
void TransformPoint(const float in[4], const float m[4][4], float out[4])
{
    // Translation therefore sits in row 3 of the matrix. The output must not overlap the input,
    // which is read again for each column.
    for (int c = 0; c < 4; ++c)
        out[c] = in[0] * m[0][c] + in[1] * m[1][c] + in[2] * m[2][c] + in[3] * m[3][c];
}

// Gauss-Jordan elimination on the matrix with the identity set beside it: the steps that turn the
// left half into the identity turn the right half into the inverse. Returns false for a singular
// matrix and leaves the output untouched.
bool InvertMatrix(const float m[4][4], float out[4][4])
{
    float a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[r][c];
            a[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    }
    for (int c = 0; c < 4; ++c) {
        // Takes the largest remaining value in the column as pivot, which avoids a zero diagonal
        // where another row can serve and limits rounding error.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        if (a[pivot][c] == 0.0f)
            return false;
        std::swap(a[c], a[pivot]);
        // Computed before the loop, which overwrites the diagonal value it comes from.
        const float inv = 1.0f / a[c][c];
        for (float &v : a[c])
            v *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c)
                continue;
            // Copied first because the inner loop changes a[r][c] itself, and the columns after it
            // still need the original factor.
            const float f = a[r][c];
            for (int k = 0; k < 8; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = a[r][c + 4];
    return true;
}

// Polygons accepted by CollisionPolygon since RB_ShowCollision last set this to 0.
int s_collisionPolys;

// The plane type (0, 1, 2 for the x, y, z unit normals, else 3) and sign bits.
void FinishPlane(CollisionPlane *plane)
{
    const float *n = plane->normal;
    // Only exact positive unit normals get an axial type; (-1, 0, 0) is type 3.
    plane->type = n[0] == 1.0f && !n[1] && !n[2]   ? 0
                  : !n[0] && n[1] == 1.0f && !n[2] ? 1
                  : !n[0] && !n[1] && n[2] == 1.0f ? 2
                                                   : 3;
    SetPlaneSignbits(plane);
}

constexpr int COLLISION_LINE_BATCH = 512;
// Two vertices for each of 512 lines. The buffer is shared by all collision polygons, so each one
// flushes its outline before it returns.
GfxPointVertex debugLineVerts[2 * COLLISION_LINE_BATCH];

// Passed to CM_ShowBrushCollision as its callback. A polygon with fewer than three points or no
// colour is neither drawn nor counted.
void CollisionPolygon(int pointCount, const float (*points)[3], const float *colour)
{
    if (pointCount < 3 || !colour)
        return;
    ++s_collisionPolys;
    const int polyType = Dvar_GetInt(r_showCollisionPolyType); // "All", "Wireframe", "Interior"
    // Setting 0 passes both this test and the next, giving fill and outline; 1 draws the outline
    // alone and 2 the fill alone.
    if (polyType == 0 || polyType == 2) {
        RB_BeginDebugTriangles(true, false);
        RB_AddDebugTriangleFan(pointCount, points, colour, true);
        RB_EndDebugTriangles();
    }
    if (polyType == 0 || polyType == 1) {
        const bool depthTest = Dvar_GetBool(r_showCollisionDepthTest);
        DebugLineBatch outline = {debugLineVerts, COLLISION_LINE_BATCH};
        // The modulo closes the loop: with 4 points, the last step joins point 3 to point 0.
        for (int k = 0; k < pointCount; ++k)
            outline.Add(points[k], points[(k + 1) % pointCount], colour, depthTest);
        outline.Flush();
    }
}

} // namespace

DebugGlobals *R_GetFrameDebugGlobals()
{
    return &s_frameDebug;
}

void R_InitDebugGlobals(DebugGlobals *record)
{
    ASSERT(record);
    // The arrays are given back before the wipe below loses their pointers. The record must
    // therefore be zeroed or previously initialised, since leftover garbage would be taken for
    // blocks to free.
    FreeRecordArrays(record);
    *record = {};
    // The arrays for copied lists get no limit here; CopyLists sets theirs from the capacity it is
    // given.
    record->polySet.vertLimit = DEBUG_POLY_VERT_LIMIT;
    record->polySet.polyLimit = DEBUG_POLY_LIMIT;
    record->strings.limit = DEBUG_STRING_LIMIT;
    record->lines.limit = DEBUG_LINE_LIMIT;
    record->plumes.limit = DEBUG_PLUME_LIMIT;
    record->spheres.limit = DEBUG_SPHERE_LIMIT;
}

void R_RegisterDebugMemory()
{
    track_static_alloc(&debugGlobals, sizeof(debugGlobals), "debugGlobals", TRACK_DEBUG);
}

void RB_RegisterShowCollisionMemory()
{
    track_static_alloc(debugLineVerts, sizeof(debugLineVerts), "debugLineVerts", TRACK_DEBUG);
}

void R_FreeDebugGlobals(DebugGlobals *record)
{
    FreeRecordArrays(record);
    {
        // The inner scope leaves our section before the physics calls. Holding it across them
        // would take the two sections in the opposite order to the physics drawing and could
        // deadlock.
        DebugLock lock;
        FreePolySet(&s_globalPolys);
        FreeArray(&debugGlobals.plumes);
    }
    // The physics stores have their own section, which their drawing holds while it adds to ours.
    Phys_FreeDebugGeometry();
    Phys_HullCacheSweep();
}

void R_SetDebugPolygonLimits(int polyLimit, int vertLimit)
{
    DebugLock lock;
    // Freed before the limits change, because the arrays are sized by the old ones. Polygons
    // already stored are lost, and the next one added allocates anew.
    FreePolySet(&s_globalPolys);
    // A negative limit becomes 0, which turns the global set off.
    s_globalPolys.polyLimit = std::clamp(polyLimit, 0, static_cast<int>(DEBUG_POLY_LIMIT));
    s_globalPolys.vertLimit = std::clamp(vertLimit, 0, static_cast<int>(DEBUG_POLY_VERT_LIMIT));
}

void R_AddDebugLine(DebugGlobals *record, const float *start, const float *end, const float *color, int depthTest)
{
    DebugLock lock;
    AddLineLocked(record, start, end, color, depthTest);
}

void R_AddDebugBox(DebugGlobals *record, const float *mins, const float *maxs, const float *color)
{
    float corners[8][3];
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the side on each axis: corner 5 (binary 101) is max x, min y, max
        // z.
        corners[i][0] = (i & 1) ? maxs[0] : mins[0];
        corners[i][1] = (i & 2) ? maxs[1] : mins[1];
        corners[i][2] = (i & 4) ? maxs[2] : mins[2];
    }
    // Each pair joins two corners whose numbers differ in one bit, so an edge runs along a single
    // axis.
    static const int edges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                                     {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
    DebugLock lock;
    // Lines are added one by one, so a box that meets the line limit is stored in part.
    for (const auto &edge : edges)
        AddLineLocked(record, corners[edge[0]], corners[edge[1]], color, 0);
}

// Draws a closed loop: the last point is joined back to the first, so n points use n line entries.
void R_AddDebugPolyline(DebugGlobals *record, int pointCount, const float (*points)[3], const float *color,
                        int depthTest)
{
    DebugLock lock;
    for (int i = 0; i < pointCount; ++i)
        AddLineLocked(record, points[i], points[(i + 1) % pointCount], color, depthTest);
}

void R_AddDebugAxis(DebugGlobals *record, const float *origin, const float (*axis)[3], float length, int depthTest)
{
    // Red, green and blue for the first, second and third axis.
    static const float colors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    DebugLock lock;
    for (int i = 0; i < 3; ++i) {
        const float end[3] = {origin[0] + axis[i][0] * length, origin[1] + axis[i][1] * length,
                              origin[2] + axis[i][2] * length};
        AddLineLocked(record, origin, end, colors[i], depthTest);
    }
}

// Finds the frustum's corners by taking the corners of clip space back through the inverse
// projection and the inverse view, then joins them with lines. A matrix without an inverse draws
// nothing.
void R_AddDebugFrustum(DebugGlobals *record, const GfxViewParms *viewParms)
{
    float invProjection[4][4];
    float invView[4][4];
    if (!InvertMatrix(viewParms->projectionMatrix, invProjection) || !InvertMatrix(viewParms->viewMatrix, invView))
        return;
    float corners[8][3];
    for (int i = 0; i < 8; ++i) {
        // Bits 1 and 2 choose the x and y sides and bit 4 the depth. The tiny depth is used
        // instead of 0 because a reversed projection without a far limit would take 0 back to w =
        // 0, and the division below would have no finite result.
        const float clip[4] = {(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : 0.000001f, 1.0f};
        float viewPoint[4];
        TransformPoint(clip, invProjection, viewPoint);
        // Divides in order x, y, z, w. The divisor is the last element, so it keeps its value
        // until the other three are done and then becomes 1, as the next transform needs.
        for (float &v : viewPoint)
            v /= viewPoint[3];
        float world[4];
        TransformPoint(viewPoint, invView, world);
        for (int k = 0; k < 3; ++k) {
            ASSERT(!std::isnan(world[k]));
            corners[i][k] = world[k];
        }
    }
    // The eye is the origin of view space, so the inverse view alone brings it to the world.
    const float eyeIn[4] = {0, 0, 0, 1};
    float eye[4];
    TransformPoint(eyeIn, invView, eye);
    static const int edges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                                     {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
    static const float boxColor[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    static const float eyeColor[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    DebugLock lock;
    for (const auto &edge : edges)
        AddLineLocked(record, corners[edge[0]], corners[edge[1]], boxColor, 0);
    // Corners 4 to 7 are those at clip depth 1; the eye is joined to these four.
    for (int i = 4; i < 8; ++i)
        AddLineLocked(record, eye, corners[i], eyeColor, 0);
}

void R_AddDebugString(DebugGlobals *record, const float *origin, const float *color, float scale, const char *text)
{
    DebugLock lock;
    trDebugString_t *slot = NextEntry(&record->strings, "R_AddDebugString");
    if (!slot)
        return;
    trDebugString_t &entry = *slot;
    std::memcpy(entry.xyz, origin, sizeof(entry.xyz));
    std::memcpy(entry.color, color, sizeof(entry.color));
    entry.scale = scale;
    // Keeps one byte for the terminator, so longer text is cut at DEBUG_STRING_TEXT - 1
    // characters. Null text is stored as an empty string.
    const size_t length = text ? strnlen(text, DEBUG_STRING_TEXT - 1) : 0;
    std::memcpy(entry.text, text ? text : "", length);
    entry.text[length] = '\0';
}

// Enlarges distant text near the centre of the view. It takes no lock itself, since
// R_AddDebugString does.
void R_AddDebugStringDistanceScaled(DebugGlobals *record, const GfxViewParms *viewParms, const float *origin,
                                    const float *color, const char *text)
{
    float toPoint[3];
    for (int i = 0; i < 3; ++i)
        toPoint[i] = origin[i] - viewParms->origin[i];
    const float distance = std::sqrt(toPoint[0] * toPoint[0] + toPoint[1] * toPoint[1] + toPoint[2] * toPoint[2]);
    // A point at the viewer's own position has distance 0; the factor 1 avoids dividing by it.
    const float inv = distance > 0.0f ? 1.0f / distance : 1.0f;
    const float *forward = viewParms->axis[0];
    const float cosine = (toPoint[0] * forward[0] + toPoint[1] * forward[1] + toPoint[2] * forward[2]) * inv;
    // Straight ahead the cosine is 1, so a point 1000 units away gets 0.005 * 1000 = 5 and one at
    // 200 units gets 1. Beyond about 5.7 degrees off the axis the product is negative, and the
    // scale stays at 1.
    R_AddDebugString(record, origin, color, std::max(1.0f, (cosine - 0.995f) * distance), text);
}

void R_AddDebugPolygon(DebugPolySet *set, int vertexCount, const float (*vertices)[3], const float *fillColor,
                       bool fillDepthTest, const float *outlineColor, bool outlineDepthTest)
{
    DebugLock lock;
    AddPolygonLocked(set, vertexCount, vertices, fillColor, fillDepthTest, outlineColor, outlineDepthTest);
}

void R_AddDebugPolygonGlobal(int vertexCount, const float (*vertices)[3], const float *fillColor, bool fillDepthTest,
                             const float *outlineColor, bool outlineDepthTest)
{
    DebugLock lock;
    const int before = s_globalPolys.polyCount;
    AddPolygonLocked(&s_globalPolys, vertexCount, vertices, fillColor, fillDepthTest, outlineColor, outlineDepthTest);
    ++s_globalPolysOffered;
    // The count grows by 1 when the polygon was stored and by 0 when it was dropped, so the
    // difference tells which happened.
    s_globalPolysStored += s_globalPolys.polyCount - before;
}

void R_GetGlobalDebugPolygonCounts(int *offered, int *stored)
{
    DebugLock lock;
    *offered = s_globalPolysOffered;
    *stored = s_globalPolysStored;
}

// Only the counts go to 0; the memory stays for the next polygons.
void R_ClearDebugPolygons()
{
    DebugLock lock;
    s_globalPolys.polyCount = 0;
    s_globalPolys.vertCount = 0;
}

const DebugPolySet *R_GetGlobalDebugPolygons()
{
    return &s_globalPolys;
}

void R_CopyDebugStrings(const trDebugString_t *first, int firstCount, const trDebugString_t *second,
                        int secondCount, int capacity)
{
    CopyLists(&s_frameDebug.externStrings, first, firstCount, second, secondCount, capacity, "R_CopyDebugStrings");
}

void R_CopyDebugLines(const trDebugLine_t *first, int firstCount, const trDebugLine_t *second, int secondCount,
                      int capacity)
{
    CopyLists(&s_frameDebug.externLines, first, firstCount, second, secondCount, capacity, "R_CopyDebugLines");
}

void R_CopyDebugSpheres(const trDebugSphere_t *first, int firstCount, const trDebugSphere_t *second,
                        int secondCount, int capacity)
{
    CopyLists(&s_frameDebug.externSpheres, first, firstCount, second, secondCount, capacity, "R_CopyDebugSpheres");
}

void R_AddDebugPlume(const float *origin, const float *color, int score, int startTime, int duration)
{
    if (!origin || !color || duration <= 0)
        return;
    DebugLock lock;
    // Set on each call because nothing else gives this record's plume array a limit, and with 0
    // NextEntry would refuse the plume.
    debugGlobals.plumes.limit = DEBUG_PLUME_LIMIT;
    GfxDebugPlume *slot = NextEntry(&debugGlobals.plumes, "(debugGlobalsEntry->plumes)");
    if (!slot)
        return;
    GfxDebugPlume &plume = *slot;
    std::memcpy(plume.origin, origin, sizeof(plume.origin));
    std::memcpy(plume.color, color, sizeof(plume.color));
    plume.score = score;
    plume.startTime = startTime;
    plume.duration = duration;
}

// Removes expired plumes from the global list and copies the rest into the frame record, as far as
// its own limit allows.
void R_CopyDebugPlumes(int clientTime)
{
    DebugLock lock;
    s_frameDebugTime = clientTime;
    DebugArray<GfxDebugPlume> &list = debugGlobals.plumes;
    for (int i = 0; i < list.count;) {
        const GfxDebugPlume &plume = list.entries[i];
        // A plume starting at 1000 with duration 500 is kept from 1000 to 1500 inclusive. A
        // negative age, as after the clock has been set back, removes it too.
        const int age = clientTime - plume.startTime;
        // The last plume fills the gap and the index stays put, so the one moved in is tested
        // next. The list's order is not preserved.
        if (age < 0 || age > plume.duration)
            list.entries[i] = list.entries[--list.count];
        else
            ++i;
    }
    DebugArray<GfxDebugPlume> &frame = s_frameDebug.plumes;
    // Cleared first, so an empty list or refused memory leaves no plumes from the previous copy.
    frame.count = 0;
    if (!list.count || !EnsureArray(&frame.entries, frame.limit, "(debugGlobalsEntry->plumes)"))
        return;
    frame.count = std::min(list.count, frame.limit);
    std::memcpy(frame.entries, list.entries, sizeof(GfxDebugPlume) * frame.count);
}

int R_GetFrameDebugTime()
{
    return s_frameDebugTime;
}

int R_GetDebugPlumeListCount()
{
    return debugGlobals.plumes.count;
}

void R_AddGlobalDebugPolygonsToFrame()
{
    DebugLock lock;
    for (int i = 0; i < s_globalPolys.polyCount; ++i) {
        const GfxDebugPoly &poly = s_globalPolys.polys[i];
        // Copies the polygon with its vertices, so the frame record doesn't depend on the global
        // set. The set is not emptied, and its polygons are added again at each call until
        // R_ClearDebugPolygons.
        AddPolygonLocked(&s_frameDebug.polySet, poly.vertCount, s_globalPolys.verts + poly.firstVert, poly.faceColor,
                         poly.faceDepthTest != 0, poly.edgeColor, poly.edgeDepthTest != 0);
    }
}

// Hands out the frame record's own array, not a copy: the pointer holds until the next copy or
// free. Before the first copy it is null with a count of 0.
int R_GetDebugStringCopy(const trDebugString_t **strings)
{
    *strings = s_frameDebug.externStrings.entries;
    return s_frameDebug.externStrings.count;
}

int R_GetDebugLineCopy(const trDebugLine_t **lines)
{
    *lines = s_frameDebug.externLines.entries;
    return s_frameDebug.externLines.count;
}

int R_GetDebugSphereCopy(const trDebugSphere_t **spheres)
{
    *spheres = s_frameDebug.externSpheres.entries;
    return s_frameDebug.externSpheres.count;
}

// Frees only the lists copied from outside; the record's own strings, lines and spheres stay.
void R_FreeDebugCopies()
{
    DebugLock lock;
    FreeArray(&s_frameDebug.externStrings);
    FreeArray(&s_frameDebug.externLines);
    FreeArray(&s_frameDebug.externSpheres);
    s_frameDebug.externStrings.limit = s_frameDebug.externLines.limit = s_frameDebug.externSpheres.limit = 0;
}

// Traces from start along direction, which should have unit length for the trace to be as long as
// the constant says, and adds the chosen bone's axes at the entity hit. On false nothing is added
// and boneName is left untouched; it may be null.
bool R_DrawModelBoneAxisAtTrace(int contentMask, const float *start, const float *direction, int boneIndex,
                                const char **boneName)
{
    constexpr float kTraceLength = 262144.0f;
    constexpr float kAxisLength = 30.0f;
    vec3_t end;
    for (int i = 0; i < 3; ++i)
        end[i] = start[i] + direction[i] * kTraceLength;
    TraceResults trace = {};
    CG_TracePointDefaultFilter(&trace, start, end, ENTITYNUM_NONE, contentMask, false, nullptr);
    if (trace.fraction >= 1.0f)
        return false;
    const int entityNum = Trace_GetEntityHitId(&trace);
    // Only an entity can have bones, so a hit on the world ends here.
    if (entityNum == ENTITYNUM_WORLD || entityNum == ENTITYNUM_NONE)
        return false;
    vec3_t origin;
    vec3_t axis[3];
    const char *name = nullptr;
    if (!CG_GetEntityBoneInfo(entityNum, boneIndex, origin, axis, &name))
        return false;
    R_AddDebugAxis(&s_frameDebug, origin, axis, kAxisLength, 1);
    if (boneName)
        *boneName = name;
    return true;
}

void R_SetDebugBrushesAndPatchesCallback(void (*callback)())
{
    s_brushesAndPatchesCallback = callback;
}

void (*R_GetDebugBrushesAndPatchesCallback())()
{
    return s_brushesAndPatchesCallback;
}

int R_ShowCollisionContentMask(int showCollision)
{
    static const int kMasks[] = {0, 0x336c0, 0x10000, 0x2000, 0x80, 0x200, 0x20000, 0x400, 0x40, 0x1000};
    // Maps the setting to a content mask by position: 2 gives 0x10000. Both 0 and a value outside
    // the table give 0, which RB_ShowCollision takes as off.
    return showCollision >= 0 && showCollision < static_cast<int>(std::size(kMasks)) ? kMasks[showCollision] : 0;
}

// Draws the brushes whose contents match the mask inside a volume made of the view's sides and a
// depth range, and returns the number of polygons drawn. Only brushes are handled, so the
// "Terrain" setting returns 0.
int RB_ShowCollision(const GfxViewParms *viewParms)
{
    const int mask = R_ShowCollisionContentMask(Dvar_GetInt(r_showCollision));
    const int groups = Dvar_GetInt(r_showCollisionGroups); // "All", "Brush", "Terrain"
    if (!mask || groups == 2)
        return 0;
    // Coefficients over clip space x, y, z, w: the four sides, such as w - x for the first, and
    // then z = 0.
    static const float kClipPlanes[5][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    DpvsClipPlane dpvs[5];
    R_DpvsPlanesFromMatrix(viewParms->viewProjectionMatrix, kClipPlanes, 5, dpvs);
    CollisionPlane planes[6];
    for (int i = 0; i < 5; ++i) {
        std::memcpy(planes[i].normal, dpvs[i].normal, sizeof(planes[i].normal));
        // The two plane types store the distance with opposite signs.
        planes[i].dist = -dpvs[i].dist;
        FinishPlane(&planes[i]);
    }
    // The sixth plane faces the fifth across r_showCollisionDist. If the fifth has normal (1, 0,
    // 0) and distance 100 and the setting is 50, the sixth gets (-1, 0, 0) and -100 - 50 = -150,
    // which is the plane x = 150.
    for (int k = 0; k < 3; ++k)
        planes[5].normal[k] = -planes[4].normal[k];
    planes[5].dist = -planes[4].dist - Dvar_GetFloat(r_showCollisionDist);
    FinishPlane(&planes[5]);
    // Zeroed before the walk, because CollisionPolygon counts into it.
    s_collisionPolys = 0;
    CM_ShowBrushCollision(mask, planes, 6, CollisionPolygon);
    RB_EndTessSurface();
    return s_collisionPolys;
}

namespace {
// The corner of the current triangle the next vertex takes, and whether that triangle had room.
int s_batchCorner;
bool s_batchTriangleFits;
} // namespace

void R_DebugBatchBegin(bool depthTest)
{
    // Starts on a fresh triangle even if an earlier batch ended in the middle of one.
    s_batchCorner = 0;
    RB_BeginDebugTriangles(depthTest, false);
}

void R_DebugBatchAddVertex(const vec3_t xyz, uint32_t packedColor)
{
    // Decided once per triangle, at its first corner, for three vertices and three indices
    // together, so a triangle is never half added.
    if (s_batchCorner == 0)
        s_batchTriangleFits = gfxCmdBufState.material && RB_CheckTessOverflow(3, 3);
    // Advances for dropped vertices too, to stay in step with the caller's groups of three.
    s_batchCorner = (s_batchCorner + 1) % 3;
    if (!s_batchTriangleFits)
        return;
    GfxTess *batch = RB_GetDebugTess();
    RB_SetDebugTessVertex(xyz, packedColor, batch->vertexCount);
    // Vertices are not shared, so each index is the position of the vertex just written. The count
    // must grow only after that write.
    batch->indices[batch->indexCount++] = static_cast<uint16_t>(batch->vertexCount++);
}

void R_DebugBatchEnd()
{
    RB_EndDebugTriangles();
    s_batchCorner = 0;
}

void R_DebugFakeLitColor(const vec3_t normal, const vec4_t base, vec4_t out)
{
    RB_ShadeDebugNormalColor(normal, base, out);
}

void R_DebugAlloc(void **ptr, int size, const char *name)
{
    // The pointer has to be null on entry, or the block it held would be lost.
    ASSERT(ptr && !*ptr);
    ASSERT(size > 0 && size % 4 == 0);
    // Address space that may be refused: debug drawing goes without rather than end the process.
    *ptr = Z_TryVirtualAlloc(size, name, TRACK_DEBUG);
    // The pointer stays null on refusal; EnsureArray then reports failure and the entry is
    // dropped.
    if (!*ptr)
        R_WarnOncePerFrame(R_WARN_DEBUG_ALLOC, name);
}

// Resets the pointer after freeing, so that the same variable can go to R_DebugAlloc again.
void R_DebugFree(void **ptr)
{
    Z_VirtualFree(*ptr);
    *ptr = nullptr;
}
