// An animation tree file (".atr") as the tree precache reads it: the first part of the input is
// the tree's text, stored as the compressed raw file "animtrees/fuzztree.atr" that fast files
// hold; the second changes the stored header: its first 4 bytes (when there are 4) replace the
// inflated length and its fifth byte cuts that many bytes off the asset's length; the rest are
// names of animations that a script using the tree references. A load session of the server
// game loads the script and builds the tree.
#include "fuzz_harness.h"

#include <cstring>
#include <string>

#include "script_load.h"

void Fuzz_Init() {}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.empty())
        return;
    FuzzScriptLoad load;
    std::vector<uint8_t> tree = AtrRawFile_Build(std::string(parts[0].begin(), parts[0].end()));
    int len = static_cast<int>(tree.size());
    if (parts.size() > 1 && parts[1].size() >= 4)
        std::memcpy(tree.data(), parts[1].data(), 4);
    if (parts.size() > 1 && parts[1].size() >= 5)
        len = parts[1][4] < len ? len - parts[1][4] : 0;
    load.AddRawFile("animtrees/fuzztree.atr", tree, len);
    load.LoadTreeUser("fuzztree", parts.size() > 2 ? std::vector<FuzzBytes>(parts.begin() + 2, parts.end())
                                                   : std::vector<FuzzBytes>{});
}

// Nested blends, an additive blend, pairs and leaves, with references to a leaf, a blend and
// the root; a tree whose stored length claims more than it holds, and one cut short.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const FuzzBytes text = Fuzz_Bytes("base\n{\n  add_blend : additive\n  {\n    add_child\n  }\n  plain_leaf\n}\n"
                                      "pair { leaf_a leaf_b }\n"
                                      "// a comment\n"
                                      "dropped\n");
    return {Fuzz_Join({text, {}, Fuzz_Bytes("plain_leaf"), Fuzz_Bytes("add_blend"), Fuzz_Bytes("root")}),
            Fuzz_Join({Fuzz_Bytes("single : loopsync\n"), {}, Fuzz_Bytes("single")}),
            Fuzz_Join({Fuzz_Bytes("a { b c }\n"), {0xFF, 0xFF, 0xFF, 0x7F}, Fuzz_Bytes("b")}),
            Fuzz_Join({Fuzz_Bytes("a { b c }\n"), {0x0B, 0, 0, 0, 3}, Fuzz_Bytes("c")})};
}
