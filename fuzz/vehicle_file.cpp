// Vehicle files ("VEHICLEFILE" and an info string) as the loader reads them into memory: header,
// size and character checks, then the parse over the vehicle field table.
#include "fuzz_harness.h"

#include <string>

#include "bgame/bg_vehicle_defs.h"
#include "support/engine_env.h"
#include "support/vehicle_file_writer.h"
#include "universal/com_hunk.h"
#include "vehicle_def_strings.h"

// Definitions and their texts go onto the hunk.
void Fuzz_Init()
{
    EngineEnv_InitHunk();
}

static void *Fuzz_VehicleAlloc(int size)
{
    return Hunk_Alloc(size, "FuzzVehicleDef", 0);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzHunk hunk;
    FuzzVehicleStrings strings;
    strings.def = BG_ParseVehicleFileBuffer("fuzz", reinterpret_cast<const char *>(input), static_cast<int>(size),
                                            Fuzz_VehicleAlloc);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes("VEHICLEFILE"),
        Fuzz_Bytes(VehicleFileText(VehicleFileWheeled())),
        Fuzz_Bytes(VehicleFileText(VehicleFileHelicopter())),
        Fuzz_Bytes(VehicleFileText({{"type", "TANK"}, {"team", "Allies"}, {"tag0", "tag_turret"}})),
    };
}
