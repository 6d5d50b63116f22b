// The client's ropes of a map: made from the map's rope entities once the game state has named
// the game entities they hang from, hung from their ends and settled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client_ropes.h"
#include "DynEntity/dynent_constraints.h"
#include "game/g_local.h"
#include "physics/phys_rope.h"
#include "qcommon/cm_local.h"
#include "qcommon/msg.h"
#include "support/bsp_writer.h"
#include "support/engine_env.h"
#include "universal/assertive.h"

namespace {

std::string Block(const std::string &pairs)
{
    return "{\n" + pairs + "}\n";
}

std::string Pair(const char *key, const std::string &value)
{
    return std::string("\"") + key + "\" \"" + value + "\"\n";
}

class DynEntClientRopes : public testing::Test {
protected:
    void SetUp() override { Assert_SetHandler(nullptr); }
    void TearDown() override
    {
        m_scope.reset();
        Rope_InitAll();
    }
    void Load(const std::string &entities)
    {
        BspMapBuilder map = BspMapBuilder::Room();
        map.entities = Block(Pair("classname", "worldspawn")) + entities;
        m_scope.emplace();
        m_scope->LoadMap(map.Write());
    }
    // The game state's rope block with the given entity numbers, read as the client reads it.
    static void ReadGameState(std::initializer_list<int32_t> numbers)
    {
        uint8_t data[64];
        msg_t msg;
        MSG_Init(&msg, data, sizeof(data));
        for (int32_t n : numbers)
            MSG_WriteLong(&msg, n);
        MSG_BeginReading(&msg);
        Rope_ParseGameState(&msg, 0);
    }
    static int CountConstraints(const Rope *rope, int type)
    {
        int count = 0;
        for (int i = 0; i < rope->m_num_constraints; ++i)
            count += rope->constraints[i].type == type;
        return count;
    }

    std::optional<BspLoadScope> m_scope;
};

const std::string kNulls =
    Block(Pair("classname", "info_null") + Pair("targetname", "a") + Pair("origin", "-60 0 100")) +
    Block(Pair("classname", "info_null") + Pair("targetname", "b") + Pair("origin", "40 0 100"));

} // namespace

TEST_F(DynEntClientRopes, TheMapsRopesAreMadeHungAndSettled)
{
    const std::string ropes =
        // Between the info_nulls, 100 apart, 150 long and colliding: 6 particles.
        Block(Pair("classname", "rope") + Pair("target", "a") + Pair("target2", "b") + Pair("spawnflags", "1") +
              Pair("length", "150") + Pair("width", "3") + Pair("force_scale", "2")) +
        // From the lamp (a game entity the game state names) down to a, 300 long: 12 particles.
        Block(Pair("classname", "rope") + Pair("target", "lamp") + Pair("target2", "a") + Pair("origin", "0 0 64") +
              Pair("length", "300")) +
        // Both ends at one point, no width or force scale: no second world point, the defaults.
        Block(Pair("classname", "rope") + Pair("origin", "5 5 5") + Pair("width", "-1"));
    const std::string lamp =
        Block(Pair("classname", "script_model") + Pair("targetname", "lamp") + Pair("origin", "0 0 80"));
    Load(kNulls + ropes + lamp);
    // The server names the lamp's game entity in the block it writes; the client reads it.
    const int savedCount = level.num_entities;
    const game_entity_t saved = g_entities[17];
    level.num_entities = std::max(savedCount, 18);
    g_entities[17].r.inuse = 1;
    g_entities[17].targetname = cm.constraints[1].targetEnt1;
    uint8_t data[64];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    Rope_WriteGameState(&msg);
    g_entities[17] = saved;
    level.num_entities = savedCount;
    ASSERT_EQ(msg.cursize, 4);
    MSG_BeginReading(&msg);
    Rope_ParseGameState(&msg, 0);

    EXPECT_EQ(Rope_GetInUseCount(), 3);
    const Rope *hung = Rope_Get(0);
    ASSERT_TRUE(hung->inUse);
    EXPECT_EQ(hung->m_num_particles, 6);
    EXPECT_EQ(CountConstraints(hung, ROPE_CONSTRAINT_WORLD), 2);
    EXPECT_EQ(hung->width, 3.0f);
    EXPECT_EQ(hung->forceScale, 2.0f);
    EXPECT_FLOAT_EQ(hung->slack, 0.9f);
    EXPECT_EQ(hung->userValue, 1);
    EXPECT_TRUE(hung->m_flags & ROPE_FLAG_COLLIDE);
    // Settled: its ends on the info_nulls and its middle hanging about 45 below them (135 of rope
    // over a span of 100).
    EXPECT_GT(hung->updateCount, 30);
    EXPECT_NEAR(hung->particles[0].position[0], -60.0f, 0.5f);
    EXPECT_NEAR(hung->particles[5].position[0], 40.0f, 0.5f);
    EXPECT_NEAR(hung->particles[2].position[2], 55.0f, 10.0f);
    EXPECT_EQ(cm.constraints[0].ropeIndex, 0);

    const Rope *fromLamp = Rope_Get(1);
    EXPECT_EQ(fromLamp->m_num_particles, 12);
    EXPECT_EQ(fromLamp->entityAnchorCount, 1);
    EXPECT_EQ(fromLamp->constraints[fromLamp->entityAnchors[0]].id, 17);
    EXPECT_EQ(fromLamp->constraints[fromLamp->entityAnchors[0]].particleA, 0);
    EXPECT_EQ(CountConstraints(fromLamp, ROPE_CONSTRAINT_WORLD), 1);
    EXPECT_FALSE(fromLamp->m_flags & ROPE_FLAG_COLLIDE);

    const Rope *point = Rope_Get(2);
    EXPECT_EQ(CountConstraints(point, ROPE_CONSTRAINT_WORLD), 1);
    EXPECT_EQ(point->width, 1.8f);
    EXPECT_EQ(point->forceScale, 1.0f);

    // A game entity the server could not name leaves that end free.
    ReadGameState({-1});
    EXPECT_EQ(Rope_Get(1)->entityAnchorCount, 0);
    EXPECT_EQ(CountConstraints(Rope_Get(1), ROPE_CONSTRAINT_WORLD), 1);
    EXPECT_EQ(Rope_GetInUseCount(), 3);
}

// Numbers of the map that are no numbers leave that rope unmade with a warning; the others are
// made in their own slots.
TEST_F(DynEntClientRopes, ARopeWithNumbersThatAreNoNumbersIsNotMade)
{
    const char *bad[][2] = {{"length", "nan"}, {"width", "inf"}, {"origin", "nan 0 0"}, {"force_scale", "-inf"}};
    for (const auto &pair : bad) {
        const std::string ropes =
            Block(Pair("classname", "rope") + Pair("origin", "0 0 50") + Pair(pair[0], pair[1])) +
            Block(Pair("classname", "rope") + Pair("target", "b") + Pair("target2", "a"));
        Load(kNulls + ropes);
        EnginePrintCapture prints;
        ReadGameState({});
        EXPECT_TRUE(prints.Saw("WARNING: Rope 0 has a position, length, width or force scale that is not a number; "
                               "it is not made.\n"))
            << pair[0];
        EXPECT_FALSE(Rope_Get(0)->inUse) << pair[0];
        EXPECT_EQ(cm.constraints[0].ropeIndex, -1) << pair[0];
        EXPECT_TRUE(Rope_Get(1)->inUse) << pair[0];
        EXPECT_EQ(cm.constraints[1].ropeIndex, 1) << pair[0];
        m_scope.reset();
    }
}

// A rope hung from a dynent holds its end at its anchor through the dynent's current pose (its
// quaternion normalised).
TEST_F(DynEntClientRopes, ARopeHungFromADynentFollowsItsPose)
{
    const std::string crate = Block(Pair("classname", "dyn_brushmodel") + Pair("model", "*1") +
                                    Pair("targetname", "crate") + Pair("origin", "10 0 0"));
    const std::string rope = Block(Pair("classname", "rope") + Pair("target", "crate") + Pair("target2", "b") +
                                   Pair("origin", "20 0 20") + Pair("length", "120"));
    Load(kNulls + crate + rope);
    const DynEntityConstraint &constraint = cm.constraints[0];
    ASSERT_EQ(constraint.targetKind1, DYNENT_CONSTRAINT_END_DYNENT);
    ASSERT_GE(constraint.targetIndex1, 0);
    DynEntityPose *pose = DynEnt_GetClientPoseFromAbsId(constraint.targetIndex1);
    // Turned 90 degrees about z (a quaternion of length 2), standing at (-30, 0, 60).
    const float half = std::sqrt(0.5f) * 2.0f;
    pose->quat[0] = 0.0f;
    pose->quat[1] = 0.0f;
    pose->quat[2] = half;
    pose->quat[3] = half;
    Vec3Set(pose->origin, -30.0f, 0.0f, 60.0f);
    ReadGameState({});
    const Rope *hung = Rope_Get(0);
    EXPECT_EQ(CountConstraints(hung, ROPE_CONSTRAINT_DYNENT), 1);
    // The anchor 10 along the crate's x and 20 up: turned onto y.
    EXPECT_NEAR(hung->particles[0].position[0], -30.0f, 0.5f);
    EXPECT_NEAR(hung->particles[0].position[1], 10.0f, 0.5f);
    EXPECT_NEAR(hung->particles[0].position[2], 80.0f, 0.5f);
    EXPECT_NEAR(hung->particles[hung->m_num_particles - 1].position[0], 40.0f, 0.5f); // at b
}
