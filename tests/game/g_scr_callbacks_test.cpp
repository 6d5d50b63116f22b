#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "clientscript/scr_linker.h"
#include "clientscript/scr_load_test_support.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_combat.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_callbacks.h"
#include "game/path_graph.h"
#include "game/pathnode.h"
#include "game/pathnode_script.h"
#include "game/path_test_support.h"
#include "qcommon/cm_local.h"
#include "database/db_assettypes.h"
#include "server/server.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/string_table_builder.h"

namespace {

class GScrCallbacksTest : public ScriptLoadTest {
protected:
    static void SetUpTestSuite()
    {
        CmdTest_Init();
        if (!g_loadScripts)
            G_RegisterDvars();
        if (!Dvar_FindByName("g_gametype"))
            Dvar_RegisterString("g_gametype", "tdm", 0, "test");
        if (!Dvar_FindByName("mapname"))
            Dvar_RegisterString("mapname", "", 0, "test");
        // String values are interned: they are set outside the tests' string counts.
        s_gametypeBefore = Dvar_GetString(Dvar_FindByName("g_gametype"));
        s_mapnameBefore = Dvar_GetString(Dvar_FindByName("mapname"));
        Dvar_SetString(Dvar_FindByName("g_gametype"), "tdm");
        Dvar_SetString(Dvar_FindByName("mapname"), "mp_room");
    }
    static void TearDownTestSuite()
    {
        Dvar_SetString(Dvar_FindByName("g_gametype"), s_gametypeBefore.c_str());
        Dvar_SetString(Dvar_FindByName("mapname"), s_mapnameBefore.c_str());
    }
    void SetUp() override
    {
        ScriptLoadTest::SetUp();
        // The callbacks reach entity 0 and its client without a game started: what a game of an
        // earlier test left in them goes.
        g_entities[0] = game_entity_t{};
        g_clients[0] = game_client_t{};
        m_loadScriptsBefore = Dvar_GetBool(g_loadScripts);
        Dvar_SetBool(g_loadScripts, true);
        for (const GameScriptFile &file : GameScriptTree_Files())
            AddScript(file.first, file.second);
        // The level editor's key names, as the archives hold them.
        AddRawFile("velmoor/keys.txt", {'\n', 0});
        // The map's factions: a team set for the allies only.
        m_maps.emplace("mp/mapsTable.csv", std::vector<std::vector<std::string>>{{"default", "", ""},
                                                                                 {"mp_room", "usa", ""}});
        m_maps->Link();
    }
    void TearDown() override
    {
        GScr_FreeScripts();
        Dvar_SetBool(g_loadScripts, m_loadScriptsBefore);
        ScriptLoadTest::TearDown();
        StringTableTest_ForgetTables();
        m_maps.reset();
    }
    // The load as the game start runs it; "" when it loaded, else the raised error.
    static std::string LoadCallbacks()
    {
        return RaisedError([] { GScr_LoadCallbacks(SCRIPTINSTANCE_SERVER, 0); });
    }
    static std::string LevelString(const char *name)
    {
        const VariableValue value = LevelField(name);
        return value.type == VAR_STRING ? SL_ConvertToString(value.u.stringValue) : "<not a string>";
    }

    static inline std::string s_gametypeBefore, s_mapnameBefore;
    bool m_loadScriptsBefore = true;
    std::optional<StringTableBuilder> m_maps;
};

TEST_F(GScrCallbacksTest, TheLoadFindsEveryEntryPointAndAMissingGlassSmashKeepsTheDefaultStub)
{
    ASSERT_EQ(LoadCallbacks(), "");
    const char *stub = Scr_GetDefaultStub(SCRIPTINSTANCE_SERVER);
    for (const char *handle : {g_scr_data.delete_, g_scr_data.initstructs, g_scr_data.rankUp, g_scr_data.medal,
                               g_scr_data.gametype.main, g_scr_data.gametype.startGameType,
                               g_scr_data.gametype.playerConnect, g_scr_data.gametype.menuResponse,
                               g_scr_data.levelMain, g_scr_data.dogAnimScripts.turn.func}) {
        EXPECT_NE(handle, nullptr);
        EXPECT_NE(handle, stub);
    }
    EXPECT_EQ(g_scr_data.gametype.glassSmash, stub);
    EXPECT_NE(g_scr_data.teamSetMain[0], nullptr);
    EXPECT_NE(g_scr_data.teamSetMain[0], stub);
    EXPECT_EQ(g_scr_data.teamSetMain[1], nullptr);
    // The map's level script has no game-mode setup: the starter skips it.
    EXPECT_EQ(g_scr_data.levelCallbackSetup, stub);
    EXPECT_STREQ(SL_ConvertToString(g_scr_data.dogAnimScripts.combat.name), "dog_combat");
    EXPECT_EQ(g_scr_data.dogAnimScripts.scripted.name, 0u);
    // The glass starter runs the stub like any callback.
    const float position[3] = {1, 2, 3}, direction[3] = {0, 0, 0};
    GScr_GlassSmash(position, direction);
}

// The server keeps the load's counts from the level script on: the files loaded by then, the
// highest variable usage and the deepest include level.
TEST_F(GScrCallbacksTest, TheServerKeepsTheScriptLoadsCounters)
{
    sv.scriptFilesLoaded = sv.scriptHighestVarUsage = sv.scriptDeepestIncludeLevel = -1;
    ASSERT_EQ(LoadCallbacks(), "");
    EXPECT_GE(sv.scriptFilesLoaded, 10) << "the callback, game type, animation and level scripts";
    EXPECT_LE(sv.scriptFilesLoaded, static_cast<int>(GameScriptTree_Files().size()));
    EXPECT_GE(sv.scriptDeepestIncludeLevel, 1);
    EXPECT_GT(sv.scriptHighestVarUsage, 0);
}

TEST_F(GScrCallbacksTest, WithScriptsOffNoHandleIsSetAndTheLoadCycleStillRuns)
{
    Dvar_SetBool(g_loadScripts, false);
    sv.scriptFilesLoaded = sv.scriptHighestVarUsage = sv.scriptDeepestIncludeLevel = -1;
    ASSERT_EQ(LoadCallbacks(), "");
    EXPECT_EQ(0, sv.scriptFilesLoaded);
    EXPECT_EQ(0, sv.scriptDeepestIncludeLevel);
    EXPECT_EQ(g_scr_data.delete_, nullptr);
    EXPECT_EQ(g_scr_data.gametype.startGameType, nullptr);
    EXPECT_EQ(g_scr_data.levelMain, nullptr);
    EXPECT_EQ(g_scr_data.dogAnimScripts.init.func, nullptr);
    EXPECT_FALSE(gScrCompilePub[SCRIPTINSTANCE_SERVER].script_loading);
    // Starters with no handle start nothing.
    GScr_StartupGameType();
    GScr_PlayerConnect(&g_entities[0]);
}

TEST_F(GScrCallbacksTest, DamageParametersArriveInOrderWithBadMeansOfDeathAndNoAttacker)
{
    ASSERT_EQ(LoadCallbacks(), "");
    const float point[3] = {1, 2, 3}, dir[3] = {0, 0, 1};
    GScrDamage d{nullptr, nullptr, 30, 0, 21, "defaultweapon_mp", point, dir, "head", 0};
    GScr_PlayerDamage(&g_entities[0], d, 5);
    EXPECT_EQ(LevelString("damage_mod"), "badMOD");
    EXPECT_EQ(FieldInt("damage_attacker"), 0);
    d.meansOfDeath = 7;
    d.attacker = &g_entities[0];
    g_entities[0].r.inuse = 1;
    GScr_PlayerDamage(&g_entities[0], d, 5);
    g_entities[0].r.inuse = 0;
    EXPECT_EQ(LevelString("damage_mod"), "MOD_MELEE");
    EXPECT_EQ(FieldInt("damage_attacker"), 1);
}

TEST_F(GScrCallbacksTest, AChallengeCompletionArrivesWithItsSevenValuesInOrder)
{
    ASSERT_EQ(LoadCallbacks(), "");
    GScr_ChallengeComplete(&g_entities[0], 50, 10, 7, 2, 1, 33, 4);
    const std::pair<const char *, int> expected[] = {{"challenge_reward", 50}, {"challenge_target", 10},
                                                     {"challenge_row", 7},     {"challenge_table", 2},
                                                     {"challenge_type", 1},    {"challenge_index", 33},
                                                     {"challenge_xpgroup", 4}};
    for (const auto &[field, value] : expected)
        EXPECT_EQ(FieldInt(field), value) << field;
}

// The damage routine's player path: the location's multiplier truncates, then the minimum of 1.
TEST_F(GScrCallbacksTest, AOnePointHeadHitAtHalfStillDoesOneThroughThePlayerCallback)
{
    ASSERT_EQ(LoadCallbacks(), "");
    ASSERT_TRUE(G_ParseHitLocDamageTable("\\head\\0.5"));
    game_entity_t *player = &g_entities[0];
    player->client = &g_clients[0];
    player->client->sess.connected = CON_CONNECTED;
    player->takedamage = 1;
    player->r.inuse = 1;
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    G_DamageEntity(player, nullptr, nullptr, dir, nullptr, 1, 0, MOD_PISTOL_BULLET, Weapon{}, HITLOC_HEAD);
    EXPECT_EQ(FieldInt("damage_amount"), 1);
    EXPECT_EQ(LevelString("damage_hitloc"), "head");
    G_DamageEntity(player, nullptr, nullptr, dir, nullptr, 9, 0, MOD_PISTOL_BULLET, Weapon{}, HITLOC_HEAD);
    EXPECT_EQ(FieldInt("damage_amount"), 4);
    // Melee ignores the table; a riot-shield hit never reaches the callback by this path.
    G_DamageEntity(player, nullptr, nullptr, dir, nullptr, 9, 0, MOD_MELEE, Weapon{}, HITLOC_HEAD);
    EXPECT_EQ(FieldInt("damage_amount"), 9);
    G_DamageEntity(player, nullptr, nullptr, dir, nullptr, 30, 0, MOD_PISTOL_BULLET, Weapon{}, HITLOC_RIOTSHIELD);
    EXPECT_EQ(FieldInt("damage_amount"), 9);
    G_DamageRiotShield(player, nullptr, nullptr, dir, nullptr, 30, 0x85, MOD_GRENADE_SPLASH, Weapon{}, 0);
    EXPECT_EQ(FieldInt("damage_amount"), 30);
    EXPECT_EQ(LevelString("damage_hitloc"), "riotshield");
    player->r.inuse = 0;
    player->takedamage = 0;
    player->client->sess.connected = CON_DISCONNECTED;
    player->client = nullptr;
    G_ParseHitLocDamageTable("");
}

// The radius damage's thirteen values arrive in order; an unset weapon index is no weapon.
TEST_F(GScrCallbacksTest, VehicleRadiusDamageParametersArriveInOrder)
{
    ASSERT_EQ(LoadCallbacks(), "");
    const float origin[3] = {1, 2, 3};
    GScrVehicleRadiusDamage d{nullptr, nullptr, 120, 90.0f, 15.5f, 4, 7, Weapon{0xFF}, origin, 256.0f, 0.5f,
                              nullptr, 50};
    GScr_VehicleRadiusDamage(&g_entities[0], d);
    EXPECT_EQ(FieldInt("radius_damage"), 120);
    EXPECT_EQ(LevelField("radius_outer").u.floatValue, 15.5f);
    EXPECT_EQ(LevelString("radius_mod"), "MOD_MELEE");
    EXPECT_EQ(LevelString("radius_weapon"), "none");
    EXPECT_EQ(LevelField("radius_radius").u.floatValue, 256.0f);
    EXPECT_EQ(FieldInt("radius_timeoffset"), 50);
    EXPECT_EQ(FieldInt("radius_conedir"), 0);
}

// The game type list from the archives: forty names keep the first 32 with one warning; names
// are found in any case; a missing description falls back to the name.
TEST_F(GScrCallbacksTest, TheGameTypeListKeepsThirtyTwoAndFindsNamesInAnyCase)
{
    std::vector<std::string> names = {"TDM", "dm"};
    for (int i = 0; i < 38; ++i)
        names.push_back("gt" + std::to_string(i));
    const std::string list = GameScriptTree_GameTypeList(names);
    AddRawFile("maps/mp/gametypes/_gametypes.txt", std::vector<uint8_t>(list.begin(), list.end() + 1));
    const std::string tdm = GameScriptTree_Description("MPUI_TEAM_DEATHMATCH", true);
    AddRawFile("maps/mp/gametypes/tdm.txt", std::vector<uint8_t>(tdm.begin(), tdm.end() + 1));
    const std::string big(1100, 'x');
    AddRawFile("maps/mp/gametypes/gt0.txt", std::vector<uint8_t>(big.begin(), big.end() + 1));
    const dvar_t *before = Dvar_FindByName("useFastFile");
    const bool fastFilesBefore = !before || Dvar_GetBool(before);
    const dvar_t *useFastFile = EngineEnv_SetBool("useFastFile", true);
    MarkPrints();
    Scr_LoadGameTypeList();
    const std::string prints = PrintsSinceMark();
    Dvar_SetBool(useFastFile, fastFilesBefore);

    EXPECT_EQ(g_scr_data.gametypeCount, 32);
    const std::string warning = "Too many game type scripts found! Only loading the first 32\n";
    EXPECT_NE(prints.find(warning), std::string::npos);
    EXPECT_EQ(prints.find(warning), prints.rfind(warning));
    const gameTypeInfo *info = Scr_GetGameTypeInfo("TDM");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "tdm");
    EXPECT_STREQ(info->description, "MPUI_TEAM_DEATHMATCH");
    EXPECT_EQ(info->isTeamBased, 1);
    const gameTypeInfo *dm = Scr_GetGameTypeInfo("dm");
    ASSERT_NE(dm, nullptr);
    EXPECT_STREQ(dm->description, "dm");
    EXPECT_NE(prints.find("WARNING: Could not load GameType description file maps/mp/gametypes/dm.txt for gametype dm\n"),
              std::string::npos);
    EXPECT_NE(prints.find("WARNING: GameType description file maps/mp/gametypes/gt0.txt is too big to load.\n"),
              std::string::npos);
    EXPECT_TRUE(Scr_IsValidGameType("gt29"));
    EXPECT_FALSE(Scr_IsValidGameType("gt30"));
}

// The game type list from loose files: the folder's scripts, those beginning with '_' left out,
// each named as its file is, with its description file of the same name.
TEST(GScrGameTypeListTest, LooseFilesKeepTheScriptFileNames)
{
    FilesTestFileSystem base;
    base.Prepare({.looseFiles = true});
    base.Write("main_shared/maps/mp/gametypes/_callbacksetup.gsc", "\n");
    base.Write("main_shared/maps/mp/gametypes/TDM.gsc", "\n");
    base.Write("main_shared/maps/mp/gametypes/TDM.txt", "MPUI_TEAM_DEATHMATCH team\n");
    base.Write("main_shared/maps/mp/gametypes/dm.gsc", "\n");
    base.Write("main_shared/maps/mp/gametypes/dm.txt", "MPUI_DEATHMATCH\n");
    base.Start();
    Scr_LoadGameTypeList();
    base.Stop();

    ASSERT_EQ(g_scr_data.gametypeCount, 2);
    const gameTypeInfo *tdm = Scr_GetGameTypeInfo("tdm");
    ASSERT_NE(tdm, nullptr);
    EXPECT_STREQ(tdm->name, "TDM");
    EXPECT_STREQ(tdm->description, "MPUI_TEAM_DEATHMATCH");
    EXPECT_EQ(tdm->isTeamBased, 1);
    const gameTypeInfo *dm = Scr_GetGameTypeInfo("dm");
    ASSERT_NE(dm, nullptr);
    EXPECT_STREQ(dm->description, "MPUI_DEATHMATCH");
    EXPECT_EQ(dm->isTeamBased, 0);
    EXPECT_FALSE(Scr_IsValidGameType("_callbacksetup"));
    g_scr_data.gametypeCount = 0;
}

// The traverse script of a negotiation begin node, as its map's road gives the node.
class TraverseScriptTest : public GScrCallbacksTest {
protected:
    void SetUp() override
    {
        GScrCallbacksTest::SetUp();
        GscObjWriter w("maps/mp/animscripts/traverse/jump.gsc");
        gsc_fixture::Empty(w, "main");
        AddScript(w, "maps/mp/animscripts/traverse/jump.gsc");
        m_worldBefore = gameWorldMp.path;
        m_fastFile = EngineEnv_SetBool("useFastFile", true);
    }
    void TearDown() override
    {
        ForgetNames();
        gameWorldMp.path = m_worldBefore;
        Dvar_SetBool(m_fastFile, true);
        GScrCallbacksTest::TearDown();
    }
    // The world asset's nodes: negotiation begin nodes naming these scripts ("" names none).
    void WorldNodes(const std::vector<const char *> &names)
    {
        ForgetNames();
        for (size_t i = 0; i < names.size(); ++i) {
            pathnode_constant_t &c = m_nodes[i].constant;
            c.type = NODE_NEGOTIATION_BEGIN;
            c.origin[0] = 64.0f * static_cast<float>(i);
            c.animscript = names[i][0] ? static_cast<uint16_t>(SL_GetString(names[i], 0)) : 0;
        }
        gameWorldMp.path = {};
        gameWorldMp.path.nodes = m_nodes;
        gameWorldMp.path.nodeCount = static_cast<uint32_t>(names.size());
    }

    void ForgetNames()
    {
        for (path_node_t &node : m_nodes) {
            if (node.constant.animscript)
                SL_RemoveRefToString(node.constant.animscript);
            node = path_node_t{};
        }
    }

    path_node_t m_nodes[4] = {};
    path_data_t m_worldBefore = {};
    const dvar_t *m_fastFile = nullptr;
};

// A fast file's nodes take their scripts while the scripts load: one load per name, which the
// second node is told of; a node without a name, or whose script the load did not find, is out
// of use; a name without its script ends the map.
TEST_F(TraverseScriptTest, AFastFilesNodesTakeTheirScriptsOncePerNameWhileTheScriptsLoad)
{
    WorldNodes({"jump", "jump", ""});
    MarkPrints();
    ASSERT_EQ(LoadCallbacks(), "");
    const std::string prints = PrintsSinceMark();
    const char *jump = GScr_FindTraverseScript("jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_NE(jump, Scr_GetDefaultStub(SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(m_nodes[0].constant.animscriptHandle, jump);
    EXPECT_EQ(m_nodes[1].constant.animscriptHandle, jump);
    EXPECT_EQ(m_nodes[1].constant.type, NODE_NEGOTIATION_BEGIN);
    const std::string skipped = "Skipping pathnode script jump already allocated\n";
    EXPECT_NE(prints.find(skipped), std::string::npos);
    EXPECT_EQ(prints.find(skipped), prints.rfind(skipped));
    EXPECT_NE(prints.find("ERROR: Pathnode (Begin) at (128 0 0) has no animscript specified\n"), std::string::npos);
    EXPECT_EQ(m_nodes[2].constant.type, NODE_BADNODE);
    GScr_FreeScripts();
    EXPECT_EQ(GScr_FindTraverseScript("jump"), nullptr) << "the handles go with the scripts";

    for (path_node_t &node : m_nodes)
        node.constant.type = NODE_NEGOTIATION_BEGIN;
    Dvar_SetBool(g_loadScripts, false);
    MarkPrints();
    std::string printed;
    {
        StdoutCapture out;
        ASSERT_EQ(LoadCallbacks(), "");
        printed = out.Text();
    }
    const std::string missing = "ERROR: Pathnode (Begin) at (64 0 0) cannot find animscript 'jump'\n";
    EXPECT_NE(PrintsSinceMark().find(missing), std::string::npos);
    ASSERT_NE(printed.find(missing), std::string::npos);
    EXPECT_EQ(printed.find(missing), printed.rfind(missing)) << "printed once, through the console";
    EXPECT_EQ(m_nodes[1].constant.type, NODE_BADNODE);
    GScr_FreeScripts();

    Dvar_SetBool(g_loadScripts, true);
    WorldNodes({"jump", "ledge"});
    // The archives' own refusal of a missing asset comes first here; either way the map ends.
    EXPECT_NE(LoadCallbacks().find("maps/mp/animscripts/traverse/ledge"), std::string::npos);
}

// Loose files: the nodes come with the entities after the load, which loads the scripts that the
// map's node entities name (not those that need none); each node takes its own at spawn, and one
// whose name the map did not give is out of use.
TEST_F(TraverseScriptTest, ALooseMapsNodesTakeTheScriptsTheirEntitiesNamed)
{
    std::string text = "{\n\"classname\" \"worldspawn\"\n}\n"
                       "{\n\"classname\" \"node_negotiation_begin\"\n\"animscript\" \"jump\"\n}\n"
                       "{\n\"classname\" \"node_negotiation_begin\"\n\"animscript\" \"ledge\"\n"
                       "\"spawnflags\" \"4194304\"\n}\n";
    MapEnts ents = {};
    ents.entityString = text.data();
    MapEnts *entsBefore = cm.mapEnts;
    cm.mapEnts = &ents;
    // The nodes' step of the load; the rest of it reads tables that only the archives hold here.
    const std::string loaded = RaisedError([this] {
        BeginLoad();
        Scr_SetClassMap(SCRIPTINSTANCE_SERVER, CLASS_NUM_PATHNODE);
        Dvar_SetBool(m_fastFile, false);
        GScr_LoadPathnodeScripts(SCRIPTINSTANCE_SERVER);
        EndLoad();
    });
    cm.mapEnts = entsBefore;
    ASSERT_EQ(loaded, "");
    const char *jump = GScr_FindTraverseScript("jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(GScr_FindTraverseScript("ledge"), nullptr);

    Path_Init(false);
    const TestSpawnVars named({{"classname", "node_negotiation_begin"}, {"animscript", "jump"}});
    const TestSpawnVars late({{"classname", "node_negotiation_begin"}, {"animscript", "late"}, {"origin", "8 0 0"}});
    MarkPrints();
    G_SpawnPathNode(&named.vars, "node_negotiation_begin");
    G_SpawnPathNode(&late.vars, "node_negotiation_begin");
    const std::string prints = PrintsSinceMark();
    ASSERT_EQ(g_pathData.nodeCount, 2u);
    EXPECT_EQ(g_pathData.nodes[0].constant.animscriptHandle, jump);
    EXPECT_EQ(g_pathData.nodes[0].constant.type, NODE_NEGOTIATION_BEGIN);
    EXPECT_EQ(g_pathData.nodes[1].constant.type, NODE_BADNODE);
    EXPECT_NE(prints.find("ERROR: Pathnode (Begin) at (8 0 0) cannot find animscript 'late'\n"), std::string::npos);
    Path_Shutdown();
}

} // namespace
