// An AI accuracy graph file ("accuracy/<folder>/<name>") as the weapon loader reads it: the
// header, the knot count and the pairs.
#include "fuzz_harness.h"

#include "game/g_weapon_load_obj.h"
#include "support/combat_fixtures.h"

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    AccuracyGraph graph;
    G_ParseAccuracyGraphFile("fuzz", reinterpret_cast<const char *>(input), static_cast<int>(size), &graph);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes(AccuracyGraph_Text(3, 3, 1.0f)),
        Fuzz_Bytes(AccuracyGraph_Text(16, 16, 1.0f)),
        Fuzz_Bytes(AccuracyGraph_Text(2, 2, 0.9f)),
    };
}
