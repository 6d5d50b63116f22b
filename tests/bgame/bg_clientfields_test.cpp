// Client fields: registration and its refusals, the first-fit layout of the sorted fields, the
// layout hash, and the integer and float reads and writes in their words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_state.h"
#include "bgame/bg_test_support.h"
#include "game/g_main.h"
#include "game/g_match_state.h"
#include "qcommon/com_error.h"
#include "universal/com_hunk.h"

namespace {

// Each test starts with empty field sets in level_bgs. The order is fixed: register fields,
// finalize once, then read and write values, because finalizing gives a field its word, shift and
// mask.
class BgClientFieldsTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        // Marked before any registration, so TearDown can hand back whatever the test took from
        // the high end of the hunk.
        m_hunkMark = Hunk_GetMarkHigh();
        bgs = &level_bgs;
        BG_InitClientFields();
    }

    void TearDown() override
    {
        BG_ShutdownClientFields();
        bgs = nullptr;
        Hunk_ClearToMarkHigh(m_hunkMark);
        BgTest::TearDown();
    }

    // Returns null when a width is out of range or the set is full. Being static, it can be called
    // from lambdas that capture nothing, as the error checks below do.
    static ClientField *Int(int set, const char *name, int bits, int version = 1)
    {
        return BG_RegisterClientField(set, name, version, bits, CLIENT_FIELD_TYPE_INT, 0, false, false);
    }

    int m_hunkMark = 0;
};

TEST_F(BgClientFieldsTest, SortedFieldsTakeTheFirstWordWithRoom)
{
    // "b_small" registers first but sorts after "a_wide".
    ClientField *small = Int(CLIENT_FIELD_SET_ACTOR, "b_small", 3);
    ClientField *wide = Int(CLIENT_FIELD_SET_ACTOR, "a_wide", 29);
    // 32 bits is the width at which (1u << bits) - 1 is no longer a valid way to build a mask,
    // since C++ leaves a shift by the full width undefined.
    ClientField *world = Int(CLIENT_FIELD_SET_WORLD, "w", 32);
    ASSERT_TRUE(small && wide && world);
    BG_FinalizeClientFields();
    // The sorted order puts a_wide first, at bits 0 to 28, and leaves b_small the top three: 29 +
    // 3 fills the word exactly, and 7 << 29 is 0xE0000000.
    EXPECT_EQ(0, wide->shift);
    EXPECT_EQ(29, small->shift);
    EXPECT_EQ(0x1FFFFFFFu, wide->mask);
    EXPECT_EQ(0xE0000000u, small->mask);
    EXPECT_EQ(static_cast<int>(offsetof(LerpEntityState, clientFields)), small->wordOffset);
    // A 32-bit field's mask is the whole word.
    EXPECT_EQ(0xFFFFFFFFu, world->mask);
}

TEST_F(BgClientFieldsTest, AFieldThatFitsNoWordEndsTheFinalization)
{
    Int(CLIENT_FIELD_SET_ACTOR, "a", 30);
    // 30 + 3 is 33, one bit more than a word holds. Registration accepts both fields; the error
    // comes when they are laid out.
    Int(CLIENT_FIELD_SET_ACTOR, "b", 3);
    EXPECT_TRUE(EngineEnv_Raises([] { BG_FinalizeClientFields(); }));
    EXPECT_STREQ("Trying to assign 3 bits for netfield b but Client Field Set actor is out of space.",
                 com_errorMessage);
}

TEST_F(BgClientFieldsTest, RegistrationRefusals)
{
    EnginePrintCapture prints;
    EXPECT_EQ(nullptr, Int(CLIENT_FIELD_SET_WORLD, "zero", 0));
    EXPECT_EQ(nullptr, Int(CLIENT_FIELD_SET_WORLD, "wide", 33));
    EXPECT_TRUE(prints.Saw("Attempted field size 33 is not acceptable bit number range 1->32.")) << prints.Text();

    char name[16];
    for (int i = 0; i < CLIENT_FIELD_SET_MAX_FIELDS; ++i) {
        snprintf(name, sizeof(name), "f%03d", i);
        ASSERT_NE(nullptr, Int(CLIENT_FIELD_SET_WORLD, name, 1)) << i;
    }
    EXPECT_EQ(nullptr, Int(CLIENT_FIELD_SET_WORLD, "f128", 1));
    EXPECT_TRUE(prints.Saw("Error registering client field f128.  Client Field set 'world' is full (128 fields).\n"))
        << prints.Text();
    EXPECT_EQ(CLIENT_FIELD_SET_MAX_FIELDS, level_bgs.clientFields.sets[CLIENT_FIELD_SET_WORLD].fieldCount);

    // The set is full here, yet the answer is the duplicate error, not the null result f128 got:
    // the name is checked before the room.
    EXPECT_TRUE(EngineEnv_Raises([] { Int(CLIENT_FIELD_SET_WORLD, "f000", 1); }));
    EXPECT_STREQ("Attempt to register ClientField f000 failed.  Client Field set 'world' either already contains a "
                 "field called f000, or a hash collision has occurred.",
                 com_errorMessage);

    // 128 one-bit fields need four 32-bit words, and the world set has them. From here on the
    // layout is closed to further registration and to a second finalization.
    BG_FinalizeClientFields();
    EXPECT_TRUE(EngineEnv_Raises([] { Int(CLIENT_FIELD_SET_ACTOR, "late", 1); }));
    EXPECT_TRUE(EngineEnv_Raises([] { BG_FinalizeClientFields(); }));
    EXPECT_STREQ("Re-finalization of clientfield registration not allowed.", com_errorMessage);
}

TEST_F(BgClientFieldsTest, IntegerAndFloatValuesInTheirBits)
{
    // The three actor fields share one word in the order of their names: bits 0 to 1, 2 to 9 and
    // 10 to 13. A write that strays outside its mask could therefore damage a neighbour.
    ClientField *two = Int(CLIENT_FIELD_SET_ACTOR, "a_two", 2);
    ClientField *fraction = BG_RegisterClientFieldFloat(CLIENT_FIELD_SET_ACTOR, "b_fraction", 1, 8,
                                                        CLIENT_FIELD_TYPE_FLOAT, 0, false, false, 0.0f, 1.0f);
    ClientField *flat = BG_RegisterClientFieldFloat(CLIENT_FIELD_SET_ACTOR, "c_flat", 1, 4, CLIENT_FIELD_TYPE_FLOAT, 0,
                                                    false, false, 2.0f, 2.0f);
    ClientField *whole = Int(CLIENT_FIELD_SET_WORLD, "whole", 32);
    ASSERT_TRUE(two && fraction && flat && whole);
    LerpEntityState lerp;
    memset(&lerp, 0, sizeof(lerp));
    // Before finalization a field has no place to write to, so setting it raises.
    EXPECT_TRUE(EngineEnv_Raises([&] { BG_SetClientFieldInt(two, &lerp, 1); }));
    BG_FinalizeClientFields();

    BG_SetClientFieldInt(two, &lerp, 7);
    EXPECT_EQ(3, BG_GetClientFieldInt(CLIENT_FIELD_SET_ACTOR, "a_two", &lerp));
    BG_SetClientFieldInt(two, &lerp, -4);
    EXPECT_EQ(0, BG_GetClientFieldInt(CLIENT_FIELD_SET_ACTOR, "a_two", &lerp));
    BG_SetClientFieldFloat(fraction, &lerp, 0.5f);
    // Eight bits give 255 steps from 0 to 1. 0.5 * 255 is 127.5, stored as 128, so it reads back
    // as about 0.502 and not 0.5.
    EXPECT_EQ(128u << fraction->shift, static_cast<uint32_t>(lerp.clientFields) & fraction->mask);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, BG_GetClientFieldFloat(CLIENT_FIELD_SET_ACTOR, "b_fraction", &lerp));
    BG_SetClientFieldFloat(fraction, &lerp, 7.0f);
    EXPECT_EQ(1.0f, BG_GetClientFieldFloat(CLIENT_FIELD_SET_ACTOR, "b_fraction", &lerp));
    // With equal ends the range is 0, and scaling by it would divide by zero. The 9 is stored as 0
    // and reads back as 2, the field's minimum.
    BG_SetClientFieldFloat(flat, &lerp, 9.0f);
    EXPECT_EQ(0u, static_cast<uint32_t>(lerp.clientFields) & flat->mask);
    EXPECT_EQ(2.0f, BG_GetClientFieldFloat(CLIENT_FIELD_SET_ACTOR, "c_flat", &lerp));
    // The neighbours keep their bits.
    EXPECT_EQ(0, BG_GetClientFieldInt(CLIENT_FIELD_SET_ACTOR, "a_two", &lerp));

    match_state_t match;
    memset(&match, 0, sizeof(match));
    // World fields live in match_state_t, not in an entity's lerp state. At full width the sign
    // survives: -2 is kept as 0xFFFFFFFE and reads back as -2.
    BG_SetClientFieldInt(whole, &match, -2);
    EXPECT_EQ(0xFFFFFFFEu, match.archivedState.worldFields[0]);
    EXPECT_EQ(-2, BG_GetClientFieldInt(CLIENT_FIELD_SET_WORLD, "whole", &match));
    EXPECT_TRUE(EngineEnv_Raises([&] { BG_GetClientFieldInt(CLIENT_FIELD_SET_WORLD, "missing", &match); }));
    EXPECT_STREQ("No client field named missing found in set world", com_errorMessage);
}

// The values the code callbacks heard, by field name.
std::vector<std::string> s_heard;

void HearInt(int, int, int newValue, int, int, const char *name)
{
    s_heard.push_back(std::string(name) + "=" + std::to_string(newValue));
}

void HearFloat(int, int, float newValue, float, int, const char *name)
{
    // The cast loses nothing for whole values such as -1, and gives "-1" where std::to_string on a
    // float would give "-1.000000".
    s_heard.push_back(std::string(name) + "=" + std::to_string(static_cast<int>(newValue)));
}

TEST_F(BgClientFieldsTest, AnInitialSnapshotReportsWhatIsNotZeroOrAsksForZero)
{
    Int(CLIENT_FIELD_SET_ACTOR, "a_int", 2);
    // The last argument asks for a report of zero on the first snapshot; a_int passes false and
    // stays silent.
    BG_RegisterClientField(CLIENT_FIELD_SET_ACTOR, "b_zero_too", 1, 2, CLIENT_FIELD_TYPE_INT, 0, false, true);
    BG_RegisterClientFieldFloat(CLIENT_FIELD_SET_ACTOR, "c_unit", 1, 4, CLIENT_FIELD_TYPE_FLOAT, 0, false, false, 0.0f,
                                1.0f);
    // Its lowest step is -1: an untouched word holds a value that is not zero.
    BG_RegisterClientFieldFloat(CLIENT_FIELD_SET_ACTOR, "d_signed", 1, 4, CLIENT_FIELD_TYPE_FLOAT, 0, false, false,
                                -1.0f, 1.0f);
    BG_FinalizeClientFields();
    BG_SetClientFieldCodeCallback(CLIENT_FIELD_SET_ACTOR, "a_int", HearInt, true);
    BG_SetClientFieldCodeCallback(CLIENT_FIELD_SET_ACTOR, "b_zero_too", HearInt, true);
    BG_SetClientFieldFloatCodeCallback(CLIENT_FIELD_SET_ACTOR, "c_unit", HearFloat, true);
    BG_SetClientFieldFloatCodeCallback(CLIENT_FIELD_SET_ACTOR, "d_signed", HearFloat, true);
    LerpEntityState lerp;
    memset(&lerp, 0, sizeof(lerp));
    s_heard.clear();
    // Both snapshots are the same zeroed record, so no bits differ and the reports come from the
    // initial flag alone.
    BG_CompareClientFields(CLIENT_FIELD_SET_ACTOR, 0, 40, &lerp, &lerp, true, false);
    BG_ProcessClientFieldCallbacks(0);
    EXPECT_EQ((std::vector<std::string>{"b_zero_too=0", "d_signed=-1"}), s_heard);

    // Later snapshots report the fields whose bits changed.
    LerpEntityState next = lerp;
    // a_int goes from 0 to 2. d_signed still decodes to -1, but its bits are the same, so it is
    // not reported again.
    BG_SetClientFieldInt(BG_FindClientField(CLIENT_FIELD_SET_ACTOR, "a_int", true), &next, 2);
    s_heard.clear();
    BG_CompareClientFields(CLIENT_FIELD_SET_ACTOR, 0, 40, &lerp, &next, false, false);
    BG_ProcessClientFieldCallbacks(0);
    EXPECT_EQ((std::vector<std::string>{"a_int=2"}), s_heard);
}

TEST_F(BgClientFieldsTest, TheHashFollowsTheLayoutButNotTheVersions)
{
    auto hashOf = [this](int version, int bits) {
        // Starts from empty sets every time, since finalized sets accept neither new fields nor
        // another finalization.
        BG_ShutdownClientFields();
        BG_InitClientFields();
        Int(CLIENT_FIELD_SET_ACTOR, "a", bits, version);
        Int(CLIENT_FIELD_SET_TOPLAYER, "b", 4, 1);
        BG_FinalizeClientFields();
        return BG_GetClientFieldHash();
    };
    const uint32_t first = hashOf(1, 3);
    EXPECT_EQ(1u, BG_GetClientFieldHighestVersion());
    EXPECT_EQ(first, hashOf(9, 3));
    // The highest version is taken over the fields of both sets: a has 9 while b is still at 1.
    EXPECT_EQ(9u, BG_GetClientFieldHighestVersion());
    EXPECT_EQ(9, BG_GetClientFieldVersion("actor", "a"));
    EXPECT_NE(first, hashOf(1, 4));

    BG_ShutdownClientFields();
    BG_InitClientFields();
    EnginePrintCapture prints;
    // Asking too early prints a warning but does not raise, so the test looks at the print and
    // ignores the result.
    BG_GetClientFieldHash();
    EXPECT_TRUE(prints.Saw("*** Attempt to access client field hash, before client field registration finalized. ***"));
}

TEST_F(BgClientFieldsTest, SetsByName)
{
    EXPECT_EQ(CLIENT_FIELD_SET_ALLPLAYERS_SERVER, BG_GetClientFieldSetFromName("AllPlayers"));
    EXPECT_EQ(CLIENT_FIELD_SET_ZBARRIER, BG_GetClientFieldSetFromName("zbarrier"));
    // -1 marks an unknown name, so a caller has to test the result before using it as a set index.
    EXPECT_EQ(-1, BG_GetClientFieldSetFromName("nothing"));
}

} // namespace
