// The hit-location damage table ("info/mp_lochit_dmgtable"): the info string after its leading
// word, validated as the file reader does, then parsed over the defaults and every location read.
#include "fuzz_harness.h"

#include <string>

#include "game/g_combat.h"
#include "universal/info_string.h"

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(input), size);
    if (!Info_Validate(text.c_str()))
        return;
    G_ParseHitLocDamageTable(text.c_str());
    for (int hitLoc = 0; hitLoc < HITLOC_NUM; ++hitLoc)
        G_GetHitLocationMultiplier(hitLoc, Weapon{});
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes("\\head\\1.4\\gun\\0.5\\left_foot\\0.8"),
        Fuzz_Bytes("\\gun\\half\\riotshield\\"),
    };
}
