// The server's reliable commands and config strings through the client game's frame: each
// command is stored in the client connection's ring as the message parser stores it, and the
// frames after a snapshot that names it hand it over as the client does (the long config
// strings joined from their pieces, config-string changes repacking the store) to the client
// game's command handler, started over the sample map's game state with the sample's weapons.
#include "fuzz_harness.h"

#include <cstring>
#include <string>

#include "cgame/cg_main.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_view.h"
#include "client/cl_cgame_servercmds.h"
#include "client/cl_gamestate.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/common.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "support/sample_game_scripts.h"

namespace {

constexpr int kFramesPerSnapshot = 3;
constexpr int kFrameStep = 17;

// The level the client joins stays from one input to the next; each input is one start of the
// client game over the level's own game state, and its shutdown.
CgHarness *s_harness;

void SetLevelGameState()
{
    CL_ClearConfigStrings();
    CL_ClearBigConfigString();
    s_harness->SetSampleGameState();
    s_harness->RegisterWeapons({});
    ClientConnection &clc = clientConnections[0];
    clc.serverCommandSequence = 0;
    std::memset(clc.serverCommands, 0, sizeof(clc.serverCommands));
}

struct ClientGameRun {
    ClientGameRun()
    {
        // The client hands its stored commands over, as it does for a connection.
        CG_SetServerCommandSource(CL_CGameNeedsServerCommand);
        s_harness->Init();
    }
    ~ClientGameRun()
    {
        s_harness->Shutdown();
        CG_SetServerCommandSource(nullptr);
        cmd_textArray[0].cmdsize = 0;
    }
    ClientGameRun(const ClientGameRun &) = delete;
    ClientGameRun &operator=(const ClientGameRun &) = delete;
};

} // namespace

void Fuzz_Init()
{
    s_harness = new CgHarness;
    s_harness->RegisterWeapons(SampleGame_WeaponFiles());
}

// Parts: 'c', a 2-byte config string index (below 2806) and its text, written into the game
// state before the client game starts; 'S' and a 2-byte time step: a snapshot naming every
// command stored so far and the frames after it; otherwise a command as the server sent it.
void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    // The game state comes before the client game's start.
    SetLevelGameState();
    for (const FuzzBytes &part : parts) {
        if (part.size() >= 3 && part[0] == 'c')
            s_harness->SetConfigString((part[1] | part[2] << 8) % 2806, std::string(part.begin() + 3, part.end()));
    }
    CgSnapshotFeed feed;
    const ClientGameRun run;
    int time = 1000;
    const auto snapshotAndFrames = [&](int step) {
        time += step;
        feed.Add(time).serverCommandSequence = clientConnections[0].serverCommandSequence;
        for (int i = 0; i < kFramesPerSnapshot; ++i)
            CG_DrawActiveFrame(0, time + kFrameStep * i, 0, 0, 0, 1);
    };
    snapshotAndFrames(0);
    for (const FuzzBytes &part : parts) {
        if (part.size() >= 3 && part[0] == 'c')
            continue;
        if (part.size() >= 1 && part[0] == 'S') {
            snapshotAndFrames(50 + (Fuzz_Word(part, 1) & 0x3ff));
            continue;
        }
        s_harness->AddServerCommand(std::string(part.begin(), part.end()));
    }
    snapshotAndFrames(50);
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

FuzzBytes Snapshot(int step = 0)
{
    return {'S', static_cast<uint8_t>(step), static_cast<uint8_t>(step >> 8)};
}

} // namespace

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const std::string a(1000, 'a');
    return {
        Fuzz_Join({Text("i 1 10"), Text("i 12 3"), Text("+ \"hello there\""), Snapshot(), Text("j team"), Snapshot()}),
        Fuzz_Join({ConfigString(2062, "class"), Text("N 4"), Text("N 32"), Snapshot(), Text("N -1 x"), Text("M")}),
        Fuzz_Join({Text("X 2 1 2 3 4 5 6"), Text("X 4 7"), Snapshot(), Text("X 16 1792"), Text("X 8 nan 0 0"),
                   Text("X 0")}),
        Fuzz_Join({Text("^ 5 80"), Text("^ 11 1"), Text("^ 2 text"), Text("p 3"), Snapshot(), Text("B 1 2"),
                   Text("C")}),
        Fuzz_Join({ConfigString(14, "100 1000 1 0.5"), Text("2 14"), Text("2 abc"), Text("2 2400"), Snapshot(),
                   Text("? 3")}),
        Fuzz_Join({Text("( 200 1.5 3 4"), Text("7 5 1 10 20 30 0 90 0"), Text("V 1 2 3 4 a b c 8 d 10 11"),
                   Text("\\ 999"), Text("h 1"), Snapshot(), Text("o mp_dusk 400"), Text("O hi TO"), Text("m"),
                   Text("W 500")}),
        Fuzz_Join({ConfigString(10, "1 2 3 4 5 6 7 250 9 10 11 12 13 14 15 16 17 18"), Text("2 10"),
                   ConfigString(7, "2.5"), Text("2 7"), Text("2 1100 model"), Text("2 1600 fx"), Snapshot(),
                   Text("2 2045 shock"), Text("2 2100 mat"), Text("2 1061"), Text("2 370")}),
        // A long config string in pieces, a last piece with no first, the weapons' marks changed.
        Fuzz_Join({Text("% 1200 " + a), Text("& 1200 " + a), Snapshot(), Text("' 1200 bbb"), Text("' 0 '"),
                   Text("2 2689 f"), Snapshot(20), Text("J"), Text("U"), Text("e 1 2")}),
    };
}
