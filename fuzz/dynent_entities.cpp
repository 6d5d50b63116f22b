// The map entity text the dynamic-entity loader reads at map load, over an empty clip map.
#include "fuzz_harness.h"

#include <string>

#include "DynEntity/dynent.h"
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
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes("{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n"
                   "\"type\" \"destruct\"\n\"health\" \"30\"\n}\n"),
        Fuzz_Bytes("{\n\"classname\" \"rope\"\n}\n{\n\"classname\" \"dyn_model\"\n\"model\" \"xmodel/crate\"\n}\n"),
    };
}
