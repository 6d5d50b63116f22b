#pragma once

// A UDP port that was free on loopback a moment ago, so that servers and peer stacks of test
// processes running side by side each bind their own.
int FreeLoopbackUdpPort();
