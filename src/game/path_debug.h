#pragma once
// The path graph drawn for level designers: nodes, links and their states, the nearest nodes,
// node visibility, a test path between two marked points and the nodes that no spawn reaches.
#include <string>

#include "game/actor_navigation.h"
#include "game/pathnode.h"

// The display's static tables, for memory tracking.
void Path_RegisterDebugStatics();

// out := from + (to - from) * t per RGBA channel, each clamped to [0, 1].
void ColorLerpClamped(float *out, const float *to, float t, const float *from);
// The path record of the test-path tool, "findpath" and "getvisiblenode".
path_t *Path_DebugPathBuffer();
void Path_ClearDebugPath();
// The view point of the display: the scene's view origin, (0, 0, 0) before any scene.
void Path_DebugViewPoint(vec3_t out);
void Path_DrawNode(const float *viewPoint, const path_node_t *node);
// The node's label: its type's display name and the marks of its stance and behaviour flags.
std::string Path_NodeLabel(const path_node_t *node);
// The node's box alone, in the caller's colour.
void Path_DrawNodeInColour(const path_node_t *node, const float *colour);
// Once per server frame while entity 0 has a client.
void Path_DrawDebug();

struct SpawnVar;
struct VelmoorCommand;
// The level editor's node commands: select, update, create and delete by the editor's id.
void Path_LiveUpdateNode(const VelmoorCommand *command, const SpawnVar *spawnVar);
void Path_ClearLiveUpdateSelection();
