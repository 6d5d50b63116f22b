// The bots' section of a reloaded history state: for each test-client slot a 32-byte name and the
// slot's bot record, read as Bot_LoadState reads them. The first input byte picks the slots that
// hold test clients (bit n: slot n of the first eight); the rest is the section, handed over as one
// uncompressed memory-file segment.
#include "fuzz_harness.h"

#include <cstring>
#include <memory>

#include "game/g_bot.h"
#include "qcommon/com_dvars.h"
#include "server/server.h"
#include "universal/memfile.h"

namespace {

std::unique_ptr<server_client_t[]> s_clients;

} // namespace

void Fuzz_Init()
{
    if (!com_maxclients)
        com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO, "fuzz");
    s_clients = std::make_unique<server_client_t[]>(MAX_BOTS);
    std::memset(s_clients.get(), 0, sizeof(server_client_t) * MAX_BOTS);
    svs.clients = s_clients.get();
    svs.clientCount = MAX_BOTS;
    Bot_InitAll();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1)
        return;
    for (int i = 0; i < MAX_BOTS; ++i)
        s_clients[i].bIsTestClient = i < 8 && (input[0] & (1u << i));
    MemoryFile *memFile = Fuzz_SegmentFile(input + 1, size - 1);
    if (!memFile)
        return;
    memFile->errorOnOverflow = false;
    Bot_LoadState(memFile);
}

// One bot slot with a saved record, and two with a path longer than a path holds.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (int slots = 1; slots <= 2; ++slots) {
        FuzzBytes seed = {static_cast<uint8_t>(slots == 1 ? 0x1 : 0x5)};
        for (int i = 0; i < slots; ++i) {
            char name[BOT_NAME_SIZE] = "FuzzBot";
            bot_t record = {};
            record.stance = 1;
            record.path.wPathLen = static_cast<int16_t>(slots == 2 ? 40 : 0);
            const auto *n = reinterpret_cast<const uint8_t *>(name);
            const auto *r = reinterpret_cast<const uint8_t *>(&record);
            seed.insert(seed.end(), n, n + sizeof(name));
            seed.insert(seed.end(), r, r + sizeof(record));
        }
        seeds.push_back(seed);
    }
    return seeds;
}
