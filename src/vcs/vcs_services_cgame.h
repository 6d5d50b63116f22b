#pragma once
// What the client game's shutdown asks of the console emulator: the stop step of "vcs_stop"
// (under the emulator's lock; nothing happens while no machine runs).

void VCS_Stop_f();
