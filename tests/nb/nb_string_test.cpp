/*
 * Checks that bdStrlcpy ends its copy within the given size, counting the terminator, and returns
 * the full source length even when it cuts: "abcdef" with size 4 leaves "abc" and returns 6.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "nb/nb_string.h"

TEST(nbStringTest, StrlcpyCopiesWhatFitsAndReturnsTheSourceLength)
{
    struct Case {
        const char *source;
        uint32_t size;
        const char *copied;
    };
    const Case cases[] = {
        {"abc", 8, "abc"},
        {"abcdef", 4, "abc"},
        {"abc", 4, "abc"},
        {"abc", 1, ""},
        {"", 4, ""},
    };
    for (const Case &c : cases) {
        char destination[8];
        // Filled with 'x' so that a missing terminator can't be hidden by a zero already there.
        std::memset(destination, 'x', sizeof(destination));
        EXPECT_EQ(std::strlen(c.source), bdStrlcpy(destination, c.source, c.size)) << c.source << " " << c.size;
        EXPECT_STREQ(c.copied, destination) << c.source << " " << c.size;
    }
    // Size 0 leaves no room even for a terminator, so nothing may be written.
    char untouched[2] = {'x', 'y'};
    EXPECT_EQ(3u, bdStrlcpy(untouched, "abc", 0));
    EXPECT_EQ('x', untouched[0]);
    EXPECT_EQ(3u, bdStrlcpy(nullptr, "abc", 5));
}
