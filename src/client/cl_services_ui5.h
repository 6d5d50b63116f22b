#pragma once
// What the active menu, the cursor and the keyboard ask of the client before its key layer, pause
// handling, window and player name exist: letting go of held keys, pausing the game under a menu,
// taking over the UI's movie state, setting the window's cursor and showing a new clan tag. The
// dedicated server has no keys down, no game to pause, no window and no player name, and plays
// no movie.

void CL_ReleaseKeys(int localClientNum);
void CL_PauseForMenus(int localClientNum);
void CL_TakeUiMovieState(int localClientNum);
void CL_RefreshClanTag(int localClientNum);
// Asks the game window to set its cursor again (there is no window here).
void CL_PostSetCursor();
