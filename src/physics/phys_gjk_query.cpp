/*
 * Collects the geometry a moving box could hit and hands each query its own candidates. A frame
 * runs begin_frame, then begin_query and gjk_query_gather_geoms per query, then end_frame. Entity
 * and geometry records live in one transient allocator and one total list; a query inside the
 * cached region reuses them, while one outside widens the region and gathers again. Each query
 * filters that list by contents, kind, entity and skip list, then by a swept box test, and chains
 * the survivors in m_list_geom_info. The boxes queried in a frame, kept relative to the mover,
 * predict the region the next begin_frame gathers.
 */
#include "physics/phys_gjk_query.h"

#include <algorithm>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_entity_record.h"
#include "game/g_local.h"
#include "physics/phys_geom_ids.h"
#include "qcommon/com_sessionmode.h"
#include "server/sv_game.h"
#include "universal/com_vector.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_mem.h"
#include "zk/zk_system.h"

namespace {

// How far the gathered region reaches past the boxes it was gathered for.
constexpr float GJK_REGION_GROWTH = 10.0f;
// A move counts as entering a face once it is this close, so the entry fraction stops short of the
// face itself.
constexpr float GJK_ENTRY_SKIN = 0.125f;
// A start no farther out than this stays a candidate even when the move does not approach the
// face.
constexpr float GJK_TOUCH_SKIN = 0.0625f;
constexpr uint32_t GJK_ALLOC_ALIGNMENT = 16;

const char *const GJK_RECORD_OOM = "phys_transient_allocator out of memory.";
const char *const GJK_GEOM_OOM = "gjk player trace out of memory.";


phys_vec3 Vec(const vec3_t v)
{
    return {v[0], v[1], v[2]};
}

} // namespace

// ---- regions ----

bool gjk_query_info_t::is_empty() const
{
    // Contents alone decide emptiness. The box is left stale by set_empty, so its numbers mean
    // nothing until contents is set again.
    if (m_contents != 0)
        return false;
    PHYS_ASSERT(m_query_flags == 0, "(m_query_flags == 0)");
    return true;
}

bool gjk_query_info_t::aabb_is_valid() const
{
    return m_min[0] <= m_max[0] && m_min[1] <= m_max[1] && m_min[2] <= m_max[2];
}

void gjk_query_info_t::set_empty()
{
    m_contents = 0;
    m_query_flags = 0;
}

static void Region_CheckArgs(const vec3_t mins, const vec3_t maxs, uint32_t contents, uint32_t flags)
{
    const phys_check checks[] = {
        {mins[0] <= maxs[0] && mins[1] <= maxs[1] && mins[2] <= maxs[2],
         "(::aabb_is_valid(query_aabb_min,query_aabb_max))"},
        {contents != 0, "(query_contents != 0)"},
        {flags != 0, "(query_flags != 0)"},
    };
    PHYS_CHECKS(checks);
}

// Grows the region to the union of its old box and the new one, including any gap between them.
// The margin is applied to the new box alone: a region of 0..10 extended by 20..30 with margin 10
// becomes 0..40.
void gjk_query_info_t::extend(const vec3_t mins, const vec3_t maxs, const vec3_t margin, uint32_t contents,
                              uint32_t flags)
{
    Region_CheckArgs(mins, maxs, contents, flags);
    // Read once up front, because is_empty looks at m_contents, which is written below before the
    // flags are merged.
    const bool empty = is_empty();
    for (int i = 0; i < 3; ++i) {
        const float lo = mins[i] - margin[i];
        const float hi = maxs[i] + margin[i];
        m_min[i] = empty ? lo : std::min(m_min[i], lo);
        m_max[i] = empty ? hi : std::max(m_max[i], hi);
    }
    m_contents = empty ? contents : m_contents | contents;
    m_query_flags = empty ? flags : m_query_flags | flags;
}

// True when the region already covers the whole box, edges included, and was gathered for every
// content bit and flag asked for. Contents 3 against a region gathered for 1 fails, since 3 & 1 is
// 1 and not 3.
bool gjk_query_info_t::contains(const vec3_t mins, const vec3_t maxs, uint32_t contents, uint32_t flags) const
{
    Region_CheckArgs(mins, maxs, contents, flags);
    if (is_empty())
        return false;
    for (int i = 0; i < 3; ++i) {
        if (m_min[i] > mins[i] || maxs[i] > m_max[i])
            return false;
    }
    return (contents & m_contents) == contents && (flags & m_query_flags) == flags;
}

// ---- candidate lists ----

void gjk_geom_info_list_t::clear()
{
    m_first = nullptr;
    // The tail pointer aims at this object's own m_first while the list is empty. A zeroed list
    // therefore needs clear() before the first append, and a plain copy of an empty list would
    // append into the original.
    m_last_next_ptr = &m_first;
    m_count = 0;
}

void gjk_geom_info_list_t::append(gjk_geom_info_t *gi)
{
    PHYS_ASSERT(m_last_next_ptr, "m_last_next_ptr");
    // The record may still carry a link from an earlier query; without this the chain would run on
    // into old candidates.
    gi->m_query_next = nullptr;
    *m_last_next_ptr = gi;
    m_last_next_ptr = &gi->m_query_next;
    ++m_count;
}

bool gjk_geom_info_list_t::contains(const gjk_geom_info_t *gi) const
{
    for (const gjk_geom_info_t *at = m_first; at; at = at->m_query_next) {
        if (at == gi)
            return true;
    }
    return false;
}

// ---- the swept box test and the ignore rules ----

// One face: s and e are the distances outside it at the start and the end of the move.
static bool Swept_Face(float s, float e, float *enter, float *exit)
{
    if (s > 0.0f) {
        // The move has to approach the face and end inside the entry skin to count as entering it.
        // This also makes delta positive, so the division below cannot hit zero.
        if (e < std::min(s, GJK_ENTRY_SKIN)) {
            const float delta = s - e;
            PHYS_ASSERT(delta > 0.0f, "(delta > 0.0f)");
            // Written without a division, this asks whether the face is reached later than those
            // tested before it, so enter ends up as the latest entry. With s = 1 and e = -1, delta
            // is 2 and enter becomes 0.875 / 2 = 0.4375. A start already within the entry skin
            // gives a right side of zero or less and leaves enter as it was.
            if (delta * *enter < s - GJK_ENTRY_SKIN) {
                *enter = (s - GJK_ENTRY_SKIN) / delta;
                return *enter < *exit;
            }
            return true;
        }
        // The face keeps point and box apart for the whole move, unless the start is in touch with
        // it. Sliding along a face at 0.05 keeps the candidate; the same slide at 0.1 drops it.
        return s <= GJK_TOUCH_SKIN;
    }
    if (e > 0.0f) {
        const float delta = s - e;
        PHYS_ASSERT(delta < 0.0f, "(delta < 0.0f)");
        if (s - GJK_TOUCH_SKIN < delta * *exit) {
            *exit = (s - GJK_TOUCH_SKIN) / delta;
            return *enter < *exit;
        }
    }
    return true;
}

// Runs both faces of each axis through Swept_Face with a shared enter, and one rejecting face
// rejects the box. The entry output is written on success alone, so a caller must not read it
// after false.
bool gjk_swept_aabb_entry(const vec3_t p, const vec3_t d, const vec3_t lo, const vec3_t hi, float *entry)
{
    float enter = 0.0f, exit = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float sMax = p[axis] - hi[axis];
        if (!Swept_Face(sMax, sMax + d[axis], &enter, &exit))
            return false;
        // The low face looks the other way, so its outside distance shrinks as the point moves up:
        // hence minus d here and plus d above.
        const float sMin = lo[axis] - p[axis];
        if (!Swept_Face(sMin, sMin - d[axis], &enter, &exit))
            return false;
    }
    *entry = enter;
    return true;
}

static bool Gent_OwnedByPass(const game_entity_t *ent, const gjk_query_input_t &input)
{
    if (!ent->r.ownerNum.isDefined())
        return false;
    const int owner = ent->r.ownerNum.entnum();
    return owner == input.m_pass_entity || owner == input.m_pass_owner;
}

// In zombies an entity hidden from a player does not stop that player either.
static bool Gent_HiddenFromPassClient(const game_entity_t *ent, const gjk_query_input_t &input)
{
    const uint32_t mask = ent->s.clientMask[0];
    const int pass = input.m_pass_entity;
    // The range tests come before SV_GentityNum, so the lookup is made with a client slot number
    // and not with ENTITYNUM_NONE or a negative value.
    if (!mask || !Com_SessionMode_IsZombiesGame() || pass < 0 || pass >= MAX_GENTITY_CLIENTS || !SV_GentityNum(pass)->client)
        return false;
    // Bit n belongs to client n: a mask of 4 hides the entity from client 2.
    return (mask >> pass) & 1u;
}

bool gjk_query_is_ent_ignored(const gjk_query_input_t &input, const gjk_ent_info_t *ent_info)
{
    // Client entities are judged by nextState, and by number and flags alone; the owner and client
    // mask rules below apply to game entities.
    if (ent_info && ent_info->is_cent()) {
        const entity_state_t &state = static_cast<const centity_t *>(ent_info->m_ent)->nextState;
        return (static_cast<uint32_t>(state.lerp.eFlags2) & EF2_NO_PLAYER_COLLISION) ||
               state.number == input.m_pass_entity || (static_cast<uint32_t>(state.lerp.eFlags) & EF_NONSOLID);
    }
    // World geometry has no entity info and ends here, as do dynents, so neither is ever ignored
    // by this function.
    if (!ent_info || !ent_info->is_gent())
        return false;
    const game_entity_t *ent = ent_info->get_gent();
    if (input.m_pass_entity != ENTITYNUM_NONE &&
        (ent->s.number == input.m_pass_entity || Gent_OwnedByPass(ent, input)))
        return true;
    return (static_cast<uint32_t>(ent->s.lerp.eFlags2) & EF2_NO_PLAYER_COLLISION) ||
           (static_cast<uint32_t>(ent->s.lerp.eFlags) & EF_NONSOLID) || Gent_HiddenFromPassClient(ent, input);
}

// ---- the query output ----

gjk_query_output::gjk_query_output()
{
    m_list_geom_info.clear();
    reset();
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    set_reference_position(origin);
}

// The owner frees the keys while the physics pools still exist (release_keys).
gjk_query_output::~gjk_query_output() = default;

// Two purges are needed: the one inside reset still keeps the nodes used this frame and just takes
// their data away.
void gjk_query_output::release_keys()
{
    reset();
    // After a reset no node has data: one more purge frees every one of them.
    purge_bpei_tree(&m_bpei_tree);
    // The block pool lives in the physics memory, which may be made anew before the next use.
    m_allocator.m_block_pool = nullptr;
}

// Accumulated boxes are measured against the reference position, so they are dropped when it is
// set. The next begin_frame then gathers nothing ahead, and the first query makes its own region.
void gjk_query_output::set_reference_position(const vec3_t position)
{
    Vec3Copy(position, m_reference_position);
    m_accum_query_info.set_empty();
}

void gjk_query_output::assert_reset() const
{
    // m_accum_query_info and the key tree are not checked, because both carry over from one frame
    // to the next.
    const phys_check checks[] = {
        {m_ent_count == 0, "(m_ent_count == 0)"},
        {m_geom_count == 0, "(m_geom_count == 0)"},
        {m_query_visitor_count == 0, "(m_query_visitor_count == 0)"},
        {m_gent_query_visitor_count == 0, "(m_gent_query_visitor_count == 0)"},
        {m_cent_query_visitor_count == 0, "(m_cent_query_visitor_count == 0)"},
        {m_dent_query_visitor_count == 0, "(m_dent_query_visitor_count == 0)"},
        {m_list_geom_info.get_first() == nullptr, "(m_list_geom_info.get_first() == 0)"},
        {m_allocator.is_empty(), "(m_allocator.is_empty())"},
        {m_total_list_geom_info == nullptr, "(m_total_list_geom_info == 0)"},
        {m_cached_query_info.is_empty(), "(m_cached_query_info.is_empty())"},
    };
    PHYS_CHECKS(checks);
}

// Expects the state that reset leaves behind, so a frame must be closed with end_frame before the
// next one opens.
void gjk_query_output::begin_frame(bool is_server, gjk_proximity_data_t *proximity, uint32_t proximity_contents,
                                   const vec3_t position)
{
    assert_reset();
    if (!m_accum_query_info.is_empty()) {
        PHYS_ASSERT(m_accum_query_info.aabb_is_valid(), "(m_accum_query_info.aabb_is_valid())");
        for (int i = 0; i < 3; ++i) {
            // The accumulated box is relative to the last frame's reference position. A box of
            // 90..110 queried around 100 was stored as -10..10; with the mover now at 130 it
            // becomes 120..140, and 110..150 after growth.
            m_cached_query_info.m_min[i] = m_accum_query_info.m_min[i] + position[i] - GJK_REGION_GROWTH;
            m_cached_query_info.m_max[i] = m_accum_query_info.m_max[i] + position[i] + GJK_REGION_GROWTH;
        }
        m_cached_query_info.m_contents = m_accum_query_info.m_contents;
        m_cached_query_info.m_query_flags = m_accum_query_info.m_query_flags;
        gather_region(is_server, proximity, proximity_contents);
    }
    Vec3Copy(position, m_reference_position);
    // Emptied after the prediction has been read from it, so that it collects this frame's queries
    // from scratch.
    m_accum_query_info.set_empty();
    // Moves the snapshot past the records just gathered; otherwise the rewind in begin_query would
    // give their memory back while the total list still points at them.
    save_allocator_state();
}

void gjk_query_output::end_frame()
{
    // Turns the box from world coordinates into offsets from the mover for the next begin_frame.
    // This has to use the frame's own reference position. If no query ran, the numbers are
    // meaningless but unused, as contents is still 0.
    Vec3Sub(m_accum_query_info.m_min, m_reference_position, m_accum_query_info.m_min);
    Vec3Sub(m_accum_query_info.m_max, m_reference_position, m_accum_query_info.m_max);
    reset();
    save_allocator_state();
}

void gjk_query_output::reset()
{
    // Node data points at records in the transient memory, so it must not outlast the allocator
    // reset below. Nodes used this frame survive without data and keep their id; unused ones are
    // freed.
    purge_bpei_tree(&m_bpei_tree);
    m_ent_count = 0;
    m_geom_count = 0;
    m_list_geom_info.clear();
    m_query_visitor_count = 0;
    m_gent_query_visitor_count = 0;
    m_cent_query_visitor_count = 0;
    m_dent_query_visitor_count = 0;
    m_allocator.reset();
    // The mark is taken anew after the allocator reset, since begin_query rewinds to it and an
    // older mark would refer to memory already given back.
    m_allocator_snapshot = m_allocator.get_mark();
    m_out_of_memory = false;
    m_total_list_geom_info = nullptr;
    m_cached_query_info.set_empty();
}

// Bounds the shape over its whole move and adds the margin. Position 0, shape -15..15, motion 20
// and margin 1 give -16..36. The margin widens what is gathered, not the swept test, which uses
// the bare shape.
void gjk_query_output::calc_query_aabb(const gjk_query_input_t &input)
{
    for (int i = 0; i < 3; ++i) {
        const float startMin = input.m_cg_position[i] + input.m_shape_min[i];
        const float startMax = input.m_cg_position[i] + input.m_shape_max[i];
        const float endMin = startMin + input.m_motion[i];
        const float endMax = startMax + input.m_motion[i];
        m_query_min[i] = std::min(startMin, endMin) - input.m_query_margin[i];
        m_query_max[i] = std::max(startMax, endMax) + input.m_query_margin[i];
    }
}

// Must run before gjk_query_gather_geoms with the same input, as it sets the query box and the
// visitor number that call relies on.
void gjk_query_output::begin_query(const gjk_query_input_t &input)
{
    m_list_geom_info.clear();
    ++m_query_visitor_count;
    for (gjk_geom_info_t *gi = input.m_skip_list.m_first; gi; gi = gi->m_query_next) {
        PHYS_ASSERT(gi->m_query_visitor_count != m_query_visitor_count,
                    "(gi->m_query_visitor_count != query_visitor_count)");
        // A skipped record carries this query's number and so looks visited already. That also
        // protects the skip list, which is chained through the same m_query_next that append
        // overwrites.
        gi->m_query_visitor_count = m_query_visitor_count;
    }
    calc_query_aabb(input);
    // Gives back whatever was allocated since the last save_allocator_state, so records meant to
    // outlive a query must be covered by a save before the next begin_query.
    m_allocator.rewind(m_allocator_snapshot);
}

void gjk_query_output::gather_region(bool is_server, gjk_proximity_data_t *proximity, uint32_t proximity_contents)
{
    PHYS_ASSERT(!m_cached_query_info.is_empty(), "(!m_cached_query_info.is_empty())");
    PHYS_ASSERT(m_cached_query_info.aabb_is_valid(), "(m_cached_query_info.aabb_is_valid())");
    vec3_t savedMin, savedMax;
    // The gather passes work over the output's query bounds, so the region is put there for the
    // call. The query's own box must come back afterwards, because gjk_query_gather_geoms still
    // adds it to m_accum_query_info.
    Vec3Copy(m_query_min, savedMin);
    Vec3Copy(m_query_max, savedMax);
    Vec3Copy(m_cached_query_info.m_min, m_query_min);
    Vec3Copy(m_cached_query_info.m_max, m_query_max);
    gjk_query_input_t region = {};
    region.m_contents = m_cached_query_info.m_contents;
    region.m_query_flags = m_cached_query_info.m_query_flags;
    // The region is shared by queries with different pass entities, so none is named here;
    // GeomInfo_Wanted applies each query's own later.
    region.m_pass_entity = ENTITYNUM_NONE;
    region.m_pass_owner = ENTITYNUM_NONE;
    region.m_is_server = is_server;
    region.m_proximity_data = proximity;
    region.m_proximity_contents = proximity_contents;
    region.m_skip_list.clear();
    gjk_query_gather_dispatch(region, this);
    Vec3Copy(savedMin, m_query_min);
    Vec3Copy(savedMax, m_query_max);
}

// What a candidate counts as for the query flags.
static uint32_t GeomInfo_Kind(const gjk_geom_info_t *gi)
{
    if (!gi->m_ent_info)
        return GJK_QUERY_WORLD;
    return gi->m_ent_info->is_dent() ? GJK_QUERY_DYNENTS : GJK_QUERY_ENTITIES;
}

// The total list holds the union of what all queries of the frame asked for, so each query filters
// it again. One shared content bit is enough here, whereas the region's contains() wants them all.
static bool GeomInfo_Wanted(const gjk_query_input_t &input, const gjk_geom_info_t *gi)
{
    PHYS_ASSERT(gi->m_geom->get_flag(gjk_base_t::FLAG_CONTENTS_VALID), "get_flag(FLAG_CONTENTS_VALID)");
    return (gi->m_geom->get_contents() & input.m_contents) && (GeomInfo_Kind(gi) & input.m_query_flags) &&
           !gjk_query_is_ent_ignored(input, gi->m_ent_info);
}

void gjk_query_gather_geoms(const gjk_query_input_t &input, gjk_query_output *output)
{
    PHYS_ASSERT(input.m_contents != 0, "(input.m_contents != 0)");
    ++output->m_gathers;
    static const vec3_t growth = {GJK_REGION_GROWTH, GJK_REGION_GROWTH, GJK_REGION_GROWTH};
    static const vec3_t none = {0.0f, 0.0f, 0.0f};
    // A first query of 0..10 gathers -10..20, so a following one of 5..15 with the same contents
    // and flags needs no gather.
    if (!output->m_cached_query_info.contains(output->m_query_min, output->m_query_max, input.m_contents,
                                              input.m_query_flags)) {
        // The region is widened first because gather_region reads its box, contents and flags from
        // it. The gather covers the whole union again, but begin_geom turns down keys that already
        // have a record.
        output->m_cached_query_info.extend(output->m_query_min, output->m_query_max, growth, input.m_contents,
                                           input.m_query_flags);
        output->gather_region(input.m_is_server, input.m_proximity_data, input.m_proximity_contents);
    }
    // Added without growth, since begin_frame adds its own when it turns this box into the next
    // region.
    output->m_accum_query_info.extend(output->m_query_min, output->m_query_max, none, input.m_contents,
                                      input.m_query_flags);
    const int32_t visit = output->m_query_visitor_count;
    for (gjk_geom_info_t *gi = output->m_total_list_geom_info; gi; gi = gi->m_total_next) {
        if (!GeomInfo_Wanted(input, gi) || gi->m_query_visitor_count == visit)
            continue;
        PHYS_ASSERT(!input.is_in_skip_list(gi), "(!input.is_in_skip_list(gi))");
        // Stamped before the swept test, so a record is looked at once per query number, whether
        // it hits or misses, and cannot be appended twice.
        gi->m_query_visitor_count = visit;
        vec3_t lo, hi;
        // Growing the box by the shape lets the shape be treated as a point at its position. A
        // shape of -15..15 against a box of 100..110 becomes a point against 85..125.
        Vec3Sub(gi->m_min, input.m_shape_max, lo);
        Vec3Sub(gi->m_max, input.m_shape_min, hi);
        float entry;
        if (!gjk_swept_aabb_entry(input.m_cg_position, input.m_motion, lo, hi, &entry))
            continue;
        gi->m_entry_fraction = entry;
        output->m_list_geom_info.append(gi);
    }
    // A gather cut short by the frame's memory would hand out a partial world.
    if (output->m_out_of_memory)
        output->m_list_geom_info.clear();
}

// ---- the collision visitor ----

void *gjk_query_output::alloc(uint32_t size, uint32_t alignment, bool no_error)
{
    void *ptr = m_allocator.allocate(size, alignment, true, GJK_GEOM_OOM);
    if (!ptr && !no_error) {
        zkWarning("%s\n", GJK_GEOM_OOM);
        // Stays set until reset, so later gathers in the same frame also return an empty list.
        // With no_error the caller deals with the null itself and the flag is left alone.
        m_out_of_memory = true;
    }
    return ptr;
}

void *gjk_query_output::alloc_record(uint32_t size, const char *text)
{
    void *ptr = m_allocator.allocate(size, GJK_ALLOC_ALIGNMENT, true, text);
    if (!ptr) {
        zkWarning("%s\n", text);
        m_out_of_memory = true;
    }
    return ptr;
}

void gjk_query_output::get_query_bounds(phys_vec3 *mins, phys_vec3 *maxs)
{
    *mins = Vec(m_local_query_min);
    *maxs = Vec(m_local_query_max);
}

// Looks up the node for this entity and key and says whether the geometry still has to be built;
// false means it has a record this frame or no node could be had. A true result sets up the state
// add_geom consumes.
bool gjk_query_output::begin_geom(const void *key)
{
    // The pair (entity, null) is where find_ent_info keeps the entity's own record, so a null key
    // would confuse that record with a geometry's.
    PHYS_ASSERT(key, "(key)");
    PHYS_ASSERT(m_local_ent_info && m_local_ent_info->get_ent(), "(m_local_ent_info)");
    if (!m_local_ent_info)
        return false;
    m_local_database_id[0] = m_local_ent_info->get_ent();
    m_local_database_id[1] = key;
    m_local_bpei = find_bpei(m_local_database_id[0], key);
    return m_local_bpei && !m_local_bpei->m_data;
}

void gjk_query_output::add_geom(gjk_base_t *geom)
{
    const phys_check checks[] = {
        {geom != nullptr, "(gjk_geom)"},
        {m_local_bpei != nullptr, "(m_local_bpei)"},
        {m_local_bpei && !m_local_bpei->m_data, "(m_local_bpei->m_data == 0)"},
        {m_local_bpei && m_local_bpei->m_database_id == bpei_key(m_local_database_id[0], m_local_database_id[1]),
         "(m_local_bpei->m_database_id == m_local_database_id)"},
    };
    if (!PHYS_CHECKS(checks))
        return;
    // The id belongs to the key's node and not to the geometry object, so geometry rebuilt in the
    // next frame gets the same id again.
    geom->m_unique_id = m_local_bpei->m_unique_id;
    geom->m_flags |= gjk_base_t::FLAG_GEOM_ID_VALID;
    // If the record cannot be allocated the data stays null, and the key still counts as not
    // built.
    m_local_bpei->m_data = add_geom_info(geom, m_local_ent_info);
}

bool gjk_query_output::test_bounds(const phys_vec3 &mins, const phys_vec3 &maxs, const void *key)
{
    PHYS_ASSERT(m_local_ent_info, "(m_local_ent_info)");
    const bool overlaps = mins.x <= m_local_query_max[0] && maxs.x >= m_local_query_min[0] &&
                          mins.y <= m_local_query_max[1] && maxs.y >= m_local_query_min[1] &&
                          mins.z <= m_local_query_max[2] && maxs.z >= m_local_query_min[2];
    // The overlap test comes first, so pieces out of reach do not get a node in the key tree. Both
    // boxes are in the entity's space, and touching edges count as overlap.
    return overlaps && begin_geom(key);
}

bpei_node_t *gjk_query_output::find_bpei(const void *first, const void *second)
{
    return bpei_tree_find_or_add(&m_bpei_tree, first, second);
}

// The geometry's world box: its own transform's, else its entity's placement, else as it lies.
static void GeomInfo_WorldBox(const gjk_base_t *geom, const gjk_ent_info_t *ent_info, gjk_geom_info_t *gi)
{
    phys_transform xform;
    if (geom->get_flag(gjk_base_t::FLAG_XFORM_VALID) && geom->get_xform())
        xform = *geom->get_xform();
    else if (ent_info)
        gjk_xform_from_axis(ent_info->m_origin, ent_info->m_axis, &xform);
    else
        phys_transform_identity(&xform);
    phys_vec3 mins, maxs;
    geom->world_box(xform, &mins, &maxs);
    Vec3Set(gi->m_min, mins.x, mins.y, mins.z);
    Vec3Set(gi->m_max, maxs.x, maxs.y, maxs.z);
}

gjk_geom_info_t *gjk_query_output::add_geom_info(gjk_base_t *geom, gjk_ent_info_t *ent_info, const vec3_t aabb_min,
                                                 const vec3_t aabb_max)
{
    ++m_geom_count;
    auto *gi = static_cast<gjk_geom_info_t *>(alloc_record(sizeof(gjk_geom_info_t), GJK_RECORD_OOM));
    if (!gi)
        return nullptr;
    *gi = {};
    gi->m_geom = geom;
    gi->m_ent_info = ent_info;
    // Query numbers start from 0 at each reset and count up, so -1 matches no query and a new
    // record is open to the current one.
    gi->m_query_visitor_count = -1;
    // A box given by the caller is taken as a world box and replaces the computed one.
    if (aabb_min) {
        PHYS_ASSERT(aabb_max, "(aabb_max)");
        Vec3Copy(aabb_min, gi->m_min);
        Vec3Copy(aabb_max ? aabb_max : aabb_min, gi->m_max);
    } else {
        GeomInfo_WorldBox(geom, ent_info, gi);
    }
    gi->m_total_next = m_total_list_geom_info;
    m_total_list_geom_info = gi;
    return gi;
}

// Returns the entity's one record for this frame. When created is set, the caller must fill in the
// origin and axis: they start zeroed, and begin_ent_visit and GeomInfo_WorldBox read them. After
// an allocation failure the node stays without data, so a later call tries again.
gjk_ent_info_t *gjk_query_output::find_ent_info(void *ent, gjk_ent_type_t type, bool *created)
{
    *created = false;
    bpei_node_t *node = find_bpei(ent, nullptr);
    if (!node)
        return nullptr;
    if (node->m_data)
        return static_cast<gjk_ent_info_t *>(node->m_data);
    ++m_ent_count;
    auto *info = static_cast<gjk_ent_info_t *>(alloc_record(sizeof(gjk_ent_info_t), GJK_RECORD_OOM));
    if (!info)
        return nullptr;
    *info = {};
    info->m_ent_type = type;
    info->m_ent = ent;
    info->m_visitor_count = -1;
    node->m_data = info;
    *created = true;
    return info;
}

// Brings the query box into the entity's space and makes that entity the one begin_geom and
// add_geom work for. The entity's origin and axis must be filled in by then.
void gjk_query_output::begin_ent_visit(const gjk_query_input_t &input, gjk_ent_info_t *ent_info)
{
    PHYS_ASSERT(ent_info->m_ent_type != ET_NONE && ent_info->m_ent, "(m_ent_type != ET_NONE && m_ent != 0)");
    vec3_t centre, half, offset;
    for (int i = 0; i < 3; ++i) {
        centre[i] = 0.5f * (m_query_min[i] + m_query_max[i]);
        half[i] = 0.5f * (m_query_max[i] - m_query_min[i]);
    }
    Vec3Sub(centre, ent_info->m_origin, offset);
    for (int k = 0; k < 3; ++k) {
        const float *row = ent_info->m_axis[k];
        const float c = Vec3Dot(row, offset);
        // Half the width of the rotated query box along this entity axis, so the local box
        // encloses it fully. With half sizes of 10 and a 45 degree yaw, a row of (0.707, 0.707, 0)
        // gives about 14.1.
        const float h = std::fabs(row[0]) * half[0] + std::fabs(row[1]) * half[1] + std::fabs(row[2]) * half[2];
        m_local_query_min[k] = c - h;
        m_local_query_max[k] = c + h;
    }
    // Just the address is kept, so m_input must not be used once that input has gone out of scope.
    m_input = &input;
    m_local_ent_info = ent_info;
}
