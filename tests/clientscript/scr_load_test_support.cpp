#include "clientscript/scr_load_test_support.h"

#include "clientscript/scr_animtree.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "database/db_zones.h"
#include "qcommon/dvar.h"
#include "support/asset_registry_reset.h"
#include "support/engine_env.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/hunk_user.h"
#include "win32/win_critsect.h"
#include "xanim/xanim.h"

namespace {

void *TestAnimAlloc(int size)
{
    return Hunk_Alloc(size, "ScriptLoadTest", 0);
}

} // namespace

void ScriptLoadTest::SetUp()
{
    // Dvars are registered before the fresh string pool, so that they outlive it: the registry's
    // come with its first initialisation. The hunk starts empty, so that the clear at the end
    // releases only what this test put there into its own string pool.
    EngineEnv_InitHunk();
    Hunk_Clear();
    const dvar_t *running = Dvar_FindVar("sv_running");
    m_svRunningBefore = running && Dvar_GetBool(running);
    m_svRunning = EngineEnv_SetBool("sv_running", true);
    AssetRegistryTest_RegisterDvarsOnce();
    ScriptVmTest::SetUp();
    EngineEnv_InitScriptDebugHunk();
    // The start-up's animation init: lists keep the names of their nodes from then on.
    XAnim_Init();
    Assert_SetHandler(nullptr);
    AssetRegistryTest_Reset();
    memset(g_zoneNames, 0, sizeof(g_zoneNames));
    snprintf(g_zoneNames[1].name, sizeof(g_zoneNames[1].name), "%s", "scripttest");
    g_zoneNames[1].flags = 0x8000;
    g_zoneNames[1].state = XZONE_LOADED;
    g_zoneIndex = 1;
    DB_SyncXAssets();
    // The registry hands the default script to a missing name, and "void" to a missing animation.
    GscObjWriter none("common_scripts/default.gsc");
    AddScript(none, "common_scripts/default.gsc");
    static XAnimParts s_void;
    s_void = XAnimParts{};
    s_void.name = "void";
    XAssetHeader animHeader;
    animHeader.parts = &s_void;
    DB_AddXAsset(ASSET_TYPE_XANIMPARTS, &animHeader);
}

void ScriptLoadTest::TearDown()
{
    for (scriptInstance_t inst = 0; inst < SCRIPT_INSTANCE_MAX; ++inst)
        Scr_FreeScripts(inst, SCR_SYS_GAME, true);
    // As a restart does: the server game forgets its trees and the hunk clear releases the
    // animation lists' debug data and the names held by loose animations.
    Scr_ClearAnimTreesForClient(SCR_XANIM_CLIENT);
    Scr_ClearAnimTreesForClient(SCR_XANIM_SERVER);
    Hunk_Clear();
    // The defaults the registry made for missing names hold those names as strings until the
    // unused resources are freed, as unloading the zones does.
    DB_ClearInUseFlags();
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_FreeUnusedResources(false);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    // The scripts added under the test's zone name bytes this test owns: nothing after it may
    // find them, and the zone is no longer loaded.
    AssetRegistryTest_Reset();
    memset(&g_zoneNames[1], 0, sizeof(g_zoneNames[1]));
    g_zoneIndex = 0;
    Dvar_SetBool(m_svRunning, m_svRunningBefore);
    ScriptVmTest::TearDown();
}

ScriptParseTree *ScriptLoadTest::AddScript(const std::string &assetName, const std::vector<uint8_t> &bytes)
{
    m_images.push_back(std::make_unique<AlignedImage>(bytes));
    m_names.push_back(std::make_unique<std::string>(assetName));
    ScriptParseTree tree = {m_names.back()->c_str(), m_images.back()->Size(), m_images.back()->Data()};
    XAssetHeader header;
    header.scriptParseTree = &tree;
    DB_AddXAsset(ASSET_TYPE_SCRIPTPARSETREE, &header);
    return header.scriptParseTree;
}

ScriptParseTree *ScriptLoadTest::AddScript(GscObjWriter &writer, const std::string &assetName)
{
    return AddScript(assetName, writer.Build());
}

void ScriptLoadTest::AddRawFile(const std::string &name, const std::vector<uint8_t> &bytes, int len)
{
    m_images.push_back(std::make_unique<AlignedImage>(bytes));
    m_names.push_back(std::make_unique<std::string>(name));
    RawFile raw = {m_names.back()->c_str(), len < 0 ? m_images.back()->Size() : len,
                   reinterpret_cast<const char *>(m_images.back()->Data())};
    XAssetHeader header;
    header.rawfile = &raw;
    DB_AddXAsset(ASSET_TYPE_RAWFILE, &header);
}

void ScriptLoadTest::BeginLoad(scriptInstance_t inst)
{
    Scr_BeginLoadScripts(inst, inst == SCRIPTINSTANCE_SERVER ? SCR_XANIM_SERVER : SCR_XANIM_CLIENT);
}

void ScriptLoadTest::EndLoad(scriptInstance_t inst)
{
    Scr_EndLoadScripts(inst);
    const int user = inst == SCRIPTINSTANCE_SERVER ? SCR_XANIM_SERVER : SCR_XANIM_CLIENT;
    Scr_PrecacheAnimTrees(inst, TestAnimAlloc, user, true);
    Scr_EndLoadAnimTrees(inst);
}

std::string ScriptLoadTest::LoadAll(const std::vector<std::string> &names, scriptInstance_t inst)
{
    return RaisedError([&] {
        BeginLoad(inst);
        for (const std::string &name : names)
            Scr_LoadScript(inst, name.c_str());
        EndLoad(inst);
    });
}

std::string ScriptLoadTest::RaisedError(const std::function<void()> &fn)
{
    bool raised = false;
    try {
        fn();
    } catch (const ComErrorUnwind &) {
        raised = true;
    }
    const std::string text = raised ? Com_GetErrorMessage() : "";
    if (raised)
        EngineEnv_ClearPendingError();
    return text;
}

VariableValue ScriptLoadTest::LevelField(const char *name)
{
    const unsigned int id =
        FindVariable(SCRIPTINSTANCE_SERVER, gScrVarPub[SCRIPTINSTANCE_SERVER].levelId, Scr_GetCanonicalStringIndex(name, true));
    VariableValue value = Scr_EvalVariable(SCRIPTINSTANCE_SERVER, id);
    Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, &value);
    return value;
}

void ScriptLoadTest::BeginFunction(GscObjWriter &w, const char *name, uint8_t flags, int params)
{
    w.Export(name, params, flags);
    w.Code().Op(OP_CheckParams);
}

void ScriptLoadTest::SetLevelField(GscObjWriter &w, const char *field, int value)
{
    w.Code().PushInt(value);
    w.Code().Op(OP_SelectLevel);
    w.StringOperand(OP_FieldRef, field, GSC_STRING_CANONICAL);
    w.Code().Op(OP_Assign);
}
