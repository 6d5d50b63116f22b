#pragma once
// The fast file of the day as online storage holds it. The dedicated server fetches none unless
// one is handed in (LiveStorage_SetFFOTD, used by the storage fetch and by tests).
#include <cstdint>

bool LiveStorage_DoWeHaveFFOTD();
const uint8_t *LiveStorage_GetFFOTDData();
int LiveStorage_GetFFOTDSize();
// Keeps a pointer to data (not a copy); null drops it.
void LiveStorage_SetFFOTD(const uint8_t *data, int size);
