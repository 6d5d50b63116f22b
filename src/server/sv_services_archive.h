#pragma once
// What snapshot building and writing ask of the snapshot archive before it is built: no past
// frame can be decoded, so a delayed view always returns to the live one.
#include "server/server.h"

// The cached frame about *offsetMs in the past; null (offset 0) while nothing is archived.
const cachedSnapshot_t *SV_GetCachedSnapshot(int *offsetMs);
// How far back the archive reaches in ms.
int SV_GetEarliestArchivedClientInfoTime();
