/*
 * Checks the table of interned script words and the bone map that goes with it: slots hold string
 * handles that match a lookup of the same word, and freeing clears both until they are loaded
 * again. The tests rely on the table being filled before their bodies run.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_test_support.h"
#include "game/g_scr_const.h"

using GScrConstTest = ScriptVmTest;

TEST_F(GScrConstTest, SlotsHoldTheInternedWords)
{
    EXPECT_EQ(scr_const.damage, SL_FindString("damage"));
    EXPECT_STREQ(SL_ConvertToString(scr_const.force_crouch), "force crouch");
    EXPECT_STREQ(SL_ConvertToString(scr_const.custom), "<custom>");
    EXPECT_STREQ(SL_ConvertToString(scr_const.emptystring), "");
    // A word that stands in two slots has one handle.
    EXPECT_EQ(scr_const.active, scr_const.client_state_active);
    EXPECT_EQ(scr_const.none, scr_const.guidance_none);
    // The two unfilled slots keep the null handle.
    EXPECT_EQ(scr_const.deployed_turret, 0u);
    EXPECT_EQ(scr_const.unused, 0u);
}

TEST_F(GScrConstTest, TheBoneMapPairsFootstepNotetracksWithBones)
{
    ASSERT_NE(g_boneMap, nullptr);
    ASSERT_EQ(g_boneMapCount, 26);
    const BoneNotetrackPair *dog = nullptr;
    for (int i = 0; i < g_boneMapCount; ++i) {
        // Notetracks are compared by handle, which works because equal words share one.
        if (g_boneMap[i].notetrack == scr_const.dogstep_lr)
            dog = &g_boneMap[i];
    }
    ASSERT_NE(dog, nullptr);
    EXPECT_STREQ(SL_ConvertToString(dog->bone), "j_ball_le");
    // With 26 pairs, index 25 is the last.
    EXPECT_STREQ(SL_ConvertToString(g_boneMap[25].bone), "j_ball_ri");
}

TEST_F(GScrConstTest, FreeingReleasesEveryHandle)
{
    GScr_FreeConsts();
    EXPECT_EQ(scr_const.damage, 0u);
    EXPECT_EQ(g_boneMap, nullptr);
    // Loading again fills the slots anew, so the handle is compared with a fresh lookup and not
    // with its earlier number.
    GScr_LoadConsts();
    EXPECT_EQ(scr_const.damage, SL_FindString("damage"));
}
