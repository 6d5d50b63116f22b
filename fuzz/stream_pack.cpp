// A stream pack (sound banks, clumps of fast files) opened as the stream opens one, then entries
// looked up by hashed name and loaded into a user hunk.
#include "fuzz_harness.h"

#include "support/stream_pack_writer.h"
#include "universal/com_stream.h"
#include "universal/hunk_user.h"

void Fuzz_Init()
{
    Fuzz_StartFileSystem();
    Stream_Init();
}

static const char *const kNames[] = {"sound/a.snd", "sound/b.snd", "zone/fuzz.ff"};

// Closes the pack and frees the hunk however the input ends.
struct FuzzOpenPack {
    int fileId = -1;
    HunkUser *user = nullptr;
    ~FuzzOpenPack()
    {
        if (user)
            Hunk_UserDestroy(user);
        if (fileId >= 0)
            Stream_Close(fileId);
    }
};

void Fuzz_One(const uint8_t *input, size_t size)
{
    Fuzz_WriteFile("fuzz.pak", input, size);
    FuzzOpenPack pack;
    pack.fileId = Stream_OpenPack(Fuzz_FilePath("fuzz.pak").c_str());
    if (pack.fileId < 0)
        return;
    static uint8_t memory[256 * 1024];
    pack.user = Hunk_UserCreateInBuffer(memory, sizeof(memory), HU_SCHEME_DEFAULT, 0, nullptr, "StreamPack", 12);
    for (const char *name : kNames) {
        uint32_t entrySize = 0;
        Stream_FindPackEntry(pack.fileId, name, &entrySize);
        Stream_LoadPackEntry(pack.fileId, name, pack.user, &entrySize);
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const std::string one = StreamPack_Build({{kNames[0], "hello"}, {kNames[1], std::string(5000, 'b')}});
    const std::string two = StreamPack_Build({{kNames[2], "KSsvu100"}});
    return {Fuzz_Bytes(one), Fuzz_Bytes(two)};
}
