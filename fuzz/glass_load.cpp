// The pane states a game restores after a host migration: the input's first byte gives the
// server's pane count, the rest is the saved data.
#include "fuzz_harness.h"

#include <cstring>
#include <vector>

#include "glass/glass_assets.h"
#include "glass/glass_server.h"

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1)
        return;
    static GlassType type = {};
    type.maxHealth = 100;
    std::vector<GlassPane> panes(input[0], GlassPane{});
    for (GlassPane &pane : panes)
        pane.type = &type;
    Glasses set = {};
    set.numGlasses = static_cast<uint32_t>(panes.size());
    set.glasses = panes.data();
    GlassSv_BindPanes(&set);
    GlassSv_Load(input + 1, static_cast<int>(size - 1));
    GlassSv_Shutdown();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    // Two panes, the second shattered.
    FuzzBytes seed = {2, 2, 0, 0, 0, 0, 2};
    const float impact[6] = {1, 2, 3, 0, 0, 1};
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(impact);
    seed.insert(seed.end(), bytes, bytes + sizeof(impact));
    return {seed};
}
