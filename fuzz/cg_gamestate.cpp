// A game state's config strings through the client game's start-up on the local-client harness:
// the server information, the game name, the vote strings, the models, effects and shell shocks
// the server names, the registered-weapon mask, the vehicle definitions it names, then the shutdown.
#include "fuzz_harness.h"

#include <string>

#include "support/cg_harness.h"

void Fuzz_Init()
{
}

// Parts: a 2-byte config string index (below 2806), then its text.
void Fuzz_One(const uint8_t *input, size_t size)
{
    CgHarness harness;
    for (const FuzzBytes &part : Fuzz_Split(input, size)) {
        if (part.size() < 2)
            continue;
        const int index = (part[0] | part[1] << 8) % 2806;
        harness.SetConfigString(index, std::string(part.begin() + 2, part.end()));
    }
    harness.Init();
}

namespace {

FuzzBytes ConfigString(int index, const std::string &text)
{
    FuzzBytes part = {static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)};
    part.insert(part.end(), text.begin(), text.end());
    return part;
}

} // namespace

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Join({ConfigString(15, "5000 0"), ConfigString(16, "vote text"), ConfigString(17, "2")}),
        Fuzz_Join({ConfigString(1591, "impacts/no_such_fx"), ConfigString(1079, "no_such_model")}),
        Fuzz_Join({ConfigString(2043, "../shock"), ConfigString(0, "\\mapname\\..\\g_gametype\\dm")}),
        Fuzz_Join({ConfigString(2, "other")}),
        Fuzz_Join({ConfigString(2689, "2")}),
        Fuzz_Join({ConfigString(2689, "0fz\xff" + std::string(80, 'f'))}),
        // Vehicle definitions: a gap, names that leave the vehicle folder, one past the last.
        Fuzz_Join({ConfigString(2690, "car"), ConfigString(2692, "../car"), ConfigString(2693, "c:car"),
                   ConfigString(2694, "/car"), ConfigString(2721, "car"), ConfigString(2722, "car")}),
    };
}
