#pragma once
// The demo system's console commands that run on a server: stopping a recording, its lag flag and
// the render-movie flag. Registered once by the client start-up beside the demo dvars.

void Demo_RegisterCommands();
