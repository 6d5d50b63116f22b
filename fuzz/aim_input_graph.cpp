// The aim-assist view input graphs ("aim_assist/view_input_%d.graph") loaded at the client game's
// aim-assist start on the local-client harness, then stick input shaped by each of them.
#include "fuzz_harness.h"

#include <cmath>
#include <string>

#include "aim_assist/aim_assist.h"
#include "bgame/bg_player_state.h"
#include "cgame/cg_local.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/input_graph_files.h"

// Each input gets a fresh client harness, whose graph files are written before AimAssist_Init so
// that the start-up load can find them. The stick bytes are then run once per graph, with the
// aim_input_graph_index dvar choosing the graph before the updates. Nothing needs setting up once
// per process.
void Fuzz_Init()
{
}

// Parts: the texts of the four graph files, then stick values (a byte each, -1 .. 1).
void Fuzz_One(const uint8_t *input, size_t size)
{
    CgHarness harness;
    // Counts parts: the first AIM_INPUT_GRAPH_COUNT become files, the next one the sticks, and the
    // rest are ignored. With fewer parts, the remaining files are not written and sticks stays
    // empty.
    int i = 0;
    FuzzBytes sticks;
    for (const FuzzBytes &part : Fuzz_Split(input, size)) {
        if (i < AIM_INPUT_GRAPH_COUNT)
            harness.WriteFile("main_shared/aim_assist/view_input_" + std::to_string(i) + ".graph",
                              std::string(part.begin(), part.end()));
        else
            sticks = part;
        if (++i > AIM_INPUT_GRAPH_COUNT)
            break;
    }
    AimAssist_Init(0);
    player_state_t ps{};
    // Zero would name entity 0 as the vehicle.
    ps.vehicleState.entity = ENTITYNUM_NONE;
    AimAssist_Reset(0, &ps);
    for (int graph = 0; graph < AIM_INPUT_GRAPH_COUNT; ++graph) {
        Dvar_SetInt(Dvar_FindByName("aim_input_graph_index"), graph);
        // The first pass runs even with no stick bytes, using 1.0 and 0.5 as the axes. Later
        // passes need a full pair, so three bytes give one pass.
        for (size_t k = 0; k + 1 < sticks.size() || k == 0; k += 2) {
            AimInput in{};
            in.deltaTime = 0.016f;
            // Maps byte 0 to -1 and 255 to 1; 128 gives about 0.004, not exactly 0.
            in.pitchAxis = k < sticks.size() ? sticks[k] / 127.5f - 1.0f : 1.0f;
            in.yawAxis = k + 1 < sticks.size() ? sticks[k + 1] / 127.5f - 1.0f : 0.5f;
            in.ps = &ps;
            AimOutput out{};
            AimAssist_UpdateGamepadInput(&in, &out);
            // Tested after the update, so k = 66 still runs: at most 34 updates per graph.
            if (k > 64)
                break;
        }
    }
}

// The second seed covers odd files: a count of 3 passed with two knots, a header alone, a value of
// 2 and an empty text.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const std::string ramp = GraphFloatFileText({{0.0f, 0.0f}, {1.0f, 1.0f}});
    const std::string curve = GraphFloatFileText({{0.0f, 0.0f}, {0.2f, 0.05f}, {0.7f, 0.4f}, {1.0f, 1.0f}});
    return {
        Fuzz_Join({Fuzz_Bytes(ramp), Fuzz_Bytes(curve), Fuzz_Bytes(ramp), Fuzz_Bytes(curve),
                   FuzzBytes{0, 255, 128, 128, 255, 0, 200, 30}}),
        Fuzz_Join({Fuzz_Bytes(GraphFloatFileText({{0.0f, 0.0f}, {1.0f, 1.0f}}, 3)), Fuzz_Bytes("GRAPH_FLOAT_FILE\n"),
                   Fuzz_Bytes(GraphFloatFileText({{0.0f, 2.0f}, {0.5f, 0.5f}})), Fuzz_Bytes(""),
                   FuzzBytes{255, 255}}),
    };
}
