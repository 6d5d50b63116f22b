#pragma once
// What the error path asks of the server game.

// True when an error of this code ends a path-connection run: g_connectpaths 1 with code 0 or 1,
// or g_connectpaths 2 or more with code 1.
bool G_ShouldExitOnError(int code);
