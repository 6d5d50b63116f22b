// The dvar block of a saved state: names and values that set the dvars they name or create new
// ones. The block is stored as the first segment of a memory file, as the saved state keeps it;
// the first input byte says whether that file is compressed, the rest is the block.
#include "fuzz_harness.h"

#include "qcommon/dvar_blocks.h"
#include "support/dvar_block_writer.h"
#include "universal/memfile.h"

void Fuzz_Init()
{
}

// The block stored as the first segment of a memory file, open for reading (the half-size cap
// leaves room for a compressed block that grows).
void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return;
    if (MemoryFile *memFile = Fuzz_SegmentFile(input + 1, size - 1, input[0] & 1))
        Dvar_LoadDvars(memFile);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const std::vector<std::vector<std::pair<std::string, std::string>>> blocks = {
        {{"fuzz_int", "42"}, {"fuzz_name", "some text"}, {"sv_hostname", "fuzz"}},
        {{"fuzz_empty", ""}},
    };
    std::vector<FuzzBytes> seeds;
    for (const auto &pairs : blocks) {
        for (uint8_t compress = 0; compress < 2; ++compress) {
            FuzzBytes seed = DvarBlock_Build(pairs);
            seed.insert(seed.begin(), compress);
            seeds.push_back(seed);
        }
    }
    return seeds;
}
