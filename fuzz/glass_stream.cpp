// The glass block a client reads from the game state and every snapshot: the input's first two
// bytes give the client's pane count, the rest is the message.
#include "fuzz_harness.h"

#include <algorithm>
#include <vector>

#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_server.h"
#include "qcommon/msg.h"
#include "support/engine_env.h"

void Fuzz_Init()
{
    EngineEnv_InitMessages();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 3)
        return;
    const int count = (input[0] | (input[1] << 8)) % MAX_GLASSES;
    static GlassType type = {};
    static GlassPane pane = {};
    pane.type = &type;
    std::vector<GlassClient> panes(static_cast<size_t>(count), GlassClient{});
    for (GlassClient &glass : panes) {
        glass.pane = &pane;
        glass.stateWord = GLASS_INVALID;
    }
    GlassesClient client = {panes.data(), static_cast<uint32_t>(count), nullptr, 0, 0};
    std::vector<uint8_t> data(input + 2, input + size);
    msg_t msg;
    MSG_InitReadOnly(&msg, data.data(), static_cast<int>(data.size()));
    MSG_BeginReading(&msg);
    GlassCl_ParseSnapshot(&client, &msg, false);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    // Two panes: a full list with the second shattered, and the no-change block.
    for (bool full : {true, false}) {
        uint8_t buffer[64] = {};
        msg_t msg;
        MSG_Init(&msg, buffer, sizeof(buffer));
        if (full) {
            MSG_WriteBits(&msg, 3, 2);
            MSG_WriteBits(&msg, 2, GLASS_COUNT_BITS);
            MSG_WriteBits(&msg, GLASS_PRISTINE, GLASS_STATE_BITS);
            MSG_WriteBits(&msg, GLASS_SHATTERED, GLASS_STATE_BITS);
            for (int f = 0; f < 6; ++f)
                MSG_WriteBits(&msg, 0x3F800000, 32);
        } else {
            MSG_WriteBit0(&msg);
        }
        MSG_WriteBits(&msg, GLASS_END_MARKER, GLASS_COUNT_BITS);
        FuzzBytes seed = {2, 0};
        seed.insert(seed.end(), buffer, buffer + std::min(msg.cursize + 1, static_cast<int>(sizeof(buffer))));
        seeds.push_back(seed);
    }
    return seeds;
}
