#pragma once
// The clip map: all static collision of the running map in one record (`cm`), its element
// records in their 32-bit layouts (the fast-file stream loads the very same images), the
// per-thread trace data, and the small accessors other subsystems read the map through.
#include <cstdint>

#include "DynEntity/dynent.h"
#include "universal/com_bounds.h" // CollisionPlane
#include "universal/q_shared.h"

struct XModel;
struct CollmapGeomList;
struct Rope;

typedef uint32_t clipHandle_t;

enum : int {
    // Trace thread contexts that get trace data (contexts 0 to 12; 11 is never given any).
    THREAD_CONTEXT_TRACE_COUNT = 13,
    // The largest number of models a map may hold, the world model included.
    MAX_SUBMODELS = 16383,
    MAX_PLANES = 65536,
};

// Clip handles past the map's models: the calling thread's temporary models.
enum : clipHandle_t {
    CLIPHANDLE_TEMP_BOX = ((1 << 10) - 1) + 1024 * 15,
    CLIPHANDLE_TEMP_COLLMAP = CLIPHANDLE_TEMP_BOX + 1,
};

struct CollisionMaterial {
    const char *name;
    int32_t surfaceFlags;
    int32_t contents;
};
static_assert(sizeof(CollisionMaterial) == 12);

// A non-axial brush side.
struct CollisionBrushSide {
    CollisionPlane *plane;
    int32_t contents;
    int32_t surfaceFlags;
};
static_assert(sizeof(CollisionBrushSide) == 12);

struct CollisionBrush {
    vec3_t mins;
    int32_t contents;
    vec3_t maxs;
    uint32_t numsides; // non-axial sides
    CollisionBrushSide *sides;
    int32_t axialContents[2][3];     // [minus, plus][axis]
    int32_t axialSurfaceFlags[2][3]; // [minus, plus][axis]
    uint32_t numverts;
    vec3_t *verts;
    int32_t reserved;
};
static_assert(sizeof(CollisionBrush) == 96);

// A BSP node: children >= 0 are nodes, < 0 are leafs (leaf index -1 - child); [0] is the front.
struct CollisionNode {
    CollisionPlane *plane;
    int16_t children[2];
};
static_assert(sizeof(CollisionNode) == 8);

struct CollisionLeaf {
    uint16_t firstCollAabbIndex;
    uint16_t collAabbCount;
    int32_t brushContents;
    int32_t terrainContents;
    vec3_t mins;
    vec3_t maxs;
    int32_t leafBrushNode; // index into cm.info.leafbrushNodes; 0: no brushes
    int16_t cluster;
    uint8_t pad[2];
};
static_assert(sizeof(CollisionLeaf) == 44);

struct LeafBrushNodeLeaf {
    uint16_t *brushes;
};

struct LeafBrushNodeChildren {
    float dist;
    float range; // no brush of either side lies closer than this to dist
    uint16_t childOffset[2];
};

union LeafBrushNodeData {
    LeafBrushNodeLeaf leaf;
    LeafBrushNodeChildren children;
};

// One node of the brush tree of a leaf or model. leafBrushCount > 0: a leaf of that many
// brushes; 0: an inner node; -1: an inner node whose next node holds the brushes crossing it.
struct LeafBrushNode {
    uint8_t axis;
    int16_t leafBrushCount;
    int32_t contents;
    LeafBrushNodeData data;
};
static_assert(sizeof(LeafBrushNode) == 20);

struct ClipMapInfo {
    uint32_t planeCount;
    CollisionPlane *planes;
    uint32_t numMaterials;
    CollisionMaterial *materials;
    uint32_t numBrushSides;
    CollisionBrushSide *brushsides;
    uint32_t leafbrushNodesCount;
    LeafBrushNode *leafbrushNodes; // element 0 is an empty node
    uint32_t numLeafBrushes;
    uint16_t *leafbrushes; // one spare slot past numLeafBrushes: the box brush's
    uint32_t numBrushVerts;
    vec3_t *brushVerts;
    uint32_t nuinds;
    uint16_t *uinds;
    uint16_t numBrushes;
    CollisionBrush *brushes; // numBrushes + 1: the last one is the box brush
    float (*brushBounds)[6]; // fast-file maps only
    int32_t *brushContents;  // fast-file maps only
};
static_assert(sizeof(ClipMapInfo) == 72);

struct CollisionModel {
    vec3_t mins;
    vec3_t maxs;
    float radius;
    ClipMapInfo *info;
    CollisionLeaf leaf;
};
static_assert(sizeof(CollisionModel) == 76);

struct CollisionPartition {
    uint8_t triCount;
    int32_t firstTri;
    int32_t uindCount;
    int32_t firstUind;
};
static_assert(sizeof(CollisionPartition) == 16);

union CollisionAabbTreeIndex {
    int32_t firstChildIndex; // childCount != 0
    int32_t partitionIndex;  // childCount == 0
};

struct CollisionAabbTree {
    vec3_t midPoint;
    uint16_t materialIndex;
    uint16_t childCount;
    vec3_t halfSize;
    CollisionAabbTreeIndex u;
};
static_assert(sizeof(CollisionAabbTree) == 32);

struct ClipStaticModelWritable {
    uint16_t nextModelInWorldSector; // 1-based, 0 ends the list
};

struct ClipStaticModel {
    ClipStaticModelWritable writable;
    XModel *xmodel;
    int32_t contents;
    vec3_t origin;
    vec3_t invScaledAxis[3];
    vec3_t absmin;
    vec3_t absmax;
};
static_assert(sizeof(ClipStaticModel) == 84);

struct TriggerModel;
struct TriggerHull;
struct TriggerSlab;

// The trigger volumes of a map's entities; maps loaded from the BSP leave them empty.
struct MapTriggers {
    uint32_t count;
    TriggerModel *models;
    uint32_t hullCount;
    TriggerHull *hulls;
    uint32_t slabCount;
    TriggerSlab *slabs;
};
static_assert(sizeof(MapTriggers) == 24);

struct MapEnts {
    const char *name;
    char *entityString;
    int32_t numEntityChars; // including the final zero
    MapTriggers trigger;
};
static_assert(sizeof(MapEnts) == 36);

// An addon entity set ("addon_map_ents"): its own entity text and brush models that extend the
// map's (the map's own models first).
struct AddonMapEnts {
    const char *name;
    char *entityString;
    int32_t numEntityChars;
    MapTriggers trigger;
    ClipMapInfo *info;
    uint32_t numSubModels;
    CollisionModel *cmodels;
    void *modelData; // 64 bytes a model, read by the renderer
};
static_assert(sizeof(AddonMapEnts) == 52);

struct ClipMap {
    const char *name;
    int32_t isInUse;
    ClipMapInfo info;
    ClipMapInfo *pInfo; // &info when the asset database loaded the map; null from the BSP
    uint32_t numStaticModels;
    ClipStaticModel *staticModelList;
    uint32_t numNodes;
    CollisionNode *nodes;
    uint32_t numLeafs;
    CollisionLeaf *leafs;
    uint32_t vertCount;
    vec3_t *verts;
    uint32_t triCount;
    uint16_t (*triIndices)[3];
    uint8_t *triEdgeIsWalkable; // bit 3 * triangle + edge
    uint32_t partitionCount;
    CollisionPartition *partitions;
    uint32_t aabbTreeCount;
    CollisionAabbTree *aabbTrees;
    uint32_t numSubModels;
    CollisionModel *cmodels; // model 0 is the world
    int32_t numClusters;
    int32_t clusterBytes;
    uint8_t *visibility;
    int32_t vised;
    MapEnts *mapEnts;
    CollisionBrush *box_brush;
    CollisionModel box_model;
    // Owned by the dynamic entities.
    uint16_t dynEntPlacedModelCount;
    uint16_t dynEntCount[DYNENT_COLL_COUNT];
    DynEntityDef *dynEntDefList[DYNENT_DRAW_COUNT];
    DynEntityPose *dynEntPoseList[DYNENT_DRAW_COUNT];
    DynEntityClient *dynEntClientList[DYNENT_DRAW_COUNT];
    DynEntityServer *dynEntServerList[DYNENT_DRAW_COUNT];
    DynEntityColl *dynEntCollList[DYNENT_COLL_COUNT];
    uint32_t numConstraints;
    DynEntityConstraint *constraints;
    uint32_t ropeCount;
    Rope *ropes;
    uint32_t checksum;
};
static_assert(sizeof(ClipMap) == 332);

struct TraceCheckCount {
    uint16_t global;
    uint16_t *partitions; // one stamp a partition
    uint16_t *brushes;    // one stamp a brush
};

// The trace data of one trace thread context, reached through thread value slot 3.
struct TraceThreadInfo {
    TraceCheckCount checkcount;
    CollisionBrush *box_brush;
    CollisionModel *box_model;
    const CollmapGeomList **geoms;
};
static_assert(sizeof(TraceThreadInfo) == 24);

extern ClipMap cm;
// One record for every thread context; the thread layer points each thread's slot 3 at its own.
extern TraceThreadInfo g_traceThreadInfo[THREAD_CONTEXT_COUNT];
extern CollisionBrush g_box_brush[THREAD_CONTEXT_TRACE_COUNT];
extern CollisionModel g_box_model[THREAD_CONTEXT_TRACE_COUNT];
extern const CollmapGeomList *g_geoms[THREAD_CONTEXT_TRACE_COUNT];

// Handles below cm.numSubModels name the map's models; both temporary handles give the calling
// thread's box model.
CollisionModel *CM_ClipHandleToModel(clipHandle_t handle);
void CM_ModelBounds(clipHandle_t model, vec3_t mins, vec3_t maxs);
// The surface flags of the first brush of a brush model (0 when it has none).
int CM_GetModelSurfaceFlags(uint32_t submodel);
CollisionPlane *CM_GetPlanes();
uint32_t CM_GetPlaneCount();
const char *CM_EntityString();
bool CM_IsEdgeWalkable(int edge, int triangle);
// The leaf holding a point, walking down from node `num`.
int CM_PointLeafnum_r(const vec3_t p, int num);
bool Vec3IsNormalizedEpsilon(const vec3_t v, float epsilon);
