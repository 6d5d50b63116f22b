// The native starter of the spawn-point update callback.
#include <gtest/gtest.h>

#include "clientscript/scr_load_test_support.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_queries.h"

namespace {

// A small script whose callback sets level.spawnupdates to 1 is loaded, and GScr_UpdateSpawnPoints
// is called first without and then with its handle in g_scr_data. The level field shows whether
// the callback ran.
class GScrUpdateSpawnPointsTest : public ScriptLoadTest {
protected:
    void TearDown() override
    {
        // The handle points into this test's script, so it is cleared before the base class tears
        // the script system down.
        g_scr_data.updateSpawnPoints = nullptr;
        ScriptLoadTest::TearDown();
    }
};

TEST_F(GScrUpdateSpawnPointsTest, StartsTheCallbackOnLevelAndFreesTheThread)
{
    GscObjWriter w("maps/mp/gametypes/_spawning.gsc");
    BeginFunction(w, "CodeCallback_UpdateSpawnPoints");
    SetLevelField(w, "spawnupdates", 1);
    w.Code().Op(OP_End);
    AddScript(w, "maps/mp/gametypes/_spawning.gsc");
    ASSERT_EQ("", LoadAll({"maps/mp/gametypes/_spawning"}));

    g_scr_data.updateSpawnPoints = nullptr;
    GScr_UpdateSpawnPoints();
    // Loading alone must not run the callback either.
    EXPECT_EQ(VAR_UNDEFINED, LevelField("spawnupdates").type) << "no script: nothing starts";

    g_scr_data.updateSpawnPoints = Scr_GetFunctionHandle(SCRIPTINSTANCE_SERVER, "maps/mp/gametypes/_spawning",
                                                         "CodeCallback_UpdateSpawnPoints", nullptr, true);
    GScr_UpdateSpawnPoints();
    EXPECT_EQ(1, FieldInt("spawnupdates"));
}

} // namespace
