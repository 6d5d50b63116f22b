// An AI accuracy graph file ("accuracy/<folder>/<name>") as the weapon loader reads it: the
// header, the knot count and the pairs.
#include "fuzz_harness.h"

#include "game/g_weapon_load_obj.h"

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
        Fuzz_Bytes("WEAPONACCUFILE\n3\n0 1\n0.5 0.8\n1 0.2\n}\n"),
        Fuzz_Bytes("WEAPONACCUFILE 2 0 1 0.9 0.5"),
    };
}
