// A zone stream (the XFile header with the block sizes, then the asset list and the assets'
// records with their pointer codes) wrapped in a valid fast file as the fixture writer makes
// one, so that every input reaches the stream loader.
#include "fastfile_load.h"

void Fuzz_Init()
{
    Fuzz_InitFastFiles();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FastFileWriter writer;
    writer.level = 0;
    writer.blockRawSize = 32000;
    const FuzzBytes file = writer.Write(FuzzBytes(input, input + size));
    Fuzz_LoadFastFile(file.data(), file.size());
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return Fuzz_ZoneStreams();
}
