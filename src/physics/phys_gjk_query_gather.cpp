// The gather passes of the query output: every world piece, game entity and dynamic entity the
// output's query bounds reach becomes one record of the frame (an entity info per entity, a
// geometry info per geometry), built through the entities' geometry builders with the output as
// their collision visitor. The region passes run without a pass entity; the per-query filters
// apply later.
#include "bgame/bg_entity_state.h"
#include "physics/phys_gjk_query.h"

#include <algorithm>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_coll.h"
#include "bgame/bg_events.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_entities.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_mover.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_server.h"
#include "physics/phys_colgeom_visitor.h"
#include "physics/phys_geom_build.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_dobj.h"
#include "server/sv_game.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/dobj_utils.h"
#include "zk/physics/include/phys_assert.h"

namespace {

// Each value sizes a stack array and is also the limit handed to the query that fills it, so array
// and limit change together.
enum : int {
    GATHER_MAX_AREA_ENTITIES = 1024,
    GATHER_MAX_GLASS = 1024,
    GATHER_MAX_DYNENTS = 4096,
};

// A query whose content mask lacks this bit skips the pane pass before any area query is made.
constexpr uint32_t CONTENTS_GLASS = 0x10;

const vec3_t kProximityExtents = {70.0f, 70.0f, 20.0f};
// Copied as nine consecutive floats into the info of an entity that stays upright.
const vec3_t kIdentityAxis[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

// Boxes that only touch count as overlapping: with a query minimum of 10 on an axis, a box ending
// at 10 passes and one ending at 9.9 fails. One separated axis is enough to reject.
bool Box_Overlaps(const vec3_t mins, const vec3_t maxs, const gjk_query_output *output)
{
    for (int i = 0; i < 3; ++i) {
        if (mins[i] > output->m_query_max[i] || maxs[i] < output->m_query_min[i])
            return false;
    }
    return true;
}

// The tree stores a centre and half sizes, so a midpoint of 10 with a half size of 4 gives the
// range 6 to 14.
void Leaf_Box(const CollisionAabbTree *leaf, vec3_t mins, vec3_t maxs)
{
    Vec3Sub(leaf->midPoint, leaf->halfSize, mins);
    Vec3Add(leaf->midPoint, leaf->halfSize, maxs);
}

// A world piece's node: built (with the node's id) and recorded with its box the first time this
// frame.
template <class Build>
void World_TakePiece(gjk_query_output *output, const void *piece, const vec3_t mins, const vec3_t maxs,
                     Build &&build)
{
    // The node is found by the piece's address. A set m_data means an earlier gather has recorded
    // the piece, so overlapping regions cost a lookup and no second geometry.
    bpei_node_t *node = output->find_bpei(piece, nullptr);
    if (!node || node->m_data)
        return;
    gjk_base_t *geom = build();
    // A builder that gives nothing leaves m_data null, so the next gather that reaches the piece
    // tries the build again.
    if (!geom)
        return;
    // The geometry takes over the node's id, and the flag marks that id as set. Both are in place
    // before the record is made from the geometry.
    geom->m_unique_id = node->m_unique_id;
    geom->m_flags |= gjk_base_t::FLAG_GEOM_ID_VALID;
    node->m_data = output->add_geom_info(geom, nullptr, mins, maxs);
}

void World_TakeBrush(gjk_query_output *output, const CollisionBrush *brush)
{
    World_TakePiece(output, brush, brush->mins, brush->maxs, [&]() {
        // Bits 20 to 25 of the first axial side's surface flags become a number from 0 to 63;
        // 0x01500000 gives 21. That one side speaks for the whole brush.
        return gjk_brush_create(brush, (brush->axialSurfaceFlags[0][0] >> 20) & 0x3F, output);
    });
}

// The key is the partition and not the leaf: leaves that share a partition index share one record,
// which keeps the box of the leaf that came first.
void World_TakePartition(gjk_query_output *output, const CollisionAabbTree *leaf)
{
    vec3_t mins, maxs;
    Leaf_Box(leaf, mins, maxs);
    World_TakePiece(output, &cm.partitions[leaf->u.partitionIndex], mins, maxs,
                    [&]() -> gjk_base_t * { return gjk_partition_create(leaf, output); });
}

// The cache is refreshed with a content mask that can be wider than the query's, so each cached
// primitive is tested again for content and box before it is taken.
void gjk_query_gather_world_proximity(const gjk_query_input_t &input, gjk_query_output *output)
{
    const gjk_proximity_data_t *proximity = input.m_proximity_data;
    PHYS_ASSERT(proximity->overflow == 0, "(input.m_proximity_data->overflow == 0)");
    for (int i = 0; i < proximity->m_prim_count; ++i) {
        const CollisionPrim *prim = &proximity->m_prims[i];
        vec3_t mins, maxs;
        if (prim->type == COL_PARTITION) {
            const CollisionAabbTree *leaf = prim->aabbTree;
            Leaf_Box(leaf, mins, maxs);
            // A partition has its contents from its material, while a brush carries its own. One
            // bit in common with the query's mask is enough.
            if ((static_cast<uint32_t>(cm.info.materials[leaf->materialIndex].contents) & input.m_contents) &&
                Box_Overlaps(mins, maxs, output))
                World_TakePartition(output, leaf);
            continue;
        }
        PHYS_ASSERT(prim->type == COL_BRUSH, "(prim->type == COL_BRUSH)");
        const CollisionBrush *brush = prim->brush;
        if ((static_cast<uint32_t>(brush->contents) & input.m_contents) && Box_Overlaps(brush->mins, brush->maxs, output))
            World_TakeBrush(output, brush);
    }
}

// Walks the world tree directly. Bounds and content mask go into the intersection itself, so the
// pieces found are taken without a second test.
void gjk_query_gather_world_static(const gjk_query_input_t &input, gjk_query_output *output)
{
    // On the stack: thread-local storage this size would not fit the threads with small stacks.
    static_colgeom_visitor_t world;
    world.intersect_box(output->m_query_min, output->m_query_max, static_cast<int>(input.m_contents));
    for (int i = 0; i < world.m_brush_count; ++i)
        World_TakeBrush(output, world.m_brushes[i]);
    for (int i = 0; i < world.m_partition_leaf_count; ++i)
        World_TakePartition(output, world.m_partition_leaves[i]);
}

void gjk_query_gather_world(const gjk_query_input_t &input, gjk_query_output *output)
{
    gjk_proximity_data_t *proximity = input.m_proximity_data;
    if (!proximity) {
        gjk_query_gather_world_static(input, output);
        return;
    }
    // The refresh covers the cache's own contents and the query's together: masks 0x3 and 0x5 ask
    // for 0x7. It must come before the mask and the overflow state are read below.
    proximity->refresh(output->m_query_min, output->m_query_max, input.m_proximity_contents | input.m_contents,
                       kProximityExtents);
    // Each content bit the query asks for has to be in the cache's mask, or pieces of that content
    // would be absent from the cached list without notice.
    PHYS_ASSERT((proximity->m_mask & input.m_contents) == input.m_contents,
                "((input.m_proximity_data->m_mask & input.m_contents) == input.m_contents)");
    // The cached list is used only if it did not overflow. Otherwise the static walk answers for
    // the same bounds and contents, so the cache's capacity does not decide what the query finds.
    if (!proximity->overflow)
        gjk_query_gather_world_proximity(input, output);
    else
        gjk_query_gather_world_static(input, output);
}

// Players and actors other than dogs stay upright whatever their angles.
bool Gent_StaysUpright(const game_entity_t *ent)
{
    return (ent->s.eType == ET_PLAYER || ent->s.eType == ET_ACTOR) && !G_IsDogEntity(ent);
}

// The check a visit makes of its info's type.
const char *EntInfo_TypeCheck(gjk_ent_type_t type)
{
    // The text of the check depends on the type, so that the one shared visit still reports a
    // failed assertion in the terms of its own kind of entity.
    switch (type) {
    case ET_GENT:
        return "(ent_info->is_gent())";
    case ET_CENT:
        return "(ent_info->is_cent())";
    case ET_DENT:
        return "(ent_info->is_dent())";
    default:
        return "(ent_info->is_glass())";
    }
}

// One entity's visit of a pass: its info (placed by place when new this frame), then its
// geometries, built once per pass.
template <class Place, class Build>
void Visit_Entity(const gjk_query_input_t &input, gjk_query_output *output, void *ent, gjk_ent_type_t type,
                  int32_t pass, Place &&place, Build &&build)
{
    bool created;
    // The lookup reports through created whether the info is new. Only then is it placed, so later
    // passes that find the same info keep the origin and axes it already has.
    gjk_ent_info_t *info = output->find_ent_info(ent, type, &created);
    if (!info)
        return;
    if (created)
        place(info);
    PHYS_ASSERT(info->m_ent_type == type, EntInfo_TypeCheck(type));
    // The pass number stops repeats. In pass 7 an entity named by both the mover list and the area
    // list is stamped 7 at the first visit and skipped at the second; pass 8 builds its geometries
    // again.
    if (info->m_ent_type != type || info->m_visitor_count == pass)
        return;
    info->m_visitor_count = pass;
    // The visit is opened before the builder runs, because the builder hands its geometries to
    // this same output.
    output->begin_ent_visit(input, info);
    build();
}

void visit_gent(const gjk_query_input_t &input, gjk_query_output *output, game_entity_t *ent)
{
    const auto place = [ent](gjk_ent_info_t *info) {
        if (Gent_StaysUpright(ent))
            std::copy(&kIdentityAxis[0][0], &kIdentityAxis[0][0] + 9, &info->m_axis[0][0]);
        else
            AnglesToAxis(ent->r.currentAngles, info->m_axis);
        Vec3Copy(ent->r.currentOrigin, info->m_origin);
    };
    Visit_Entity(input, output, ent, ET_GENT, output->m_gent_query_visitor_count, place,
                 [&]() { gjk_gentity_create(ent, output, static_cast<int>(input.m_contents), false, false); });
}

// Non-brush-solid entities with a model count only through their model's physics collision maps.
bool Gent_Collides(const gjk_query_input_t &input, const game_entity_t *ent)
{
    // Everything that is not a non-brush-solid entity passes at once, without a look at its model.
    if (!BG_IsEntityNonBrushSolid(&ent->s))
        return true;
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    // Without a model object the entity still counts. With one it needs both a physics collision
    // map and contents that match the query.
    return !obj || (DObjHasPhysCollmap(obj) && DObjHasContents(obj, static_cast<int>(input.m_contents)));
}

void Gent_Consider(const gjk_query_input_t &input, gjk_query_output *output, int entnum)
{
    game_entity_t *ent = SV_GentityNum(entnum);
    // The lists hold entity numbers, so a slot that is empty or no longer in use is dropped here.
    if (!ent || !ent->r.inuse)
        return;
    // The ignore filter takes an entity info, so a temporary one with just type and entity puts
    // the question before the output gets a record of the entity.
    gjk_ent_info_t probe = {};
    probe.m_ent_type = ET_GENT;
    probe.m_ent = ent;
    if (!gjk_query_is_ent_ignored(input, &probe) && Gent_Collides(input, ent))
        visit_gent(input, output, ent);
}

void gjk_query_gather_gents(const gjk_query_input_t &input, gjk_query_output *output)
{
    // The number is raised once, ahead of both lists, so that they count as one pass and an entity
    // in both is built once.
    ++output->m_gent_query_visitor_count;
    int listed[GATHER_MAX_AREA_ENTITIES];
    const int count = CM_AreaEntities(output->m_query_min, output->m_query_max, listed, GATHER_MAX_AREA_ENTITIES,
                                      static_cast<int>(input.m_contents));
    // Movers are considered whatever the query bounds, as no box test is applied to their list
    // here. One that the area query found as well is stopped by its pass number.
    const int *movers = nullptr;
    const int moverCount = G_GetMovers(&movers);
    for (int i = 0; i < moverCount; ++i)
        Gent_Consider(input, output, movers[i]);
    for (int i = 0; i < count; ++i)
        Gent_Consider(input, output, listed[i]);
}

// Client entities come from the primary local client, whose client game may not be running.
constexpr int GATHER_LOCAL_CLIENT = 0;
constexpr int GATHER_MAX_CENTITY = 1024;

bool Cent_StaysUpright(const centity_t *cent)
{
    const entity_state_t &state = cent->nextState;
    if (state.eType == ET_PLAYER)
        return true;
    // The species is read from the actor member of a union, so the type test has to stand before
    // it.
    return state.eType == ET_ACTOR && !G_IsSpeciesDog(state.lerp.u.actor.species);
}

void visit_cent(const gjk_query_input_t &input, gjk_query_output *output, centity_t *cent)
{
    // Origin and angles come from the entity's pose, while the upright test reads the type from
    // nextState.
    const auto place = [cent](gjk_ent_info_t *info) {
        if (Cent_StaysUpright(cent))
            std::copy(&kIdentityAxis[0][0], &kIdentityAxis[0][0] + 9, &info->m_axis[0][0]);
        else
            AnglesToAxis(cent->pose.angles, info->m_axis);
        Vec3Copy(cent->pose.origin, info->m_origin);
    };
    // The movement gather builds client entities as the server builds its own: no bounds
    // fallback, characters from the ground up.
    Visit_Entity(input, output, cent, ET_CENT, output->m_cent_query_visitor_count, place, [&]() {
        gjk_centity_create(GATHER_LOCAL_CLIENT, cent, output, static_cast<int>(input.m_contents), false, false);
    });
}

void Cent_Consider(const gjk_query_input_t &input, gjk_query_output *output, int entnum)
{
    // Entity numbers from 0 to 1023 are accepted; the test comes before the number is used to look
    // up the entity.
    if (entnum < 0 || entnum >= GATHER_MAX_CENTITY)
        return;
    centity_t *cent = CG_GetEntity(GATHER_LOCAL_CLIENT, entnum);
    const entity_state_t &state = cent->nextState;
    // The pass entity is dropped here by its number, along with entities whose flags exclude
    // player collision or mark them as not solid.
    if ((static_cast<uint32_t>(state.lerp.eFlags2) & EF2_NO_PLAYER_COLLISION) || entnum == input.m_pass_entity ||
        (static_cast<uint32_t>(state.lerp.eFlags) & EF_NONSOLID))
        return;
    const int contents = static_cast<int>(input.m_contents);
    const DObj *obj = CG_GetEntityDObj(GATHER_LOCAL_CLIENT, entnum);
    // With a model object, a non-brush-solid entity is judged by its collision maps alone: the
    // return below also ends the case where they do not match, so the solid test never sees it.
    if (BG_IsEntityNonBrushSolid(&state) && obj) {
        if (DObjHasPhysCollmap(obj) && DObjHasContents(obj, contents))
            visit_cent(input, output, cent);
        return;
    }
    // The remaining entities, including non-brush-solid ones without a model object, need a
    // nonzero solid value and contents that share a bit with the query. The server's check lets an
    // entity without a model object through.
    if (state.solid && (CG_GetEntityContents(cent) & contents))
        visit_cent(input, output, cent);
}

void gjk_query_gather_cents(const gjk_query_input_t &input, gjk_query_output *output)
{
    ++output->m_cent_query_visitor_count;
    // A dedicated server without a client game has no client entities to give.
    if (!cg_entitiesArray)
        return;
    int listed[GATHER_MAX_AREA_ENTITIES];
    const int count = CG_AreaEntities(output->m_query_min, output->m_query_max, listed, GATHER_MAX_AREA_ENTITIES,
                                      static_cast<int>(input.m_contents));
    // As on the server, movers are considered without a box test, and the pass number absorbs
    // those that the area list repeats.
    const int *movers = nullptr;
    const int moverCount = CG_GetMovers(GATHER_LOCAL_CLIENT, &movers);
    for (int i = 0; i < moverCount; ++i)
        Cent_Consider(input, output, movers[i]);
    for (int i = 0; i < count; ++i)
        Cent_Consider(input, output, listed[i]);
}

// A pane is the same record for the server's glass and the client's.
void visit_glass(const gjk_query_input_t &input, gjk_query_output *output, const GlassPane *pane)
{
    const auto place = [pane](gjk_ent_info_t *info) {
        AnglesToAxis(pane->angles, info->m_axis);
        Vec3Copy(pane->origin, info->m_origin);
    };
    // Glass shares the game entities' pass number.
    Visit_Entity(input, output, const_cast<GlassPane *>(pane), ET_GLASS, output->m_gent_query_visitor_count, place,
                 [&]() { gjk_glass_create(pane, output, static_cast<int>(input.m_contents)); });
}

// The panes still standing in the region: the server's, or in prediction the client's.
void gjk_query_gather_glass(const gjk_query_input_t &input, gjk_query_output *output)
{
    if (!(input.m_contents & CONTENTS_GLASS))
        return;
    if (input.m_is_server) {
        GlassServer *listed[GATHER_MAX_GLASS];
        const int count = GlassSv_AreaQuery(output->m_query_min, output->m_query_max, listed, GATHER_MAX_GLASS);
        for (int i = 0; i < count; ++i)
            visit_glass(input, output, listed[i]->pane);
        return;
    }
    GlassClient *listed[GATHER_MAX_GLASS];
    const int count = GlassCl_AreaQuery(output->m_query_min, output->m_query_max, listed, GATHER_MAX_GLASS);
    for (int i = 0; i < count; ++i)
        visit_glass(input, output, listed[i]->pane);
}

void visit_dent(const gjk_query_input_t &input, gjk_query_output *output, DynEntityDef *def, int id, int drawType)
{
    // The pose is looked up inside the callback, so the lookup is made only for an info that is
    // new. The id and draw type serve that lookup; the info itself is found by the definition's
    // address.
    const auto place = [id, drawType](gjk_ent_info_t *info) {
        const DynEntityPose *pose = DynEnt_GetClientPose(id, drawType);
        QuatToAxis(pose->quat, info->m_axis);
        Vec3Copy(pose->origin, info->m_origin);
    };
    Visit_Entity(input, output, def, ET_DENT, output->m_dent_query_visitor_count, place,
                 [&]() { gjk_dynent_create(def, output, static_cast<int>(input.m_contents)); });
}

// Dynamic entities that collide while they are not simulated, of a type that simulates: the ones
// with a physics object are the physics world's.
bool Dent_Collides(const DynEntityDef *def, const DynEntityClient *client)
{
    // The properties can be null for a type, so they are tested before usePhysics is read. An
    // entity with the flag and a simulating type counts while physObjId is 0 and drops out once it
    // is set.
    const DynEntityProps *props = DynEnt_GetEntityProps(def->type);
    return (def->flags & DYNENT_FLAG_KEEP_CONSTRAINT_COLLISION) && props && props->usePhysics && !client->physObjId;
}

void gjk_query_gather_dents(const gjk_query_input_t &input, gjk_query_output *output)
{
    // One pass number covers all draw types.
    ++output->m_dent_query_visitor_count;
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        // Poses and definitions are looked up by draw type, but the area query and the entity
        // counts go by collision type, so the loop needs both numbers.
        const int collType = DynEntGetClientCollType(drawType);
        uint16_t ids[GATHER_MAX_DYNENTS];
        const int count =
            DynEntCl_AreaEntities(collType, output->m_query_min, output->m_query_max, -1, GATHER_MAX_DYNENTS, ids);
        for (int i = 0; i < count; ++i) {
            PHYS_ASSERT(ids[i] < cm.dynEntCount[collType],
                        "(unsigned)(dynEntId) < (unsigned)(cm.dynEntCount[DynEntGetClientCollType( drawType )])");
            // The check is repeated as a plain test, so a bad id is skipped even where the
            // assertion does not stop the program. With a count of 5 the ids 0 to 4 pass.
            if (ids[i] >= cm.dynEntCount[collType])
                continue;
            DynEntityDef *def = DynEnt_GetEntityDef(ids[i], drawType);
            if (Dent_Collides(def, DynEnt_GetClientEntity(ids[i], drawType)))
                visit_dent(input, output, def, ids[i], drawType);
        }
    }
}

} // namespace

void gjk_query_gather_dispatch(const gjk_query_input_t &input, gjk_query_output *output)
{
    ++output->m_region_gathers;
    // The flags are independent: a query can ask for any mix of world, entities and dynamic
    // entities, and with none of them set only the counter changes.
    if (input.m_query_flags & GJK_QUERY_WORLD)
        gjk_query_gather_world(input, output);
    if (input.m_query_flags & GJK_QUERY_ENTITIES) {
        if (input.m_is_server)
            gjk_query_gather_gents(input, output);
        else
            gjk_query_gather_cents(input, output);
        // Panes come under the entity flag on both sides and need the glass content bit as well.
        gjk_query_gather_glass(input, output);
    }
    if (input.m_query_flags & GJK_QUERY_DYNENTS)
        gjk_query_gather_dents(input, output);
}
