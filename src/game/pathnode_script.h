#pragma once
// Path nodes as script objects of their own class (entity number = node index): the read-only
// fields, the spawn keys that are no field (script variables of the node), and the builtins that
// find nodes, test their relations and claims and enable them.
#include "clientscript/scr_entity.h"
#include "game/pathnode.h"
#include "universal/q_shared.h"

struct SpawnVar;

enum : int {
    PATHNODE_FIELD_COUNT = 12,
};

// The nodes' part of the game scripts' load: each negotiation begin node's traverse script
// ("main" of maps/mp/animscripts/traverse/<animscript>), then the node fields.
// With loose files the node entities of the map's entity string name the scripts to load.
void GScr_LoadPathnodeScripts(int inst);
// The traverse script the last load found for the name, or null; forgotten with the scripts.
const char *GScr_FindTraverseScript(const char *name);
void GScr_ForgetTraverseScripts();
void GScr_AddFieldsForPathnode();
void Scr_GetPathnodeField(int nodeIndex, int row);
void Scr_SetPathnodeField(int nodeIndex, int row);

// The node's object on the server's script stack.
void Scr_AddPathnode(const path_node_t *node);
// The argument as a node; a parameter error when it is not one.
path_node_t *Scr_GetPathnode(unsigned int index);
// Spawn keys that name no node field become script variables of the node; "guid" registers it
// with the editor link.
void G_SetPathnodeScriptVariables(const SpawnVar *spawnVar, path_node_t *node);
// Map end: every node's object goes.
void Path_FreeNodeScriptObjects();

void GScr_GetNode();
void GScr_GetNodeArray();
void GScr_GetNodeArraySorted();
void GScr_GetAnyNodeArray();
void GScr_GetCoverNodeArray();
void GScr_GetAllNodes();
void GScr_GetNodesInRadius();
void GScr_GetNodesInRadiusSorted();
void GScr_GetNearestNode();
void GScr_NodesVisible();
void GScr_NodesCanPath();
void GScr_CanClaimNode();
void GScr_GetVisibleNodes();
void GScr_GetVisibleNode();
void GScr_SetEnableNode();
void GScr_IsNodeOccupied();
void GScr_GetNodeOwner();
void GScr_DrawNode();
void GScr_LinkNodes();
void GScr_UnlinkNodes();
void GScr_NodesAreLinked();
void GScr_DropNodeToFloor();
void GScr_SpawnPathNode();
void GScr_DeletePathNode();
void GScr_SetTurretNode();
void GScr_UnsetTurretNode();
void GScr_SetNodePriority();
// Methods on a node.
void GScr_SetDangerous(scr_entref_t entref);
void GScr_IsDangerous(scr_entref_t entref);
// Entity methods: a dynamic path blocker cuts or restores the links it stands in.
void ScrCmd_DisconnectPaths(scr_entref_t entref);
void ScrCmd_ConnectPaths(scr_entref_t entref);

// A path from start to goal in the debug path record (only searched, its points not kept, when
// asked), passing the ignored entity; the search's start node in *startNode. Both "findpath"
// and "getvisiblenode" search this way.
bool Path_SearchDebugPath(const vec3_t start, const vec3_t goal, int ignoreEntNum, bool allowNegotiation,
                          bool allowSpecial, bool searchOnly, path_node_t **startNode);
// The entity number of an optional entity argument; none when it is absent or no entity.
int Scr_GetOptionalEntityNum(unsigned int index);
