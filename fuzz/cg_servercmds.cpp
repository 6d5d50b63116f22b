// The server's reliable commands through the client game's command handler on the local-client
// harness: config strings they read, then the commands run as the snapshot pipeline runs them.
#include "fuzz_harness.h"

#include <string>

#include "cgame/cg_main.h"
#include "cgame/cg_servercmds.h"
#include "qcommon/cmd.h"
#include "qcommon/common.h"
#include "support/cg_harness.h"

void Fuzz_Init()
{
}

// Parts: 'c', a 2-byte config string index (below 2806) and its text; otherwise a command.
void Fuzz_One(const uint8_t *input, size_t size)
{
    CgHarness harness;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    static snapshot_t snapshotStandIn;
    cgameGlob->nextSnap = &snapshotStandIn;
    // Pushed dvars would pile up in the registry across runs: each run is a new session.
    cgs->localServer = 1;
    cgs->serverCommandSequence = clientConnections[0].serverCommandSequence;
    int latest = cgs->serverCommandSequence;
    for (const FuzzBytes &part : Fuzz_Split(input, size)) {
        if (part.size() >= 3 && part[0] == 'c') {
            const int index = (part[1] | part[2] << 8) % 2806;
            harness.SetConfigString(index, std::string(part.begin() + 3, part.end()));
            continue;
        }
        latest = harness.AddServerCommand(std::string(part.begin(), part.end()));
    }
    CG_ExecuteNewServerCommands(0, latest);
    cgameGlob->nextSnap = nullptr;
    cmd_textArray[0].cmdsize = 0;
    Com_ResetTimeScale();
}

namespace {

FuzzBytes Text(const std::string &text)
{
    return FuzzBytes(text.begin(), text.end());
}

FuzzBytes ConfigString(int index, const std::string &text)
{
    FuzzBytes part = {'c', static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)};
    part.insert(part.end(), text.begin(), text.end());
    return part;
}

} // namespace

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Join({Text("i 1 10"), Text("i 12 3"), Text("+ \"hello there\""), Text("j team")}),
        Fuzz_Join({ConfigString(2062, "class"), Text("N 4"), Text("N 32"), Text("N -1 x"), Text("M")}),
        Fuzz_Join({Text("X 2 1 2 3 4 5 6"), Text("X 4 7"), Text("X 16 1792"), Text("X 8 nan 0 0"), Text("X 0")}),
        Fuzz_Join({Text("^ 5 80"), Text("^ 11 1"), Text("^ 2 text"), Text("p 3"), Text("B 1 2"), Text("C")}),
        Fuzz_Join({ConfigString(14, "100 1000 1 0.5"), Text("2 14"), Text("2 abc"), Text("2 2400"), Text("? 3")}),
        Fuzz_Join({Text("( 200 1.5 3 4"), Text("7 5 1 10 20 30 0 90 0"), Text("V 1 2 3 4 a b c 8 d 10 11"),
                   Text("\\ 999"), Text("h 1"), Text("o mp_dusk 400"), Text("O hi TO"), Text("m"), Text("W 500")}),
        Fuzz_Join({ConfigString(10, "1 2 3 4 5 6 7 250 9 10 11 12 13 14 15 16 17 18"), Text("2 10"),
                   ConfigString(7, "2.5"), Text("2 7"), ConfigString(1100, "model"), Text("2 1100"),
                   ConfigString(1600, "fx"), Text("2 1600"), ConfigString(2045, "shock"), Text("2 2045"),
                   ConfigString(2100, "mat"), Text("2 2100"), Text("2 1061"), Text("2 370")}),
    };
}
