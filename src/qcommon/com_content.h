#pragma once
// The content packs whose zones the asset database loads. Which packs a host has installed is the
// platform's to know and is not specified further; this host has none beyond the base maps.
#include <cstdint>

int Content_GetPackCount();
bool Content_IsPackPresent(int index);
bool Content_IsPackLoaded(int index);
// Null for an index that names no pack.
const char *Content_GetPackName(int index);
void Content_SetPackLoaded(int index, bool loaded);
// Packs 0 to 9: the base maps (pack 0) are always there; no map pack is installed here.
bool Content_IsMapPackAvailable(int packIndex);
// Bit i for each available map pack i of 0 to 9.
uint32_t Content_GetAvailableMapPackFlags();
