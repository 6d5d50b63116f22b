#include "game/g_callback_game_test.h"

#include <cstring>

#include "bgame/bg_penetration.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_combat.h"
#include "game/g_dvars.h"
#include "game/g_main.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_spawnvars.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "support/engine_env.h"
#include "support/game_script_tree.h"
#include "support/sample_map.h"

void CallbackGameTest::SetUpTestSuite()
{
    CmdTest_Init();
    if (!com_maxclients)
        com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO, "test");
    if (!g_loadScripts)
        G_RegisterDvars();
    Dvar_SetString(g_log, "");
    GameStartFiles::RegisterDvars();
    if (!Dvar_FindByName("g_gametype"))
        Dvar_RegisterString("g_gametype", "tdm", 0, "test");
    if (!Dvar_FindByName("mapname"))
        Dvar_RegisterString("mapname", "", 0, "test");
    s_gametypeBefore = Dvar_GetString(Dvar_FindByName("g_gametype"));
    s_mapnameBefore = Dvar_GetString(Dvar_FindByName("mapname"));
    Dvar_SetString(Dvar_FindByName("g_gametype"), "tdm");
    Dvar_SetString(Dvar_FindByName("mapname"), "mp_room");
}

void CallbackGameTest::TearDownTestSuite()
{
    Dvar_SetString(Dvar_FindByName("g_gametype"), s_gametypeBefore.c_str());
    Dvar_SetString(Dvar_FindByName("mapname"), s_mapnameBefore.c_str());
}

void CallbackGameTest::SetUp()
{
    m_files.Prepare();
    ScriptLoadTest::SetUp();
    gScrVmPub[SCRIPTINSTANCE_SERVER].abort_on_error = false;
    for (const GameScriptFile &file : GameScriptTree_Files())
        AddScript(file.first, file.second);
    AddRawFile("velmoor/keys.txt", {'\n', 0});
    m_map.emplace();
    m_map->LoadMap(BuildMap());
    SV_InitConfigstrings();
    m_loadScriptsBefore = Dvar_GetBool(g_loadScripts);
    // The game starts with its scripts off; the callbacks are looked up once it runs.
    Dvar_SetBool(g_loadScripts, false);
    G_ResetEntityParsePoint();
    const std::string table = SampleMap_PenetrationTable();
    BG_LoadPenetrationTablesFromText(table.c_str() + std::strlen("BULLET_PEN_TABLE"));
    // The game start brings up the server's script system and constant strings itself.
    Scr_ShutdownSystem(SCRIPTINSTANCE_SERVER, SCR_SYS_GAME, false);
    GScr_FreeConsts();
    m_files.Start();
    G_InitGame(kStartTime, 1234, 0, 1, 0);
    Dvar_SetBool(g_loadScripts, true);
    // What the start loaded with the scripts off goes first, as a map change frees it.
    GScr_FreeScripts();
    // The map's factions: a team set for the allies only.
    m_maps.emplace("mp/mapsTable.csv",
                   std::vector<std::vector<std::string>>{{"default", "", ""}, {"mp_room", "usa", ""}});
    m_maps->Link();
    // The scripts and the table come from the registry, as from loaded fast files; the map was
    // read loose.
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    Dvar_SetBool(useFastFile, true);
    const std::string error = RaisedError([] { GScr_LoadCallbacks(SCRIPTINSTANCE_SERVER, 0); });
    Dvar_SetBool(useFastFile, false);
    ASSERT_EQ(error, "");
}

std::vector<uint8_t> CallbackGameTest::BuildMap() const
{
    return SampleMap_Build();
}

void CallbackGameTest::TearDown()
{
    ShutdownGame(1);
    SV_ClearServer();
    std::memset(&level, 0, sizeof(level));
    m_files.Stop();
    // As the script fixture left them for its own tear-down.
    GScr_LoadConsts();
    Scr_InitSystem(SCRIPTINSTANCE_SERVER, SCR_SYS_GAME);
    Dvar_SetBool(g_loadScripts, m_loadScriptsBefore);
    m_map.reset();
    ReleaseTestData();
    ScriptLoadTest::TearDown();
    StringTableTest_ForgetTables();
    m_maps.reset();
}

std::string CallbackGameTest::LevelString(const char *name)
{
    const VariableValue value = LevelField(name);
    return value.type == VAR_STRING ? SL_ConvertToString(value.u.stringValue) : "<not a string>";
}
