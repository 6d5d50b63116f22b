// The slide moves' candidate gathering over the room map: one gather per region, grown by 10
// around the swept box; queries inside it only filter the frame's list; ids that last while a
// key is used in every frame; the entity filters; the swept box test's entry fraction.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "bgame/bg_entity_state.h"
#include "client/client.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_entity_record.h"
#include "physics/phys_gjk_query.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_sessionmode.h"
#include "game/g_scr_const.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_server.h"
#include "server/server.h"
#include "support/bsp_writer.h"
#include "support/game_entity_table.h"
#include "support/phys_game_world.h"
#include "universal/com_vector.h"

namespace {

constexpr uint32_t kSolid = BSP_ROOM_CONTENTS_SOLID;
// Must not overlap kSolid: the region test relies on it being a bit that the first query did not
// ask for.
constexpr uint32_t kOtherContents = 0x10000;
constexpr int kCrateEntity = 5;
constexpr int kOwnerEntity = 7;

TEST(GjkSweptEntry, EntersWithinTheSkinAndTouchesWithinHalfOfIt)
{
    // A motion towards the face is measured against the full skin of 0.125, a parallel or leaving
    // one against half of it, 0.0625. That is why a gap of 0.07 passes only when approaching,
    // while 0.05 passes even when leaving. An approach that starts inside the skin enters at 0 and
    // not at a negative fraction.
    struct Case {
        float gap;    // start distance outside the box's +x face
        float motion; // along x
        bool passes;
        float entry;
    };
    const Case cases[] = {
        {1.0f, -2.0f, true, 0.4375f}, // (1 - 0.125) / 2
        {0.07f, 0.0f, false, 0.0f},   // parallel, farther than half the skin
        {0.07f, 1.0f, false, 0.0f},   // moving away
        {0.07f, -1.0f, true, 0.0f},   // already within the skin
        {0.05f, 1.0f, true, 0.0f},    // touching, moving away
        {1.0f, -0.5f, false, 0.0f},   // stops short of the skin
    };
    const vec3_t lo = {-1.0f, -1.0f, -1.0f};
    const vec3_t hi = {1.0f, 1.0f, 1.0f};
    for (const Case &c : cases) {
        const vec3_t p = {1.0f + c.gap, 0.0f, 0.0f};
        const vec3_t d = {c.motion, 0.0f, 0.0f};
        // The entry is compared only for cases that pass, so no value is required of it after a
        // miss.
        float entry = -1.0f;
        EXPECT_EQ(gjk_swept_aabb_entry(p, d, lo, hi, &entry), c.passes) << c.gap << " " << c.motion;
        if (c.passes) {
            EXPECT_FLOAT_EQ(entry, c.entry) << c.gap << " " << c.motion;
        }
    }
}

class GjkQueryTest : public testing::Test {
protected:
    PhysGameWorld world;
    GameEntityTableScope entities;
    BspLoadScope scope;
    gjk_query_output output;

    void SetUp() override
    {
        world.Start();
        scope.LoadMap(BspMapBuilder::Room().Write());
    }
    void TearDown() override
    {
        // Keys outlive their frames, so they are given back here while the physics world is still
        // running.
        output.release_keys();
        // The owner's slot is marked in use directly in g_entities by one of the tests, so it is
        // cleared here for the tests that follow.
        g_entities[kOwnerEntity].r.inuse = 0;
        world.Stop();
    }

    // Builds a 2-unit cube at (x, 0, z) that moves only vertically, by dz. With the query margin
    // of 0.125 the swept box reaches 1.125 to either side of x. It is a server query without a
    // pass entity or owner, so a test sets only the fields it is about.
    static gjk_query_input_t Input(float x, float z, float dz, uint32_t contents, uint32_t flags)
    {
        gjk_query_input_t input = {};
        Vec3Set(input.m_shape_min, -1.0f, -1.0f, -1.0f);
        Vec3Set(input.m_shape_max, 1.0f, 1.0f, 1.0f);
        Vec3Set(input.m_cg_position, x, 0.0f, z);
        Vec3Set(input.m_motion, 0.0f, 0.0f, dz);
        Vec3Set(input.m_query_margin, 0.125f, 0.125f, 0.125f);
        input.m_contents = contents;
        input.m_pass_entity = ENTITYNUM_NONE;
        input.m_pass_owner = ENTITYNUM_NONE;
        input.m_is_server = 1;
        input.m_query_flags = flags;
        input.m_skip_list.clear();
        return input;
    }

    std::vector<gjk_geom_info_t *> Query(const gjk_query_input_t &input)
    {
        // The order matters: begin_query opens the result list, the gather fills it, and the
        // allocator state is saved once the gather is done. This must run between begin_frame and
        // end_frame.
        output.begin_query(input);
        gjk_query_gather_geoms(input, &output);
        output.save_allocator_state();
        std::vector<gjk_geom_info_t *> found;
        // The results are chained through a link inside the records themselves, and a later query
        // can return the same records. Copying the pointers out keeps this answer intact, and lets
        // tests compare two answers of a frame by identity.
        for (gjk_geom_info_t *gi = output.m_list_geom_info.get_first(); gi; gi = gi->m_query_next)
            found.push_back(gi);
        return found;
    }

    void BeginFrame(float x = 0.0f)
    {
        const vec3_t at = {x, 0.0f, 0.0f};
        // Starts a server-side frame. Tests pair it with end_frame(), which is also the point
        // where keys that the frame did not use are freed.
        output.begin_frame(true, nullptr, 0, at);
    }

    uint32_t FloorId()
    {
        // The key is the low 32 bits of the brush's address together with 0, so the lookup must
        // shorten the address the same way.
        bpei_node_t *node = output.m_bpei_tree.m_tree.find(
            {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&cm.info.brushes[0])), 0});
        // Returns 0 when the tree has no node for the floor, which the tests read as "no id".
        return node ? node->m_unique_id : 0;
    }

    // The room's crate brush model as entity 5 at x, linked where it stands.
    game_entity_t *LinkCrate(float x)
    {
        game_entity_t *crate = entities.Entity(kCrateEntity);
        crate->r.inuse = 1;
        crate->r.isBrushModel = 1;
        crate->r.contents = static_cast<int32_t>(kSolid);
        crate->s.index = 1;
        crate->classname = scr_const.script_brushmodel;
        Vec3Set(crate->r.currentOrigin, x, 0.0f, 0.0f);
        Vec3Set(crate->r.absmin, x - 16.0f, -16.0f, 0.0f);
        Vec3Set(crate->r.absmax, x + 16.0f, 16.0f, 32.0f);
        // The crate is linked by the bounds set above, 16 to either side of x and 32 high.
        // Changing the origin later would need a new link. Tests unlink it themselves at their
        // end, since TearDown does not.
        CM_LinkEntity(&sv.svEntities[kCrateEntity], crate->r.absmin, crate->r.absmax, 1);
        return crate;
    }
};

TEST_F(GjkQueryTest, TheFirstQueryGathersItsSweptBoxGrownByTenAndLaterOnesInsideItGatherNothingNew)
{
    BeginFrame();
    const std::vector<gjk_geom_info_t *> first = Query(Input(-100.0f, 4.0f, -8.0f, kSolid, GJK_QUERY_WORLD));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->m_geom->get_brush(), &cm.info.brushes[0]);
    EXPECT_EQ(first[0]->m_ent_info, nullptr);
    // The cube's underside starts at z 3 above the floor at 0 and moves 8 down; it enters the skin
    // after 2.875 units, at fraction 0.359.
    EXPECT_FLOAT_EQ(first[0]->m_entry_fraction, (3.0f - 0.125f) / 8.0f);
    EXPECT_EQ(output.m_region_gathers, 1u);
    const gjk_query_info_t &region = output.m_cached_query_info;
    EXPECT_FLOAT_EQ(region.m_min[0], -101.125f - 10.0f);
    EXPECT_FLOAT_EQ(region.m_max[0], -98.875f + 10.0f);
    // Downwards the swept box ends at 4 - 8 - 1 - 0.125 = -5.125, and upwards it starts at 4 + 1 +
    // 0.125 = 5.125. The growth of 10 is added on top of shape, motion and margin.
    EXPECT_FLOAT_EQ(region.m_min[2], -5.125f - 10.0f);
    EXPECT_FLOAT_EQ(region.m_max[2], 5.125f + 10.0f);
    EXPECT_EQ(region.m_contents, kSolid);

    // Inside the region with the same contents: no new gather, the same record.
    EXPECT_EQ(Query(Input(-98.0f, 4.0f, -6.0f, kSolid, GJK_QUERY_WORLD)), first);
    EXPECT_EQ(output.m_region_gathers, 1u);
    const int32_t geoms = output.m_geom_count;

    // A contents bit more extends the region and gathers it again; what was built is not rebuilt.
    Query(Input(-98.0f, 4.0f, -6.0f, kSolid | kOtherContents, GJK_QUERY_WORLD));
    EXPECT_EQ(output.m_region_gathers, 2u);
    EXPECT_EQ(output.m_cached_query_info.m_contents, kSolid | kOtherContents);
    EXPECT_EQ(output.m_geom_count, geoms);
    // So does a query flag more.
    Query(Input(-98.0f, 4.0f, -6.0f, kSolid, GJK_QUERY_WORLD | GJK_QUERY_DYNENTS));
    EXPECT_EQ(output.m_region_gathers, 3u);
    output.end_frame();
    output.assert_reset();
}

TEST_F(GjkQueryTest, QueryFlagsFourAloneReturnOnlyDynamicEntitiesAndSkippedCandidatesNeverReturn)
{
    BeginFrame();
    const std::vector<gjk_geom_info_t *> world = Query(Input(-100.0f, 4.0f, -8.0f, kSolid, GJK_QUERY_WORLD));
    ASSERT_EQ(world.size(), 1u);
    // The floor is already in the frame's list, so the query flags have to be applied when
    // filtering that list and not only when gathering.
    EXPECT_TRUE(Query(Input(-100.0f, 4.0f, -8.0f, kSolid, GJK_QUERY_DYNENTS)).empty())
        << "the frame's world geometry is no dynamic entity";

    gjk_query_input_t skipping = Input(-100.0f, 4.0f, -8.0f, kSolid, GJK_QUERY_WORLD);
    // The skip list holds record pointers, which makes it valid only for the frame that produced
    // them. It belongs to one query: the same input without it finds the floor again.
    skipping.m_skip_list.append(world[0]);
    EXPECT_TRUE(Query(skipping).empty());
    EXPECT_EQ(Query(Input(-100.0f, 4.0f, -8.0f, kSolid, GJK_QUERY_WORLD)), world);
    output.end_frame();
}

TEST_F(GjkQueryTest, AKeyKeepsItsIdWhileUsedEveryFrameAndOneFrameWithoutItFreesIt)
{
    BeginFrame();
    Query(Input(-100.0f, 4.0f, -8.0f, kSolid, GJK_QUERY_WORLD));
    const uint32_t id = FloorId();
    ASSERT_NE(id, 0u);
    output.end_frame();

    // The predicted region (the last frame's query) brings the floor back before any query.
    BeginFrame();
    // The counter runs on across frames: one gather for the first frame's query and one made by
    // begin_frame itself.
    EXPECT_EQ(output.m_region_gathers, 2u);
    EXPECT_EQ(FloorId(), id);
    // Only the region around this height, z 52.875 to 75.125, is predicted for the next frame. The
    // floor counted as used in the present frame because the prediction had gathered it, so its
    // key survives until the next frame ends.
    Query(Input(-100.0f, 64.0f, 0.0f, kSolid, GJK_QUERY_WORLD));
    output.end_frame();

    BeginFrame();
    EXPECT_TRUE(Query(Input(-100.0f, 64.0f, 0.0f, kSolid, GJK_QUERY_WORLD)).empty());
    output.end_frame();
    EXPECT_EQ(FloorId(), 0u) << "a frame without the floor frees its key";

    BeginFrame();
    Query(Input(-100.0f, 4.0f, -8.0f, kSolid, GJK_QUERY_WORLD));
    EXPECT_NE(FloorId(), 0u);
    // The floor gets a fresh id after its key was freed, so an id remembered from before the gap
    // cannot match it by accident.
    EXPECT_NE(FloorId(), id);
    output.end_frame();
}

TEST_F(GjkQueryTest, EntitiesAreLeftOutForThePassEntityItsOwnedEntitiesAndTheirNoCollisionFlags)
{
    game_entity_t *crate = LinkCrate(-60.0f);
    g_entities[kOwnerEntity].r.inuse = 1;
    // The cube's underside goes from z 39 to 23 and so passes the crate's top at 32. The region
    // reaches down only to 12.875, which keeps the floor out of it.
    const gjk_query_input_t plain = Input(-60.0f, 40.0f, -16.0f, kSolid, GJK_QUERY_WORLD | GJK_QUERY_ENTITIES);

    BeginFrame();
    std::vector<gjk_geom_info_t *> found = Query(plain);
    const gjk_geom_info_t *onCrate = nullptr;
    for (const gjk_geom_info_t *gi : found) {
        // Records of world geometry carry no entity info, which is how the crate's record is told
        // apart.
        if (gi->m_ent_info)
            onCrate = gi;
    }
    ASSERT_NE(onCrate, nullptr);
    EXPECT_EQ(onCrate->m_ent_info->get_gent(), crate);
    EXPECT_EQ(onCrate->m_geom->get_brush(), &cm.info.brushes[BSP_ROOM_CRATE_BRUSH]);
    EXPECT_FLOAT_EQ(onCrate->m_max[2], 32.0f);
    EXPECT_FLOAT_EQ(onCrate->m_min[0], -76.0f) << "the brush in the entity's place";

    // Looks for the very record found above, so it is only meaningful until this frame ends.
    const auto returnsCrate = [&](const gjk_query_input_t &input) {
        for (const gjk_geom_info_t *gi : Query(input)) {
            if (gi == onCrate)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(returnsCrate(Input(-60.0f, 40.0f, -16.0f, kSolid, GJK_QUERY_WORLD))) << "world only";

    gjk_query_input_t pass = plain;
    pass.m_pass_entity = kCrateEntity;
    EXPECT_FALSE(returnsCrate(pass));

    // The owner is stored as its entity number plus one, so that 0 can mean no owner; 8 here names
    // entity 7.
    crate->r.ownerNum.number = kOwnerEntity + 1;
    pass.m_pass_entity = kOwnerEntity;
    EXPECT_FALSE(returnsCrate(pass)) << "owned by the pass entity";
    // Entity 3 has nothing to do with the crate. What leaves the crate out is that both have the
    // same owner, so projectiles or parts of one owner do not block each other.
    pass.m_pass_entity = 3;
    pass.m_pass_owner = kOwnerEntity;
    EXPECT_FALSE(returnsCrate(pass)) << "owned by the pass entity's owner";
    // Without an owner on the passing side the match fails and the crate is back, although its own
    // owner is still set.
    pass.m_pass_owner = -1;
    EXPECT_TRUE(returnsCrate(pass));
    crate->r.ownerNum.number = 0;

    // A bit in either flag word is enough to leave the crate out. The flags change in the middle
    // of the frame and take effect on the next query, so they are read when filtering and not
    // remembered from the gather.
    crate->s.lerp.eFlags = 1;
    EXPECT_FALSE(returnsCrate(plain));
    crate->s.lerp.eFlags = 0;
    crate->s.lerp.eFlags2 = 0x1000000;
    EXPECT_FALSE(returnsCrate(plain));
    crate->s.lerp.eFlags2 = 0;
    EXPECT_TRUE(returnsCrate(plain));
    // All the queries above shared one entity info, which shows that leaving the crate out and
    // letting it back in never rebuilt it.
    EXPECT_EQ(output.m_ent_count, 1) << "one entity info for the frame";
    output.end_frame();
    CM_UnlinkEntity(&sv.svEntities[kCrateEntity]);
}

// In zombies an entity hidden from a player (its client mask bit) lets that player through; in
// other modes, or for a pass entity that is no client, the mask does not matter.
TEST_F(GjkQueryTest, InZombiesAnEntityHiddenFromThePassPlayerDoesNotStopIt)
{
    game_entity_t *crate = LinkCrate(-60.0f);
    static game_client_t player;
    // The filter asks whether the pass entity has a game client, so slot 2 needs one while slot 3
    // stays without. The pointer is cleared at the end because the entity table is shared.
    entities.Entity(2)->client = &player;
    // Bit n of the mask stands for client n, so this hides the crate from client 2 only.
    crate->s.clientMask[0] = 1u << 2;
    gjk_query_input_t input = Input(-60.0f, 40.0f, -16.0f, kSolid, GJK_QUERY_ENTITIES);
    const auto returnsCrate = [&](int pass) {
        input.m_pass_entity = pass;
        for (const gjk_geom_info_t *gi : Query(input)) {
            if (gi->m_ent_info && gi->m_ent_info->get_gent() == crate)
                return true;
        }
        return false;
    };
    BeginFrame();
    EXPECT_TRUE(returnsCrate(2)) << "not zombies";
    // The session mode is global and is set back below. The checks in between are EXPECTs, so a
    // failing one cannot skip the reset.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EXPECT_FALSE(returnsCrate(2));
    EXPECT_TRUE(returnsCrate(3)) << "another player's bit is clear";
    // Now the bit matches pass entity 3, but that slot has no client, so the mask is not applied
    // to it.
    crate->s.clientMask[0] = 1u << 3;
    EXPECT_TRUE(returnsCrate(3)) << "no game client in slot 3";
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    output.end_frame();
    entities.Entity(2)->client = nullptr;
    crate->s.clientMask[0] = 0;
    CM_UnlinkEntity(&sv.svEntities[kCrateEntity]);
}

// Prediction gathers the primary local client's entities as the server gathers its own: a brush
// model by its brushes in its turned frame; the no-collision flags leave an entity out, and a
// query for a pass entity leaves that one out.
TEST_F(GjkQueryTest, TheClientSideGathersItsLocalClientsEntitiesAsTheServerGathersItsOwn)
{
    CG_AllocLocalClientRecords();
    // Frees the records on every way out of the test, including the early return of a failing
    // ASSERT.
    struct Records {
        ~Records() { CG_FreeLocalClientRecords(); }
    } records;
    CG_ClearEntityCollWorld(0);
    const auto place = [](int num, float y, float yaw) {
        centity_t *cent = CG_GetEntity(0, num);
        // A client entity is described by its next state, which says what it is and which brush
        // model it uses, and by its pose, which says where it stands. Both must be filled in
        // before CG_LinkEntity().
        cent->nextState.number = num;
        cent->nextState.eType = ET_SCRIPTMOVER;
        cent->nextState.solid = static_cast<int32_t>(CG_SOLID_BMODEL);
        cent->nextState.index = 1;
        Vec3Set(cent->pose.origin, -60.0f, y, 0.0f);
        Vec3Set(cent->pose.angles, 0.0f, yaw, 0.0f);
        CG_LinkEntity(0, num);
        return cent;
    };
    const centity_t *crate = place(kCrateEntity, 0.0f, 90.0f);
    // The ghost covers y -8 to 24 and so overlaps the swept cube just as the crate does. Only its
    // flag keeps it out, which is why the loop below can demand that every record belongs to the
    // crate.
    centity_t *ghost = place(kOwnerEntity, 8.0f, 0.0f);
    ghost->nextState.lerp.eFlags = 0x1;

    gjk_query_input_t input = Input(-60.0f, 40.0f, -16.0f, kSolid, GJK_QUERY_ENTITIES);
    input.m_is_server = 0;
    output.begin_frame(false, nullptr, 0, input.m_cg_position);
    const std::vector<gjk_geom_info_t *> found = Query(input);
    ASSERT_FALSE(found.empty());
    for (const gjk_geom_info_t *gi : found) {
        ASSERT_NE(gi->m_ent_info, nullptr);
        EXPECT_TRUE(gi->m_ent_info->is_cent());
        EXPECT_EQ(gi->m_ent_info->m_ent, crate);
        // Forward is (cos 90, sin 90, 0) for a yaw of 90, so the y component is 1.
        EXPECT_NEAR(gi->m_ent_info->m_axis[0][1], 1.0f, 1e-6f) << "forward turned to +y";
        EXPECT_EQ(gi->m_ent_info->m_origin[0], -60.0f);
    }
    // With the ghost flagged and the crate now the pass entity, nothing is left to return.
    input.m_pass_entity = kCrateEntity;
    EXPECT_TRUE(Query(input).empty());
    output.end_frame();
}

} // namespace

namespace {

TEST_F(GjkQueryTest, OutOfFrameMemoryTheQueryReturnsNothingAndReportsWithoutEndingTheProcess)
{
    BeginFrame();
    ASSERT_EQ(Query(Input(-100.0f, 4.0f, -8.0f, kSolid, GJK_QUERY_WORLD)).size(), 1u);
    output.end_frame();

    // Every block the physics memory can give is taken.
    std::vector<void *> blocks;
    // Takes blocks of the frame allocator's own size and alignment until none is left, so the next
    // frame cannot get its first block.
    while (void *block = phys_slot_alloc(PHYS_TRANSIENT_BLOCK_SIZE, PHYS_TRANSIENT_BLOCK_ALIGNMENT))
        blocks.push_back(block);
    BeginFrame();
    // Running out of memory must look like an empty answer to the caller. This stays an EXPECT so
    // that the blocks are always handed back below.
    EXPECT_TRUE(Query(Input(-100.0f, 4.0f, -8.0f, kSolid, GJK_QUERY_WORLD)).empty());
    const std::vector<std::string> &warnings = world.Capture().warnings;
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "transient allocation too large, increase block_size."),
              warnings.end());
    EXPECT_TRUE(world.Capture().fatals.empty());
    output.end_frame();
    for (void *block : blocks)
        phys_slot_free(block, PHYS_TRANSIENT_BLOCK_SIZE, PHYS_TRANSIENT_BLOCK_ALIGNMENT);

    // The failed frame must leave nothing behind: once memory is available again, the same query
    // finds the floor.
    BeginFrame();
    EXPECT_EQ(Query(Input(-100.0f, 4.0f, -8.0f, kSolid, GJK_QUERY_WORLD)).size(), 1u);
    output.end_frame();
}

} // namespace

namespace {

// A mover's list of nearby world primitives, refreshed on demand.
class TestProximity : public gjk_proximity_data_t {
public:
    // Records what was asked for and leaves the primitive list as the test set it, so a query sees
    // exactly the primitives chosen there.
    void refresh(const vec3_t, const vec3_t, uint32_t contents, const vec3_t extents) override
    {
        ++refreshes;
        refreshContents = contents;
        Vec3Copy(extents, refreshExtents);
        m_mask = contents;
    }

    int refreshes = 0;
    uint32_t refreshContents = 0;
    vec3_t refreshExtents = {};
};

TEST_F(GjkQueryTest, AProximityListGivesTheWorldUnlessItOverflowedThenTheStaticQueryDoes)
{
    // Only the ceiling is listed: a query at the floor finds nothing through the list.
    CollisionPrim prims[1];
    prims[0].type = COL_BRUSH;
    // The floor is brush 0 and the ceiling brush 1. The query sweeps onto the floor, so an empty
    // answer means that the list replaced the static query and did not just add to it.
    prims[0].brush = &cm.info.brushes[1];
    TestProximity proximity;
    proximity.m_prims = prims;
    proximity.m_prim_count = 1;
    gjk_query_input_t input = Input(-100.0f, 4.0f, -8.0f, kSolid, GJK_QUERY_WORLD);
    input.m_proximity_data = &proximity;
    input.m_proximity_contents = kOtherContents;
    BeginFrame();
    EXPECT_TRUE(Query(input).empty());
    EXPECT_EQ(proximity.refreshes, 1);
    // The refresh asks for the query's contents and the mover's own together, so one list can
    // serve queries with either.
    EXPECT_EQ(proximity.refreshContents, kSolid | kOtherContents);
    // The list is asked to reach 70 sideways but only 20 vertically.
    EXPECT_FLOAT_EQ(proximity.refreshExtents[0], 70.0f);
    EXPECT_FLOAT_EQ(proximity.refreshExtents[2], 20.0f);
    output.end_frame();

    // An overflowed list may lack primitives that matter, so it is passed over and the floor is
    // found by the static query although the list still holds only the ceiling.
    proximity.overflow = true;
    BeginFrame();
    const std::vector<gjk_geom_info_t *> found = Query(input);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->m_geom->get_brush(), &cm.info.brushes[0]);
    output.end_frame();
}

TEST_F(GjkQueryTest, EntitiesTurnWithTheirAnglesExceptPlayersAndTheClientSideFindsNone)
{
    game_entity_t *crate = LinkCrate(-60.0f);
    // Only the angles are turned here; the link keeps the bounds it was made with, which still
    // contain the swept cube's path.
    Vec3Set(crate->r.currentAngles, 0.0f, 90.0f, 0.0f);
    const gjk_query_input_t plain = Input(-60.0f, 40.0f, -16.0f, kSolid, GJK_QUERY_WORLD | GJK_QUERY_ENTITIES);
    const auto entityInfo = [&](const gjk_query_input_t &input) -> const gjk_ent_info_t * {
        for (const gjk_geom_info_t *gi : Query(input)) {
            if (gi->m_ent_info)
                return gi->m_ent_info;
        }
        return nullptr;
    };
    BeginFrame();
    const gjk_ent_info_t *turned = entityInfo(plain);
    ASSERT_NE(turned, nullptr);
    EXPECT_NEAR(turned->m_axis[0][1], 1.0f, 1e-6f) << "forward turned to +y";
    output.end_frame();

    // The yaw of 90 stays set, so the identity axes below show that the entity type decides and
    // not the angles. The player's own bounds are given because the brush model no longer
    // describes it.
    crate->s.eType = ET_PLAYER;
    Vec3Set(crate->r.mins, -15.0f, -15.0f, 0.0f);
    Vec3Set(crate->r.maxs, 15.0f, 15.0f, 70.0f);
    // An entity's info is built once per frame, so the changed type needs a new frame to show.
    BeginFrame();
    const gjk_ent_info_t *upright = entityInfo(plain);
    ASSERT_NE(upright, nullptr);
    EXPECT_EQ(upright->m_axis[0][0], 1.0f);
    EXPECT_EQ(upright->m_axis[1][1], 1.0f);
    output.end_frame();

    // No local client runs on the dedicated server: its client entities give nothing.
    gjk_query_input_t clientSide = plain;
    clientSide.m_is_server = 0;
    output.begin_frame(false, nullptr, 0, plain.m_cg_position);
    EXPECT_EQ(entityInfo(clientSide), nullptr);
    // The world does not depend on a local client, so a client-side query that also asks for
    // entities still finds the floor.
    gjk_query_input_t floor = Input(-100.0f, 4.0f, -8.0f, kSolid, GJK_QUERY_WORLD | GJK_QUERY_ENTITIES);
    floor.m_is_server = 0;
    EXPECT_EQ(Query(floor).size(), 1u) << "the world still answers";
    output.end_frame();
    CM_UnlinkEntity(&sv.svEntities[kCrateEntity]);
}

} // namespace

namespace {

TEST_F(GjkQueryTest, GlassPanesStillStandingAreGatheredWithGlassContentsOnly)
{
    // One pane over the room's crate brush model, turned a quarter.
    GlassType type = {};
    type.maxHealth = 10;
    GlassPane pane = {};
    pane.type = &type;
    // The pane borrows the crate's brush model, so it covers the same space as the crate in the
    // tests above: x -76 to -44 and z 0 to 32.
    pane.brushModel = 1;
    Vec3Set(pane.origin, -60.0f, 0.0f, 0.0f);
    Vec3Set(pane.angles, 0.0f, 90.0f, 0.0f);
    Vec3Set(pane.absmin, -76.0f, -16.0f, 0.0f);
    Vec3Set(pane.absmax, -44.0f, 16.0f, 32.0f);
    Glasses set = {};
    set.numGlasses = 1;
    set.glasses = &pane;
    // The server's glass state now refers to locals of this test, so GlassSv_Shutdown() has to run
    // before they go out of scope.
    GlassSv_BindPanes(&set);
    const auto glassInfo = [&](uint32_t contents) -> const gjk_ent_info_t * {
        for (const gjk_geom_info_t *gi : Query(Input(-60.0f, 40.0f, -16.0f, contents, GJK_QUERY_ENTITIES))) {
            if (gi->m_ent_info && gi->m_ent_info->is_glass())
                return gi->m_ent_info;
        }
        return nullptr;
    };

    BeginFrame();
    EXPECT_EQ(glassInfo(kSolid), nullptr) << "contents without the glass bit";
    // The extra contents bit also widens the region, so the pane can be found in the same frame in
    // which the query before it did not return it.
    const gjk_ent_info_t *info = glassInfo(kSolid | 0x10);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get_glass(), &pane);
    EXPECT_NEAR(info->m_axis[0][1], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(info->m_origin[0], -60.0f);
    output.end_frame();

    const vec3_t hit = {-60.0f, 0.0f, 16.0f};
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    // The state changes between two frames. The pane keeps its bounds and its brush model, so the
    // state alone makes it drop out.
    GlassSv_SetState(GlassSv_GetPane(0), GLASS_SHATTERED, 0, hit, dir);
    BeginFrame();
    EXPECT_EQ(glassInfo(kSolid | 0x10), nullptr) << "a shattered pane lets things through";
    output.end_frame();
    GlassSv_Shutdown();
}

// Prediction gathers the client's standing panes as the server gathers its own.
TEST_F(GjkQueryTest, PredictionGathersTheClientsStandingPanes)
{
    GlassPane pane = {};
    pane.brushModel = 1;
    pane.index = 3;
    Vec3Set(pane.origin, -60.0f, 0.0f, 0.0f);
    Vec3Set(pane.absmin, -76.0f, -16.0f, 0.0f);
    Vec3Set(pane.absmax, -44.0f, 16.0f, 32.0f);
    GlassClient glass = {};
    glass.pane = &pane;
    glass.stateWord = GLASS_PRISTINE;
    GlassesClient glasses = {};
    glasses.glasses = &glass;
    glasses.numGlasses = 1;
    // A global now points at a local of this test and is set back to null at the end.
    clGlasses = &glasses;
    gjk_query_input_t input = Input(-60.0f, 40.0f, -16.0f, kSolid | 0x10, GJK_QUERY_ENTITIES);
    input.m_is_server = 0;
    const auto paneInfo = [&]() -> const gjk_ent_info_t * {
        for (const gjk_geom_info_t *gi : Query(input)) {
            if (gi->m_ent_info && gi->m_ent_info->is_glass())
                return gi->m_ent_info;
        }
        return nullptr;
    };
    const vec3_t at = {0.0f, 0.0f, 0.0f};
    output.begin_frame(false, nullptr, 0, at);
    const gjk_ent_info_t *info = paneInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get_glass(), &pane);
    output.end_frame();
    // On the client the state is read from this word, so writing it is enough to break the pane
    // for the next frame.
    glass.stateWord = GLASS_SHATTERED;
    output.begin_frame(false, nullptr, 0, at);
    EXPECT_EQ(paneInfo(), nullptr) << "a shattered pane lets things through";
    output.end_frame();
    clGlasses = nullptr;
}

// Three crates of the room's brush model as dynamic entities on the client: a clutter crate that
// collides while asleep (spawnflag 2), a destruct crate and a clutter crate without the flag.
class GjkQueryDynEntTest : public testing::Test {
protected:
    PhysGameWorld world;
    BspLoadScope scope;
    gjk_query_output output;

    void SetUp() override
    {
        world.Start();
        // The local client is marked active before the dynamic entities are set up for it, and the
        // mark is removed only after they are shut down.
        CL_LocalClient_SetFlags(0, LCF_ACTIVE);
        BspMapBuilder map = BspMapBuilder::Room();
        // Replaces the room's own entities, so the three crates are the only dynamic ones. Their
        // order in the string gives their index: the clutter crate with the flag is number 0.
        map.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        for (const char *crate : {"\"type\" \"clutter\"\n\"origin\" \"-60 0 0\"\n\"spawnflags\" \"2\"\n",
                                  "\"type\" \"destruct\"\n\"origin\" \"0 0 0\"\n\"spawnflags\" \"2\"\n",
                                  "\"type\" \"clutter\"\n\"origin\" \"60 0 0\"\n"})
            map.entities += std::string("{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n") + crate +
                            "\"health\" \"100\"\n}\n";
        scope.LoadMap(map.Write());
        // Reads the entities of the loaded map, so it has to come after LoadMap().
        DynEntCl_InitEntities(0);
    }
    void TearDown() override
    {
        output.release_keys();
        DynEntCl_Shutdown(0);
        CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
        world.Stop();
    }
    // The dynamic entities a query over all three crates returns.
    std::vector<const DynEntityDef *> Crates()
    {
        gjk_query_input_t input = {};
        // The wide shape spans x -100 to 100 and so covers all three crates, which together reach
        // from -76 to 76. Its underside goes from z 39 to 23, past their tops at 32, so a crate
        // that is missing was filtered out and not missed.
        Vec3Set(input.m_shape_min, -100.0f, -1.0f, -1.0f);
        Vec3Set(input.m_shape_max, 100.0f, 1.0f, 1.0f);
        Vec3Set(input.m_cg_position, 0.0f, 0.0f, 40.0f);
        Vec3Set(input.m_motion, 0.0f, 0.0f, -16.0f);
        Vec3Set(input.m_query_margin, 0.125f, 0.125f, 0.125f);
        input.m_contents = kSolid;
        input.m_pass_entity = ENTITYNUM_NONE;
        input.m_pass_owner = ENTITYNUM_NONE;
        input.m_is_server = 1;
        input.m_query_flags = GJK_QUERY_DYNENTS;
        input.m_skip_list.clear();
        const vec3_t at = {0.0f, 0.0f, 40.0f};
        output.begin_frame(true, nullptr, 0, at);
        output.begin_query(input);
        gjk_query_gather_geoms(input, &output);
        output.save_allocator_state();
        std::vector<const DynEntityDef *> found;
        for (gjk_geom_info_t *gi = output.m_list_geom_info.get_first(); gi; gi = gi->m_query_next) {
            EXPECT_TRUE(gi->m_ent_info && gi->m_ent_info->is_dent());
            EXPECT_EQ(gi->m_geom->get_brush(), &cm.info.brushes[BSP_ROOM_CRATE_BRUSH]);
            // The brush starts 16 before its crate's origin, and -60 - 16 = -76 fits only the
            // first crate. Another crate in the list would fail here as well.
            EXPECT_FLOAT_EQ(gi->m_min[0], -76.0f) << "the brush at the crate's pose";
            // The definitions belong to the map and not to the frame, so they may be returned
            // after end_frame(), unlike the records they came from.
            found.push_back(static_cast<const DynEntityDef *>(gi->m_ent_info->m_ent));
        }
        output.end_frame();
        return found;
    }
};

// Only dynamic entities that collide while not simulated, of a type that simulates and not yet
// simulated, are candidates.
TEST_F(GjkQueryDynEntTest, OnlySleepingCollidingClutterIsACandidate)
{
    // All three crates exist, so an answer with one of them is the work of the filter.
    ASSERT_EQ(DynEnt_GetEntityCount(DYNENT_COLL_CLIENT_BRUSH), 3);
    const DynEntityDef *clutter = DynEnt_GetEntityDef(0, DYNENT_DRAW_BRUSH);
    EXPECT_EQ(Crates(), std::vector<const DynEntityDef *>{clutter});
    // Once physical it is the physics world's.
    DynEntityClient *client = DynEnt_GetClientEntity(0, DYNENT_DRAW_BRUSH);
    // Any non-null object marks the crate as simulated. This one is not a real object, so it is
    // taken away again before TearDown shuts the dynamic entities down.
    client->physObjId = reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    EXPECT_TRUE(Crates().empty());
    client->physObjId = nullptr;
}

} // namespace
