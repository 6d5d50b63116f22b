#pragma once
// The game-type scripts' functions over the spawn system. Arguments from a script are checked
// here, so the spawn system only sees teams, types, slots and entities it can take.

void GScr_ClearSpawnPoints();
void GScr_AddSpawnPoints();
void GScr_ClearSpawnPointsBaseWeight();
void GScr_SetSpawnPointsBaseWeight();
void GScr_GetSortedSpawnPoints();
void GScr_IsSpawnPointVisible();
void GScr_AddSphereInfluencer();
void GScr_AddCylinderInfluencer();
void GScr_RemoveInfluencer();
void GScr_EnableInfluencer();
void GScr_SetInfluencerTeamMask();
