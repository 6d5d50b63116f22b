#pragma once
// What the common restart asks of demo playback before it exists; nothing plays here.

void Demo_FreePlaybackBuffers();
