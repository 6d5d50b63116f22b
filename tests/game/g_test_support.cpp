#include "game/g_test_support.h"

#include <cstring>

#include "DynEntity/dynent_dvars.h"
#include "bgame/bg_penetration.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "demo/demo.h"
#include "game/g_combat.h"
#include "game/g_main.h"
#include "game/g_spawnvars.h"
#include "game/g_utils.h"
#include "game/g_dvars.h"
#include "qcommon/com_dvars.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "support/asset_registry_reset.h"
#include "support/engine_env.h"
#include "support/player_anim_files.h"
#include "support/sample_map.h"
#include "universal/hunk_user.h"

void GameStartFiles::RegisterDvars()
{
    FilesTestFileSystem files;
    files.Prepare({.clearHunk = false});
    files.Start();
}

void GameStartFiles::Prepare()
{
    // The map's scope reads the files loose.
    m_files.emplace();
    m_files->Prepare({.clearHunk = false});
}

void GameStartFiles::Start()
{
    EngineEnv_InitScriptDebugHunk();
    for (const auto &[path, text] : PlayerAnimFiles())
        m_files->Write(path, text);
    for (const auto &[path, text] : WeaponMergeTableFiles())
        m_files->Write(path, text);
    m_files->Write(kDefaultWeaponPath, SampleMap_DefaultWeaponFile());
    m_files->Write(kSampleHitLocTablePath, SampleMap_HitLocTable());
    m_files->Start();
}

void GameStartFiles::Stop()
{
    m_files->Stop();
}

void GameTest::SetUpTestSuite()
{
    // Dvars intern their names: they are registered outside the fresh string pool of the tests.
    CmdTest_Init();
    if (!com_maxclients)
        com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO, "test");
    G_RegisterDvars();
    // The client game's registration, which the server's dynamic entities read too.
    DynEnt_RegisterDvars();
    // The game log is off. String dvars are set outside the tests' fresh memory tree, whose
    // strings go with it.
    Dvar_SetString(g_log, "");
    GameStartFiles::RegisterDvars();
    // The asset registry's dvars, which a test's asset reset would otherwise register first
    // inside its fresh string pool.
    AssetRegistryTest_RegisterDvarsOnce();
}

void GameTest::SetUp()
{
    m_files.Prepare();
    ScriptVarTest::SetUp();
    m_physMemory.emplace();
    gScrVmPub[SCRIPTINSTANCE_SERVER].abort_on_error = false;
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
    m_map.emplace();
    m_map->LoadMap(BuildMap());
    SV_InitConfigstrings();
    // No script tree is registered here: the game starts with its scripts off.
    EngineEnv_SetBool("g_loadScripts", false);
    // As the server's game start does: the entity text is parsed from its start.
    G_ResetEntityParsePoint();
    // The limited temporary entities an earlier game left counted as live.
    g_liveBulletHits = g_liveDynentCreates = g_livePhysExplosionSpheres = 0;
    // The game's folder holds no penetration table: the game start finds it already read.
    const std::string table = SampleMap_PenetrationTable();
    BG_LoadPenetrationTablesFromText(table.c_str() + std::strlen("BULLET_PEN_TABLE"));
    m_files.Start();
    BeforeGameStart();
    G_InitGame(kStartTime, 1234, 0, RegistersDvarsAtStart() ? 1 : 0, 0);
}

std::vector<uint8_t> GameTest::BuildMap() const
{
    return SampleMap_Build();
}

void GameTest::TearDown()
{
    ShutdownGame(1);
    SV_ClearServer();
    // The game's spawn telemetry fills the demo's spawn-debug buffer, which only a recorded
    // snapshot or a reset empties.
    Demo_Reset();
    std::memset(&level, 0, sizeof(level));
    m_files.Stop();
    m_map.reset();
    m_physMemory.reset();
    ReleaseTestData();
    ScriptVarTest::TearDown();
}

void GameTest::BeginNative(const std::vector<VariableValue> &args)
{
    scrVmPub_t &vm = gScrVmPub[SCRIPTINSTANCE_SERVER];
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        *++vm.top = *it;
    vm.outparamcount = static_cast<unsigned int>(args.size());
    ++vm.function_count;
    ++g_script_error_level[SCRIPTINSTANCE_SERVER];
}

std::string GameTest::TakeScriptError()
{
    std::string error = gScrVarPub[SCRIPTINSTANCE_SERVER].error_message;
    Scr_ClearErrorMessage(SCRIPTINSTANCE_SERVER);
    return error;
}

void GameTest::EndNative()
{
    --g_script_error_level[SCRIPTINSTANCE_SERVER];
    --gScrVmPub[SCRIPTINSTANCE_SERVER].function_count;
    Scr_ClearOutParams(SCRIPTINSTANCE_SERVER);
}

const VariableValue *GameTest::StackTop()
{
    return gScrVmPub[SCRIPTINSTANCE_SERVER].top;
}

VariableValue GameTest::PopPushed(const VariableValue *before)
{
    scrVmPub_t &vm = gScrVmPub[SCRIPTINSTANCE_SERVER];
    VariableValue value = {};
    if (vm.top != before) {
        value = *vm.top;
        Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, vm.top);
        --vm.top;
        vm.inparamcount = 0;
    }
    return value;
}
