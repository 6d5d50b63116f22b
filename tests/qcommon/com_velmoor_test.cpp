/*
 * Drives live-update commands through Velmoor_ProcessCommand and checks what they leave behind:
 * the client queue, the saved commands, the entity selection and the printed text. Command and
 * Block build the input, and plain records put in the registry let a lookup by id succeed without
 * a spawned entity. Queues, registry and selection outlive a single test, so the fixtures call
 * Velmoor_Shutdown when a test ends. Two further groups use a started game, where entities are
 * really spawned and freed, and a drawn client frame, which runs the client queue.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "game/g_local.h"
#include "game/g_spawnvars.h"
#include "game/g_test_support.h"
#include "qcommon/com_velmoor.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "support/engine_test_env.h"

namespace {

VelmoorCommand Command(int kind, int id, const std::string &text)
{
    VelmoorCommand command = {};
    command.kind = kind;
    command.id = id;
    // The copy stops one byte short of the array and the zeroed command supplies the terminator,
    // so a longer text is cut but still ends in a null.
    std::strncpy(command.text, text.c_str(), sizeof(command.text) - 1);
    return command;
}

// Block("light") gives a braced block with the single pair "classname" "light", the form the spawn
// parser reads. Further pairs go in through more, already quoted, and are pasted in unchanged.
std::string Block(const char *classname, const char *more = "")
{
    return std::string("{ \"classname\" \"") + classname + "\" " + more + " }";
}

// Entities the editor finds by id: plain records with no model, owned by no started game.
game_entity_t g_entityA;
game_entity_t g_entityB;
game_entity_t *EntityA()
{
    return &g_entityA;
}
game_entity_t *EntityB()
{
    return &g_entityB;
}

class VelmoorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        // The tests count queued and saved commands from zero, so anything another suite of the
        // process left has to go first.
        Velmoor_Shutdown();
    }
    void TearDown() override { Velmoor_Shutdown(); }
    void Process(int kind, int id, const std::string &text)
    {
        const VelmoorCommand command = Command(kind, id, text);
        Velmoor_ProcessCommand(&command);
    }
    int SavedCount()
    {
        int count;
        Velmoor_GetSavedCommands(&count);
        return count;
    }
};

} // namespace

TEST_F(VelmoorTest, TheTwentyFifthClientCommandIsTooMany)
{
    EnginePrintCapture prints;
    // Fills the queue exactly to its limit. A script_struct suits this because each one is passed
    // on to the client queue.
    for (int i = 0; i < VELMOOR_CLIENT_QUEUE_MAX; ++i)
        Process(VELMOOR_CMD_SELECT, i, Block("script_struct"));
    EXPECT_FALSE(prints.Saw("Too many commands"));
    Process(VELMOOR_CMD_SELECT, 99, Block("script_struct"));
    EXPECT_EQ(1, prints.Count("Velmoor Live Update: Too many commands\n"));
    EXPECT_EQ(VELMOOR_CLIENT_QUEUE_MAX, Velmoor_GetClientCommandCount());

    // The client frame runs and empties the queue: no client script can find a struct here.
    prints.Clear();
    Velmoor_RunClientCommands();
    // One message for each queued command shows that all of them were tried. Had the refused id 99
    // been stored after all, there would be one more.
    EXPECT_EQ(VELMOOR_CLIENT_QUEUE_MAX,
              prints.Count("Velmoor Live Update: Can't find client script_struct.  Maps out of sync (Velmoor/Game), re-bsp!\n"));
    EXPECT_EQ(0, Velmoor_GetClientCommandCount());
}

TEST_F(VelmoorTest, CommandsAreSortedToTheirSides)
{
    struct Case {
        const char *classname;
        bool client;
        const char *serverPrint;
    };
    const Case cases[] = {
        {"script_struct", true, "Can't find server script_struct."},
        {"info_corona", false, nullptr}, // coronas need the client game's world
        {"misc_model", false, nullptr},
        {"script_model", false, "Can't find entity script_model."},
        {"worldspawn", false, nullptr}, // never an updatable entity
        {"light", false, nullptr},
    };
    for (const Case &c : cases) {
        EnginePrintCapture prints;
        // Nothing in this loop empties the client queue, so the script_struct of the first case
        // stays in it. Each case therefore compares with the count just before it.
        const int before = Velmoor_GetClientCommandCount();
        Process(VELMOOR_CMD_SELECT, 5, Block(c.classname, "\"origin\" \"1 2 3\""));
        EXPECT_EQ(before + (c.client ? 1 : 0), Velmoor_GetClientCommandCount()) << c.classname;
        // A null serverPrint asks for complete silence, not merely for the absence of a lookup
        // error.
        if (c.serverPrint) {
            EXPECT_TRUE(prints.Saw(c.serverPrint)) << c.classname;
        } else {
            EXPECT_EQ("", prints.Text()) << c.classname;
        }
    }
    // A script model only clients show goes to the client alone.
    EnginePrintCapture prints;
    const int before = Velmoor_GetClientCommandCount();
    Process(VELMOOR_CMD_SELECT, 6, Block("script_model", "\"clientside\" \"1\""));
    EXPECT_EQ(before + 1, Velmoor_GetClientCommandCount());
    EXPECT_EQ("", prints.Text());
}

TEST_F(VelmoorTest, SelectingAnotherClassClearsTheEntitySelection)
{
    // With the record registered under id 7 the select finds an entity. Without it the command
    // would only print that it can't find one, and nothing would be selected or saved.
    Velmoor_RegisterObject(7, VELMOOR_OBJECT_ENTITY, EntityA());
    Process(VELMOOR_CMD_SELECT, 7, Block("script_model"));
    EXPECT_EQ(EntityA(), Velmoor_GetSelectedEntity());
    EXPECT_EQ(1, SavedCount()) << "an update of a found entity is saved";
    Process(VELMOOR_CMD_UPDATE_SELECTED, 7, Block("script_model", "\"angles\" \"0 90 0\""));
    EXPECT_EQ(EntityA(), Velmoor_GetSelectedEntity()) << "its own class keeps it";

    // A light does nothing itself, but the other classes lose their selections.
    Process(VELMOOR_CMD_SELECT, 8, Block("light"));
    EXPECT_EQ(nullptr, Velmoor_GetSelectedEntity());

    // The light has already dropped the selection, so it is made again to give the explicit clear
    // something to remove. The clear carries id 0 while the entity has id 7, so it does not depend
    // on naming the selected object.
    Process(VELMOOR_CMD_SELECT, 7, Block("script_model"));
    Process(VELMOOR_CMD_CLEAR_SELECTIONS, 0, Block("script_model"));
    EXPECT_EQ(nullptr, Velmoor_GetSelectedEntity());
}

TEST_F(VelmoorTest, SavedCommandsKeepOnePerObject)
{
    // The class names a to e are mere labels here: the commands go straight to
    // Velmoor_SaveCommand, and the text found in a slot tells which command wrote it last.
    const VelmoorCommand firstUpdate = Command(VELMOOR_CMD_UPDATE_SELECTED, 1, Block("a"));
    const VelmoorCommand secondUpdate = Command(VELMOOR_CMD_UPDATE_SELECTED, 1, Block("b"));
    const VelmoorCommand add = Command(VELMOOR_CMD_ADD, 2, Block("c"));
    const VelmoorCommand updateAdded = Command(VELMOOR_CMD_UPDATE_FOUND, 2, Block("d"));
    const VelmoorCommand remove = Command(VELMOOR_CMD_DELETE, 1, Block("e"));
    for (const VelmoorCommand *command : {&firstUpdate, &secondUpdate, &add, &updateAdded, &remove, &remove})
        Velmoor_SaveCommand(command);
    int count;
    const VelmoorCommand *saved = Velmoor_GetSavedCommands(&count);
    // Six commands end in four slots: the two updates of object 1 share one, the add and the
    // update of object 2 share another, and the delete, sent twice, takes two.
    ASSERT_EQ(4, count);
    EXPECT_EQ(VELMOOR_CMD_UPDATE_FOUND, saved[0].kind) << "a replay must find the object again";
    EXPECT_STREQ(secondUpdate.text, saved[0].text);
    EXPECT_EQ(VELMOOR_CMD_ADD, saved[1].kind) << "an add followed by an update stays an add";
    EXPECT_STREQ(updateAdded.text, saved[1].text);
    EXPECT_EQ(VELMOOR_CMD_DELETE, saved[2].kind) << "deletes are never merged";
    EXPECT_EQ(VELMOOR_CMD_DELETE, saved[3].kind);

    Velmoor_ClearSavedCommands();
    EnginePrintCapture prints;
    // Deletes each take a slot of their own, so they fill the list without merging. The inclusive
    // bound sends one more than fits, and that last one is reported and left out.
    for (int i = 0; i <= VELMOOR_SAVED_MAX; ++i) {
        const VelmoorCommand command = Command(VELMOOR_CMD_DELETE, i, Block("x"));
        Velmoor_SaveCommand(&command);
    }
    EXPECT_EQ(VELMOOR_SAVED_MAX, SavedCount());
    EXPECT_TRUE(prints.Saw("Velmoor Live Update: Ran out of saved commands, not everything will be updated after a "
                           "map restart\n"));
}

TEST_F(VelmoorTest, AMapRestartReplaysTheSessionInOrder)
{
    Velmoor_RegisterObject(1, VELMOOR_OBJECT_ENTITY, EntityA());
    Velmoor_RegisterObject(2, VELMOOR_OBJECT_ENTITY, EntityB());
    // Object 2 is selected before object 1 on purpose: a replay sorted by id would print
    // script_model first and fail the order check below.
    Process(VELMOOR_CMD_SELECT, 2, Block("script_origin"));
    Process(VELMOOR_CMD_SELECT, 1, Block("script_model"));
    ASSERT_EQ(2, SavedCount());

    // The map's objects are spawned anew: the old ones are never found again.
    Velmoor_ClearRegisteredObjects();
    EnginePrintCapture prints;
    // With the registry empty both lookups fail, and their messages serve as a trace of the order
    // in which the commands are replayed.
    Velmoor_ReplaySavedCommands();
    const std::string text = prints.Text();
    const size_t origin = text.find("Can't find entity script_origin.");
    const size_t model = text.find("Can't find entity script_model.");
    ASSERT_NE(std::string::npos, origin);
    ASSERT_NE(std::string::npos, model);
    EXPECT_LT(origin, model);
    EXPECT_EQ(2, SavedCount()) << "nothing is saved while replaying";

    // A fresh game start forgets the session first.
    Velmoor_ClearSavedCommands();
    prints.Clear();
    Velmoor_ReplaySavedCommands();
    EXPECT_EQ("", prints.Text());
}

// On a started game: entities are spawned and freed by the game's own code.
class VelmoorGameTest : public GameTest {
protected:
    void TearDown() override
    {
        // The registry and the selection can still point at the game's entities, so they are
        // dropped before the base fixture's own teardown.
        Velmoor_Shutdown();
        GameTest::TearDown();
    }
    static void Process(int kind, int id, const std::string &text)
    {
        const VelmoorCommand command = Command(kind, id, text);
        Velmoor_ProcessCommand(&command);
    }
};

TEST_F(VelmoorGameTest, AnAddedEntitySpawnsAndADeletedOneIsFreedAndNeverFoundAgain)
{
    Process(VELMOOR_CMD_ADD, 3, Block("script_origin", "\"targetname\" \"marker\" \"origin\" \"1 2 3\""));
    game_entity_t *ent = Velmoor_FindEntity(3);
    ASSERT_TRUE(ent);
    EXPECT_TRUE(ent->r.inuse);
    // Index 1 is the middle number of the origin "1 2 3", so a 2 shows that the keys of the block
    // reached the spawned entity.
    EXPECT_EQ(2.0f, ent->r.currentOrigin[1]);
    EXPECT_EQ(ent, Velmoor_GetSelectedEntity());

    // A second object, of another kind, is registered to show that the delete takes out id 3
    // alone.
    Velmoor_RegisterObject(4, VELMOOR_OBJECT_PATH_NODE, EntityB());
    Process(VELMOOR_CMD_DELETE, 3, Block("script_origin"));
    // Freeing clears inuse in the entity's record, so the old pointer can still be read here.
    EXPECT_FALSE(ent->r.inuse) << "the game freed it";
    EXPECT_EQ(nullptr, Velmoor_FindEntity(3));
    EXPECT_EQ(nullptr, Velmoor_GetSelectedEntity());
    int count;
    Velmoor_GetSavedCommands(&count);
    EXPECT_EQ(2, count) << "the delete is saved beside the add";
    VelmoorObjectKind kind;
    EXPECT_EQ(static_cast<void *>(EntityB()), Velmoor_FindRegistered(4, &kind));
    EXPECT_EQ(VELMOOR_OBJECT_PATH_NODE, kind);
    // The id is registered, as the lookup above proved, but Velmoor_FindEntity also checks the
    // kind.
    EXPECT_EQ(nullptr, Velmoor_FindEntity(4)) << "a path node is no entity";
}

TEST_F(VelmoorTest, PendingCommandsRunInTheServerFrame)
{
    const VelmoorCommand select = Command(VELMOOR_CMD_SELECT, 9, Block("script_model"));
    // Queueing only stores the command. Nothing is looked up or printed until
    // Velmoor_RunPendingCommands is called.
    ASSERT_TRUE(Velmoor_QueueCommand(&select));
    EnginePrintCapture prints;
    Velmoor_RunPendingCommands();
    EXPECT_EQ(1, prints.Count("Can't find entity script_model."));
    Velmoor_RunPendingCommands();
    EXPECT_EQ(1, prints.Count("Can't find entity script_model.")) << "the list was emptied";

    // A malformed block is the parser's drop error; the list is emptied all the same.
    const VelmoorCommand broken = Command(VELMOOR_CMD_SELECT, 9, "\"classname\" \"x\"");
    ASSERT_TRUE(Velmoor_QueueCommand(&broken));
    // The error unwinds out of the middle of the run, so the list must be emptied and its lock
    // released on this path too. The calls below check both: a silent second run, then a
    // successful queueing.
    EXPECT_TRUE(EngineEnv_Raises([] { Velmoor_RunPendingCommands(); }));
    EXPECT_NE(nullptr, std::strstr(com_errorMessage, "G_ParseSpawnVars: found"));
    prints.Clear();
    Velmoor_RunPendingCommands();
    EXPECT_EQ("", prints.Text());
    EXPECT_TRUE(Velmoor_QueueCommand(&select)) << "the list's lock was left";
}

TEST(Velmoor, ClassnameTests)
{
    EngineEnv_InitCore();
    struct Case {
        const char *classname;
        bool updatable;
        bool spawnPoint;
    };
    // A known name with something added is not enough: mp_dm_spawn is a spawn point and
    // mp_dm_spawn_x is not, though it stays updatable. The rows with capitals, such as WorldSpawn
    // and MP_USPAWN_POINT, cover names that are not in lower case.
    const Case cases[] = {
        {"script_model", true, false},    {"WorldSpawn", false, false},      {"misc_prefab", false, false},
        {"script_brushmodel", false, false}, {"rope", false, false},       {"spawn_manager", false, false},
        {"DYN_model", false, false},      {"mp_dm_spawn", true, true},       {"MP_USPAWN_POINT", true, true},
        {"mp_dm_spawn_x", true, false},   {"mp_tdm_spawn_allies", true, true}, {"mp_twar_spawn", true, true},
        {"mp_ctf_spawn_axis_start", true, true}, {"mp_spawn", true, false},
    };
    for (const Case &c : cases) {
        SpawnVar spawnVar;
        const std::string text = Block(c.classname);
        G_SetEntityParsePoint(text.c_str());
        ASSERT_TRUE(G_ParseSpawnVars(&spawnVar));
        EXPECT_EQ(c.updatable, Velmoor_IsUpdatableEntity(&spawnVar)) << c.classname;
        EXPECT_EQ(c.spawnPoint, Velmoor_IsSpawnPoint(c.classname)) << c.classname;
        // The key is asked for in capitals but written in lower case in the block, so keys match
        // without regard to case. The value comes back with its own spelling.
        EXPECT_STREQ(c.classname, Velmoor_GetSpawnValue(&spawnVar, "CLASSNAME"));
    }
    // The strings of the loop are gone by now, so the parse point is reset instead of being left
    // on the last of them.
    G_SetEntityParsePoint(nullptr);
}

// The editor's camera move places the first local client's editor camera, pitch negated.
TEST_F(VelmoorTest, MovingTheCameraPlacesTheClientGamesEditorCamera)
{
    auto cg = std::make_unique<CgameGlobals>();
    CgameGlobals *const saved = cgArray;
    cgArray = cg.get();
    // This move has no clientside key, so it takes effect within the call. The frame test at the
    // end sends one with the key, and that one waits in the client queue.
    Process(VELMOOR_CMD_MOVE_CAMERA, 1, Block("info_null", "\"origin\" \"1 2 3\" \"angles\" \"10 20 0\""));
    // The global pointer is put back before cg is destroyed, so no later test reaches freed
    // globals through it.
    cgArray = saved;
    EXPECT_TRUE(cg->editorCameraActive);
    EXPECT_EQ(cg->editorCameraOrigin[2], 3.0f);
    EXPECT_EQ(cg->editorCameraAngles[0], -10.0f);
    EXPECT_EQ(cg->editorCameraAngles[1], 20.0f);
}

// A camera move whose text reads as no number leaves the editor camera where it was.
TEST_F(VelmoorTest, ACameraMoveThatIsNoNumberIsIgnored)
{
    // Each block spoils one vector and leaves the other valid, so a move that applied just its
    // good half would be noticed.
    const char *blocks[] = {"\"origin\" \"nan 2 3\" \"angles\" \"10 20 0\"",
                            "\"origin\" \"1 2 3\" \"angles\" \"10 inf 0\""};
    for (const char *more : blocks) {
        SCOPED_TRACE(more);
        auto cg = std::make_unique<CgameGlobals>();
        CgameGlobals *const saved = cgArray;
        cgArray = cg.get();
        Process(VELMOOR_CMD_MOVE_CAMERA, 1, Block("info_null", more));
        cgArray = saved;
        EXPECT_FALSE(cg->editorCameraActive);
        // Zero is the starting state made by make_unique. A half-applied move would show as origin
        // 1 from the second block or yaw 20 from the first.
        EXPECT_EQ(cg->editorCameraOrigin[0], 0.0f);
        EXPECT_EQ(cg->editorCameraAngles[1], 0.0f);
    }
}

// The client game's frame applies the client's queue: a camera move of a client-only object
// reaches the editor camera in the next drawn frame, and the queue is empty after it.
TEST(VelmoorClientFrame, TheClientGameFrameRunsTheQueuedClientCommands)
{
    CgHarness harness;
    harness.Init(0);
    Velmoor_Shutdown();
    CgSnapshotFeed feed;
    // The snapshots at 100 and 200 match the times of the two frames drawn below.
    for (int t = 100; t <= 200; t += 100)
        feed.Add(t);
    ASSERT_EQ(1, CG_DrawActiveFrame(0, 100, 0, 0, 0, 1));
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_FALSE(cgameGlob->editorCameraActive);

    // The clientside key is what sends the move to the client queue, and the count of 1 below
    // confirms it before the next frame is drawn.
    const VelmoorCommand move = Command(VELMOOR_CMD_MOVE_CAMERA, 1,
                                        Block("script_model", "\"clientside\" \"1\" \"origin\" \"1 2 3\" \"angles\" \"10 20 0\""));
    Velmoor_ProcessCommand(&move);
    ASSERT_EQ(1, Velmoor_GetClientCommandCount());
    EXPECT_FALSE(cgameGlob->editorCameraActive) << "nothing runs before the client frame";
    ASSERT_EQ(1, CG_DrawActiveFrame(0, 200, 0, 0, 0, 1));
    EXPECT_EQ(0, Velmoor_GetClientCommandCount());
    EXPECT_TRUE(cgameGlob->editorCameraActive);
    EXPECT_EQ(cgameGlob->editorCameraAngles[0], -10.0f);
    Velmoor_Shutdown();
    harness.Shutdown();
}
