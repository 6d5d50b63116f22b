#pragma once
// What the game state asks of the breakable glass before it is built: its block, which is empty
// for a map without glass.
struct msg_t;

void Glass_WriteGameState(msg_t *msg);
