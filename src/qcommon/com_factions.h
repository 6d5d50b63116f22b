#pragma once
// Each map's faction per team, from the maps table, and the names of the faction zones.

const char *Com_GetFactionForTeam(int team, const char *mapName);
const char *Com_GetTeam1Faction(const char *mapName);
const char *Com_GetTeam2Faction(const char *mapName);
bool Com_GetTeam1FactionZone(const char *mapName, char *buffer, int size);
bool Com_GetTeam2FactionZone(const char *mapName, char *buffer, int size);
bool Com_IsFactionZone(const char *zoneName);
