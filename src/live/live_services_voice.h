#pragma once
// What the voice layer asks of the online layer before it exists: which user ids are local
// players and which session slot a user holds. Nobody is signed in, so neither is found.
#include <cstdint>

bool Live_XUIDIsLocalPlayer(uint64_t xuid);
// The slot of the user in the voice layer's session (0..17, 18 for the extra slot), or -1.
int Session_FindRegisteredUser(uint64_t xuid);
