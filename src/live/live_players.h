#pragma once
// The online layer's player services the HUD asks for: clan tags shown with a name, the game's
// player mute list and the experience groups of a controller's user.
#include <cstdint>

#include "qcommon/com_localclients.h"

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

// The dedicated leaderboards learn of a player joining (complete stats) and leaving; how they keep
// them is not specified, so nothing is kept.
void Live_DedicatedLB_ClientConnected(int clientNum);
void Live_DedicatedLB_ClientDisconnected(int clientNum);

enum : int {
    LIVE_MAX_USER_MUTES = 18,
};

// Each controller's own mute list: the first count ids.
struct LiveUserMuteList {
    uint64_t xuids[LIVE_MAX_USER_MUTES];
    int count;
};
extern LiveUserMuteList live_userMutes[MAX_GPAD_COUNT];

// The id is in the controller's own mute list (never for id 0 or a controller that is none).
bool Live_IsUserMuted(int controllerIndex, uint64_t xuid);
// Adds or takes the id in the lobby's mute list of the local client.
void Voice_MuteXuid(int localClientNum, uint64_t xuid);
void Voice_UnmuteXuid(int localClientNum, uint64_t xuid);
void Voice_ClearRemoteTalkers(int voiceRecord);
bool Live_XUIDIsLocalPlayer(uint64_t xuid);
