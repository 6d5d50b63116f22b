// The game's start and shutdown, and the game frame: level time, event clean-up, thinks, the
// trigger pass and the vote.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_factions.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_main.h"
#include "game/g_scr_datafile.h"
#include "game/g_scr_const.h"
#include "game/g_scr_fx.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "physics/phys_rope.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/sample_map.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"
#include "xanim/xmodel_test_support.h"

namespace {

std::string Configstring(int index)
{
    char text[1024];
    SV_GetConfigstring(index, text, sizeof(text));
    return text;
}

using GameStartTest = GameTest;

TEST_F(GameStartTest, StartHandsTheServerTheArraysAndShutdownFreesEverything)
{
    EXPECT_EQ(0, level.initializing);
    EXPECT_EQ(MAX_STATIC_ENTITIES + kSampleMapSpawnedEntities, level.num_entities);
    EXPECT_EQ(kStartTime, level.time);
    EXPECT_EQ(kStartTime, level.startTime);
    EXPECT_EQ(-1, level.currentEntityThink);
    EXPECT_EQ(29, level.scriptPrintChannel);
    EXPECT_EQ(&g_clients[3], g_entities[3].client);
    EXPECT_TRUE(g_entities[ENTITYNUM_NONE].flags & 0x4000000);
    EXPECT_EQ(g_entities, sv.gentities);
    EXPECT_EQ(MAX_STATIC_ENTITIES + kSampleMapSpawnedEntities, sv.num_entities);
    EXPECT_EQ(static_cast<int>(sizeof(game_entity_t)), sv.gentitySize);
    EXPECT_EQ(static_cast<int>(sizeof(game_client_t)), sv.gclientSize);
    EXPECT_EQ("0 0 0 1", Configstring(14));
    EXPECT_EQ("\\winner\\0", Configstring(21));
    EXPECT_EQ("1", Configstring(22));

    G_Spawn();
    G_SpawnVehicleEntity();
    ShutdownGame(1);
    EXPECT_EQ(0, level.num_entities);
    for (const game_entity_t &ent : g_entities)
        ASSERT_FALSE(ent.r.inuse);
    // The fixture's shutdown finds nothing left; the next start begins from zero again.
    G_InitGame(kStartTime, 1, 0, 1, 0);
    EXPECT_EQ(MAX_STATIC_ENTITIES + kSampleMapSpawnedEntities, level.num_entities);
}

// The script's file slot does not outlive the game: a file left open for writing is closed
// (its text reaches the disk), a read text left open is freed, and the next game's script can
// open a file again.
TEST_F(GameStartTest, TheGamesEndClosesTheFileTheScriptLeftOpen)
{
    const fileHandle_t file = FS_FOpenTextFileWrite("scriptdata/left_open.cfg");
    ASSERT_NE(0, file);
    level.openScriptIOFileHandles = file;
    FS_Write("kept\n", 5, file);
    ShutdownGame(1);
    EXPECT_EQ(0, level.openScriptIOFileHandles);
    EXPECT_EQ("kept\n", GameFiles().Read("main/scriptdata/left_open.cfg"));

    G_InitGame(kStartTime, 1, 0, 1, 0);
    // No parse session stays open between reads: the next read, or the end, may come on another
    // thread, whose parser holds no session of this file.
    const int sessions = Com_GetParseContext()->parseInfoNum;
    level.openScriptIOFileBuffers = Scr_LoadDataFile("scriptdata/left_open.cfg", "GScr_OpenFile",
                                                     &level.currentScriptIOLineMark);
    ASSERT_NE(nullptr, level.openScriptIOFileBuffers);
    EXPECT_EQ(1, Scr_NextDataLine(level.openScriptIOFileBuffers, &level.currentScriptIOLineMark));
    EXPECT_EQ(sessions, Com_GetParseContext()->parseInfoNum);
    ShutdownGame(1);
    EXPECT_EQ(sessions, Com_GetParseContext()->parseInfoNum);
    EXPECT_EQ(nullptr, level.openScriptIOFileBuffers);
    G_InitGame(kStartTime, 1, 0, 1, 0);
}

// The game's static records are tracked once, under the game's module labels, whatever number
// of maps starts and ends.
TEST_F(GameStartTest, TheGamesStaticsAreTrackedOnceUnderItsModules)
{
    const auto rows = [](const char *name) {
        std::vector<std::string> labels;
        for (int i = 0; i < g_staticsMemTrackCount; ++i) {
            if (!std::strcmp(g_staticsMemTrack[i].name, name))
                labels.emplace_back(g_staticsMemTrack[i].filename);
        }
        return labels;
    };
    const int before = g_staticsMemTrackCount;
    ShutdownGame(1);
    G_InitGame(kStartTime, 1, 0, 1, 0);
    EXPECT_EQ(before, g_staticsMemTrackCount);
    EXPECT_EQ(std::vector<std::string>{"g_main"}, rows("level"));
    EXPECT_EQ(std::vector<std::string>{"g_main"}, rows("g_sentients"));
    // The entities are a start-up registration: their row carries no module's label.
    EXPECT_EQ(std::vector<std::string>{""}, rows("g_entities"));
}

// The game's dvars that other code reads by name are the game's own, with their types; each
// debug switch starts off and names no client or entity.
TEST_F(GameStartTest, TheDvarsReadByNameAreRegisteredWithTheGame)
{
    const struct {
        const char *name;
        dvarType_t type;
        const char *reset;
    } rows[] = {
        {"g_vehicleDrawPath", DVAR_TYPE_STRING, ""},     {"g_vehicleDrawSplines", DVAR_TYPE_BOOL, "0"},
        {"g_debugPlayerAnimScript", DVAR_TYPE_INT, "-1"}, {"g_debugLocDamage", DVAR_TYPE_BOOL, "0"},
        {"g_debugLocDamageEntity", DVAR_TYPE_INT, "-1"},  {"g_no_script_spam", DVAR_TYPE_BOOL, "0"},
        {"vehGunnerSplashDamage", DVAR_TYPE_FLOAT, "1"},  {"g_vehiclePlaneCurveTime", DVAR_TYPE_FLOAT, "0"},
        {"anim_deltas_debug", DVAR_TYPE_BOOL, "0"},
    };
    for (const auto &row : rows) {
        const dvar_t *dvar = Dvar_FindVar(row.name);
        ASSERT_TRUE(dvar) << row.name;
        EXPECT_EQ(row.type, Dvar_GetType(dvar)) << row.name;
        EXPECT_STREQ(row.reset, Dvar_DisplayableResetValue(dvar)) << row.name;
    }
    EXPECT_STREQ("Turn off script debugging info", Dvar_FindVar("g_no_script_spam")->description);
}

// The fog clients are sent survives a fast restart; the sight limit it sets comes back with it.
TEST_F(GameStartTest, AFastRestartKeepsTheFogsSightLimit)
{
    EXPECT_EQ(FLT_MAX, level.fogOpaqueDistSqrd);
    G_SetFogString("0 40 2 0 1 1 1 0 1 0.5 0.5 0.5 1 0 0 0 0 1");
    ShutdownGame(0);
    G_InitGame(kStartTime, 1, 1, 1, 0);
    EXPECT_FLOAT_EQ(1600.0f, level.fogOpaqueDistSqrd);
    G_SetFogString("");
    EXPECT_EQ(FLT_MAX, level.fogOpaqueDistSqrd);
}

TEST_F(GameStartTest, TheScriptMoverTreesScriptsRegisteredGoWithTheGame)
{
    // Registered by scriptmodelsuseanimtree in the zombies mode; the trees are the level's.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    XAnim_s tree = {};
    tree.debugName = "level_tree";
    BG_RegisterScriptMoverAnimTree(SCRIPTMOVER_SIDE_SERVER, &tree);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    ASSERT_EQ(1, BG_GetScriptMoverAnimTreeCount(SCRIPTMOVER_SIDE_SERVER));
    ShutdownGame(1);
    EXPECT_EQ(0, BG_GetScriptMoverAnimTreeCount(SCRIPTMOVER_SIDE_SERVER));
    G_InitGame(kStartTime, 1, 0, 1, 0);

    // A fast restart keeps the scripts, whose mains register their trees anew.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    BG_RegisterScriptMoverAnimTree(SCRIPTMOVER_SIDE_SERVER, &tree);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    ShutdownGame(0);
    ASSERT_EQ(1, BG_GetScriptMoverAnimTreeCount(SCRIPTMOVER_SIDE_SERVER));
    G_InitGame(kStartTime, 1, 1, 1, 0);
    EXPECT_EQ(0, BG_GetScriptMoverAnimTreeCount(SCRIPTMOVER_SIDE_SERVER));
}

TEST_F(GameStartTest, RopeCountsComeWithTheGameAndItsEndResetsTheMapConstraints)
{
    // A live rope and a hinge among the map's constraints.
    DynEntityConstraint live[2] = {};
    live[0].type = CONSTRAINT_ROPE;
    live[1].type = CONSTRAINT_HINGE;
    live[0].handle = &live[1];
    DynEntityConstraint *const mapConstraints = cm.constraints;
    const uint32_t mapCount = cm.numConstraints;
    cm.constraints = live;
    cm.numConstraints = 2;
    g_ropeCounters[2] = 5;
    ShutdownGame(1);
    EXPECT_EQ(nullptr, live[0].handle);
    EXPECT_EQ(0, g_ropeCounters[0] | g_ropeCounters[1] | g_ropeCounters[2]);
    G_InitGame(kStartTime, 1, 0, 1, 0);
    EXPECT_EQ(1, g_ropeCounters[0]);
    EXPECT_EQ(1, g_ropeCounters[1]);
    EXPECT_EQ(0, g_ropeCounters[2]);
    cm.constraints = mapConstraints;
    cm.numConstraints = mapCount;
}

TEST_F(GameStartTest, TheGameRegistersTheTeamColoursTheClientGameReads)
{
    struct Row {
        const char *name;
        float red;
        float blue;
    };
    const Row rows[] = {{"g_ScoresColor_MyTeam", 0.25f, 0.25f}, {"g_ScoresColor_Axis", 0.69f, 0.05f},
                        {"g_TeamColor_Party", 0.270588f, 0.839216f}, {"g_TeamColor_Free", 0.75f, 0.25f}};
    for (const Row &row : rows) {
        const dvar_t *dvar = Dvar_FindByName(row.name);
        ASSERT_NE(nullptr, dvar) << row.name;
        float colour[4];
        Dvar_GetColor(dvar, colour);
        EXPECT_NEAR(row.red, colour[0], 1.0f / 255) << row.name;
        EXPECT_NEAR(row.blue, colour[2], 1.0f / 255) << row.name;
        EXPECT_EQ(1.0f, colour[3]) << row.name;
    }
    const dvar_t *aiming = Dvar_FindByName("g_debugServerAiming");
    ASSERT_NE(nullptr, aiming);
    EXPECT_FALSE(Dvar_GetBool(aiming));
}

using GameFrameTest = GameTest;

TEST_F(GameFrameTest, DumpAnimsPrintsTheEntitysAnimTreeUnderTheServerHeader)
{
    // The engine's start-up brings the animation system and the instance registry up; an
    // error's restart in an earlier test may have left its strings up already.
    const bool hadAnimStrings = XAnimGetEndNoteName() != 0;
    const bool hadEmptyParts = g_empty != 0;
    XAnim_Init();
    XAnim_InitStrings();
    Com_InitDObj();
    InMemoryModel model(2, "dumped");
    model.NameBones({"root", "tip"});
    DObjModel dobjModel = {};
    dobjModel.model = model.Get();
    const int entnum = G_Spawn()->s.number;
    ASSERT_NE(Com_ServerDObjCreate(&dobjModel, 1, nullptr, entnum), nullptr);
    const dvar_t *dumpAnims = Dvar_FindByName("g_dumpAnims");
    Dvar_SetInt(dumpAnims, entnum);
    EnginePrintCapture prints;
    G_RunFrame(kStartTime + 50);
    EXPECT_TRUE(prints.Saw("server:\nNO TREE\n\n")) << prints.Text();
    Dvar_SetInt(dumpAnims, entnum + 1);
    prints.Clear();
    G_RunFrame(kStartTime + 100);
    EXPECT_FALSE(prints.Saw("server:")) << "an entity without a model instance prints nothing";
    Dvar_SetInt(dumpAnims, -1);
    Com_SafeServerDObjFree(entnum);
    model.ReleaseNames();
    Com_ShutdownDObj();
    if (!hadAnimStrings)
        XAnim_Shutdown();
    if (!hadEmptyParts)
        DObj_ShutdownStrings();
}

// The frame starts a new skeleton generation after the scripts' run and before the entities'
// frames: what the entities' thinks, links and hit tests read is posed after this frame's
// animation update, not cached from before it.
TEST_F(GameFrameTest, EntitiesRunOnASkeletonGenerationOfTheirOwn)
{
    const int before = SV_GetSkelGeneration();
    G_RunFrame(kStartTime + 50);
    const int after = SV_GetSkelGeneration();
    EXPECT_EQ(before == -1 ? 1 : before + 1, after);
}

TEST_F(GameFrameTest, FrameAdvancesTheLevelTime)
{
    G_RunFrame(kStartTime + 50);
    G_RunFrame(kStartTime + 100);
    EXPECT_EQ(2, level.framenum);
    EXPECT_EQ(kStartTime + 100, level.time);
    EXPECT_EQ(kStartTime + 50, level.previousTime);
    EXPECT_EQ(50, level.frametime);
}

TEST_F(GameFrameTest, EventEntityIsFreedOnlyAfterThreeHundredMilliseconds)
{
    const vec3_t origin = {1, 2, 3};
    game_entity_t *ent = G_SpawnTempEntity(origin, EV_SOUND_ALIAS);
    G_RunFrame(kStartTime + 300);
    EXPECT_TRUE(ent->r.inuse);
    G_RunFrame(kStartTime + 350);
    EXPECT_FALSE(ent->r.inuse);
    // An entity that only unlinks once its event has gone keeps its slot.
    game_entity_t *marker = G_Spawn();
    marker->unlinkOnEventEnd = 1;
    marker->r.linked = 1;
    marker->eventTime = kStartTime + 350;
    G_RunFrame(kStartTime + 700);
    EXPECT_TRUE(marker->r.inuse);
    EXPECT_FALSE(marker->r.linked);
}

TEST_F(GameFrameTest, ThinkRunsAtItsTimeAndAMissingThinkIsADropError)
{
    game_entity_t *timed = G_Spawn();
    timed->handler = ENT_HANDLER_TIMED_FREE;
    timed->thinkTime = kStartTime + 100;
    G_RunFrame(kStartTime + 50);
    EXPECT_TRUE(timed->r.inuse);
    G_RunFrame(kStartTime + 100);
    EXPECT_FALSE(timed->r.inuse);

    game_entity_t *broken = G_Spawn();
    broken->handler = ENT_HANDLER_NULL;
    broken->thinkTime = kStartTime + 100;
    EXPECT_TRUE(EngineEnv_Raises([broken] { G_RunThink(broken); }));
    EXPECT_STREQ("\x15NULL ent->think", com_errorMessage);
    EXPECT_EQ(0, broken->thinkTime);
    level.currentEntityThink = -1;
}

// Counts the "trigger" notifies each entity object receives.
struct TriggerNotifies {
    static inline unsigned int object;
    static inline int count;
    static void Listen(unsigned int objectId, unsigned int stringValue)
    {
        if (objectId == object && stringValue == scr_const.trigger)
            ++count;
    }
};

TEST_F(GameFrameTest, TriggerTouchedThreeTimesIsNotifiedOncePerPassAndStaleTouchesAreDropped)
{
    game_entity_t *trigger = G_Spawn();
    game_entity_t *others[4] = {G_Spawn(), G_Spawn(), G_Spawn(), G_Spawn()};
    TriggerNotifies::object = GetEntityId(SCRIPTINSTANCE_SERVER, trigger->s.number, 0, 0);
    TriggerNotifies::count = 0;
    Scr_RegisterNotifyListener(SCRIPTINSTANCE_SERVER, TriggerNotifies::Listen);
    for (game_entity_t *other : others) {
        trigger_info_t &record = level.pendingTriggerList[level.pendingTriggerListSize++];
        record = {static_cast<uint16_t>(trigger->s.number), static_cast<uint16_t>(other->s.number),
                  trigger->useCount, other->useCount};
    }
    // The last toucher is freed and its slot taken again before the pass: its touch is stale.
    G_FreeEntity(others[3]);
    level.time += 500;
    ASSERT_EQ(others[3], G_Spawn());
    G_ProcessTriggerList();
    EXPECT_EQ(3, TriggerNotifies::count);
    EXPECT_EQ(0, level.currentTriggerListSize);
    EXPECT_EQ(0, level.pendingTriggerListSize);
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
}

TEST_F(GameFrameTest, VotePassesOnMajorityOrWhenYesOutweighsNoAndAbstainers)
{
    struct Case {
        int voting, yes, no;
        bool timeUp;
        float abstainWeight;
        int expectExecuteTime; // 0: failed
    };
    const int now = kStartTime + 50;
    const Case cases[] = {
        {5, 3, 0, false, 0.5f, now + 3000}, // majority
        {5, 1, 3, false, 0.5f, 0},          // no > 5 - 3
        {5, 2, 1, true, 0.0f, now + 3000},  // time up, yes > no
        {5, 2, 1, true, 0.5f, 0},           // 2 abstainers weigh 1: 2 > 2 fails
        {6, 2, 1, true, 0.5f, 0},           // 3 abstainers weigh 1.5, rounded to 2: 2 > 3 fails
        {4, 2, 0, true, 0.5f, now + 3000},  // 2 abstainers weigh 1: 2 > 1 passes
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case &c = cases[i];
        Dvar_SetFloat(g_voteAbstainWeight, c.abstainWeight);
        level.numVotingClients = c.voting;
        level.voteYes = c.yes;
        level.voteNo = c.no;
        level.voteExecuteTime = 0;
        level.voteTime = c.timeUp ? now : now + 10000;
        level.time = now;
        G_CheckVote();
        EXPECT_EQ(c.expectExecuteTime, level.voteExecuteTime) << i;
        EXPECT_EQ(0, level.voteTime) << i;
    }
    Dvar_SetFloat(g_voteAbstainWeight, 0.5f);
}

} // namespace

namespace {

struct SoundNotifies {
    static inline std::vector<unsigned int> seen;
    static void Listen(unsigned int, unsigned int stringValue) { seen.push_back(stringValue); }
};

TEST_F(GameFrameTest, SecondSoundNotifyRaisesTheFirstAndItsOwnComesWhenTheSoundHasEnded)
{
    game_entity_t *ent = G_Spawn();
    GetEntityId(SCRIPTINSTANCE_SERVER, ent->s.number, 0, 0);
    const unsigned int first = SL_GetString("first_done", 0);
    const unsigned int second = SL_GetString("second_done", 0);
    SoundNotifies::seen.clear();
    Scr_RegisterNotifyListener(SCRIPTINSTANCE_SERVER, SoundNotifies::Listen);
    ASSERT_NE(nullptr, G_PlaySoundWithNotify(ent, 7, first, 0));
    G_PlaySoundWithNotify(ent, 7, second, 0);
    EXPECT_EQ(std::vector<unsigned int>{first}, SoundNotifies::seen);
    // The length is unknown: the notification waits 5,000 ms of server time.
    svs.time = 4999;
    G_RunFrame(kStartTime + 50);
    EXPECT_EQ(1u, SoundNotifies::seen.size());
    svs.time = 5000;
    G_RunFrame(kStartTime + 100);
    EXPECT_EQ((std::vector<unsigned int>{first, second}), SoundNotifies::seen);
    // A notification still pending when its entity is freed holds nothing.
    G_PlaySoundWithNotify(ent, 0, first, 0);
    G_FreeEntity(ent);
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
    SL_RemoveRefToString(first);
    SL_RemoveRefToString(second);
    svs.time = 0;
}

} // namespace
