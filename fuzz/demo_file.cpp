// A demo file read as the theater reads a downloaded film from its memory file: the first block
// and its header, the footer behind the trailer, then every block of the message stream until
// the end of the demo, the end of the file or a refusal.
#include "fuzz_harness.h"

#include <cstring>

#include "demo/demo.h"
#include "demo/demo_format.h"
#include "demo/demo_reader.h"
#include "qcommon/msg.h"
#include "support/demo_file_writer.h"
#include "support/demo_test_env.h"

namespace {
// More blocks than a 64 KiB input can hold at their smallest.
constexpr int MAX_BLOCKS = 8192;

// The message types at the start of each block: the end of a block leads to the next one, the
// end of the demo ends the read; other messages are playback's, and the next block follows.
void ReadMessageStream()
{
    for (int block = 0; block < MAX_BLOCKS; ++block) {
        if (MSG_ReadBits(&demo.msg, DEMO_MSG_TYPE_BITS) == DEMO_MSG_END_OF_DEMO || demo.msg.overflowed)
            return;
        Demo_ReadNextBlock();
    }
}
} // namespace

void Fuzz_Init()
{
    DemoTestEnv_Init();
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    DemoTestEnv_Reset();
    std::strcpy(demo.name, "fuzz");
    DemoTestEnv_LoadMemoryFile(FuzzBytes(data, data + size));
    if (Demo_ReadHeaderAndFooter())
        ReadMessageStream();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    DemoTestEnv_Reset();
    std::vector<FuzzBytes> seeds;
    DemoTestHeader header;
    DemoTestFooter footer;
    seeds.push_back(DemoTest_SimpleFile(header, footer));

    footer.players = {{0, 2, 0x1100000000000123ull, 100, 5000, 1, 0}, {1, 5, 99, 200, 0, 2, 1}};
    footer.taggedPlayers = {0, 1};
    footer.bookmarkCount = 4;
    footer.heliPatchCount = 2;
    header.isZombies = true;
    header.defaultClient = 2;
    footer.zmGameModeGroup = "zclassic";
    footer.zmStartLocation = "transit";
    seeds.push_back(DemoTest_SimpleFile(header, footer));

    DemoFileWriter padded;
    padded.Word(0);
    padded.Block(DemoTest_DataMessage(&header, {24, 3}, DEMO_MSG_END_OF_BLOCK));
    padded.Word(0);
    padded.Block(DemoTest_DataMessage(nullptr, {200}, DEMO_MSG_END_OF_DEMO, 3));
    padded.Footer(footer);
    seeds.push_back(padded.Bytes());
    return seeds;
}
