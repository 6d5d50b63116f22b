// "hunkusage.dat" as a map start reads it to find the hunk usage it expects: the first part of
// the input is the BSP path looked for, the rest the file's text.
#include "fuzz_harness.h"

#include <string>

#include "server/sv_init.h"

void Fuzz_Init() {}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2)
        return;
    const std::string bspPath(parts[0].begin(), parts[0].end());
    const std::string text(parts[1].begin(), parts[1].end());
    SV_ParseExpectedHunkUsage(text.c_str(), bspPath.c_str());
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const FuzzBytes path = Fuzz_Bytes("maps/mp/mp_room.d3dbsp");
    return {Fuzz_Join({path, Fuzz_Bytes("maps/mp/a.d3dbsp 100\nmaps/mp/mp_room.d3dbsp 2000\nmaps/mp/mp_room.d3dbsp 3")}),
            Fuzz_Join({path, Fuzz_Bytes("// usage\r\nMAPS/MP/MP_ROOM.D3DBSP 77\r\n\"maps/mp/b.d3dbsp\" 5")})};
}
