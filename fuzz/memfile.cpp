// A stored memory file (a saved state's segments, each stored as written or LZO1X-compressed in
// blocks) read back segment by segment: the first input byte says whether it is compressed and
// the next ones which segment to seek and how many bytes each read takes; the rest is the file.
#include "fuzz_harness.h"

#include "universal/memfile.h"

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2 || parts[0].empty() || parts[1].empty())
        return;
    const FuzzBytes &reads = parts[0];
    FuzzBytes stored = parts[1];
    static MemoryFile memFile;
    MemFile_InitForReading(&memFile, static_cast<int>(stored.size()), stored.data(), reads[0] & 1);
    static uint8_t data[0x10000];
    for (size_t i = 1; i + 1 < reads.size(); i += 2) {
        const int segment = reads[i] % (SAVE_SEGMENT_COUNT + 1);
        if (segment < SAVE_SEGMENT_COUNT)
            MemFile_StartSegment(&memFile, segment);
        if (reads[i + 1] == 0xFF)
            MemFile_ReadString(&memFile);
        else
            MemFile_ReadData(&memFile, reads[i + 1] * 257, data);
    }
}

// Files of several segments written by the writer, plain and compressed.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    static MemoryFile memFile;
    static uint8_t storage[1 << 17];
    for (int compress = 0; compress < 2; ++compress) {
        MemFile_InitForWriting(&memFile, sizeof(storage), storage, true, compress);
        for (int segment = 0; segment < 3; ++segment) {
            MemFile_StartSegment(&memFile, segment);
            FuzzBytes bytes(1000 * (segment + 1));
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<uint8_t>(i % 251);
            MemFile_ArchiveData(&memFile, static_cast<int>(bytes.size()), bytes.data());
            MemFile_WriteData(&memFile, 6, "entry");
        }
        MemFile_StartSegment(&memFile, -1);
        const FuzzBytes reads = {static_cast<uint8_t>(compress), 0, 3, 7, 1, 1, 8, 2, 0xFF, 7, 20};
        seeds.push_back(Fuzz_Join({reads, FuzzBytes(storage, storage + memFile.bytesUsed)}));
    }
    return seeds;
}
