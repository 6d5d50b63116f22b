/*
 * Checks what the start-up registrations leave in global state: the table of static buffers, the
 * hashes of interface names and the fileshare categories. The registrations ran before main, so
 * the tests mostly just read their results; the first one runs them again to show that a repeat
 * adds nothing. The buffer table is looked at from two sides, through the printed report for one
 * buffer and by a direct scan of g_staticsMemTrack for a long list of them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bgame/bg_animscript.h"
#include "bgame/bg_state.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "universal/memory_test_support.h"
#include "universal/memtrack.h"
#include "universal/static_registrations.h"

namespace {

TEST(StaticRegistrations, StartupBuffersAppearOnceInTheReportWithAnEmptyLabel)
{
    StaticRegistrations_Run(); // already ran before main: registers nothing twice
    // Capturing starts after the repeated registration, so the text holds what the report prints.
    MemoryPrintCapture prints;
    track_PrintInfo();
    const std::string report = prints.Stop();
    char line[256];
    // Rebuilds the whole row, so the column widths must match those of the report. Sizes are
    // printed in kilobytes: 524288 bytes appear as 512. The newline straight after the last column
    // proves that the label is empty.
    snprintf(line, sizeof(line), "%-18s, %-10s, %7i, %7i, %-26s, %s\n", "misc", "static ", 512, 0, "g_largeLocalBuf", "");
    const size_t at = report.find(line);
    EXPECT_NE(at, std::string::npos) << report;
    // Searching on from the end of the row shows that the buffer has no second one.
    EXPECT_EQ(report.find("g_largeLocalBuf", at + strlen(line)), std::string::npos);
    EXPECT_LT(report.find("g_largeLocalBuf"), at + strlen(line));
}

// Rows of the start-up routines carry the empty label, those of module routines the module's.
TEST(StaticRegistrations, BuffersAreRegisteredOnceWithTheirSizeCategoryAndLabel)
{
    // Sizes given as numbers have to be changed here together with the buffer they describe; those
    // written with sizeof follow their type. A label names the module whose routine registered the
    // buffer.
    const struct {
        const char *name;
        int size; // 0: size not checked here
        int type;
        const char *label;
    } expected[] = {
        {"g_largeLocalBuf", 524288, TRACK_MISC, ""},
        {"gScrMemTreeDebugGlob", 131072, TRACK_DEBUG, ""},
        {"gScrStringDebugGlobBuff", 262152, TRACK_DEBUG, ""},
        {"gScrVarDebugPubBuff", 0, TRACK_DEBUG, ""},
        {"g_actors", 0, TRACK_AI, ""},
        {"g_bots", 0, TRACK_AI, ""},
        {"rumbleGlobArray", 0, TRACK_MISC, ""},
        {"g_WeaponVariantDefPool", 0, TRACK_NETWORK_ENTITY, ""},
        {"g_WeaponAttachmentUniquePool", 0, TRACK_NETWORK_ENTITY, ""},
        // The client fields live inside level_bgs and are counted once, in their own row.
        {"level_bgs", static_cast<int>(sizeof(level_bgs) - sizeof(level_bgs.clientFields)), TRACK_NETWORK_ENTITY, ""},
        {"level_bgsClientFields", static_cast<int>(sizeof(level_bgs.clientFields)), TRACK_NETWORK_ENTITY, ""},
        {"level_bgsAnim", static_cast<int>(sizeof(anim_data_t)), TRACK_NETWORK_ENTITY, ""},
        {"g_entities", static_cast<int>(sizeof(g_entities)), TRACK_NETWORK_ENTITY, ""},
        {"sv", 0, TRACK_NETWORK_ENTITY, ""},
        {"svs", 0, TRACK_NETWORK_ENTITY, ""},
        {"demo", 0, TRACK_NETWORK_ENTITY, ""},
        {"g_fileBuf", 524288, TRACK_MISC, ""},
        {"g_XModelPool", 0, TRACK_MISC, ""},
        {"g_MaterialPool", 530440, TRACK_MISC, ""},
        {"g_assetEntryPool", 606400, TRACK_MISC, ""},
        {"spawnSystem", 0, TRACK_MISC, ""},
        {"defineStrings", 0, TRACK_MISC, ""},
        {"s_vehicleFields", 0, TRACK_MISC, ""},
        {"objBuf", 253952, TRACK_ANIMATION, ""},
        {"g_sv_skel_memory", 262144, TRACK_ANIMATION, ""},
        {"g_xAnimInfo", 0, TRACK_ANIMATION, ""},
        {"s_rbWaypoints", 0, TRACK_RENDERER_GLOBALS, ""},
        {"scene", 0, TRACK_RENDERER_GLOBALS, ""},
        {"s_backEndData", 0, TRACK_RENDERER_GLOBALS, ""},
        {"smodelLightGlob", 0, TRACK_RENDERER_MODELS, ""},
        {"g_GfxImagePool", 0, TRACK_RENDERER_MISC, ""},
        {"g_pieceArrayBuffer", 0, TRACK_PHYSICS, ""},
        {"g_cgPieceArrayBuffer", 0, TRACK_PHYSICS, "destructible"},
        {"s_destructibles", 0, TRACK_PHYSICS, ""},
        {"s_loadedPackfiles", 0, TRACK_RSTREAM, ""},
        {"s_unlockableItemsShared", 0, TRACK_ONLINE, ""},
        {"s_challengeTableInfo", 0, TRACK_ONLINE, ""},
        {"s_scoreInfoTable", 0, TRACK_ONLINE, ""},
        {"s_unlockableItems", 0, TRACK_ONLINE, ""},
        {"s_streamFiles", 0, TRACK_MISC, ""},
        {"s_streamRequests", 0, TRACK_MISC, ""},
        {"s_streamPackCache", 0, TRACK_MISC, ""},
        {"s_packetQueueBlocks", 426296, TRACK_ONLINE, ""},
        {"eventQue", 6144, TRACK_MISC, ""},
        {"clientGameStates", 24, TRACK_CLIENT, ""},
        {"s_versionString", 128, TRACK_MISC, ""},
        {"g_socketPool", 600, TRACK_NETWORK_ENTITY, "win_net"},
        {"localIP", 64, TRACK_NETWORK_ENTITY, "win_net"},
        {"s_localXNAddr", 37, TRACK_NETWORK_ENTITY, "win_net"},
        {"s_liveAllocatorMem", 524288, TRACK_MISC, "common"},
        {"com_argv", 0, TRACK_MISC, "common"},
        {"com_errorMessage", 4096, TRACK_MISC, "common"},
        {"va_info", 69700, TRACK_MISC, "q_shared"},
        {"g_com_error", 1088, TRACK_MISC, "q_shared"},
        {"g_traceThreadInfo", 408, TRACK_MISC, "q_shared"},
        {"value1", 49152, TRACK_MISC, "q_shared"},
        {"bytedirs", 1944, TRACK_MISC, "com_math"},
        {"g_parse", 0, TRACK_MISC, "q_parse"},
        {"com_fileDataHashTable", 4096, TRACK_MISC, "com_memory"},
        {"g_stackTrace", 8192, TRACK_DEBUG, "common"},
    };
    for (const auto &e : expected) {
        const mem_track_t *found = nullptr;
        int count = 0;
        // Scans the whole table instead of stopping at the first hit, so that a buffer registered
        // twice shows up in the count.
        for (int i = 0; i < g_staticsMemTrackCount; ++i) {
            // Names are compared in full, because some begin with another, such as level_bgs and
            // level_bgsClientFields.
            if (!strcmp(g_staticsMemTrack[i].name, e.name)) {
                found = &g_staticsMemTrack[i];
                ++count;
            }
        }
        // Ends the test when a name is missing, since the checks below read through the pointer.
        ASSERT_NE(found, nullptr) << e.name;
        EXPECT_EQ(count, 1) << e.name;
        if (e.size) {
            EXPECT_EQ(found->size[TRACK_LOCATION_MRAM], e.size) << e.name;
        }
        // Also covers the rows whose exact size is not checked: a registered buffer must not have
        // size zero.
        EXPECT_GT(found->size[TRACK_LOCATION_MRAM], 0) << e.name;
        EXPECT_EQ(found->type, e.type) << e.name;
        EXPECT_EQ(found->usage, TRACK_USAGE_STATIC) << e.name;
        EXPECT_STREQ(found->filename, e.label) << e.name;
    }
}

TEST(StaticRegistrations, InterfaceNameHashIgnoresCase)
{
    EXPECT_EQ(StaticRegistrations_HashName(nullptr), 0);
    // 5381 is the starting value, so an empty name differs from a null one, which gives 0. Each
    // character multiplies the hash by 33 and is then added: "a" gives 177573 + 97 = 177670.
    EXPECT_EQ(StaticRegistrations_HashName(""), 5381);
    EXPECT_EQ(StaticRegistrations_HashName("a"), 5381 * 33 + 'a');
    EXPECT_EQ(StaticRegistrations_HashName("UIBlur"), StaticRegistrations_HashName("uiblur"));
    // The stored hashes are compared with names in varying case, since the lookup must not depend
    // on how a name is spelt.
    EXPECT_EQ(g_hashUIBlur, StaticRegistrations_HashName("UIBLUR"));
    EXPECT_EQ(g_hashMenuToastPopup, StaticRegistrations_HashName("Menu_Toast_Popup"));
    EXPECT_EQ(g_hashSubtitles, StaticRegistrations_HashName("subtitles"));
    EXPECT_EQ(g_hashCinematicSubtitles, StaticRegistrations_HashName("CinematicSubtitles"));
    // Two names with equal hashes could not be told apart.
    EXPECT_NE(g_hashSubtitles, g_hashCinematicSubtitles);
}

TEST(StaticRegistrations, FileshareCategoriesAreFilled)
{
    const struct {
        const char *name;
        int id;
    } expected[] = {{"film", 1}, {"clip", 2}, {"screenshot", 3}, {"customgame", 5}, {"emblem", 6}, {"ingamestore", 100}};
    // Compares by position, so the list above needs a row for each category in the same order. The
    // ids do not follow the position: index 3 has id 5 and index 5 has id 100.
    for (int i = 0; i < FILESHARE_CATEGORY_COUNT; ++i) {
        EXPECT_STREQ(g_fileshareCategories[i].name, expected[i].name);
        EXPECT_EQ(g_fileshareCategories[i].id, expected[i].id);
    }
}

} // namespace
