// The values of a vehicle file's keys whose kinds the shared game reads (vehicle type, camera
// mode, traction type, speeds in miles per hour, weights in pounds, team), each stored into a
// vehicle definition. The input's parts are the value text and one byte choosing the kind.
#include "fuzz_harness.h"

#include <cstring>
#include <string>

#include "bgame/bg_perks.h"
#include "vehicle/vehicle_def.h"

static const int kKinds[] = {VFT_TYPE,       VFT_CAMERAMODE, VFT_TRACTION_TYPE, VFT_MPH_TO_INCHES_PER_SEC,
                             VFT_POUNDS_TO_GAME_MASS, VFT_TEAM, VFT_IGNORED};

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.empty())
        return;
    const std::string text = std::string(parts[0].begin(), parts[0].end()).c_str();
    const size_t choice = parts.size() > 1 && !parts[1].empty() ? parts[1][0] : 0;
    static VehicleDef def;
    std::memset(&def, 0, sizeof(def));
    BG_ParseVehicleFieldKind(&def, text.c_str(), kKinds[choice % (sizeof(kKinds) / sizeof(kKinds[0]))], 8);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Join({Fuzz_Bytes("tank"), FuzzBytes{0}}),
        Fuzz_Join({Fuzz_Bytes("VTOL"), FuzzBytes{1}}),
        Fuzz_Join({Fuzz_Bytes("TRACTION_TYPE_ALL_WD"), FuzzBytes{2}}),
        Fuzz_Join({Fuzz_Bytes("50"), FuzzBytes{3}}),
        Fuzz_Join({Fuzz_Bytes("2500"), FuzzBytes{4}}),
        Fuzz_Join({Fuzz_Bytes("neutral"), FuzzBytes{5}}),
    };
}
