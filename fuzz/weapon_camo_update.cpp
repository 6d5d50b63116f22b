// An asset-editor edit of a loaded weapon camouflage as the live-update command runs it: the
// command word, the camouflage's name and the "\key\value" pairs, applied to its entries and
// material entries in place.
#include "fuzz_harness.h"

#include <string>

#include "bgame/bg_weapons_def.h"
#include "database/db_registry.h"
#include "qcommon/com_gdt.h"
#include "support/string_table_builder.h"
#include "win32/win_critsect.h"

namespace {

WeaponCamoSet s_sets[2];
WeaponCamoMaterial s_materials[3];
WeaponCamoMaterialSet s_materialSets[1] = {{3, s_materials}};
WeaponCamo s_camo = {"camo_fuzz", {}, s_sets, 2, s_materialSets, 1};

} // namespace

void Fuzz_Init()
{
    // An empty registry, then the camouflage as a zone links it.
    StringTableTest_ForgetTables();
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_WEAPON_CAMO;
    entry.asset.header.weaponCamo = &s_camo;
    entry.zoneIndex = 1;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_LinkXAssetEntry(&entry, 0)->zoneIndex = 1;
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::string pairs(reinterpret_cast<const char *>(input), size);
    GDT_RunCommand(("weaponcamo camo_fuzz " + std::string(pairs.c_str())).c_str());
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes("\\camo2_offsetX\\0.5\\camo1_scaleX\\2\\camo1_offsetY\\-1"),
        Fuzz_Bytes("\\material1_3_const_7\\4.5\\material1_2_useColorMap\\1\\material1_2_useNormalMap\\0"),
        Fuzz_Bytes("\\material2_1_const_0\\1\\material1_1_const_8\\1\\camo3_offsetY\\1"),
        Fuzz_Bytes("\\material1_1_useSpecularMap\\1\\camo1_offsetX\\nan"),
    };
}
