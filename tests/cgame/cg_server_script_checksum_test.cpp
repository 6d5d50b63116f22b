// A client of a remote server loads the server's scripts for their checksums at each map: each
// load ends everything it opened, so the next map's load can begin.
#include <gtest/gtest.h>

#include <cstdint>

#include "cgame/cg_scripts.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_opcodes.h"
#include "qcommon/com_sessionmode.h"
#include "support/cg_harness.h"
#include "support/child_process.h"
#include "support/engine_test_env.h"
#include "support/game_script_tree.h"
#include "support/map_entity_text.h"
#include "support/scr_gscobj_writer.h"

namespace {

TEST(CgServerScriptChecksums, EachMapsLoadEndsWhatItOpened)
{
    InChild([] {
        CgHarness harness{CgHarness::Options{.localServer = false, .loadScripts = false}};
        if (!gScrVarPub[SCRIPTINSTANCE_SERVER].bInited) {
            Scr_InitVariables(SCRIPTINSTANCE_SERVER);
            Scr_Init(SCRIPTINSTANCE_SERVER);
        }
        for (const char *map : {"mp_room", "mp_yard"}) {
            int32_t sums[2] = {};
            CG_LoadServerScriptsForChecksum(map, "dm", sums);
            EXPECT_FALSE(Scr_IsAnimTreeLoading(SCRIPTINSTANCE_SERVER)) << map;
        }
    });
}

// In a zombies session the map's actor types bring their server scripts into the compile; a
// type whose name would leave the script folder is not looked for.
TEST(CgServerScriptChecksums, AZombiesMapsActorTypesLoadTheirServerScripts)
{
    InChild([] {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        CgHarness harness{CgHarness::Options{.localServer = true, .loadScripts = false}};
        EngineEnv_SetBool("g_loadScripts", true);
        GscObjWriter w("aitype/zm_walker.gsc");
        w.Export("main");
        w.Code().Op(OP_CheckParams);
        w.Code().Op(OP_End);
        // Every file of the compile, empty but for the actor type's.
        std::vector<GameScriptFile> files = {{"aitype/zm_walker.gsc", w.Build()}};
        std::vector<std::string> names = {"codescripts/delete", "codescripts/struct", "maps/mp/gametypes/_spawning",
                                          "maps/mp/gametypes/dm", "maps/mp/mp_room"};
        for (const char *anim : {"combat", "death", "init", "pain", "move", "stop", "flashed", "jump", "turn"}) {
            names.push_back(std::string("maps/mp/animscripts/zm_") + anim);
            names.push_back(std::string("maps/mp/animscripts/zm_dog_") + anim);
        }
        for (const std::string &name : names)
            files.push_back({name + ".gsc", GscObjWriter(name + ".gsc").Build()});
        GameScriptTree_RegisterFiles(files, "gamescripts", false);
        MapEntityText ents("{\n\"classname\" \"actor_zm_walker\"\n}\n{\n\"classname\" \"actor_..\\up\"\n}\n");
        if (!gScrVarPub[SCRIPTINSTANCE_SERVER].bInited) {
            Scr_InitVariables(SCRIPTINSTANCE_SERVER);
            Scr_Init(SCRIPTINSTANCE_SERVER);
        }
        int32_t sums[2] = {};
        // A load of the unsafe name would have dropped for the missing script.
        CG_LoadServerScriptsForChecksum("mp_room", "dm", sums);
        EXPECT_NE(Scr_FindLoadedScriptBuffer(SCRIPTINSTANCE_SERVER, "aitype/zm_walker"), nullptr);
    });
}

} // namespace
