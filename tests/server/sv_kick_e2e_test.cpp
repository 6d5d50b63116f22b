// End to end on the run command's road: every kicking and banning command of the operator's
// table, by slot number or by name, takes its bot off the server at once (the next "status" no
// longer lists it); the game type leaves the kicked bots out for the rest of the round and brings
// them back with the next one.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

constexpr int kBots = 8;

struct Kick {
    const char *command;
    bool byName;
    const char *after;
};

// The commands of the table, each followed by the slot number or the bot's name (and any words
// after it).
const Kick kKicks[] = {
    {"clientkick", false, ""},
    {"kick", true, ""},
    {"onlykick", true, ""},
    {"clientkick_for_reason", false, " EXE_PLAYERKICKED"},
    {"tempBanUser", true, ""},
    {"tempBanClient", false, ""},
    {"banUser", true, ""},
    {"banClient", false, ""},
};

bool Lists(const StatusTable &table, const StatusRow &bot)
{
    return std::any_of(table.rows.begin(), table.rows.end(),
                       [&](const StatusRow &row) { return row.slot == bot.slot || row.name == bot.name; });
}

TEST(KickEndToEnd, EachKickingCommandTakesItsBotOffAndTheNextRoundBringsThemBack)
{
    TempFolder folder("vrn_kick_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    std::vector<std::string> args = QuietRunScriptArguments();
    args.push_back("+set scr_bots " + std::to_string(kBots));
    ServerProcess server(VRN_SERVER_EXE, args, folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    StatusTable status;
    ASSERT_TRUE(AwaitStatus(server, E2E_STARTUP_TIMEOUT_MS, &status, [](const StatusTable &table) {
        return static_cast<int>(table.rows.size()) == kBots;
    })) << server.Output();

    const std::vector<StatusRow> bots = status.rows;
    for (size_t i = 0; i < std::size(kKicks); ++i) {
        const Kick &kick = kKicks[i];
        const StatusRow &bot = bots[i];
        const std::string line = std::string(kick.command) + " " +
                                 (kick.byName ? bot.name : std::to_string(bot.slot)) + kick.after;
        ASSERT_TRUE(server.Type(line));
        ASSERT_TRUE(TypeStatus(server, &status)) << line;
        EXPECT_FALSE(Lists(status, bot)) << line << "\n" << server.Output();
        EXPECT_EQ(kBots - 1 - static_cast<int>(i), static_cast<int>(status.rows.size())) << line;
    }
    // The game type adds bots at a round's start only: the next round has them again.
    EXPECT_TRUE(status.rows.empty());
    ASSERT_TRUE(server.Type("fast_restart"));
    EXPECT_TRUE(AwaitStatus(server, E2E_STARTUP_TIMEOUT_MS, &status, [](const StatusTable &table) {
        return static_cast<int>(table.rows.size()) == kBots;
    })) << status.rows.size() << " rows";

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
}

} // namespace
