/*
 * Shows collision data in the world and in the console, steered by console settings.
 * Phys_DebugFrame draws what needs no view, then hands the client's view to
 * Phys_DebugViewDisplays, which runs the enabled displays and, last, the selected trace tool.
 * World brushes and patches go into a store that outlives the frame; s_renderCache holds the
 * settings and view of its last walk and so decides when it must be filled again. The server and
 * client trace tools leave the partition they hit in s_lastTracePartition, which is cleared on
 * each pass before the tool runs.
 */
#include "physics/phys_debug.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bgame/bg_movers.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_main.h"
#include "cgame/cg_local.h"
#include "cgame/cg_spawn.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"
#include "client/cl_input.h"
#include "DynEntity/dynent_client.h"
#include "DynEntity/dynent.h"
#include "DynEntity/dynent_coll.h"
#include "cgame/cg_trace.h"
#include "game/g_avoid.h"
#include "gfx_d3d/r_debug.h"
#include "game/g_csindex.h"
#include "game/g_debug_draw.h"
#include "game/g_heli_flight.h"
#include "game/g_scr_const.h"
#include "game/g_vehicle_air.h"
#include "game/g_local.h"
#include "physics/phys_colgeom_visitor.h"
#include "physics/phys_debug_draw.h"
#include "physics/phys_geom_build.h"
#include "physics/phys_world.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg_netfields.h"
#include "server/sv_world.h"
#include "win32/win_critsect.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_path.h"

namespace {

// The TRACE_TOOL values are what debug_trace is set to, with 0 left free for no tool, so
// renumbering them changes what a console setting selects. VEHICLE_DEBUG_HEIGHT_LOCK is compared
// with g_vehicleDebug instead, and the last three are array limits.
enum : int {
    VEHICLE_DEBUG_HEIGHT_LOCK = 4,
    TRACE_TOOL_SIGHT = 1,
    TRACE_TOOL_SERVER = 2,
    TRACE_TOOL_CLIENT = 3,
    TRACE_TOOL_GEOMETRY = 4,
    TRACE_TOOL_SPAWN_DYNENT = 5,
    TRACE_TOOL_AVOID_NODES = 6,
    TRACE_TOOL_CLIENT_ENTITY_BOXES = 7,
    TRACE_TOOL_AIM = 8,
    TRACE_TOOL_CLIENT_TREE = 9,
    TRACE_TOOL_PATCHES_AND_MOVERS = 10,
    TRACE_TOOL_MOVER_INFOS = 11,
    TRACE_TOOL_NEAREST_BRUSHES = 12,
    STATIC_MODELS_MAX = 16384,
    STATIC_MODELS_SHOWN = 500,
    AIM_HITS_MAX = 12,
};

// The same bits as the "AI Sight" entry of kRenderMasks; a change to one should be matched in the
// other to keep the sight tool and that display in agreement.
constexpr unsigned int kSightContents = 0x02809803u;
// The vertical half size of the walked box; the horizontal one is the distance setting.
constexpr float kCollisionRenderHeight = 5000.0f;
constexpr float kGeometryToolHalfSize = 50.0f;
constexpr float kNearestBrushesHalfSize = 500.0f;
// The search box's centre sits this far below the view, so the box reaches 600 units down but 400
// up.
constexpr float kNearestBrushesDrop = 100.0f;

const vec4_t kPatchColor = {0.0f, 0.75f, 0.0f, 1.0f};
const vec4_t kHitColor = {1.0f, 0.0f, 0.0f, 1.0f};
const vec4_t kToolColor = {0.0f, 1.0f, 1.0f, 1.0f};
const vec4_t kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// The partition the last server or client trace tool hit, drawn white in the patch store.
int s_lastTracePartition = -1;

// The collision render's settings and view when it last walked the world.
struct CollisionRenderCache {
    // FLT_MAX in x marks that no walk has been made yet; Phys_DebugCollisionRender tests for it.
    vec3_t view = {FLT_MAX, 0.0f, 0.0f};
    bool bulletMeshes = false;
    bool patches = false;
    bool coloredPatches = false;
    bool brushes = false;
    // Differs from the fallback of 0 that RefreshRenderCache reads, so a fresh cache reports a
    // change under that setting.
    int mask = -1;
    float distance = 0.0f;
    bool entityBrushes = false;
};
CollisionRenderCache s_renderCache;

void CubeAround(const vec3_t centre, float half, vec3_t mins, vec3_t maxs)
{
    for (int i = 0; i < 3; ++i) {
        mins[i] = centre[i] - half;
        maxs[i] = centre[i] + half;
    }
}

float RenderDistance()
{
    // The fallback serves while the setting is not registered.
    return debugRenderCollisionDistance ? Dvar_GetFloat(debugRenderCollisionDistance) : 800.0f;
}

// Takes the console's current settings into the cache; true when any of them changed.
bool RefreshRenderCache()
{
    // Starting from the old cache carries the view over. It is no setting, is not compared here,
    // and is replaced only when the world is walked.
    CollisionRenderCache now = s_renderCache;
    now.bulletMeshes = Dvar_GetBool(g_bDebugRenderBulletMeshes);
    now.patches = Dvar_GetBool(g_bDebugRenderPatches);
    now.coloredPatches = Dvar_GetBool(g_bDebugRenderColoredPatches);
    now.brushes = Dvar_GetBool(g_bDebugRenderBrushes);
    now.mask = Dvar_GetIntOr(debugRenderMask, 0);
    now.distance = RenderDistance();
    now.entityBrushes = Dvar_GetBool(g_bDebugRenderEntityBrushes);
    const bool changed = now.bulletMeshes != s_renderCache.bulletMeshes || now.patches != s_renderCache.patches ||
                         now.coloredPatches != s_renderCache.coloredPatches ||
                         now.brushes != s_renderCache.brushes || now.mask != s_renderCache.mask ||
                         now.distance != s_renderCache.distance || now.entityBrushes != s_renderCache.entityBrushes;
    // Stored whether or not something changed, so a change is reported by one call alone and the
    // caller must act on it at once.
    s_renderCache = now;
    return changed;
}

// Hands what the box meets to the collision store: partitions as patches, brushes as windings.
class colgeom_debug_renderer_t : public colgeom_visitor_t {
public:
    colgeom_debug_renderer_t(const vec3_t view, bool drawPartitions, bool drawBrushes)
        : m_drawPartitions(drawPartitions), m_drawBrushes(drawBrushes)
    {
        Vec3Copy(view, m_view);
        // Inverted bounds that hold no ordinary box: the inside test in update_box fails for a
        // fresh renderer, and its first box leads to a walk.
        Vec3Set(m_mins, 1e38f, 1e38f, 1e38f);
        Vec3Set(m_maxs, -1e38f, -1e38f, -1e38f);
    }
    void visit_brush(const CollisionBrush *brush) override
    {
        if (m_drawBrushes)
            phys_debug_add_brush(brush, nullptr);
    }
    void visit_partition_leaf(const CollisionAabbTree *leaf) override
    {
        if (m_drawPartitions)
            phys_debug_add_patch(leaf);
    }
    void update_box(const vec3_t mins, const vec3_t maxs, int contents, const vec3_t margin) override
    {
        const bool inside = mins[0] >= m_mins[0] && mins[1] >= m_mins[1] && mins[2] >= m_mins[2] &&
                            maxs[0] <= m_maxs[0] && maxs[1] <= m_maxs[1] && maxs[2] <= m_maxs[2];
        // A box within the bounds already gathered needs no new walk, provided the contents match
        // too; another mask could select other brushes.
        if (contents == m_contents && inside)
            return;
        vec3_t grownMins;
        vec3_t grownMaxs;
        // The margin widens the box on both sides: mins of -800 with a margin of 50 become -850.
        // Phys_DebugCollisionRender passes a margin of zero.
        Vec3Sub(mins, margin, grownMins);
        Vec3Add(maxs, margin, grownMaxs);
        intersect_box(grownMins, grownMaxs, contents);
    }

private:
    vec3_t m_view;
    bool m_drawPartitions;
    bool m_drawBrushes;
};

// Indexed by the debugRenderMask setting, so the order is part of the console's interface.
// Phys_DebugRenderMaskToContents treats the last entry specially, and a new mask added behind it
// would take over that treatment.
const unsigned int kRenderMasks[PHYS_DEBUG_RENDER_MASKS] = {
    0xFFFFFFFFu, // "All"
    0x02818011u, // "Player"
    0x00010000u, // "PlayerClip Only"
    0x00000211u, // "Vehicle"
    0x02800491u, // "Helicopter"
    0x02820011u, // "AI Collision"
    0x02809803u, // "AI Sight"
    0x0280E833u, // "Weapon"
    0x01000000u, // "Mantle"
    0x0280EC93u, // "Physics"
    0x00803003u, // "Aim Assist"
    0x00807821u, // "Spawn Visibility"
};

// Carries the patch's origin through the untyped context of the brush tree visit; it lives on the
// caller's stack for the length of that visit.
struct PatchDraw {
    const float *origin;
};

void DrawPatchBrush(uint16_t brush, void *context)
{
    // Guards the array access below against an index outside the loaded brushes.
    if (brush >= cm.info.numBrushes)
        return;
    phys_debug_draw_hull_wire(&cm.info.brushes[brush], static_cast<PatchDraw *>(context)->origin, kPatchColor, true);
}

void DrawHeightLockPatches()
{
    for (int i = 0; i < num_heli_height_lock_patches; ++i) {
        const heli_height_lock_patch_t &patch = heli_height_lock_patches[i];
        // The negative test comes first, because the cast would turn -1 into a huge unsigned
        // number; together they keep the index inside cmodels.
        if (!patch.enabled || patch.model < 0 || static_cast<uint32_t>(patch.model) >= cm.numSubModels)
            continue;
        const CollisionLeaf &leaf = cm.cmodels[patch.model].leaf;
        // Node 0 is taken as a leaf without brushes, so there is nothing to visit.
        if (!leaf.leafBrushNode)
            continue;
        PatchDraw draw = {patch.origin};
        gjk_brush_tree_visit(&cm.info.leafbrushNodes[leaf.leafBrushNode], DrawPatchBrush, &draw);
    }
}

void PrintHistory(const char *label, int index, const PosHistory &history)
{
    Com_Printf(CON_CHANNEL_PHYS, "%s index: %d\n", label, index);
    for (const PosHistorySample &sample : history.samples)
        Com_Printf(CON_CHANNEL_PHYS, "%d (%6.2f,%6.2f,%6.2f)\n", sample.time, sample.origin[0], sample.origin[1],
                   sample.origin[2]);
}

// Every mover's position history, once: the tool switches itself off.
void PrintMoverInfos()
{
    Com_Printf(CON_CHANNEL_PHYS, "\n++++++++++++ MOVER INFOS ++++++++++++\n");
    for (int i = 0; i < level.num_entities; ++i) {
        const game_entity_t *ent = &g_entities[i];
        // Free entity slots are passed over before their history is looked up.
        const PosHistory *history = ent->r.inuse ? BG_FindServerPositionHistory(ent) : nullptr;
        if (history)
            PrintHistory("sv_mover", i, *history);
    }
    const int *movers = nullptr;
    const int moverCount = CG_GetMovers(0, &movers);
    for (int i = 0; i < moverCount; ++i) {
        // The client's list is checked against the entity range before an entry is used as an
        // index.
        if (movers[i] < 0 || movers[i] >= CG_MAX_ENTITIES)
            continue;
        if (const PosHistory *history = BG_FindClientPositionHistory(0, CG_GetEntity(0, movers[i])))
            PrintHistory("cl_mover", movers[i], *history);
    }
    Dvar_SetIntFromSource(debug_trace, 0, DVAR_SOURCE_INTERNAL);
}

void LerpPoint(const vec3_t from, const vec3_t to, float t, vec3_t out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = from[k] + (to[k] - from[k]) * t;
}

void ClearTrace(TraceResults *trace)
{
    memset(trace, 0, sizeof(*trace));
    // A fraction of 1 means the trace ran its full length. Left at 0 by the memset, an untouched
    // result would read as a hit at the start point.
    trace->fraction = 1.0f;
}

void StarAtHit(const vec3_t start, const vec3_t end, const TraceResults &trace)
{
    if (trace.fraction >= 1.0f)
        return;
    vec3_t hit;
    // The fraction is the share of the way to the hit: 0.25 on a line from x = 0 to x = 1000 puts
    // the star at x = 250.
    LerpPoint(start, end, trace.fraction, hit);
    phys_debug_draw_star(hit, kHitColor);
}

// The entity a trace tool hit, by number and model name; the world is no entity to name.
void PrintHitEntity(const TraceResults &trace)
{
    // The second test also bounds the index into g_entities below.
    if (trace.hitType != TRACE_HITTYPE_ENTITY || trace.hitId >= ENTITYNUM_WORLD)
        return;
    const game_entity_t *ent = &g_entities[trace.hitId];
    // An entity whose slot is free or that has no model is still printed by number, with an empty
    // name.
    const XModel *model = ent->r.inuse && ent->model ? G_GetModel(ent->model) : nullptr;
    Com_Printf(CON_CHANNEL_PHYS, "%d, %s\n", static_cast<int>(trace.hitId), model ? model->name : "");
}

void ServerTraceTool(const vec3_t start, const vec3_t end, unsigned int contents, bool sight)
{
    TraceResults trace;
    ClearTrace(&trace);
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    // Zero mins and maxs shrink the capsule to a plain line, and ENTITYNUM_NONE stands where an
    // entity to pass through would be named.
    G_TraceCapsule(&trace, start, zero, zero, end, ENTITYNUM_NONE, static_cast<int>(contents), nullptr);
    StarAtHit(start, end, trace);
    // The sight tool ends here: it shows its star but neither marks a partition nor prints an
    // entity.
    if (sight)
        return;
    s_lastTracePartition = trace.fraction < 1.0f ? trace.partitionIndex : -1;
    PrintHitEntity(trace);
}

void ClientTraceTool(const vec3_t start, const vec3_t end, unsigned int contents)
{
    TraceResults trace;
    ClearTrace(&trace);
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    CG_TraceCapsule(&trace, start, zero, zero, end, ENTITYNUM_NONE, static_cast<int>(contents));
    StarAtHit(start, end, trace);
    // A miss stores -1, so a partition hit earlier does not stay marked.
    s_lastTracePartition = trace.fraction < 1.0f ? trace.partitionIndex : -1;
    PrintHitEntity(trace);
}

// The world's geometry a mover standing at the view would gather.
void GeometryTool(const vec3_t view, unsigned int contents)
{
    static_colgeom_visitor_t visitor;
    const vec3_t mins = {-kGeometryToolHalfSize, -kGeometryToolHalfSize, -kGeometryToolHalfSize};
    const vec3_t maxs = {kGeometryToolHalfSize, kGeometryToolHalfSize, kGeometryToolHalfSize};
    // The view is both the start and the end of the sweep, so what is gathered is what a resting
    // box of 100 units a side meets. The visitor is local, so nothing carries over from the last
    // frame.
    Phys_UpdateSweptGeomCache(&visitor, view, view, mins, maxs, static_cast<int>(contents));
    for (int i = 0; i < visitor.m_brush_count; ++i)
        phys_debug_draw_hull_wire(visitor.m_brushes[i], nullptr, kPatchColor, true);
    for (int i = 0; i < visitor.m_partition_leaf_count; ++i)
        phys_debug_draw_partition_lines(visitor.m_partition_leaves[i], kWhite);
}

void AvoidNodesTool()
{
    // The count is also held to the array's size, so a larger count cannot lead the loop past the
    // last node.
    for (int i = 0; i < g_vehicleAvoidNodeCount && i < VEH_MAX_AVOID_NODES; ++i) {
        const vehicle_avoid_node_t &node = g_vehicleAvoidNodes[i];
        // Circles at the foot, the middle and the top of the node's cylinder: a node at z = 0 with
        // height 100 gets them at 0, 50 and 100.
        for (float share : {0.0f, 0.5f, 1.0f}) {
            const vec3_t at = {node.origin[0], node.origin[1], node.origin[2] + node.height * share};
            G_DebugCircle(at, node.radius, kToolColor, 1, true, 0);
        }
    }
}

constexpr float kSpawnToolDistance = 20.0f;
constexpr float kSpawnToolSpeed = 3.0f;
// Whether the use button was down when the spawn tool last looked.
bool s_spawnToolUseDown = false;

// Each release of the use button throws a copy of one of the level's model dynamic entities,
// picked at random, from just in front of the view along it.
void SpawnDynEntTool(const vec3_t start, const vec3_t end)
{
    const bool down = IN_GetKeyButton(0, KB_ACTIVATE)->active;
    const bool released = s_spawnToolUseDown && !down;
    // Stored before the early return below, so a release is used up by the call that sees it, even
    // when there is nothing to throw.
    s_spawnToolUseDown = down;
    const int count = DynEnt_GetEntityCount(DYNENT_COLL_CLIENT_MODEL);
    if (!released || count <= 0)
        return;
    // The count was found to be above zero, so the range 0 to count - 1 is not empty.
    const DynEntityDef *def = DynEnt_GetEntityDef(CG_RandomInt(0, count - 1), DYNENT_DRAW_MODEL);
    // A model the map gives without any physics preset cannot be thrown.
    if (!def->xModel || (!def->xModel->physPreset && !def->physPreset))
        return;
    vec3_t forward;
    Vec3Sub(end, start, forward);
    // Unit length makes the distance and the speed below independent of how long the trace line
    // is.
    Vec3Normalize(forward);
    vec3_t origin, launch;
    // Looking along x from the origin, the copy appears at (20, 0, 0) and is launched with (3, 0,
    // 0).
    Vec3Mad(start, kSpawnToolDistance, forward, origin);
    Vec3Scale(forward, kSpawnToolSpeed, launch);
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The definition's preset may be null here; the test above then made sure that the model has
    // one of its own.
    DynEntCl_Create(def->xModel, identity, origin, nullptr, launch, 0, def->physPreset);
}

constexpr float kClientBoxesHalfSize = 2000.0f;
constexpr int kClientBoxesMax = 1024;

// The solid boxes of the client entities around the view where they stand; an entity without a
// solid value has none.
void ClientEntityBoxesTool(const vec3_t view)
{
    vec3_t mins;
    vec3_t maxs;
    CubeAround(view, kClientBoxesHalfSize, mins, maxs);
    int list[kClientBoxesMax];
    // The mask of -1 has every bit set, so contents do not narrow the search; the list's size caps
    // how many boxes can be drawn.
    const int count = CG_AreaEntities(0, mins, maxs, list, kClientBoxesMax, -1);
    for (int i = 0; i < count; ++i) {
        const centity_t *cent = CG_GetEntity(0, list[i]);
        if (!cent->nextState.solid)
            continue;
        vec3_t local[2];
        vec3_t world[2];
        // The local bounds are filled because the call gives both pairs; the drawing needs the
        // world ones.
        CG_GetEntityLocalBounds(cent, local[0], local[1], world[0], world[1]);
        phys_debug_draw_aabb(world[0], world[1], kToolColor, 0);
    }
}

void AimTool()
{
    BulletHitInfo hits[AIM_HITS_MAX];
    int count = 0;
    CG_ComputeLocalPlayerAimTrace(hits, AIM_HITS_MAX, &count);
    // An aim that could not be set up lists nothing.
    if (count <= 0 || hits[0].hitEntity == ENTITYNUM_NONE)
        return;
    // Of the up to 12 hits asked for, the first is the one marked.
    phys_debug_draw_star(hits[0].position, kHitColor);
}

// The brush's point nearest to p: p clamped into its bounds, then back onto each side plane it
// lies outside of.
void NearestBrushPoint(const CollisionBrush &brush, const vec3_t p, vec3_t out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = std::clamp(p[k], brush.mins[k], brush.maxs[k]);
    // Starts from the clamped point, and a plane works on the point as the planes before it left
    // it. With dist 10 and a point at 13 along the normal, d is 3 and the point moves back 3 onto
    // the plane. A view inside the brush stays where it is, which gives a line of no length.
    for (uint32_t s = 0; s < brush.numsides; ++s) {
        const CollisionPlane *plane = brush.sides[s].plane;
        const float d = Vec3Dot(plane->normal, out) - plane->dist;
        if (d > 0.0f)
            Vec3Mad(out, -d, plane->normal, out);
    }
}

void NearestBrushesTool(const vec3_t view, unsigned int contents)
{
    static_colgeom_visitor_t visitor;
    const vec3_t centre = {view[0], view[1], view[2] - kNearestBrushesDrop};
    vec3_t mins;
    vec3_t maxs;
    CubeAround(centre, kNearestBrushesHalfSize, mins, maxs);
    visitor.intersect_box(mins, maxs, static_cast<int>(contents));
    for (int i = 0; i < visitor.m_brush_count; ++i) {
        vec3_t nearest;
        // The distance is measured from the view itself, not from the lowered centre of the search
        // box.
        NearestBrushPoint(*visitor.m_brushes[i], view, nearest);
        phys_debug_draw_line(view, nearest, kToolColor, 0, true);
    }
}

constexpr int kClientTreeMax = 1000;

// The client entities in the world's bounds, by the first model of those that have one.
void DumpClientCollisionTree()
{
    Com_Printf(CON_CHANNEL_PHYS, "DUMP CG COLLISION TREE\n");
    Com_Printf(CON_CHANNEL_PHYS, "===================\n");
    int list[kClientTreeMax];
    // Model 0 supplies the bounds of the whole world. The list holds at most 1000 entities.
    const int total = CG_AreaEntities(cm.cmodels[0].mins, cm.cmodels[0].maxs, list, kClientTreeMax, -1);
    int withModels = 0;
    for (int i = 0; i < total; ++i) {
        const DObj *obj = Com_GetClientDObj(list[i], 0);
        const XModel *model = obj && DObjGetNumModels(obj) ? DObjGetModel(obj, 0) : nullptr;
        if (!model)
            continue;
        ++withModels;
        Com_Printf(CON_CHANNEL_PHYS, "%s\n", model->name ? model->name : "");
    }
    // The total includes the entities that were passed over for having no model; the second number
    // counts the names printed.
    Com_Printf(CON_CHANNEL_PHYS, "total (%d), dobj (%d)\n", total, withModels);
    Com_Printf(CON_CHANNEL_PHYS, "===================\n");
}

unsigned int TraceContents()
{
    // Shared by the trace tools and the bullet mesh texts. Settings other than 1 and 2, and a
    // missing one, use the same bits as the "Weapon" entry of kRenderMasks.
    switch (Dvar_GetIntOr(g_bDebugRenderMeshType, 0)) {
    case 1:
        return 0x0280E893u;
    case 2:
        return 0x00001000u;
    default:
        return 0x0280E833u;
    }
}

// ---------------------------------------------------------------------------------------------
// Entities near the view and what the view points at

constexpr unsigned int kEntityBrushesMask = 0x42DCE83Bu;
// Limits the server list and the client list separately, and again how many dynamic entities of
// each kind are drawn.
constexpr int kNearEntitiesMax = 200;
constexpr float kNearEntitiesHalfSize = 2000.0f;
constexpr unsigned int kMarkedEntityFlags = 0x405C0008u;
const vec4_t kEntityColor = {0.0f, 0.5f, 1.0f, 0.5f};
const vec4_t kMarkedEntityColor = {1.0f, 0.5f, 0.0f, 0.5f};

// Builds the placement the collision map drawing takes: rows 0 to 2 are the entity's axes and row
// 3 is its origin.
void EntityRows(const game_entity_t &ent, float rows[4][3])
{
    vec3_t axis[3];
    AnglesToAxis(ent.r.currentAngles, axis);
    for (int r = 0; r < 3; ++r)
        Vec3Copy(axis[r], rows[r]);
    Vec3Copy(ent.r.currentOrigin, rows[3]);
}

// The entity's models' collision, else its brush model; a box trigger also shows its bounds.
void DrawEntityCollision(const game_entity_t &ent)
{
    const float *color = (ent.flags & kMarkedEntityFlags) ? kMarkedEntityColor : kEntityColor;
    float rows[4][3];
    EntityRows(ent, rows);
    if (const DObj *obj = Com_GetServerDObj(ent.s.number)) {
        // An entity with a DObj is drawn by its models alone; the brush model is looked at when
        // there is no DObj.
        for (int m = 0; m < DObjGetNumModels(obj); ++m)
            phys_debug_draw_model_collmap(DObjGetModel(obj, m), &ent, rows, color);
    } else if (ent.r.isBrushModel) {
        phys_debug_draw_brushmodel_collmap(static_cast<uint32_t>(SV_ClipHandleForEntity(&ent)), &ent, rows, color);
    }
    // The test for zero keeps an entity without a classname from matching should the constant
    // itself be zero.
    if (ent.classname && ent.classname == scr_const.trigger_box)
        phys_debug_draw_aabb(ent.r.absmin, ent.r.absmax, color, 0);
}

// Limits the candidates before they are sorted by distance: with more in the box, the nearest are
// picked from those the query returned.
constexpr int kNearDynEntsMax = 1000;
const vec4_t kDynEntColor = {0.5f, 1.0f, 0.5f, 0.5f};

// Pairs an id with its sort key, so that the sort needs no further lookups.
struct DynEntDistance {
    float distSq;
    uint16_t id;
};

// A client dynamic entity at its pose: a brush one as its brush model, another as its model's
// collision map.
void DrawDynEntCollision(int id, int drawType)
{
    const DynEntityDef *def = DynEnt_GetEntityDef(id, drawType);
    const DynEntityPose *pose = DynEnt_GetClientPose(id, drawType);
    // Without a definition or a pose there is nothing to place, so the entity is left out.
    if (!def || !pose)
        return;
    vec3_t axis[3];
    QuatToAxis(pose->quat, axis);
    float rows[4][3];
    for (int r = 0; r < 3; ++r)
        Vec3Copy(axis[r], rows[r]);
    Vec3Copy(pose->origin, rows[3]);
    if (drawType == DYNENT_COLL_CLIENT_BRUSH)
        phys_debug_draw_brushmodel_collmap(def->brushModel, def, rows, kDynEntColor);
    else
        phys_debug_draw_model_collmap(DynEnt_GetModel(def, DynEnt_GetClientEntity(id, drawType)), def, rows,
                                      kDynEntColor);
}

// Of each kind, the 200 client dynamic entities in the box nearest to the view.
void DrawNearDynEnts(const vec3_t view, const vec3_t mins, const vec3_t maxs, unsigned int mask)
{
    // Relies on the client model and client brush kinds being neighbours in their enum; a kind put
    // between them would be drawn here too.
    for (int drawType = DYNENT_COLL_CLIENT_MODEL; drawType <= DYNENT_COLL_CLIENT_BRUSH; ++drawType) {
        const int collType = DynEntGetClientCollType(drawType);
        uint16_t ids[kNearDynEntsMax];
        const int count = DynEntCl_AreaEntities(collType, mins, maxs, static_cast<int>(mask), kNearDynEntsMax, ids);
        std::vector<DynEntDistance> near;
        for (int i = 0; i < count; ++i) {
            // An id without a collision record has no distance to sort by and is dropped.
            if (const DynEntityColl *coll = DynEnt_GetEntityColl(collType, ids[i]))
                near.push_back({DynEnt_EntityDistSq(coll, view), ids[i]});
        }
        // partial_sort needs its middle inside the range, hence the smaller of the two sizes: 350
        // candidates show the 200 nearest, 50 show all 50. The rest are left in no order.
        const size_t shown = std::min<size_t>(near.size(), kNearEntitiesMax);
        std::partial_sort(near.begin(), near.begin() + shown, near.end(),
                          [](const DynEntDistance &a, const DynEntDistance &b) { return a.distSq < b.distSq; });
        for (size_t i = 0; i < shown; ++i)
            DrawDynEntCollision(near[i].id, drawType);
    }
}

// A client-only entity (a client trigger, say) as the server's: its models' collision, else its
// brush model; a box trigger also shows its bounds.
void DrawClientEntityCollision(const centity_t &cent)
{
    const float *color = (cent.flags & CENT_FLAG_CLIENT_TRIGGER) ? kMarkedEntityColor : kEntityColor;
    float rows[4][3];
    vec3_t axis[3];
    AnglesToAxis(cent.pose.angles, axis);
    for (int r = 0; r < 3; ++r)
        Vec3Copy(axis[r], rows[r]);
    Vec3Copy(cent.pose.origin, rows[3]);
    if (const DObj *obj = Com_GetClientDObj(cent.nextState.number, 0)) {
        for (int m = 0; m < DObjGetNumModels(obj); ++m)
            phys_debug_draw_model_collmap(DObjGetModel(obj, m), &cent, rows, color);
    } else if (static_cast<uint32_t>(cent.nextState.solid) == CG_SOLID_BMODEL) {
        // The solid value says that the entity is a brush model, and its index then names which
        // one.
        phys_debug_draw_brushmodel_collmap(static_cast<uint32_t>(cent.nextState.index), &cent, rows, color);
    }
    if (cent.flags & CENT_FLAG_TRIGGER_BOX)
        phys_debug_draw_aabb(cent.pose.absMin, cent.pose.absMax, color, 0);
}

void DrawNearEntities(const vec3_t view, unsigned int mask)
{
    vec3_t mins;
    vec3_t maxs;
    CubeAround(view, kNearEntitiesHalfSize, mins, maxs);
    // One buffer for both queries: the server's results must be drawn before the client query
    // overwrites them.
    int list[kNearEntitiesMax];
    const int count = CM_AreaEntities(mins, maxs, list, kNearEntitiesMax, static_cast<int>(mask));
    for (int i = 0; i < count; ++i) {
        // The range is checked before the id is used as an index, and free slots are skipped.
        if (list[i] >= 0 && list[i] < MAX_GENTITIES && g_entities[list[i]].r.inuse)
            DrawEntityCollision(g_entities[list[i]]);
    }
    // The server's entities stand for the snapshot ones; the client's own come after them.
    const int clientCount = CG_AreaEntities(0, mins, maxs, list, kNearEntitiesMax, static_cast<int>(mask));
    for (int i = 0; i < clientCount; ++i) {
        if (list[i] >= CG_MAX_SNAPSHOT_ENTITIES && list[i] < CG_MAX_ENTITIES)
            DrawClientEntityCollision(*CG_GetEntity(0, list[i]));
    }
    DrawNearDynEnts(view, mins, maxs, mask);
}

// One model's lines of the bullet mesh description, one below the other from the point. The
// triangle statistics are not kept by this system.
void DescribeModel(const XModel *model, int part, const char *kind, vec3_t at)
{
    const vec4_t color = {1.0f, 1.0f, 1.0f, 1.0f};
    char text[256];
    auto line = [&](const char *out) {
        PhysDebug_Text(at, color, 0.5f, out);
        // The array parameter is the caller's own point, so it stays lowered after the return. A
        // model with a bullet mesh takes four lines and moves it 32 units down, which is why the
        // models of one entity stack instead of overprinting.
        at[2] -= 8.0f;
    };
    snprintf(text, sizeof(text), "%s(%d)", model->name ? model->name : "", part);
    line(text);
    // A negative level means that the model has no collision level of detail, and the text ends
    // after two lines.
    if (model->collLod < 0) {
        line("  No bullet mesh");
        return;
    }
    snprintf(text, sizeof(text), "  %s, tris(%d), avgarea(%d)", kind, 0, 0);
    line(text);
    snprintf(text, sizeof(text), "lods(%d) collod(%d), bones(%d)", model->numLods, model->collLod,
                model->numBones);
    line(text);
    snprintf(text, sizeof(text), "collmaps(%d)", model->collmapCount);
    line(text);
}

// The client dynamic entity the view trace meets, described by its model; false when none.
bool DescribeDynEntMesh(const vec3_t start, const vec3_t end, unsigned int contents)
{
    DynEntityClip clip;
    Vec3Copy(start, clip.extents.start);
    Vec3Copy(end, clip.extents.end);
    // Works from the start and end set above, so it has to follow them and come before the trace.
    CM_CalcTraceExtents(&clip.extents);
    // No half size makes the trace a thin line.
    Vec3Clear(clip.halfExtents);
    clip.contentmask = static_cast<int>(contents);
    clip.traceModels = true;
    TraceResults trace;
    ClearTrace(&trace);
    DynEntCl_PointTrace(&clip, &trace);
    // A miss or a hit of another type returns false, and DescribeBulletMeshes goes on to the
    // client game's trace.
    if (trace.fraction >= 1.0f || trace.hitType != TRACE_HITTYPE_DYNENT_MODEL)
        return false;
    const int drawType = DYNENT_COLL_CLIENT_MODEL;
    const DynEntityDef *def = DynEnt_GetEntityDef(trace.hitId, drawType);
    const XModel *model = def ? DynEnt_GetModel(def, DynEnt_GetClientEntity(trace.hitId, drawType)) : nullptr;
    if (!model)
        return false;
    vec3_t at;
    // Half the fraction puts the text midway between the view and the hit, in front of the
    // surface: a hit at 0.5 of the line writes at 0.25.
    LerpPoint(start, end, trace.fraction * 0.5f, at);
    DescribeModel(model, trace.partIndex, "dynent", at);
    return true;
}

// What the view trace hits: a client dynamic entity first, else through the client game an
// entity's models or a static model.
void DescribeBulletMeshes(const vec3_t start, const vec3_t end, unsigned int contents)
{
    if (DescribeDynEntMesh(start, end, contents))
        return;
    TraceResults trace;
    ClearTrace(&trace);
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    CG_TraceCapsule(&trace, start, zero, zero, end, ENTITYNUM_NONE, static_cast<int>(contents));
    if (trace.fraction >= 1.0f)
        return;
    vec3_t at;
    LerpPoint(start, end, trace.fraction * 0.5f, at);
    if (trace.hitType == TRACE_HITTYPE_ENTITY) {
        const DObj *obj = Com_GetClientDObj(trace.hitId, 0);
        // The test of obj stands in the loop's condition, so an entity without a DObj writes
        // nothing.
        for (int m = 0; obj && m < DObjGetNumModels(obj); ++m)
            DescribeModel(DObjGetModel(obj, m), trace.partIndex, "dobj", at);
    } else if (trace.staticModel && trace.staticModel->xmodel) {
        DescribeModel(trace.staticModel->xmodel, trace.partIndex, "static", at);
    }
}

// ---------------------------------------------------------------------------------------------
// Static models

struct StaticModelDistance {
    float distSq;
    const ClipStaticModel *model;
};

float BoundsDistanceSq(const vec3_t p, const vec3_t mins, const vec3_t maxs)
{
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        // Per axis this is how far the point lies outside the bounds, and 0 within them. A point
        // at x = 5 beside bounds of 0 to 2, inside on y and z, gives 3 * 3 = 9; a point inside
        // gives 0. The square is enough for ordering and saves the root.
        const float d = p[k] < mins[k] ? mins[k] - p[k] : (p[k] > maxs[k] ? p[k] - maxs[k] : 0.0f);
        sum += d * d;
    }
    return sum;
}

int StaticModelCount()
{
    return static_cast<int>(std::min<uint32_t>(cm.numStaticModels, STATIC_MODELS_MAX));
}

// A line to the sky from the centre of each of the 500 static models nearest to the view.
void DrawStaticModelBounds(const vec3_t view)
{
    std::vector<StaticModelDistance> models;
    for (int i = 0; i < StaticModelCount(); ++i) {
        const ClipStaticModel &model = cm.staticModelList[i];
        // Keeps a pointer into the map's own list, not a copy, so the vector must not outlive the
        // loaded map; here it ends with the call.
        models.push_back({BoundsDistanceSq(view, model.absmin, model.absmax), &model});
    }
    const size_t shown = std::min<size_t>(models.size(), STATIC_MODELS_SHOWN);
    std::partial_sort(models.begin(), models.begin() + shown, models.end(),
                      [](const StaticModelDistance &a, const StaticModelDistance &b) { return a.distSq < b.distSq; });
    for (size_t i = 0; i < shown; ++i) {
        const ClipStaticModel &model = *models[i].model;
        vec3_t centre;
        LerpPoint(model.absmin, model.absmax, 0.5f, centre);
        const vec3_t sky = {centre[0], centre[1], centre[2] + 10000.0f};
        phys_debug_draw_line(centre, sky, kToolColor, 0, true);
    }
}

// One line per distinct model: its instances, levels of detail and average bounds size. The
// collision triangle count is not kept by this system.
void DumpStaticModels()
{
    // Switched off first, so one request gives one dump.
    Dvar_SetBoolFromSource(g_dumpStaticModels, false, DVAR_SOURCE_INTERNAL);
    const int count = StaticModelCount();
    Com_Printf(CON_CHANNEL_PHYS, "Static models %d\n\n", count);
    std::vector<const ClipStaticModel *> models;
    for (int i = 0; i < count; ++i)
        models.push_back(&cm.staticModelList[i]);
    // Sorting by the model's address brings the instances of a model together, which the grouping
    // below depends on. The printed order therefore follows memory, not names.
    std::stable_sort(models.begin(), models.end(),
                     [](const ClipStaticModel *a, const ClipStaticModel *b) { return a->xmodel < b->xmodel; });
    for (size_t first = 0; first < models.size();) {
        size_t last = first;
        vec3_t dims = {0.0f, 0.0f, 0.0f};
        // Takes at least the entry at first, as that equals itself. So refs is 1 or more, the
        // division below is defined and the outer loop advances. For models A, A, B the groups are
        // 0 to 2 with refs 2, then 2 to 3 with refs 1.
        for (; last < models.size() && models[last]->xmodel == models[first]->xmodel; ++last) {
            for (int k = 0; k < 3; ++k)
                dims[k] += models[last]->absmax[k] - models[last]->absmin[k];
        }
        const int refs = static_cast<int>(last - first);
        Vec3Scale(dims, 1.0f / static_cast<float>(refs), dims);
        const XModel *xmodel = models[first]->xmodel;
        // Instances without a model form a group of their own, printed with an empty name and 0
        // levels.
        Com_Printf(CON_CHANNEL_PHYS, "%-42s\t refs( %4d ) lods( %d ) ncol_tris( %4d )   avr dims( %5.0f, %5.0f, %5.0f )\n",
                   xmodel && xmodel->name ? xmodel->name : "", refs, xmodel ? xmodel->numLods : 0, 0, dims[0],
                   dims[1], dims[2]);
        first = last;
    }
}

} // namespace

// Turns the debugRenderMask setting into contents bits. The unsigned comparison catches negative
// input as well: -1 becomes the largest unsigned value and so counts as past the table.
unsigned int Phys_DebugRenderMaskToContents(int mask)
{
    // The value is console input: past the table it renders everything.
    if (static_cast<unsigned>(mask) >= static_cast<unsigned>(PHYS_DEBUG_RENDER_MASKS))
        return 0xFFFFFFFFu;
    // The last entry gives way to a slightly different mask while this setting is on.
    if (mask == PHYS_DEBUG_RENDER_MASKS - 1 && Dvar_GetBool(Dvar_FindVar("spawnsystem_old_vis_mask")))
        return 0x00806821u;
    return kRenderMasks[mask];
}

// Gives -1 when no trace tool has marked a partition since the last reset.
int Phys_DebugLastTracePartition()
{
    return s_lastTracePartition;
}

void Phys_DebugResetCollisionRender()
{
    // The store itself is not emptied here. The default view makes the next
    // Phys_DebugCollisionRender with a display switched on walk the world again, and that walk
    // replaces the contents.
    s_renderCache = CollisionRenderCache();
    s_lastTracePartition = -1;
}

void Phys_DebugCollisionRender(const vec3_t view, bool patches, bool brushes)
{
    // Has to run before the test below, so that switching both displays off is itself seen as a
    // change and clears the store once instead of on every frame.
    const bool changed = RefreshRenderCache();
    if (!patches && !brushes) {
        if (changed) {
            Sys_EnterCriticalSection(CRITSECT_MOVEMENT_PHYSICS);
            phys_debug_reset_collision_store();
            R_ClearDebugPolygons();
            Sys_LeaveCriticalSection(CRITSECT_MOVEMENT_PHYSICS);
        }
        return;
    }
    // A new walk is due once the view has moved half this distance, as 0.25 is 0.5 squared. With
    // 800 that is 400 units, when the box walked last still reaches 400 units past the view.
    const float distance = s_renderCache.distance;
    // Near the last walk with the same settings the drawing stands.
    if (!changed && s_renderCache.view[0] != FLT_MAX &&
        Vec3DistanceSq(view, s_renderCache.view) < distance * distance * 0.25f)
        return;
    Vec3Copy(view, s_renderCache.view);
    const vec3_t half = {distance, distance, kCollisionRenderHeight};
    vec3_t mins;
    vec3_t maxs;
    Vec3Sub(view, half, mins);
    Vec3Add(view, half, maxs);
    const vec3_t noMargin = {0.0f, 0.0f, 0.0f};
    // Emptying and refilling happen under one hold of the lock, so another thread that takes it
    // does not find the store half filled.
    Sys_EnterCriticalSection(CRITSECT_MOVEMENT_PHYSICS);
    phys_debug_reset_collision_store();
    // Made anew for each walk, so it remembers no earlier box that could make update_box skip the
    // work.
    colgeom_debug_renderer_t renderer(view, patches, brushes);
    renderer.update_box(mins, maxs, static_cast<int>(Phys_DebugRenderMaskToContents(s_renderCache.mask)), noMargin);
    Sys_LeaveCriticalSection(CRITSECT_MOVEMENT_PHYSICS);
}

// Runs one tool for one frame. Tools that look at the surroundings take the start point alone, the
// tracing ones take the whole line, and an unknown number does nothing.
void Phys_DebugTraceTool(int tool, const vec3_t start, const vec3_t end)
{
    const unsigned int contents = TraceContents();
    switch (tool) {
    case TRACE_TOOL_SIGHT:
        // Uses its own fixed contents, so the mesh type setting has no effect on this tool.
        ServerTraceTool(start, end, kSightContents, true);
        break;
    case TRACE_TOOL_SERVER:
        ServerTraceTool(start, end, contents, false);
        break;
    case TRACE_TOOL_CLIENT:
        ClientTraceTool(start, end, contents);
        break;
    case TRACE_TOOL_GEOMETRY:
        GeometryTool(start, contents);
        break;
    case TRACE_TOOL_SPAWN_DYNENT:
        SpawnDynEntTool(start, end);
        break;
    case TRACE_TOOL_AVOID_NODES:
        AvoidNodesTool();
        break;
    case TRACE_TOOL_CLIENT_ENTITY_BOXES:
        ClientEntityBoxesTool(start);
        break;
    case TRACE_TOOL_AIM:
        AimTool();
        break;
    case TRACE_TOOL_CLIENT_TREE:
        DumpClientCollisionTree();
        break;
    case TRACE_TOOL_PATCHES_AND_MOVERS:
        // Drawn before the histories are printed, since that sets debug_trace back to 0; one
        // selection of this tool thus shows the patches for a single pass.
        DrawHeightLockPatches();
        PrintMoverInfos();
        break;
    case TRACE_TOOL_MOVER_INFOS:
        PrintMoverInfos();
        break;
    case TRACE_TOOL_NEAREST_BRUSHES:
        NearestBrushesTool(start, contents);
        break;
    default:
        break;
    }
}

void Phys_DebugViewDisplays(const vec3_t start, const vec3_t forward)
{
    vec3_t end;
    Vec3Mad(start, static_cast<float>(PHYS_DEBUG_TRACE_LENGTH), forward, end);
    if (Dvar_GetBool(g_bDebugRenderBulletMeshes))
        DescribeBulletMeshes(start, end, TraceContents());
    const bool patches = Dvar_GetBool(g_bDebugRenderPatches);
    const bool brushes = Dvar_GetBool(g_bDebugRenderBrushes);
    // With patches or brushes shown, entities are filtered by the same mask as the world, so both
    // displays agree; otherwise the wider entity mask applies.
    if (Dvar_GetBool(g_bDebugRenderEntityBrushes))
        DrawNearEntities(start, patches || brushes ? Phys_DebugRenderMaskToContents(Dvar_GetIntOr(debugRenderMask, 0))
                                                   : kEntityBrushesMask);
    // Cleared before the trace tool at the end of this method, so a partition stays marked only
    // while a tool keeps hitting it.
    s_lastTracePartition = -1;
    // Called even when both displays are off, because that call is what empties the store after
    // they are switched off.
    Phys_DebugCollisionRender(start, patches, brushes);
    if (Dvar_GetBool(g_bDebugRenderStaticModelsBounds))
        DrawStaticModelBounds(start);
    if (Dvar_GetBool(g_dumpStaticModels))
        DumpStaticModels();
    // Runs last, so the partition it stores survives the reset above. A setting of 0 or a missing
    // one selects no tool.
    if (const int tool = Dvar_GetIntOr(debug_trace, 0))
        Phys_DebugTraceTool(tool, start, end);
}

void Phys_DebugFrame()
{
    Avoid_DebugDraw();
    // The setting is tested for null first, as it may not be registered yet. This display and the
    // one above work without a client view.
    if (g_vehicleDebug && Dvar_GetInt(g_vehicleDebug) == VEHICLE_DEBUG_HEIGHT_LOCK)
        DrawHeightLockPatches();
    // The view's displays and tools need the client game's view.
    vec3_t start;
    vec3_t forward;
    // The client's globals are checked before the view is asked for; without either, the rest of
    // the frame's displays are skipped and the store stays as it was.
    if (!CG_GetLocalClientGlobals(0) || !CG_GetViewOriginAndForward(0, start, forward))
        return;
    Phys_DebugViewDisplays(start, forward);
}
