#pragma once
// The operator's console commands of the server: each is registered in the main command table
// with the handler that passes it to the server, and in the server table with its own handler.

// Registers the commands once; a second call does nothing.
void SV_AddOperatorCommands();
// "map" and "devmap": map name, optional integers passed to the map start.
void SV_MapCommand();
// The map's base name as the map start takes it: without "maps/mp/" and ".d3dbsp", '%' as '_',
// lower case, at most 63 characters.
void SV_MapBaseName(const char *name, char *out, int outSize);
