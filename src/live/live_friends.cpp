#include "live/live_friends.h"

#include <algorithm>

#include "qcommon/com_localclients.h"

namespace {
LiveFriendsList s_lists[MAX_GPAD_COUNT];
} // namespace

LiveFriendsList *LiveFriends_GetList(int controller)
{
    return controller >= 0 && controller < MAX_GPAD_COUNT ? &s_lists[controller] : nullptr;
}

bool LiveFriends_FindFriend(int controller, uint64_t xuid)
{
    const LiveFriendsList *list = LiveFriends_GetList(controller);
    if (!list || !xuid)
        return false;
    const int count = std::clamp(list->count, 0, static_cast<int>(LIVE_MAX_FRIENDS));
    return std::find(list->xuids, list->xuids + count, xuid) != list->xuids + count;
}

void LiveFriends_Clear()
{
    for (LiveFriendsList &list : s_lists)
        list = {};
}
