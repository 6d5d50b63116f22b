#pragma once
// The game-type scripts' functions over the spawn system: spawn points per team, base weights,
// influencers, the choice of a point for a player and the point tests the spawn scripts score
// points with. Arguments from a script are checked here, so the spawn system only sees teams,
// types, slots and entities it can take.
#include <array>
#include <vector>

struct scr_entref_t;

enum : int {
    MAX_SCRIPT_POINTS = 256,
};

// The vectors of an array argument, oldest entry first; the errors name the list.
std::vector<std::array<float, 3>> Scr_GetVectorArray(unsigned int index, int maxCount, const char *listName);

void GScr_ClearSpawnPoints();
void GScr_AddSpawnPoints();
void GScr_SetSpawnPointRandomVariation();
void GScr_ClearSpawnPointsBaseWeight();
void GScr_SetSpawnPointsBaseWeight();
void GScr_GetSortedSpawnPoints();
void GScr_GetPlayerSpawnId();
void GScr_IsSpawnPointVisible();
void GScr_TestSpawnPoint();
void GScr_AddSphereInfluencer();
void GScr_AddCylinderInfluencer();
void GScr_RemoveInfluencer();
void GScr_EnableInfluencer();
void GScr_SetInfluencerTeamMask();
void GScr_CollisionTestPointsInSphere();
void GScr_CollisionTestPointsInCylinder();
void GScr_CollisionTestPointsInPill();
void GScr_CollisionTestPointsInCone();
void GScr_CollisionTestPointsInBox();
void GScr_QSortScoredSpawnPointsAscending();
void GScr_Matrix4x4TransformPoints();
void GScr_SetSpawnClientFlag(scr_entref_t entref);
void GScr_PlaceSpawnPoint(scr_entref_t entref);
void GScr_PredictSpawnPoint(scr_entref_t entref);
