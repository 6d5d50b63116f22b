#pragma once
#include <cstdint>

// The online data the storage layer hands the program at start-up: the video browser's folder
// text. Nothing here reaches the publisher's storage, so the file comes from the game folder.
#define LIVESTORAGE_VRNTV_FILE "online/vrntv.json"

void LiveStorage_ReadOnlineData();

// The playlist population list (zlib-compressed) of the publisher storage. Nothing reads that
// file here, so the list is whatever was handed over last; not ready until then.
bool LiveStorage_IsPopulationDataReady();
const uint8_t *LiveStorage_GetPopulationData(int *size);
// Keeps a copy of the list and marks it ready (an empty list: not ready).
void LiveStorage_SetPopulationData(const uint8_t *data, int size);
