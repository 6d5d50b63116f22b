// The client game's share of the start-up memory tracking: the grouped routine registers the
// records of the client-game modules, each under its own name.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "cgame/cg_main.h"
#include "universal/memtrack.h"

namespace {

// Checks the start-up memory registration by calling a registering routine and reading the rows it
// appended to the global tracking table. Both tests note the table's count first, copy the new
// rows into a container of their own, and then set the count back, so the table looks untouched to
// whatever runs next.
TEST(CgMemoryTrackingTest, TheClientGameRoutineRegistersTheModulesRecords)
{
    const int before = g_staticsMemTrackCount;
    TRACK_cgame();
    std::map<std::string, std::string> modules;
    // Only rows from the old count onwards belong to this call. A row without a module name is
    // stored as an empty string, because a std::string must not be built from a null pointer.
    for (int i = before; i < g_staticsMemTrackCount; ++i)
        modules[g_staticsMemTrack[i].name] = g_staticsMemTrack[i].filename ? g_staticsMemTrack[i].filename : "";
    g_staticsMemTrackCount = before;
    const std::pair<const char *, const char *> rows[] = {
        {"s_centerPrint", "cg_draw"},        {"s_screenBlur", "cg_draw"},
        {"overheadFade", "cg_draw_names"},
        {"actorOverheadFade", "cg_draw_names"}, {"atGlobArray", "aim_target"},
        {"aaGlobArray", "aim_assist"},       {"aaInputGraph", "aim_assist"},
        {"cg_pmove", "cg_predict"},          {"cgEntCollWorld", "CG_CollWorld"},
        {"s_cameraShakeSet", "cg_camerashake"}, {"clientViewParamsArray", "cg_view"},
        {"s_testEffect", "cg_view"},
        {"cg_localEntities", "cg_localents"},
        {"s_compassActors", "cg_compassfriendlies"}, {"s_compassObituary", "cg_compassfriendlies"},
        {"s_bodyPieces", "cg_players"},      {"g_cgPieceArrayBuffer", "destructible"},
        {"cg_destructibles", "destructible"}, {"cg_bgsAnim", "cg_main"},
        {"cg_weaponsArray", "cg_main"},      {"cg_attachmentsArray", "cg_main"},
        {"cg_viewModelArray", "cg_main"},
    };
    for (const auto &[name, module] : rows) {
        // Stops at a missing name before modules[name] below would insert an empty entry for it.
        ASSERT_EQ(1u, modules.count(name)) << name;
        EXPECT_EQ(modules[name], module) << name;
    }
}

TEST(CgMemoryTrackingTest, TheLocalClientRecordsAndTheClientsClientFieldsAreRegisteredWhenTheyExist)
{
    // The records must exist before the registration, which is what this test depends on. They are
    // freed only after the count is set back, so no counted row refers to a freed record.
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
