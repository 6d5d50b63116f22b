#pragma once
// The part of the server that the command layer uses before the server exists: no server
// thread runs and no game is loaded.

// Main thread: waits until the server thread is outside its frame.
void SV_PausedFrame();
// Offers the current command to the game's console commands; 1 when the game took it.
int SV_GameCommand();
