// An animation tree file (".atr") as the tree precache reads it: the first part of the input is
// the tree's text, stored as the compressed raw file "animtrees/fuzztree.atr" that fast files
// hold; the rest are names of animations that a script using the tree references. A load
// session of the server game loads the script and builds the tree.
#include "fuzz_harness.h"

#include <string>

#include "clientscript/scr_opcodes.h"
#include "script_load.h"

void Fuzz_Init() {}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.empty())
        return;
    FuzzScriptLoad load;
    const std::vector<uint8_t> tree = AtrRawFile_Build(std::string(parts[0].begin(), parts[0].end()));
    load.AddRawFile("animtrees/fuzztree.atr", tree, static_cast<int>(tree.size()) - 4);
    GscObjWriter user("maps/mp/fuzz.gsc");
    user.UsingAnimTree("fuzztree");
    user.Export("main");
    user.Code().Op(OP_CheckParams);
    for (size_t i = 1; i < parts.size() && i <= 8; ++i) {
        user.PushAnimation(std::string(parts[i].begin(), parts[i].end()));
        user.Code().Op(OP_Pop);
    }
    user.Code().Op(OP_End);
    load.AddScript(user, "maps/mp/fuzz.gsc");
    load.LoadAll({"maps/mp/fuzz"});
}

// Nested blends, an additive blend, pairs and leaves, with references to a leaf, a blend and
// the root.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const FuzzBytes text = Fuzz_Bytes("base\n{\n  add_blend : additive\n  {\n    add_child\n  }\n  plain_leaf\n}\n"
                                      "pair { leaf_a leaf_b }\n"
                                      "// a comment\n"
                                      "dropped\n");
    return {Fuzz_Join({text, Fuzz_Bytes("plain_leaf"), Fuzz_Bytes("add_blend"), Fuzz_Bytes("root")}),
            Fuzz_Join({Fuzz_Bytes("single : loopsync\n"), Fuzz_Bytes("single")})};
}
