#pragma once
// What the game state asks of the asset database before its checksum is built: the checksum of
// the registry's asset counts, which the client computes alike. Nothing is counted yet.
#include <cstdint>

uint32_t DB_GetAssetChecksum();
