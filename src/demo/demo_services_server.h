#pragma once
// What the game's start asks of demo recording: a server demo starts only where recording is
// built; none is in this server.

void Demo_StartRecording();
