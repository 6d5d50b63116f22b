/*
 * Answers mute queries from a list per controller, which Live_SetUserMuteListForTest fills, and
 * passes lobby mutes on to the party code. The Steam calls return 0 and host delegation messages
 * are ignored.
 */
#include "live/live_services_client.h"

#include <algorithm>

#include "client_mp/party_data.h"
#include "qcommon/com_localclients.h"
#include "qcommon/msg.h"
#include "qcommon/netadr.h"

enum : int {
    LIVE_MAX_USER_MUTES = 18,
};

struct LiveUserMuteList {
    uint64_t xuids[LIVE_MAX_USER_MUTES];
    int count;
};

static LiveUserMuteList s_userMutes[MAX_GPAD_COUNT];

bool Live_IsUserMuted(int controllerIndex, uint64_t xuid)
{
    // Id 0 is turned away before the search, so it is not reported as muted even if a list
    // contains it.
    if (!xuid || (unsigned)controllerIndex >= (unsigned)MAX_GPAD_COUNT)
        return false;
    const LiveUserMuteList &list = s_userMutes[controllerIndex];
    return std::find(list.xuids, list.xuids + list.count, xuid) != list.xuids + list.count;
}

void Voice_MuteXuid(int localClientNum, uint64_t xuid)
{
    Party_MuteXuid(localClientNum, xuid);
}

void Voice_UnmuteXuid(int localClientNum, uint64_t xuid)
{
    Party_UnmuteXuid(localClientNum, xuid);
}

int LiveSteam_SendAuthBlob(uint64_t, netadr_t, uint8_t *, int)
{
    return 0;
}

uint64_t LiveSteam_GetLocalSteamId()
{
    return 0;
}

void HostDelegate_HandleMessage(netadr_t, msg_t *)
{
}

void Live_SetUserMuteListForTest(int controllerIndex, const uint64_t *xuids, int count)
{
    if ((unsigned)controllerIndex >= (unsigned)MAX_GPAD_COUNT)
        return;
    LiveUserMuteList &list = s_userMutes[controllerIndex];
    // Emptied before the null test, so a null list removes the old mutes and a shorter list leaves
    // no old ids behind.
    list = {};
    if (!xuids)
        return;
    // A count of 25 copies the first 18 ids, and -1 copies none.
    list.count = std::clamp(count, 0, static_cast<int>(LIVE_MAX_USER_MUTES));
    std::copy(xuids, xuids + list.count, list.xuids);
}
