#pragma once
// The part of the online layer that the command layer uses before the online layer exists:
// no controller is signed in (unless a test says so).
#include <cstdint>

// True when the controller's online state is connected.
bool Live_IsSignedIn(int controllerIndex);
// Test-only: the controller counts as signed in (the online layer never signs in here).
void Live_SetSignedInForTest(int controllerIndex, bool signedIn);
// The controller is signed in and the lobby service is connected.
bool Live_IsOnline(int controllerIndex);
uint64_t Live_GetXuid(int controllerIndex);
// Queues an update of a tracker column for an entity id; 0 when nothing was queued.
int LiveTracker_Update(char column, uint64_t entityId, int value);
