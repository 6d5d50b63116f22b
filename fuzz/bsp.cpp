// A BSP map as a map start loads it: the image (chunk directory or the older lump table), then
// its clip map and its world, which are then traced through: the world and each brush model as
// the traces walk them, and the static models linked into the world sectors. All of it is
// released after each input.
#include "clip_map_traces.h"
#include "fuzz_harness.h"

#include <cstring>

#include "qcommon/cm_worldtrace.h"
#include "support/bsp_writer.h"
#include "support/sample_map.h"

// Maps name material files, which the loaders read through the file system.
void Fuzz_Init()
{
    Fuzz_StartFileSystem(true);
}

// A point path across the world's bounds through the static models of the sectors it crosses.
static void FuzzTraceStaticModels()
{
    const CollisionModel &world = cm.cmodels[0];
    vec3_t lo;
    vec3_t hi;
    for (int axis = 0; axis < 3; ++axis) {
        lo[axis] = FuzzTraceCoordinate(world.mins[axis]);
        hi[axis] = FuzzTraceCoordinate(world.maxs[axis]);
    }
    TraceResults results;
    std::memset(&results, 0, sizeof(results));
    results.fraction = 1.0f;
    CM_PointTraceStaticModels(&results, lo, hi, -1);
    CM_PointSightTraceStaticModels(hi, lo, -1);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    BspLoadScope scope;
    scope.LoadMap(FuzzBytes(input, input + size));
    for (clipHandle_t model = 0; model < std::min<uint32_t>(cm.numSubModels, 8); ++model)
        FuzzTraceModel(model);
    FuzzTraceStaticModels();
}

// The fixture's room in the current layout and in the lump table of version 18, and the sample
// maps.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const BspMapBuilder room = BspMapBuilder::Room();
    std::vector<FuzzBytes> seeds = {room.Write(), room.Write(18)};
    for (const char *map : kSampleAllMapNames)
        seeds.push_back(SampleMap_Build("", nullptr, map));
    return seeds;
}
