#pragma once
// The server's breakable glass: one record per pane of the map's glass set with the pane's state,
// the level time of its last change and the hit that shattered it, and the glass block that
// carries those states to clients in the game state and in every snapshot.
#include <cstdint>

#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

struct GlassPane;
struct Glasses;
struct dvar_t;
struct game_entity_t;
struct msg_t;
struct pointtrace_t;

enum GlassState : uint32_t {
    GLASS_PRISTINE = 0,
    GLASS_CRACKED = 1,
    GLASS_SHATTERED = 2,
    GLASS_INVALID = 3,
};

enum : int {
    MAX_GLASSES = 1000,
    GLASS_STATE_MASK = 0xF,
    GLASS_INDEX_SHIFT = 4,
    // The glass block's wire: a pane index, a state, the count and the end marker.
    GLASS_INDEX_BITS = 10,
    GLASS_STATE_BITS = 2,
    GLASS_COUNT_BITS = 16,
    GLASS_END_MARKER = 0x75CA,
};

struct GlassServer {
    // Bits 0-3 the state, bits 4-15 the pane index.
    uint32_t stateWord;
    const GlassPane *pane;
    int32_t changeTime;
    float health;
    float crackDamageRate;
    vec3_t impactPos;
    vec3_t impactDir;
};

struct GlassesServer {
    int32_t nextShatterTime;
    int32_t shatterInterval;
    bool inited;
    uint32_t numGlasses;
    GlassServer glasses[MAX_GLASSES];
    const dvar_t *damageMultiplier;
};

enum : int {
    // Radius damage, move traces and prediction look at no more panes than this at once.
    GLASS_RADIUS_QUERY_MAX = 100,
    GLASS_TRACE_QUERY_MAX = 128,
    GLASS_PREDICT_QUERY_MAX = 1024,
    // "shatterAllGlass" without an interval breaks at most this many panes.
    GLASS_SHATTER_ALL_MAX = 100,
    GLASS_SHATTER_INTERVAL_MIN = 10,
};

// Binds the map's panes, all pristine, unless panes are still bound from an earlier start; the
// first start also adds the glass commands and "glassDamageMultiplier".
void GlassSv_Init();
// The binding step of the start, for a given set (null: none).
void GlassSv_BindPanes(const Glasses *set);
// No panes until the next start.
void GlassSv_Shutdown();
// The end of every game frame: cracked panes lose health, the timed shattering goes on.
void GlassSv_Update();
// Restores pane states saved across a host migration: a 4-byte count, then per pane a state byte
// and, for a shattered pane, six floats of impact data. Data of another size or with another
// state changes nothing.
bool GlassSv_Load(const uint8_t *data, int size);
uint32_t GlassSv_NumGlasses();
// The pane record; an index past the panes is a drop error.
GlassServer *GlassSv_GetPane(uint32_t index);
GlassState GlassSv_GetState(const GlassServer *glass);
// Sets the state at the level time; a shattered pane keeps the hit.
void GlassSv_SetState(GlassServer *glass, GlassState state, int levelTime, const vec3_t impactPos,
                      const vec3_t impactDir);

// The panes still standing (not shattered) whose bounds touch the box, in pane order, at most
// maxCount of them.
int GlassSv_AreaQuery(const vec3_t mins, const vec3_t maxs, GlassServer **list, int maxCount);
int GlassSv_BoxQuery(const vec3_t mins, const vec3_t maxs, const GlassPane **list, int maxCount);

// Damage of a means of death to one pane: cracks it, or shatters it when its health runs out.
void GlassSv_Damage(int glassId, int damage, int mod, const vec3_t hitPos, const vec3_t hitDir);
// A blast: the panes within the radius (and the cone, when a direction is given) take damage
// falling off from maxDamage at the origin to minDamage at the radius.
void GlassSv_RadiusDamage(const vec3_t origin, float radius, float coneAngleCos, const vec3_t coneDirection,
                          float maxDamage, float minDamage, int mod);
// A pane the entity's move touched: vehicles, diving players, dogs and physics objects break
// through it; a bot is told it met glass.
void GlassSv_EntityTouch(uint32_t glassId, game_entity_t *ent);
// Touches the panes a fast entity is about to pass through.
void GlassSv_PredictTouch(game_entity_t *ent);

// A sweep against the standing panes when the mask has the glass contents: a nearer hit becomes
// a glass hit with the pane index.
void GlassSv_ClipMoveTrace(const vec3_t mins, const vec3_t maxs, const vec3_t start, const vec3_t end, int contentMask,
                           TraceResults *results);
void GlassSv_PointTrace(const pointtrace_t *clip, TraceResults *results);

// The panes changed at or after baseTime (a full list for 0 or less), in the smaller of the two
// forms; nothing at all when the map has no panes.
void GlassSv_WriteSnapshot(msg_t *msg, int baseTime);
void GlassSv_WriteGamestate(msg_t *msg);
// The block that says nothing changed; nothing when the map has no panes.
void GlassSv_WriteNoChange(msg_t *msg);

struct Glasses;
// The map's glass set: none while a mod runs or files are loose. The client's glass uses it too.
const Glasses *Glass_GetMapAsset();
