#pragma once
// Vehicle path nodes of the level: spawned from the map's "info_vehicle_node" and
// "info_vehicle_node_rotate" entities into one fixed table, readable by scripts as objects of
// the vehicle-node class, found and switched by the path script functions, changed live by the
// level editor; and the helicopter height-lock patches spawned beside them.
#include "universal/q_shared.h"
#include "vehicle/vehicle_path.h"

struct SpawnVar;
struct VelmoorCommand;
struct game_entity_t;

// Spawning and life cycle.
void VP_InitPaths();
void VP_SpawnNode(const SpawnVar *spawnVars, int rotate, int allowNoName);
void VP_ParseSpawnVars(const SpawnVar *spawnVars, vehicle_node_t *node, bool allowDynamicFields);
int SP_heli_height_lock(const SpawnVar *spawnVars);
void SP_script_vehicle(game_entity_t *ent, const SpawnVar *spawnVars);
void VP_FinishNodes(int relinkByName);
void VP_ShutdownPaths();
void VP_FreeNodeScriptObjects();
void VP_AddNodeClassFields();
void VP_GetNodeField(int nodeIndex, int row);

// The defaults of a fresh record; index is the node's own.
void VP_ResetNode(vehicle_node_t *node, int index);

// Access.
vehicle_node_t *VP_GetNode(int index);
int VP_GetNextNodeIdx(int index);
// The lowest index named so (and at exactly that origin when one is given); -1 when none.
int VP_FindNodeByName(unsigned int targetname, const float *origin);
// The node script argument's index; any other object is an argument error and gives -1.
int VP_GetNodeParam(unsigned int argIndex);
// Pushes the node as a script object of the vehicle-node class.
void VP_AddNodeToScript(int nodeIndex);

// Script functions.
void GScr_GetVehicleNode();
void GScr_GetVehicleNodeArray();
void GScr_GetAllVehicleNodes();
void GScr_SetVehicleNodeEnabled();
void GScr_SetHeliHeightPatchEnabled();

// Level-editor live update of the vehicle nodes.
void VP_LiveUpdateNode(const VelmoorCommand *command, const SpawnVar *spawnVars);
void VP_LiveUpdateClearSelection();
// The node the live update selected last; null when none.
const vehicle_node_t *VP_GetLiveUpdateSelection();
