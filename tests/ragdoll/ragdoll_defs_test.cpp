/*
 * Types console lines at the ragdoll definition commands and checks what they store, what they
 * print, and how a definition then binds its bone names to script strings. Refusals run as rows of
 * one table through a shared loop, while accepted values, full tables, binding and start-up have
 * tests of their own. Order matters in the typed lines: a bone needs its parent typed first,
 * joints and self pairs refer to bones by index, and limits refer to joints by index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "qcommon/dvar.h"
#include "ragdoll/ragdoll_dvars.h"
#include "ragdoll/ragdoll_test_support.h"

namespace {

// One row of the refusal table. The output of setup is not compared with message, because
// capturing starts only after setup has been typed.
struct RefusedLine {
    std::string setup; // lines typed first, ';'-separated
    std::string line;
    std::string message; // empty: nothing printed
};

// Three bones and one joint in definition 1 before each row.
const char *const kThreeBones = "ragdoll_bone 1 a b 3 0 1000 0.5 -1 0 cap 0;"
                                "ragdoll_bone 1 b c 3 0 1000 0.5 0 0 cap 0;"
                                "ragdoll_bone 1 c d 3 0 1000 0.5 1 0 cap 0;"
                                "ragdoll_joint 1 1 hinge";

// Types each ';'-separated piece as a line of its own. With "a;b", the first pass finds the
// separator at 1, types "a" and moves to 2; the second finds none, types "b" and ends. An empty
// string types nothing, which the rows without setup rely on, and a trailing ';' adds no empty
// line.
void TypeAll(const std::string &lines)
{
    size_t at = 0;
    while (at < lines.size()) {
        const size_t end = lines.find(';', at);
        // The second argument of substr is a length, not an end position, hence end - at; npos
        // takes the rest of the string.
        RagdollTest_Type(lines.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // Stepping past the separator matters: starting again at end would find the same ';' for
        // ever.
        at = end == std::string::npos ? lines.size() : end + 1;
    }
}

// A copy of the table sizes, so it keeps the old numbers while the definition changes. Equality
// covers the sizes only, not the contents of the entries.
struct Counts {
    int bones, lerps, joints, pairs, limits;
    bool operator==(const Counts &o) const
    {
        return bones == o.bones && lerps == o.lerps && joints == o.joints && pairs == o.pairs && limits == o.limits;
    }
};

Counts CountsOf(const RagdollDef &def)
{
    // Filled by position, and every field is an int, so a swapped order would still compile.
    // Limits are counted for joint 0 alone, the one joint that kThreeBones makes.
    return {def.numBones, def.numBaseLerpBones, def.numJoints, def.numSelfPairs, def.joints[0].numLimits};
}

} // namespace

// Every refused line prints its one message (or nothing) and leaves every count as it was.
TEST_F(RagdollDefsTest, EveryBadValueOfEachCommandIsRefusedWithItsMessage)
{
    // After kThreeBones the valid bone indices are 0 to 2 and the only joint is 0, so bone 3 and
    // joint 1 are the first ones past the end. A joint's bone index is cut to its low byte, so 256
    // acts as 0, the root. 1e40 is beyond the largest float, about 3.4e38. Rows with too few words
    // or a definition index out of range expect silence.
    const std::vector<RefusedLine> rows = {
        // ragdoll_bone
        {"", "ragdoll_bone 1 a b 3 0 0 0.5 -1 0 cap 0", "Ragdoll: Bone 0 validation failed\n"},
        {"", "ragdoll_bone 1 a b 3 0 1000 0.5 0 0 cap 0", "Ragdoll: Child bones must come after parent bones: 0\n"},
        {"", "ragdoll_bone 1 a b 3 0 1000 0.5 -2 0 cap 0", "Ragdoll: Child bones must come after parent bones: -2\n"},
        {"", "ragdoll_bone 1 a b 3 0 1000 0.5 -1 0 sphere 0", "Ragdoll: Unknown bone geom type sphere\n"},
        {"", "ragdoll_bone 1 a b nan 0 1000 0.5 -1 0 cap 0", "Ragdoll: Bone 0 validation failed\n"},
        {"", "ragdoll_bone 1 a b 3 0 1e40 0.5 -1 0 cap 0", "Ragdoll: Bone 0 validation failed\n"},
        {"", "ragdoll_bone 1 a b 3 0 1000 inf -1 0 cap 0", "Ragdoll: Bone 0 validation failed\n"},
        {"", "ragdoll_bone 1 a b 3 0 1000 -0.5 -1 0 cap 0", "Ragdoll: Bone 0 validation failed\n"},
        {"", "ragdoll_bone 1 a b 3 0 -1000 0.5 -1 0 cap 0", "Ragdoll: Bone 0 validation failed\n"},
        {"", "ragdoll_bone 1 a b -1 0 1000 0.5 -1 0 cap 0", "Ragdoll: Bone 0 validation failed\n"},
        {"", "ragdoll_bone 1 a b 5000 0 1000 0.5 -1 0 cap 0", "Ragdoll: Bone 0 validation failed\n"},
        {"", "ragdoll_bone 1 a b 3 0 1000 0.5 -1 0 cap", ""}, // 11 words: too few
        {"", "ragdoll_bone 2 a b 3 0 1000 0.5 -1 0 cap 0", ""},
        {"", "ragdoll_bone -1 a b 3 0 1000 0.5 -1 0 cap 0", ""},
        // ragdoll_joint
        {kThreeBones, "ragdoll_joint 1 3 hinge", "Ragdoll: Joint referenced nonexistent bone\n"},
        {kThreeBones, "ragdoll_joint 1 259 hinge", "Ragdoll: Joint referenced nonexistent bone\n"}, // 259 & 255 = 3
        {kThreeBones, "ragdoll_joint 1 0 hinge", "Ragdoll: Joint referenced bone with no parent (0)\n"},
        {kThreeBones, "ragdoll_joint 1 256 hinge", "Ragdoll: Joint referenced bone with no parent (0)\n"},
        {kThreeBones, "ragdoll_joint 1 2 ball", "Ragdoll: Unknown joint type ball\n"},
        {kThreeBones, "ragdoll_joint 1 2", ""},
        // ragdoll_limit
        {kThreeBones, "ragdoll_limit 1 1 x 0 -45 45", "Ragdoll: Angular limit added to nonexistent joint 1\n"},
        {kThreeBones, "ragdoll_limit 1 -1 x 0 -45 45", "Ragdoll: Angular limit added to nonexistent joint -1\n"},
        {kThreeBones, "ragdoll_limit 1 0 -w 0 -45 45", "Ragdoll: Unknown bone axis w\n"},
        {kThreeBones, "ragdoll_limit 1 0 x 0 -45", ""},
        {kThreeBones, "ragdoll_limit 1 0 x nan -45 45", "Ragdoll: Bad angular limit values for joint 0\n"},
        {kThreeBones, "ragdoll_limit 1 0 x inf -45 45", "Ragdoll: Bad angular limit values for joint 0\n"},
        {kThreeBones, "ragdoll_limit 1 0 x -0.1 -45 45", "Ragdoll: Bad angular limit values for joint 0\n"},
        {kThreeBones, "ragdoll_limit 1 0 x 0.5 nan 45", "Ragdoll: Bad angular limit values for joint 0\n"},
        {kThreeBones, "ragdoll_limit 1 0 x 0.5 -45 -nan", "Ragdoll: Bad angular limit values for joint 0\n"},
        {std::string(kThreeBones) + ";ragdoll_limit 1 0 x 0 -1 1;ragdoll_limit 1 0 y 0 -1 1;ragdoll_limit 1 0 z 0 -1 1",
         "ragdoll_limit 1 0 n 0 -1 1", "Ragdoll: Too many limit axes for joint 0, max 3\n"},
        // ragdoll_selfpair
        {kThreeBones, "ragdoll_selfpair 1 0 3", "Ragdoll: Bad self collision pair bone 3\n"},
        {kThreeBones, "ragdoll_selfpair 1 3 0", "Ragdoll: Bad self collision pair bone 3\n"},
        {kThreeBones, "ragdoll_selfpair 1 0", ""},
        // ragdoll_pin_bone
        {kThreeBones, "ragdoll_pin_bone 1 no_such_bone_name_anywhere 0",
         "Ragdoll: Couldn't find pinned bone named no_such_bone_name_anywhere\n"},
        {kThreeBones, "ragdoll_pin_bone 1 tag_origin 3", "Ragdoll: Pinned bone has invalid parent index 3\n"},
        {kThreeBones, "ragdoll_pin_bone 1 tag_origin -1", "Ragdoll: Pinned bone has invalid parent index -1\n"},
        // ragdoll_baselerp_bone
        {kThreeBones, "ragdoll_baselerp_bone 1", ""},
        // ragdoll_clear
        {kThreeBones, "ragdoll_clear 5", ""},
        {kThreeBones, "ragdoll_clear", ""},
    };
    // Makes the name known to the string table, so the tag_origin rows get past the name lookup
    // and are refused for their parent index.
    const unsigned int tagOrigin = SL_GetString("tag_origin", 0);
    for (const RefusedLine &row : rows) {
        // Each row starts from an empty definition, so no row depends on what an earlier one left
        // behind.
        RagdollTest_Type("ragdoll_clear 1");
        TypeAll(row.setup);
        const Counts before = CountsOf(Def(1));
        // Created after the setup and afresh for each row, so it holds only what this row's line
        // prints.
        EnginePrintCapture prints;
        RagdollTest_Type(row.line);
        // The whole output is compared, so an extra or repeated message fails too. The line is
        // appended because all rows share this one check.
        EXPECT_EQ(prints.Stop(), row.message) << row.line;
        EXPECT_TRUE(CountsOf(Def(1)) == before) << row.line;
    }
    SL_RemoveRefToString(tagOrigin);
}

TEST_F(RagdollDefsTest, TheFifteenthBoneIsRefusedWithTheLimitOfFourteen)
{
    // Builds a chain: bone 0 gets parent -1 and is the root, and bone i hangs from bone i - 1,
    // which already exists.
    for (int i = 0; i < RAGDOLL_MAX_BONES; ++i)
        RagdollTest_Type(BoneLine(0, "a", "b", i - 1));
    // The literal pins the limit; comparing with the constant would let a changed value pass
    // unnoticed.
    ASSERT_EQ(Def(0).numBones, 14);
    EnginePrintCapture prints;
    // Parent 13 is the last existing bone, so the line is valid in itself and only the full table
    // can refuse it.
    RagdollTest_Type(BoneLine(0, "a", "b", 13));
    EXPECT_EQ(prints.Stop(), "Ragdoll: Too many ragdoll bones, max 14\n");
    EXPECT_EQ(Def(0).numBones, 14);
}

TEST_F(RagdollDefsTest, ABoneKeepsItsArgumentsWithTheMassInThousandthsAndTheNamesCut)
{
    RagdollTest_Type("ragdoll_bone 1 a_name_of_more_than_nineteen_letters none 2.5 7 500 0.25 -1 1 Brushmodel 9");
    ASSERT_EQ(Def(1).numBones, 1);
    const RagdollBoneDef &bone = Def(1).bones[0];
    // The first 19 characters are kept.
    EXPECT_STREQ(bone.animBoneNameText[0], "a_name_of_more_than");
    EXPECT_STREQ(bone.animBoneNameText[1], "none");
    EXPECT_FLOAT_EQ(bone.radius, 2.5f);
    EXPECT_FLOAT_EQ(bone.param5, 7.0f);
    // 500 thousandths are stored as 0.5.
    EXPECT_FLOAT_EQ(bone.mass, 0.5f);
    EXPECT_FLOAT_EQ(bone.friction, 0.25f);
    EXPECT_EQ(bone.parent, -1);
    EXPECT_TRUE(bone.flip);
    EXPECT_EQ(bone.geomType, 2);
    EXPECT_FLOAT_EQ(bone.param11, 9.0f);
}

// Prefixes are tested in table order; "brushmodel" before "brush", and any "n" word is 0.
TEST_F(RagdollDefsTest, GeometryTypeWordsMatchByPrefixInTableOrder)
{
    const std::vector<std::pair<const char *, int>> words = {
        {"nothing", 0}, {"BOX", 1}, {"Brushmodel", 2}, {"brushes", 3}, {"cylinder", 4}, {"capsule", 5}};
    for (const auto &[word, type] : words) {
        // Without the clear the second word would add a second bone, and bones[0] would still show
        // the first word's type.
        RagdollTest_Type("ragdoll_clear 1");
        RagdollTest_Type(BoneLine(1, "a", "b", -1, word));
        ASSERT_EQ(Def(1).numBones, 1) << word;
        EXPECT_EQ(Def(1).bones[0].geomType, type) << word;
    }
}

TEST_F(RagdollDefsTest, LimitsTakeTheSignedAxisAndClampDegreesToPi)
{
    TypeAll(kThreeBones);
    RagdollTest_Type("ragdoll_limit 1 0 -z 0.5 -45 45");
    // -270 degrees is about -4.71 radians and 400 is about 6.98, so both ends pass pi and are
    // clamped. The upper-case axis letter is accepted as well.
    RagdollTest_Type("ragdoll_limit 1 0 Y 0 -270 400");
    const RagdollJointDef &joint = Def(1).joints[0];
    ASSERT_EQ(joint.numLimits, 2);
    // Zero and negative zero compare equal, so this holds whichever zero the negated axis leaves.
    EXPECT_EQ(joint.axes[0][0], 0.0f);
    EXPECT_EQ(joint.axes[0][1], 0.0f);
    EXPECT_EQ(joint.axes[0][2], -1.0f);
    EXPECT_FLOAT_EQ(joint.friction[0], 0.5f);
    EXPECT_NEAR(joint.minAngle[0], -0.785f, 0.001f);
    EXPECT_NEAR(joint.maxAngle[0], 0.785f, 0.001f);
    EXPECT_EQ(joint.axes[1][1], 1.0f);
    // Compared exactly, since a clamped angle is the bound itself and not a rounded conversion.
    EXPECT_EQ(joint.minAngle[1], -3.1415927f);
    EXPECT_EQ(joint.maxAngle[1], 3.1415927f);
    EXPECT_EQ(joint.type, RAGDOLL_JOINT_HINGE);
    EXPECT_EQ(joint.bone, 1);
}

TEST_F(RagdollDefsTest, BaseLerpTimesDefaultToTheSettingAndClampTo100And6000)
{
    TypeAll(kThreeBones);
    // Set before the first line below, which gives no time and so takes the setting's value.
    Dvar_SetInt(ragdoll_baselerp_time, 1500);
    RagdollTest_Type("ragdoll_baselerp_bone 1 b");
    RagdollTest_Type("ragdoll_baselerp_bone 1 c 50");
    RagdollTest_Type("ragdoll_baselerp_bone 1 d 7000 2");
    // Neither e nor the later f is a bone of this definition: typing a line does not check the
    // name against the bones.
    RagdollTest_Type("ragdoll_baselerp_bone 1 e 5999");
    const RagdollDef &def = Def(1);
    ASSERT_EQ(def.numBaseLerpBones, 4);
    EXPECT_EQ(def.baseLerpBones[0].lerpTime, 1500);
    EXPECT_EQ(def.baseLerpBones[1].lerpTime, 100);
    EXPECT_EQ(def.baseLerpBones[2].lerpTime, 6000);
    EXPECT_EQ(def.baseLerpBones[2].parentIndex, 2);
    EXPECT_EQ(def.baseLerpBones[3].lerpTime, 5999); // only above 5999 is 6000
    // No parent was given, so the index is still 0 here; binding is what works it out from the
    // name.
    EXPECT_EQ(def.baseLerpBones[0].parentIndex, 0);
    Dvar_SetInt(ragdoll_baselerp_time, 1000);
    // Four entries plus these five fill the table of nine, so the next line is the first one too
    // many.
    for (int i = 0; i < 5; ++i)
        RagdollTest_Type("ragdoll_baselerp_bone 1 f");
    EnginePrintCapture prints;
    RagdollTest_Type("ragdoll_baselerp_bone 1 g");
    EXPECT_EQ(prints.Stop(), "Ragdoll: Too many base pose lerping bones, max 9\n");
    EXPECT_EQ(Def(1).numBaseLerpBones, 9);
}

TEST_F(RagdollDefsTest, FullTablesRefuseJointsLimitsAndPairs)
{
    TypeAll(kThreeBones);
    // Starts at 1 because kThreeBones has already made joint 0. Repeating the same bone is
    // accepted, as are the repeated pairs below, so identical lines can fill both tables.
    for (int i = 1; i < RAGDOLL_MAX_JOINTS; ++i)
        RagdollTest_Type("ragdoll_joint 1 2 swivel");
    for (int i = 0; i < RAGDOLL_MAX_SELF_PAIRS; ++i)
        RagdollTest_Type("ragdoll_selfpair 1 0 2");
    ASSERT_EQ(Def(1).numJoints, 28);
    ASSERT_EQ(Def(1).numSelfPairs, 33);
    EnginePrintCapture prints;
    RagdollTest_Type("ragdoll_joint 1 2 none");
    RagdollTest_Type("ragdoll_limit 1 0 x 0 -1 1"); // a full joint table takes no limit either
    RagdollTest_Type("ragdoll_selfpair 1 1 2");
    EXPECT_EQ(prints.Stop(), "Ragdoll: Too many ragdoll joints, max 28\n"
                             "Ragdoll: Too many ragdoll joints, max 28\n"
                             "Ragdoll: Too many ragdoll self collision pairs, max 33\n");
    // Joint 0 exists and has room for limits, so the refusal came from the joint table being full.
    EXPECT_EQ(Def(1).joints[0].numLimits, 0);
}

TEST_F(RagdollDefsTest, BindingResolvesKnownNamesAndNoneAndFailsOnAnUnknownOne)
{
    // Binding looks names up among existing script strings, so both must be there before the bind;
    // the references are given back at the end.
    const unsigned int root = SL_GetString("rd_root", 0);
    const unsigned int tip = SL_GetString("rd_tip", 0);
    EXPECT_FALSE(Ragdoll_BindDef(1)); // no bones
    RagdollTest_Type(BoneLine(1, "rd_root", "NONE", -1));
    RagdollTest_Type(BoneLine(1, "rd_root", "rd_tip", 0));
    RagdollTest_Type("ragdoll_baselerp_bone 1 rd_tip");
    ASSERT_TRUE(Ragdoll_BindDef(1));
    const RagdollDef &def = Def(1);
    EXPECT_TRUE(def.bound);
    EXPECT_EQ(def.bones[0].animBoneNames[0], root);
    // "NONE" in upper case counts as no second bone and gives string 0.
    EXPECT_EQ(def.bones[0].animBoneNames[1], 0u);
    EXPECT_EQ(def.bones[1].animBoneNames[1], tip);
    EXPECT_EQ(def.baseLerpBones[0].parentIndex, 1); // the bone whose second name it is

    // A new client game unbinds; a name no script string has then fails the bind.
    Ragdoll_ClientShutdown();
    Ragdoll_ClientInit();
    // def refers to the live definition, so it shows the state after the restart without being
    // fetched again.
    EXPECT_FALSE(def.bound);
    RagdollTest_Type(BoneLine(1, "rd_root", "rd_no_such_name", 1));
    EXPECT_FALSE(Ragdoll_BindDef(1));
    EXPECT_FALSE(def.bound);
    Ragdoll_ClientShutdown();
    SL_RemoveRefToString(root);
    SL_RemoveRefToString(tip);
}

TEST_F(RagdollDefsTest, TheStartUpRegistersTheSettingsWithTheirDefaults)
{
    EXPECT_EQ(Dvar_GetInt(ragdoll_max_life), 9000);
    EXPECT_FLOAT_EQ(Dvar_GetFloat(ragdoll_explode_force), 18.0f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat(ragdoll_reactivation_cutoff), 1200.0f);
    EXPECT_EQ(Dvar_GetInt(ragdoll_jointlerp_time), 3000);
    Dvar_SetInt(ragdoll_debug, 2147483647); // the whole int range
    EXPECT_EQ(Dvar_GetInt(ragdoll_debug), 2147483647);
    Dvar_SetInt(ragdoll_debug, 0);
    EXPECT_NE(Cmd_FindCommand("ragdoll_selfpair"), nullptr);
    // Comes last because it removes the commands that the check above looks up.
    Ragdoll_Shutdown();
    EXPECT_EQ(Cmd_FindCommand("ragdoll_bone"), nullptr);
    EXPECT_FALSE(Ragdoll_IsInitialised());
}
