#pragma once
// What the voice layer asks of the online layer: which user ids are local players. A dedicated
// server has no local player.
#include <cstdint>

bool Live_XUIDIsLocalPlayer(uint64_t xuid);
