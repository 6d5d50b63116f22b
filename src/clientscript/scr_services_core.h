#pragma once
// What the main loop asks of the script system before the script instances exist.

// The script profiler's state word of a profile slot: bit 0 running, bits 1 to 3 the modes.
unsigned int Scr_ProfileGetState(int index);
void Scr_ProfileStartFrameTimer(int index);
void Scr_ProfileStopFrameTimer(int index);
void Scr_SetAnimCheck(int inst, bool on);
bool Scr_IsSystemActive(int inst);
void Scr_AddInt(int inst, int value);
// Notifies the client instance's level object of a local client.
void Scr_NotifyLevelStringClient(int localClientNum, const char *name);
