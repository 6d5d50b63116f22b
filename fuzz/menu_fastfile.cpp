// Menus from a fast file: a fast file loaded as a zone through the asset database, then every
// menu list it registered handed to the menu registry and used as parsed menus are.
#include "fastfile_load.h"
#include "menu_common.h"

#include "support/menu_zone_writer.h"
#include "support/zone_asset_writer.h"

void Fuzz_Init()
{
    Fuzz_InitFastFiles();
    EngineEnv_InitHunk();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    Fuzz_LoadFastFileThen(input, size, [] {
        FuzzMenuRun run;
        for (const char *name : {"ui/fixture.txt", "fuzz"}) {
            Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
            XAssetEntry *entry = DB_FindXAssetEntry(ASSET_TYPE_MENULIST, name);
            Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
            if (entry)
                Fuzz_UseMenus(static_cast<MenuList *>(entry->asset.header.data));
        }
    });
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    const std::vector<FuzzBytes> zones = {
        ZoneStream_Build({""}, {}, {ZoneAsset_FixtureMenuList()}),
        ZoneStream_Build({""}, {}, {ZoneAsset_MenuList("fuzz", {{"a", 0, "open b ; setdvar z 1 "}, {"b", 5, "close a "}})}),
    };
    for (const FuzzBytes &zone : zones) {
        FastFileWriter writer;
        seeds.push_back(writer.Write(zone));
    }
    return seeds;
}
