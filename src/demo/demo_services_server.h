#pragma once
#include "demo/demo.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"

// What the game and the server ask of demo recording that is not built yet: the server's counts
// for the snapshots' profile block.
void Demo_AddServerCommandBytes(int clientNum, int bytes);
