#pragma once
// The content packs whose zones the asset database loads. No content pack is installed for the
// dedicated server here.

int Content_GetPackCount();
bool Content_IsPackPresent(int index);
bool Content_IsPackLoaded(int index);
// Null for an index that names no pack.
const char *Content_GetPackName(int index);
void Content_SetPackLoaded(int index, bool loaded);
// Packs 0 to 9: the base maps (pack 0) are always there; no map pack is installed here.
bool Content_IsMapPackAvailable(int packIndex);
