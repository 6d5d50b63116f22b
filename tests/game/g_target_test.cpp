// Targets: the 32 slots, their config strings and the checked rebuild from them.
#include <string>

#include <gtest/gtest.h>

#include "game/g_target.h"
#include "game/g_scr_native_support.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "vehicle/vehicle_record.h"
#include "qcommon/com_error.h"
#include "server/sv_init.h"

namespace {

using TargetTest = GameTest;

// The published text of one slot, "" for a free one. Slot i has its own config string at
// CS_TARGETS + i.
std::string TargetString(int index)
{
    char text[1024];
    SV_GetConfigstring(CS_TARGETS + index, text, sizeof(text));
    return text;
}

TEST_F(TargetTest, ThirtyTwoSlotsPublishedInConfigStrings)
{
    const vec3_t offset = {1.5f, -2.5f, 30.0f};
    game_entity_t *first = G_Spawn();
    ASSERT_TRUE(G_SetTarget(first, offset));
    // The offset is published as whole numbers cut toward zero: 1.5 gives 1 and -2.5 gives -2.
    // Material and offscreen fields start at -1, flags at 0.
    EXPECT_EQ(TargetString(0), "\\ent\\" + std::to_string(first->s.number) + "\\offs\\1 -2 30\\mat\\-1\\offmat\\-1\\flags\\0");
    // Starts at 1 because the first target already has slot 0.
    for (int i = 1; i < MAX_TARGETS; ++i)
        EXPECT_TRUE(G_SetTarget(G_Spawn(), offset));
    EXPECT_FALSE(G_SetTarget(G_Spawn(), offset));
    // Setting an existing target again takes no slot.
    EXPECT_TRUE(G_SetTarget(first, nullptr));
    EXPECT_EQ(G_GetTargetCount(), MAX_TARGETS);
    // Freeing the entity also frees its target slot and empties the config string.
    G_FreeEntity(first);
    EXPECT_EQ(TargetString(0), "");
    // MAX_TARGETS, one past the last slot, is the index of an entity that is no target.
    EXPECT_EQ(G_GetTargetIndex(first), MAX_TARGETS);
    EXPECT_EQ(G_GetTargetCount(), MAX_TARGETS - 1);
}

TEST_F(TargetTest, RestoreRefusesAnEntityOutsideTheGame)
{
    game_entity_t *ent = G_Spawn();
    const vec3_t offset = {0.0f, 0.0f, 12.0f};
    ASSERT_TRUE(G_SetTarget(ent, offset));
    // The table is rebuilt from the config strings alone. The offset of 12 is a whole number, so
    // it survives the text unchanged.
    G_RestoreTargets();
    EXPECT_EQ(G_GetTargetIndex(ent), 0);
    vec3_t restored;
    ASSERT_TRUE(G_GetTargetOffset(ent, restored));
    EXPECT_EQ(restored[2], 12.0f);
    // A number past the entities, a negative one, one with a letter behind it, and a string that
    // names no entity.
    for (const char *bad : {"\\ent\\1024", "\\ent\\-1", "\\ent\\12x", "\\offs\\1 2 3"}) {
        SV_SetConfigstring(CS_TARGETS + 3, bad);
        bool refused = false;
        try {
            G_RestoreTargets();
        } catch (const ComErrorUnwind &) {
            refused = std::string(Com_GetErrorMessage()) == "GAME_ERR_SAVEGAME_BAD";
            // Cleared so that the next round can raise its error afresh.
            com_errorEntered = 0;
        }
        EXPECT_TRUE(refused) << bad;
        // A refused restore keeps nothing, not even the good target that slot 0 held before the
        // loop.
        EXPECT_EQ(G_GetTargetCount(), 0) << bad;
    }
}

using TargetScriptTest = ScrNativeGameTest;

// The script's 33rd target finds every slot taken.
TEST_F(TargetScriptTest, TheThirtyThirdTargetSetIsAScriptError)
{
    // Function returns the script error's text, so "" means that the call went through.
    for (int i = 0; i < MAX_TARGETS; ++i)
        ASSERT_EQ("", Function("target_set", {E(G_Spawn())})) << i;
    game_entity_t *extra = G_Spawn();
    EXPECT_EQ("Maximum number of targets exceeded", Function("target_set", {E(extra), V(0.0f, 0.0f, 8.0f)}));
    // The refused entity takes no index and pushes no other target out.
    EXPECT_EQ(G_GetTargetIndex(extra), MAX_TARGETS);
    EXPECT_EQ(G_GetTargetCount(), MAX_TARGETS);
}

// Without an offset a sentient's marker sits 5 units below its eye: a vehicle's eye is the middle
// of its bounds.
TEST_F(TargetScriptTest, ASentientsDefaultMarkerIsFiveUnitsBelowItsEye)
{
    game_entity_t *ent = G_Spawn();
    // The middle of the height is (0 + 60) / 2 = 30, and 5 less gives the 25 expected below.
    Vec3Set(ent->r.mins, -20.0f, -20.0f, 0.0f);
    Vec3Set(ent->r.maxs, 20.0f, 20.0f, 60.0f);
    scr_vehicle_t vehicle{};
    ent->vehicle = &vehicle;
    ASSERT_NE(Sentient_Alloc(ent), nullptr);
    ASSERT_EQ("", Function("target_set", {E(ent)}));
    vec3_t offset;
    ASSERT_TRUE(G_GetTargetOffset(ent, offset));
    EXPECT_EQ(offset[2], 25.0f);
    G_RemoveTarget(ent);
    Sentient_Free(ent->sentient);
    // The vehicle is a local of this test, so the entity must let go of it before TearDown shuts
    // the game down.
    ent->vehicle = nullptr;
}

} // namespace
