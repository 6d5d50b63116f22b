// A compiled script object file as a level start loads it: the file is the scriptparsetree
// asset "maps/mp/fuzz.gsc", loaded by name in a load session of the server game (checked,
// its strings, includes, imports and fixups resolved and linked) and freed again.
#include "fuzz_harness.h"

#include "script_load.h"

void Fuzz_Init() {}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzScriptLoad load;
    load.AddScript("maps/mp/fuzz.gsc", FuzzBytes(input, input + size));
    load.LoadAll({"maps/mp/fuzz"});
}

// A file with every table (an include, a string, an import, a fixup and a profile point), and
// the same file including itself.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {GscObj_FullFile("maps/mp/fuzz.gsc"), GscObj_FullFile("maps/mp/fuzz.gsc", "maps/mp/fuzz")};
}
