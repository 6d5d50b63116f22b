#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "physics/phys_assets.h"
#include "physics/xdoll.h"
#include "qcommon/com_dobj.h"
#include "game/g_destructible.h"
#include "support/cg_world_fixture.h"
#include "support/engine_env.h"
#include "support/phys_game_world.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/xanim_test_support.h"
#include "physics/phys_objects.h"
#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/physics_system.h"

namespace {

constexpr int kEntity = 40;

// The client game of the test: entity kEntity stands with a destructible record at (0, 0, 190),
// its model's "root" bone there and its "tip" 40 below, so the two bones' bodies are apart.
class XDollTest : public XAnimTest {
protected:
    PhysGameWorld world;
    InMemoryModel model{2, "xdoll_model"};
    std::optional<CgWorldFixture> clientGame;
    Destructible destructible = {};
    PhysPreset preset = {};
    PhysConstraints def = {};

    void SetUp() override
    {
        XAnimTest::SetUp();
        world.Start();
        Com_InitDObj();
        model.NameBones({"root", "tip"});
        model.Local(1, {0, 0, 0, 32767}, {0.0f, 0.0f, -40.0f});
        for (int i = 0; i < 3; ++i) {
            model.Get()->mins[i] = -2.0f;
            model.Get()->maxs[i] = 2.0f;
        }
        clientGame.emplace();
        const vec3_t origin = {0.0f, 0.0f, 190.0f};
        clientGame->Place(kEntity, origin);
        clientGame->GiveModel(kEntity, model.Get());
        clientGame->GiveDestructible(kEntity, &destructible);
        ASSERT_NE(Com_GetClientDObj(kEntity, 0), nullptr);
        preset.mass = 1.0f;
        def.name = "xdoll_test";
    }
    void TearDown() override
    {
        XDoll_FreeAll();
        EXPECT_EQ(Phys_ObjListCount(), 0);
        clientGame.reset();
        Com_ShutdownDObj();
        world.Stop();
        model.ReleaseNames();
        XAnimTest::TearDown();
    }

    // The tip held to the world (or the anchor) by a point constraint.
    PhysConstraint &AddTipConstraint(int timeout, int minHealth, int maxHealth)
    {
        PhysConstraint &entry = def.data[def.count++];
        entry.type = 1;
        entry.bone1Name = "tip";
        entry.bone2Name = "parent";
        entry.timeout = timeout;
        entry.minHealth = minHealth;
        entry.maxHealth = maxHealth;
        return entry;
    }
};

} // namespace

TEST_F(XDollTest, TheSameEntityAndKeyShareOneHandleThatOneFreeReleases)
{
    EXPECT_EQ(XDoll_Create(0, kEntity + 1, 7, "tip", &preset), 0u); // no model instance
    EXPECT_EQ(XDoll_Create(0, kEntity, 7, "tip", nullptr), 0u);

    const xdollHandle handle = XDoll_Create(0, kEntity, 7, "tip", &preset);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(XDoll_Create(0, kEntity, 7, "tip", &preset), handle);
    const XDoll *xdoll = XDoll_Get(handle);
    EXPECT_EQ(xdoll->refCount, 2);
    ASSERT_EQ(xdoll->numBones, 1);
    EXPECT_EQ(xdoll->bones[0].boneIndex, 1);
    ASSERT_NE(xdoll->bones[0].body, nullptr);
    EXPECT_TRUE(xdoll->bones[0].flags & XDOLL_BONE_COLLIDES);
    EXPECT_EQ(Phys_ObjListCount(), 1);

    const xdollHandle other = XDoll_Create(0, kEntity, 8, "root", &preset);
    EXPECT_NE(other, handle);
    XDoll_FreeByHandle(handle);
    EXPECT_EQ(xdoll->refCount, 0);
    EXPECT_EQ(xdoll->bones[0].body, nullptr);
    EXPECT_EQ(Phys_ObjListCount(), 1);
    XDoll_FreeByHandle(0); // nothing
    XDoll_FreeByHandle(other);
    EXPECT_EQ(Phys_ObjListCount(), 0);
}

// The doll's bodies meet the world only: their broad-phase nodes hold no sweep-and-prune record,
// while other objects' nodes do.
TEST_F(XDollTest, TheBodiesOfAnXDollLeaveTheBodyAgainstBodyPairs)
{
    const int sapNodes = G_BPSAP->m_node_count;
    const physObjId crate = PhysTest_MakeBodyObject({0.0f, 0.0f, 150.0f});
    ASSERT_NE(crate, nullptr);
    EXPECT_NE(crate->m_bpb->m_sap_node, nullptr);
    EXPECT_EQ(G_BPSAP->m_node_count, sapNodes + 1);
    AddTipConstraint(0, 0, 100).bone2Name = "root";
    const xdollHandle handle = XDoll_CreateConstrained(0, kEntity, 9, 50, &def, &preset);
    ASSERT_NE(handle, 0u);
    const XDoll *xdoll = XDoll_Get(handle);
    ASSERT_EQ(xdoll->numBones, 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(xdoll->bones[i].body, nullptr) << i;
        EXPECT_EQ(xdoll->bones[i].body->m_bpb->m_sap_node, nullptr) << i;
    }
    EXPECT_EQ(G_BPSAP->m_node_count, sapNodes + 1);
    XDoll_FreeByHandle(handle);
    Phys_ObjDestroy(crate);
    EXPECT_EQ(G_BPSAP->m_node_count, sapNodes);
}

TEST_F(XDollTest, WithEverySlotUsedCreationGivesZero)
{
    std::vector<xdollHandle> handles;
    for (int i = 0; i < XDOLL_MAX; ++i)
        handles.push_back(XDoll_Alloc());
    EXPECT_EQ(handles.front(), 1u);
    EXPECT_EQ(handles.back(), 128u);
    EXPECT_EQ(XDoll_Alloc(), 0u);
    EXPECT_EQ(XDoll_Create(0, kEntity, 1, "tip", &preset), 0u);
    EXPECT_EQ(Phys_ObjListCount(), 0);
    XDoll_FreeByHandle(handles[5]);
    EXPECT_EQ(XDoll_Create(0, kEntity, 1, "tip", &preset), handles[5]);
}

TEST_F(XDollTest, AConstraintWithTimeoutTwoIsReleasedInTheFirstUpdateAfter2000Ms)
{
    AddTipConstraint(2, 0, 100);
    EXPECT_EQ(XDoll_CreateConstrained(0, kEntity, 3, 150, &def, &preset), 0u); // outside every window
    const xdollHandle handle = XDoll_CreateConstrained(0, kEntity, 3, 50, &def, &preset);
    ASSERT_NE(handle, 0u);
    const XDoll *xdoll = XDoll_Get(handle);
    ASSERT_EQ(xdoll->numBones, 1); // "parent" is no bone
    EXPECT_FALSE(xdoll->bones[0].flags & XDOLL_BONE_COLLIDES);

    XDoll_UpdateConstraints(handle, 50);
    ASSERT_NE(xdoll->constraints[0].constraint, nullptr);
    EXPECT_EQ(xdoll->constraints[0].constraint->get_b2(), phys_get_world_rigid_body());
    EXPECT_EQ(phys_get_rbc_point_count(), 1);
    XDoll_Update(1000);
    XDoll_Update(1000);
    EXPECT_NE(xdoll->constraints[0].constraint, nullptr); // 2000 ms is not past the timeout
    XDoll_Update(16);
    EXPECT_EQ(xdoll->constraints[0].constraint, nullptr);
    EXPECT_EQ(phys_get_rbc_point_count(), 0);
    EXPECT_TRUE(xdoll->bones[0].flags & XDOLL_BONE_COLLIDES);

    XDoll_UpdateConstraints(handle, 50); // an expired constraint is not made again
    EXPECT_EQ(xdoll->constraints[0].constraint, nullptr);
}

// Active while min < health <= max; an active one goes at or above max and below min.
TEST_F(XDollTest, HealthSwitchesConstraintsAtTheWindowsEdges)
{
    AddTipConstraint(0, 10, 60);
    const xdollHandle handle = XDoll_CreateConstrained(0, kEntity, 4, 30, &def, &preset);
    ASSERT_NE(handle, 0u);
    const XDoll *xdoll = XDoll_Get(handle);
    struct Step {
        int health;
        bool active;
        bool collides; // off while held; on again once released
    };
    const Step steps[] = {
        {10, false, false}, // at min: not made
        {60, true, false},  // at max: made
        {60, false, true},  // at max again: released
        {30, true, false},  {10, true, false}, // at min: kept
        {9, false, true},   {70, false, true}, {59, true, false}, {61, false, true},
    };
    for (const Step &step : steps) {
        XDoll_UpdateConstraints(handle, step.health);
        EXPECT_EQ(xdoll->constraints[0].constraint != nullptr, step.active) << step.health;
        EXPECT_EQ((xdoll->bones[0].flags & XDOLL_BONE_COLLIDES) != 0, step.collides) << step.health;
    }
}

// A bone name from the constraints file that no string holds names no bone: it is left out with a
// line, before the model is searched for it.
TEST_F(XDollTest, ABoneNameNoStringHoldsIsLeftOut)
{
    PhysConstraint &entry = AddTipConstraint(0, 0, 100);
    entry.bone2Name = "no_bone_is_named_this_anywhere";
    EnginePrintCapture prints;
    const xdollHandle handle = XDoll_CreateConstrained(0, kEntity, 6, 50, &def, &preset);
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(prints.Saw("XDoll: no bone is named 'no_bone_is_named_this_anywhere'\n")) << prints.Text();
    EXPECT_EQ(XDoll_Get(handle)->numBones, 1);
    XDoll_UpdateConstraints(handle, 50);
    EXPECT_EQ(phys_get_rbc_point_count(), 0);
}

// Both ends naming the same body would join it to itself: that constraint is not made.
TEST_F(XDollTest, AConstraintBetweenABodyAndItselfIsNotMade)
{
    AddTipConstraint(0, 0, 100).bone2Name = "tip";
    AddTipConstraint(0, 0, 100).bone1Name = "parent";
    const xdollHandle handle = XDoll_CreateConstrained(0, kEntity, 7, 50, &def, &preset);
    ASSERT_NE(handle, 0u);
    XDoll_UpdateConstraints(handle, 50);
    EXPECT_EQ(XDoll_Get(handle)->constraints[0].constraint, nullptr);
    EXPECT_EQ(phys_get_rbc_point_count(), 0);
    phys_run(0.05f);
}

// An actuator's strength is its power for each unit of the first body's mass: one from the world,
// or of a power below 0, is not made (the solver's rows would take bounds that are no range).
TEST_F(XDollTest, AnActuatorFromTheWorldOrOfNegativePowerIsNotMade)
{
    PhysConstraint &fromWorld = AddTipConstraint(0, 0, 100);
    fromWorld.type = 5; // actuator
    fromWorld.bone1Name = "parent";
    fromWorld.bone2Name = "tip";
    fromWorld.power = 3.0f;
    PhysConstraint &negative = AddTipConstraint(0, 0, 100);
    negative.type = 5;
    negative.bone2Name = "root";
    negative.power = -3.0f;
    EnginePrintCapture prints;
    const xdollHandle handle = XDoll_CreateConstrained(0, kEntity, 8, 50, &def, &preset);
    ASSERT_NE(handle, 0u);
    XDoll_UpdateConstraints(handle, 50);
    EXPECT_EQ(XDoll_Get(handle)->constraints[0].constraint, nullptr);
    EXPECT_EQ(XDoll_Get(handle)->constraints[1].constraint, nullptr);
    EXPECT_TRUE(prints.Saw("XDoll: an actuator from a body without mass is not made\n")) << prints.Text();
    EXPECT_TRUE(world.Capture().AnyWarningContains("rbc_angular_actuator set-up refused"));
    phys_run(0.05f);
    EXPECT_TRUE(world.Capture().fatals.empty());
}

// A definition of more entries than a slot's four states is used up to four, with a line.
TEST_F(XDollTest, ADefinitionOfMoreThanFourConstraintsIsClippedToFour)
{
    for (int i = 0; i < 6; ++i)
        AddTipConstraint(0, 0, 100);
    EnginePrintCapture prints;
    const xdollHandle handle = XDoll_CreateConstrained(0, kEntity, 5, 50, &def, &preset);
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(prints.Saw("XDoll: constraints 'xdoll_test' has 6 entries, using the first 4\n"));
    XDoll_UpdateConstraints(handle, 50);
    EXPECT_EQ(phys_get_rbc_point_count(), 4);
    XDoll_FreeByHandle(handle);
    EXPECT_EQ(phys_get_rbc_point_count(), 0);
}

// A body at rest leaves the simulation with its last pose; a hit brings it back.
TEST_F(XDollTest, ARestedBoneComesBackWhenHit)
{
    const xdollHandle handle = XDoll_Create(0, kEntity, 9, "tip", &preset);
    ASSERT_NE(handle, 0u);
    XDoll *xdoll = XDoll_Get(handle);
    rigid_body *body = xdoll->bones[0].body->body;
    body->m_flags |= rigid_body::FLAG_ISLAND_ASLEEP | rigid_body::FLAG_AT_REST;
    XDoll_Update(16);
    EXPECT_EQ(xdoll->bones[0].body, nullptr);
    EXPECT_TRUE(xdoll->bones[0].flags & XDOLL_BONE_AT_REST);
    EXPECT_FLOAT_EQ(xdoll->snapshots[0].origin[2], 10.0f * ('p' - 'a'));

    const vec3_t point = {0.0f, 0.0f, 150.0f};
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    XDoll_ApplyImpact(handle, point, dir, 0);
    EXPECT_NE(xdoll->bones[0].body, nullptr);
    EXPECT_FALSE(xdoll->bones[0].flags & XDOLL_BONE_AT_REST);
}

// The snapshot replaces the bone's skeleton matrix; a zero-length quaternion becomes w = 1.
TEST_F(XDollTest, TheSnapshotsAreWrittenIntoTheSkeleton)
{
    const xdollHandle handle = XDoll_Create(0, kEntity, 10, "tip", &preset);
    ASSERT_NE(handle, 0u);
    XDoll *xdoll = XDoll_Get(handle);
    DObj *obj = Com_GetClientDObj(kEntity, 0);
    std::vector<DObjAnimMat> skel(2);
    memset(skel.data(), 0, skel.size() * sizeof(DObjAnimMat));
    DObjSkelExists(obj, -1); // drops the skeleton the creation worked out, for one of the test's own
    DObjCreateSkel(obj, skel.data(), 1);
    uint32_t partBits[DOBJ_PART_BITS_WORDS] = {};
    DObjPartBitsSet(partBits, 0);
    DObjPartBitsSet(partBits, 1);

    struct Case {
        vec4_t quat;
        float w;
        float weight;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 2.0f},
        {{0.0f, 0.0f, 0.0f, 0.5f}, 0.5f, 8.0f},
        {{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 2.0f},
    };
    for (const Case &c : cases) {
        const vec3_t origin = {1.0f, 2.0f, 3.0f};
        memcpy(xdoll->snapshots[0].origin, origin, sizeof(vec3_t));
        memcpy(xdoll->snapshots[0].quat, c.quat, sizeof(vec4_t));
        XDoll_UpdateDObjSkel(handle, partBits, 0);
        EXPECT_FLOAT_EQ(skel[1].quat[3], c.w);
        EXPECT_FLOAT_EQ(skel[1].transWeight, c.weight);
        EXPECT_FLOAT_EQ(skel[1].trans[2], 3.0f);
        EXPECT_FLOAT_EQ(skel[0].transWeight, 0.0f); // not an xdoll bone
    }
    memset(partBits, 0, sizeof(partBits));
    skel[1].trans[2] = 0.0f;
    XDoll_UpdateDObjSkel(handle, partBits, 0); // the bone is not asked for
    EXPECT_FLOAT_EQ(skel[1].trans[2], 0.0f);
}

// The physics shutdown frees the xdolls before the world that holds their bodies goes.
TEST_F(XDollTest, ThePhysicsShutdownFreesEveryXDoll)
{
    AddTipConstraint(0, 0, 100);
    const xdollHandle handle = XDoll_CreateConstrained(0, kEntity, 11, 50, &def, &preset);
    ASSERT_NE(handle, 0u);
    XDoll_UpdateConstraints(handle, 50);
    const XDoll *xdoll = XDoll_Get(handle);
    ASSERT_NE(xdoll->constraints[0].constraint, nullptr);
    Phys_Shutdown();
    EXPECT_EQ(xdoll->refCount, 0);
    EXPECT_EQ(xdoll->bones[0].body, nullptr);
    EXPECT_EQ(xdoll->constraints[0].constraint, nullptr);
    Phys_Init();
    EXPECT_EQ(XDoll_Alloc(), handle); // the slot is free again
}
