// The game type list ("maps/mp/gametypes/_gametypes.txt") and the game types' description files
// as the map spawn reads them from the archives' raw files: the first part of the input is the
// list, each further part the description of the game type named by its letter ("a", "b", ...).
#include "fuzz_harness.h"

#include <string>

#include "game/g_scr_callbacks.h"
#include "script_load.h"
#include "support/game_script_tree.h"

namespace {

constexpr size_t kMaxDescriptions = 8;

std::vector<uint8_t> RawText(const FuzzBytes &part)
{
    std::vector<uint8_t> bytes(part.begin(), part.end());
    bytes.push_back(0);
    return bytes;
}

} // namespace

void Fuzz_Init() {}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.empty())
        return;
    FuzzScriptLoad load;
    load.AddRawFile("maps/mp/gametypes/_gametypes.txt", RawText(parts[0]));
    for (size_t i = 1; i < parts.size() && i <= kMaxDescriptions; ++i) {
        const std::string name(1, static_cast<char>('a' + i - 1));
        load.AddRawFile("maps/mp/gametypes/" + name + ".txt", RawText(parts[i]));
    }
    Scr_LoadGameTypeList();
    Scr_IsValidGameType("a");
}

// Two types with a team and a plain description, one without a file; a list over the limit of
// 32 names; an empty description and one too big to read.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i)
        many.push_back("gt" + std::to_string(i));
    return {
        Fuzz_Join({Fuzz_Bytes(GameScriptTree_GameTypeList({"a", "B", "none"})),
                   Fuzz_Bytes(GameScriptTree_Description("MPUI_TDM", true)),
                   Fuzz_Bytes(GameScriptTree_Description("MPUI_DM", false))}),
        Fuzz_Join({Fuzz_Bytes(GameScriptTree_GameTypeList(many))}),
        Fuzz_Join({Fuzz_Bytes("a b // c\nd"), Fuzz_Bytes(""), Fuzz_Bytes(std::string(1100, 'x'))}),
    };
}
