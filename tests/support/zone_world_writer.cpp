/*
 * Turns a collision map, its entity text and the world of primary lights into zone assets. The
 * fixed record is coded when the asset is made, while a callback writes what its pointers lead to
 * when the stream is built. Both halves must agree: every pointer coded as following needs its
 * data in the callback, at the loader's place in the order. Planes, brush sides and brush vertices
 * are written once and their stream positions kept, so that nodes, sides and brushes written later
 * refer to them by offset. This is why the collision info goes out before the nodes and the box
 * brush.
 */
#include "support/zone_world_writer.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "database/db_assettypes.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_bsp.h"
#include "support/zone_asset_writer.h"
#include "support/zone_record_coding.h"

namespace {

constexpr int kVirtual = 5;
constexpr int kTemp = 0;

// A null array writes nothing, not even alignment, which matches the null code ZoneFollows gives
// it. A set pointer with count 0 still aligns the stream.
template <class T> void WriteArray(ZoneStreamBuilder &b, const T *elements, size_t count, int alignMask)
{
    if (!elements)
        return;
    b.Align(alignMask);
    b.Write(elements, count * sizeof(T));
}

// count records, each a copy with its pointer fields coded by code(copy).
template <class T, class Code> void WriteCoded(ZoneStreamBuilder &b, const T *records, size_t count, Code code)
{
    // All records go out back to back; whatever they lead to is written by the caller after the
    // last one.
    b.Align(3);
    for (size_t i = 0; i < count; ++i) {
        T coded = ZoneCopied(records[i]);
        code(coded);
        ZoneWriteRecord(b, coded);
    }
}

void WriteString(ZoneStreamBuilder &b, const char *text)
{
    if (text)
        b.String(text);
}

// Where an array the loader reads once lies in block virtual, so later pointers into it become
// offsets.
template <class T> class Placed {
public:
    void At(const T *elements, size_t count, uint32_t pos)
    {
        m_elements = elements;
        m_count = count;
        m_pos = pos;
    }
    // Translates a pointer into the live array to the code of the same element in the stream. With
    // 12-byte elements placed at position 100, a pointer to element 3 becomes the offset 100 + 3 *
    // 12 = 136 in block virtual.
    template <class P> P *Offset(const T *element) const
    {
        if (!element)
            return nullptr;
        // One past the end is refused too. Until At has been called the range is empty, so any
        // pointer but null throws, which catches an array used before it is written.
        if (element < m_elements || element >= m_elements + m_count)
            throw std::runtime_error("a shared pointer leads outside its array");
        const size_t index = static_cast<size_t>(element - m_elements);
        return ZoneCode<P>(ZoneOffset(kVirtual, m_pos + static_cast<uint32_t>(index * sizeof(T))));
    }

private:
    const T *m_elements = nullptr;
    size_t m_count = 0;
    uint32_t m_pos = 0;
};

// The collision info of the map, in the loader's order.
class ClipInfoWriter {
public:
    explicit ClipInfoWriter(ZoneStreamBuilder &b) : m_b(b) {}

    // The info record's pointer fields as their codes.
    static ClipMapInfo Coded(const ClipMapInfo &info)
    {
        ClipMapInfo coded = ZoneCopied(info);
        coded.planes = ZoneFollows(info.planes);
        coded.materials = ZoneFollows(info.materials);
        coded.brushsides = ZoneFollows(info.brushsides);
        coded.leafbrushNodes = ZoneFollows(info.leafbrushNodes);
        coded.leafbrushes = ZoneFollows(info.leafbrushes);
        coded.brushVerts = ZoneFollows(info.brushVerts);
        coded.uinds = ZoneFollows(info.uinds);
        // These three hang on the count rather than on their pointers, because Brushes writes them
        // by the same test and takes bounds and contents from the brushes themselves.
        coded.brushes = info.numBrushes ? ZoneCode<CollisionBrush>(ZONE_PTR_INLINE) : nullptr;
        coded.brushBounds = info.numBrushes ? ZoneCode<float[6]>(ZONE_PTR_INLINE) : nullptr;
        coded.brushContents = info.numBrushes ? ZoneCode<int32_t>(ZONE_PTR_INLINE) : nullptr;
        return coded;
    }

    void Fields(const ClipMapInfo &info)
    {
        // Aligning before Pos is read makes the recorded position the one where the first plane
        // really lands; otherwise padding could shift the array away from the offsets into it.
        m_b.Align(3);
        m_planes.At(info.planes, info.planeCount, m_b.Pos());
        WriteArray(m_b, info.planes, info.planeCount, 3);
        Materials(info);
        BrushSides(info);
        LeafBrushNodes(info);
        WriteArray(m_b, info.leafbrushes, info.numLeafBrushes, 1);
        m_b.Align(3);
        m_verts.At(info.brushVerts, info.numBrushVerts, m_b.Pos());
        WriteArray(m_b, info.brushVerts, info.numBrushVerts, 3);
        WriteArray(m_b, info.uinds, info.nuinds, 1);
        Brushes(info);
    }

    CollisionPlane *PlaneOffset(const CollisionPlane *plane) const { return m_planes.Offset<CollisionPlane>(plane); }

    // A brush and what it leads to; its side and vertex lists name the info's arrays.
    void Brush(const CollisionBrush &brush) { ZoneWriteRecord(m_b, CodedBrush(brush)); }

private:
    void Materials(const ClipMapInfo &info)
    {
        if (!info.materials)
            return;
        WriteCoded(m_b, info.materials, info.numMaterials,
                   [](CollisionMaterial &coded) { coded.name = ZoneFollows(coded.name); });
        // The names follow the complete array in record order, with nothing written for a material
        // that has none.
        for (uint32_t i = 0; i < info.numMaterials; ++i)
            WriteString(m_b, info.materials[i].name);
    }

    void BrushSides(const ClipMapInfo &info)
    {
        if (!info.brushsides)
            return;
        m_b.Align(3);
        m_sides.At(info.brushsides, info.numBrushSides, m_b.Pos());
        // The side's plane becomes an offset, so the planes must already be placed.
        WriteCoded(m_b, info.brushsides, info.numBrushSides,
                   [this](CollisionBrushSide &coded) { coded.plane = PlaneOffset(coded.plane); });
    }

    void LeafBrushNodes(const ClipMapInfo &info)
    {
        if (!info.leafbrushNodes)
            return;
        WriteCoded(m_b, info.leafbrushNodes, info.leafbrushNodesCount, [](LeafBrushNode &coded) {
            // Only a node with a positive count has its data read as a leaf with a brush list; the
            // data of the others is copied unchanged. The loop below repeats the same test, so
            // that each inline code has its list.
            if (coded.leafBrushCount > 0)
                coded.data.leaf.brushes = ZoneFollows(coded.data.leaf.brushes);
        });
        for (uint32_t i = 0; i < info.leafbrushNodesCount; ++i) {
            const LeafBrushNode &node = info.leafbrushNodes[i];
            if (node.leafBrushCount > 0)
                WriteArray(m_b, node.data.leaf.brushes, static_cast<size_t>(node.leafBrushCount), 1);
        }
    }

    CollisionBrush CodedBrush(const CollisionBrush &brush) const
    {
        CollisionBrush coded = ZoneCopied(brush);
        // A count of 0 gives null whatever the pointer holds, so a leftover pointer of an empty
        // list does not throw.
        coded.sides = m_sides.Offset<CollisionBrushSide>(brush.numsides ? brush.sides : nullptr);
        coded.verts = m_verts.Offset<vec3_t>(brush.numverts ? brush.verts : nullptr);
        return coded;
    }

    void Brushes(const ClipMapInfo &info)
    {
        if (!info.numBrushes)
            return;
        m_b.Align(127);
        for (uint32_t i = 0; i < info.numBrushes; ++i)
            Brush(info.brushes[i]);
        // The bounds and contents of each brush.
        m_b.Align(127);
        // Six floats per brush, the three minimums and then the three maximums, in the order of
        // the brushes.
        for (uint32_t i = 0; i < info.numBrushes; ++i) {
            const CollisionBrush &brush = info.brushes[i];
            const float bounds[6] = {brush.mins[0], brush.mins[1], brush.mins[2],
                                     brush.maxs[0], brush.maxs[1], brush.maxs[2]};
            m_b.Write(bounds, sizeof(bounds));
        }
        m_b.Align(3);
        for (uint32_t i = 0; i < info.numBrushes; ++i)
            m_b.Write(&info.brushes[i].contents, 4);
    }

    ZoneStreamBuilder &m_b;
    Placed<CollisionPlane> m_planes;
    Placed<CollisionBrushSide> m_sides;
    Placed<vec3_t> m_verts;
};

// The stored models name no collision info of their own.
CollisionModel CodedModel(const CollisionModel &model)
{
    CollisionModel coded = ZoneCopied(model);
    coded.info = nullptr;
    return coded;
}

// Writes the arrays in the order the loader follows them, each under the condition that gave its
// pointer an inline code in CodedClipMap. Node planes are offsets, so info must have written its
// fields first.
void WriteGeometry(ZoneStreamBuilder &b, const ClipMap &map, const ClipInfoWriter &info)
{
    if (map.nodes)
        WriteCoded(b, map.nodes, map.numNodes, [&info](CollisionNode &coded) { coded.plane = info.PlaneOffset(coded.plane); });
    WriteArray(b, map.leafs, map.numLeafs, 3);
    WriteArray(b, map.verts, map.vertCount, 3);
    WriteArray(b, map.triIndices, map.triCount, 1);
    if (map.triEdgeIsWalkable) {
        // One bit for each of a triangle's three edges, rounded up to whole 32-bit words. For 10
        // triangles, 30 + 31 = 61, shifted to 7 and masked to 4 bytes; for 11, 33 + 31 = 64 gives
        // 8 bytes.
        const size_t edgeBytes = ((3 * static_cast<size_t>(map.triCount) + 31) >> 3) & ~static_cast<size_t>(3);
        WriteArray(b, map.triEdgeIsWalkable, edgeBytes, 0);
    }
    WriteArray(b, map.partitions, map.partitionCount, 3);
    WriteArray(b, map.aabbTrees, map.aabbTreeCount, 15);
    if (map.cmodels)
        WriteCoded(b, map.cmodels, map.numSubModels, [](CollisionModel &coded) { coded.info = nullptr; });
    if (map.visibility)
        WriteArray(b, map.visibility, static_cast<size_t>(map.numClusters) * static_cast<size_t>(map.clusterBytes), 0);
}

ClipMap CodedClipMap(const ClipMap &map, const ZoneAsset &mapEnts)
{
    // Starts from zeros rather than from a copy, so a field of the map that is not set below
    // reaches the stream as 0.
    ClipMap coded = ZoneBlank<ClipMap>();
    coded.name = ZoneFollows(map.name);
    coded.isInUse = map.isInUse;
    coded.info = ClipInfoWriter::Coded(map.info);
    // The map's own info: the loader reads a record there and then names the map's info.
    coded.pInfo = ZoneCode<ClipMapInfo>(ZONE_PTR_INLINE);
    coded.numNodes = map.numNodes;
    coded.nodes = ZoneFollows(map.nodes);
    coded.numLeafs = map.numLeafs;
    coded.leafs = ZoneFollows(map.leafs);
    coded.vertCount = map.vertCount;
    coded.verts = ZoneFollows(map.verts);
    coded.triCount = map.triCount;
    coded.triIndices = ZoneFollows(map.triIndices);
    coded.triEdgeIsWalkable = ZoneFollows(map.triEdgeIsWalkable);
    coded.partitionCount = map.partitionCount;
    coded.partitions = ZoneFollows(map.partitions);
    coded.aabbTreeCount = map.aabbTreeCount;
    coded.aabbTrees = ZoneFollows(map.aabbTrees);
    coded.numSubModels = map.numSubModels;
    coded.cmodels = ZoneFollows(map.cmodels);
    coded.numClusters = map.numClusters;
    coded.clusterBytes = map.clusterBytes;
    coded.visibility = ZoneFollows(map.visibility);
    coded.vised = map.vised;
    // The entity asset brings its own code, so it may follow inline or be referred to in another
    // way; ZoneStream_WriteRef writes it only when the code says it follows.
    coded.mapEnts = ZoneCode<MapEnts>(mapEnts.code);
    coded.box_brush = ZoneFollows(map.box_brush);
    coded.box_model = CodedModel(map.box_model);
    coded.checksum = map.checksum;
    return coded;
}

} // namespace

ZoneAsset ZoneAsset_MapEnts(const std::string &name, const std::string &entityText)
{
    MapEnts record = ZoneBlank<MapEnts>();
    record.name = ZoneCode<const char>(ZONE_PTR_INLINE);
    record.entityString = ZoneCode<char>(ZONE_PTR_INLINE);
    // The count includes the closing zero: the text "abc" gives 4, an empty text 1.
    record.numEntityChars = static_cast<int32_t>(entityText.size() + 1);
    return {ASSET_TYPE_MAP_ENTS, ZoneRecordBytes(record), [name, entityText](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                b.String(entityText.c_str());
            }};
}

ZoneAsset ZoneAsset_ClipMap(const ClipMap &map, const ZoneAsset &mapEnts)
{
    const ClipMap coded = CodedClipMap(map, mapEnts);
    // The map is held by reference and its arrays are read when the stream is built, so it must
    // live and stay unchanged until then. The entity asset is copied.
    return {ASSET_TYPE_CLIPMAP_PVS, ZoneRecordBytes(coded), [&map, mapEnts](ZoneStreamBuilder &b) {
                WriteString(b, map.name);
                // One writer serves the whole callback, because the nodes and the box brush need
                // the positions it records in Fields.
                ClipInfoWriter info(b);
                info.Fields(map.info);
                // The map's own info record, read into temporary memory and then dropped.
                b.Push(kTemp);
                b.Align(3);
                // A zeroed record has null pointers, so no data has to follow it.
                ZoneWriteRecord(b, ZoneBlank<ClipMapInfo>());
                b.Pop();
                WriteGeometry(b, map, info);
                ZoneStream_WriteRef(b, mapEnts);
                if (map.box_brush) {
                    b.Align(15);
                    // Its sides and vertices are coded as offsets like those of any other brush,
                    // so they must lie in the arrays of map.info or the write throws.
                    info.Brush(*map.box_brush);
                }
            }};
}

// Lights and names are copied here, so unlike the collision map the world need not outlive this
// call.
ZoneAsset ZoneAsset_ComWorld(const ComWorld &world)
{
    ComWorld coded = ZoneCopied(world);
    coded.name = ZoneFollows(world.name);
    coded.primaryLights = ZoneFollows(world.primaryLights);
    // The lights with their definition names as codes, and the names themselves.
    std::vector<ComPrimaryLight> lights;
    std::vector<std::string> defNames;
    for (uint32_t i = 0; i < world.primaryLightCount; ++i) {
        lights.push_back(ZoneCopied(world.primaryLights[i]));
        lights.back().defName = ZoneFollows(world.primaryLights[i].defName);
        // Lights without a name are skipped, as their null code makes the loader read no string;
        // the rest keep the order of the lights.
        if (world.primaryLights[i].defName)
            defNames.emplace_back(world.primaryLights[i].defName);
    }
    return {ASSET_TYPE_COMWORLD, ZoneRecordBytes(coded),
            [name = std::string(world.name ? world.name : ""), lights, defNames](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                if (lights.empty())
                    return;
                b.Align(3);
                for (const ComPrimaryLight &light : lights)
                    ZoneWriteRecord(b, light);
                for (const std::string &defName : defNames)
                    b.String(defName.c_str());
            }};
}
