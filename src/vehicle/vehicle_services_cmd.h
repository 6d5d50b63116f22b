#pragma once
// What the "loadzone" command asks of the server game's vehicles: no game runs before the
// server game exists, so no vehicle definition is held to re-read.

void G_RefreshVehicleDefs();
