#pragma once
// What the start-up asks of the script system before the script instances exist.

// The start-up of one script instance (0 server, 1 client).
void Scr_Init(int inst);
void Scr_Settings(int inst, bool developerScript);
