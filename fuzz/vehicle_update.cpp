// The developer link's vehicle update: backslash-separated key/value text parsed into a loaded
// definition over the vehicle field table, as the live update hands it on.
#include "fuzz_harness.h"

#include <string>

#include "bgame/bg_vehicle_defs.h"
#include "support/engine_env.h"
#include "universal/com_hunk.h"
#include "vehicle_def_strings.h"

// The texts the update copies go onto the hunk.
void Fuzz_Init()
{
    EngineEnv_InitHunk();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzHunk hunk;
    static VehicleDef def;
    BG_InitVehicleDefDefaults(&def);
    FuzzVehicleStrings strings;
    strings.def = &def;
    const std::string text(reinterpret_cast<const char *>(input), size);
    BG_UpdateVehicleDefFromString(&def, text.c_str());
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes("rotRate\\120"),
        Fuzz_Bytes("type\\TANK\\mantleAngleFront\\60\\passenger1HorizSpanLeft\\25"),
        Fuzz_Bytes("radius\\50\\minHeight\\0\\maxHeight\\60\\turretWeapon\\gun_mp"),
    };
}
