/*
 * Looks up friends in fixed per-controller lists and sends group-count requests and instant
 * messages through the lobby service. The look-ups share FriendIndex, which turns a missing list,
 * id 0 and an unknown id into -1. A group-count request fills static arrays and is handed to the
 * task manager, whose handlers print the outcome. The platform and league hooks at the end have
 * empty bodies.
 */
#include "live/live_friends.h"

#include <algorithm>
#include <cstring>

#include "Nimbrel/bdLobby/bdLobbyCommon/bdAuthCommon.h"
#include "Nimbrel/bdLobby/bdGroup/bdGroup.h"
#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "Nimbrel/bdLobby/bdMessaging/bdMessaging.h"
#include "live/live_base.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "universal/taskmanager2.h"

namespace {
LiveFriendsList s_lists[MAX_GPAD_COUNT];
} // namespace

LiveFriendsList *LiveFriends_GetList(int controller)
{
    return controller >= 0 && controller < MAX_GPAD_COUNT ? &s_lists[controller] : nullptr;
}

namespace {

// The friend's index in the controller's list, or -1.
int FriendIndex(const LiveFriendsList *list, uint64_t xuid)
{
    if (!list || !xuid)
        return -1;
    // The stored count is not relied on: 150 is searched as 100 and -3 as 0, which keeps the
    // search inside the array.
    const int count = std::clamp(list->count, 0, static_cast<int>(LIVE_MAX_FRIENDS));
    const uint64_t *found = std::find(list->xuids, list->xuids + count, xuid);
    return found == list->xuids + count ? -1 : static_cast<int>(found - list->xuids);
}

} // namespace

bool LiveFriends_FindFriend(int controller, uint64_t xuid)
{
    return FriendIndex(LiveFriends_GetList(controller), xuid) >= 0;
}

bool LiveFriends_GetInfo(int controller, uint64_t xuid, LiveFriendInfo *info)
{
    const LiveFriendsList *list = LiveFriends_GetList(controller);
    const int index = FriendIndex(list, xuid);
    if (index < 0 || !info)
        return false;
    info->presenceFlags = list->presenceFlags[index];
    info->xuid = xuid;
    // The service's name may fill its slot without an end.
    std::memcpy(info->name, list->names[index], sizeof(info->name) - 1);
    // 31 bytes are copied and the last one ends the text, so a name that fills all 32 bytes loses
    // its final character.
    info->name[sizeof(info->name) - 1] = '\0';
    return true;
}

void LiveFriends_Clear()
{
    for (LiveFriendsList &list : s_lists)
        list = {};
}

namespace {
enum : int {
    GROUP_COUNTS_MAX = 200,
};

// The counts the group service gave; kept for the process.
uint32_t s_groupIDs[GROUP_COUNTS_MAX];
// Static, so that the arrays still exist when the remote task ends after the starting function has
// returned. Each new request overwrites them from slot 0.
bdGroupCount s_groupCounts[GROUP_COUNTS_MAX];

bool SVGetGroupCounts_Complete(TaskRecord *)
{
    Com_Printf(CON_CHANNEL_LIVE, "Groups get complete\n");
    return true;
}

bool SVGetGroupCounts_Failed(TaskRecord *)
{
    Com_PrintError(CON_CHANNEL_LIVE, "Group subsystem failure\n");
    return true;
}

const TaskDefinition s_taskSVGetGroupCounts = {
    TASK_FLAG_REMOTE, "SVGetGroupCounts", 0, SVGetGroupCounts_Complete, SVGetGroupCounts_Failed, nullptr,
};
} // namespace

void SVGetGroupCounts_Start(int firstGroup, int count)
{
    // At most 200 groups are asked for: a count of 250 becomes 200 and the rest are left out. A
    // negative count becomes 0 and is reported as a failure below.
    count = std::clamp(count, 0, static_cast<int>(GROUP_COUNTS_MAX));
    bdLobbyService *lobby = Live_IsOnline(0) ? Live_GetLobbyService(0) : nullptr;
    bdGroup *groups = lobby ? lobby->getGroup() : nullptr;
    if (!groups || count == 0) {
        // The handler ignores its task record, so it can be called directly with null when no task
        // exists.
        SVGetGroupCounts_Failed(nullptr);
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Group ids are consecutive: firstGroup 10 with count 3 asks for 10, 11 and 12, and slot i
        // of both arrays belongs to the same group.
        s_groupIDs[i] = static_cast<uint32_t>(firstGroup + i);
        s_groupCounts[i] = bdGroupCount();
    }
    bdReference<bdRemoteTask> task;
    groups->getGroupCounts(task, s_groupIDs, static_cast<uint32_t>(count), s_groupCounts, static_cast<uint32_t>(count));
    if (!TaskManager2_StartRemoteTask(&s_taskSVGetGroupCounts, 0, task, nullptr))
        SVGetGroupCounts_Failed(nullptr);
}

bool LiveMessages_HandleInstantMessage(int, uint64_t, const char *, const void *, uint32_t)
{
    // No message is taken, whatever its sender or content.
    return false;
}

void Live_ShowFriendsList(int)
{
}

void Live_ShowGamerCard(int, uint64_t)
{
}

bool Live_SendInstantMessage(int controller, const char *accountName, const char *text)
{
    if (!Live_IsOnline(controller) || !accountName || !text)
        return false;
    bdMessaging *messaging = Live_GetLobbyService(controller)->getMessaging();
    const uint64_t recipient = bdAuthUtility::getUserID(accountName);
    // A user id of 0 counts as no recipient.
    if (!messaging || !recipient)
        return false;
    bdReference<bdRemoteTask> task;
    messaging->sendGlobalInstantMessages(task, &recipient, 1, text, static_cast<uint32_t>(std::strlen(text)));
    // A task shows that the request was made, not that the message arrived. The reference is
    // dropped on return, so the outcome is not followed.
    return task.notNull();
}

void LiveYouTube_HandleRegistration(int, uint32_t)
{
}

void Live_SetLeagueTeamEmblem(const Emblem *, uint64_t)
{
}
