// Map entity text through the client scripts' level start on the client-script harness: the
// text stands as the map's entities while the client game starts (the actor types with their
// scripts, the barrier types with their trees, the struct pass) and the types precache; then every block that is a struct is made
// again through the struct script's createstruct with its keys converted by the key list's types.
#include "fuzz_harness.h"

#include <string>

#include "cgame/cscr_entitytypes.h"
#include "cgame/cscr_structs.h"
#include "game/g_spawnvars.h"
#include "qcommon/cm_local.h"
#include "support/cscr_harness.h"

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    CScrHarness harness;
    std::string text(reinterpret_cast<const char *>(input), size);
    char *const mapText = cm.mapEnts->entityString;
    cm.mapEnts->entityString = text.data();
    harness.Init();
    CScr_RunEntityTypePrecache(false);
    cm.mapEnts->entityString = mapText;
    G_SetEntityParsePoint(text.c_str());
    CScr_CreateStructsFromEntityText();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes("{\n\"classname\" \"script_struct\"\n\"origin\" \"1 2\"\n\"radius\" \"3.5\"\n"
                   "\"spawnflags\" \"7\"\n\"targetname\" \"a\"\n}\n"),
        Fuzz_Bytes("{\n\"classname\" \"light\"\n\"spawnflags\" \"16\"\n}\n{\n\"classname\" \"light\"\n"
                   "\"PL#\" \"1\"\n}\n"),
        Fuzz_Bytes("{\n\"classname\" \"script_origin\"\n\"script_label\" \"looper\"\n}\n{\n\"classname\" "
                   "\"node_pathnode\"\n\"script_noteworthy\" \"n\"\n\"origin\" \"1e39 nan -inf\"\n}\n"),
        Fuzz_Bytes("{\n\"classname\" \"actor_dog\"\n}\n{\n\"classname\" \"actor_../x\"\n}\n{\n\"classname\" "
                   "\"actor_dog\"\n}\n"),
        Fuzz_Bytes("{\n\"classname\" \"zbarrier_window\"\n}\n{\n\"classname\" \"zbarrier_\"\n}\n{\n\"classname\" "
                   "\"zbarrier_window\"\n}\n"),
    };
}
