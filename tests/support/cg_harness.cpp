#include "support/cg_harness.h"

#include "clientscript/scr_stringlist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_shellshock.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapon_load.h"
#include "EffectsCore/fx_load.h"
#include "cgame/cg_init.h"
#include "cgame/cg_main.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_weapons.h"
#include "cgame/cscr_entitytypes.h"
#include "client/cl_cgame_mp.h"
#include "client/client.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_variable.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "database/db_zones.h"
#include "gfx_d3d/rb_ui3d.h"
#include "qcommon/cm_load.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/cmd.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_localclients.h"
#include "support/asset_registry_reset.h"
#include "support/engine_env.h"
#include "support/gamestate_strings.h"
#include "support/player_anim_files.h"
#include "support/game_script_tree.h"
#include "support/sample_game_scripts.h"
#include "support/sample_map.h"
#include "support/cg_impact_csv.h"
#include "support/scr_gscobj_writer.h"
#include "support/weapon_data_writers.h"
#include "ui/ui_menu_data.h"
#include "universal/q_shared.h"

namespace {

constexpr char kMapPath[] = "maps/mp/mp_room.d3dbsp";

std::vector<GameScriptFile> ClientScripts()
{
    const dvar_t *gametype = Dvar_FindByName("g_gametype");
    std::vector<GameScriptFile> files = SampleGameScripts_Client(gametype ? Dvar_GetString(gametype) : "dm");
    files.push_back(SampleGameScripts_ClientLevel("mp_room"));
    return files;
}

// The client's part of handing a stored command over: it becomes the current arguments.
bool OfferServerCommand(int localClientNum, int number)
{
    const ClientConnection &clc = clientConnections[localClientNum];
    if (number > clc.serverCommandSequence || number <= clc.serverCommandSequence - CLIENT_SERVER_COMMANDS)
        return false;
    Cmd_PushArgs(clc.serverCommands[number % CLIENT_SERVER_COMMANDS]);
    return true;
}

} // namespace

std::vector<std::pair<std::string, std::string>> CgHarness_Files()
{
    std::vector<std::pair<std::string, std::string>> files = {
        {"main_shared/shock/hold_breath_mp.shock", ShockFile_Text({})},
        {"main_shared/fx/misc/missing_fx.efx", "xqfx 3 { light; }"},
        // What a menu file the map lacks stands in with: a list that loads nothing.
        {"main_shared/ui/default.menu", "{\n}\n"},
        {kDefaultWeaponPath, SampleMap_DefaultWeaponFile()},
        {kSamplePenetrationTablePath, SampleMap_PenetrationTable()},
        // The map's impact table: every kind on every surface, with no effect.
        {std::string("main_shared/") + kSampleMapName, CgImpactCsv_Write({}, CgImpactCsv_AllSurfaces())}};
    for (const auto &file : WeaponMergeTableFiles())
        files.push_back(file);
    return files;
}

CgHarness::CgHarness(const Options &options) : m_options(options), m_ui3dWasUp(g_ui3dStatus.initialized)
{
    if (!options.attachToServer) {
        m_fs.Prepare({.looseFiles = true});
        const std::vector<uint8_t> bsp = SampleMap_Build(options.mapEntities);
        m_fs.Write(std::string("main_shared/") + kMapPath, std::string(bsp.begin(), bsp.end()));
        for (const auto &[path, text] : CgHarness_Files())
            m_fs.Write(path, text);
        m_fs.Start();
        BG_RegisterDvars();
        Dvar_SetFromStringByNameFromSource("g_gametype", "dm", DVAR_SOURCE_INTERNAL, 0);
        // What a server's level start leaves: the default weapon first and the weapon table,
        // before any weapon a test registers. A test before may have left its own weapons.
        BG_ClearWeaponDefs();
        BG_GetWeaponIndexForName("defaultweapon_mp");
        BG_LoadWeaponTable(BG_GetWeaponNameSuffix(), nullptr);
    }
    // Script menus load into the menus' string pool, whose hunk the tests before may have cleared.
    String_Init();
    m_client.AllocateLocalClients();
    m_client.ActivateLocalClient(0, CA_PRIMED);
    Com_LocalClients_SetPrimary(0, true);
    CG_AllocLocalClientRecords();
    RegisterClientScripts();
    CgHarness_RegisterFootstepTables(nullptr, nullptr);
    CG_SetServerCommandSource(OfferServerCommand);
    if (options.attachToServer)
        return;
    EngineEnv_SetBool("g_loadScripts", options.loadScripts);
    EngineEnv_SetBool("sv_running", options.localServer);
    if (options.localServer) {
        // What the in-process server's map start leaves: the map's collision and its checksum.
        Com_LoadBsp(kMapPath);
        uint32_t checksum = 0;
        CM_LoadMap(kMapPath, &checksum);
        EngineEnv_SetInt("mapcrc", static_cast<int>(checksum));
    } else {
        // The player animation script, its tree and their animations the client side loads for
        // itself, through the server script instance's variables the program's start-up makes.
        for (const auto &[path, contents] : PlayerAnimFiles())
            m_fs.Write(path, contents);
        if (!gScrVarGlob[SCRIPTINSTANCE_SERVER].objectVariableValue)
            Scr_InitVariables(SCRIPTINSTANCE_SERVER);
    }
    SetSampleGameState();
}

CgHarness::~CgHarness()
{
    // A client game the client's own start brought up (the game state's road) goes down the
    // client's way; left up, its effects system would run on into the next test.
    const LocalClientState *local = CL_GetLocalClientState(0);
    if (local && (local->flags & LCF_CGAME_INIT_CALLED)) {
        CL_ShutdownCGame(0);
        m_running = false;
    }
    Shutdown();
    CG_SetServerCommandSource(nullptr);
    CG_ShutdownClientGame();
    CG_FreeLocalClientRecords();
    // What the client game's start built over the level goes with it, as the level's end takes it.
    Com_ReleaseClientGameUi();
    if (!m_ui3dWasUp)
        R_UI3D_Shutdown();
    if (m_options.attachToServer)
        return;
    // Without a server of its own the harness stands for it: the weapons go with the level, and so
    // do the game's script strings. The client scripts mark theirs as the game's (both script
    // instances share that owner) and leave them to the server's shutdown; left here, the next
    // server's shutdown would release them in the middle of another test.
    SL_ReleaseGameStrings();
    BG_ClearWeaponDefs();
    CM_Shutdown();
    if (Com_IsBspLoaded())
        Com_UnloadBsp();
    BG_LoadShellShockDvarsFromText("", "reset");
    BG_ClearShellshockParms();
    EngineEnv_SetBool("sv_running", false);
    EngineEnv_SetInt("mapcrc", 0);
    Dvar_SetFromStringByNameFromSource("g_gametype", "tdm", DVAR_SOURCE_INTERNAL, 0);
    Com_LocalClients_SetPrimary(0, false);
    AssetRegistryTest_Reset();
    FX_ClearLooseFileTable();
    m_fs.Stop();
}

void CgHarness::RegisterClientScripts()
{
    // Beside a running server its scripts stay registered; alone the registry starts empty.
    std::vector<GameScriptFile> files = ClientScripts();
    for (const GameScriptFile &script : m_options.scripts) {
        const auto same = std::find_if(files.begin(), files.end(),
                                       [&](const GameScriptFile &file) { return file.first == script.first; });
        if (same != files.end())
            same->second = script.second;
        else
            files.push_back(script);
    }
    GameScriptTree_RegisterFiles(files, "clientscripts", !m_options.attachToServer);
}

void CgHarness::SetConfigString(int index, const std::string &text)
{
    TestGameState_SetConfigString(index, text);
}

void CgHarness::SetConfigStrings(const std::vector<std::string> &strings)
{
    for (size_t index = 0; index < strings.size() && index < CLIENT_GAMESTATE_STRINGS; ++index) {
        if (!strings[index].empty())
            SetConfigString(static_cast<int>(index), strings[index]);
    }
}

void CgHarness::SetSampleGameState()
{
    SetConfigString(0, std::string("\\mapname\\") + kSampleMapName + "\\g_gametype\\dm");
    SetConfigString(2, "vrn");
}

int CgHarness::ClientLevelInt(const char *field) const
{
    const unsigned int id = FindVariable(SCRIPTINSTANCE_CLIENT, gScrVarPub[SCRIPTINSTANCE_CLIENT].levelId,
                                         Scr_GetCanonicalStringIndex(field, true));
    if (!id)
        return 0;
    VariableValue value = Scr_EvalVariable(SCRIPTINSTANCE_CLIENT, id);
    Scr_RemoveRefToValue(SCRIPTINSTANCE_CLIENT, &value);
    return value.type == VAR_INTEGER ? value.u.intValue : 0;
}

void CgHarness::WriteFile(const std::string &path, const std::string &text)
{
    m_fs.Write(path, text);
}

void CgHarness::RegisterWeapons(const std::vector<std::pair<std::string, std::string>> &files)
{
    for (const auto &[name, text] : files) {
        WriteFile("main_shared/weapons/mp/" + name, text);
        BG_GetWeaponIndexForName(name.c_str());
    }
    // A hexadecimal digit marks four weapon indices, the lowest in its lowest bit.
    std::string mask;
    for (int index = 0; index < BG_GetNumWeapons(); index += 4) {
        int bits = 0;
        for (int bit = 0; bit < 4 && index + bit < BG_GetNumWeapons(); ++bit)
            bits |= index + bit ? 1 << bit : 0;
        mask += "0123456789abcdef"[bits];
    }
    SetConfigString(CS_WEAPONS_REGISTERED, mask);
}

int CgHarness::AddServerCommand(const std::string &text)
{
    ClientConnection &clc = clientConnections[0];
    const int number = ++clc.serverCommandSequence;
    I_strlcpy(clc.serverCommands[number % CLIENT_SERVER_COMMANDS], text.c_str(), CLIENT_SERVER_COMMAND_SIZE);
    return number;
}

void CgHarness::RunServerCommand(const std::string &text)
{
    Cmd_PushArgs(text.c_str());
    CG_ServerCommand(0);
    Cmd_PopArgs();
}

// The footstep tables a level loads, added to the asset registry once for the process (it keeps
// its own copies): the tables in their order with the dog's last, and the effects table. Either
// out may be null.
void CgHarness_RegisterFootstepTables(const FootstepTable *tables[CSCR_FOOTSTEP_TABLES + 1], const FootstepFXTable **effects)
{
    static FootstepTable s_table;
    static FootstepFXTable s_effects;
    const char *const names[] = {"default_1st_person",       "default_3rd_person",      "default_1st_person_quiet",
                                 "default_3rd_person_quiet", "default_3rd_person_loud", "default_ai",
                                 "fly_step_dog"};
    for (int i = 0; i <= CSCR_FOOTSTEP_TABLES; ++i) {
        if (!DB_XAssetExists(ASSET_TYPE_FOOTSTEP_TABLE, names[i])) {
            s_table.name = names[i];
            XAssetHeader header;
            header.footstepTable = &s_table;
            DB_AddXAsset(ASSET_TYPE_FOOTSTEP_TABLE, &header);
        }
        if (tables)
            tables[i] = DB_FindXAssetHeader(ASSET_TYPE_FOOTSTEP_TABLE, names[i], false, 0).footstepTable;
    }
    const char *const effectsName = "mp_default_footstepfxtable";
    if (!DB_XAssetExists(ASSET_TYPE_FOOTSTEPFX_TABLE, effectsName)) {
        s_effects.name = effectsName;
        XAssetHeader header;
        header.footstepFXTable = &s_effects;
        DB_AddXAsset(ASSET_TYPE_FOOTSTEPFX_TABLE, &header);
    }
    if (effects)
        *effects = DB_FindXAssetHeader(ASSET_TYPE_FOOTSTEPFX_TABLE, effectsName, false, 0).footstepFXTable;
}

void CgHarness::Init(int clientNum)
{
    m_running = true;
    CG_Init(0, 0, 0, clientNum);
}

void CgHarness::Shutdown()
{
    if (!m_running)
        return;
    CG_Shutdown(0);
    m_running = false;
}

GameScriptFile CgHarness_CallbacksScript(const CgHarnessCallbackBody &body)
{
    return SampleGameScripts_ClientCallbacks(body);
}
