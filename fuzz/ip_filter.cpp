// The address patterns of the console commands "addip" and "removeip" and of the dvar
// g_banIPs, each read into a filter entry as the commands read them.
#include "fuzz_harness.h"

#include <string>

#include "game/g_svcmds.h"

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(input), size);
    ipFilter_t filter;
    G_StringToFilter(text.c_str(), &filter);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {Fuzz_Bytes("192.168"), Fuzz_Bytes("10.0.0.5"), Fuzz_Bytes("300.1"), Fuzz_Bytes("abc"),
            Fuzz_Bytes("2.99999999999")};
}
