#pragma once
// The online friends list of each controller, as the online service last reported it, and the
// look-up of a user id in it.
#include <cstdint>

enum : int {
    LIVE_MAX_FRIENDS = 100,
};

struct LiveFriendsList {
    int32_t count;
    uint64_t xuids[LIVE_MAX_FRIENDS];
};

// The controller's list; null for a controller this machine does not have.
LiveFriendsList *LiveFriends_GetList(int controller);
// Whether the id is in the controller's friends list (never for id 0).
bool LiveFriends_FindFriend(int controller, uint64_t xuid);
// Every list emptied.
void LiveFriends_Clear();
