// The bots' think: what a bot presses for its requests, its use and fire timing, the dive to
// prone, the debug yaw, the reset of a dead bot, the name pools and the saved records.
#include "game/g_bot_test_support.h"

#include <cstring>
#include <vector>

#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_state.h"
#include "game/g_bot_goals.h"
#include "qcommon/dvar.h"
#include "universal/memfile.h"

namespace {

class BotThinkTest : public BotGameTest {};

constexpr uint32_t kUse = BOT_BUTTON_USE;

TEST_F(BotThinkTest, AHeldUsePressesOnlyUseUntilItsTimeAlsoOnTheLastFrame)
{
    GiveFireType("bot_auto", "Full Auto");
    Bot()->useUntilTime = level.time + 100;
    Bot()->flags |= BOT_FLAG_ALLOW_ATTACK | BOT_FLAG_ADS;
    Bot()->stance = 1;
    for (int frame = 0; frame < 3; ++frame) {
        const user_cmd_t cmd = Think();
        EXPECT_EQ(kUse, cmd.buttons[0]) << frame;
        EXPECT_EQ(0u, cmd.buttons[1]) << frame;
        level.time += 50;
    }
    EXPECT_EQ(0, Bot()->useUntilTime);
    const user_cmd_t after = Think();
    EXPECT_FALSE(after.buttons[0] & kUse);
    EXPECT_TRUE(after.buttons[0] & BUTTON_ATTACK);
}

TEST_F(BotThinkTest, ADeadBotPressesItsPendingUseOnceThenStaysReset)
{
    const vec3_t point = {100.0f, 0.0f, 0.0f};
    ASSERT_TRUE(Bot_SetGoal(Bot(), point, nullptr, 16.0f, 1, 0));
    Bot()->useUntilTime = level.time + 5000;
    BotEnt()->health = 0;
    EXPECT_EQ(kUse, Think().buttons[0]);
    EXPECT_EQ(0, Bot()->useUntilTime);
    EXPECT_EQ(nullptr, Bot_GetActiveGoal(Bot()));
    Bot()->flags = BOT_FLAG_ALLOW_ATTACK;
    const user_cmd_t next = Think();
    EXPECT_EQ(0u, next.buttons[0]);
    EXPECT_EQ(0, Bot()->flags);
    EXPECT_EQ(BotEnt(), Bot()->ent);
}

TEST_F(BotThinkTest, SingleShotWaitsBetweenTriggerPullsWhileAutomaticsHoldAttack)
{
    struct Case {
        const char *name;
        const char *fireType;
        bool automatic;
    };
    for (const Case c : {Case{"bot_single", "Single Shot", false}, Case{"bot_full", "Full Auto", true},
                         Case{"bot_minigun", "Minigun", true}}) {
        GiveFireType(c.name, c.fireType);
        Bot()->flags = BOT_FLAG_ALLOW_ATTACK;
        Bot()->nextFireTime = 0;
        std::vector<int> shots;
        for (int frame = 0; frame < 40; ++frame) {
            if (Think().buttons[0] & BUTTON_ATTACK)
                shots.push_back(level.time);
            level.time += 50;
        }
        if (c.automatic) {
            EXPECT_EQ(40u, shots.size()) << c.fireType;
            continue;
        }
        ASSERT_GE(shots.size(), 2u) << c.fireType;
        for (size_t i = 1; i < shots.size(); ++i) {
            EXPECT_GE(shots[i] - shots[i - 1], 400) << c.fireType;
            EXPECT_LT(shots[i] - shots[i - 1], 650) << c.fireType; // the next 50 ms frame after 400-599
        }
        const int wait = Bot()->nextFireTime - shots.back();
        EXPECT_GE(wait, 400);
        EXPECT_LT(wait, 600);
    }
}

TEST_F(BotThinkTest, AJumpWhileSprintingIsADiveToProneAndSkipsTheStance)
{
    Bot()->stance = 1;
    Bot()->flags = BOT_FLAG_JUMP;
    BotPs().pm_flags |= PMF_SPRINTING;
    const user_cmd_t dive = Think();
    EXPECT_TRUE(dive.buttons[1] & BOT_BUTTON2_DIVE_TO_PRONE);
    EXPECT_TRUE(dive.buttons[0] & BUTTON_PRONE);
    EXPECT_FALSE(dive.buttons[0] & (BUTTON_CROUCH | BOT_BUTTON_JUMP));
    EXPECT_FALSE(Bot()->flags & BOT_FLAG_JUMP);
    BotPs().pm_flags &= ~PMF_SPRINTING;
    Bot()->flags = BOT_FLAG_JUMP;
    const user_cmd_t jump = Think();
    EXPECT_TRUE(jump.buttons[0] & BOT_BUTTON_JUMP);
    EXPECT_TRUE(jump.buttons[0] & BUTTON_CROUCH);
    EXPECT_FALSE(jump.buttons[1] & BOT_BUTTON2_DIVE_TO_PRONE);
}

TEST_F(BotThinkTest, TheDebugYawKeepsTheLastYawUnlessForced)
{
    Dvar_SetBool(bot_AllowMovement, false);
    BotClient()->lastUsercmd.angles[1] = 1234;
    BotPs().delta_angles[1] = 90.0f;
    EXPECT_EQ(1234, Think().angles[1]);
    Dvar_SetInt(bot_ForceYaw, 0);
    // (0 - 90) degrees in 16-bit units.
    EXPECT_EQ(49152, Think().angles[1]);
    Dvar_SetInt(bot_ForceYaw, -1);
    Dvar_SetBool(bot_AllowMovement, true);
}

TEST_F(BotThinkTest, AMeleeRequestDuringARaiseIsDroppedAndGrenadesObeyTheSwitch)
{
    BotPs().weaponstate = WEAPON_RAISING;
    Bot()->flags = BOT_FLAG_MELEE | BOT_FLAG_THROW_FRAG;
    Dvar_SetBool(bot_AllowGrenades, false);
    const user_cmd_t cmd = Think();
    Dvar_SetBool(bot_AllowGrenades, true);
    EXPECT_FALSE(cmd.buttons[0] & (BUTTON_MELEE | BOT_BUTTON_FRAG));
    EXPECT_EQ(0, Bot()->flags & (BOT_FLAG_MELEE | BOT_FLAG_THROW_FRAG));
}

TEST_F(BotThinkTest, NamePoolsCycleAndAPlayerTakingABotsNameRenamesTheBot)
{
    const char *first = Bot_NextName();
    for (int i = 0; i < 55; ++i)
        EXPECT_STRNE(first, Bot_NextName());
    EXPECT_STREQ(first, Bot_NextName());
    std::strcpy(BotClient()->name, "Abbott");
    EXPECT_EQ(BotClient(), Bot_FindByName("ABBOTT"));
    EXPECT_EQ(nullptr, Bot_FindByName("Nobody"));
}

TEST_F(BotThinkTest, ASavedStateRestoresNamesAndRecordsAndRefusesAShortOne)
{
    std::vector<uint8_t> storage(sizeof(bot_t) + 64 + 4096);
    bot_t saved = {};
    saved.stance = 2;
    saved.useUntilTime = 777;
    saved.path.wPathLen = 40; // more points than a path holds
    saved.goals[0].priority = 9;
    char name[BOT_NAME_SIZE] = "Saved";
    MemoryFile file;
    MemFile_InitForWriting(&file, static_cast<int>(storage.size()), storage.data(), false, false);
    MemFile_StartSegment(&file, 0);
    MemFile_WriteData(&file, sizeof(name), name);
    MemFile_WriteData(&file, sizeof(saved), &saved);
    MemFile_StartSegment(&file, -1);
    const int full = file.bytesUsed;
    MemFile_InitForReading(&file, full, storage.data(), false);
    ASSERT_TRUE(Bot_LoadState(&file));
    EXPECT_STREQ("Saved", BotClient()->name);
    EXPECT_EQ(2, Bot()->stance);
    EXPECT_EQ(777, Bot()->useUntilTime);
    EXPECT_EQ(BotEnt(), Bot()->ent);
    EXPECT_EQ(0, Bot()->path.wPathLen);
    EXPECT_EQ(0, Bot()->goals[0].priority);
    // A state that ends inside a record is refused before the record is taken.
    Bot()->stance = 1;
    MemFile_InitForReading(&file, full - 8, storage.data(), false);
    EXPECT_EQ("Trying to read corrupted file", DropErrorOf([&] { Bot_LoadState(&file); }));
    EXPECT_EQ(1, Bot()->stance);
    file.errorOnOverflow = false;
    MemFile_InitForReading(&file, full - 8, storage.data(), false);
    file.errorOnOverflow = false;
    EXPECT_FALSE(Bot_LoadState(&file));
    EXPECT_EQ(0, Bot()->stance);
}

} // namespace
