/*
 * Lays out a game world asset as a fixed record plus a function that later writes the data the
 * record's inline pointers stand for. That data has to come in the order of the pointers: name,
 * nodes with their links, room for the base nodes, vis, smoothing bytes, tree. A pointer is set
 * only if its data is written, so each emptiness test in a record has a matching one in a writer.
 */
#include "support/path_world_writer.h"

#include "database/db_assettypes.h"

namespace {

constexpr int kRuntimeNodes = 128;
constexpr size_t kNodeBytes = 144;
constexpr size_t kBaseNodeBytes = 16;
constexpr int kRuntimeVirtualBlock = 1;

// An overlap of -1 is stored as 0xFFFF. The link count at 60 and the pointer at 64 must agree with
// what WriteLinks puts out for the same node.
ZoneRecord NodeRecord(const PathWorldNode &node)
{
    ZoneRecord r(kNodeBytes);
    r.U32(0, static_cast<uint32_t>(node.type)).U32(4, node.spawnflags).U16(8, node.targetname).U16(16, node.animscript);
    r.U32(20, node.animscriptHandle);
    r.Put(24, node.origin, 12).Put(36, &node.yaw, 4);
    r.U16(56, static_cast<uint16_t>(node.overlaps[0])).U16(58, static_cast<uint16_t>(node.overlaps[1]));
    r.U16(60, static_cast<uint16_t>(node.links.size()));
    if (!node.links.empty())
        r.U32(64, ZONE_PTR_INLINE);
    return r;
}

// A node without links adds nothing, not even alignment. Here a link takes 16 bytes, with the
// distance first, unlike the 7 packed bytes of the path lump.
void WriteLinks(ZoneStreamBuilder &b, const PathWorldNode &node)
{
    if (node.links.empty())
        return;
    b.Align(3);
    for (const PathLumpLink &link : node.links) {
        ZoneRecord r(16);
        r.Put(0, &link.dist, 4).U16(4, link.target).U8(8, link.flags);
        b.Write(r.Bytes().data(), 16);
    }
}

void WriteBytes(ZoneStreamBuilder &b, const std::vector<uint8_t> &bytes)
{
    if (!bytes.empty())
        b.Write(bytes.data(), bytes.size());
}

// The leaf lists only the world's own nodes, not the spare ones. With three nodes and a bias of 2
// it lists 2, 3, 4 instead of 0, 1, 2. An empty world gets a leaf with a null list.
void WriteLeafTree(ZoneStreamBuilder &b, const PathWorld &world)
{
    const uint32_t n = static_cast<uint32_t>(world.nodes.size());
    b.Align(3);
    ZoneRecord leaf(16);
    leaf.U32(0, 0xFFFFFFFFu).U32(8, n).U32(12, n ? ZONE_PTR_INLINE : 0);
    b.Write(leaf.Bytes().data(), 16);
    if (!n)
        return;
    b.Align(1);
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t index = static_cast<uint16_t>(i + world.leafIndexBias);
        b.Write(&index, 2);
    }
}

} // namespace

ZoneAsset ZoneAsset_PathWorld(const PathWorld &world)
{
    const uint32_t n = static_cast<uint32_t>(world.nodes.size());
    ZoneRecord record(44);
    record.U32(0, ZONE_PTR_INLINE);
    record.U32(4, n).U32(8, n).U32(12, ZONE_PTR_INLINE).U32(16, ZONE_PTR_INLINE);
    record.U32(20, static_cast<uint32_t>(world.vis.size())).U32(24, world.vis.empty() ? 0 : ZONE_PTR_INLINE);
    record.U32(28, static_cast<uint32_t>(world.smooth.size())).U32(32, world.smooth.empty() ? 0 : ZONE_PTR_INLINE);
    record.U32(36, 1).U32(40, ZONE_PTR_INLINE);
    // The world is captured by value, so the writer still works after the caller's copy is gone.
    return {ASSET_TYPE_GAMEWORLD_MP, record.Bytes(), [world, n](ZoneStreamBuilder &b) {
                b.String(world.name.c_str());
                b.Align(3);
                const PathWorldNode spare;
                std::vector<PathWorldNode> all = world.nodes;
                // Spare nodes of type 0 follow the real ones, though the counts in the record
                // leave them out: two nodes give 130 node records.
                for (int i = 0; i < kRuntimeNodes; ++i) {
                    all.push_back(spare);
                    all.back().type = 0;
                }
                for (const PathWorldNode &node : all)
                    b.Write(NodeRecord(node).Bytes().data(), kNodeBytes);
                // Links come after the whole node array, in node order, not behind each node.
                for (const PathWorldNode &node : all)
                    WriteLinks(b, node);
                // The base nodes only get room in this block, 130 * 16 = 2080 bytes for two nodes;
                // Pop goes back to the former block before vis is written.
                b.Push(kRuntimeVirtualBlock);
                b.Align(15);
                b.Skip((n + kRuntimeNodes) * kBaseNodeBytes);
                b.Pop();
                WriteBytes(b, world.vis);
                WriteBytes(b, world.smooth);
                WriteLeafTree(b, world);
            }};
}
