// The client game's point and capsule traces in the room map: the world first, then the client
// entities filed in the collision tree, keeping only strictly nearer hits.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_trace.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_dobj.h"
#include "support/bsp_writer.h"
#include "support/engine_test_env.h"
#include "support/skel_memory_scope.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_vector.h"
#include "xanim/xanim_test_support.h"

namespace {

// Loads a small room map, files hand-made client entities in the collision tree and checks what
// the traces report about them. Place fills an entity's next state and links it; Point and Capsule
// then run the traces with shared defaults and return the results by value. The second fixture
// replaces the packed boxes with a model instance that has hit boxes. Both fixtures work on local
// client 0 and set up the client records, the map and the entity tree in that order before an
// entity is linked.
constexpr int kMask = 0x1;
// A box packed as the server does for -16..16 by -16..16 by 0..32 (one unit larger each side).
constexpr int kCrateSolid = 17 | 2 << 8 | 65 << 16;

// Entity numbers in the order the filter saw them. The filter is a plain function with no context
// argument, so the list lives outside the fixture and SetUp has to empty it for each test.
std::vector<int> s_filtered;

int32_t RecordFilter(int32_t entityNum)
{
    s_filtered.push_back(entityNum);
    // Returning 1 lets the trace go on to test the entity: the trace down from the open room still
    // ends on entity 40 after passing through here.
    return 1;
}

class CgTraceTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        BspMapBuilder map = BspMapBuilder::Room();
        // A wide world model, so the entity tree splits inside the room.
        Vec3Set(map.models[0].mins, -4096.0f, -4096.0f, -16.0f);
        Vec3Set(map.models[0].maxs, 4096.0f, 4096.0f, 144.0f);
        m_scope.emplace();
        // The widened bounds reach the engine only through Write, so they have to be set before
        // this. The entity tree is cleared afterwards, when the new world is in place.
        m_scope->LoadMap(map.Write());
        CG_ClearEntityCollWorld(0);
        CG_SetCollTreeLocalClient(0);
        s_filtered.clear();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the records go while the map is still loaded.
        CG_FreeLocalClientRecords();
        m_scope.reset();
    }
    // A box entity (or with brush, the crate's brush model) standing at x, y.
    static centity_t *Place(int entityNum, float x, float y, bool brush = false, int eType = ET_GENERAL)
    {
        centity_t *cent = CG_GetEntity(0, entityNum);
        cent->nextState.number = entityNum;
        cent->nextState.eType = static_cast<int16_t>(eType);
        // With CG_SOLID_BMODEL the shape comes from the brush model that index names; otherwise
        // solid itself carries the packed box.
        cent->nextState.solid = brush ? CG_SOLID_BMODEL : kCrateSolid;
        cent->nextState.index = 1;
        Vec3Set(cent->pose.origin, x, y, 0.0f);
        // Linking comes last because it files the entity where its pose then stands. A test that
        // moves the origin afterwards has to link again.
        CG_LinkEntity(0, entityNum);
        return cent;
    }
    static TraceResults Point(const vec3_t start, const vec3_t end, int passEntityNum = ENTITYNUM_NONE,
                              const IgnoreEntParams *params = nullptr)
    {
        TraceResults results;
        CG_TracePointDefaultFilter(&results, start, end, passEntityNum, kMask, false, params);
        return results;
    }
    // With 4 units on each axis the capsule is a sphere of radius 4, so a face met head on stops
    // it 4 units before the place where Point stops.
    static TraceResults Capsule(const vec3_t start, const vec3_t end, int passEntityNum = ENTITYNUM_NONE)
    {
        const vec3_t mins = {-4.0f, -4.0f, -4.0f}, maxs = {4.0f, 4.0f, 4.0f};
        TraceResults results;
        CG_TraceCapsule(&results, start, mins, maxs, end, passEntityNum, kMask);
        return results;
    }

    // Optional, so the map is loaded only after the engine core is up and is dropped at a chosen
    // point in TearDown.
    std::optional<BspLoadScope> m_scope;
};

} // namespace

TEST_F(CgTraceTest, AnEntityOnThePathStopsBothTracesAndOnlyAStrictlyNearerOneBeatsTheWorld)
{
    const vec3_t start = {-100.0f, 50.0f, 16.0f}, end = {200.0f, 50.0f, 16.0f};
    const TraceResults wall = Point(start, end);
    EXPECT_EQ(wall.hitType, TRACE_HITTYPE_ENTITY);
    EXPECT_EQ(wall.hitId, ENTITYNUM_WORLD);
    // The crate brush model with its face on the east wall's face: the same fraction keeps the
    // world.
    Place(41, 144.0f, 50.0f, true);
    for (const TraceResults &same : {Point(start, end), Capsule(start, end)}) {
        // The crate's face is at 144 - 16 = 128, level with the wall. An entity hit at an equal
        // fraction must not replace the world's hit.
        EXPECT_EQ(same.hitId, ENTITYNUM_WORLD);
    }
    EXPECT_EQ(Point(start, end).fraction, wall.fraction);

    struct Case {
        const char *name;
        bool brush;
    } cases[] = {{"box", false}, {"brush model", true}};
    for (const Case &c : cases) {
        // Entity 41 stays linked behind this one, so when 42 is skipped below the answer must
        // still be the world and not 41.
        centity_t *near = Place(42, 60.0f, 50.0f, c.brush);
        const TraceResults point = Point(start, end);
        EXPECT_EQ(point.hitType, TRACE_HITTYPE_ENTITY) << c.name;
        EXPECT_EQ(point.hitId, 42) << c.name;
        // The near face is at 60 - 16 = 44, which is 144 of the 300 units, a fraction of about
        // 0.48.
        EXPECT_NEAR(start[0] + (end[0] - start[0]) * point.fraction, 44.0f, 0.2f) << c.name;
        EXPECT_EQ(point.partIndex, TRACE_PART_INDEX_NONE) << c.name;
        EXPECT_EQ(point.contents, 1u) << c.name;
        const TraceResults capsule = Capsule(start, end);
        EXPECT_EQ(capsule.hitId, 42) << c.name;
        // The radius of 4 stops the centre at 44 - 4 = 40, a fraction of about 0.467.
        EXPECT_NEAR(start[0] + (end[0] - start[0]) * capsule.fraction, 40.0f, 0.2f) << c.name;
        // The passed entity, a not-solid one and (for the capsule) a missile are skipped.
        EXPECT_EQ(Point(start, end, 42).hitId, ENTITYNUM_WORLD) << c.name;
        EXPECT_EQ(Capsule(start, end, 42).hitId, ENTITYNUM_WORLD) << c.name;
        // The entity is not linked again after this change or the type change below, so the traces
        // have to read both from the entity's state as they run.
        near->nextState.lerp.eFlags = 1;
        EXPECT_EQ(Point(start, end).hitId, ENTITYNUM_WORLD) << c.name;
        EXPECT_EQ(Capsule(start, end).hitId, ENTITYNUM_WORLD) << c.name;
        // Place does not touch eFlags, so without this the brush model case would begin with a
        // not-solid entity.
        near->nextState.lerp.eFlags = 0;
        near->nextState.eType = ET_MISSILE;
        EXPECT_EQ(Capsule(start, end).hitId, ENTITYNUM_WORLD) << c.name;
        EXPECT_EQ(Point(start, end).hitId, 42) << c.name;
        near->nextState.eType = ET_GENERAL;
        CG_UnlinkEntity(0, 42);
        EXPECT_EQ(Point(start, end).hitId, ENTITYNUM_WORLD) << c.name;
    }
}

TEST_F(CgTraceTest, ATraceStartingInTheWorldsSolidTestsNoEntity)
{
    // A box reaching into the floor brush, about the path.
    centity_t *cent = Place(40, 0.0f, 60.0f);
    cent->pose.origin[2] = -16.0f;
    CG_LinkEntity(0, 40);
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, kMask);
    params.filter = RecordFilter;
    // All inside the floor brush.
    const vec3_t start = {0.0f, 60.0f, -12.0f}, end = {0.0f, 60.0f, -4.0f};
    // The entity's box also covers this segment, so an empty filter list shows that the trace
    // ended with the world before it looked at entities.
    const TraceResults point = Point(start, end, ENTITYNUM_NONE, &params);
    EXPECT_EQ(point.fraction, 0.0f);
    EXPECT_EQ(point.hitType, TRACE_HITTYPE_ENTITY);
    EXPECT_EQ(point.hitId, ENTITYNUM_WORLD);
    EXPECT_TRUE(s_filtered.empty());
    const vec3_t mins = {-2.0f, -2.0f, -2.0f}, maxs = {2.0f, 2.0f, 2.0f};
    TraceResults capsule;
    // This call takes no filter, so only the results can be checked. The capsule spans z -14 to
    // -2, within the floor brush along its whole path.
    CG_TraceCapsule(&capsule, start, mins, maxs, end, ENTITYNUM_NONE, kMask);
    EXPECT_EQ(capsule.fraction, 0.0f);
    EXPECT_EQ(capsule.hitId, ENTITYNUM_WORLD);
    // From the open room the filter meets the entity and the trace stops there.
    const vec3_t open = {0.0f, 60.0f, 100.0f};
    // The box top is near z 16, so the trace ends after about 84 of its 112 units, before it gets
    // to the floor.
    EXPECT_EQ(Point(open, start, ENTITYNUM_NONE, &params).hitId, 40);
    EXPECT_EQ(s_filtered, std::vector<int>{40});
    // A miss marks nothing.
    const vec3_t a = {-50.0f, -50.0f, 100.0f}, b = {50.0f, -50.0f, 100.0f};
    const TraceResults miss = Point(a, b);
    EXPECT_EQ(miss.fraction, 1.0f);
    EXPECT_EQ(miss.hitType, TRACE_HITTYPE_NONE);
    // The number is 0 on a miss, so hitType has to be read before hitId means anything.
    EXPECT_EQ(miss.hitId, 0);
}

TEST_F(CgTraceTest, CapsulesPassThroughClientOnlyEntitiesAndPointsNeverHitTheIgnoredBase)
{
    const vec3_t start = {-100.0f, -60.0f, 16.0f}, end = {100.0f, -60.0f, 16.0f};
    Place(1100, 0.0f, -60.0f);
    EXPECT_EQ(Capsule(start, end).fraction, 1.0f);
    EXPECT_EQ(Point(start, end).hitId, 1100);
    Place(100, 0.0f, -60.0f);
    // Entity 100 has the same box at the same spot as 1100, so only the entity number can explain
    // why the capsule stops here and not before.
    EXPECT_EQ(Capsule(start, end).hitId, 100);
    CG_UnlinkEntity(0, 100);

    Place(30, -40.0f, -60.0f);
    IgnoreEntity ignore = {};
    ignore.baseEntity = 30;
    // Zero initialisation would name entity 0 as the parent; -1 names none.
    ignore.parentEntity = -1;
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, kMask);
    // params keeps a pointer, so the later edits to ignore take effect without setting it again.
    params.ignoreEntity = &ignore;
    // With ignoreSelf clear the base entity is still skipped; the entity behind it is hit.
    EXPECT_EQ(Point(start, end, ENTITYNUM_NONE, &params).hitId, 1100);
    ignore.baseEntity = 1100;
    ignore.parentEntity = 30;
    ignore.ignoreParent = 1;
    // Base 1100 and parent 30 are the only entities on the path, so skipping both leaves it open.
    EXPECT_EQ(Point(start, end, ENTITYNUM_NONE, &params).fraction, 1.0f);
    ignore.ignoreParent = 0;
    EXPECT_EQ(Point(start, end, ENTITYNUM_NONE, &params).hitId, 30);
    EXPECT_EQ(Point(start, end).hitId, 30);
}

// A character's model instance in the room: point traces meet its hit boxes, placed at the pose.

namespace {

constexpr int kPlayer = 5;
constexpr uint8_t kHeadClass = 2;

// Builds a two-bone model with a box on each bone and registers an instance of it under the
// player's entity number, which is how a trace that meets the entity can find its hit boxes.
class CgTraceHitBoxTest : public XAnimTest {
protected:
    InMemoryModel model{2, "cg_trace_body"};
    std::vector<DObjModel> models;
    std::optional<BspLoadScope> m_scope;
    std::optional<SkelMemoryScope> m_skel;

    void SetUp() override
    {
        EngineEnv_InitCore();
        XAnimTest::SetUp();
        CG_AllocLocalClientRecords();
        m_scope.emplace();
        m_scope->LoadMap(BspMapBuilder::Room().Write());
        CG_ClearEntityCollWorld(0);
        CG_SetCollTreeLocalClient(0);
        m_skel.emplace();
        Com_InitDObj();
        model.NameBones({"tag_origin", "j_head"});
        model.Box(0, {-8, -8, 0}, {8, 8, 16}, kHeadClass);
        model.Box(1, {-8, -8, -8}, {8, 8, 8}, kHeadClass);
        models.assign(1, {});
        models[0].model = model.Get();
        ASSERT_NE(Com_ClientDObjCreate(models.data(), 1, nullptr, kPlayer, 0), nullptr);
    }
    void TearDown() override
    {
        // The instance refers to the model and lives in the instance system, so it is freed before
        // either is taken down.
        Com_SafeClientDObjFree(kPlayer, 0);
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        m_scope.reset();
        model.ReleaseNames();
        XAnimTest::TearDown();
    }
};

} // namespace

TEST_F(CgTraceHitBoxTest, APointTraceMeetsTheCharactersHitBoxAtItsPose)
{
    centity_t *cent = CG_GetEntity(0, kPlayer);
    cent->nextState.number = kPlayer;
    cent->nextState.eType = ET_PLAYER;
    Vec3Set(cent->pose.origin, 60.0f, 50.0f, 0.0f);
    CG_LinkEntity(0, kPlayer);
    // The test sets no solid value for the player, so this makes sure that the entity was filed in
    // the tree at all before the traces are judged.
    ASSERT_NE(CG_GetCollNode(0, kPlayer)->sector, 0);
    const vec3_t start = {-100.0f, 50.0f, 4.0f}, end = {200.0f, 50.0f, 4.0f};
    TraceResults results;
    CG_TracePointDefaultFilter(&results, start, end, ENTITYNUM_NONE, 0x8000, false, nullptr);
    EXPECT_EQ(results.hitType, TRACE_HITTYPE_ENTITY);
    EXPECT_EQ(results.hitId, kPlayer);
    EXPECT_EQ(results.contents, 0x8000u);
    EXPECT_EQ(results.partIndex, 0);
    // The first bone's box reaches 8 units out from the pose at 60, so its face is at 52. Its
    // height of 0 to 16 takes in the trace at z 4.
    EXPECT_NEAR(start[0] + (end[0] - start[0]) * results.fraction, 52.0f, 0.01f);
    // The passed entity is never hit; above the boxes nothing is.
    CG_TracePointDefaultFilter(&results, start, end, kPlayer, 0x8000, false, nullptr);
    // results still holds the hit from before, so this also shows that a trace writes the fraction
    // afresh.
    EXPECT_EQ(results.fraction, 1.0f);
    const vec3_t high = {-100.0f, 50.0f, 60.0f}, highEnd = {200.0f, 50.0f, 60.0f};
    CG_TracePointDefaultFilter(&results, high, highEnd, ENTITYNUM_NONE, 0x8000, false, nullptr);
    EXPECT_EQ(results.fraction, 1.0f);
}
