// End to end on the server thread with the sample map: the statistics start-up reads the sample
// content's milestone and rank tables, and a level script's stat methods on a bot answer from
// them: rank XP moves the bot into the rank whose band holds it, and the global challenges it
// reaches in three of the four tables pay their rewards and count in "challenges".
#include <gtest/gtest.h>

#include <string>

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "ddl/ddl_runtime.h"
#include "ddl/livestats_storage.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "server/sv_thread_test_support.h"
#include "support/ddl_builder.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/gsc_function_writer.h"
#include "support/sample_game_scripts.h"
#include "support/sample_map.h"
#include "support/sample_zones.h"
#include "support/scr_gscobj_writer.h"

namespace {

using Expr = GscFunction::Expr;

constexpr char kGo[] = "e2e_stats_go";
constexpr int kFrames = 100;

// The sample tables as CSV files of the loose road.
std::vector<std::pair<std::string, std::string>> StatsTableFiles()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const SampleStatsTable &table : SampleZones_StatsTables()) {
        std::string csv;
        for (const std::vector<std::string> &row : table.rows) {
            for (size_t i = 0; i < row.size(); ++i)
                csv += (i ? "," : "") + row[i];
            csv += "\n";
        }
        files.emplace_back("main_shared/" + table.name, csv);
    }
    return files;
}

Expr PlayerStat(GscFunction &f, Expr player, const char *stat, const char *member = "statValue")
{
    return f.Method(player, "getdstat", {f.Str("PlayerStatsList"), f.Str(stat), f.Str(member)});
}

// main(): a bot joins; once the test has given it its stats (the dvar kGo), 600 rank XP, 3 kills
// and 50 score, and the stats it then holds in level fields.
GameScriptFile LevelScript()
{
    return SampleGameScripts_LevelThread("statsprobe", [](GscObjWriter &w) {
        GscFunction f(w, "statsprobe", {}, {"bot"});
        f.Wait(f.Float(0.05f));
        f.SetLocal("bot", f.Call("addtestclient"));
        f.While(f.Binary(OP_NotEqual, f.DvarInt(kGo), f.Int(1)), [&] { f.Wait(f.Float(0.05f)); });
        const Expr bot = f.Local("bot");
        f.Do(f.Method(bot, "addrankxpvalue", {f.Str("kill"), f.Str("600")}));
        f.SetLevel("e2e_firstrank", PlayerStat(f, bot, "RANK"));
        f.Do(f.Method(bot, "addplayerstat", {f.Str("kills"), f.Int(3)}));
        f.Do(f.Method(bot, "addplayerstat", {f.Str("SCORE"), f.Int(50)}));
        for (const char *stat : {"RANK", "RANKXP", "MINXP", "MAXXP", "challenges"})
            f.SetLevel(std::string("e2e_") + stat, PlayerStat(f, bot, stat));
        f.SetLevel("e2e_killcounter", PlayerStat(f, bot, "kills", "challengeValue"));
        f.SetLevel("e2e_done", f.Int(1));
        f.End();
    });
}

// An integer field of level; -1 when it holds none.
int LevelInt(const std::string &field)
{
    const unsigned int id = FindVariable(SCRIPTINSTANCE_SERVER, gScrVarPub[SCRIPTINSTANCE_SERVER].levelId,
                                         Scr_GetCanonicalStringIndex(field.c_str(), true));
    VariableValue value = Scr_EvalVariable(SCRIPTINSTANCE_SERVER, id);
    const int result = value.type == VAR_INTEGER ? value.u.intValue : -1;
    Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, &value);
    return result;
}

server_client_t *Bot()
{
    for (int i = 0; i < svs.clientCount; ++i) {
        if (svs.clients[i].bIsTestClient && svs.clients[i].header.state == CS_ACTIVE)
            return &svs.clients[i];
    }
    return nullptr;
}

TEST(StatsTablesEndToEnd, TheStatMethodsOfALevelScriptAnswerFromTheTablesTheStartUpRead)
{
    InChild([] {
        GameScriptTree_Override(LevelScript());
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, SampleMap_Build(), StatsTableFiles(), [] {
            StatsDdlTest_Install();
            LiveStats_Init();
        });
        // Stats are recorded in a public online game.
        Com_SessionMode_SetOnlineGame(true);
        server_client_t *bot = nullptr;
        for (int frame = 0; frame < kFrames && !bot; ++frame) {
            RunServerFrame();
            bot = Bot();
        }
        ASSERT_NE(bot, nullptr);
        // The bot's stats as an upload of fresh stats leaves them.
        DDL_InitBuffer(bot->statsBuffer, SV_STATS_BUFFER_SIZE, StatsDdlTest_Install());
        bot->statsBufferChecked = 0;
        EngineEnv_SetInt(kGo, 1);
        for (int frame = 0; frame < kFrames && LevelInt("e2e_done") != 1; ++frame)
            RunServerFrame();
        ASSERT_EQ(LevelInt("e2e_done"), 1);

        // 600 XP lies in rank 1's band (500-1000).
        EXPECT_EQ(LevelInt("e2e_firstrank"), 1);
        // Then 200 XP for 3 kills (table 1), 300 for 50 score (table 2), and with those two
        // challenges 250 for "challenges" reaching 2 (table 3): 1350 XP, rank 2 (1000-2000).
        EXPECT_EQ(LevelInt("e2e_killcounter"), 3);
        EXPECT_EQ(LevelInt("e2e_RANKXP"), 1350);
        EXPECT_EQ(LevelInt("e2e_RANK"), 2);
        EXPECT_EQ(LevelInt("e2e_MINXP"), 1000);
        EXPECT_EQ(LevelInt("e2e_MAXXP"), 2000);
        EXPECT_EQ(LevelInt("e2e_challenges"), 3);
        Com_SessionMode_SetOnlineGame(false);
    });
}

} // namespace
