// The spawn system's section of a saved game state, read as the restore reads it into the game
// tests' started game, then used: game frames move and expire the influencers and a spawn picks
// the best point for a team, scoring every point under the loaded influencers.
// The input's first byte picks the team (low nibble, modulo the team count) and turns culling and
// the three stacking rules on (bits 4-7); the rest is the section, handed over as one uncompressed
// memory-file segment.
#include "fuzz_fixture.h"

#include <cstring>
#include <memory>

#include "game/g_spawnsystem_mp.h"
#include "game/g_test_support.h"
#include "qcommon/dvar.h"
#include "universal/memfile.h"

namespace {

constexpr int kFrames = 3;
constexpr int kFrameMsec = 50;
const char *const s_ruleDvars[] = {
    "spawnsystem_allow_culling",
    "spawnsystem_friend_influencer_stacking",
    "spawnsystem_enemy_influencer_stacking",
    "spawnsystem_enemy_spawned_influencer_stacking",
};

std::unique_ptr<FuzzFixture<GameTest>> s_game;

// The clock, the rules and an empty spawn system, as the start left them, also after a drop.
struct FuzzSpawnReset {
    int time = level.time;
    ~FuzzSpawnReset()
    {
        SpawnSystem_Init(false);
        for (const char *name : s_ruleDvars)
            Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
        level.time = time;
    }
};

} // namespace

void Fuzz_Init()
{
    s_game = std::make_unique<FuzzFixture<GameTest>>();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1)
        return;
    MemoryFile *memFile = Fuzz_SegmentFile(input + 1, size - 1);
    if (!memFile)
        return;
    FuzzSpawnReset reset;
    const int team = (input[0] & 15) % MAX_SPAWNPOINT_TEAM;
    for (int rule = 0; rule < 4; ++rule)
        Dvar_SetBool(Dvar_FindVar(s_ruleDvars[rule]), (input[0] & (16 << rule)) != 0);
    SpawnSystem_Load(memFile);
    // The entities the influencers name are the started game's, as after the history.
    SpawnSystem_BindLoadedInfluencers();
    for (int frame = 0; frame < kFrames; ++frame) {
        level.time += kFrameMsec;
        SpawnSystem_Frame();
        SpawnSystem_GetBestSpawnPoint(nullptr, team, team, ~(1 << team), true);
    }
}

// An empty section and one with two points, a preset and an influencer using it.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (int filled = 0; filled < 2; ++filled) {
        FuzzBytes bytes = {static_cast<uint8_t>(filled ? 0x31 : 0x01)};
        auto put = [&bytes](const void *data, size_t n) {
            const auto *p = static_cast<const uint8_t *>(data);
            bytes.insert(bytes.end(), p, p + n);
        };
        const int32_t count = filled ? 2 : 0;
        put(&count, 4);
        spawn_point_t point{};
        point.teamMask = 2;
        for (int i = 0; i < count; ++i) {
            point.entNum = 3 + i;
            point.origin[0] = i ? -50.0f : 50.0f;
            put(&point, sizeof(point));
        }
        spawn_influencer_preset_t preset{};
        preset.radius = 64.0f;
        preset.score = 10.0f;
        preset.scoreCurve = 1;
        for (int slot = 0; slot < MAX_INFLUENCER_PRESETS; ++slot) {
            bytes.push_back(filled && slot == 0);
            if (filled && slot == 0)
                put(&preset, sizeof(preset));
        }
        spawn_influencer_t influencer{};
        influencer.used = 1;
        influencer.enabled = 1;
        influencer.teamMask = -1;
        influencer.extent = 64.0f;
        influencer.sortMin = -14.0f;
        influencer.sortMax = 114.0f;
        influencer.origin[0] = 50.0f;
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
