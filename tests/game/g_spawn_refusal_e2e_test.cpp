// End to end on the server thread: a sample map whose extra entity text holds what its classes
// cannot take (a vector that is not finite, a turret of a weapon that is no turret, a script model
// with a brush model's number) drops the map with the error naming it, or frees the entity; the
// server goes on, and "map mp_room" of the sample map then starts normally and runs its frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clientscript/scr_variable.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "server/server.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/sample_map.h"

namespace {

// The collision map of a map still loaded would be kept by the next "map" of the same name.
std::string LoadMap(FilesTestFileSystem &fs, const std::string &extraEntities)
{
    const std::vector<uint8_t> map = SampleMap_Build(extraEntities);
    fs.Write(kSampleMapPath, std::string(map.begin(), map.end()));
    RunMapCommand("killserver");
    return RunMapCommand("map mp_room");
}

bool HasCrate()
{
    for (int i = 0; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].classname == scr_const.script_brushmodel)
            return true;
    }
    return false;
}

TEST(SpawnRefusalEndToEnd, AnEntityItsClassCannotTakeDropsItsMapAndTheNextMapStartsNormally)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        ASSERT_EQ(SS_GAME, sv.state);
        const struct {
            const char *entities;
            const char *error;
        } cases[] = {
            {"{ \"classname\" \"script_origin\" \"origin\" \"nan 0 0\" }",
             "\x15origin \"nan 0 0\" of script_origin is not finite"},
            {"{ \"classname\" \"misc_turret\" \"weaponinfo\" \"defaultweapon_mp\" }",
             "\x15" "Could not load turret 'defaultweapon_mp'"},
            {"{ \"classname\" \"script_model\" \"model\" \"*1\" }", ""},
        };
        for (const auto &c : cases) {
            EXPECT_EQ(c.error, LoadMap(fs, c.entities)) << c.entities;
            EXPECT_EQ(nullptr, gScrVarPub[SCRIPTINSTANCE_SERVER].error_message) << c.entities;
            if (!*c.error) {
                EXPECT_EQ(SS_GAME, sv.state) << "a freed entity leaves the map running";
                RunServerFrame();
            }
            ASSERT_EQ("", LoadMap(fs, "")) << c.entities;
            ASSERT_EQ(SS_GAME, sv.state);
            EXPECT_TRUE(HasCrate());
            RunServerFrame();
            RunServerFrame();
            EXPECT_EQ(SS_GAME, sv.state);
        }
        // An error text as long as the message buffer itself goes through the shutdown it causes.
        const std::string longName(1000, 'x');
        const std::string error =
            LoadMap(fs, "{ \"classname\" \"misc_turret\" \"weaponinfo\" \"" + longName + "\" }");
        EXPECT_EQ(0u, error.rfind("\x15" "Could not load turret 'xxxx", 0)) << error.substr(0, 80);
        ASSERT_EQ("", LoadMap(fs, ""));
        EXPECT_EQ(SS_GAME, sv.state);
    });
}

} // namespace
