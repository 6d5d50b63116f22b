/*
 * Builds the path tests' inputs in memory: a graph of linked nodes, its lump bytes, the entity
 * text and the BSP file that carries both. PathLump_Build turns a graph, such as the one from
 * PathLump_Chain, into bytes, and PathTestMap_Build takes those bytes beside the entity text. The
 * graph and the entity text come from separate node lists that are not compared here, so a caller
 * that needs them to agree has to keep them in step.
 */
#include "support/path_test_map.h"

#include <cstdio>
#include <cstring>

#include "qcommon/com_bsp_load_obj.h"
#include "support/bsp_writer.h"
#include "support/entity_text.h"

namespace {

template <typename T> void Put(std::vector<uint8_t> *out, T value)
{
    // Bytes are copied as they lie in memory: fields take the host's byte order and follow each
    // other without padding.
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out->insert(out->end(), bytes, bytes + sizeof(T));
}

// Zeros from pos, capped at 127 and leaving the byte that follows them inside the data.
size_t ZeroRun(const std::vector<uint8_t> &bits, size_t pos)
{
    size_t n = 0;
    while (n < 127 && pos + n + 1 < bits.size() && bits[pos + n] == 0)
        ++n;
    return n;
}

// A lone zero stays inside a literal: {5, 0, 7} becomes 252, 5, 0, 7. Two zeros in a row, a zero
// in last place or a zero that would be the 127th byte end it. Testing for the last byte first
// keeps bits[next + 1] inside the data.
bool EndsLiteral(const std::vector<uint8_t> &bits, size_t next, size_t taken)
{
    if (bits[next] != 0)
        return false;
    return next + 1 == bits.size() || bits[next + 1] == 0 || taken == 126;
}

} // namespace

// A control byte below 128 counts zeros and is followed by the byte after them; from 128 up, 255
// minus the control byte is the number of literal bytes that follow. {0, 0, 5, 7} becomes 2, 5,
// 254, 7.
std::vector<uint8_t> PathLump_EncodeVis(const std::vector<uint8_t> &bits)
{
    std::vector<uint8_t> out;
    size_t pos = 0;
    while (pos < bits.size()) {
        // A run needs a byte after it, so a single zero left at the very end is written as the
        // literal 254, 0.
        if (bits[pos] == 0 && pos + 1 < bits.size()) {
            const size_t zeros = ZeroRun(bits, pos);
            out.push_back(static_cast<uint8_t>(zeros));
            out.push_back(bits[pos + zeros]);
            pos += zeros + 1;
            continue;
        }
        size_t taken = 1;
        while (taken < 127 && pos + taken < bits.size() && !EndsLiteral(bits, pos + taken, taken))
            ++taken;
        out.push_back(static_cast<uint8_t>(255 - taken));
        out.insert(out.end(), bits.begin() + static_cast<long>(pos), bits.begin() + static_cast<long>(pos + taken));
        pos += taken;
    }
    return out;
}

std::vector<uint8_t> PathLump_Build(const PathLumpGraph &graph)
{
    std::vector<uint8_t> out;
    Put<uint32_t>(&out, graph.version);
    Put<uint16_t>(&out, static_cast<uint16_t>(graph.nodes.size()));
    for (const PathLumpNode &node : graph.nodes) {
        Put<uint32_t>(&out, node.spawnflags);
        Put<uint16_t>(&out, static_cast<uint16_t>(node.links.size()));
        for (const PathLumpLink &link : node.links) {
            Put<uint16_t>(&out, link.target);
            Put<uint8_t>(&out, link.flags);
            Put<float>(&out, link.dist);
        }
    }
    // Default tables hold n * (n - 1) bits for vis and n * n for smooth, rounded up to bytes:
    // three nodes give 1 and 2. A table that the caller filled is written even when withoutTables
    // is set.
    const size_t n = graph.nodes.size();
    std::vector<uint8_t> vis = graph.vis;
    std::vector<uint8_t> smooth = graph.smooth;
    if (vis.empty() && !graph.withoutTables)
        vis.assign(n ? (n * (n - 1) + 7) / 8 : 0, 0);
    if (smooth.empty() && !graph.withoutTables)
        smooth.assign((n * n + 7) / 8, 0);
    // This is the size before coding; the length of the coded bytes is not stored.
    Put<uint32_t>(&out, static_cast<uint32_t>(vis.size()));
    const std::vector<uint8_t> coded = PathLump_EncodeVis(vis);
    out.insert(out.end(), coded.begin(), coded.end());
    Put<uint32_t>(&out, static_cast<uint32_t>(smooth.size()));
    out.insert(out.end(), smooth.begin(), smooth.end());
    return out;
}

PathLumpGraph PathLump_Chain(int n, float spacing)
{
    PathLumpGraph graph;
    graph.nodes.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        for (const int other : {i - 1, i + 1}) {
            // The end nodes get one link each: with n = 3, node 0 links to 1, node 1 to 0 and 2,
            // node 2 to 1.
            if (other >= 0 && other < n)
                graph.nodes[static_cast<size_t>(i)].links.push_back({static_cast<uint16_t>(other), 0, spacing});
        }
    }
    return graph;
}

std::string PathTestMap_EntityText(const std::vector<PathTestNode> &nodes)
{
    EntityText text;
    text.Entity("worldspawn");
    for (const PathTestNode &node : nodes) {
        char origin[96];
        std::snprintf(origin, sizeof(origin), "%g %g %g", node.origin[0], node.origin[1], node.origin[2]);
        text.Entity(node.classname).Key("origin", origin);
        for (const auto &[key, value] : node.keys)
            text.Key(key, value);
    }
    return text.Text();
}

std::vector<uint8_t> PathTestMap_Build(const std::string &entityText, const std::vector<uint8_t> *pathLump)
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("caulk", 0, 1);
    // In order: the upper floor, the lower floor, and a wall 16 units thick at each x end, from
    // the lower floor's top up to z = 256.
    const std::vector<int> brushes = {
        map.AddBrush({-1024, -1024, -64}, {kPathDropX, 1024, 0}, solid),
        map.AddBrush({kPathDropX, -1024, -kPathDropDepth - 64}, {1024, 1024, -kPathDropDepth}, solid),
        map.AddBrush({-1040, -1024, -kPathDropDepth}, {-1024, 1024, 256}, solid),
        map.AddBrush({1024, -1024, -kPathDropDepth}, {1040, 1024, 256}, solid),
    };
    map.AddOneLeafWorld(brushes);
    map.entities = entityText;
    BspWriter writer = map.Writer();
    // Null leaves the lump unset, while an empty vector is still passed on as a lump.
    if (pathLump)
        writer.SetLump(LUMP_PATH_CONNECTIONS, *pathLump);
    return writer.Write();
}
