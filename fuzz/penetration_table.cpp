// The bullet penetration table ("info/bullet_penetration_mp"): the key/value text after its
// header, read into the depth table, then every pair of the table (and beyond it) looked up.
#include "fuzz_harness.h"

#include <string>

#include "bgame/bg_penetration.h"
#include "support/weapon_data_writers.h"

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(input), size);
    BG_ParsePenetrationTable(text.c_str());
    for (int type = PENETRATE_TYPE_SMALL; type <= PENETRATE_TYPE_COUNT; ++type) {
        for (int surface = 0; surface < 64; ++surface)
            BG_GetPenetrationDepth(type, surface);
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const std::string header = "BULLET_PEN_TABLE";
    return {
        Fuzz_Bytes(PenetrationTable_Text({{"small_wood", "10"}, {"large_metal", "4.5"}}).substr(header.size())),
        Fuzz_Bytes(PenetrationTable_Text({{"medium_default", "1"}, {"medium_glass", "x"}}).substr(header.size())),
    };
}
