#pragma once
// The client's network profile: its out-of-band sends counted into the connection's traffic
// profile while profiling is on, and the four streams' statistics printed or drawn.
#include "client/client.h"

// Adds one out-of-band send of a local client to its connection's traffic profile while the
// client's profiling is on (nothing without client connections).
void CL_ProfileOutOfBand(int localClientNum, int bytes);
// Updates the statistics of the local client's four profile streams (its channel's and its
// out-of-band ones, each way) and prints them or, inside a render frame, draws them.
void CL_ShowNetProfile(int localClientNum, bool print);

