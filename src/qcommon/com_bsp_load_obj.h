#pragma once
// The BSP file ("maps/mp/%s.d3dbsp"): its header, lump ids and the element layouts of the lumps
// the collision and world loaders read, and the reader that keeps one file image in memory,
// hands out its lumps, reads single lumps straight from a file and rewrites a version-62 file
// with one lump replaced. Main thread only.
#include <cstdint>

#include "qcommon/files.h"

enum : uint32_t {
    BSP_IDENT = 0x50534249, // "IBSP"
    OLDEST_BSP_VERSION = 6,
    BSP_VERSION = 62,
    // The last version with the fixed lump table; later files carry a chunk directory.
    BSP_LAST_LUMP_TABLE_VERSION = 18,
    BSP_MAX_SAVED_CHUNKS = 100,
};

// Lump ids (the chunk ids of the new layout).
enum LumpType : int {
    LUMP_MATERIALS = 0,
    LUMP_LIGHTGRID_POINTS = 2,
    LUMP_LIGHTGRID_COLORS_OLD = 3,
    LUMP_PLANES = 4,
    LUMP_BRUSHSIDES = 5,
    LUMP_BRUSHES = 8,
    LUMP_TRIANGLE_SOUPS = 9,
    LUMP_DRAW_SURFACES = 10,
    LUMP_DRAW_INDICES = 11,
    LUMP_LIGHTMAPS = 14,
    LUMP_PORTAL_VERTS = 19,
    LUMP_PARTITION_INDICES = 21,
    LUMP_BRUSH_VERTEX_COUNTS = 22,
    LUMP_BRUSH_VERTS = 23,
    LUMP_RENDER_AABB_TREES = 24,
    LUMP_CELLS = 25,
    LUMP_PORTALS = 26,
    LUMP_NODES = 27,
    LUMP_LEAFS = 28,
    LUMP_LEAFBRUSHES = 29,
    LUMP_COLLISION_VERTS = 31,
    LUMP_COLLISION_TRIS = 32,
    LUMP_COLLISION_EDGE_WALKABLE = 33,
    LUMP_COLLISION_PARTITIONS = 35,
    LUMP_COLLISION_AABB_TREES = 36,
    LUMP_MODELS = 37,
    LUMP_VISIBILITY = 38,
    LUMP_ENTITIES = 39,
    LUMP_PATH_CONNECTIONS = 40,
    LUMP_REFLECTION_PROBES = 41,
    LUMP_DRAW_VERTS = 42,
    LUMP_PRIMARY_LIGHTS = 43,
    LUMP_LIGHTGRID_HEADER = 44,
    LUMP_LIGHTGRID_ROWS = 45,
    LUMP_LIGHT_REGIONS = 62,
    LUMP_LIGHT_REGION_HULLS = 63,
    LUMP_LIGHT_REGION_AXES = 64,
    LUMP_CORONAS = 70,
    LUMP_SHADOWMAP_VOLUMES = 71,
    LUMP_SHADOWMAP_VOLUME_PLANES = 72,
    LUMP_EXPOSURE_VOLUMES = 73,
    LUMP_EXPOSURE_VOLUME_PLANES = 74,
    LUMP_WORLD_FOG_VOLUMES = 75,
    LUMP_WORLD_FOG_VOLUME_PLANES = 76,
    LUMP_OCCLUDERS = 79,
    LUMP_SUN_SETTINGS = 80,
    LUMP_HERO_ONLY_LIGHTS = 81,
    LUMP_STATIC_MODEL_LIGHTING = 82,
    LUMP_SKYGRID_VOLUMES = 83,
    LUMP_REFLECTION_PROBE_EXTRA = 84,
    LUMP_LIGHTGRID_COLORS = 88,
    LUMP_COLOR_LUT_VOLUMES = 89,
    LUMP_COLOR_LUT_VOLUME_PLANES = 90,
    LUMP_WORLD_FOG_MODIFIER_VOLUMES = 91,
    LUMP_WORLD_FOG_MODIFIER_VOLUME_PLANES = 92,
};

// Header of both layouts; chunkCount only in the new one (version 19 and later).
struct BspHeader {
    uint32_t ident;
    uint32_t version;
    uint32_t chunkCount;
};
static_assert(sizeof(BspHeader) == 12);

// A directory entry of the new layout: the data follow the directory in entry order, each
// chunk padded to a multiple of 4 bytes.
struct BspChunk {
    uint32_t id;
    uint32_t length;
};
static_assert(sizeof(BspChunk) == 8);

// An entry of the old layout's lump table, at byte 8, indexed by lump id.
struct BspLump {
    uint32_t length;
    uint32_t offset;
};
static_assert(sizeof(BspLump) == 8);

// Element layouts of the lumps the collision and world loaders read.

struct dmaterial_t {
    char material[64];
    uint32_t surfaceFlags;
    uint32_t contentFlags;
};
static_assert(sizeof(dmaterial_t) == 72);

struct dplane_t {
    float normal[3];
    float dist;
};
static_assert(sizeof(dplane_t) == 16);

// The first six sides of a brush hold the axial distances (minus x, plus x, minus y, plus y,
// minus z, plus z); the others a plane index.
union dbrushsideRef_t {
    uint32_t planeNum;
    float dist;
};

struct dbrushside_t {
    dbrushsideRef_t ref;
    uint32_t materialNum;
};
static_assert(sizeof(dbrushside_t) == 8);

struct dbrush_t {
    int16_t numSides; // the six axial sides included
    int16_t materialNum;
};
static_assert(sizeof(dbrush_t) == 4);

struct dnode_t {
    int32_t planeNum;
    int32_t children[2];
    uint8_t rendererData[24];
};
static_assert(sizeof(dnode_t) == 36);

// Leafs of version 15 and later.
struct dleaf_t {
    int32_t cluster;
    int32_t firstCollAabbIndex;
    int32_t collAabbCount;
    int32_t firstLeafBrush;
    int32_t numLeafBrushes;
    uint8_t rendererData[4];
};
static_assert(sizeof(dleaf_t) == 24);

// Leafs up to version 14.
struct dleafOld_t {
    int32_t cluster;
    uint8_t unused[4];
    int32_t firstCollAabbIndex;
    int32_t collAabbCount;
    int32_t firstLeafBrush;
    int32_t numLeafBrushes;
    uint8_t rendererData[12];
};
static_assert(sizeof(dleafOld_t) == 36);

struct dleafbrush_t {
    uint32_t brush;
};
static_assert(sizeof(dleafbrush_t) == 4);

struct DiskCollisionVertex {
    float xyz[3];
};
static_assert(sizeof(DiskCollisionVertex) == 12);

struct DiskCollisionPartition {
    uint8_t unused[2];
    uint8_t triCount;
    uint8_t unused2;
    int32_t firstTri;
    int32_t uindCount;
    int32_t firstUind;
};
static_assert(sizeof(DiskCollisionPartition) == 16);

struct DiskCollisionAabbTree {
    float midPoint[3];
    float halfSize[3];
    uint16_t materialIndex;
    uint16_t childCount;
    int32_t u; // first child, or the partition when childCount is 0
};
static_assert(sizeof(DiskCollisionAabbTree) == 32);

struct dmodel_t {
    float mins[3];
    float maxs[3];
    uint16_t rendererData[2];
    uint32_t firstCollAabbIndex;
    uint32_t collAabbCount;
    uint32_t firstBrush;
    uint32_t numBrushes;
};
static_assert(sizeof(dmodel_t) == 44);

// Primary lights: version 55 has 12 more unread bytes after vecC than later versions.
template <int Gap> struct DiskPrimaryLightT {
    uint8_t type;
    uint8_t flags1;
    uint16_t word2;
    uint8_t flags4;
    uint8_t flags5;
    uint8_t flags6;
    uint8_t unused;
    float vecA[3];
    float vecB[3];
    float vecC[3];
    uint8_t unread[Gap];
    float vecD[3];
    uint8_t unread2[4];
    float valueE;
    float nearDistance;
    float fadeStartFraction;
    float fadeEndFraction;
    float radius;
    float coneCosOuter;
    float coneCosInner;
    uint32_t exponent;
    float rotationLimit;
    float translationLimit;
    float valueF;
    float valueG;
    float matrix[16];
    char defName[64];
};
using DiskPrimaryLight = DiskPrimaryLightT<12>;
using DiskPrimaryLightV55 = DiskPrimaryLightT<24>;
static_assert(sizeof(DiskPrimaryLight) == 248);
static_assert(sizeof(DiskPrimaryLightV55) == 260);

// Visibility: this header, then numClusters rows of clusterBytes bytes.
struct DiskVisibilityHeader {
    int32_t numClusters;
    int32_t clusterBytes;
};
static_assert(sizeof(DiskVisibilityHeader) == 8);

enum comSaveLumpBehavior_t : int {
    COM_SAVE_LUMP_AND_CLOSE = 0,
    COM_SAVE_LUMP_AND_REOPEN = 1,
};

// The loaded BSP (one per process).
struct ComBspGlob {
    char name[64];
    const BspHeader *header; // the whole file image; null when none is loaded
    uint32_t fileSize;
    uint32_t checksum; // CRC-32 of the image
    int32_t loadedLumpType; // of the lump out through Com_LoadLump; -1 when none is out
    const void *loadedLumpData;
};

extern ComBspGlob comBspGlob;

// Entries of the lump table of an old-layout version (6 to 18).
uint32_t Com_BspLumpTableSize(uint32_t version);

// Reads a map's BSP file into memory and checks its header; drop errors for an unreadable or
// malformed file.
void Com_LoadBsp(const char *filename);
// The same for a file image already in memory (copied): what Com_LoadBsp does after reading.
void Com_LoadBspFromMemory(const char *filename, const void *data, uint32_t size);
void Com_UnloadBsp();
// Error recovery: forgets a lump that is out and unloads the BSP.
void Com_CleanupBsp();
bool Com_IsBspLoaded();
// A pointer into the image and the element count of a lump; null and 0 when it is empty.
const void *Com_GetBspLump(int type, uint32_t elemSize, uint32_t *count);
bool Com_BspHasLump(int type);
uint32_t Com_GetBspVersion();
uint32_t Com_GetBspChecksum();
// The entity text (zero-terminated) and its size with the terminator; null when there is none.
const char *Com_GetBspEntityString(int *size);

// One lump of a map: from the loaded BSP, else straight from the map's file (into temporary
// hunk memory). Give it back with Com_UnloadLump.
const void *Com_LoadLump(const char *mapname, int type, uint32_t elemSize, uint32_t *count);
void Com_UnloadLump(int type);
// Reads one lump of an open BSP file into temporary high hunk memory; null on any failure.
const void *Com_ReadLumpOutOfBsp(fileHandle_t f, int type, uint32_t elemSize, uint32_t *count);

// Rewrites the loaded version-62 file with lump `type` replaced, added or (size 0) removed.
void Com_SaveLump(int type, const void *data, uint32_t size, comSaveLumpBehavior_t behavior);
