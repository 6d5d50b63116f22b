#pragma once
// The model asset: its record and companions (skeleton, pieces, physics collision maps), the
// lookup by name in the asset database or in loose files, and the default model that stands in
// for a missing one. The records keep the 32-bit layout the zone stream stores them in.
#include <cstddef>
#include <cstdint>

#include "xanim/dobj.h"

struct CollisionBrush;
struct Material;
struct PhysConstraints;
struct PhysPreset;
struct XSurface;

enum : int {
    MAX_LODS = 4,
    XMODEL_MAX_LOOSE_BONES = 159,
};

// Model flag bits the loaders own; the other bits are the renderer's.
enum : uint32_t {
    XMODEL_FLAG_COMPUTED_LOD_DIST = 0x80000,
    XMODEL_FLAG_COMPUTED_BOUNDS = 0x200000,
};

// Hunk file-data kinds of loose model data.
enum : int {
    FILE_DATA_KIND_XMODEL_SKELETON = 5,
    FILE_DATA_KIND_XMODEL = 6,
    FILE_DATA_KIND_XMODEL_PIECES = 12,
};

// Collision-map shape types.
enum : int32_t {
    PHYS_GEOM_NONE = 0,
    PHYS_GEOM_BOX = 1,
    PHYS_GEOM_BRUSH = 2,
    PHYS_GEOM_CYLINDER = 3,
};

struct XModelLod {
    float dist; // used up to this camera distance; 0: no limit
    uint16_t numsurfs;
    uint16_t surfIndex;
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
};
static_assert(sizeof(XModelLod) == 28);

struct XBoneBounds {
    float bounds[2][3]; // mins, maxs
    float offset[3];    // the box centre
    float radiusSquared;
    uint8_t collmapIndex; // the bone's physics collision map; 255 when none
    uint8_t pad[3];
};
static_assert(sizeof(XBoneBounds) == 44);

// A point p on the plane lies inside when s = sAxis . p - sAxis[3] and t = tAxis . p - tAxis[3]
// satisfy s >= 0, t >= 0, s + t <= 1.
struct XCollTriangle {
    float plane[4]; // unit normal, distance
    float sAxis[4];
    float tAxis[4];
};
static_assert(sizeof(XCollTriangle) == 48);

// Triangles in the base-pose space of one bone; the box is grown by 0.001 on every side.
struct XCollSurface {
    XCollTriangle *collTris;
    int32_t numCollTris;
    float mins[3];
    float maxs[3];
    int32_t boneIdx;
    int32_t contents;
    int32_t surfFlags;
};
static_assert(sizeof(XCollSurface) == 44);

struct CollmapGeom {
    CollisionBrush *brush;
    int32_t type;
    float axis[3][3];
    float origin[3];
    float halfLengths[3]; // box: half extents; cylinder: half length, radius
};
static_assert(sizeof(CollmapGeom) == 68);

struct CollmapGeomList {
    uint32_t count;
    CollmapGeom *geoms;
    int32_t contents;
};
static_assert(sizeof(CollmapGeomList) == 12);

struct XModel {
    const char *name;
    uint8_t numBones;
    uint8_t numRootBones;
    uint8_t numsurfs;
    uint8_t lodScaleClass;
    uint16_t *boneNames;
    uint8_t *parentList;     // per non-root bone: its index minus its parent's
    int16_t (*localQuats)[4]; // per non-root bone, unit 32767
    float (*localTrans)[4];   // per non-root bone; the fourth float is padding
    uint8_t *partClass;
    DObjAnimMat *basePose;
    XSurface *surfs;
    Material **surfMaterials;
    XModelLod lodInfo[MAX_LODS];
    XCollSurface *collSurfs;
    int32_t collSurfCount;
    int32_t contents;
    XBoneBounds *boneBounds;
    float radius;
    float mins[3];
    float maxs[3];
    int16_t numLods;
    int16_t collLod; // -1: no hit traces
    uint32_t *surfRenderParams; // one word per surface, the renderer's; none from loose files
    int32_t memoryBytes;
    uint32_t flags;
    uint8_t bad;
    PhysPreset *physPreset;
    uint8_t collmapCount;
    CollmapGeomList **collmaps;
    PhysConstraints *physConstraints;
    float headerParams[4];
};
static_assert(offsetof(XModel, lodInfo) == 40);
static_assert(offsetof(XModel, collSurfs) == 152);
static_assert(offsetof(XModel, boneBounds) == 164);
static_assert(offsetof(XModel, numLods) == 196);
static_assert(offsetof(XModel, surfRenderParams) == 200);
static_assert(offsetof(XModel, physPreset) == 216);
static_assert(offsetof(XModel, collmaps) == 224);
static_assert(sizeof(XModel) == 248);

// The bone data of one parts file, shared by the models that name it.
struct XModelSkeleton {
    uint8_t numBones;
    uint8_t numRootBones;
    uint16_t *boneNames;
    uint8_t *parentList;
    int16_t (*localQuats)[4];
    float (*localTrans)[4];
    uint8_t *partClass;
    DObjAnimMat *basePose;
};

struct XModelPiece {
    XModel *model;
    float offset[3];
};
static_assert(sizeof(XModelPiece) == 16);

struct XModelPieces {
    const char *name;
    int32_t numPieces;
    XModelPiece *pieces;
};
static_assert(sizeof(XModelPieces) == 12);

// Memory for loose model data; collision surfaces go to a separate one.
typedef void *(*XModelAllocFn)(int size);

// The model of that name; never null: a missing loose model is the default model.
XModel *XModelPrecache(const char *name, XModelAllocFn alloc, XModelAllocFn allocColl);
// True for the model standing in for a missing one.
bool XModelBad(const XModel *model);
// Null when the pieces file is missing or bad.
XModelPieces *XModelPiecesPrecache(const char *name, XModelAllocFn alloc);
// The skeleton of a parts file, loaded once; null when missing or bad.
XModelSkeleton *XModelSkeletonPrecache(const char *name, XModel *model, XModelAllocFn alloc);
PhysConstraints *XModelLoadPhysConstraints(const char *name, XModelAllocFn alloc);
// Releases what was built for a model leaving the asset registry: its render surfaces.
void XModel_Unload(XModel *model);
// The hunk clear's release of a skeleton: its bone-name references.
void XModelPartsFree(void *modelParts);
