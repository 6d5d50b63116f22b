#pragma once
#include "demo/demo.h"
#include "demo/demo_record.h"

// What the game and the server ask of demo recording that is not built yet: the streaming
// statistics of the upload and the server's counts for the snapshots' profile block.

// Writes the round's streaming statistics while a demo records; none does here.
void Demo_PostStreamStatsForRound(int round);

void Demo_AddServerCommandBytes(int clientNum, int bytes);
void Demo_SetServerUpload(int bytesSent, int budget);
