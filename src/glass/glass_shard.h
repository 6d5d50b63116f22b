#pragma once
// Shard geometry: flat outlines in a pane's plane, the random jagged cut that splits them, and
// the two ways of cutting glass (a whole pane shattering, a bullet hitting a hanging shard).
#include <cstdint>

struct GlassPane;

struct GlassOutlineVert {
    float x, y;
    // The edge that starts at this vertex.
    float dx, dy;
    float length;
    // That edge lies on the pane's frame.
    bool onEdge;
};

struct Outline {
    GlassOutlineVert *verts = nullptr;
    float perimeter = 0.0f;
    float area = 0.0f;
    uint8_t maxVerts = 0;
    uint8_t numVerts = 0;
    bool isClosed = false;

    bool AddPoint(float x, float y);
    bool AddStep(float dx, float dy, float length);
    void AddRaw(float x, float y, bool onEdge);
    bool Close();
    void Clear() { numVerts = 0; isClosed = false; perimeter = area = 0.0f; }
    void CopyFrom(const Outline &other);

    bool IsOnEdge() const;
    float OnEdgeRatio() const;
    void ClearOnEdge();
    void ReverseWinding();
    void Bounds(float mins[2], float maxs[2]) const;
    void Centre(float centre[2]);
    void SetEdgeFromPoints(int i);
};

template <int N>
struct OutlineBuilder : Outline {
    GlassOutlineVert storage[N];
    OutlineBuilder() { verts = storage; maxVerts = N; }
    OutlineBuilder(const OutlineBuilder &) = delete;
    OutlineBuilder &operator=(const OutlineBuilder &) = delete;
};
using Outline16 = OutlineBuilder<16>;
using Outline64 = OutlineBuilder<64>;

enum : int {
    GLASS_SHARD_MAX_VERTS = 16,
    GLASS_TRIANGLE_MAX_INDICES = 255,
};

struct GlassShardSettings {
    float edgeSize[2] = {0.02f, 0.15f};
    float splitDir[2] = {30.0f, 60.0f};
    float splitDir2[2] = {10.0f, 30.0f};
    float narrowRatio = 3.0f;
    float shatterSizeLimitScale = 0.2f;
    int maxShardSplit = 125;
    float maxSplitSizeRatio = 20.0f;
    bool debugSplit = false;
};
extern GlassShardSettings g_glassShardSettings;

struct GlassSplitStats {
    int sPos, sDir, init, verts, area, angle, narrow, mem;
};
extern GlassSplitStats g_glassSplitStats;


struct GlassNearestEdge {
    uint32_t edgeIndex;
    float frac;
    float dist;
    float point[2];
};

struct GlassRayHit {
    int count;
    float dist;
    int edgeIndex;
};

// The pane's outline, closed, every edge flagged with the pane's on-frame flag; empty when the
// pane has fewer than 3 points or more than the builder holds.
void Outline_FromPane(const GlassPane &pane, Outline *out);
void Outline_EdgeLengthRange(const Outline &outline, float *minLen, float *maxLen);
GlassRayHit Outline_RayCrossing(const Outline &outline, const float start[2], const float dir[2]);
void Outline_NearestEdges(const Outline &outline, const float point[2], GlassNearestEdge *dists, int count);
// startFrac < 0 picks a random start.
bool Outline_Split(Outline *in, Outline *out, float minArea, int startEdge, float startFrac);
bool Outline_Chip(Outline *in, Outline *out, const GlassNearestEdge &nearest, const float hit[2], float minArea);
// A hit well inside the shard chips a piece around it; one near the boundary splits from there.
bool Outline_HitChips(const Outline &outline, const float hit[2], GlassNearestEdge *nearest);
bool Outline_Stays(const Outline &outline, float factor);
bool Outline_RestsOnBottom(const Outline &outline, const float normal[3], const float axisU[3], const float axisV[3]);
int Outline_TracePoint(Outline **outlines, int maxNewShards, float minSize, float maxSize, const float hit[2]);

struct GlassTriangles {
    uint8_t indices[GLASS_TRIANGLE_MAX_INDICES];
    int nIndices;
};
bool Outline_Triangulate(const Outline &outline, GlassTriangles *tris);

struct GlassPackedOutline {
    uint8_t numVerts;
    bool restsOnBottom;
    uint16_t areaX;
    uint32_t onEdgeMask;
    float onEdgeRatio;
    float area;
    int16_t (*verts)[2];

    uint8_t NumVerts() const { return numVerts; }
    bool HasVerts() const { return verts != nullptr; }
    static int GetMemorySize(int numVerts) { return 4 * numVerts; }
    // verts must already point at room for the outline's points.
    void Pack(const Outline &outline);
    void Unpack(Outline *out) const;
};

// The work list of a pane shatter, largest area first.
enum : int { GLASS_MAX_OUTLINES = 350 };
struct Outlines {
    GlassPackedOutline entries[GLASS_MAX_OUTLINES];
    int16_t points[GLASS_MAX_OUTLINES][GLASS_SHARD_MAX_VERTS][2];
    int count = 0;

    void Reset() { count = 0; }
    bool Insert(const Outline &outline);
    void Remove(int index);
};
int Outline_Shatter(Outlines *list, int maxCount, float maxSize, float minSize);

class GlassShardHeap;
struct GlassPhysics;
struct ShardGroup;

// One piece of broken glass on a client: its polygon and render mesh share one movable block.
struct GlassShard {
    void *memory;
    uint16_t memorySize;
    int16_t paneIndex;
    GlassPackedOutline packedOutline;
    // The pane's thickness times its flip sign.
    float thickness;
    float texScale;
    float texOffset[2];
    float flip;
    struct {
        uint32_t *normArray;
        uint8_t *indices;
    } mesh;
    float life;
    float axis[3][3];
    float position[3];
    float boundsMin[3];
    float boundsMax[3];
    void *physObjId;
    GlassPhysics *glassPhysics;
    ShardGroup *group;
    int visCell;
    bool removalQueued;
    bool delayedDrop;
    // The next shard of its group, and whether it waits in the renderer's group changes.
    GlassShard *nextInGroup;
    bool groupChangeQueued;
};

// The drawable vertex the generator writes for the renderer.
struct GlassVertex {
    float xyz[3];
    float binormalSign;
    uint32_t color;
    uint32_t texCoord;
    uint32_t normal;
    uint32_t tangent;
};
static_assert(sizeof(GlassVertex) == 32);

namespace GlassMesh {
inline int NumVerts(int n) { return 6 * n; }
inline int NumNorm(int n) { return n + 2; }
inline int NumIndices(int n) { return 12 * (n - 1); }
inline int GetMemorySize(int n) { return 4 * NumNorm(n) + NumIndices(n); }
inline int NumLowVerts(int n) { return 2 * n; }
inline int NumLowIndices(int n) { return 6 * (n - 2); }
} // namespace GlassMesh

uint32_t GlassShard_PackNormal(const float v[3]);
void GlassShard_UnpackNormal(uint32_t packed, float v[3]);
// Truncating conversion to an IEEE half float.
uint16_t GlassShard_HalfFloat(float value);

// The renderer's timing of shard work: every outline split and every shard triangulation.
struct GlassWorkTimes {
    uint32_t splitCount;
    uint64_t splitNanos;
    uint64_t triangulateNanos;
};
// Where splits and triangulations add their times; null stops the timing.
void GlassShard_SetWorkTimes(GlassWorkTimes *times);
uint64_t GlassShard_Nanos();

// The heap shard blocks come from; the renderer sets it when it creates its pools.
void GlassShard_SetHeap(GlassShardHeap *heap);
GlassShardHeap *GlassShard_Heap();

bool GlassShard_AllocateMemory(GlassShard *shard, int numVerts, const GlassTriangles *triangles);
void GlassShard_FreeMemory(GlassShard *shard);
void GlassShard_BuildMesh(GlassShard *shard, float thicknessSign);
// Moves the shard's block for the heap's defragmentation; false when it lost its block, and the
// caller then removes the shard.
bool GlassShard_Move(GlassShard *shard);
void GlassShard_LocalBounds(const GlassPackedOutline &outline, float thickness, float mins[3], float maxs[3]);
void GlassShard_UpdateWorldBounds(GlassShard *shard);
// The "drawShardOutline" debug display of one shard: its outline as world lines (on-edge edges in
// their own colour) and, with mode 2, its vertex count; with mode 0 and pick set, its vertex
// count, thickness and flip.
void GlassShard_DrawDebugOutline(const GlassShard &shard, int mode, bool pick);
// Returns the end of the written indices.
uint16_t *GlassShard_GenerateVerts(const GlassShard &shard, bool highDetail, GlassVertex *verts, uint16_t baseIndex,
                                   uint16_t *indices);
