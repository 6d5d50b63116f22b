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

static MemoryFile s_memFile;
static uint8_t s_storage[1 << 17];

// The memory file with the block as its first segment, open for reading.
static void Fuzz_StoreBlock(const uint8_t *block, size_t size, bool compress)
{
    MemFile_InitForWriting(&s_memFile, sizeof(s_storage), s_storage, true, compress);
    MemFile_StartSegment(&s_memFile, 0);
    MemFile_WriteData(&s_memFile, static_cast<int>(size), block);
    MemFile_StartSegment(&s_memFile, -1);
    MemFile_InitForReading(&s_memFile, s_memFile.bytesUsed, s_storage, compress);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1 || size > sizeof(s_storage) / 2)
        return;
    Fuzz_StoreBlock(input + 1, size - 1, input[0] & 1);
    Dvar_LoadDvars(&s_memFile);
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
