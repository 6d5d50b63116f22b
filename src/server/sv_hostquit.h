#pragma once
// Ending the running match on the host's own initiative: each active player's score goes to the
// game lobby as the last round's results, and the shutdown is requested for the next main-thread
// frame with the reason it is announced with.

void SV_HostQuitMatch();
