// End to end on the server thread with the sample map and the game's compiled scripts: the
// running level is written into a migration image (its config strings, entities, spawn system,
// glass and path nodes as they stand), "map mp_room 0 1" starts the next level from it, the game
// type's "CodeCallback_HostMigration" runs once and the match goes on; an image with a wrong
// CRC-32 gets its drop and the server starts the map again cleanly.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_save_image.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "qcommon/net_oob.h"
#include "server/sv_thread_test_support.h"
#include "support/combat_game_scripts.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/save_image_writer.h"

namespace {

const int FRAMES = 5;

// The image the old host would have written of the level as it runs now.
SaveImageWriter RunningLevelImage()
{
    std::vector<std::pair<int, std::string>> configStrings;
    for (int index = 0; index < MAX_CONFIGSTRINGS; ++index) {
        char text[SAVE_CONFIGSTRING_MAX_LEN];
        SV_GetConfigstring(index, text, sizeof(text));
        if (text[0])
            configStrings.emplace_back(index, text);
    }
    SaveImageWriter writer(level.maxclients, configStrings);
    std::vector<const game_entity_t *> entities;
    for (int i = 0; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse)
            entities.push_back(&g_entities[i]);
    }
    writer.SetHistory(SaveImageWriter::HISTORY_LEVEL, writer.LevelValues(level.num_entities));
    writer.SetHistory(SaveImageWriter::HISTORY_ENTITIES, SaveImageWriter::Entities(entities));
    writer.SetHistory(SaveImageWriter::HISTORY_ACTORS, SaveImageWriter::Actors(level.actors));
    writer.SetHistory(SaveImageWriter::HISTORY_SENTIENTS, SaveImageWriter::Sentients(level.sentients));
    return writer;
}

// The map command as the console runs it on the main thread: a drop unwinds to the frame's
// recovery point, whose clean-up ends the server and the game. The drop's text, "" when none.
std::string RunMapCommand(const char *line)
{
    std::string error;
    if (!Com_RunWithRecovery([line] {
            Cmd_ExecuteLineNoItem(0, 0, line);
            Cbuf_Execute(0, 0);
        })) {
        error = Com_GetErrorMessage();
        EXPECT_EQ(ERR_DROP, Com_GetErrorCode());
        Com_ErrorCleanup();
    }
    return error;
}

const game_entity_t *Crate()
{
    for (int i = 0; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].classname == scr_const.script_brushmodel)
            return &g_entities[i];
    }
    return nullptr;
}

int LevelInt(const char *name)
{
    const VariableValue value = CombatGameScripts_LevelField(name);
    return value.type == VAR_INTEGER ? value.u.intValue : -1;
}

TEST(MigrationEndToEnd, AMigratedStartRunsTheHostMigrationCallbackOnceAndTheMatchGoesOn)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        RunServerFrame();
        EXPECT_EQ(-1, LevelInt("hostmigrations"));

        // The crate as the game type's start left it.
        const game_entity_t *crate = Crate();
        ASSERT_NE(nullptr, crate);
        ASSERT_EQ(40, crate->health);
        const int crateNumber = crate->s.number;

        SaveImageWriter writer = RunningLevelImage();
        writer.Finish();
        writer.Install();
        EnginePrintCapture prints;
        ASSERT_EQ("", RunMapCommand("map mp_room 0 1"));
        EXPECT_TRUE(prints.Saw("Save data is aligned at : 110\n"));
        EXPECT_EQ(SS_GAME, sv.state);
        EXPECT_EQ(0, level.initializing);
        EXPECT_EQ(1, LevelInt("hostmigrations"));
        // The saved crate, not a fresh one of the map's.
        crate = Crate();
        ASSERT_NE(nullptr, crate);
        EXPECT_EQ(crateNumber, crate->s.number);
        EXPECT_EQ(40, crate->health);
        EXPECT_STREQ("FIXTURE", SL_ConvertToString(crate->targetname));

        const int start = level.time;
        for (int frame = 0; frame < FRAMES; ++frame)
            RunServerFrame();
        EXPECT_EQ(start + FRAMES * SV_FRAME_MSEC, level.time);
        EXPECT_EQ(1, LevelInt("hostmigrations"));
    });
}

TEST(MigrationEndToEnd, AnImageWithAWrongChecksumIsDroppedAndTheMapStartsAgainCleanly)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        RunServerFrame();

        SaveImageWriter writer = RunningLevelImage();
        writer.Finish();
        writer.header.checksum ^= 1;
        writer.Install();
        const std::string error = RunMapCommand("map mp_room 0 1");
        EXPECT_EQ(0u, error.find("\x15G_PreLoadGame: savegame has wrong checksum (")) << error;
        EXPECT_NE(SS_GAME, sv.state);

        Migration_ClearBuffer();
        ASSERT_EQ("", RunMapCommand("map mp_room"));
        EXPECT_EQ(SS_GAME, sv.state);
        EXPECT_EQ(-1, LevelInt("hostmigrations"));
        const int start = level.time;
        for (int frame = 0; frame < FRAMES; ++frame)
            RunServerFrame();
        EXPECT_EQ(start + FRAMES * SV_FRAME_MSEC, level.time);
    });
}

} // namespace
