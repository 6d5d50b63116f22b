#pragma once
// The users of the level's hunk that start once the renderer runs: the menus, the client game
// and the developer GUI. Only a running local client has them; the dedicated server never does.

void CL_BeginHunkUsers();
void CL_EndHunkUsers();
