// "level_dependencies.csv" read from a loose file (fast files off) as the level zones' start
// reads it, then looked up for the map names the text's lines begin with; each zone a map needs
// is looked for in the zone folder as the map's zones are requested.
#include "fuzz_harness.h"

#include <string>

#include "database/db_zones.h"
#include "qcommon/com_levelzones.h"
#include "support/files_test_support.h"
#include "support/win_exe_directory.h"
#include "universal/com_stream.h"

void Fuzz_Init()
{
    static const std::string folder = Fuzz_StartFileSystem(true).Path();
    Stream_Init();
    WinTest_SetExeDirectory(folder);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzHunk hunk;
    Fuzz_WriteFile("main_shared/level_dependencies.csv", input, size);
    Com_LoadLevelDependencies();
    for (const std::string &mapName : Fuzz_FirstCells(input, size, 20)) {
        if (const char *zone = Com_GetLevelDependency(mapName.c_str()))
            DB_FastFileExists(zone);
    }
}

// Pairs with a comment, quoted cells and a line without its zone; more pairs than the table
// keeps; zone names that are no plain file names.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::string many = "// map,zone\n";
    for (int i = 0; i < 20; ++i)
        many += "mp_map" + std::to_string(i) + ",dep_zone" + std::to_string(i) + "\n";
    return {Fuzz_Bytes("// map name then its dependency zone\nmp_la,mp_la_dep\n\"mp_quoted\",\"zone, quoted\"\nmp_alone\n"),
            Fuzz_Bytes(many), Fuzz_Bytes("mp_up,../../escape\nmp_abs,/etc/passwd\nmp_drive,c:zone\r\n")};
}
