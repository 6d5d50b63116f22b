// End to end: the server started on the loose-file road, in developer mode, sets up its
// weapons when the game starts on the sample map: the default weapon from the game folder's
// weapon file, then the weapon table (empty without the unlockable item table of fast files).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

TEST(WeaponLoadEndToEnd, MapStartRegistersTheDefaultWeaponThenLoadsTheWeaponTable)
{
    TempFolder folder("vrn_weapon_e2e");
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    std::vector<std::string> args = LooseRoadArguments();
    args.insert(args.begin() + 1, {"+set", "developer", "1"});
    args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
    ServerProcess server(VRN_SERVER_EXE, args, folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("Game: G_SetupWeaponDef", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    const size_t setup = server.Output().find("Game: G_SetupWeaponDef");
    ASSERT_TRUE(server.WaitFor("BG_LoadWeaponTable: Loaded 0 weapons from table\n", E2E_STEP_TIMEOUT_MS, setup))
        << server.Output();

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    const std::string &out = server.Output();
    EXPECT_EQ(std::string::npos, out.find("Could not find default weapon")) << out;
    EXPECT_EQ(std::string::npos, out.find("ASSERTION FAILURE")) << out;
}

} // namespace
