#pragma once
// The UI visibility word of local client 0 rebuilt as the client-game frame rebuilds it in game
// (connected, client game up, a current snapshot): from the menus' own bits and whatever client
// state the test set. The connection and the client-game flag are set back after; the word stays
// until the next rebuild.
void UiVisibility_RebuildInGame();
