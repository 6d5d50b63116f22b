#pragma once
// Writers of BSP map files for the collision, world and game tests.
// - BspWriter lays lumps out in either directory layout: the chunk directory of version 19 and
//   later, or the fixed lump table of versions 6 to 18.
// - BspMapBuilder holds the elements of every lump the collision and world loaders read, with
//   helpers that add materials, axial brushes, BSP nodes and leafs, brush models, a triangle
//   mesh, visibility, primary lights and entity text; Room() is the base case.
// - BspLoadScope loads a built map in loose-file mode and releases everything it loaded.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qcommon/cm_traceresults.h"
#include "qcommon/com_bsp_load_obj.h"
#include "support/engine_env.h"

using BspVec3 = std::array<float, 3>;

class BspWriter {
public:
    explicit BspWriter(uint32_t version = BSP_VERSION) : version(version) {}

    uint32_t ident = BSP_IDENT;
    uint32_t version;

    // Sets the lump's bytes: the first chunk with the id, or a new chunk at the end.
    void SetLump(int id, std::vector<uint8_t> data);
    template <class T> void SetLumpArray(int id, const std::vector<T> &elements)
    {
        const auto *bytes = reinterpret_cast<const uint8_t *>(elements.data());
        SetLump(id, std::vector<uint8_t>(bytes, bytes + elements.size() * sizeof(T)));
    }
    // Another chunk, even with an id already used (the chunk directory only).
    void AddChunk(int id, std::vector<uint8_t> data);
    void RemoveLump(int id);
    bool HasLump(int id) const;

    // The file: chunks padded to 4 bytes in directory order, or for versions up to 18 the lump
    // table with absolute offsets (4-aligned data in id order).
    std::vector<uint8_t> Write() const;

private:
    struct Chunk {
        int id;
        std::vector<uint8_t> data;
    };
    std::vector<Chunk> m_chunks;
};

class BspMapBuilder {
public:
    std::vector<dmaterial_t> materials;
    std::vector<dplane_t> planes;
    std::vector<dbrush_t> brushes;
    std::vector<dbrushside_t> brushSides;
    std::vector<uint8_t> brushVertCounts;
    std::vector<DiskCollisionVertex> brushVerts;
    std::vector<dnode_t> nodes;
    std::vector<dleaf_t> leafs;
    std::vector<dleafbrush_t> leafBrushes;
    std::vector<DiskCollisionVertex> collisionVerts;
    std::vector<uint16_t> collisionTriIndices;
    std::vector<uint8_t> edgeWalkable;
    std::vector<uint16_t> partitionIndices;
    std::vector<DiskCollisionPartition> partitions;
    std::vector<DiskCollisionAabbTree> aabbTrees;
    std::vector<dmodel_t> models;
    std::vector<uint8_t> visibility; // header and rows; empty: no lump
    std::string entities;            // written with its terminator; empty: no lump
    std::vector<DiskPrimaryLight> primaryLights;

    int AddMaterial(const std::string &name, uint32_t surfaceFlags, uint32_t contents);
    int AddPlane(const BspVec3 &normal, float dist);
    // An axial brush of one material (its six sides), with further sides on planes and its eight
    // corners as vertices.
    int AddBrush(const BspVec3 &mins, const BspVec3 &maxs, int material, const std::vector<int> &planeSides = {});
    // A leaf of the given brushes (appended to the leaf-brush lump) and collision AABB trees.
    int AddLeaf(const std::vector<int> &brushList, int cluster = 0, int firstAabb = 0, int aabbCount = 0);
    int AddNode(int plane, int frontChild, int backChild);
    static int LeafChild(int leaf) { return -1 - leaf; }
    // A BSP over the brushes inside the cell mins..maxs: cells split across their longest side at
    // the median brush centre until a cell holds at most maxLeafBrushes brushes, each brush in
    // every leaf its box reaches (touching counts). With diagonalRoot the first split is the
    // plane of normal (0.6, 0.8, 0) through the cell's centre. The root is the next node added;
    // returns its child reference (a leaf when nothing was split).
    int AddBrushTree(const std::vector<int> &brushList, int maxLeafBrushes, const BspVec3 &mins, const BspVec3 &maxs,
                     bool diagonalRoot = false);
    // The world as one leaf of the given brushes and mesh trees behind a single node far out
    // (x = 8192), with the world model 0 of the given bounds: every trace reaches all of them.
    // The world asset's two primary lights come with it when the map has none.
    void AddOneLeafWorld(const std::vector<int> &brushList, int firstAabb = 0, int aabbCount = 0,
                         const BspVec3 &mins = {-4096, -4096, -4096}, const BspVec3 &maxs = {4096, 4096, 4096});
    int AddModel(const BspVec3 &mins, const BspVec3 &maxs, int firstBrush, int numBrushes, int firstAabb = 0,
                 int aabbCount = 0);
    int AddCollisionVert(const BspVec3 &xyz);
    int AddTriangle(int a, int b, int c);
    void SetEdgeWalkable(int triangle, int edge);
    int AddPartition(int firstTri, int triCount, const std::vector<uint16_t> &uinds);
    int AddAabbTree(const BspVec3 &midPoint, const BspVec3 &halfSize, int material, int childCount, int firstChild);
    // numClusters rows of clusterBytes bytes, each filled with fill.
    void SetVisibility(int numClusters, int clusterBytes, uint8_t fill);
    int AddPrimaryLight(const DiskPrimaryLight &light);
    // Appends an entity block of the key/value pairs, in order, to the entity text (a
    // "misc_model" placing a model, for one).
    void AddEntity(const std::vector<std::pair<std::string, std::string>> &pairs);
    static DiskPrimaryLight Light(uint8_t type, const char *defName = "");

    // Every non-empty list as its lump, leafs and primary lights in the version's layout.
    BspWriter Writer(uint32_t version = BSP_VERSION) const;
    std::vector<uint8_t> Write(uint32_t version = BSP_VERSION) const { return Writer(version).Write(); }

    // One brush of random size in every cell of a grid x grid of cells `cell` wide, keeping
    // `margin` from the cell's sides, a third of them cut by a slanted plane through their centre;
    // under a BSP of at most 16 brushes a leaf whose root split is slanted, and the world model
    // around it all.
    static BspMapBuilder BrushGrid(int grid, float cell, float margin, uint32_t seed);

    // A closed room of six axial walls, split by one node at x = 0 into two leafs, with a crate
    // as brush model 1, a two-triangle ramp in the leaf x >= 0, entity text and two primary
    // lights. A pool adds a water brush (surface type water, contents 0x20) from mins to maxs
    // to the leaf x < 0, after the crate's brush.
    struct RoomPool {
        BspVec3 mins;
        BspVec3 maxs;
    };
    static BspMapBuilder Room(const RoomPool *pool = nullptr);

private:
    // The bounds of every brush, by index, while a brush tree is built.
    struct BrushBox {
        BspVec3 mins;
        BspVec3 maxs;
    };
    int AddBrushCell(const std::vector<BrushBox> &boxes, const std::vector<int> &brushList, int maxLeafBrushes,
                     const BspVec3 &mins, const BspVec3 &maxs, int depth);
    int AddBrushSplit(const std::vector<BrushBox> &boxes, const std::vector<int> &brushList, int maxLeafBrushes,
                      const BspVec3 &mins, const BspVec3 &maxs, const BspVec3 &normal, float dist, int depth);
};

// A small seeded generator, the same on every machine.
class BspRandom {
public:
    explicit BspRandom(uint32_t seed) : m_state(seed) {}
    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    float Range(float low, float high) { return low + (high - low) * static_cast<float>(Next() >> 8) / 16777216.0f; }

private:
    uint32_t m_state;
};

// The reference the trace walks are measured against: every brush of the loaded clip map in
// index order, with the brush tests the walks use (the position test when start equals end).
TraceResults BspBruteForceTrace(const BspVec3 &start, const BspVec3 &end, const BspVec3 &mins, const BspVec3 &maxs,
                                int contentmask);

enum : int {
    BSP_ROOM_HALF_SIZE = 128,
    BSP_ROOM_WALL = 16,
    BSP_ROOM_HEIGHT = 128,
    BSP_ROOM_BRUSHES = 7, // six walls and the crate
    BSP_ROOM_CRATE_BRUSH = 6,
    BSP_ROOM_CONTENTS_SOLID = 1,
};

// Loose-file mode while it lives; everything a test loads through it (BSP image, clip map,
// world, hunk memory) is released at the end, also after a drop error.
class BspLoadScope {
public:
    BspLoadScope();
    ~BspLoadScope();
    BspLoadScope(const BspLoadScope &) = delete;
    BspLoadScope &operator=(const BspLoadScope &) = delete;

    static constexpr const char *kName = "maps/mp/test.d3dbsp";

    void LoadImage(const std::vector<uint8_t> &image, const char *name = kName);
    // The image, its clip map, its world and its world sectors, as a map start does it.
    void LoadMap(const std::vector<uint8_t> &image, const char *name = kName);

private:
    int m_hunkMark;
    bool m_savedUseFastFile;
};
