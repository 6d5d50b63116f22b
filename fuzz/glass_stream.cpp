// The glass block a client reads from the game state and every snapshot, with the renderer the
// map's glass set builds: the input's first two bytes give the client's pane count, the next 24
// the set's pool and mesh sizes (six 32-bit little-endian counts: shards, physics, groups, heap
// bytes, mesh indices, mesh vertices), the rest is the message. The shatters it asks for run in
// the renderer's next frame. The mesh counts are taken whole; the pool and heap sizes are folded
// into a few values (negative, zero and small ones) because every size the glass work memory is
// asked for is a memory-tracking row of its own, and one process makes a renderer per input.
#include "fuzz_harness.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_renderer.h"
#include "glass/glass_server.h"
#include "qcommon/msg.h"
#include "support/engine_env.h"

namespace {

constexpr size_t kCountBytes = 2;
constexpr size_t kSetBytes = 24;
const float kWorldMins[3] = {-4096.0f, -4096.0f, -4096.0f};
const float kWorldMaxs[3] = {4096.0f, 4096.0f, 4096.0f};

Glasses SetFrom(const uint8_t *bytes)
{
    int32_t counts[6];
    std::memcpy(counts, bytes, sizeof(counts));
    Glasses set = {};
    set.shardCount = counts[0] % 32;
    set.physicsCount = counts[1] % 32;
    set.groupCount = counts[2] % 32;
    set.sharedMemorySize = counts[3] % 16 * 4096;
    set.meshIndexCount = counts[4];
    set.meshVertexCount = counts[5];
    return set;
}

} // namespace

void Fuzz_Init()
{
    EngineEnv_InitMessages();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < kCountBytes + kSetBytes + 1)
        return;
    const int count = (input[0] | (input[1] << 8)) % MAX_GLASSES;
    const Glasses set = SetFrom(input + kCountBytes);
    static GlassType type = {};
    static GlassPane pane = {};
    pane.type = &type;
    std::vector<GlassClient> panes(static_cast<size_t>(count), GlassClient{});
    for (GlassClient &glass : panes) {
        glass.pane = &pane;
        glass.stateWord = GLASS_INVALID;
    }
    GlassesClient client = {panes.data(), static_cast<uint32_t>(count),
                            GlassRenderer_Create(&set, kWorldMins, kWorldMaxs), 0, 0};
    // The renderer goes also when the message is refused with a drop.
    struct RendererGuard {
        GlassRenderer *renderer;
        ~RendererGuard() { GlassRenderer_Destroy(renderer); }
    } guard{client.renderer};
    std::vector<uint8_t> data(input + kCountBytes + kSetBytes, input + size);
    msg_t msg;
    MSG_InitReadOnly(&msg, data.data(), static_cast<int>(data.size()));
    MSG_BeginReading(&msg);
    GlassCl_ParseSnapshot(&client, &msg, false);
    if (client.renderer)
        GlassRenderer_Update(client.renderer, &client, 0.05f);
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
        const int32_t counts[6] = {16, 16, 16, 4, 96, 48};
        const uint8_t *countBytes = reinterpret_cast<const uint8_t *>(counts);
        seed.insert(seed.end(), countBytes, countBytes + sizeof(counts));
        seed.insert(seed.end(), buffer, buffer + std::min(msg.cursize + 1, static_cast<int>(sizeof(buffer))));
        seeds.push_back(seed);
    }
    return seeds;
}
