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
