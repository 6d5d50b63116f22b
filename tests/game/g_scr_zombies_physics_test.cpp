// The zombies-only physics builtins: zero-gravity volumes by name and an AI's collision size.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "cgame/cg_zero_gravity.h"
#include "game/actor_test_support.h"
#include "game/g_builtin_test_support.h"
#include "game/g_utils.h"

namespace {

// Calls the physics builtins by name and checks their effect on the global volume table and on the
// bounds of an AI. The volume tests add entries directly and then look at fixed slots, which
// relies on the table being empty at the start; TearDown clears it for that reason. The collision
// size test works on the first actor and puts its bounds back at the end.
class ScrZombiesPhysicsTest : public BuiltinCalls<ZombieGameTest> {
protected:
    void TearDown() override
    {
        CG_ClearZeroGravityVolumes();
        BuiltinCalls<ZombieGameTest>::TearDown();
    }
};

TEST_F(ScrZombiesPhysicsTest, ZeroGravityVolumesSwitchByNameInAnyCase)
{
    const vec3_t mins = {0, 0, 0}, maxs = {64, 64, 64};
    ASSERT_TRUE(CG_AddZeroGravityVolume("Vault", mins, maxs));
    ASSERT_TRUE(CG_AddZeroGravityVolume("lab", mins, maxs));
    ASSERT_TRUE(CG_AddZeroGravityVolume("vault", mins, maxs));
    // Slots follow the order of adding, so "VAULT" matches slots 0 and 2 and leaves "lab" in slot
    // 1 off.
    EXPECT_EQ("", Error("zerogravityvolumeon", {S("VAULT")}));
    EXPECT_EQ(1, zero_gravity_volumes[0].on);
    EXPECT_EQ(0, zero_gravity_volumes[1].on);
    EXPECT_EQ(1, zero_gravity_volumes[2].on) << "both volumes of the name";
    EXPECT_EQ("", Error("zerogravityvolumeoff", {S("vault")}));
    EXPECT_EQ(0, zero_gravity_volumes[0].on);
    EXPECT_EQ(0, zero_gravity_volumes[2].on);
    // A name that matches no volume raises no script error.
    EXPECT_EQ("", Error("zerogravityvolumeon", {S("nowhere")}));
}

TEST_F(ScrZombiesPhysicsTest, ZeroGravityVolumeNamesAreCutAndTheTableIsBounded)
{
    const vec3_t mins = {0, 0, 0}, maxs = {1, 1, 1};
    const std::string longName(40, 'x');
    ASSERT_TRUE(CG_AddZeroGravityVolume(longName.c_str(), mins, maxs));
    // Of the 40 characters 31 are kept, followed by the terminator.
    EXPECT_EQ(std::string(31, 'x'), zero_gravity_volumes[0].name);
    // The long name holds slot 0, so filling starts at 1. Repeated names each take a slot of their
    // own.
    for (int i = 1; i < MAX_ZERO_GRAVITY_VOLUMES; ++i)
        ASSERT_TRUE(CG_AddZeroGravityVolume("v", mins, maxs));
    EXPECT_FALSE(CG_AddZeroGravityVolume("v", mins, maxs));
    EXPECT_EQ(MAX_ZERO_GRAVITY_VOLUMES, num_zero_gravity_volumes);
}

TEST_F(ScrZombiesPhysicsTest, SetPhysParamsSizesTheEntityAndTheActorsOwnBounds)
{
    game_entity_t *ent = g_actors[0].ent;
    ASSERT_NE(nullptr, ent);
    // The entity and the actor's physics hold separate copies of the bounds, so both are saved
    // here and restored at the end.
    const vec3_t savedMins = {ent->r.mins[0], ent->r.mins[1], ent->r.mins[2]};
    const vec3_t savedMaxs = {ent->r.maxs[0], ent->r.maxs[1], ent->r.maxs[2]};
    const actor_physics_t savedPhysics = g_actors[0].Physics;
    // The arguments are radius, bottom and top: 12, -2 and 50 give a box from (-12, -12, -2) to
    // (12, 12, 50).
    EXPECT_EQ("", Method(ent->s.number, "setphysparams", {F(12), F(-2), F(50)}).error);
    const float mins[3] = {-12, -12, -2}, maxs[3] = {12, 12, 50};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mins[i], ent->r.mins[i]);
        EXPECT_EQ(maxs[i], ent->r.maxs[i]);
        EXPECT_EQ(mins[i], g_actors[0].Physics.vMins[i]);
        EXPECT_EQ(maxs[i], g_actors[0].Physics.vMaxs[i]);
    }
    // Both boxes are inverted: radius -1 puts the mins at 1 and the maxs at -1, and a bottom of 60
    // lies above the top of 50.
    for (const auto &[radius, bottom, top] : {std::tuple{-1.0f, 0.0f, 50.0f}, std::tuple{12.0f, 60.0f, 50.0f}}) {
        const std::string error = Method(ent->s.number, "setphysparams", {F(radius), F(bottom), F(top)}).error;
        // A find position of 0 means the error begins with this text; what follows it is left
        // open.
        EXPECT_EQ(0u, error.find("setphysparams: mins")) << error;
        EXPECT_EQ(maxs[0], g_actors[0].Physics.vMaxs[0]) << "a refused box leaves the actor's";
    }
    game_entity_t *plain = G_Spawn();
    EXPECT_EQ("setphysparams must be called on an AI only.",
              Method(plain->s.number, "setphysparams", {F(12), F(0), F(50)}).error);
    // The refused call leaves the plain entity's bounds at zero.
    EXPECT_EQ(0.0f, plain->r.maxs[2]);
    G_FreeEntity(plain);
    for (int i = 0; i < 3; ++i) {
        ent->r.mins[i] = savedMins[i];
        ent->r.maxs[i] = savedMaxs[i];
    }
    g_actors[0].Physics = savedPhysics;
}

} // namespace
