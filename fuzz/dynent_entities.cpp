// The map entity text the dynamic-entity loader reads at map load, over an empty clip map: its
// counts and limits, the constraint and rope entities and their targets; then the client's ropes
// made of them after an empty game-state rope block (no end hangs from a game entity).
#include "fuzz_harness.h"

#include <string>

#include "DynEntity/dynent.h"
#include "physics/phys_rope.h"
#include "qcommon/msg.h"
#include "support/engine_env.h"

// The loader's records go onto the hunk.
void Fuzz_Init()
{
    EngineEnv_InitHunk();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzHunk hunk;
    const std::string text(reinterpret_cast<const char *>(input), size);
    DynEnt_LoadEntitiesFromText(text.c_str());
    uint8_t empty = 0;
    msg_t msg;
    MSG_InitReadOnly(&msg, &empty, 0);
    Rope_ParseGameState(&msg, 0);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes("{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n"
                   "\"type\" \"destruct\"\n\"health\" \"30\"\n}\n"),
        Fuzz_Bytes("{\n\"classname\" \"rope\"\n}\n{\n\"classname\" \"dyn_model\"\n\"model\" \"xmodel/crate\"\n}\n"),
        // Constraint entities: a rope between two info_nulls, one hung from a script model, a
        // hinge and a light.
        Fuzz_Bytes("{\n\"classname\" \"info_null\"\n\"targetname\" \"a\"\n\"origin\" \"0 0 100\"\n}\n"
                   "{\n\"classname\" \"info_null\"\n\"targetname\" \"b\"\n\"target\" \"lamp\"\n}\n"
                   "{\n\"classname\" \"rope\"\n\"target\" \"a\"\n\"target2\" \"b\"\n\"length_scale\" \"2\"\n"
                   "\"material\" \"rope_metal\"\n\"spawnflags\" \"1\"\n}\n"
                   "{\n\"classname\" \"rope\"\n\"target\" \"lamp\"\n\"origin\" \"0 0 64\"\n}\n"
                   "{\n\"classname\" \"script_model\"\n\"targetname\" \"lamp\"\n\"angles\" \"0 90 0\"\n}\n"
                   "{\n\"classname\" \"dyn_hingeconstraint\"\n\"target\" \"lamp\"\n\"timeout\" \"1.5\"\n}\n"
                   "{\n\"classname\" \"dyn_lightconstraint\"\n\"target2\" \"3\"\n}\n"),
        Fuzz_Bytes("{\n\"classname\" \"rope\"\n\"origin\" \"5 5 5\"\n\"length\" \"1000\"\n\"width\" \"nan\"\n}\n"),
    };
}
