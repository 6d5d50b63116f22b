// End to end on the server thread in the zombies mode: "ai" typed at the console reaches the
// server's handler and sets the map's actor's field, and with "g_entinfo" on the frames draw the
// actor's goal while the server runs on.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/cl_debug_capture.h"
#include "game/actor.h"
#include "game/g_local.h"
#include "qcommon/cmd.h"
#include "qcommon/com_sessionmode.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/zombie_test_map.h"
#include "xanim/dobj.h"

namespace {

void Type(const std::string &line)
{
    Cmd_ExecuteLineNoItem(0, 0, line.c_str());
    Cbuf_Execute(0, 0);
}

TEST(ActorCmdEndToEnd, TheConsoleSetsAnActorFieldAndTheFramesDrawItsGoal)
{
    InChild([] {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        FilesTestFileSystem fs;
        std::optional<ZombieTestType> type;
        StartServerWithMapAndFiles(fs, ZombieTestMap_Build(), {ZombieTestType::AnimStateDefFile()}, [&] {
            DObj_InitStrings();
            type.emplace();
        });
        ASSERT_EQ(1, Actor_CountActors());
        game_entity_t *ent = g_actors[0].ent;
        type->SetModel(ent);
        const std::string n = std::to_string(ent->s.number);

        Type("ai " + n + " fovcosine 0.375");
        RunServerFrame();
        EXPECT_FLOAT_EQ(0.375f, g_actors[0].sight.fovcosine);

        TestDebug_ClearLines();
        RunServerFrame();
        EXPECT_EQ(0, TestDebug_LineCount()) << "g_entinfo off";
        Type("set sv_cheats 1");
        Type("set g_entinfo 4");
        RunServerFrame();
        EXPECT_GT(TestDebug_LineCount(), 0) << "the goal marker";
        const int thinkTime = ent->thinkTime;
        RunServerFrame();
        EXPECT_GT(ent->thinkTime, thinkTime) << "the server runs on";
    });
}

} // namespace
