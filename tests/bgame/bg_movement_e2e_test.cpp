// One command sequence through BG_PlayerMove over a compiled animation script: sprint, dive,
// jump, prone and mantle, run through the client's and the server's rows of the same world.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "bgame/bg_animscript.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "support/golden_file.h"
#include "support/pmove_fake_world.h"
#include "support/xanim_writer.h"
#include "universal/com_vector.h"
#include "xanim/xanim_test_support.h"

namespace {

// Root motion of 11 frames from the start to x forward and z up or down. Keys run from 0 to 255
// across a box with a base and a size, and a size cannot be negative, so a descent puts the base
// at z and runs the key backwards: for z = -18 the height goes from -18 + 18 = 0 to -18 + 0 = -18.
XAnimFileWriter Climb(float x, float z)
{
    const float bz = z < 0.0f ? z : 0.0f;
    const uint16_t kz0 = z < 0.0f ? 255 : 0;
    const uint16_t kz1 = z < 0.0f ? 0 : 255;
    return XAnimFileWriter().Frames(11).RootMotion(
        XAnimRotKeys::None(), XAnimTransKeys::Keys(true, {0.0f, 0.0f, bz}, {x, 1.0f, std::fabs(z)}, {{0, 0, kz0}, {255, 0, kz1}}));
}

// A small script with just the states and events the sequence passes through; running while prone
// picks the crawl through its STANCE condition, ahead of the default.
const char kScript[] =
    "animations\nstate COMBAT\n{\n"
    "  idle\n  {\n    default\n    {\n      both stand_idle\n    }\n  }\n"
    "  run\n  {\n    STANCE PRONE\n    {\n      legs prone_crawl\n    }\n    default\n    {\n      legs run_fwd\n    }\n  }\n"
    "  sprint\n  {\n    default\n    {\n      legs run_fwd animrate 1.5\n    }\n  }\n"
    "}\n"
    "events\nJUMP\n{\n  default\n  {\n    legs jump_up duration 300\n  }\n}\n"
    "DTP_TAKEOFF\n{\n  default\n  {\n    both dive_out\n  }\n}\n"
    "DTP_LAND\n{\n  default\n  {\n    both dive_land\n  }\n}\n";

// Every animation kScript names has to be listed here, because LoadScript fills the table from
// this list before the script is compiled.
const char *const kAnimNames[] = {"root", "stand_idle", "prone_crawl", "run_fwd", "jump_up", "dive_out", "dive_land"};

// A floor, and a wall at x 900 whose top 42 units up one may climb onto.
class MovementSequenceTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        m_anims.Begin();
        const float heights[] = {57.0f, 51.0f, 45.0f, 39.0f, 33.0f, 27.0f, 21.0f};
        for (float h : heights)
            m_anims.Write("xanim/mp_mantle_up_" + std::to_string(static_cast<int>(h)), Climb(16.0f, h).Bytes());
        for (const char *over : {"mp_mantle_over_high", "mp_mantle_over_mid", "player_mantle_over_low"})
            m_anims.Write(std::string("xanim/") + over, Climb(31.0f, -18.0f).Bytes());
        m_world.AddFloor(0.0f, FakeSurfaceType(5));
        const vec3_t wallMins = {900.0f, -512.0f, 0.0f};
        const vec3_t wallMaxs = {1000.0f, 512.0f, 42.0f};
        m_world.AddBox(wallMins, wallMaxs, SURF_MANTLE_ON, static_cast<int>(FAKE_CONTENTS_SOLID) | static_cast<int>(CONTENTS_MANTLE));
        m_world.LoadCollision();
        m_def = BG_GetWeaponDef(BG_MakeWeapon(0));
        m_savedScale = m_def->sprintDurationScale;
        // Weapon 0's definition is shared with other tests, so its scale is saved, set to 1 to
        // leave the sprint duration of 4000 ms unscaled, and put back in TearDown.
        m_def->sprintDurationScale = 1.0f;
        m_data = std::make_unique<anim_data_t>();
        // LoadScript points the global bgs at m_state, a member of this fixture, so the old
        // pointer has to return before the fixture is gone.
        m_saved = bgs;
    }

    void TearDown() override
    {
        bgs = m_saved;
        m_def->sprintDurationScale = m_savedScale;
        Mantle_ClearAnims();
        m_world.UnloadCollision();
        m_anims.End();
        BgTest::TearDown();
    }

    // A fresh side with the script compiled over the named animations.
    void LoadScript()
    {
        // Run calls this once per side; clearing the data resets numAnimations to 0, so the second
        // side does not append to the first one's table.
        std::memset(m_data.get(), 0, sizeof(anim_data_t));
        anim_script_data_t &script = m_data->animScriptData;
        for (const char *name : kAnimNames) {
            player_anim_t &anim = script.animations[script.numAnimations++];
            std::strcpy(anim.name, name);
            anim.nameHash = static_cast<uint32_t>(BG_AnimNameHash(name));
            anim.duration = 600;
            anim.forceAnimRate = -1.0f;
        }
        m_state = bgs_t{};
        m_state.animData = m_data.get();
        bgs = &m_state;
        BG_AnimParseAnimScriptText(kScript, "mp/playeranim.script", "mp_test", m_data.get(), nullptr, nullptr);
    }

    // A number of equal commands in a row, each 50 ms long, with the two button words and the
    // forward stick held throughout.
    struct Phase {
        int commands;
        uint32_t buttons0;
        uint32_t buttons1;
        int forward;
    };

    // Plays the whole sequence for one handler and returns a line of player state per command,
    // adding the raised events to the set. Everything it touches is rebuilt first, so the two
    // sides start alike and any difference comes from the handler.
    std::string Run(int handler, std::multiset<int> *events)
    {
        LoadScript();
        Mantle_ClearAnims();
        const vec3_t origin = {0.0f, 0.0f, 0.125f};
        pmove_t pm;
        player_state_t ps;
        PmoveFakeWorld::InitPlayer(&pm, &ps, handler, origin, 10000);
        ps.sprintState.sprintDuration = 4000;
        ps.groundEntityNum = ENTITYNUM_WORLD;
        // Buttons count from the top bit of a word down, so button n is 0x80000000 >> n; those
        // from 32 on go into the second word, which is why the dive button subtracts 32.
        const uint32_t sprint = 0x80000000u >> BUTTON_NUM_SPRINT;
        const uint32_t jump = 0x80000000u >> BUTTON_NUM_JUMP;
        const uint32_t prone = 0x80000000u >> BUTTON_NUM_PRONE;
        const uint32_t dive = 0x80000000u >> (BUTTON_NUM_DIVE - 32);
        // 145 commands, 7250 ms in all. The order matters: the dive needs the sprint before it,
        // and the run has to bring the player up to the wall before the second jump press.
        const Phase phases[] = {
            {8, sprint, 0, 127},     // sprint for 400 ms
            {1, 0, dive, 0},         // the stick let go with the dive button: the sprint ends, the dive launches
            {30, 0, 0, 127},         // fly, land, slide, pause, stand up
            {1, jump, 0, 127},       // jump
            {20, 0, 0, 127},         // land and run on
            {12, prone, 0, 0},       // lie down
            {12, 0, 0, 0},           // get up
            {40, 0, 0, 127},         // run to the ledge
            {1, jump, 0, 127},       // climb
            {20, 0, 0, 0},
        };
        std::ostringstream out;
        int time = ps.commandTime;
        for (const Phase &phase : phases) {
            for (int i = 0; i < phase.commands; ++i) {
                // The last command is kept before it is overwritten, since a press counts as new
                // only when the old command did not hold the button.
                pm.oldcmd = pm.cmd;
                time += 50;
                pm.cmd.serverTime = time;
                pm.cmd.buttons[0] = phase.buttons0;
                pm.cmd.buttons[1] = phase.buttons1;
                pm.cmd.forwardmove = static_cast<int8_t>(phase.forward);
                const int before = ps.predictableEventSequence;
                BG_PlayerMove(&pm);
                // The event queue is a ring of four slots under a 16-bit sequence. Going from
                // 65535 to 1 reads slots 3 and 0. It works while one command raises no more than
                // four events, as a fifth would overwrite the first.
                for (int s = before; s != ps.predictableEventSequence; s = (s + 1) & 0xFFFF)
                    events->insert(ps.predictableEvents[s & 3]);
                out << Golden_PlayerStateLine("step", time, ps);
            }
        }
        return out.str();
    }

    XAnimTestEnv m_anims;
    PmoveFakeWorld m_world;
    WeaponDef *m_def = nullptr;
    float m_savedScale = 0.0f;
    std::unique_ptr<anim_data_t> m_data;
    bgs_t m_state;
    bgs_t *m_saved = nullptr;
};

TEST_F(MovementSequenceTest, SprintDiveJumpProneAndMantleMatchOnBothSides)
{
    std::multiset<int> serverEvents, clientEvents;
    const std::string server = Run(PMOVE_HANDLER_SERVER, &serverEvents);
    const std::string client = Run(PMOVE_HANDLER_CLIENT, &clientEvents);
    // Comparing line by line reports the first command at which the sides part, which is more use
    // than a bare mismatch.
    EXPECT_EQ("", Golden_FirstDifference(server, client));
    EXPECT_EQ(serverEvents, clientEvents);
    // Jump is pressed twice but EV_JUMP may come only once: the press at the ledge has to climb
    // instead. The client needs no count of its own, as its events were just found equal.
    for (int event : {EV_DTP_LAUNCH, EV_DTP_LAND, EV_JUMP, EV_MANTLE})
        EXPECT_EQ(1u, serverEvents.count(event)) << event;
    EXPECT_EQ(215, EV_DTP_LAUNCH);
    EXPECT_EQ(216, EV_DTP_LAND);
}

} // namespace
