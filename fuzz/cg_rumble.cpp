// Rumble info and graph files through the client game's rumble registration on the local-client
// harness, then rumbles of those definitions played on the player, another player and positions
// while frames end, loop and apply them to the gamepad motors.
#include "fuzz_harness.h"

#include <string>

#include "cgame/cg_main.h"
#include "cgame/cg_rumble.h"
#include "support/cg_harness.h"
#include "support/rumble_files.h"

// Nothing is set up here, because each input builds its own harness in Fuzz_One.
void Fuzz_Init()
{
}

namespace {

constexpr int kSelf = 2;
constexpr int kOther = 6;

// Expects nextSnap to be set and the rumbles to be registered already, as Fuzz_One does before
// calling it.
void PlayAndRun(CgameGlobals *cgameGlob)
{
    // No snapshot is fed in here, so both entities are marked by hand as players valid in the next
    // snapshot.
    for (int number : {kSelf, kOther}) {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = ET_PLAYER;
        cent->flags |= CENT_FLAG_NEXT_VALID;
    }
    cgameGlob->nextSnap->ps.eFlags = 0x1000;
    const float eye[3] = {0.0f, 0.0f, 0.0f};
    CG_SetRumbleReceiver(0, kSelf, eye);
    // About 127 units from the eye at the origin.
    const float pos[3] = {120.0f, -40.0f, 8.0f};
    // Forty steps of 97 take the time from 1000 to 4880.
    for (int frame = 0; frame < 40; ++frame) {
        cgameGlob->time += 97;
        // The names alternate every 2 frames and the calls repeat every 5, so any 10 frames in a
        // row pair both names with all five calls: frame 1 loops "b" on the other player, frame 6
        // loops "a".
        const char *name = frame & 1 ? "b" : "a";
        switch (frame % 5) {
        case 0: CG_PlayRumbleOnLocalPlayer(0, name); break;
        case 1: CG_PlayRumbleLoopOnEntity(0, name, kOther); break;
        case 2: CG_PlayRumbleOnPosition(0, name, pos); break;
        case 3: CG_PlayRumbleLoopOnPosition(0, name, pos); break;
        default: CG_StopRumble(0, name, kSelf); break;
        }
        CG_UpdateRumble(0);
    }
}

} // namespace

// Parts: the info files of rumbles "a" and "b", then the graph files "g1.rmb" and "g2.rmb".
void Fuzz_One(const uint8_t *input, size_t size)
{
    CgHarness harness;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    const char *const files[] = {"main_shared/rumble/a", "main_shared/rumble/b", "main_shared/rumble/g1.rmb",
                                 "main_shared/rumble/g2.rmb"};
    int i = 0;
    for (const FuzzBytes &part : Fuzz_Split(input, size)) {
        harness.WriteFile(files[i], std::string(part.begin(), part.end()));
        // Stops at the end of the file table; further parts are ignored, and with fewer parts the
        // remaining files are not written.
        if (++i == 4)
            break;
    }
    // These names must match the info files above and the names PlayAndRun plays, and must be in
    // place before CG_RegisterRumbles.
    harness.SetConfigString(CG_RUMBLE_FIRST_CONFIGSTRING + 1, "a");
    harness.SetConfigString(CG_RUMBLE_FIRST_CONFIGSTRING + 2, "b");
    cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
    cgameGlob->nextSnap->ps.clientNum = kSelf;
    cgameGlob->clientNum = kSelf;
    cgameGlob->time = 1000;
    // Declared after the harness and so destroyed before it: the rumbles stop while the harness
    // still stands.
    struct StopRumbles {
        ~StopRumbles() { CG_StopAllRumbles(0); }
    } stop;
    CG_RegisterRumbles(0);
    PlayAndRun(cgameGlob);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    RumbleInfoSpec personal{0.4f, 0.0f, false, false, "g1.rmb", "g2.rmb"};
    // "G1.rmb" differs only in case from the other rumble's "g1.rmb".
    RumbleInfoSpec broadcast{1.5f, 300.0f, true, true, "G1.rmb", "g2.rmb"};
    return {
        Fuzz_Join({Fuzz_Bytes(RumbleInfoFileText(personal)), Fuzz_Bytes(RumbleInfoFileText(broadcast)),
                   Fuzz_Bytes(RumbleRampGraphText(1.0f, 0.0f)),
                   Fuzz_Bytes(RumbleGraphFileText({{0.0f, 0.2f}, {0.3f, 0.9f}, {1.0f, 0.0f}}))}),
        Fuzz_Join({Fuzz_Bytes(RumbleInfoFileText({0.001f, 1.0f, true, true, "g1.rmb", "g1.rmb"})),
                   Fuzz_Bytes(RumbleInfoFileText(personal)), Fuzz_Bytes("RUMBLEGRAPHFILE\n2\n0 0\n1 1\n}\n"),
                   Fuzz_Bytes(RumbleGraphFileText({{0.0f, 0.0f}, {1.0f, 1.0f}}, 3))}),
    };
}
