#pragma once
// The server's breakable glass: one record per pane of the map's glass set with the pane's state,
// the level time of its last change and the hit that shattered it, and the glass block that
// carries those states to clients in the game state and in every snapshot.
#include <cstdint>

#include "universal/q_shared.h"

struct GlassPane;
struct Glasses;
struct game_entity_t;
struct msg_t;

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
};

// Binds the map's panes, all pristine, unless panes are still bound from an earlier start.
void GlassSv_Init();
// The binding step of the start, for a given set (null: none).
void GlassSv_BindPanes(const Glasses *set);
// No panes until the next start.
void GlassSv_Shutdown();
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

// A pane the entity's move touched: a player diving to prone breaks through it.
void GlassSv_EntityTouch(uint32_t glassId, game_entity_t *ent);

// The panes changed at or after baseTime (a full list for 0 or less), in the smaller of the two
// forms; nothing at all when the map has no panes.
void GlassSv_WriteSnapshot(msg_t *msg, int baseTime);
void GlassSv_WriteGamestate(msg_t *msg);
// The block that says nothing changed; nothing when the map has no panes.
void GlassSv_WriteNoChange(msg_t *msg);
