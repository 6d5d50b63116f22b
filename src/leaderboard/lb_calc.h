#pragma once
// Leaderboard column definitions computed from an expression.

// For a definition "#calc <expression>" (not "#delta"): true, with the int value of the
// expression evaluated for the controller's local client. False for any other definition.
bool Live_EvaluateLeaderboardCalcColumn(int controllerIndex, const char *definition, int *value);
