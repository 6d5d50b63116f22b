// A zip pack (".xqd") added to the search paths as the file system adds packs, then every entry
// it lists read whole through the search paths (deflated and stored entries).
#include "fuzz_harness.h"

#include <fstream>
#include <iterator>

#include "qcommon/files.h"
#include "support/zip_writer.h"

void Fuzz_Init()
{
    Fuzz_StartFileSystem();
}

// Takes an added pack out again: the file system restarts over the folder alone.
struct FuzzSearchPaths {
    ~FuzzSearchPaths()
    {
        FS_Shutdown();
        FS_Startup("main", 0);
    }
};

void Fuzz_One(const uint8_t *input, size_t size)
{
    Fuzz_WriteFile("main/fuzz.xqd", input, size);
    const searchpath_t *search = FS_AddXqdFile(Fuzz_FilePath("main/fuzz.xqd").c_str(), "main", 0, 0);
    if (!search)
        return;
    FuzzSearchPaths restart;
    for (int i = 0; i < search->xqd->numfiles && i < 64; ++i) {
        const char *name = search->xqd->buildBuffer[i].name;
        void *buffer = nullptr;
        if (name[0] && FS_ReadFile(name, &buffer) >= 0)
            FS_FreeFile(buffer);
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const std::vector<std::vector<ZipWriterEntry>> packs = {
        {{"Dir/File.txt", "0123456789abcdefghij", true}, {"stored.cfg", "plain", false}},
        {{"maps/mp/level.cfg", std::string(3000, 'x') + "end", true}, {"empty.bin", "", false}},
    };
    std::vector<FuzzBytes> seeds;
    const std::string path = Fuzz_FilePath("seed.xqd");
    for (const std::vector<ZipWriterEntry> &entries : packs) {
        ZipWriter_Write(path, entries);
        std::ifstream in(path, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}
