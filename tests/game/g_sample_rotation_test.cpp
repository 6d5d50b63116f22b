// The sample game type's map rotation at a round's end, on the server thread with the sample map
// and the second sample map's BSP file in the game folder: the next "map" of the rotation (the
// whole sv_mapRotation once sv_mapRotationCurrent is empty) is queued as a map command and what
// follows it is kept in sv_mapRotationCurrent; a rotation that names no map that exists restarts
// the map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientscript/scr_linker.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_local.h"
#include "game/g_scr_levelflow.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "server/sv_thread_test_support.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/sample_game_scripts.h"
#include "support/sample_map.h"

namespace {

struct RotationCase {
    const char *rotation;
    const char *current;
    const char *queued;       // the command the level exit queues
    const char *currentAfter; // sv_mapRotationCurrent after it
};

const RotationCase kCases[] = {
    // A fresh rotation starts from its first map; the rest is kept.
    {"gametype dm map mp_yard gametype dm map mp_room", "", "map mp_yard\n", "gametype dm map mp_room"},
    // What is left of it goes on; taking its last map leaves it empty.
    {"gametype dm map mp_yard gametype dm map mp_room", "gametype dm map mp_room", "map mp_room\n", ""},
    // Maps alone, and more blanks between the words.
    {"map  mp_yard   map mp_room", "", "map mp_yard\n", "map mp_room"},
    // A game type this server does not know leaves g_gametype alone; the map still changes.
    {"gametype nosuchtype map mp_yard", "", "map mp_yard\n", ""},
    // A map without its BSP file, a rotation with no map and an empty one restart the map.
    {"gametype dm map mp_nowhere map mp_yard", "", "fast_restart\n", "map mp_yard"},
    {"gametype dm", "", "fast_restart\n", ""},
    {"", "", "fast_restart\n", ""},
};

std::string QueuedText()
{
    const CmdText &text = cmd_textArray[0];
    return std::string(reinterpret_cast<const char *>(text.data), static_cast<size_t>(text.cmdsize));
}

TEST(SampleRotation, TheRoundEndTakesTheNextMapOfTheRotation)
{
    InChild([] {
        for (const GameScriptFile &file : SampleGameScripts_GameType())
            GameScriptTree_Override(file);
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto &[name, text] : SampleGame_WeaponFiles())
            files.emplace_back("main_shared/weapons/mp/" + name, text);
        const std::vector<uint8_t> yard = SampleMap_Build("", nullptr, kSampleYardName);
        files.emplace_back(kSampleYardPath, std::string(yard.begin(), yard.end()));
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, SampleMap_Build(), files, [] { EngineEnv_SetInt("scr_bots", 0); });
        RunServerFrame();
        const char *rotate = Scr_GetFunctionHandle(SCRIPTINSTANCE_SERVER, "maps/mp/gametypes/dm", "rotatemap", nullptr,
                                                   true);
        ASSERT_NE(rotate, nullptr);
        const dvar_t *gametype = Dvar_FindByName("g_gametype");
        ASSERT_NE(gametype, nullptr);
        const std::string gametypeBefore = Dvar_DisplayableLatchedValue(gametype);
        for (const RotationCase &c : kCases) {
            SCOPED_TRACE(std::string("rotation \"") + c.rotation + "\", current \"" + c.current + "\"");
            Dvar_SetFromStringByName("sv_mapRotation", c.rotation);
            Dvar_SetFromStringByName("sv_mapRotationCurrent", c.current);
            level.exitLevel = EXIT_LEVEL_NONE;
            Cbuf_Init();
            Scr_FreeThread(SCRIPTINSTANCE_SERVER, Scr_ExecThread(SCRIPTINSTANCE_SERVER, rotate, 0));
            EXPECT_EQ(QueuedText(), c.queued);
            EXPECT_STREQ(Dvar_GetString(Dvar_FindByName("sv_mapRotationCurrent")), c.currentAfter);
            // This folder lists only the game type it runs, so no case changes it.
            EXPECT_EQ(Dvar_DisplayableLatchedValue(gametype), gametypeBefore);
        }
        Cbuf_Init();
    });
}

} // namespace
