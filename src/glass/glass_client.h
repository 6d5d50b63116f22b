#pragma once
// The client's breakable glass: one record per pane of the map, holding the state the server's
// glass block last gave it, the reader of that block, and what a state change shows: crack and
// shatter sounds and effects, and the shards a shattered pane falls into.
#include <cstdint>

#include "universal/q_shared.h"

struct CollisionPlane;
struct FxEffectDef;
struct TraceResults;
struct GlassPane;
struct GlassRenderer;
struct GlassShard;
struct msg_t;
struct Outlines;

struct GlassClient {
    const GlassPane *pane;
    // Bits 0-3 the state; GLASS_INVALID until the first game state.
    uint32_t stateWord;
    // Set when the pane shatters: the intact brush is drawn until the shards take over.
    uint8_t shatteredFrame;
    // Shard outlines worked out ahead of a shatter: a shard-heap block of numOutlines entries.
    void *outlines;
    uint32_t numOutlines;
    uint8_t hasOutlines;
    float mins[3];
    float maxs[3];
};

struct GlassesClient {
    GlassClient *glasses;
    uint32_t numGlasses;
    GlassRenderer *renderer;
    // The pane the background precomputation looks at next.
    uint32_t preShatterIndex;
    // The client time effects start at.
    int time;
};

// The process's glass client; null while the map has no panes.
extern GlassesClient *clGlasses;

// The client glass settings the glass frame reads, copied from their dvars once a frame.
struct GlassClientSettings {
    int maxGlassShatters = 2;
    float shatterFxMaxDist = 55.0f;
    float shatterFxMinEdgeLength = 20.0f;
    float meleeWidth = 10.0f;
    float meleeHeight = 10.0f;
};
extern GlassClientSettings g_glassClientSettings;

// Client start: builds the glass client from the map's glass set (nothing without panes or when
// one exists already). The settings are registered here.
void GlassCl_Init();
// Frees the glass client; the settings fall back to their defaults until the next start.
void GlassCl_Shutdown();
// Per-map reset: saved outlines go back to the heap, the renderer drops its shards.
void GlassCl_Reset();
void GlassCl_RegisterDvars();
// The settings' current values into the glass code, once a glass frame.
void GlassCl_ReadSettings();

// Builds the glass client over a set of panes; GlassCl_Init uses it for the map's set.
GlassesClient *GlassCl_Create(const GlassPane *panes, uint32_t numPanes, GlassRenderer *renderer);
void GlassCl_Destroy(GlassesClient *glasses);

// The client's panes still standing (pristine or cracked) whose bounds touch the box, in pane
// order, at most maxCount.
int GlassCl_AreaQuery(const vec3_t mins, const vec3_t maxs, GlassClient **list, int maxCount);

// Reads one glass block and applies each pane state it carries. A block that does not fit the
// client's panes (count, index, state or end marker) prints why and marks the message overflowed
// and fully read; panes applied before that keep their states.
void GlassCl_ParseSnapshot(GlassesClient *glasses, msg_t *msg, bool fromGamestate);
// A full block of the client's own states for a recorded demo; shattered panes carry no hit.
void GlassCl_WriteDemoSnapshot(const GlassesClient *glasses, msg_t *msg);
// One pane's new state from the server.
void GlassCl_SetState(GlassesClient *glasses, int localClientNum, uint32_t index, uint32_t state, const float pos[3],
                      const float dir[3], bool fromGamestate);

// The shard sizes of a shatter from the pane's area and its type.
void GlassCl_ShatterSizes(float paneArea, float typeMinSize, float typeMaxSize, float *minSize, float *maxSize);
// Cuts the pane into outlines: into shards when out is given (count made in *count), otherwise
// saved into the pane's outline store. False when the pane cannot be cut.
bool GlassCl_Shatter(GlassClient *glass, GlassRenderer *renderer, GlassShard **out, int *count);
// The queued shatter: shards from the saved outlines or a fresh cut, and their first motion.
void GlassCl_CreateShardsAndDrop(GlassClient *glass, GlassRenderer *renderer, const float pos[3], const float dir[3]);
// Works out the next intact pane's outlines ahead of time; at most one pane a call.
void GlassCl_PreShatterNext(GlassesClient *glasses);
// Effects along the longest edges of a shattered pane; returns how many spawned.
int GlassCl_ShatterEffects(const GlassClient *glass, int localClientNum, const float dir[3], int time);
// Traces of the client game against the intact and cracked panes (contents 0x10): the box query
// client physics and the renderer use, the capsule trace, and the point trace that then sends the
// rest of the segment on to the shards. Hits are hit type 4 with the pane index as hit id.
int GlassCl_BoxQuery(const GlassesClient *glasses, const vec3_t mins, const vec3_t maxs, const GlassPane **list,
                     int maxCount);
void GlassCl_ClipMoveTrace(const GlassesClient *glasses, const vec3_t mins, const vec3_t maxs, const vec3_t start,
                           const vec3_t end, int contentMask, TraceResults *results);
void GlassCl_PointTrace(const GlassesClient *glasses, const vec3_t start, const vec3_t end, int contentMask,
                        TraceResults *results);
// The process glass client's standing panes whose bounds touch the box, in pane order, at most
// maxCount (the renderer's mark search); 0 without a glass client. A pane gives its index, brush
// model, origin and angles.
int GlassCl_GetPiecesInBox(const vec3_t mins, const vec3_t maxs, const GlassPane **out, int maxCount);
// True as soon as the box's corner farthest along a plane's normal lies on or behind that plane.
bool GlassCl_BoxOutsidePlanes(const vec3_t mins, const vec3_t maxs, const CollisionPlane *planes, int count);

// The client game's events, posted to the glass frame: an explosion's push, a player's melee
// swing from the attacker's view over "player_bayonetRange" or "player_meleeRange".
void GlassCl_ExplosionEvent(const float pos[3], float radius, float forceMax, float forceMin, float value);
void GlassCl_MeleeEvent(int localClientNum, int attackerEntNum, bool bayonet);
// The glass client's part of a view, run by the renderer before its entity culling: intact and
// cracked panes, and shattered ones until their shards take over, added as glass brushes; with
// "r_enableGlassDpvs" only the panes whose bounds one of the view's visible cells takes.
void GlassCl_AddToScene(int localClientNum);
// The renderer's per-frame glass hook; it reads only the worker-thread mode.
void GlassCl_RendererHook();
// The client game's debug drawing of the glass renderer ("drawGlassDebug", "drawGlassBBox").
void GlassCl_DebugDraw();
// The glass part of the effects' vertex job for one local client's view: for the primary local
// client's first view the renderer's update first, stepped by the client's shown time while that
// client is active and past its logo; then the shards' vertices. Nothing without a glass client or
// in the worker-thread mode.
void Glass_GenerateVerts(int localClientNum, int view);
