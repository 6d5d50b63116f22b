#pragma once
// What Com_SyncThreads asks of the server.

// When a server frame is in flight, forbids packets and waits until the server thread finished it.
void SV_WaitServer();
