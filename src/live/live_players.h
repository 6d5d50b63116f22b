#pragma once
// The online layer's player services the HUD asks for: clan tags shown with a name, the game's
// player mute list and the experience groups of a controller's user.
#include <cstdint>

enum : int {
    LIVE_CLAN_NAME_SIZE = 64,
};

// "^7[^3%s^7]%s" of clan tag and name when the clan service validated the tag, else "[%s]%s";
// written into buffer (cut to its size).
const char *Live_FormatClanName(const char *clanTag, const char *name, bool validated, char *buffer, int size);

// The game's player mute list: the player's mute flag set or cleared (id 0 is never muted).
void Live_MutePlayer(uint64_t xuid);
void Live_UnmutePlayer(uint64_t xuid);

// The group bits of a controller's user: 1, as no groups are set up here.
uint32_t Live_GetControllerGroups(int controllerIndex);
// The groups that scale experience: the number in the dvar "xPGroups" (0 when unset or not a
// number).
uint32_t Live_GetXPGroupsMask();
