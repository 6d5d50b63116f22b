#pragma once
// The peer stack started offline on the loopback host: the test host "testhost" at 127.0.0.1, the
// stack's port searched from its own default.

// Starts it; false when it did not come up.
bool NbLoopbackStack_Start();
// Stops it, forgets the test host and puts the port setting back.
void NbLoopbackStack_Stop();
