// The client game's share of the start-up memory tracking: the grouped routine registers the
// records of the client-game modules, each under its own name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cgame/cg_main.h"
#include "universal/memtrack.h"

namespace {

TEST(CgMemoryTrackingTest, TheClientGameRoutineRegistersTheModulesRecords)
{
    const int before = g_staticsMemTrackCount;
    TRACK_cgame();
    std::set<std::string> names;
    for (int i = before; i < g_staticsMemTrackCount; ++i)
        names.insert(g_staticsMemTrack[i].name);
    for (const char *name : {"s_centerPrint", "s_screenBlur", "overheadFade", "actorOverheadFade", "atGlobArray", "aaGlobArray",
                             "aaInputGraph"})
        EXPECT_EQ(1u, names.count(name)) << name;
    g_staticsMemTrackCount = before;
}

TEST(CgMemoryTrackingTest, TheLocalClientRecordsAndTheClientsClientFieldsAreRegisteredWhenTheyExist)
{
    CG_AllocLocalClientRecords();
    const int before = g_staticsMemTrackCount;
    CG_RegisterMemoryTracking();
    std::set<std::string> names;
    for (int i = before; i < g_staticsMemTrackCount; ++i)
        names.insert(g_staticsMemTrack[i].name);
    g_staticsMemTrackCount = before;
    CG_FreeLocalClientRecords();
    for (const char *name : {"cgArray", "cgsArray", "cg_entitiesArray", "cg_bgsClientFields"})
        EXPECT_EQ(1u, names.count(name)) << name;
}

} // namespace
