#pragma once

// The online data the storage layer hands the program at start-up: the video browser's folder
// text. Nothing here reaches the publisher's storage, so the file comes from the game folder.
#define LIVESTORAGE_VRNTV_FILE "online/vrntv.json"

void LiveStorage_ReadOnlineData();
