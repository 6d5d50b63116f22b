// End to end on the sample map's server: while the game start runs the game type's scripts the
// interpreter is loading, so for a developer a script error there ends the map start; once the
// start is over (or has failed) the flag is down again, and outside developer mode the error
// ends only its thread.
#include <gtest/gtest.h>

#include <string>

#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_vm.h"
#include "qcommon/dvar.h"
#include "server/sv_thread_test_support.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/gsc_function_writer.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"

namespace {

constexpr const char *kFailDvar = "scr_test_gametype_fails";

// The game type's main adds undefined to a number once the dvar is set.
GameScriptFile FailingGameType()
{
    const std::string name = "maps/mp/gametypes/tdm.gsc";
    GscObjWriter w(name);
    GscFunction f(w, "main");
    f.If(f.DvarInt(kFailDvar), [&] { f.Do(f.Binary(OP_Add, f.Undefined(), f.Int(1))); });
    f.End();
    return {name, w.Build()};
}

TEST(GameStartEndToEnd, ADevelopersScriptErrorWhileTheGameTypeStartsEndsTheMapStart)
{
    InChild([] {
        GameScriptTree_Override(FailingGameType());
        FilesTestFileSystem fs;
        StartServerWithMap(fs, SampleMap_Build());
        EXPECT_EQ(0, gScrVmGlob[SCRIPTINSTANCE_SERVER].loading);

        Scr_Settings(SCRIPTINSTANCE_SERVER, true, false, false);
        const dvar_t *fail = EngineEnv_SetInt(kFailDvar, 1);
        const std::string error = RunMapCommand("map mp_room");
        EXPECT_NE(std::string::npos, error.find("server script runtime error")) << error;
        EXPECT_EQ(0, gScrVmGlob[SCRIPTINSTANCE_SERVER].loading);

        // Outside developer mode the same error ends only its thread: the map starts.
        Scr_Settings(SCRIPTINSTANCE_SERVER, false, false, false);
        EXPECT_EQ("", RunMapCommand("map mp_room"));
        EngineEnv_SetDvar(fail, 0);
    });
}

} // namespace
