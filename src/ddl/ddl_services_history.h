#pragma once
// What the stat methods ask of the players' game history before it is built: the start and the
// end of a match in a player's history. A dedicated server with no stats service keeps none.

void LiveStats_GameHistoryStartMatch(int clientNum, int value);
void LiveStats_GameHistoryFinishMatch(int clientNum, const int *values, float last);
