/*
 * Makes collision maps for tests without a map compiler, and loads and traces them. BspMapBuilder
 * gathers typed records whose add functions return the index that later records refer to; Writer
 * turns them into lumps for a chosen version, and BspWriter::Write lays those out as a file image.
 * BspLoadScope loads such an image into the engine's global state and clears it again when it
 * ends. BspBruteForceTrace then gives a reference result from the loaded brushes without walking
 * the tree.
 */
#include "support/bsp_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "qcommon/cm_load.h"
#include "qcommon/cm_test.h"
#include "qcommon/cm_tracebox.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_bsp.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"

// BspWriter

void BspWriter::SetLump(int id, std::vector<uint8_t> data)
{
    // An existing lump keeps its place in the file order and gets new contents; a new id goes to
    // the end.
    for (Chunk &chunk : m_chunks) {
        if (chunk.id == id) {
            chunk.data = std::move(data);
            return;
        }
    }
    m_chunks.push_back({id, std::move(data)});
}

void BspWriter::AddChunk(int id, std::vector<uint8_t> data)
{
    // No search for the id, so a test can write an image with the same chunk twice. SetLump
    // replaces the first of them.
    m_chunks.push_back({id, std::move(data)});
}

void BspWriter::RemoveLump(int id)
{
    for (auto it = m_chunks.begin(); it != m_chunks.end();) {
        // Goes on after a match, so repeated chunks of the id all disappear.
        if (it->id == id)
            it = m_chunks.erase(it);
        else
            ++it;
    }
}

bool BspWriter::HasLump(int id) const
{
    for (const Chunk &chunk : m_chunks) {
        if (chunk.id == id)
            return true;
    }
    return false;
}

template <class T> static void BspAppend(std::vector<uint8_t> *out, const T &value)
{
    // Copies the value as it lies in memory, so T must have exactly the layout of the disk record,
    // padding and byte order included.
    const auto *bytes = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), bytes, bytes + sizeof(T));
}

static void BspPadTo4(std::vector<uint8_t> *out)
{
    // Five bytes become eight; a size that is already a multiple of four gets nothing.
    while (out->size() & 3)
        out->push_back(0);
}

std::vector<uint8_t> BspWriter::Write() const
{
    std::vector<uint8_t> out;
    BspAppend(&out, ident);
    BspAppend(&out, version);
    // Newer versions hold a chunk count, then an id and size for each chunk, then the data in the
    // same order. No offsets are stored: a chunk's position follows from the sizes before it,
    // rounded up to four. The size written is the one without padding, so a 5-byte chunk says 5
    // and takes up 8.
    if (version > BSP_LAST_LUMP_TABLE_VERSION) {
        BspAppend(&out, static_cast<uint32_t>(m_chunks.size()));
        for (const Chunk &chunk : m_chunks)
            BspAppend(&out, BspChunk{static_cast<uint32_t>(chunk.id), static_cast<uint32_t>(chunk.data.size())});
        for (const Chunk &chunk : m_chunks) {
            out.insert(out.end(), chunk.data.begin(), chunk.data.end());
            BspPadTo4(&out);
        }
        return out;
    }
    // Older versions have a table of fixed length in which the lump's id is its position. Chunks
    // with an id beyond the table are left out of the image.
    const uint32_t entries = Com_BspLumpTableSize(version);
    std::vector<BspLump> table(entries, BspLump{0, 0});
    std::vector<uint8_t> data;
    // Eight bytes of ident and version, then eight for each entry: a table of 10 entries puts the
    // first data at 88.
    const uint32_t dataStart = 8 + 8 * entries;
    for (uint32_t id = 0; id < entries; ++id) {
        for (const Chunk &chunk : m_chunks) {
            // The first chunk of the id that has data wins. Empty ones are passed over, so a lump
            // without data keeps a zero size and offset.
            if (chunk.id != static_cast<int>(id) || chunk.data.empty())
                continue;
            // The offset counts from the start of the file and must be taken before the data is
            // appended. Padding after each lump keeps the next offset a multiple of four.
            table[id] = {static_cast<uint32_t>(chunk.data.size()), dataStart + static_cast<uint32_t>(data.size())};
            data.insert(data.end(), chunk.data.begin(), chunk.data.end());
            BspPadTo4(&data);
            break;
        }
    }
    for (const BspLump &lump : table)
        BspAppend(&out, lump);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// BspMapBuilder

static void BspCopyVec3(float *out, const BspVec3 &v)
{
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
}

int BspMapBuilder::AddMaterial(const std::string &name, uint32_t surfaceFlags, uint32_t contents)
{
    dmaterial_t material = {};
    // Copies at most one character less than the field holds; as the record starts zeroed, a long
    // name is cut but still terminated.
    std::strncpy(material.material, name.c_str(), sizeof(material.material) - 1);
    material.surfaceFlags = surfaceFlags;
    material.contentFlags = contents;
    materials.push_back(material);
    return static_cast<int>(materials.size()) - 1;
}

int BspMapBuilder::AddPlane(const BspVec3 &normal, float dist)
{
    dplane_t plane;
    BspCopyVec3(plane.normal, normal);
    plane.dist = dist;
    planes.push_back(plane);
    return static_cast<int>(planes.size()) - 1;
}

// Describes a box by six axial sides, with optional extra planes cutting it further. Sides carry
// no brush number: they belong to brushes by their order, so a brush and all its sides must be
// added together.
int BspMapBuilder::AddBrush(const BspVec3 &mins, const BspVec3 &maxs, int material, const std::vector<int> &planeSides)
{
    dbrush_t brush;
    brush.numSides = static_cast<int16_t>(6 + planeSides.size());
    brush.materialNum = static_cast<int16_t>(material);
    brushes.push_back(brush);
    for (int axis = 0; axis < 3; ++axis) {
        // The order is min x, max x, min y, max y, min z, max z. AddBrushTree reads the boxes back
        // by these positions.
        for (const float dist : {mins[axis], maxs[axis]}) {
            dbrushside_t side;
            side.ref.dist = dist;
            side.materialNum = static_cast<uint32_t>(material);
            brushSides.push_back(side);
        }
    }
    for (const int plane : planeSides) {
        dbrushside_t side;
        // Sides after the first six name a plane by index, where the axial ones hold a distance in
        // ref.
        side.ref.planeNum = static_cast<uint32_t>(plane);
        side.materialNum = static_cast<uint32_t>(material);
        brushSides.push_back(side);
    }
    // The corners are those of the whole box, even when extra planes cut some of them off.
    brushVertCounts.push_back(8);
    for (int corner = 0; corner < 8; ++corner) {
        DiskCollisionVertex vertex;
        for (int axis = 0; axis < 3; ++axis)
            vertex.xyz[axis] = (corner >> axis) & 1 ? maxs[axis] : mins[axis];
        brushVerts.push_back(vertex);
    }
    return static_cast<int>(brushes.size()) - 1;
}

int BspMapBuilder::AddLeaf(const std::vector<int> &brushList, int cluster, int firstAabb, int aabbCount)
{
    dleaf_t leaf = {};
    leaf.cluster = cluster;
    leaf.firstCollAabbIndex = firstAabb;
    leaf.collAabbCount = aabbCount;
    // Taken before the brushes are appended, so that it points at the first of them. An empty list
    // gives a leaf with a count of zero.
    leaf.firstLeafBrush = static_cast<int32_t>(leafBrushes.size());
    leaf.numLeafBrushes = static_cast<int32_t>(brushList.size());
    for (const int brush : brushList)
        leafBrushes.push_back({static_cast<uint32_t>(brush)});
    leafs.push_back(leaf);
    return static_cast<int>(leafs.size()) - 1;
}

int BspMapBuilder::AddNode(int plane, int frontChild, int backChild)
{
    dnode_t node = {};
    node.planeNum = plane;
    node.children[0] = frontChild;
    node.children[1] = backChild;
    nodes.push_back(node);
    return static_cast<int>(nodes.size()) - 1;
}

// Builds a tree over the listed brushes and returns what a parent or model would refer to as its
// root: a node index, or a leaf child when nothing was split. The brushes must all be added
// beforehand.
int BspMapBuilder::AddBrushTree(const std::vector<int> &brushList, int maxLeafBrushes, const BspVec3 &mins,
                                const BspVec3 &maxs, bool diagonalRoot)
{
    std::vector<BrushBox> boxes(brushes.size());
    size_t side = 0;
    // Boxes are made for all brushes, not just the listed ones, because they are looked up by
    // brush number and the running side position has to step over every brush.
    for (size_t i = 0; i < brushes.size(); ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            boxes[i].mins[axis] = brushSides[side + 2 * axis].ref.dist;
            boxes[i].maxs[axis] = brushSides[side + 2 * axis + 1].ref.dist;
        }
        side += static_cast<size_t>(brushes[i].numSides);
    }
    if (!diagonalRoot)
        return AddBrushCell(boxes, brushList, maxLeafBrushes, mins, maxs, 0);
    // The normal has length one (0.36 + 0.64) and the plane passes through the middle of the box:
    // for 0 to 100 on x and y the distance is 30 + 40 = 70. This gives the tree a root that is not
    // axial.
    const BspVec3 normal = {0.6f, 0.8f, 0.0f};
    const float dist = normal[0] * (mins[0] + maxs[0]) * 0.5f + normal[1] * (mins[1] + maxs[1]) * 0.5f;
    return AddBrushSplit(boxes, brushList, maxLeafBrushes, mins, maxs, normal, dist, 0);
}

int BspMapBuilder::AddBrushCell(const std::vector<BrushBox> &boxes, const std::vector<int> &brushList,
                                int maxLeafBrushes, const BspVec3 &mins, const BspVec3 &maxs, int depth)
{
    // The depth limit ends the recursion when brushes cannot be thinned out further; such a leaf
    // may hold more than the maximum.
    if (static_cast<int>(brushList.size()) <= maxLeafBrushes || depth >= 32)
        return LeafChild(AddLeaf(brushList));
    // Picks the longest axis of the cell; on a tie the lower axis stays.
    int axis = 0;
    for (int i = 1; i < 3; ++i) {
        if (maxs[i] - mins[i] > maxs[axis] - mins[axis])
            axis = i;
    }
    std::vector<float> centres;
    for (const int brush : brushList)
        centres.push_back((boxes[brush].mins[axis] + boxes[brush].maxs[axis]) * 0.5f);
    // Only the middle element needs its sorted place. For centres 10, 50, 20 and 40 it is 40, the
    // third in order, and the split goes there.
    std::nth_element(centres.begin(), centres.begin() + centres.size() / 2, centres.end());
    BspVec3 normal = {0, 0, 0};
    normal[axis] = 1.0f;
    return AddBrushSplit(boxes, brushList, maxLeafBrushes, mins, maxs, normal, centres[centres.size() / 2], depth);
}

// The extremes of the box along the normal.
static void BspBoxPlaneRange(const BspVec3 &mins, const BspVec3 &maxs, const BspVec3 &normal, float *low, float *high)
{
    *low = 0.0f;
    *high = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // A negative component turns the ends round, so the smaller product goes to low. With
        // normal -1 and a box from 2 to 5 the products are -2 and -5, giving -5 to -2.
        const float a = normal[i] * mins[i];
        const float b = normal[i] * maxs[i];
        *low += a < b ? a : b;
        *high += a < b ? b : a;
    }
}

int BspMapBuilder::AddBrushSplit(const std::vector<BrushBox> &boxes, const std::vector<int> &brushList,
                                 int maxLeafBrushes, const BspVec3 &mins, const BspVec3 &maxs, const BspVec3 &normal,
                                 float dist, int depth)
{
    std::vector<int> front;
    std::vector<int> back;
    for (const int brush : brushList) {
        float low;
        float high;
        BspBoxPlaneRange(boxes[brush].mins, boxes[brush].maxs, normal, &low, &high);
        // Both tests include equality, so a brush that crosses or just touches the plane goes to
        // both sides and is found from either.
        if (high >= dist)
            front.push_back(brush);
        if (low <= dist)
            back.push_back(brush);
    }
    // When both sides would get every brush the plane separates nothing, and splitting again would
    // repeat the same list. The cell becomes a leaf, whatever its size.
    if (front.size() == brushList.size() && back.size() == brushList.size())
        return LeafChild(AddLeaf(brushList));
    // The node is added before its children so that the root comes first; its children are filled
    // in below.
    const int node = AddNode(AddPlane(normal, dist), 0, 0);
    BspVec3 frontMins = mins;
    BspVec3 backMaxs = maxs;
    for (int i = 0; i < 3; ++i) {
        // An axial plane cuts the cell in two. Below a diagonal plane both children keep the whole
        // box, which is larger than needed but still contains them.
        if (normal[i] == 1.0f) {
            frontMins[i] = dist;
            backMaxs[i] = dist;
        }
    }
    const int frontChild = AddBrushCell(boxes, front, maxLeafBrushes, frontMins, maxs, depth + 1);
    const int backChild = AddBrushCell(boxes, back, maxLeafBrushes, mins, backMaxs, depth + 1);
    // Reached by index once both calls are done: they append to nodes, which may move the array.
    nodes[node].children[0] = frontChild;
    nodes[node].children[1] = backChild;
    return node;
}

// The smallest world that can be traced: one leaf with all the given brushes and terrain. It
// expects a builder without nodes or models, since the first of each is taken as the world's.
void BspMapBuilder::AddOneLeafWorld(const std::vector<int> &brushList, int firstAabb, int aabbCount,
                                    const BspVec3 &mins, const BspVec3 &maxs)
{
    const int inside = AddLeaf(brushList, 0, firstAabb, aabbCount);
    const int outside = AddLeaf({});
    // The plane lies at x = 8192 and the used leaf is behind it, so anything with a smaller x ends
    // up there; the empty leaf is in front.
    AddNode(AddPlane({1, 0, 0}, 8192), LeafChild(outside), LeafChild(inside));
    AddModel(mins, maxs, 0, 0);
    // Lights a test has added itself are kept; otherwise types 0 and 1 are supplied.
    if (primaryLights.empty()) {
        AddPrimaryLight(Light(0));
        AddPrimaryLight(Light(1));
    }
}

int BspMapBuilder::AddModel(const BspVec3 &mins, const BspVec3 &maxs, int firstBrush, int numBrushes, int firstAabb,
                            int aabbCount)
{
    dmodel_t model = {};
    BspCopyVec3(model.mins, mins);
    BspCopyVec3(model.maxs, maxs);
    model.firstCollAabbIndex = static_cast<uint32_t>(firstAabb);
    model.collAabbCount = static_cast<uint32_t>(aabbCount);
    model.firstBrush = static_cast<uint32_t>(firstBrush);
    model.numBrushes = static_cast<uint32_t>(numBrushes);
    models.push_back(model);
    return static_cast<int>(models.size()) - 1;
}

int BspMapBuilder::AddCollisionVert(const BspVec3 &xyz)
{
    DiskCollisionVertex vertex;
    BspCopyVec3(vertex.xyz, xyz);
    collisionVerts.push_back(vertex);
    return static_cast<int>(collisionVerts.size()) - 1;
}

// Three indices are stored for each triangle as 16-bit values, so vertex numbers must stay below
// 65536.
int BspMapBuilder::AddTriangle(int a, int b, int c)
{
    for (const int index : {a, b, c})
        collisionTriIndices.push_back(static_cast<uint16_t>(index));
    const int triCount = static_cast<int>(collisionTriIndices.size() / 3);
    // One bit for each edge, rounded up to whole 32-bit words: 1 triangle needs 4 bytes, 11
    // triangles with 33 bits need 8. Growing keeps the bits already set.
    edgeWalkable.resize(((3 * triCount + 31) / 8) & ~3, 0);
    return triCount - 1;
}

void BspMapBuilder::SetEdgeWalkable(int triangle, int edge)
{
    // Triangle 3, edge 1 is bit 10, so byte 1 gets the mask 4. The triangle must have been added
    // first, as that is what makes room for its bits.
    const int bit = 3 * triangle + edge;
    edgeWalkable[bit >> 3] |= static_cast<uint8_t>(1 << (bit & 7));
}

int BspMapBuilder::AddPartition(int firstTri, int triCount, const std::vector<uint16_t> &uinds)
{
    DiskCollisionPartition partition = {};
    // The count is stored in one byte, so a partition holds at most 255 triangles.
    partition.triCount = static_cast<uint8_t>(triCount);
    partition.firstTri = firstTri;
    // The new indices start where the shared list ends now, so this comes before the insert.
    partition.firstUind = static_cast<int32_t>(partitionIndices.size());
    partition.uindCount = static_cast<int32_t>(uinds.size());
    partitionIndices.insert(partitionIndices.end(), uinds.begin(), uinds.end());
    partitions.push_back(partition);
    return static_cast<int>(partitions.size()) - 1;
}

int BspMapBuilder::AddAabbTree(const BspVec3 &midPoint, const BspVec3 &halfSize, int material, int childCount,
                               int firstChild)
{
    DiskCollisionAabbTree tree = {};
    BspCopyVec3(tree.midPoint, midPoint);
    BspCopyVec3(tree.halfSize, halfSize);
    tree.materialIndex = static_cast<uint16_t>(material);
    tree.childCount = static_cast<uint16_t>(childCount);
    tree.u = firstChild;
    aabbTrees.push_back(tree);
    return static_cast<int>(aabbTrees.size()) - 1;
}

void BspMapBuilder::SetVisibility(int numClusters, int clusterBytes, uint8_t fill)
{
    // Starts over, so a second call replaces the data of the first.
    visibility.clear();
    BspAppend(&visibility, DiskVisibilityHeader{numClusters, clusterBytes});
    // The header is followed by clusterBytes for each cluster, all set to fill: 3 clusters of 8
    // bytes add 24.
    visibility.resize(visibility.size() + static_cast<size_t>(numClusters) * clusterBytes, fill);
}

int BspMapBuilder::AddPrimaryLight(const DiskPrimaryLight &light)
{
    primaryLights.push_back(light);
    return static_cast<int>(primaryLights.size()) - 1;
}

DiskPrimaryLight BspMapBuilder::Light(uint8_t type, const char *defName)
{
    // Zeroed first, so the fields not named here are zero and a definition name that is too long
    // stays terminated.
    DiskPrimaryLight light = {};
    light.type = type;
    light.radius = 256.0f;
    light.coneCosOuter = 0.5f;
    light.coneCosInner = 0.8f;
    light.rotationLimit = 1.0f;
    light.exponent = 2;
    std::strncpy(light.defName, defName, sizeof(light.defName) - 1);
    return light;
}

// The version-55 record: 12 more unread bytes after vector C.
static DiskPrimaryLightV55 BspLightV55(const DiskPrimaryLight &in)
{
    DiskPrimaryLightV55 out = {};
    // The two layouts agree up to the unread bytes and again from vecD on, so the record is copied
    // in two pieces around the longer gap. The unread bytes themselves stay zero.
    const size_t head = offsetof(DiskPrimaryLight, unread);
    std::memcpy(&out, &in, head);
    std::memcpy(reinterpret_cast<uint8_t *>(&out) + offsetof(DiskPrimaryLightV55, vecD),
                reinterpret_cast<const uint8_t *>(&in) + offsetof(DiskPrimaryLight, vecD),
                sizeof(DiskPrimaryLight) - offsetof(DiskPrimaryLight, vecD));
    return out;
}

static dleafOld_t BspLeafOld(const dleaf_t &in)
{
    dleafOld_t out = {};
    out.cluster = in.cluster;
    out.firstCollAabbIndex = in.firstCollAabbIndex;
    out.collAabbCount = in.collAabbCount;
    out.firstLeafBrush = in.firstLeafBrush;
    out.numLeafBrushes = in.numLeafBrushes;
    return out;
}

template <class T> static void BspSetIfAny(BspWriter *writer, int id, const std::vector<T> &elements)
{
    // An empty array makes no lump at all, which HasLump can tell apart from one of size zero.
    if (!elements.empty())
        writer->SetLumpArray(id, elements);
}

void BspMapBuilder::AddEntity(const std::vector<std::pair<std::string, std::string>> &pairs)
{
    entities += "{\n";
    // Keys and values go in as they are, without escaping, so a quote inside one would end it
    // early.
    for (const auto &[key, value] : pairs)
        entities += "\"" + key + "\" \"" + value + "\"\n";
    entities += "}\n";
}

BspWriter BspMapBuilder::Writer(uint32_t version) const
{
    BspWriter writer(version);
    BspSetIfAny(&writer, LUMP_MATERIALS, materials);
    BspSetIfAny(&writer, LUMP_PLANES, planes);
    BspSetIfAny(&writer, LUMP_BRUSHSIDES, brushSides);
    BspSetIfAny(&writer, LUMP_BRUSHES, brushes);
    BspSetIfAny(&writer, LUMP_PARTITION_INDICES, partitionIndices);
    BspSetIfAny(&writer, LUMP_BRUSH_VERTEX_COUNTS, brushVertCounts);
    BspSetIfAny(&writer, LUMP_BRUSH_VERTS, brushVerts);
    BspSetIfAny(&writer, LUMP_NODES, nodes);
    // Versions below 15 use the older, separate leaf record, so each leaf is converted while the
    // builder keeps the current form. One builder can thus write any version.
    if (version >= 15) {
        BspSetIfAny(&writer, LUMP_LEAFS, leafs);
    } else {
        std::vector<dleafOld_t> old;
        for (const dleaf_t &leaf : leafs)
            old.push_back(BspLeafOld(leaf));
        BspSetIfAny(&writer, LUMP_LEAFS, old);
    }
    BspSetIfAny(&writer, LUMP_LEAFBRUSHES, leafBrushes);
    BspSetIfAny(&writer, LUMP_COLLISION_VERTS, collisionVerts);
    BspSetIfAny(&writer, LUMP_COLLISION_TRIS, collisionTriIndices);
    BspSetIfAny(&writer, LUMP_COLLISION_EDGE_WALKABLE, edgeWalkable);
    BspSetIfAny(&writer, LUMP_COLLISION_PARTITIONS, partitions);
    BspSetIfAny(&writer, LUMP_COLLISION_AABB_TREES, aabbTrees);
    BspSetIfAny(&writer, LUMP_MODELS, models);
    BspSetIfAny(&writer, LUMP_VISIBILITY, visibility);
    // The extra byte is the string's terminator, stored as part of the lump.
    if (!entities.empty())
        writer.SetLump(LUMP_ENTITIES, std::vector<uint8_t>(entities.c_str(), entities.c_str() + entities.size() + 1));
    if (version == 55) {
        std::vector<DiskPrimaryLightV55> old;
        for (const DiskPrimaryLight &light : primaryLights)
            old.push_back(BspLightV55(light));
        BspSetIfAny(&writer, LUMP_PRIMARY_LIGHTS, old);
    } else {
        BspSetIfAny(&writer, LUMP_PRIMARY_LIGHTS, primaryLights);
    }
    return writer;
}

// Scatters one random box in each cell of a square grid, for comparing traces over many brushes.
// The same arguments and seed give the same map, so adding or moving a random draw changes
// everything after it.
BspMapBuilder BspMapBuilder::BrushGrid(int grid, float cell, float margin, uint32_t seed)
{
    BspRandom random(seed);
    BspMapBuilder map;
    const int solid = map.AddMaterial("solid", 0x10, 1);
    std::vector<int> brushList;
    for (int y = 0; y < grid; ++y) {
        for (int x = 0; x < grid; ++x) {
            BspVec3 mins;
            BspVec3 maxs;
            const float base[2] = {x * cell, y * cell};
            for (int i = 0; i < 2; ++i) {
                // The draws keep one unit more than the margin from the cell's edge, and the box
                // then grows by one unit each way. With cell 64 and margin 4, values from 5 to 59
                // give a box within 4 to 60 that is at least 2 wide, so neighbours cannot touch.
                const float a = random.Range(base[i] + margin + 1, base[i] + cell - margin - 1);
                const float b = random.Range(base[i] + margin + 1, base[i] + cell - margin - 1);
                mins[i] = std::min(a, b) - 1.0f;
                maxs[i] = std::max(a, b) + 1.0f;
            }
            mins[2] = random.Range(0.0f, 40.0f);
            maxs[2] = mins[2] + random.Range(4.0f, 60.0f);
            std::vector<int> sides;
            // About one brush in three gets a slanted side through its centre, so that sides other
            // than the axial ones are tested too.
            if (random.Next() % 3 == 0) {
                // Values in braces are evaluated from left to right, which keeps the sequence of
                // draws fixed.
                BspVec3 n = {random.Range(-1, 1), random.Range(-1, 1), random.Range(-1, 1)};
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                for (float &c : n)
                    c /= length;
                float dist = 0.0f;
                for (int i = 0; i < 3; ++i)
                    dist += n[i] * (mins[i] + maxs[i]) * 0.5f;
                sides.push_back(map.AddPlane(n, dist));
            }
            brushList.push_back(map.AddBrush(mins, maxs, solid, sides));
        }
    }
    // The bounds leave 64 units around the grid. Boxes rise to 100 at most (40 + 60), well under
    // the top at 192.
    const BspVec3 worldMins = {-64, -64, -64};
    const BspVec3 worldMaxs = {grid * cell + 64, grid * cell + 64, 192};
    map.AddBrushTree(brushList, 16, worldMins, worldMaxs, true);
    map.AddModel(worldMins, worldMaxs, 0, static_cast<int>(brushList.size()));
    map.AddPrimaryLight(Light(0));
    map.AddPrimaryLight(Light(1));
    return map;
}

BspMapBuilder BspMapBuilder::Room(const RoomPool *pool)
{
    constexpr float h = BSP_ROOM_HALF_SIZE;
    constexpr float w = BSP_ROOM_WALL;
    constexpr float z = BSP_ROOM_HEIGHT;
    BspMapBuilder map;
    const int caulk = map.AddMaterial("caulk", 0, BSP_ROOM_CONTENTS_SOLID);
    const int terrain = map.AddMaterial("mc/terrain", 0x100000, BSP_ROOM_CONTENTS_SOLID);
    // The first six brushes are the shell and form the world model below, so their order and place
    // at the front matter. The crate follows as brush 6, and a pool brush comes after it so that
    // it moves neither.
    const int floor = map.AddBrush({-h, -h, -w}, {h, h, 0}, caulk);
    const int ceiling = map.AddBrush({-h, -h, z}, {h, h, z + w}, caulk);
    const int west = map.AddBrush({-h - w, -h, 0}, {-h, h, z}, caulk);
    const int east = map.AddBrush({h, -h, 0}, {h + w, h, z}, caulk);
    const int south = map.AddBrush({-h, -h - w, 0}, {h, -h, z}, caulk);
    const int north = map.AddBrush({-h, h, 0}, {h, h + w, z}, caulk);
    map.AddBrush({-16, -16, 0}, {16, 16, 32}, caulk);
    // The crate is in no leaf list: it belongs to the second model alone.
    std::vector<int> backBrushes = {floor, ceiling, west, south, north};
    if (pool) {
        constexpr uint32_t kWaterSurface = 20u << 20;
        constexpr uint32_t kWaterContents = 0x20;
        const int water = map.AddMaterial("water", kWaterSurface, kWaterContents);
        // Water is listed in the back leaf only, so the pool has to lie where x is below 0.
        backBrushes.push_back(map.AddBrush(pool->mins, pool->maxs, water));
    }

    // The ramp: two triangles in one partition under one AABB tree, wound so that their front
    // normal (V0 - V2) x (V0 - V1) faces up the slope: point traces meet a triangle from its front
    // only. Edge 1 (V0-V2) of the first triangle is the shared diagonal.
    const int v0 = map.AddCollisionVert({16, -64, 0});
    const int v1 = map.AddCollisionVert({80, -64, 0});
    const int v2 = map.AddCollisionVert({80, 64, 32});
    const int v3 = map.AddCollisionVert({16, 64, 32});
    // Here V0 - V2 is (64, 128, 32) and V0 - V1 is (0, 128, 32); their cross product (0, -2048,
    // 8192) points up. The second triangle gives the same normal, so both lie in one slope.
    const int t0 = map.AddTriangle(v2, v1, v0);
    map.AddTriangle(v3, v2, v0);
    map.SetEdgeWalkable(t0, 1);
    map.AddPartition(0, 2, {0, 1, 2, 3});
    // Middle and half size enclose the ramp: x from 16 to 80 gives 48 and 32, y from -64 to 64
    // gives 0 and 64, z from 0 to 32 gives 16 and 16.
    map.AddAabbTree({48, 0, 16}, {32, 64, 16}, terrain, 0, 0);

    const int splitX = map.AddPlane({1, 0, 0}, 0);
    // Floor, ceiling, south and north cross x = 0 and are listed in both leaves; the east wall and
    // the ramp lie wholly in front.
    const int front = map.AddLeaf({floor, ceiling, east, south, north}, 0, 0, 1);
    const int back = map.AddLeaf(backBrushes, 0);
    map.AddNode(splitX, LeafChild(front), LeafChild(back));

    map.AddModel({-h - w, -h - w, -w}, {h + w, h + w, z + w}, 0, 6);
    map.AddModel({-16, -16, 0}, {16, 16, 32}, BSP_ROOM_CRATE_BRUSH, 1);

    // The name *1 refers to the second model added above, the crate.
    map.entities = "{\n\"classname\" \"worldspawn\"\n}\n"
                   "{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*1\"\n}\n";
    map.AddPrimaryLight(Light(0));
    map.AddPrimaryLight(Light(1));
    return map;
}

// The reference trace

TraceResults BspBruteForceTrace(const BspVec3 &start, const BspVec3 &end, const BspVec3 &mins, const BspVec3 &maxs,
                                int contentmask)
{
    TraceResults trace;
    std::memset(&trace, 0, sizeof(trace));
    // A fraction of 1 means the whole way is free; the brush tests lower it when something is hit.
    trace.fraction = 1.0f;
    TraceWork tw;
    CM_SetupTraceWork(&tw, start.data(), end.data(), mins.data(), maxs.data(), contentmask);
    // Equal end points ask whether the box fits where it stands, which takes the other brush test
    // and no set-up for movement.
    const bool position = start == end;
    if (!position)
        CM_SetupMovingTraceWork(&tw);
    // Every loaded brush is tried, whichever model it belongs to, but no terrain. The loop stops
    // once the trace is solid throughout or blocked at its start, as no later brush can shorten
    // it.
    for (uint32_t i = 0; i < cm.info.numBrushes && !trace.allsolid && trace.fraction != 0.0f; ++i) {
        const CollisionBrush *brush = &cm.info.brushes[i];
        if (!(brush->contents & contentmask))
            continue;
        if (position)
            CM_TestBoxInBrush(&tw, brush, &trace);
        else
            CM_TraceThroughBrush(&tw, brush, &trace);
    }
    return trace;
}

// BspLoadScope

BspLoadScope::BspLoadScope()
{
    EngineEnv_InitHunk();
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    // The dvar is registered here when no earlier code has done so, so the scope works in a test
    // that starts little of the engine.
    if (!useFastFile)
        useFastFile = Dvar_RegisterBool("useFastFile", true, 0, "test");
    m_savedUseFastFile = Dvar_GetBool(useFastFile);
    Dvar_SetBool(useFastFile, false);
    Hunk_ClearTempMemoryHigh();
    // The mark is taken after temporary memory is cleared, so the destructor can return the hunk
    // to exactly this height.
    m_hunkMark = Hunk_GetMarkHigh();
}

BspLoadScope::~BspLoadScope()
{
    // The map, the world and the file image are let go before the hunk is cleared to the mark,
    // because clearing first would leave them pointing at released memory.
    CM_Shutdown();
    Com_ShutdownWorld();
    Com_CleanupBsp();
    Hunk_ClearTempMemoryHigh();
    Hunk_ClearToMarkHigh(m_hunkMark);
    Dvar_SetBool(Dvar_FindByName("useFastFile"), m_savedUseFastFile);
}

void BspLoadScope::LoadImage(const std::vector<uint8_t> &image, const char *name)
{
    Com_LoadBspFromMemory(name, image.data(), static_cast<uint32_t>(image.size()));
}

void BspLoadScope::LoadMap(const std::vector<uint8_t> &image, const char *name)
{
    // The image has to be loaded first: the collision map and the world are then loaded under the
    // same name, and linking comes last, once both are there.
    LoadImage(image, name);
    uint32_t checksum;
    CM_LoadMap(name, &checksum);
    Com_LoadWorld(name);
    CM_LinkWorld();
}
