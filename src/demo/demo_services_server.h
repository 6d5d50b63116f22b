#pragma once
#include "demo/demo.h"
#include "demo/demo_record.h"

// What the game and the server ask of demo recording beyond its start, gamestate and client
// bookkeeping (demo_record): snapshots are not recorded yet, so none is ever due.

// Writes the round's streaming statistics while a demo records; none does here.
void Demo_PostStreamStatsForRound(int round);

void Demo_AddServerCommandBytes(int clientNum, int bytes);
bool Demo_IsSnapshotDue();
void Demo_WriteSnapshot();
void Demo_SetServerUpload(int bytesSent, int budget);
