// A whole fast file (header, then a chain of raw-deflate blocks holding the zone stream) loaded
// as a zone.
#include "fastfile_load.h"

void Fuzz_Init()
{
    Fuzz_InitFastFiles();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    Fuzz_LoadFastFile(input, size);
}

// The fixture's zones in fast files with small and full-sized blocks.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (const FuzzBytes &zone : Fuzz_ZoneStreams()) {
        FastFileWriter writer;
        seeds.push_back(writer.Write(zone));
        FastFileWriter small;
        small.blockRawSize = 64;
        seeds.push_back(small.Write(zone));
    }
    return seeds;
}
