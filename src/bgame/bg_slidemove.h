#pragma once
// The slide move and the step slide move of one movement step. Collision mode 1 hands the slide to
// the convex-shape collision and probes the ground through it; any other mode sweeps the box.
#include <cstdint>

#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

struct pmove_t;
struct pml_t;
struct CollmapGeomList;
class gjk_base_t;
class gjk_polygon_cylinder_t;
class gjk_collision_visitor;

enum : int {
    // The convex-shape collision's query kind of players.
    GJK_QUERY_KIND_PLAYER = 3,
};

// The shape a context is made with when its description gives one.
enum gjk_shape_kind_t : int32_t {
    // An upright cylinder that fills the box.
    GJK_SHAPE_CYLINDER_FROM_BOUNDS = 0,
    // A model's collision map: its pieces, in the model's frame unturned as every context's shape
    // is, are swept together, each command's from the map its description gives; the cylinder
    // from the box when the model has none.
    GJK_SHAPE_COLLISION_MAP = 1,
};

struct gjk_shape_desc_t {
    gjk_shape_kind_t kind;
    vec3_t mins;
    vec3_t maxs;
    const CollmapGeomList *collisionMap;
};

// The convex-shape collision's description of one moving character (for players: its pmove
// record), filled per command.
struct gjk_collision_client_t {
    const void *key;
    int32_t isServer;
    // What the command's gather may take of the world: the primitives these options list, or the
    // whole world when they list none. None: the whole world.
    const IgnoreEntParams *gatherFilter;
    int32_t gatherContents;
    int32_t passEntityNum;
    int32_t queryKind;
    // A geometry the queries sweep in place of the context's shape, placed by its transform (three
    // axis rows, then its offset from the origin; the sweeps move an unturned shape, so the axis
    // rows are the identity). None for characters.
    const gjk_base_t *geometry;
    const vec3_t *transform;
    // The shape the context is made with; none gives the player's box.
    const gjk_shape_desc_t *shapeDesc;
};

// 1 when the move was clipped or stopped, 0 when the whole step was travelled freely.
int PM_SlideMove(pmove_t *pm, pml_t *pml, int gravity);
// The box sweep's slide move, whatever the collision mode.
int PM_SlideMoveTraced(pmove_t *pm, pml_t *pml, int gravity);
void PM_StepSlideMove(pmove_t *pm, pml_t *pml, int gravity);
// 0 when a prone player was put back to the start of the step.
int PM_ProneStepCheck(pmove_t *pm, const vec3_t startOrigin, const vec3_t startVelocity);
// Plane indices in ascending order of dot(velocity, plane), ties keep the earlier plane; returns
// the smallest dot product. 1 to 8 planes.
float PM_SortClipPlanes(const vec3_t velocity, int planeCount, const vec3_t *planes, int *permutation);

// The convex-shape collision context of a moving character, found or made (with the shape its
// description gives) for its key and locked from the beginning of its command to the end; its
// shape follows the character's box.
void GjkCollision_Begin(gjk_collision_client_t *client, const vec3_t origin);
void GjkCollision_End(gjk_collision_client_t *client, const vec3_t origin);
// Removes the local client's context (client map), or every context of the server map.
void GjkCollision_ClearLocalClient(int localClientNum);
void GjkCollision_ClearServer();
// The first contact of the character's shape swept from start to end against the geometry
// gathered at the beginning of its command (cleared when nothing is hit, or outside a command).
void GjkCollision_Trace(gjk_collision_client_t *context, TraceResults *result, const vec3_t start, const vec3_t end,
                        const vec3_t mins, const vec3_t maxs, int passEntityNum, int contentMask);
// The downward probe of the step slide move; hitFraction is the first hit's time.
void GjkCollision_GroundTrace(gjk_collision_client_t *context, TraceResults *result, const vec3_t start,
                              const vec3_t end, const vec3_t mins, const vec3_t maxs, int passEntityNum,
                              int contentMask, float *hitFraction);
// What one slide of a character's shape moves and how: filled by its owner.
struct gjk_slide_move_input_t {
    virtual ~gjk_slide_move_input_t() = default;
    // Once for every contact that enters the plane set, with what it touched (its hit type and
    // id: an entity, the world, or a glass pane, and the contact's normal) and the contact point.
    virtual void OnContact(const TraceResults &touched, const vec3_t point) {}

    float *origin = nullptr;
    float *velocity = nullptr;
    int gravity = 0;
    bool applyGravity = false;
    const float *mins = nullptr;
    const float *maxs = nullptr;
    int contentMask = 0;
    int passEntityNum = 0;
    float frameTime = 0.0f; // above 0
    bool onGround = false;  // snap to the ground at the end of the move
};

struct gjk_slide_move_result_t {
    vec3_t origin;
    vec3_t velocity;
    bool expensive;     // the slide failed and the shape was pushed out
    bool pushOutFailed; // the push out failed too and the shape moved in penetration mode
};

// The shape through one step, sliding along every contact plane at once; 1 when a plane was
// stored or a push out was needed.
int GjkCollision_SlideMove(gjk_collision_client_t *context, gjk_slide_move_input_t *input,
                           gjk_slide_move_result_t *result);
// Parts the player from the other players his shape overlaps, by at most maxPush.
void GjkCollision_PushPlayers(pmove_t *pm, const vec3_t origin, const vec3_t mins, const vec3_t maxs, int contentMask,
                              int passEntityNum, gjk_collision_client_t *context, float maxPush, float frameTime,
                              vec3_t resultOrigin);
// Another character as the moving shape meets it: a polygonal cylinder from its box with the
// surface type, in the allocator's memory (none when it has no room).
gjk_polygon_cylinder_t *GjkCollision_CreateCharacterShape(const vec3_t mins, const vec3_t maxs, int stype,
                                                          gjk_collision_visitor *allocator);
// Moves the origin out of the gathered geometry the shape touches or penetrates, in passes of the
// smallest move that satisfies every contact plane, characters included and then without them;
// contacts past the plane set's 128 are ignored. 1 when it moved the origin.
int GjkCollision_PushOut(gjk_collision_client_t *context, vec3_t origin, const vec3_t mins, const vec3_t maxs,
                         int contentMask);
// The character's shape while its context is locked; null outside its command.
const gjk_polygon_cylinder_t *GjkCollision_GetShape(const gjk_collision_client_t *client);
int GjkCollision_GetContextCount(int isServer);
// Draws the player's polygonal cylinder (12 sides) with render_player_collision set.
void GjkCollision_DrawPlayer(const pmove_t *pm);
// The capsule that fills the box mins..maxs at the origin: the rings round its two sphere
// centres, the arcs of its end caps and four lines down its sides.
void BG_GjkDrawCapsule(const vec3_t origin, const vec3_t mins, const vec3_t maxs);
// The brushes and world partitions the client side's last command gathered (bg_drawProximity).
void GjkCollision_GetProximityCounts(int *brushes, int *partitions);
// The GJK pair entries the character's context keeps (0 without a context).
int GjkCollision_GetPairCount(const gjk_collision_client_t *client);
