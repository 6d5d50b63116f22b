#pragma once
// Client services the network protocol uses. A dedicated server has no local client.

bool CL_AnyLocalClientActive();
bool CL_LocalClient_IsActive(int localClientNum);
// Adds one out-of-band send of a local client to its traffic profile while profiling is on.
void CL_ProfileOutOfBandPacket(int localClientNum, int size);
// Updates the statistics of the local client's profile streams and prints or draws them.
void CL_ShowNetProfile(int localClientNum, bool print);
