// Shock files ("shock/%s.shock"): the text a precached shell shock loads into the 32 shock dvars,
// then the parameter record filled from them.
#include "fuzz_harness.h"

#include <string>

#include "bgame/bg_dvars.h"
#include "bgame/bg_shellshock.h"
#include "support/weapon_data_writers.h"

void Fuzz_Init()
{
    BG_RegisterDvars();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(input), size);
    BG_LoadShellShockDvarsFromText(text.c_str(), "shock/fuzz.shock");
    shellshock_parms_t parms;
    BG_SetShellShockParmsFromDvars(&parms);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes(ShockFile_Text({{"bg_shock_movement", "0.5"}})),
        Fuzz_Bytes(ShockFile_Text({{"bg_shock_screenType", "flashed"}, {"bg_shock_soundLoop", "a loop"},
                                   {"bg_shock_visionset_inTime", "0.0019"}, {"bg_shock_unknown", "1"}})),
    };
}
