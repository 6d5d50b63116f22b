#pragma once
// What vehicles drive on, made from the spawned nodes: chains of nodes (plain or cardinal
// splines) with the values designers left out filled in from their neighbours, a graph of
// links between graph nodes with A* route search, routes through the AI navigation, the pools
// of route buffers vehicles hold, drivable tracks along a path, and path debug drawing.
#include "universal/q_shared.h"
#include "vehicle/vehicle_path.h"

struct MemoryFile;
struct VehicleDef;
struct game_entity_t;
struct path_t;
struct scr_vehicle_t;

enum : int {
    VEHICLE_TRACK_MAX_RECORDS = 1000,
};

// Links, routes and route pools back to their empty state (game start and shutdown).
void VP_ResetLinksAndRoutes();

void VP_LinkNodeChains(int keepLinks);
void VP_BuildNodeLinks();
float VP_GetInterpolatedSpeed(int nodeIndex);
float VP_GetInterpolatedLookahead(int nodeIndex);
float VP_GetInterpolatedRadius(int nodeIndex);
float VP_GetInterpolatedTension(int nodeIndex);
void VP_GetInterpolatedAngles(int nodeIndex, vec3_t angles);

int VP_NearestGraphNode(const vec3_t point);
int VP_FindGraphPathToGoal(const vec3_t start, const vec3_t goal, vehicle_pathpos_t *pathPos);
int VP_FindAIPathToGoal(const vec3_t start, const vec3_t goal, vehicle_pathpos_t *pathPos, game_entity_t *ent,
                        bool airborne, float width, float height);

int VP_AllocCustomPath();
void VP_FreeCustomPath(int index);
vehicle_custom_path_t *VP_GetCustomPath(int index);
int VP_AllocAIPath(int owner);
void VP_FreeAIPath(int index);
path_t *VP_GetAIPath(int index);

// Saved games: the route pools and the height-lock patches. A record with an index outside the
// pools or running past the end of the file is refused (false); the pools keep what was read.
bool VP_LoadPathsState(MemoryFile *memFile);
void VP_LoadHeightPatchState(MemoryFile *memFile);

void VP_UpdateAIPathPos(const vec3_t point, vehicle_pathpos_t *pathPos);
void VP_UpdateAIPathProgress(const vec3_t point, scr_vehicle_t *veh);

// Tracks.
struct vehicle_track_record_t {
    vec3_t point;
    float width;
    vec3_t ground[2]; // the two edges on the ground
};
void VP_CreateTrack(int nodeIndex);
// The track of the last node given to createtrack again (after a live update).
void VP_RebuildLastTrack();
// The records of the last track built.
const vehicle_track_record_t *VP_GetTrack(int *count);
void GScr_CreateTrack();
void GScr_ReconnectVehicleNodes();

void VP_DebugDrawFrame();
void VP_DebugDrawPath(const vehicle_pathpos_t *pathPos);
void VP_DebugDrawSplinePath(const vehicle_pathpos_t *pathPos);
void VP_DebugDrawCustomPath(const vehicle_pathpos_t *pathPos);

void Vec3ClampLength(vec3_t v, float max);
bool VEH_IsHelicopter(const VehicleDef *def);
bool VEH_IsPlane(const VehicleDef *def);
bool VEH_IsBoat(const VehicleDef *def);
bool VEH_IsHelicopterOrPlane(const VehicleDef *def);
