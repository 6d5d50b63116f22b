/*
 * Pins the build's names and numbers to fixed text, and checks that the version string is put
 * together from the same values the single getters return.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "qcommon/com_buildinfo.h"

TEST(ComBuildInfo, VersionStringJoinsTheBuildNumbers)
{
    // The machine name is taken from its getter, so no fixed value is expected for it; the time is
    // also pinned separately below.
    const std::string expected = std::string("1.0.32 CL(1511408) ") + Com_GetBuildMachine() + " " + Com_GetBuildTime();
    EXPECT_EQ(expected, Com_GetVersionString());
    EXPECT_STREQ("Mon Mar 11 16:14:37 2013", Com_GetBuildTime());
    EXPECT_EQ(32, Com_GetBuildNumber());
    EXPECT_EQ(1511408, Com_GetChangelist());
}

TEST(ComBuildInfo, NamesOfTheBuild)
{
    EXPECT_STREQ("Varnholt Multiplayer - Release", Com_GetProductName());
    EXPECT_STREQ("Varnholt\xAE Multiplayer - Release", Com_GetProductWindowTitle());
    EXPECT_STREQ("VRN_Q7_R MP", Com_GetBuildName());
    EXPECT_STREQ("VRN_Q7", Com_GetGameName());
    EXPECT_STREQ("Release", Com_GetConfigurationName());
    EXPECT_STREQ("Multiplayer", Com_GetModeName());
    EXPECT_STREQ("unknown", Com_GetBuildInfoName());
    EXPECT_EQ(0, Com_GetBuildInfoVersion());
}
