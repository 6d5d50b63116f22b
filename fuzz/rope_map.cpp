// The map's rope entities as the client makes its ropes of them: the entity text the
// dynamic-entity loader reads at map load, then the game state's rope block (empty: no rope end
// hangs from a game entity), after which every rope is made, hung and settled.
#include "fuzz_harness.h"

#include <string>

#include "DynEntity/dynent.h"
#include "physics/phys_rope.h"
#include "qcommon/msg.h"
#include "support/engine_env.h"

// The loader's records and the ropes go onto the hunk.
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
        // A rope between two info_nulls, one hung from a script model, one on a single point.
        Fuzz_Bytes("{\n\"classname\" \"info_null\"\n\"targetname\" \"a\"\n\"origin\" \"0 0 100\"\n}\n"
                   "{\n\"classname\" \"info_null\"\n\"targetname\" \"b\"\n\"origin\" \"80 0 100\"\n}\n"
                   "{\n\"classname\" \"rope\"\n\"target\" \"a\"\n\"target2\" \"b\"\n\"length\" \"120\"\n"
                   "\"width\" \"3\"\n\"force_scale\" \"2\"\n\"spawnflags\" \"1\"\n}\n"
                   "{\n\"classname\" \"rope\"\n\"target\" \"lamp\"\n\"target2\" \"a\"\n\"origin\" \"0 0 64\"\n}\n"
                   "{\n\"classname\" \"script_model\"\n\"targetname\" \"lamp\"\n\"origin\" \"0 0 80\"\n}\n"
                   "{\n\"classname\" \"rope\"\n\"origin\" \"5 5 5\"\n\"length\" \"1000\"\n}\n"),
        Fuzz_Bytes("{\n\"classname\" \"rope\"\n\"length\" \"nan\"\n}\n"),
    };
}
