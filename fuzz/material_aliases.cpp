// A menu material-alias table ("key,material" lines) read from a loose file as the menus read it,
// each material registered without fast files over a default material; then every key's alias
// and its material are looked up again through the registry.
#include "fuzz_harness.h"

#include <cstring>
#include <string>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "ui/ui_menu_data.h"

namespace {

Material s_default;

// The registry with only the default material, emptied again when the input is done.
struct FuzzAliasRegistry {
    FuzzAliasRegistry()
    {
        Material_ResetRegistry();
        std::memset(&s_default, 0, sizeof(s_default));
        s_default.info.name = "$default";
        int slot;
        Material_FindHashIndex("$default", &slot);
        Material_AddToHash(&s_default, slot);
        rgp.defaultMaterial = &s_default;
    }
    ~FuzzAliasRegistry() { Material_ResetRegistry(); }
};

} // namespace

void Fuzz_Init()
{
    Fuzz_StartFileSystem(true);
    R_RegisterDvars();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzHunk hunk;
    FuzzAliasRegistry registry;
    Fuzz_WriteFile("main_shared/ui/aliases.csv", input, size);
    UI_LoadMaterialAliases("ui/aliases.csv");
    for (const std::string &key : Fuzz_FirstCells(input, size, 32)) {
        Material_Register(("$" + key).c_str(), 3, false, 0);
        Material_Register(key.c_str(), 3, false, 0);
    }
}

// Keys in both letter cases with quoted cells and an extra cell; a key given twice; a line without
// its material; a key over the limit; names that are no plain material names.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "key" + std::to_string(i) + ",ui/material" + std::to_string(i % 7) + "\n";
    return {Fuzz_Bytes("Panel,ui/panel\r\n\"quoted, key\",\"ui/quoted\"\nbutton,ui/button,extra\n\n,skipped\n"),
            Fuzz_Bytes(many + "key0,ui/again\nlonely\n"), Fuzz_Bytes(std::string(300, 'k') + ",ui/long\n"),
            Fuzz_Bytes("up,../../escape\nlayer,*layered(a,b)\nempty,\"\"\n")};
}
