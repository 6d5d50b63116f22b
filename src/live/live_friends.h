#pragma once
// The online friends list of each controller, as the online service last reported it (each
// friend's id, presence flags and name), the look-ups of a user id in it, and the instant messages
// sent and received (least form of subsystem 22: the platform overlay and the messages' content
// are not specified).
#include <cstdint>

enum : int {
    LIVE_MAX_FRIENDS = 100,
    LIVE_FRIEND_NAME_SIZE = 32,
};

struct LiveFriendsList {
    int32_t count;
    uint64_t xuids[LIVE_MAX_FRIENDS];
    uint32_t presenceFlags[LIVE_MAX_FRIENDS];
    char names[LIVE_MAX_FRIENDS][LIVE_FRIEND_NAME_SIZE];
};

struct LiveFriendInfo {
    uint32_t presenceFlags;
    uint64_t xuid;
    char name[LIVE_FRIEND_NAME_SIZE];
};

// The controller's list; null for a controller this machine does not have.
LiveFriendsList *LiveFriends_GetList(int controller);
// Whether the id is in the controller's friends list (never for id 0).
bool LiveFriends_FindFriend(int controller, uint64_t xuid);
// The friend's presence flags, id and name; false (the record untouched) when the id is not in
// the controller's list.
bool LiveFriends_GetInfo(int controller, uint64_t xuid, LiveFriendInfo *info);
// Every list emptied.
void LiveFriends_Clear();
// Asks the group service for the member counts of count groups from firstGroup.
void SVGetGroupCounts_Start(int firstGroup, int count);
// Whether the game's instant-message decoder took the message for the controller.
bool LiveMessages_HandleInstantMessage(int controller, uint64_t senderID, const char *senderName, const void *data,
                                       uint32_t length);
// The platform's friends list for the controller: the platform overlay that shows it is not part
// of the dedicated build, so nothing is shown.
void Live_ShowFriendsList(int controller);
// The platform's gamer card of the user id for the controller: shown by the same overlay, so
// nothing is shown here either.
void Live_ShowGamerCard(int controller, uint64_t xuid);
// Sends the text as an instant message to the account of that name (its user id is the name's
// hash); false when the controller is not online or the message could not be queued.
bool Live_SendInstantMessage(int controller, const char *accountName, const char *text);
// The result of the controller's video-account registration.
void LiveYouTube_HandleRegistration(int controller, uint32_t result);
// The league team's emblem handed over by the emblem editor; the league service is not specified
// beyond this call: the emblem goes nowhere.
struct Emblem;
void Live_SetLeagueTeamEmblem(const Emblem *emblem, uint64_t teamId);
