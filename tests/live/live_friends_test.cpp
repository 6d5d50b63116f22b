// The friend records of each controller's list: a known id gives its presence flags, id and
// name; anything else leaves the record as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "live/live_friends.h"

namespace {

class LiveFriendsTest : public ::testing::Test {
protected:
    void SetUp() override { LiveFriends_Clear(); }
    void TearDown() override { LiveFriends_Clear(); }
};

TEST_F(LiveFriendsTest, AKnownIdGivesItsFlagsAndNameAndNothingElseIsTouched)
{
    LiveFriendsList *list = LiveFriends_GetList(0);
    ASSERT_NE(nullptr, list);
    list->count = 2;
    list->xuids[0] = 11;
    list->presenceFlags[0] = 0x5;
    std::strcpy(list->names[0], "Ann");
    list->xuids[1] = 12;
    list->presenceFlags[1] = 0x1;
    // A name that fills its slot to the last byte.
    std::memset(list->names[1], 'b', LIVE_FRIEND_NAME_SIZE);
    // An id past the count is not in the list.
    list->xuids[2] = 13;

    struct Case {
        int controller;
        uint64_t xuid;
        bool found;
        uint32_t flags;
        std::string name;
    };
    const Case cases[] = {
        {0, 11, true, 0x5, "Ann"},
        {0, 12, true, 0x1, std::string(LIVE_FRIEND_NAME_SIZE - 1, 'b')},
        {0, 13, false, 0, ""},
        {0, 0, false, 0, ""},
        {-1, 11, false, 0, ""}, // no such controller
        {1 << 20, 11, false, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.controller) + " " + std::to_string(c.xuid));
        LiveFriendInfo info = {0xDEAD, 99, "before"};
        EXPECT_EQ(c.found, LiveFriends_GetInfo(c.controller, c.xuid, &info));
        EXPECT_EQ(c.found, LiveFriends_FindFriend(c.controller, c.xuid));
        if (c.found) {
            EXPECT_EQ(c.flags, info.presenceFlags);
            EXPECT_EQ(c.xuid, info.xuid);
            EXPECT_EQ(c.name, info.name);
        } else {
            EXPECT_EQ(0xDEADu, info.presenceFlags);
            EXPECT_EQ(99u, info.xuid);
            EXPECT_STREQ("before", info.name);
        }
    }

    // A count beyond the list's size reads only the list.
    list->count = 1 << 30;
    LiveFriendInfo info = {};
    EXPECT_TRUE(LiveFriends_GetInfo(0, 13, &info));
    EXPECT_FALSE(LiveFriends_GetInfo(0, 14, &info));
}

} // namespace
