#pragma once
// Controller rumble: the definitions the server lists in its rumble config strings, their two
// motor graphs, and the rumbles playing on entities and positions, whose strongest contribution
// drives the local client's gamepad motors each frame.
#include <cstdint>

#include "devgui/devgui.h"
#include "universal/q_shared.h"

struct dvar_t;

enum : int {
    CG_RUMBLE_FIRST_CONFIGSTRING = 1010,
    CG_MAX_RUMBLES = 48,
    CG_MAX_RUMBLE_GRAPHS = 96,
    CG_MAX_ACTIVE_RUMBLES = 32,
    CG_RUMBLE_GRAPH_MAX_KNOTS = 16,
    CG_RUMBLE_NAME_SIZE = 64,
};

enum RumbleSourceType : int32_t {
    RUMBLESOURCE_INVALID = 0,
    RUMBLESOURCE_ENTITY = 1,
    RUMBLESOURCE_POS = 2,
};

struct RumbleGraph {
    char name[CG_RUMBLE_NAME_SIZE];
    vec2_t knots[CG_RUMBLE_GRAPH_MAX_KNOTS];
    // In use when non-zero.
    int32_t knotCount;
    // The graph in the developer menu.
    DevGraph devguiGraph;
};

struct RumbleInfo {
    // The config-string index once loaded; 0 while not.
    int32_t index;
    float duration; // milliseconds
    float range;
    RumbleGraph *highRumbleGraph;
    RumbleGraph *lowRumbleGraph;
    int32_t fadeWithDistance;
    int32_t broadcast;
    // The developer-menu dvars that tune it, once its menu entries exist.
    const dvar_t *devguiDuration;
    const dvar_t *devguiLoop;
};

struct ActiveRumble {
    const RumbleInfo *rumbleInfo;
    // 0 or less: free (-1 after a stop).
    int32_t startTime;
    uint8_t loop;
    int32_t sourceType;
    int32_t entityNum;
    vec3_t pos;
};

// Loads the definition of every rumble config string and its graphs (start-up); a definition or
// graph that does not load is a drop error.
void CG_RegisterRumbles(int localClientNum);
// Parses a rumble graph file's text after its identifier into the graph; a malformed text is a
// drop error. The graph parser's entry point.
void CG_ParseRumbleGraph(RumbleGraph *graph, const char *text, const char *fileName);

void CG_PlayRumble(int localClientNum, const char *rumbleName, bool loop, int sourceType, int entityNum,
                   const float *pos);
void CG_PlayRumbleOnEntity(int localClientNum, const char *rumbleName, int entnum);
void CG_PlayRumbleOnPosition(int localClientNum, const char *rumbleName, const float *position);
void CG_PlayRumbleLoopOnEntity(int localClientNum, const char *rumbleName, int entnum);
void CG_PlayRumbleLoopOnPosition(int localClientNum, const char *rumbleName, const float *position);
void CG_PlayRumbleOnLocalPlayer(int localClientNum, const char *rumbleName);
void CG_PlayRumbleLoopOnLocalPlayer(int localClientNum, const char *rumbleName);
void CG_StopRumble(int localClientNum, const char *rumbleName, int entnum);
void CG_StopAllRumbles(int localClientNum);
// The first rumble index 1 .. 47 whose config string is the name, else -1.
int CG_GetRumbleIndex(int localClientNum, const char *rumbleName);

// Where broadcast rumbles are felt from (the frame sets it each frame).
void CG_SetRumbleReceiver(int localClientNum, int clientNum, const float *origin);
void CG_UpdateActiveRumbles(int localClientNum, ActiveRumble *activeRumbles);
// Sets the motors from the active rumbles; the controller, or -1 when the local client has none.
int CG_ApplyRumbles(int localClientNum, ActiveRumble *activeRumbles, const float *receiverPos);
void CG_DrawRumbleDebug(int localClientNum, const ActiveRumble *activeRumbles);
// The frame's rumble update; first rebuilds the developer menu when definitions were loaded.
void CG_UpdateRumble(int localClientNum);
// Registers "cg_rumble_devgui_duration" and "cg_rumble_devgui_loop" and, for each loaded rumble
// without an entry "Rumble/<name>", its two graphs and its duration and loop entries.
void CG_RegisterRumbleDevGui(int localClientNum);
// Whether loaded definitions still wait for their developer-menu entries.
bool CG_IsRumbleDevGuiPending(int localClientNum);
// "Rumble: Low %.3f, High %.3f" with the motor values last set, at (0, 300) of the view.
void CG_DrawRumbleValues(int localClientNum);

// The records of the local client (tests and the debug display read them).
const RumbleInfo *CG_GetRumbleInfo(int localClientNum, int rumbleIndex);
ActiveRumble *CG_GetActiveRumbles(int localClientNum);
const RumbleGraph *CG_GetRumbleGraphs(int localClientNum);
// The motor values last set (-1 before any).
void CG_GetLastRumbleValues(int localClientNum, float *low, float *high);

// Registers the rumble states with memory tracking at start-up.
void CG_Rumble_RegisterStaticBuffers();
