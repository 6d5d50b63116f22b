// The client game's console commands as a player types them: snapshots whose player state carries
// any values, frames of the client game (its 2-D pass), and command lines with any text run
// through the command buffer, with client-game restarts between them, on the local-client harness.
#include "fuzz_harness.h"

#include <string>

#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "cgame_mp/cg_consolecmds_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/common.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"

void Fuzz_Init()
{
}

// Parts by their first byte: 'S' a new snapshot (2-byte time step), 'P' the bytes over its player
// state, 'L' a console line, 'R' a client-game restart, anything else a frame (2-byte time step).
void Fuzz_One(const uint8_t *input, size_t size)
{
    CgHarness harness;
    harness.Init(0);
    CgSnapshotFeed feed;
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    CgFedSnapshot *current = nullptr;
    int time = 1000;
    int frameTime = 1000;
    for (const FuzzBytes &part : Fuzz_Split(input, size)) {
        if (part.empty())
            continue;
        switch (part[0]) {
        case 'S':
            time += Fuzz_Word(part, 1);
            current = &feed.Add(time);
            break;
        case 'P':
            if (current)
                Fuzz_Overlay(&current->ps, part);
            break;
        case 'L': {
            const std::string line(part.begin() + 1, part.end());
            Cbuf_AddText(0, (line + "\n").c_str());
            Cbuf_Execute(0, 0);
            break;
        }
        case 'R':
            harness.Shutdown();
            harness.Init(0);
            break;
        default:
            frameTime += Fuzz_Word(part, 1);
            CG_DrawActiveFrame(0, frameTime, 0, 0, 0, 1);
            break;
        }
    }
    CG_HideScoreboard(0);
    harness.Shutdown();
    CL_SetLocalClientConnectionState(0, CA_DISCONNECTED);
    cmd_textArray[0].cmdsize = 0;
    Com_ResetTimeScale();
}

namespace {

FuzzBytes Stepped(char letter, int step)
{
    return {static_cast<uint8_t>(letter), static_cast<uint8_t>(step), static_cast<uint8_t>(step >> 8)};
}

FuzzBytes Line(const std::string &text)
{
    FuzzBytes part = {'L'};
    part.insert(part.end(), text.begin(), text.end());
    return part;
}

FuzzBytes PlayerState(const player_state_t &ps)
{
    FuzzBytes part = {'P'};
    const auto *bytes = reinterpret_cast<const uint8_t *>(&ps);
    part.insert(part.end(), bytes, bytes + sizeof(ps));
    return part;
}

} // namespace

std::vector<FuzzBytes> Fuzz_Seeds()
{
    player_state_t ps = {};
    ps.vehicleState.entity = 1023;
    ps.viewlocked_entNum = 1023;
    ps.otherFlags = 4;
    player_state_t spectator = ps;
    spectator.otherFlags = 0;
    spectator.pm_type = 5;
    return {
        Fuzz_Join({Stepped('S', 0), PlayerState(ps), Stepped('F', 50), Line("cg_shellshock 1.5"),
                   Line("cg_shellshock 2 ../evil"), Line("VoiceChat \"a;quit\""), Line("VoiceChat hello"),
                   Line("cg_toggleScores"), Stepped('F', 50), Line("viewpos"), Line("playrumble x")}),
        Fuzz_Join({Stepped('S', 0), PlayerState(spectator), Stepped('F', 50), Line("VoiceTeamChat go"),
                   Line("cg_shellshock_load default"), Line("cg_shellshock_save c:x"), FuzzBytes{'R'},
                   Stepped('S', 100), PlayerState(ps), Stepped('F', 100), Line("cg_toggleScores"),
                   Line("mp_QuickMessage"), Line("cg_shellshock nan")}),
    };
}
