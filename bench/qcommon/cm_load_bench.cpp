// Loading a generated map of 50,000 brushes (the BSP file read, its clip map with leaf-brush
// trees and triangle mesh, and its world) beside reading the same file into memory.

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../support/stdout_silenced.h"
#include "qcommon/cm_load.h"
#include "qcommon/com_bsp.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/dvar.h"
#include "support/bsp_writer.h"
#include "support/engine_env.h"
#include "universal/com_hunk.h"

// The benchmark target lists its support sources one by one; the map writer comes with this file.

namespace {

constexpr int kGridX = 250;
constexpr int kGridY = 200; // 50,000 brushes
constexpr int kCell = 5;    // a leaf holds 5 x 5 brushes
constexpr float kSpacing = 16.0f;

// A kd-tree over the leaf cells [x0, x1) x [y0, y1), split on the longer side at a cell boundary;
// returns the child reference of the subtree.
int BuildNodes(BspMapBuilder *map, const std::vector<int> &cellLeafs, int cellsX, int x0, int x1, int y0, int y1)
{
    if (x1 - x0 == 1 && y1 - y0 == 1)
        return BspMapBuilder::LeafChild(cellLeafs[y0 * cellsX + x0]);
    const bool splitX = x1 - x0 >= y1 - y0;
    const int mid = splitX ? (x0 + x1) / 2 : (y0 + y1) / 2;
    const float dist = mid * kCell * kSpacing;
    const int plane = map->AddPlane(splitX ? BspVec3{1, 0, 0} : BspVec3{0, 1, 0}, dist);
    const int node = map->AddNode(plane, 0, 0);
    const int front = splitX ? BuildNodes(map, cellLeafs, cellsX, mid, x1, y0, y1)
                             : BuildNodes(map, cellLeafs, cellsX, x0, x1, mid, y1);
    const int back = splitX ? BuildNodes(map, cellLeafs, cellsX, x0, mid, y0, y1)
                            : BuildNodes(map, cellLeafs, cellsX, x0, x1, y0, mid);
    map->nodes[node].children[0] = front;
    map->nodes[node].children[1] = back;
    return node;
}

// Boxes of varied heights on a grid, a two-triangle tile of mesh in every leaf, and a last
// row of brushes as a brush model.
std::vector<uint8_t> BuildMap()
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("caulk", 0, 1);
    for (int y = 0; y < kGridY; ++y) {
        for (int x = 0; x < kGridX; ++x) {
            const float height = 8.0f + static_cast<float>((x * 7 + y * 13) % 5) * 8.0f;
            map.AddBrush({x * kSpacing, y * kSpacing, 0}, {x * kSpacing + 12, y * kSpacing + 12, height}, solid);
        }
    }
    const int cellsX = kGridX / kCell;
    const int cellsY = kGridY / kCell;
    std::vector<int> cellLeafs;
    for (int cy = 0; cy < cellsY; ++cy) {
        for (int cx = 0; cx < cellsX; ++cx) {
            const float x = cx * kCell * kSpacing;
            const float y = cy * kCell * kSpacing;
            const int v = map.AddCollisionVert({x, y, 0});
            map.AddCollisionVert({x + 64, y, 0});
            map.AddCollisionVert({x + 64, y + 64, 0});
            map.AddCollisionVert({x, y + 64, 0});
            const int tri = map.AddTriangle(v, v + 1, v + 2);
            map.AddTriangle(v, v + 2, v + 3);
            const int partition = map.AddPartition(tri, 2, {static_cast<uint16_t>(v & 0xFFFF)});
            const int tree = map.AddAabbTree({x + 32, y + 32, 0}, {32, 32, 1}, solid, 0, partition);
            std::vector<int> brushes;
            for (int by = 0; by < kCell; ++by) {
                for (int bx = 0; bx < kCell; ++bx)
                    brushes.push_back((cy * kCell + by) * kGridX + cx * kCell + bx);
            }
            cellLeafs.push_back(map.AddLeaf(brushes, 0, tree, 1));
        }
    }
    BuildNodes(&map, cellLeafs, cellsX, 0, cellsX, 0, cellsY);
    map.AddModel({0, 0, 0}, {kGridX * kSpacing, kGridY * kSpacing, 64}, 0, kGridX * kGridY);
    map.AddModel({0, 0, 0}, {kGridX * kSpacing, 16, 64}, 0, kGridX);
    map.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
    map.AddPrimaryLight(BspMapBuilder::Light(0));
    map.AddPrimaryLight(BspMapBuilder::Light(1));
    return map.Write();
}

// The generated map on disk for the run; removed at exit.
struct BenchMapFile {
    std::string path = "/tmp/vrn_cm_load_bench_" + std::to_string(getpid()) + ".d3dbsp";
    BenchMapFile()
    {
        const std::vector<uint8_t> image = BuildMap();
        FILE *fp = std::fopen(path.c_str(), "wb");
        std::fwrite(image.data(), 1, image.size(), fp);
        std::fclose(fp);
    }
    ~BenchMapFile() { std::remove(path.c_str()); }
};

const std::string &MapPath()
{
    static const BenchMapFile file;
    return file.path;
}

void ReadFile(const std::string &path, std::vector<uint8_t> *buffer)
{
    FILE *fp = std::fopen(path.c_str(), "rb");
    std::fseek(fp, 0, SEEK_END);
    buffer->resize(static_cast<size_t>(std::ftell(fp)));
    std::fseek(fp, 0, SEEK_SET);
    const size_t read = std::fread(buffer->data(), 1, buffer->size(), fp);
    std::fclose(fp);
    benchmark::DoNotOptimize(read);
}

// Loose-file mode from the start, so the hunk has its loose-file size.
void InitLooseEngine()
{
    EngineEnv_InitCore();
    if (!Dvar_FindByName("useFastFile"))
        Dvar_RegisterBool("useFastFile", false, 0, "bench");
    Dvar_SetBool(Dvar_FindByName("useFastFile"), false);
    EngineEnv_InitHunk();
}


void BM_ReadMapFile(benchmark::State &state)
{
    const std::string &path = MapPath();
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        ReadFile(path, &buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_ReadMapFile)->Unit(benchmark::kMillisecond);

void BM_LoadMap50kBrushes(benchmark::State &state)
{
    InitLooseEngine();
    const std::string &path = MapPath();
    const char *name = "maps/mp/bench.d3dbsp";
    std::vector<uint8_t> buffer;
    const int mark = Hunk_GetMarkHigh();
    StdoutSilenced silence;
    int brushes = 0;
    int hunkBytes = 0;
    for (auto _ : state) {
        ReadFile(path, &buffer);
        Com_LoadBspFromMemory(name, buffer.data(), static_cast<uint32_t>(buffer.size()));
        uint32_t checksum;
        CM_LoadMap(name, &checksum);
        Com_LoadWorld(name);
        Com_UnloadBsp();
        state.PauseTiming();
        brushes = cm.info.numBrushes;
        hunkBytes = Hunk_GetMarkHigh() - mark;
        CM_Shutdown();
        Com_ShutdownWorld();
        Hunk_ClearToMarkHigh(mark);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
    state.counters["brushes"] = brushes;
    state.counters["hunk_MiB"] = hunkBytes / 1048576.0;
}
BENCHMARK(BM_LoadMap50kBrushes)->Unit(benchmark::kMillisecond);

} // namespace
