#include "support/sample_map.h"

#include "support/bsp_writer.h"

std::vector<uint8_t> SampleMap_Build()
{
    BspMapBuilder map = BspMapBuilder::Room();
    // Spawn points in the four corners, clear of the crate and the ramp, facing the middle.
    map.entities = "{\n\"classname\" \"worldspawn\"\n}\n"
                   "{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*1\"\n\"targetname\" \"crate\"\n}\n"
                   "{\n\"classname\" \"light\"\n\"pl#\" \"1\"\n\"spawnflags\" \"20\"\n}\n";
    static const char *const kSpawns[] = {
        "\"origin\" \"-96 -96 0\"\n\"angles\" \"0 45 0\"\n",
        "\"origin\" \"-96 96 0\"\n\"angles\" \"0 -45 0\"\n",
        "\"origin\" \"96 -96 0\"\n\"angles\" \"0 135 0\"\n",
        "\"origin\" \"96 96 0\"\n\"angles\" \"0 -135 0\"\n",
    };
    for (const char *classname : {"mp_tdm_spawn", "mp_dm_spawn"}) {
        for (const char *spawn : kSpawns)
            map.entities += std::string("{\n\"classname\" \"") + classname + "\"\n" + spawn + "}\n";
    }
    return map.Write();
}

std::string SampleMap_DefaultWeaponFile()
{
    return "WEAPONFILE\\displayName\\WEAPON_DEFAULTWEAPON\\weaponType\\bullet\\weaponClass\\rifle"
           "\\inventoryType\\primary\\fireType\\Full Auto\\clipSize\\30\\maxAmmo\\90";
}
