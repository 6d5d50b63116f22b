// The spawn system's script functions: spawn points, influencer slots, the point tests and the
// errors of arguments a script gets wrong.
#include "game/g_builtin_test_support.h"

#include "game/g_spawnsystem_mp.h"

namespace {

// Fixture for calling the spawn system's script functions by name. Value gives a call's result as
// text and Error the message it raised, empty when it raised none. What the calls leave in the
// global spawnSystem is then checked directly.
class SpawnSystemScriptTest : public GameBuiltinTest {
protected:
    void TearDown() override
    {
        // The calls fill the global spawnSystem, so it is set up anew first. Points and
        // influencers left in it would shift the counts and slot numbers that the next test
        // expects.
        SpawnSystem_Init(false);
        GameBuiltinTest::TearDown();
    }
    // An array argument of the values the pushes add, under the keys 0, 1, 2 ...
    static Arg List(std::vector<Arg> values)
    {
        // An Arg is run only when the call pushes its arguments, after List has returned, so the
        // lambda holds its own copy of the values. Each value is pushed and then moved into the
        // array before the next, which is what gives the keys their order.
        return [values] {
            Scr_MakeArray(kInst);
            for (const Arg &value : values) {
                value();
                Scr_AddArray(kInst);
            }
        };
    }
    // Takes a fixed slot instead of spawning an entity, so that the test knows the number to give
    // to E().
    game_entity_t *SpawnPointEntity(int entnum, float x)
    {
        game_entity_t *ent = &g_entities[entnum];
        ent->r.inuse = 1;
        ent->s.number = entnum;
        ent->r.currentOrigin[0] = x;
        return ent;
    }
};

TEST_F(SpawnSystemScriptTest, OneEntityForTwoTeamsIsOnePoint)
{
    SpawnPointEntity(40, 100.0f);
    EXPECT_EQ(Error("addspawnpoints", {S("allies"), List({E(40)})}), "");
    EXPECT_EQ(Error("addspawnpoints", {S("axis"), List({E(40)})}), "");
    EXPECT_EQ(spawnSystem.spawnPointCount, 1);
    // Each team is one bit, 1 << team. The second call finds the entity already registered and
    // adds its bit to the same point.
    EXPECT_EQ(spawnSystem.spawnPoints[0].teamMask, (1 << TEAM_ALLIES) | (1 << TEAM_AXIS));
    EXPECT_EQ(Error("addspawnpoints", {S("axis"), List({I(3)})}), "contents of spawnpoints array must be entities");
    EXPECT_EQ(Value("getsortedspawnpoints", {S("allies"), S("allies"), I(0)}), "{0:entity}");
    // A team without points gets an empty array.
    EXPECT_EQ(Value("getsortedspawnpoints", {S("team3"), S("team3"), I(0)}), "{}");
    // Entity 40 is in use but has no client, so it is refused as the optional fourth argument.
    EXPECT_EQ(Error("getsortedspawnpoints", {S("allies"), S("allies"), I(0), E(40)}),
              "getsortedspawnpoints: Entity must be a player");
}

TEST_F(SpawnSystemScriptTest, InfluencerSlotsThroughScripts)
{
    // The result is the slot number, and it is the handle for the later calls. Slots are given out
    // from 0, so the cylinder gets 1.
    EXPECT_EQ(Value("addsphereinfluencer", {I(0), V(0, 0, 0), F(64), F(10), I(0), S("a")}), "0");
    EXPECT_EQ(Value("addcylinderinfluencer",
                    {I(0), V(0, 0, 0), V(1, 0, 0), V(0, 0, 1), F(32), F(100), F(5), I(2), S("b"), I(1)}),
              "1");
    EXPECT_EQ(spawnSystem.influencers[1].teamMask, 2);
    // Error only runs these three calls here; what they did is read from the slots below.
    Error("enableinfluencer", {I(1), I(0)});
    Error("setinfluencerteammask", {I(0), I(4)});
    Error("removeinfluencer", {I(1)});
    EXPECT_EQ(spawnSystem.influencers[0].teamMask, 4);
    EXPECT_FALSE(spawnSystem.influencers[1].used);
}

TEST_F(SpawnSystemScriptTest, BadInfluencerArgumentsAreScriptErrors)
{
    struct Case {
        const char *name;
        std::vector<GameBuiltinTest::Arg> args;
        const char *message;
    };
    // The bad numbers lie just past their range: type 7 after 6, curve 5 after 4, influencer 272
    // after the last slot, 271. The axis of 1e30 is not zero, but its square of 1e60 is beyond the
    // largest float, about 3.4e38, so it has no usable length.
    const Case cases[] = {
        {"addsphereinfluencer", {I(7), V(0, 0, 0), F(64), F(10), I(0), S("a")},
         "USAGE: addsphereinfluencer type must be a value from 0 to 6\n"},
        {"addcylinderinfluencer", {I(7), V(0, 0, 0), V(1, 0, 0), V(0, 0, 1), F(1), F(1), F(1), I(0), S("a")},
         "USAGE: addcylinderinfluencer type must be a value from 0 to 6\n"},
        {"addsphereinfluencer", {I(0), V(0, 0, 0), F(64), F(10), I(0), S("a"), I(5)},
         "USAGE: addsphereinfluencer curve must be a value from 0 to 4\n"},
        {"addsphereinfluencer", {I(1), V(0, 0, 0), F(64), F(10), I(0), S("a")},
         "USAGE: addsphereinfluencer type PLAYER can only be called on players\n"},
        {"addsphereinfluencer", {I(0), V(0, 0, 0), F(0), F(10), I(0), S("a")},
         "USAGE: addsphereinfluencer radius 0 must be positive"},
        {"addcylinderinfluencer", {I(0), V(0, 0, 0), V(1, 0, 0), V(0, 0, 1), F(-2), F(1), F(1), I(0), S("a")},
         "USAGE: addcylinderinfluencer radius -2 must be positive"},
        {"addcylinderinfluencer", {I(0), V(0, 0, 0), V(0, 0, 0), V(0, 0, 1), F(1), F(1), F(1), I(0), S("a")},
         "USAGE: addcylinderinfluencer axis (0, 0, 0) is no direction"},
        {"addcylinderinfluencer", {I(0), V(0, 0, 0), V(1, 0, 0), V(1e30f, 0, 1e30f), F(1), F(1), F(1), I(0), S("a")},
         "USAGE: addcylinderinfluencer axis (1e+30, 0, 1e+30) is no direction"},
        {"removeinfluencer", {I(7)}, "Trying to remove influencer that does not exist\n"},
        {"enableinfluencer", {I(272), I(1)}, "Trying to enable influencer that does not exist\n"},
        {"collisiontestpointsinsphere", {List({V(0, 0, 0)}), V(0, 0, 0), I(3)},
         "Parameter 'int' must be a floating point value (sphere radius)"},
        {"matrix4x4transformpoints", {List({F(1)}), List({})},
         "first parameter passed to Matrix4x4TransformPoints must be float[16]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Error(c.name, c.args), c.message) << c.name;
    // A refused call must leave no influencer behind in the sorted list.
    EXPECT_EQ(spawnSystem.sortedInfluencerCount, 0);
}

TEST_F(SpawnSystemScriptTest, PointTestsAndTransforms)
{
    // Each point comes back as (hit, squared distance, 0). With radius 2 the limit is 4: the point
    // at 1 gives 1 and is a hit, the point at 5 gives 25 and is not.
    EXPECT_EQ(Value("collisiontestpointsinsphere", {List({V(1, 0, 0), V(5, 0, 0)}), V(0, 0, 0), F(2)}),
              "{0:(1, 1, 0), 1:(0, 25, 0)}");
    // The score is the y of each vector, so the entry with 1 moves ahead of the one with 3.
    EXPECT_EQ(Value("qsortscoredspawnpointsascending", {List({V(0, 3, 0), V(0, 1, 0)})}),
              "{0:(0, 1, 0), 1:(0, 3, 0)}");
    EXPECT_EQ(Value("qsortscoredspawnpointsascending", {List({})}), "{}");
    std::vector<GameBuiltinTest::Arg> identity;
    // Ones on the diagonal and the offsets 10, 20, 30 at 3, 7 and 11, the fourth number of each
    // row. The point (1, 2, 3) thus becomes (11, 22, 33). Element 15 is 0, so the result also
    // shows that nothing is divided by a fourth component.
    for (int i = 0; i < 16; ++i)
        identity.push_back(I(i == 0 || i == 5 || i == 10 ? 1 : i == 3 ? 10 : i == 7 ? 20 : i == 11 ? 30 : 0));
    EXPECT_EQ(Value("matrix4x4transformpoints", {List(identity), List({V(1, 2, 3)})}), "{0:(11, 22, 33)}");
}

} // namespace
