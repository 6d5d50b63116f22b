#pragma once
// What quitting and the common restart ask of the collision model before it exists; no map is
// loaded in it.

void CM_ResetQuiet();
void CM_Unload();
