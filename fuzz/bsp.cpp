// A BSP map as a map start loads it: the image (chunk directory or the older lump table), then
// its clip map and its world; all of it is released after each input.
#include "fuzz_harness.h"

#include "support/bsp_writer.h"
#include "support/sample_map.h"

// Maps name material files, which the loaders read through the file system.
void Fuzz_Init()
{
    Fuzz_StartFileSystem(true);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    BspLoadScope scope;
    scope.LoadMap(FuzzBytes(input, input + size));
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
