#pragma once
// The online layer's bandwidth test: after each login the server measures its upload once
// through the lobby's bandwidth test (the lobby server names the test server and reports what
// it received), and the rate boosting of snapshots reads the last figure.
#include <cstdint>

// Creates the bandwidth-test client (start-up, unless connecting paths).
void Live_CreateMatchmakingObjects();
// Starts the test on a new lobby connection and pumps a running one; a test the lobby refuses,
// or that gets no answer within a minute, counts as failed.
void Live_Bandwidth_Frame();
// Stops a running test and forgets the client and the figure.
void Live_Bandwidth_Shutdown();
// The last upload the test measured, in bytes a second: -1 after a failed test, 0 before any.
int Live_GetUploadBandwidth();
