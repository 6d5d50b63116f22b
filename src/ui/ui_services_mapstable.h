#pragma once
// What the shared game asks of the menus: the name of the maps table.

// "zm/mapsTable.csv" in zombies mode, else "mp/mapsTable.csv".
const char *UI_GetMapsTableName();
