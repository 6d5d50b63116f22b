// A whole fast file (header, then a chain of raw-deflate blocks holding the zone stream) loaded
// as a zone; every font it registered is then used as the client uses its fonts, and its models
// and animations as the server uses them.
#include "database/db_assettypes.h"
#include "dobj_use.h"
#include "fastfile_load.h"
#include "font_use.h"
#include "gfx_d3d/r_dvars.h"
#include "support/font_file_writer.h"

namespace {

void UseFontEntry(const XAssetEntry *entry, void *)
{
    if (const Font *font = entry->asset.header.font)
        Fuzz_UseFont(font, "^1ab\ncd ^Bbutton^ ^H\x30\x20\x03icn \xE2\x82\xAC wrap the line here");
}

} // namespace

void Fuzz_Init()
{
    Fuzz_InitFastFiles();
    Fuzz_InitObjects();
    if (!Dvar_FindByName("r_loadForRenderer"))
        R_RegisterDvars();
    R_Init(&GFX_DEDICATED_CONFIG);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    Fuzz_LoadFastFileThen(input, size, [] {
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        DB_ForEachXAssetEntry(ASSET_TYPE_FONT, false, UseFontEntry, nullptr);
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        Fuzz_UseZoneModelsAndAnimations();
    });
}

// The fixture's zones in fast files with small and full-sized blocks, and a zone of two fonts
// (one with letters past 127 and kerning pairs).
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> zones = Fuzz_ZoneStreams();
    FontFileSpec rich;
    rich.name = "fonts/720/fuzzfont";
    rich.extraLetters = {0xE9, 0x20AC};
    rich.kerning = {{65, 66, -1}, {65, 67, -2}};
    FontFileSpec plain;
    plain.name = "fonts/smallDevFont";
    plain.material = "fonts/smallDevFont";
    plain.pixelHeight = 16;
    zones.push_back(ZoneStream_Build({}, {}, {ZoneAsset_Font(rich), ZoneAsset_Font(plain)}));
    std::vector<FuzzBytes> seeds;
    for (const FuzzBytes &zone : zones) {
        FastFileWriter writer;
        seeds.push_back(writer.Write(zone));
        FastFileWriter small;
        small.blockRawSize = 64;
        seeds.push_back(small.Write(zone));
    }
    return seeds;
}
