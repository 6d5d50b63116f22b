/*
 * Feeds animation script text to the parser and inspects the rules, conditions and animation flags
 * it leaves in a zeroed anim_data_t. The parser works in two ways: given a load list it collects
 * the animation names a script uses, and without one it resolves them against the animations
 * already in the table and builds the rules. Faults are raised as errors, which the fixture
 * catches and returns as text. Two further parts check the tracked sizes of the script's static
 * tables and the step that fills the animation table from an anim tree.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>
#include <memory>
#include <string>

#include "bgame/bg_animscript.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_state.h"
#include "bgame/bg_test_support.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_error.h"
#include "support/engine_env.h"
#include "universal/memtrack.h"
#include "support/xanim_writer.h"
#include "xanim/xanim.h"
#include "xanim/xanim_test_support.h"

namespace {

// A side whose player anim tree holds the named leaves "root", "run_a_fast", "idle", "walk",
// "die" and "tank1_enter", each of 1000 ms.
class AnimScriptParseTest : public BgTest {
protected:
    // The position in the name list is the animation's index, which the tests use as a number:
    // run_a_fast is 1, die is 4 and tank1_enter is 5. Adding a name anywhere but at the end shifts
    // them.
    void SetUp() override
    {
        BgTest::SetUp();
        m_data = std::make_unique<anim_data_t>();
        // The counters for animations, rules and vehicles must start at 0, and the parser appends
        // to what it finds.
        std::memset(m_data.get(), 0, sizeof(anim_data_t));
        const char *names[] = {"root", "run_a_fast", "idle", "walk", "die", "tank1_enter"};
        anim_script_data_t &script = m_data->animScriptData;
        for (const char *name : names) {
            player_anim_t &anim = script.animations[script.numAnimations++];
            std::strcpy(anim.name, name);
            // The hash comes from the same function the game uses for names, so the entries can be
            // found by name as real ones are.
            anim.nameHash = static_cast<uint32_t>(BG_AnimNameHash(name));
            anim.duration = 1000;
            anim.forceAnimRate = -1.0f;
            // Any value but 0 would do: the death test needs a speed that it can see being
            // cleared.
            anim.moveSpeed = 100.0f;
        }
        m_state.animData = m_data.get();
        // bgs is a global pointer. The old value is kept and put back in TearDown, because m_state
        // dies with the fixture.
        m_saved = bgs;
        bgs = &m_state;
    }

    void TearDown() override
    {
        bgs = m_saved;
        BgTest::TearDown();
    }

    // The two null arguments stand for the load list and its count, so names are looked up in the
    // table from SetUp and an unknown one is an error.
    void Build(const std::string &text) { BG_AnimParseAnimScriptText(text.c_str(), "mp/playeranim.script", "mp_test", m_data.get(), nullptr, nullptr); }

    // The drop error a script raises, empty when it parses.
    std::string Error(const std::string &text)
    {
        // The message is read only when this parse raised, so text left by an earlier error is not
        // returned for a script that parses.
        if (!EngineEnv_Raises([&] { Build(text); }))
            return "";
        return com_errorMessage;
    }

    const anim_rule_set_t &Events(int event) const { return m_data->animScriptData.scriptEvents[event]; }

    bgs_t m_state;
    bgs_t *m_saved = nullptr;
    std::unique_ptr<anim_data_t> m_data;
};

TEST_F(AnimScriptParseTest, MinusStationarySelectsWalkAndRun)
{
    Build(
          "animations\nstate COMBAT\n{\n  run\n  {\n    MOVESTATUS MINUS STATIONARY, STANCE CROUCH\n    {\n"
          "      legs run_a + _fast duration 400\n    }\n  }\n}\n");
    // The first index is the state COMBAT (0), the second the move type run (4). The plus sign in
    // the script joins its neighbours, so "run_a + _fast" names run_a_fast.
    const anim_rule_set_t &run = m_data->animScriptData.scriptAnims[0][4];
    ASSERT_EQ(1, run.numRules);
    const anim_rule_t *rule = run.rules[0];
    ASSERT_EQ(2, rule->numConditions);
    EXPECT_EQ(ANIM_COND_MOVESTATUS, rule->conditions[0].index);
    // Move status is a bit mask with STATIONARY in bit 0, so MINUS gives ~1 = 0xFFFFFFFE, which
    // still holds the walk and run bits. Stance below is stored as a plain value instead.
    EXPECT_EQ(static_cast<int>(0xFFFFFFFEu), rule->conditions[0].value) << "every bit but STATIONARY";
    EXPECT_EQ(1, rule->conditions[1].value) << "CROUCH";
    ASSERT_EQ(1, rule->numCommands);
    EXPECT_EQ(ANIM_BP_LEGS, rule->commands[0].bodyPart[0]);
    EXPECT_EQ(1, rule->commands[0].animIndex[0]) << "run_a_fast";
    EXPECT_EQ(400, rule->commands[0].duration[0]);
    const player_anim_t &anim = m_data->animScriptData.animations[1];
    // Parsing a rule also marks the animation it plays, so one script line changes two tables. The
    // move type sets its own bit, here bit 4, in a 64-bit mask; hence the 1ull.
    EXPECT_TRUE(anim.flags & ANIMFL_RUN);
    EXPECT_TRUE(anim.flags & ANIMFL_CROUCH);
    EXPECT_TRUE(anim.moveTypes & (1ull << 4));
}

TEST_F(AnimScriptParseTest, VehicleLoopsKeepTheRulesOfEachVehiclesSeats)
{
    // gunners 2 and passengers 1 are the seat bits 0x26: GUNNER1, GUNNER2 and PASSENGER1.
    Build("defines\n#ADD_VEHICLE tank1 tank gunners 2 passengers 1\n"
          "events\n#FOR_ALL_VEHICLES\nVEHICLE_ENTRY\n{\n"
          "  VEHICLE_NAME %vehicle_name VEHICLE_SEAT_TO DRIVER\n  {\n    both tank1_enter\n  }\n"
          "  VEHICLE_NAME %vehicle_name VEHICLE_SEAT_TO GUNNER1\n  {\n    both %vehicle_name + _enter\n  }\n"
          "  VEHICLE_SEAT_TO GUNNER2 AND PASSENGER1\n  {\n    both tank1_enter\n  }\n"
          "  VEHICLE_SEAT_TO GUNNER3\n  {\n    both tank1_enter\n  }\n"
          "}\n#END_FOR_ALL_VEHICLES\n");
    const anim_rule_set_t &entry = Events(22);
    // Two of the four blocks survive. The vehicle has no DRIVER and no GUNNER3 seat, so those
    // rules are dropped, while GUNNER1 and the pair of GUNNER2 and PASSENGER1 stay.
    ASSERT_EQ(2, entry.numRules);
    EXPECT_EQ(0, entry.rules[0]->conditions[0].value) << "the loop vehicle's row";
    EXPECT_EQ(2, entry.rules[0]->conditions[1].value) << "GUNNER1";
    EXPECT_EQ(5, entry.rules[0]->commands[0].animIndex[0]) << "tank1_enter";
    // Seats joined by AND share one mask: GUNNER2 is 0x04 and PASSENGER1 is 0x20, together 0x24.
    EXPECT_EQ(0x24, entry.rules[1]->conditions[0].value);
    // The lookup ignores case and returns the same row number that the rule stores as its vehicle
    // condition.
    EXPECT_EQ(0, BG_AnimVehicleIndexForName("TANK1"));
}

TEST_F(AnimScriptParseTest, EventsCollectTheirBlocksAndDeathClearsTheSpeeds)
{
    Build("events\nDEATH\n{\n  default\n  {\n    both die\n  }\n}\n"
          "DEATH\n{\n  STANCE PRONE\n  {\n    both die sound step\n  }\n}\n"
          "statechanges\nstatechange COMBAT COMBAT\n{\n  default\n  {\n    both idle\n  }\n}\n");
    // The second DEATH block adds its rule to the first one's set instead of replacing it.
    EXPECT_EQ(2, Events(1).numRules);
    EXPECT_EQ(1, m_data->animScriptData.scriptStateChange[0][0].numRules);
    const player_anim_t &die = m_data->animScriptData.animations[4];
    EXPECT_TRUE(die.flags & ANIMFL_DEATH);
    // SetUp gave this animation a speed of 100; being played by the death event sets it to 0.
    EXPECT_EQ(0.0f, die.moveSpeed);
}

TEST_F(AnimScriptParseTest, TooManyRulesFailWithTheGlobalItemsError)
{
    std::string text = "events\n";
    // Spreads the rules over nine events starting at event 2. Eight blocks of 119 and a last one
    // of 113 make 1,065 rules, so no single event holds more than 119.
    for (int block = 0; block < 9; ++block) {
        text += std::string(animEventTypesStr[2 + block].string) + "\n{\n";
        for (int r = 0; r < 119 && block * 119 + r < 1065; ++r)
            text += "  default\n  {\n    legs idle\n  }\n";
        text += "}\n";
    }
    load_anim_t loads[MAX_MODEL_ANIMATIONS];
    int loadCount = 0;
    // Collecting names accepts the whole text and lists "idle" once, although 1,065 rules use it.
    // The limit is met in the second parse, which builds the rules.
    BG_AnimParseAnimScriptText(text.c_str(), "mp/playeranim.script", "mp_test", m_data.get(), loads, &loadCount);
    EXPECT_EQ(1, loadCount);
    const std::string error = Error(text);
    EXPECT_NE(std::string::npos, error.find("BG_AnimParseAnimScript: exceeded maximum global items (2128): (mp/playeranim.script, line"))
        << error;
}

// A command's attach tag is the tag's script string, in both passes.
TEST_F(AnimScriptParseTest, AnAttachTagIsKeptAsItsScriptString)
{
    Build("events\nJUMP\n{\n  default\n  {\n    torso idle attach tag_weapon_left\n  }\n}\n");
    // Asserted rather than expected, since the next line reads rules[0], which is null in an empty
    // set.
    ASSERT_EQ(1, Events(ANIM_ET_JUMP).numRules);
    const unsigned int tag = Events(ANIM_ET_JUMP).rules[0]->commands[0].tagName;
    ASSERT_NE(0u, tag);
    EXPECT_STREQ("tag_weapon_left", SL_ConvertToString(tag));
}

TEST_F(AnimScriptParseTest, LimitsAndSyntaxFaultsRaiseParseErrors)
{
    struct Case {
        const char *text;
        const char *error;
    };
    // Each script goes with a part of the message it must raise. Values with neither a comma nor
    // AND between them are read as one, which is why the message quotes 'RIFLE SMG' as a single
    // token.
    const Case cases[] = {
        {"events\nJUMP\n{\n  STANCE CROUCH FIRING UNDERHAND DIRECTION LEFT SLOPE UP\n  {\n  }\n}\n", "exceeded maximum conditions"},
        {"defines\n#ADD_VEHICLE abcdefghijklmnopqrstuvwxyz default\n", "too long"},
        {"defines\n#IF vehicle_anim_type tank\n#END_IF\n", "without a current vehicle"},
        {"events\nJUMP\n{\n  default\n  {\n    legs nothere\n  }\n}\n", "unknown player animation 'nothere'"},
        {"events\nJUMP\n{\n  WEAPONCLASS RIFLE SMG\n  {\n  }\n}\n", "unknown token 'RIFLE SMG'"},
        {"events\nJUMP\n{\n", "unexpected end of file"},
        {"events\nJUMP\n{\n  default\n  {\n    legs idle sound a.wav\n  }\n}\n", "wav files not supported"},
        {"events\nJUMP\n{\n  \"default\"\n  {\n  }\n}\n", "BG_AnimParseAnimScript: internal error"},
    };
    for (const Case &c : cases) {
        const std::string error = Error(c.text);
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.text << " gave " << error;
        // A parse error begins with the character 0x15, ahead of the readable text.
        EXPECT_EQ('\x15', error.empty() ? 0 : error[0]);
    }
    std::string defines = "defines\n";
    // The names d0 to d15 make sixteen defines for one condition, one more than the 15 allowed.
    for (int i = 0; i < 16; ++i)
        defines += "set WEAPONCLASS d" + std::to_string(i) + " = RIFLE\n";
    EXPECT_NE(std::string::npos, Error(defines).find("exceeded maximum defines for 'WEAPONCLASS' (15)")) << "a sixteenth define";
    static char buffer[10000];
    // "ninechars" takes 10 bytes with its terminator. From 9990 it would end exactly at 10000 and
    // is refused; from 9989 it ends at 9999 and fits, so the last byte of the buffer stays unused.
    int position = 9990;
    EXPECT_TRUE(EngineEnv_Raises([&] { BG_CopyStringIntoBuffer("ninechars", buffer, 10000, &position); }));
    position = 9989;
    EXPECT_STREQ("ninechars", BG_CopyStringIntoBuffer("ninechars", buffer, 10000, &position));
    EXPECT_EQ(9999, position);
    std::string names = "forceload\n{\n";
    // The names all differ, so none is merged with an earlier one and the list really has to grow
    // past 1,024.
    for (int i = 0; i < 1025; ++i)
        names += "a" + std::to_string(i) + "\n";
    names += "}\n";
    load_anim_t loads[MAX_MODEL_ANIMATIONS];
    int loadCount = 0;
    EXPECT_TRUE(EngineEnv_Raises([&] {
        BG_AnimParseAnimScriptText(names.c_str(), "mp/playeranim.script", "mp_test", m_data.get(), loads, &loadCount);
    })) << "a 1,025th name";
    // The count stops at the array's size: the error comes before a 1,025th entry is written.
    EXPECT_EQ(MAX_MODEL_ANIMATIONS, loadCount);
    std::string vehicles = "defines\n";
    for (int i = 0; i < 17; ++i)
        vehicles += "#ADD_VEHICLE v" + std::to_string(i) + " default drivers 1\n";
    EXPECT_NE(std::string::npos, Error(vehicles).find("exceeded maximum vehicles")) << "one vehicle too many";
}

} // namespace

namespace {

// The memory tracking that start-up runs holds the animation script's tables at their sizes.
TEST(AnimScriptTables, TheTablesAreTrackedAtTheirSizes)
{
    // The sizes are bytes written as literals, so a table that gains or loses a row fails here
    // until its number is changed too.
    const struct {
        const char *name;
        int size;
    } rows[] = {
        {"numDefines", 100}, {"defineStrings", 10000}, {"defineStr", 3200}, {"defineBits", 1600},
        {"animStateStr", 16}, {"animMoveTypesStr", 224}, {"animEventTypesStr", 304}, {"animStrafeStateStr", 32},
        {"animSlopeStateStr", 32}, {"animPerkStateStr", 56}, {"animVehicleSeatStr", 96},
    };
    for (const auto &row : rows) {
        // Stays -1 when no tracked entry has the name, so a table missing from the list fails
        // instead of being passed over.
        int found = -1;
        for (int i = 0; i < g_staticsMemTrackCount && found < 0; ++i)
            if (!strcmp(g_staticsMemTrack[i].name, row.name))
                found = g_staticsMemTrack[i].size[TRACK_LOCATION_MRAM];
        EXPECT_EQ(row.size, found) << row.name;
    }
}

} // namespace

namespace {

// A player anim tree of leaves: a 0.2 s walk moving 20 units, a still one-frame pose, and a
// leaf no script line names.
class PlayerAnimTableTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        // The animation environment lives inside the base fixture: it begins after the base is set
        // up and ends before the base is torn down.
        m_anims.Begin();
    }
    void TearDown() override
    {
        m_anims.End();
        BgTest::TearDown();
    }
    XAnimTestEnv m_anims;
};

TEST_F(PlayerAnimTableTest, LeavesLastAtLeast500MsAndUnnamedOnesAreUnused)
{
    // Two keys, the start and the far end of the movement. Seven frames are six intervals, which
    // at 30 frames a second last 0.2 s.
    std::vector<std::array<uint16_t, 3>> keys = {{0, 0, 0}, {255, 0, 0}};
    m_anims.Load("walk_short", XAnimFileWriter().Frames(7).RootMotion(XAnimRotKeys::None(),
                                                                       XAnimTransKeys::Keys(true, {0, 0, 0}, {20.0f, 1.0f, 1.0f}, keys)));
    m_anims.Load("pose", XAnimFileWriter().Frames(1));
    m_anims.Load("spare", XAnimFileWriter().Frames(7));
    XAnim_s *list = m_anims.FlatList({"walk_short", "pose", "spare"});
    // The references as the tree (the session's first) resolves them: its number above the index.
    load_anim_t loads[2] = {{1u << 16 | 1, BG_AnimNameHash("walk_short"), "walk_short"},
                            {1u << 16 | 2, BG_AnimNameHash("pose"), "pose"}};
    auto script = std::make_unique<anim_script_data_t>();
    std::memset(script.get(), 0, sizeof(anim_script_data_t));
    SetBool(animScript_listAnims, true);
    SetBool(anim_debugSpeeds, true);
    // The tree has a root and three leaves but the list names two of them, so the third, "spare",
    // is entered as "unused".
    BG_FillPlayerAnimations(list, loads, 2, script.get());
    EXPECT_EQ(4, script->numAnimations);
    EXPECT_STREQ("root", script->animations[0].name);
    const player_anim_t &walk = script->animations[1];
    EXPECT_NEAR(0.2f, XAnimGetLength(list, 1), 1e-4f);
    EXPECT_EQ(500, walk.duration) << "a 0.2 s leaf lasts 500 ms";
    // The speed uses the leaf's real length, 20 units / 0.2 s = 100. With the raised duration of
    // 500 ms it would come out as 40.
    EXPECT_NEAR(100.0f, walk.moveSpeed, 0.5f);
    EXPECT_EQ(-1.0f, walk.forceAnimRate);
    // A single frame covers no time or distance, so its duration comes from the 500 ms minimum and
    // its speed is 0.
    EXPECT_EQ(500, script->animations[2].duration) << "a still pose";
    EXPECT_EQ(0.0f, script->animations[2].moveSpeed);
    EXPECT_STREQ("unused", script->animations[3].name);
    EXPECT_TRUE(script->animations[3].flags & ANIMFL_UNUSED);

    XAnim_s tooLong = {};
    // Only the size is filled in, so the error has to come before any animation of the list is
    // read. The limit is exclusive: 1,024 itself is refused.
    tooLong.size = MAX_MODEL_ANIMATIONS;
    EXPECT_TRUE(EngineEnv_Raises([&] { BG_FillPlayerAnimations(&tooLong, loads, 2, script.get()); }))
        << "a tree of 1,024 animations";
}

} // namespace
