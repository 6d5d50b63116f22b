// World linking and traces: the packed solid size, the bounds and angles of a linked entity,
// the pass-entity rules of the game's traces, the map's brush-model entity hit by traces and
// sight tests, and the clip model chosen for an entity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_spawn.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/cm_trace.h"
#include "server/server.h"
#include "server/sv_world.h"
#include "support/game_test_model.h"
#include "xanim/dobj.h"

namespace {

// Checks the server's spatial queries by placing small box entities beside the map's own geometry
// and asking which entity a line meets. WorldTest supplies the helpers: Box fills in an entity and
// links it, and CapsuleHit and PointHit run one trace and return the number of the entity hit.
// ClipHandleTest adds a test model so that an entity can also clip by collision maps. Entities are
// found through their link, so position, bounds, owner and contents are set first and
// SV_LinkEntity is called last. Trace results must start from a fraction of 1, and sight tests
// answer true when the line is clear.
constexpr int kSolid = 1;

TEST(SvPackedSolid, BoundsPackIntoThreeClampedBytes)
{
    // One row of entity bounds and contents with the value expected back. The low byte comes from
    // maxs[0], the middle byte from -mins[2] and the high byte from maxs[2] plus 32, each held
    // between 1 and 255.
    struct Case {
        float maxsX, minsZ, maxsZ;
        int contents;
        int solid;
    };
    // In the first row, 16 stays 16, a floor of 0 is raised to 1, and 72 + 32 gives 104. With
    // contents 0x800000 the floor of -10 gives 138, which is 10 + 128, and the high byte is 1.
    // Bounds of 255, -254 and 223 would fill the bytes with 255, 254 and 255, yet the whole result
    // must be 1. Contents of 0 give 0 whatever the bounds are, and NaN lands on the lower limit of
    // 1.
    const Case cases[] = {
        {16, 0, 72, kSolid, 16 | 1 << 8 | 104 << 16},
        {300, 0, 72, kSolid, 255 | 1 << 8 | 104 << 16},
        {0.5f, 0, 72, 0x2000000, 1 | 1 << 8 | 104 << 16},
        {16, -300, 300, 0x8000, 16 | 255 << 8 | 255 << 16},
        {16, -10, 30, 0x800000, 16 | 138 << 8 | 1 << 16},
        {255, -254, 223, kSolid, 1},
        {16, 0, 72, 0, 0},
        {3e38f, 0, 3e38f, kSolid, 255 | 1 << 8 | 255 << 16}, // beyond any int
        {std::nanf(""), 0, std::nanf(""), kSolid, 1 | 1 << 8 | 1 << 16},
    };
    for (const Case &c : cases) {
        game_entity_t ent;
        std::memset(&ent, 0, sizeof(ent));
        ent.r.maxs[0] = c.maxsX;
        ent.r.mins[2] = c.minsZ;
        ent.r.maxs[2] = c.maxsZ;
        ent.r.contents = c.contents;
        EXPECT_EQ(c.solid, SV_PackedSolid(&ent)) << c.maxsX << " " << c.minsZ << " " << c.maxsZ;
    }
    game_entity_t brush;
    std::memset(&brush, 0, sizeof(brush));
    // Contents are still 0 here, which gives 0 for an ordinary entity, so the brush-model flag
    // must be looked at before the contents.
    brush.r.isBrushModel = 1;
    EXPECT_EQ(0xFFFFFF, SV_PackedSolid(&brush));
}

// Shared by the world tests. The helpers keep to the line y 64, z 96, so a test only chooses
// positions along x.
class WorldTest : public GameTest {
protected:
    // A solid box entity of half size 8 at (x, y, z), owned by owner when given.
    static game_entity_t *Box(float x, float y, float z, game_entity_t *owner = nullptr,
                              game_entity_t *ent = nullptr)
    {
        // A caller passes its own entity when it needs a particular slot, or when it has set
        // fields, such as angles, that the link must see.
        if (!ent)
            ent = G_Spawn();
        const vec3_t origin = {x, y, z};
        G_SetEntityOrigin(ent, origin);
        Vec3Set(ent->r.mins, -8, -8, -8);
        Vec3Set(ent->r.maxs, 8, 8, 8);
        ent->r.contents = kSolid;
        if (owner)
            ent->r.ownerNum.setEnt(owner);
        // The link comes last because it derives the world bounds from the origin and the local
        // bounds. A test that changes the contents afterwards links again.
        SV_LinkEntity(ent);
        return ent;
    }

    static TraceResults Cleared()
    {
        TraceResults trace;
        std::memset(&trace, 0, sizeof(trace));
        // A fraction of 1 means the whole path is clear. Left at the 0 from memset, the record
        // would say that the trace had already stopped at its start.
        trace.fraction = 1.0f;
        return trace;
    }

    // The entity a capsule trace along x at (y, z) hits from x0 to x1 with the pass entity.
    static int CapsuleHit(float x0, float x1, int passEntityNum, bool withRecord = true)
    {
        TraceResults trace = Cleared();
        IgnoreEntParams params;
        IgnoreEntParams_Init(&params);
        const vec3_t start = {x0, 64, 96};
        const vec3_t end = {x1, 64, 96};
        // Serves as both mins and maxs, so the capsule has no size and meets a box exactly at its
        // faces.
        const vec3_t box = {0, 0, 0};
        G_TraceCapsule(&trace, start, box, box, end, passEntityNum, kSolid, withRecord ? &params : nullptr);
        EXPECT_FALSE(params.ignoreEntity) << "no pointer to the call's record is left behind";
        return Trace_GetEntityHitId(&trace);
    }

    static int PointHit(float x0, float x1, int passEntityNum, bool priority)
    {
        TraceResults trace = Cleared();
        const vec3_t start = {x0, 64, 96};
        const vec3_t end = {x1, 64, 96};
        if (priority)
            G_TracePriority(&trace, start, end, passEntityNum, kSolid, nullptr);
        else
            G_TraceFiltered(&trace, start, end, passEntityNum, kSolid, nullptr, nullptr);
        return Trace_GetEntityHitId(&trace);
    }
};

TEST_F(WorldTest, LinkingSetsWorldBoundsAndSnapsNearWholeAngles)
{
    game_entity_t *ent = G_Spawn();
    // The first angle is 0.0005 from 90 and the last 0.0004 from 0, so both snap. The middle one
    // is 0.01 from 90 and must stay as it is.
    const vec3_t angles = {89.9995f, 89.99f, -0.0004f};
    G_SetEntityAngles(ent, angles);
    Box(0, 64, 96, nullptr, ent);
    EXPECT_EQ(90.0f, ent->r.currentAngles[0]);
    EXPECT_EQ(89.99f, ent->r.currentAngles[1]);
    EXPECT_EQ(0.0f, ent->r.currentAngles[2]);
    EXPECT_TRUE(ent->r.linked);
    // Not a sentient: a cube of its bounds' radius, one unit wider.
    const float radius = RadiusFromBounds(ent->r.mins, ent->r.maxs);
    EXPECT_FLOAT_EQ(-radius - 1.0f, ent->r.absmin[0]);
    EXPECT_FLOAT_EQ(64.0f + radius + 1.0f, ent->r.absmax[1]);
    EXPECT_NE(0, sv.svEntities[ent->s.number].worldSector);

    SV_UnlinkEntity(ent);
    EXPECT_FALSE(ent->r.linked);
    EXPECT_EQ(0, sv.svEntities[ent->s.number].worldSector);
    game_entity_t *never = G_Spawn();
    // Unlinking an entity that was never linked must do nothing, so callers need not check first.
    SV_UnlinkEntity(never);
    EXPECT_FALSE(never->r.linked);
}

TEST_F(WorldTest, PassEntityRulesSkipThePassEntityAndWhatItOwns)
{
    // Along x at y 64: the pass entity 5, its owner, a child of 5, a sibling owned by the owner.
    game_entity_t *five = &g_entities[5];
    G_InitEntitySlot(five);
    // The boxes span x -88 to -72 for five, -48 to -32 for its owner, -8 to 8 for the child and 32
    // to 48 for the sibling. The start of each trace decides which of them can be met first.
    game_entity_t *owner = Box(-40, 64, 96);
    Box(-80, 64, 96, owner, five);
    game_entity_t *child = Box(0, 64, 96, five);
    game_entity_t *sibling = Box(40, 64, 96, owner);

    EXPECT_EQ(five->s.number, CapsuleHit(-120, 100, ENTITYNUM_NONE));
    EXPECT_EQ(owner->s.number, CapsuleHit(-120, 100, 5)) << "5 is skipped, its owner is hit";
    EXPECT_EQ(owner->s.number, CapsuleHit(-120, 100, 5, false)) << "callers may pass no ignore record";
    // Starting at -20 puts the owner behind the trace. The child is skipped because 5 owns it, and
    // the sibling because it shares its owner with 5.
    EXPECT_EQ(ENTITYNUM_WORLD, CapsuleHit(-20, 200, 5)) << "what 5 owns and its siblings are skipped";
    // Ownership counts for one step only: the child belongs to 5, not to the owner, so passing the
    // owner does not skip it.
    EXPECT_EQ(child->s.number, CapsuleHit(-20, 200, owner->s.number));

    EXPECT_EQ(child->s.number, PointHit(-20, 200, 5, true)) << "the priority trace can hit what 5 owns";
    EXPECT_EQ(ENTITYNUM_WORLD, PointHit(-20, 200, 5, false));
    // The child's owner is 5 and the sibling's is the entity above, so the two share no owner and
    // the sibling is hit.
    EXPECT_EQ(sibling->s.number, PointHit(20, 200, child->s.number, false)) << "the owner's other child";
    EXPECT_EQ(owner->s.number, PointHit(-60, 200, 5, false));
}

TEST_F(WorldTest, TheMapsBrushModelEntityIsHitAndBlocksSight)
{
    const game_entity_t *crate = nullptr;
    // The first brush-model entity in use is taken, so the test does not depend on the slot the
    // map's spawning gave it.
    for (int i = 0; i < level.num_entities && !crate; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].r.isBrushModel)
            crate = &g_entities[i];
    }
    ASSERT_TRUE(crate);
    EXPECT_EQ(1u, SV_ClipHandleForEntity(crate));

    TraceResults trace = Cleared();
    // Above the ramp (z 16 at y 0), through the crate (z 0 to 32).
    const vec3_t start = {-100, 0, 24};
    const vec3_t end = {100, 0, 24};
    G_TraceFiltered(&trace, start, end, ENTITYNUM_NONE, kSolid, nullptr, nullptr);
    EXPECT_EQ(crate->s.number, Trace_GetEntityHitId(&trace));
    // The crate's near face is at x -16, which is 84 units into a path of 200.
    EXPECT_NEAR(84.0f / 200.0f, trace.fraction, 0.01f);
    EXPECT_NEAR(-1.0f, trace.normal[0], 1e-3f);

    IgnoreEntParams params;
    // The contents to test for travel inside the record, as the sight call has no mask argument of
    // its own.
    IgnoreEntParams_InitWithBase(&params, kSolid);
    int hit = 0;
    EXPECT_FALSE(SV_SightTracePoint(&hit, start, end, &params));
    const vec3_t above = {-100, 0, 64};
    const vec3_t aboveEnd = {100, 0, 64};
    EXPECT_TRUE(SV_SightTracePoint(&hit, above, aboveEnd, &params));
    params.entityNum = crate->s.number;
    EXPECT_TRUE(SV_SightTracePoint(&hit, start, end, &params)) << "an ignored entity does not block";

    const vec3_t inside = {0, 0, 16};
    // The -1 sets every bit of the mask, so the result shows the point's full contents.
    EXPECT_EQ(kSolid, SV_PointContents(inside, ENTITYNUM_NONE, -1));
    EXPECT_EQ(0, SV_PointContents(inside, crate->s.number, -1));
}

TEST_F(WorldTest, SightPassesAnEntityWithoutBrushOrModel)
{
    // This box has solid contents but neither a brush nor a model, so the same line is clear for
    // sight and blocked for a trace.
    const game_entity_t *box = Box(0, 64, 96);
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, kSolid);
    int hit = 0;
    const vec3_t start = {-100, 64, 96};
    const vec3_t end = {100, 64, 96};
    EXPECT_TRUE(SV_SightTracePoint(&hit, start, end, &params));
    EXPECT_EQ(box->s.number, PointHit(-100, 100, ENTITYNUM_NONE, false)) << "while traces hit it";
}

// Adds a model with a collision map. The model sits in an optional so that it can be built after
// the base set-up and destroyed at a chosen moment instead of with the fixture.
class ClipHandleTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        m_savedEmpty = g_empty;
        g_empty = 0;
        DObj_InitStrings();
        m_model.emplace();
    }
    void ReleaseTestData() override
    {
        // Undoes SetUp in reverse: the model goes while the DObj strings still exist, and g_empty
        // gets its old value back last.
        m_model.reset();
        DObj_ShutdownStrings();
        g_empty = m_savedEmpty;
    }

    std::optional<GameTestModel> m_model;
    unsigned int m_savedEmpty = 0;
};

TEST_F(ClipHandleTest, BrushModelsWinThenCollisionMapsThenTheBoundsBox)
{
    game_entity_t *box = Box(0, 64, 96);
    // Box links with contents of 1, so the new contents need a second link before a trace with
    // mask 0x8000 is run.
    box->r.contents = 0x8000;
    SV_LinkEntity(box);
    EXPECT_EQ(CLIPHANDLE_TEMP_BOX, SV_ClipHandleForEntity(box));
    // The box has the entity's own contents.
    TraceResults trace = Cleared();
    const vec3_t start = {-100, 64, 96};
    const vec3_t end = {100, 64, 96};
    G_TraceFiltered(&trace, start, end, ENTITYNUM_NONE, 0x8000, nullptr, nullptr);
    EXPECT_EQ(box->s.number, Trace_GetEntityHitId(&trace));
    EXPECT_EQ(0x8000u, trace.contents);

    game_entity_t *modelled = Box(40, 64, 96);
    level.initializing = 1;
    G_EntitySetModelIndex(modelled, GameTestModel::kName);
    level.initializing = 0;
    G_UpdateEntityDObj(modelled);
    EXPECT_EQ(CLIPHANDLE_TEMP_COLLMAP, SV_ClipHandleForEntity(modelled));
    // The model instance is left in place on purpose, so both choices are open and the brush model
    // has to win. The handle is then s.index, here 1.
    modelled->r.isBrushModel = 1;
    modelled->s.index = 1;
    EXPECT_EQ(1u, SV_ClipHandleForEntity(modelled)) << "a brush model even with a model instance";
}

TEST_F(ClipHandleTest, SightIsBlockedByTheCollisionMapsOwnBrushesWhateverTheModelsContents)
{
    // The model and its map list contents 1 alone; the map's box brush is of another kind.
    game_entity_t *modelled = Box(0, 64, 96);
    modelled->r.contents = 0x8000;
    level.initializing = 1;
    G_EntitySetModelIndex(modelled, GameTestModel::kName);
    level.initializing = 0;
    G_UpdateEntityDObj(modelled);
    SV_LinkEntity(modelled);
    XModel *model = m_model->Get();
    // Neither of these has the bit 0x8000 that the sight test asks for, so only the brush's own
    // contents can block the line.
    model->contents = 1;
    model->collmaps[0]->contents = 1;
    CollisionBrush brush = {};
    Vec3Set(brush.mins, -8, -8, -8);
    Vec3Set(brush.maxs, 8, 8, 8);
    brush.contents = 0x8000;
    model->collmaps[0]->geoms[0].brush = &brush;

    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, 0x8000);
    int hit = 0;
    const vec3_t start = {-100, 64, 96};
    const vec3_t end = {100, 64, 96};
    EXPECT_FALSE(SV_SightTracePoint(&hit, start, end, &params));
    const vec3_t box = {2, 2, 2};
    const vec3_t lowBox = {-2, -2, -2};
    hit = 0;
    EXPECT_FALSE(SV_SightTrace(&hit, start, lowBox, box, end, &params)) << "a box sight test alike";
    // The model holds a pointer to this brush, so the change takes effect without a new link.
    // 0x10000 shares no bit with 0x8000.
    brush.contents = 0x10000;
    hit = 0;
    EXPECT_TRUE(SV_SightTracePoint(&hit, start, end, &params)) << "a brush of neither kind lets the line by";
    // The brush is a local variable and the model lives on until ReleaseTestData, so the pointer
    // must be cleared before the function returns.
    model->collmaps[0]->geoms[0].brush = nullptr;
}

} // namespace
