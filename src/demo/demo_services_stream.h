#pragma once
// What the client game's UI start asks of the demo player.

// Prepares the playback UI state.
void Demo_InitPlaybackUi(bool uiZoneLoaded);
