#pragma once
// What quitting and the common restart ask of the asset database before it exists.

// Unloads the loaded fast files at quit; none is ever loaded here.
void DB_UnloadXZone();
void DB_SyncAssetLists();
