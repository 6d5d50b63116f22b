#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "universal/memory_test_support.h"
#include "universal/memtrack.h"
#include "universal/static_registrations.h"

namespace {

TEST(StaticRegistrations, StartupBuffersAppearOnceInTheReportWithAnEmptyLabel)
{
    StaticRegistrations_Run(); // already ran before main: registers nothing twice
    MemoryPrintCapture prints;
    track_PrintInfo();
    const std::string report = prints.Stop();
    char line[256];
    snprintf(line, sizeof(line), "%-18s, %-10s, %7i, %7i, %-26s, %s\n", "misc", "static ", 512, 0, "g_largeLocalBuf", "");
    const size_t at = report.find(line);
    EXPECT_NE(at, std::string::npos) << report;
    EXPECT_EQ(report.find("g_largeLocalBuf", at + strlen(line)), std::string::npos);
    EXPECT_LT(report.find("g_largeLocalBuf"), at + strlen(line));
}

// Rows of the start-up routines carry the empty label, those of module routines the module's.
TEST(StaticRegistrations, BuffersAreRegisteredOnceWithTheirSizeCategoryAndLabel)
{
    const struct {
        const char *name;
        int size; // 0: size not checked here
        int type;
        const char *label;
    } expected[] = {
        {"g_largeLocalBuf", 524288, TRACK_MISC, ""},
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
        {"g_stackTrace", 8192, TRACK_DEBUG, "common"},
    };
    for (const auto &e : expected) {
        const mem_track_t *found = nullptr;
        int count = 0;
        for (int i = 0; i < g_staticsMemTrackCount; ++i) {
            if (!strcmp(g_staticsMemTrack[i].name, e.name)) {
                found = &g_staticsMemTrack[i];
                ++count;
            }
        }
        ASSERT_NE(found, nullptr) << e.name;
        EXPECT_EQ(count, 1) << e.name;
        if (e.size) {
            EXPECT_EQ(found->size[TRACK_LOCATION_MRAM], e.size) << e.name;
        }
        EXPECT_GT(found->size[TRACK_LOCATION_MRAM], 0) << e.name;
        EXPECT_EQ(found->type, e.type) << e.name;
        EXPECT_EQ(found->usage, TRACK_USAGE_STATIC) << e.name;
        EXPECT_STREQ(found->filename, e.label) << e.name;
    }
}

TEST(StaticRegistrations, InterfaceNameHashIgnoresCase)
{
    EXPECT_EQ(StaticRegistrations_HashName(nullptr), 0);
    EXPECT_EQ(StaticRegistrations_HashName(""), 5381);
    EXPECT_EQ(StaticRegistrations_HashName("a"), 5381 * 33 + 'a');
    EXPECT_EQ(StaticRegistrations_HashName("UIBlur"), StaticRegistrations_HashName("uiblur"));
    EXPECT_EQ(g_hashUIBlur, StaticRegistrations_HashName("UIBLUR"));
    EXPECT_EQ(g_hashMenuToastPopup, StaticRegistrations_HashName("Menu_Toast_Popup"));
    EXPECT_EQ(g_hashSubtitles, StaticRegistrations_HashName("subtitles"));
    EXPECT_EQ(g_hashCinematicSubtitles, StaticRegistrations_HashName("CinematicSubtitles"));
    EXPECT_NE(g_hashSubtitles, g_hashCinematicSubtitles);
}

TEST(StaticRegistrations, FileshareCategoriesAreFilled)
{
    const struct {
        const char *name;
        int id;
    } expected[] = {{"film", 1}, {"clip", 2}, {"screenshot", 3}, {"customgame", 5}, {"emblem", 6}, {"ingamestore", 100}};
    for (int i = 0; i < FILESHARE_CATEGORY_COUNT; ++i) {
        EXPECT_STREQ(g_fileshareCategories[i].name, expected[i].name);
        EXPECT_EQ(g_fileshareCategories[i].id, expected[i].id);
    }
}

} // namespace
