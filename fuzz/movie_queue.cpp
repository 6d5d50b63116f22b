// Movies as scripts, menus and the console ask for them and as the movie files hold them: the
// first part of the input is a movie file written under "video" of the working folder, the
// second the ';'-joined names to queue, the third the playback flags; the queue then runs a
// few frames (some forced), is stopped and runs empty. The same bytes are also opened from
// memory and decoded to their last frame.
#include "fuzz_harness.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_cinematic_bink.h"
#include "platform/bink/bink.h"
#include "support/bink_container_writer.h"

namespace {

void DecodeFromMemory(const FuzzBytes &bytes)
{
    const BinkMemorySource source = {bytes.data(), static_cast<uint32_t>(bytes.size())};
    BinkSetMemory(nullptr, nullptr);
    HBINK bink = BinkOpen(&source, BINK_OPEN_FROM_MEMORY);
    if (!bink)
        return;
    for (uint32_t frame = 0; frame < bink->Frames && frame < 64; ++frame) {
        BinkDoFrame(bink);
        BinkNextFrame(bink);
    }
    BinkClose(bink);
}

} // namespace

// Movies are looked up below the working folder: an input runs in the fixture's folder and the
// fuzzer's own folder comes back after it (its corpus and findings are relative paths).
struct WorkingFolder {
    WorkingFolder()
    {
        if (!getcwd(saved, sizeof(saved)))
            saved[0] = 0;
        entered = chdir(Fuzz_FilePath("").c_str()) == 0;
    }
    ~WorkingFolder()
    {
        if (saved[0] && chdir(saved) != 0)
            saved[0] = 0;
    }
    char saved[1024];
    bool entered = false;
};

void Fuzz_Init()
{
    Fuzz_StartFileSystem();
    R_Cinematic_Init();
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(data, size);
    if (parts.empty())
        return;
    const WorkingFolder folder;
    if (!folder.entered)
        return;
    Fuzz_WriteFile("video/movie.bik", parts[0].data(), parts[0].size());
    DecodeFromMemory(parts[0]);
    std::string names = parts.size() > 1 ? std::string(parts[1].begin(), parts[1].end()) : "movie";
    names = names.substr(0, strnlen(names.c_str(), names.size()));
    uint32_t flags = 0;
    if (parts.size() > 2 && parts[2].size() >= 4)
        memcpy(&flags, parts[2].data(), 4);
    // Fast-file movies would wait for an asset that no zone brings.
    flags &= ~CINEMATIC_PLAYBACK_FASTFILE;
    R_Cinematic_StartPlayback(names.c_str(), flags, 1.0f, nullptr, 0);
    for (int frame = 0; frame < 12; ++frame)
        R_Cinematic_UpdateFrame(frame % 4 == 3);
    R_Cinematic_StopPlayback(CINEMATIC_ID_INVALID, true);
    for (int frame = 0; frame < 8; ++frame)
        R_Cinematic_UpdateFrame(frame % 2 == 1);
    R_Cinematic_Shutdown();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const auto movie = [](const BinkContainerSpec &spec) {
        const std::vector<uint8_t> bytes = BinkContainer_Build(spec);
        return FuzzBytes(bytes.begin(), bytes.end());
    };
    const auto flags = [](uint32_t value) {
        FuzzBytes bytes(4);
        memcpy(bytes.data(), &value, 4);
        return bytes;
    };
    return {
        Fuzz_Join({movie({}), Fuzz_Bytes("movie"), flags(0)}),
        Fuzz_Join({movie({8, 8, 4, 30, 1, BINK_CONTAINER_FLAG_ALPHA}), Fuzz_Bytes("movie;movie"), flags(0x08)}),
        Fuzz_Join({movie({16, 4, 2, 60, 2, 0}), Fuzz_Bytes("movie;default;../movie"), flags(0xa3)}),
        Fuzz_Join({movie({2, 2, 1, 1, 1, 0}), Fuzz_Bytes("movie"), flags(0x52)}),
    };
}
