// A map's entity text, read block by block into spawn variables as the map spawn reads it (the
// parse session and the parse point as G_SpawnEntitiesFromString sets them), each block's keys
// looked up the way the spawn functions look them up.
#include "fuzz_harness.h"

#include <string>

#include "game/g_spawnvars.h"
#include "universal/q_parse.h"

void Fuzz_Init()
{
}

namespace {

// Ends the session and leaves the parse point off the input however the parse ends.
struct FuzzSpawnParse {
    explicit FuzzSpawnParse(const char *text)
    {
        Com_BeginParseSession("G_SpawnEntitiesFromString");
        G_SetEntityParsePoint(text);
    }
    ~FuzzSpawnParse()
    {
        G_SetEntityParsePoint(nullptr);
        Com_EndParseSession();
    }
};

} // namespace

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(input), size);
    static SpawnVar spawnVar;
    FuzzSpawnParse parse(text.c_str());
    while (G_ParseSpawnVars(&spawnVar)) {
        const char *value;
        SpawnVar_GetString(&spawnVar, "classname", "", &value);
        SpawnVar_GetString(&spawnVar, "origin", "0 0 0", &value);
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes("{\n\"classname\" \"worldspawn\"\n\"northyaw\" \"90\"\n}\n"
                   "{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*1\"\n\"targetname\" \"crate\"\n}\n"),
        Fuzz_Bytes("{ \"classname\" \"light\" \"pl#\" \"1\" \"spawnflags\" \"16\" \"origin\" \"10 20\" }"),
        Fuzz_Bytes("{ \"classname\" }"),
        Fuzz_Bytes("{ \"a\" \"b\" // comment\n /* block */ \"c\" \"d\" "),
    };
}
