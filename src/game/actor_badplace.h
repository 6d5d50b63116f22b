#pragma once
// Bad places: cylinders, arcs of them and brush volumes that actors of the listed teams avoid.
// The table of 256 places, its per-frame upkeep, the geometric queries the path and actor code
// ask, and the actors' flight to a safe node (AIS_BADPLACE).
#include <cstdint>

#include "game/actor.h"
#include "game/path_dynamic.h"
#include "universal/q_shared.h"

struct path_node_t;
struct game_entity_t;

enum : int {
    MAX_BADPLACES = 256,
    BADPLACE_MAX_PENDING = 256,
    BADPLACE_LINK_LIMIT = 10,
    BADPLACE_PING_MS = 250,
};

enum badplace_type_t : uint8_t {
    BADPLACE_FREE = 0,
    BADPLACE_ARC = 1,
    BADPLACE_BRUSH = 2,
    BADPLACE_REALLY_BAD = 3,
    BADPLACE_LIMITED_ARC = 4,
};

// The actor's in-bad-place mark.
enum : int32_t {
    ACTOR_BADPLACE_NONE = 0,
    ACTOR_BADPLACE_NORMAL = 1,
    ACTOR_BADPLACE_REALLY_BAD = 2,
};

// Arcs use the arc; a brush keeps its entity in the first word and its horizontal reach in the
// second (the largest-radius query reads it).
union badplace_shape_t {
    path_badplace_arc_t arc;
    struct {
        game_entity_t *ent;
        float radius;
        float unused[5];
    } brush;
};
static_assert(sizeof(badplace_shape_t) == 28);

struct badplace_t {
    int32_t endtime; // INT32_MAX: a named place without duration
    int32_t starttime;
    uint16_t name; // script string, 0 for an anonymous place
    uint8_t type;
    uint8_t teamflags;
    int32_t linkLimit;
    badplace_shape_t shape;
};
static_assert(sizeof(badplace_t) == 44);

extern badplace_t g_badplaces[MAX_BADPLACES];

void BadPlace_RegisterStatics();
void BadPlace_Clear();
void BadPlace_Shutdown();
// Null when an anonymous request has no duration (a script error is raised).
badplace_t *BadPlace_Alloc(int duration, unsigned int name);
// Null when bad places are switched off or the allocation failed.
badplace_t *BadPlace_Create(const badplace_shape_t *shape, unsigned int name, int duration, int teamflags, int type);
// Flags the named place for removal at the next frame; false when none has the name.
bool BadPlace_Remove(unsigned int name);
// Places made by the next frame's upkeep; they must be really bad.
void BadPlace_Pend(const badplace_shape_t *shape, unsigned int name, int duration, int teamflags, int type);
void BadPlace_UpdateLinks(const badplace_t *place, int delta);
void BadPlace_Frame();

bool BadPlace_SegmentCrossesCylinder(const vec3_t start, const vec3_t end, int teamFlags);
bool BadPlace_PointInAny(const vec3_t point);
bool BadPlace_NodeInAny(const path_node_t *node);
float BadPlace_LargestRadius();
void BadPlace_DebugDraw();

// The awareness draw, then whether any place holds the actor (teams aside).
bool Actor_InBadPlace(actor_t *self);

// AIS_BADPLACE.
bool Actor_BadPlace_Flee_Start(actor_t *self, int prevState);
actor_think_result_t Actor_BadPlace_FleeThink(actor_t *self);
