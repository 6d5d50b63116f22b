#include "live/live_players.h"

#include <cstdlib>

#include "live/live_services_client.h"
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
    return end != text && !*end ? static_cast<uint32_t>(mask) : 0;
}
