/*
 * Formats names with clan tags, reads the experience group mask from a dvar and handles player
 * mutes for the HUD. Live_MutePlayer and Live_UnmutePlayer pass the id through the Voice_ calls to
 * the party code, while Live_IsUserMuted looks only in live_userMutes.
 */
#include "live/live_players.h"

#include <algorithm>
#include <cstdlib>

#include "client_mp/party_data.h"
#include "qcommon/com_localclients.h"

#include "qcommon/msg.h"
#include "qcommon/netadr.h"
#include "qcommon/dvar.h"
#include "universal/q_shared.h"

namespace {

// The program has one local client: its lobby mute list is the game's player mute list, the
// one the client's mute state reads.
constexpr int kMuteListClient = 0;

} // namespace

const char *Live_FormatClanName(const char *clanTag, const char *name, bool validated, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return "";
    // Tag "ab" and name "Joe" give "^7[^3ab^7]Joe" when validated, else "[ab]Joe". A null tag
    // counts as empty text, so the brackets stay: "[]Joe".
    I_snprintf(buffer, size, validated ? "^7[^3%s^7]%s" : "[%s]%s", clanTag ? clanTag : "", name ? name : "");
    return buffer;
}

void Live_MutePlayer(uint64_t xuid)
{
    Voice_MuteXuid(kMuteListClient, xuid);
}

void Live_UnmutePlayer(uint64_t xuid)
{
    Voice_UnmuteXuid(kMuteListClient, xuid);
}

uint32_t Live_GetControllerGroups(int)
{
    return 1;
}

uint32_t Live_GetXPGroupsMask()
{
    const dvar_t *groups = Dvar_FindByName("xPGroups");
    if (!groups)
        return 0;
    const char *text = Dvar_GetString(groups);
    char *end = nullptr;
    const unsigned long mask = std::strtoul(text, &end, 0);
    // Base 0 lets the prefix choose the number system: "0x10" gives 16 and "010" gives 8. Text
    // with a tail such as "12abc" stops before its end and gives 0, as does text without digits.
    return end != text && !*end ? static_cast<uint32_t>(mask) : 0;
}

void Live_DedicatedLB_ClientConnected(int clientNum)
{
}

void Live_DedicatedLB_ClientDisconnected(int clientNum)
{
}

LiveUserMuteList live_userMutes[MAX_GPAD_COUNT];

bool Live_IsUserMuted(int controllerIndex, uint64_t xuid)
{
    // The cast turns a negative index into a huge one, so one comparison rejects both ends of the
    // range.
    if (!xuid || (unsigned)controllerIndex >= (unsigned)MAX_GPAD_COUNT)
        return false;
    const LiveUserMuteList &list = live_userMutes[controllerIndex];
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

void Voice_ClearRemoteTalkers(int voiceRecord)
{
}

bool Live_XUIDIsLocalPlayer(uint64_t)
{
    return false;
}
