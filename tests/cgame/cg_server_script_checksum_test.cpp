// A client of a remote server loads the server's scripts for their checksums at each map: each
// load ends everything it opened, so the next map's load can begin.
#include <gtest/gtest.h>

#include <cstdint>

#include "cgame/cg_scripts.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "support/cg_harness.h"
#include "support/child_process.h"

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

} // namespace
