#pragma once
// Debug primitives of the 3-D view: lines, boxes, axes, frustums, strings and polygons are added
// to stores from any thread; at the end of a frame the client's lists and the global polygon set
// join the frame's record, which the back end draws at the end of the scene. The global polygon
// set of physics and vehicles has no capacity unless one is given, so on the dedicated server its
// polygons are dropped.
#include <cstdint>

#include "client/cl_debug.h"
#include "universal/q_shared.h"

struct GfxViewParms;

enum : int {
    DEBUG_POLY_VERT_LIMIT = 32768,
    DEBUG_POLY_LIMIT = 8192,
    DEBUG_STRING_LIMIT = 4096,
    DEBUG_LINE_LIMIT = 16384,
    DEBUG_PLUME_LIMIT = 4096,
    DEBUG_SPHERE_LIMIT = 1024,
    DEBUG_STRING_TEXT = CL_DEBUG_STRING_TEXT,
};

struct GfxDebugPoly {
    float faceColor[4];
    int32_t faceDepthTest; // a byte in a 4-byte slot
    float edgeColor[4];
    int32_t edgeDepthTest;
    int32_t firstVert;
    int32_t vertCount;
};
static_assert(sizeof(GfxDebugPoly) == 48);

struct GfxDebugPlume {
    float origin[3];
    float color[4];
    int32_t score;
    int32_t startTime;
    int32_t duration;
};
static_assert(sizeof(GfxDebugPlume) == 40);
static_assert(sizeof(trDebugLine_t) == 44 && sizeof(trDebugString_t) == 128 && sizeof(trDebugSphere_t) == 40);

struct DebugPolySet {
    vec3_t *verts;
    int vertCount;
    int vertLimit;
    GfxDebugPoly *polys;
    int polyCount;
    int polyLimit;
};

template <typename T> struct DebugArray {
    T *entries;
    int count;
    int limit;
};

struct DebugGlobals {
    DebugPolySet polySet;
    DebugArray<trDebugString_t> strings;
    DebugArray<trDebugString_t> externStrings;
    DebugArray<trDebugLine_t> lines;
    DebugArray<trDebugLine_t> externLines;
    DebugArray<GfxDebugPlume> plumes;
    DebugArray<trDebugSphere_t> spheres;
    DebugArray<trDebugSphere_t> externSpheres;
};

// The record the frame carries to the back end.
DebugGlobals *R_GetFrameDebugGlobals();

void R_InitDebugGlobals(DebugGlobals *debugGlobals);
// The static buffers of the debug stores and of the collision display, for memory tracking.
void R_RegisterDebugMemory();
void RB_RegisterShowCollisionMemory();
// Releases every array of the record, of the global polygon set, and the physics debug memory.
void R_FreeDebugGlobals(DebugGlobals *debugGlobals);
// Gives the global polygon set room (a renderer with a device); 0, 0 takes it away.
void R_SetDebugPolygonLimits(int polyLimit, int vertLimit);

void R_AddDebugLine(DebugGlobals *debugGlobals, const float *start, const float *end, const float *color,
                    int depthTest);
void R_AddDebugBox(DebugGlobals *debugGlobals, const float *mins, const float *maxs, const float *color);
void R_AddDebugPolyline(DebugGlobals *debugGlobals, int pointCount, const float (*points)[3], const float *color,
                        int depthTest);
void R_AddDebugAxis(DebugGlobals *debugGlobals, const float *origin, const float (*axis)[3], float length,
                    int depthTest);
void R_AddDebugFrustum(DebugGlobals *debugGlobals, const GfxViewParms *viewParms);
void R_AddDebugString(DebugGlobals *debugGlobals, const float *origin, const float *color, float scale,
                      const char *text);
void R_AddDebugStringDistanceScaled(DebugGlobals *debugGlobals, const GfxViewParms *viewParms, const float *origin,
                                    const float *color, const char *text);
void R_AddDebugPolygon(DebugPolySet *polySet, int vertexCount, const float (*vertices)[3], const float *fillColor,
                       bool fillDepthTest, const float *outlineColor, bool outlineDepthTest);
void R_AddDebugPolygonGlobal(int vertexCount, const float (*vertices)[3], const float *fillColor, bool fillDepthTest,
                             const float *outlineColor, bool outlineDepthTest);
void R_ClearDebugPolygons();
// How many polygons were offered to the global set since the process started, and how many it
// stored.
void R_GetGlobalDebugPolygonCounts(int *offered, int *stored);
const DebugPolySet *R_GetGlobalDebugPolygons();

// The client's persistent and per-frame lists into the frame's record (capacity entries, the
// first list first).
void R_CopyDebugStrings(const trDebugString_t *first, int firstCount, const trDebugString_t *second,
                        int secondCount, int capacity);
void R_CopyDebugLines(const trDebugLine_t *first, int firstCount, const trDebugLine_t *second, int secondCount,
                      int capacity);
void R_CopyDebugSpheres(const trDebugSphere_t *first, int firstCount, const trDebugSphere_t *second,
                        int secondCount, int capacity);
// A rising number at origin shown for duration milliseconds of the client clock from startTime,
// into the global record's plume list (dropped when full or duration is not positive).
void R_AddDebugPlume(const float *origin, const float *color, int score, int startTime, int duration);
// Frame end: plumes of the global list that have not started or have expired are removed (the
// last moved into their place), the rest copied into the frame's record; the time is kept for
// the back end (R_GetFrameDebugTime).
void R_CopyDebugPlumes(int clientTime);
int R_GetFrameDebugTime();
int R_GetDebugPlumeListCount();
// Frame end: the global polygon set joins the frame's record.
void R_AddGlobalDebugPolygonsToFrame();
// What the frame's record holds of the client's copies.
int R_GetDebugStringCopy(const trDebugString_t **strings);
int R_GetDebugLineCopy(const trDebugLine_t **lines);
int R_GetDebugSphereCopy(const trDebugSphere_t **spheres);
// The client's copies released (client shutdown).
void R_FreeDebugCopies();

// Traces 262,144 units from start along direction with the client game's default-filter trace;
// when the entity hit has a bone of that index, adds its axes (length 30, depth tested) to the
// frame's record, stores the bone's name and returns true.
bool R_DrawModelBoneAxisAtTrace(int contentMask, const float *start, const float *direction, int boneIndex,
                                const char **boneName);

// Set by the physics start-up; the back end calls it every scene.
void R_SetDebugBrushesAndPatchesCallback(void (*callback)());
void (*R_GetDebugBrushesAndPatchesCallback())();

// The collision display of one view: the contents mask of r_showCollision, the view's clip planes
// and the brushes within r_showCollisionDist; the number of polygons drawn.
int RB_ShowCollision(const GfxViewParms *viewParms);
// The contents mask of an r_showCollision value (0 for "None").
int R_ShowCollisionContentMask(int showCollision);

// The physics display's triangle batches in the back end's debug triangles: every three vertices
// (packed colours) one triangle, a triangle without room in the tessellation buffer dropped; the
// end draws the batch.
void R_DebugBatchBegin(bool depthTest);
void R_DebugBatchAddVertex(const vec3_t xyz, uint32_t packedColor);
void R_DebugBatchEnd();

// The base colour shaded for a face of that normal by the frame's sun (RB_ShadeDebugNormalColor).
void R_DebugFakeLitColor(const vec3_t normal, const vec4_t base, vec4_t out);

// The debug allocator: stores a new zeroed block of size bytes (above 0, a multiple of 4) in
// *ptr, which must be null; *ptr stays null when the block cannot be had.
void R_DebugAlloc(void **ptr, int size, const char *name);
void R_DebugFree(void **ptr);
