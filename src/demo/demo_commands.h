#pragma once
// The demo system's console commands ("demo_" and the theater lobby's), registered once by the
// client start-up beside the demo dvars. Each checks its arguments and the demo state and prints
// its refusal before it does anything.

void Demo_RegisterCommands();
