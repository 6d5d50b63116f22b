// The bots' section of a reloaded history state, loaded into the bot tests' started game (slot 0
// a bot, slot 1 a human, a chain of path nodes) and used: every test client thinks a few frames.
// The input's first byte picks the slots that hold test clients (bit n: slot n of the first
// eight; only slots 0 and 1 have entities); the rest is the section as Bot_LoadState reads it,
// for each test-client slot a 32-byte name and the slot's bot record, handed over as one
// uncompressed memory-file segment.
#include "fuzz_harness.h"

#include <cstring>
#include <memory>

#include "bgame/bg_state.h"
#include "game/g_bot_nav.h"
#include "game/g_bot_test_support.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/pathnode.h"
#include "universal/com_vector.h"
#include "universal/memfile.h"

namespace {

constexpr int kThinkFrames = 4;
constexpr int kFrameMsec = 50;

class FuzzBotGame : public BotPathGameTest {
public:
    FuzzBotGame()
    {
        SetUpTestSuite();
        SetUp();
    }
    void TestBody() override {}
    static void ForgetNotifies() { Notifies().clear(); }
};

std::unique_ptr<FuzzBotGame> s_game;

// Every test-client slot's think, as the server's bot pass runs them frame after frame.
void ThinkFrames()
{
    for (int frame = 0; frame < kThinkFrames; ++frame) {
        for (int i = 0; i < MAX_BOTS; ++i) {
            server_client_t *cl = &svs.clients[i];
            if (!cl->bIsTestClient)
                continue;
            user_cmd_t cmd = {};
            bgs = &level_bgs;
            G_BotThink(cl, &cmd);
            bgs = nullptr;
            cl->lastUsercmd = cmd;
        }
        level.time += kFrameMsec;
    }
}

// The records, their node claims, the clock and the notifies go back to how the start left them,
// also when an input's load or think is refused with a drop.
struct FuzzBotReset {
    int time = level.time;
    ~FuzzBotReset()
    {
        bgs = nullptr;
        for (int i = 0; i < MAX_BOTS; ++i)
            Bot_ClientReset(i);
        level.time = time;
        for (int i = 0; i < MAX_BOTS; ++i) {
            svs.clients[i].bIsTestClient = i == 0;
            svs.clients[i].lastUsercmd = {};
            svs.clients[i].lastUsercmd.serverTime = level.time - kFrameMsec;
        }
        FuzzBotGame::ForgetNotifies();
    }
};

FuzzBytes RecordBytes(const char *name, const bot_t &record)
{
    char text[BOT_NAME_SIZE] = {};
    std::strncpy(text, name, sizeof(text) - 1);
    FuzzBytes bytes(reinterpret_cast<const uint8_t *>(text), reinterpret_cast<const uint8_t *>(text) + sizeof(text));
    const auto *r = reinterpret_cast<const uint8_t *>(&record);
    bytes.insert(bytes.end(), r, r + sizeof(record));
    return bytes;
}

bot_t PathRecord()
{
    bot_t record = BotPathGameTest::SavedPathRecord();
    record.flags = BOT_FLAG_ALLOW_ATTACK;
    return record;
}

} // namespace

void Fuzz_Init()
{
    s_game = std::make_unique<FuzzBotGame>();
    svs.clients[0].lastUsercmd.serverTime = level.time - kFrameMsec;
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1)
        return;
    FuzzBotReset reset;
    for (int i = 0; i < MAX_BOTS; ++i)
        svs.clients[i].bIsTestClient = i < 8 && (input[0] & (1u << i));
    MemoryFile *memFile = Fuzz_SegmentFile(input + 1, size - 1);
    if (!memFile)
        return;
    memFile->errorOnOverflow = false;
    if (Bot_LoadState(memFile))
        ThinkFrames();
}

// One bot slot with a plain record, one whose path is sound, and two slots with a path longer
// than a path holds and a failsafe node of the level's graph.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    bot_t plain = {};
    plain.stance = 1;
    plain.flags = BOT_FLAG_LOOK_AT;
    Vec3Set(plain.lookAt, 100.0f, 50.0f, 20.0f);
    FuzzBytes seed = {0x1};
    FuzzBytes bytes = RecordBytes("FuzzBot", plain);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(seed);

    seed = {0x1};
    bytes = RecordBytes("PathBot", PathRecord());
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(seed);

    bot_t longPath = PathRecord();
    longPath.path.wPathLen = 40;
    longPath.failsafeNode = g_pathData.nodeCount > 1 ? &g_pathData.nodes[1] : nullptr;
    seed = {0x3};
    for (const char *name : {"FirstBot", "SecondBot"}) {
        bytes = RecordBytes(name, longPath);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
    }
    seeds.push_back(seed);
    return seeds;
}
