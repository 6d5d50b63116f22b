// The spawn system's section of a saved game state, read as the restore reads it: the input is
// the section, handed over as one uncompressed memory-file segment.
#include "fuzz_harness.h"

#include <cstring>

#include "game/g_spawnsystem_mp.h"
#include "universal/memfile.h"

void Fuzz_Init()
{
}

static void LoadSection(const uint8_t *section, size_t size)
{
    if (MemoryFile *memFile = Fuzz_SegmentFile(section, size))
        SpawnSystem_Load(memFile);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    LoadSection(input, size);
}

// An empty section and one with a point, a preset and an influencer using it.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (int filled = 0; filled < 2; ++filled) {
        FuzzBytes bytes;
        auto put = [&bytes](const void *data, size_t n) {
            const auto *p = static_cast<const uint8_t *>(data);
            bytes.insert(bytes.end(), p, p + n);
        };
        const int32_t count = filled;
        put(&count, 4);
        spawn_point_t point{};
        point.entNum = 3;
        if (filled)
            put(&point, sizeof(point));
        spawn_influencer_preset_t preset{};
        preset.radius = 64.0f;
        for (int slot = 0; slot < MAX_INFLUENCER_PRESETS; ++slot) {
            bytes.push_back(filled && slot == 0);
            if (filled && slot == 0)
                put(&preset, sizeof(preset));
        }
        spawn_influencer_t influencer{};
        influencer.used = 1;
        const int16_t none = -1, presetIndex = 0;
        for (int slot = 0; slot < MAX_INFLUENCERS; ++slot) {
            bytes.push_back(filled && slot == 0);
            if (filled && slot == 0) {
                put(&none, 2);
                put(&presetIndex, 2);
                put(&influencer, sizeof(influencer));
            }
        }
        seeds.push_back(bytes);
    }
    return seeds;
}
