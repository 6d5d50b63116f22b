#pragma once
// What quitting and the common restart ask of the collision model besides unloading the map: no
// quiet flag exists yet to clear.

void CM_ResetQuiet();
