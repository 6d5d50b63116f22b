// The bots' think: what a bot presses for its requests, its use and fire timing, the dive to
// prone, the debug yaw, the reset of a dead bot, the name pools and the saved records.
#include "game/g_bot_test_support.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "game/actor_navigation.h"
#include "game/g_bot_goals.h"
#include "game/g_bot_nav.h"
#include "game/g_scr_const.h"
#include "game/pathnode.h"
#include "live/live_friends.h"
#include "live/live_session.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "universal/memfile.h"

namespace {

class BotThinkTest : public BotGameTest {};

constexpr uint32_t kUse = BOT_BUTTON_USE;

// The hold lasts 100 ms and the frames come at 0, 50 and 100 ms, so the third think falls exactly
// on useUntilTime and must still press use.
TEST_F(BotThinkTest, AHeldUsePressesOnlyUseUntilItsTimeAlsoOnTheLastFrame)
{
    GiveFireType("bot_auto", "Full Auto");
    Bot()->useUntilTime = level.time + 100;
    // Attack, aim and stance are all requested to show that the hold keeps them back. The checks
    // compare the whole button words, so one extra bit fails them.
    Bot()->flags |= BOT_FLAG_ALLOW_ATTACK | BOT_FLAG_ADS;
    Bot()->stance = 1;
    for (int frame = 0; frame < 3; ++frame) {
        const user_cmd_t cmd = Think();
        EXPECT_EQ(kUse, cmd.buttons[0]) << frame;
        EXPECT_EQ(0u, cmd.buttons[1]) << frame;
        level.time += 50;
    }
    // The think at the end time clears the hold. The next one presses attack, so the request
    // outlived the hold.
    EXPECT_EQ(0, Bot()->useUntilTime);
    const user_cmd_t after = Think();
    EXPECT_FALSE(after.buttons[0] & kUse);
    EXPECT_TRUE(after.buttons[0] & BUTTON_ATTACK);
}

TEST_F(BotThinkTest, ADeadBotPressesItsPendingUseOnceThenStaysReset)
{
    const vec3_t point = {100.0f, 0.0f, 0.0f};
    ASSERT_TRUE(Bot_SetGoal(Bot(), point, nullptr, 16.0f, 1, 0));
    // The hold would run for another 5000 ms, but death cuts it to the single press of the next
    // think, which also drops the goal.
    Bot()->useUntilTime = level.time + 5000;
    BotEnt()->health = 0;
    EXPECT_EQ(kUse, Think().buttons[0]);
    EXPECT_EQ(0, Bot()->useUntilTime);
    EXPECT_EQ(nullptr, Bot_GetActiveGoal(Bot()));
    // A request made after death is wiped by the next think, so the reset is repeated while the
    // bot stays dead. The record keeps its entity pointer through it.
    Bot()->flags = BOT_FLAG_ALLOW_ATTACK;
    const user_cmd_t next = Think();
    EXPECT_EQ(0u, next.buttons[0]);
    EXPECT_EQ(0, Bot()->flags);
    EXPECT_EQ(BotEnt(), Bot()->ent);
}

// Records the time of each frame that presses attack over 40 frames of 50 ms, which is 2 s for
// each fire type.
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
        // Clears the wait left by the previous case, which would otherwise delay this one's first
        // shot.
        Bot()->nextFireTime = 0;
        std::vector<int> shots;
        for (int frame = 0; frame < 40; ++frame) {
            if (Think().buttons[0] & BUTTON_ATTACK)
                shots.push_back(level.time);
            level.time += 50;
        }
        if (c.automatic) {
            // An automatic weapon holds the trigger, so every one of the 40 frames must press
            // attack.
            EXPECT_EQ(40u, shots.size()) << c.fireType;
            continue;
        }
        // Even the longest wait, 599 ms, is served at the frame 600 ms later, so pulls at 0, 600,
        // 1200 and 1800 ms fit in the run and there are gaps to measure.
        ASSERT_GE(shots.size(), 2u) << c.fireType;
        for (size_t i = 1; i < shots.size(); ++i) {
            // The gap is the wait rounded up to a frame: a wait of 401 ms fires 450 ms after the
            // last pull.
            EXPECT_GE(shots[i] - shots[i - 1], 400) << c.fireType;
            EXPECT_LT(shots[i] - shots[i - 1], 650) << c.fireType; // the next 50 ms frame after 400-599
        }
        // The stored time shows the wait itself, before any rounding to frames, hence the tighter
        // upper bound of 600.
        const int wait = Bot()->nextFireTime - shots.back();
        EXPECT_GE(wait, 400);
        EXPECT_LT(wait, 600);
    }
}

// The same jump request is made twice, with and without the sprint flag. Stance 1 is set so that
// the crouch button shows whether the stance was applied.
TEST_F(BotThinkTest, AJumpWhileSprintingIsADiveToProneAndSkipsTheStance)
{
    Bot()->stance = 1;
    Bot()->flags = BOT_FLAG_JUMP;
    BotPs().pm_flags |= PMF_SPRINTING;
    const user_cmd_t dive = Think();
    EXPECT_TRUE(dive.buttons[1] & BOT_BUTTON2_DIVE_TO_PRONE);
    EXPECT_TRUE(dive.buttons[0] & BUTTON_PRONE);
    EXPECT_FALSE(dive.buttons[0] & (BUTTON_CROUCH | BOT_BUTTON_JUMP));
    // The dive uses up the request, which is why the flag is set again for the plain jump below.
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
    // Already in the command's 16-bit units. With movement off it comes back unchanged, and the 90
    // degree delta is not taken from it.
    BotClient()->lastUsercmd.angles[1] = 1234;
    BotPs().delta_angles[1] = 90.0f;
    EXPECT_EQ(1234, Think().angles[1]);
    // Yaw 0 less the delta of 90 is -90, which wraps to 270 degrees: 270 * 65536 / 360 = 49152.
    Dvar_SetInt(bot_ForceYaw, 0);
    // (0 - 90) degrees in 16-bit units.
    EXPECT_EQ(49152, Think().angles[1]);
    // -1 forces no yaw. Both settings are put back so that they do not carry over into later
    // thinks.
    Dvar_SetInt(bot_ForceYaw, -1);
    Dvar_SetBool(bot_AllowMovement, true);
}

TEST_F(BotThinkTest, AMeleeRequestDuringARaiseIsDroppedAndGrenadesObeyTheSwitch)
{
    // A raise in progress blocks the melee, and the switch below blocks the grenade.
    BotPs().weaponstate = WEAPON_RAISING;
    Bot()->flags = BOT_FLAG_MELEE | BOT_FLAG_THROW_FRAG;
    Dvar_SetBool(bot_AllowGrenades, false);
    const user_cmd_t cmd = Think();
    Dvar_SetBool(bot_AllowGrenades, true);
    EXPECT_FALSE(cmd.buttons[0] & (BUTTON_MELEE | BOT_BUTTON_FRAG));
    // Both requests are gone although neither button was pressed, so they cannot go off late once
    // the raise ends or grenades are allowed.
    EXPECT_EQ(0, Bot()->flags & (BOT_FLAG_MELEE | BOT_FLAG_THROW_FRAG));
}

TEST_F(BotThinkTest, NamePoolsCycleAndAPlayerTakingABotsNameRenamesTheBot)
{
    // The first name comes back on the 57th call after 55 different ones, so the names repeat with
    // a period of 56.
    const char *first = Bot_NextName();
    for (int i = 0; i < 55; ++i)
        EXPECT_STRNE(first, Bot_NextName());
    EXPECT_STREQ(first, Bot_NextName());
    // The bot's name and the one looked for differ in case only, and the lookup must still match
    // them.
    std::strcpy(BotClient()->name, "Abbott");
    EXPECT_EQ(BotClient(), Bot_FindByName("ABBOTT"));
    EXPECT_EQ(nullptr, Bot_FindByName("Nobody"));
}

// Three friends are set up so that just one can be drawn: the first is ruled out by presence, the
// second by being in the session.
TEST_F(BotThinkTest, AFriendsNameIsDrawnOnlyOnlineAndNeverFromAFriendWhoIsAwayOrAlreadyInTheSession)
{
    LiveFriendsList *list = LiveFriends_GetList(0);
    ASSERT_NE(nullptr, list);
    // The list and the session user are shared state, so whole copies are kept and written back at
    // the end.
    const LiveFriendsList saved = *list;
    *list = {};
    list->count = 3;
    const char *names[] = {"Away", "Joined", "Free"};
    for (int i = 0; i < 3; ++i) {
        list->xuids[i] = 0x1100 + static_cast<uint64_t>(i);
        std::strcpy(list->names[i], names[i]);
    }
    list->presenceFlags[0] = 0x10;
    // The second friend plays on this server already.
    const SessionUser savedUser = g_serverSession.users[5];
    g_serverSession.users[5].registered = true;
    // The session match goes by xuid, so this slot needs only the friend's id and the registered
    // mark.
    g_serverSession.users[5].xuid = list->xuids[1];
    // The longest name here, "Joined", needs seven bytes with its terminator.
    char name[8] = "";
    EXPECT_FALSE(Bot_PickFriendName(0, name, sizeof(name))) << "offline";
    Com_SessionMode_SetOnlineGame(true);
    // A single draw could land on "Free" by luck; ten in a row make a missing filter show up.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(Bot_PickFriendName(0, name, sizeof(name)));
        EXPECT_STREQ("Free", name);
    }
    // Now the last eligible friend is ruled out too, and the pick must give up instead of looping
    // on.
    list->presenceFlags[2] = 0x20;
    EXPECT_FALSE(Bot_PickFriendName(0, name, sizeof(name))) << "eighteen picks, none free";
    list->count = 0;
    EXPECT_FALSE(Bot_PickFriendName(0, name, sizeof(name))) << "no friends";
    Com_SessionMode_SetOnlineGame(false);
    g_serverSession.users[5] = savedUser;
    *list = saved;
}

// A history state's bot section holding slot 0's name ("Saved") and record; its size.
int WriteSavedState(const bot_t &saved, std::vector<uint8_t> *storage)
{
    // Room for the record and the name, with slack for what the memory file adds around them.
    storage->assign(sizeof(bot_t) + 64 + 4096, 0);
    char name[BOT_NAME_SIZE] = "Saved";
    MemoryFile file;
    MemFile_InitForWriting(&file, static_cast<int>(storage->size()), storage->data(), false, false);
    MemFile_StartSegment(&file, 0);
    // The whole name array is written, padding included, and it goes before the record, because
    // the load takes them in that order.
    MemFile_WriteData(&file, sizeof(name), name);
    MemFile_WriteData(&file, sizeof(saved), &saved);
    // Segment -1 closes the open one, so bytesUsed is read only after that.
    MemFile_StartSegment(&file, -1);
    return file.bytesUsed;
}

bool LoadSavedState(const bot_t &saved)
{
    // The memory file reads straight from this buffer, which therefore has to live until the load
    // returns.
    std::vector<uint8_t> storage;
    const int size = WriteSavedState(saved, &storage);
    MemoryFile file;
    MemFile_InitForReading(&file, size, storage.data(), false);
    return Bot_LoadState(&file);
}

// Loads one state whole and then cut short, the second time with the overflow error on and with it
// off.
TEST_F(BotThinkTest, ASavedStateRestoresNamesAndRecordsAndRefusesAShortOne)
{
    std::vector<uint8_t> storage;
    bot_t saved = {};
    saved.stance = 2;
    saved.useUntilTime = 777;
    saved.path.wPathLen = 40; // more points than a path holds
    // Also out of range. Only the path and this goal are dropped; the stance and use time of the
    // same record are kept.
    saved.goals[0].priority = 9;
    const int full = WriteSavedState(saved, &storage);
    MemoryFile file;
    MemFile_InitForReading(&file, full, storage.data(), false);
    ASSERT_TRUE(Bot_LoadState(&file));
    EXPECT_STREQ("Saved", BotClient()->name);
    EXPECT_EQ(2, Bot()->stance);
    EXPECT_EQ(777, Bot()->useUntilTime);
    // The saved record has a null entity, so the load has to set the pointer to the live one.
    EXPECT_EQ(BotEnt(), Bot()->ent);
    EXPECT_EQ(0, Bot()->path.wPathLen);
    EXPECT_EQ(0, Bot()->goals[0].priority);
    // A state that ends inside a record is refused before the record is taken.
    Bot()->stance = 1;
    // Eight bytes less than the full state ends the data inside the record, after the name. The
    // read raises the error before the record is replaced, so stance 1 survives.
    MemFile_InitForReading(&file, full - 8, storage.data(), false);
    EXPECT_EQ("Trying to read corrupted file", DropErrorOf([&] { Bot_LoadState(&file); }));
    EXPECT_EQ(1, Bot()->stance);
    file.errorOnOverflow = false;
    MemFile_InitForReading(&file, full - 8, storage.data(), false);
    // With the error off the short read makes the load return false, and the bot is left with a
    // reset record: its stance is 0, no longer 1.
    file.errorOnOverflow = false;
    EXPECT_FALSE(Bot_LoadState(&file));
    EXPECT_EQ(0, Bot()->stance);
}

TEST_F(BotThinkTest, ASavedRecordsNonFiniteAndFarValuesAreResetSoItsThinksRun)
{
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    bot_t saved = {};
    saved.flags = BOT_FLAG_LOOK_AT | BOT_FLAG_ALLOW_ATTACK;
    // The eight aim values mix NaN, both infinities and 1e30, which is finite but too far out; all
    // of them must come back as 0.
    saved.aim = {kNan, kInf, kNan, -kInf, 1e30f, kNan, kNan, kInf};
    Vec3Set(saved.lookAt, kNan, 10.0f, 0.0f);
    // Values are judged one component at a time: the sound 2 in the middle stays while its
    // neighbours become 0.
    Vec3Set(saved.kickAngles, kNan, 2.0f, kInf);
    Vec3Set(saved.kickVelocity, kInf, 0.0f, 5.0f);
    Vec3Set(saved.grenadeTarget, kNan, kNan, kNan);
    // A bad coordinate or radius is zeroed but does not cost the goal: x stays 50.
    Vec3Set(saved.goals[0].pos, 50.0f, kNan, 0.0f);
    saved.goals[0].radius = kNan;
    saved.goals[0].priority = 1;
    ASSERT_TRUE(LoadSavedState(saved));
    const bot_aim_t &aim = Bot()->aim;
    for (const float v : {aim.targetPitch, aim.targetYaw, aim.smoothedPitch, aim.smoothedYaw, aim.viewPitch,
                          aim.viewYaw, aim.yawRate, aim.pitchRate})
        EXPECT_EQ(0.0f, v);
    EXPECT_EQ(0.0f, Bot()->lookAt[0]);
    EXPECT_EQ(10.0f, Bot()->lookAt[1]);
    EXPECT_EQ(0.0f, Bot()->kickAngles[0]);
    EXPECT_EQ(2.0f, Bot()->kickAngles[1]);
    EXPECT_EQ(0.0f, Bot()->kickAngles[2]);
    EXPECT_EQ(0.0f, Bot()->kickVelocity[0]);
    EXPECT_EQ(0.0f, Bot()->grenadeTarget[0]);
    EXPECT_EQ(50.0f, Bot()->goals[0].pos[0]);
    EXPECT_EQ(0.0f, Bot()->goals[0].pos[1]);
    EXPECT_EQ(0.0f, Bot()->goals[0].radius);
    // Running the think shows that no bad value is left to spread into the view angles.
    for (int frame = 0; frame < 3; ++frame) {
        Think();
        level.time += 50;
    }
    EXPECT_TRUE(std::isfinite(Bot()->aim.viewYaw));
}

TEST_F(BotThinkTest, ASavedRecordKeepsOnlyRegisteredWeaponsLiveGoalNamesAndKnownRequests)
{
    const Weapon held = GiveFireType("bot_saved", "Full Auto");
    // A handle the list no longer holds: the name of a goal a script gave before the save.
    const unsigned int gone = SL_GetString("saved_goal_gone", 0);
    // This gives back the only reference, so the handle goes dead; the assert makes sure that
    // nothing else keeps it alive.
    SL_RemoveRefToString(gone);
    ASSERT_FALSE(SL_IsLiveString(gone));
    bot_t saved = {};
    // The three goals differ in their name: a live string, a dead handle and none at all. Only the
    // dead one loses its goal, seen by its priority falling to 0.
    saved.goals[0] = {{10.0f, 0.0f, 0.0f}, nullptr, 16.0f, 0, static_cast<uint16_t>(scr_const.goal), 2};
    saved.goals[1] = {{20.0f, 0.0f, 0.0f}, nullptr, 16.0f, 0, static_cast<uint16_t>(gone), 4};
    saved.goals[2] = {{30.0f, 0.0f, 0.0f}, nullptr, 16.0f, 0, 0, 1};
    // No weapon is registered at index 250, so this one is cleared, while the registered rifle
    // below is kept.
    saved.grenadeWeapon = BG_MakeWeapon(250);
    saved.wantedWeapon = held;
    // Sets all sixteen bits; only the nine known requests may remain. Stance 7 is likewise unknown
    // and becomes 0.
    saved.flags = 0xffff;
    saved.stance = 7;
    ASSERT_TRUE(LoadSavedState(saved));
    EXPECT_EQ(2, Bot()->goals[0].priority);
    EXPECT_EQ(0, Bot()->goals[1].priority);
    EXPECT_EQ(1, Bot()->goals[2].priority);
    EXPECT_EQ(0u, Bot()->grenadeWeapon.weaponData);
    EXPECT_EQ(held.weaponData, Bot()->wantedWeapon.weaponData);
    EXPECT_EQ(BOT_FLAG_ADS | BOT_FLAG_ALLOW_ATTACK | BOT_FLAG_MELEE | BOT_FLAG_NEGOTIATION_JUMP | BOT_FLAG_LOOK_AT |
                  BOT_FLAG_FIRE_ONCE | BOT_FLAG_THROW_FRAG | BOT_FLAG_THROW_SPECIAL | BOT_FLAG_JUMP,
              Bot()->flags);
    EXPECT_EQ(0, Bot()->stance);
    Think();
}

class BotLoadPathTest : public BotPathGameTest {
protected:
    // Counts team 1's claims on a node, given by its index in the graph.
    int Claims(int node) { return Bot_GetNodeClaimCount(Path_ConvertIndexToNode(node), 1); }
};

TEST_F(BotLoadPathTest, ASoundSavedPathIsKeptWithItsClaimsAndABrokenOneIsDropped)
{
    ASSERT_GE(static_cast<int>(g_pathData.nodeCount), kPathNodes);
    // The claims are not part of the record: the load makes them anew for the nodes on the path,
    // here nodes 0 and 2 among others.
    ASSERT_TRUE(LoadSavedState(SavedPathRecord()));
    EXPECT_EQ(3, Bot()->path.wPathLen);
    EXPECT_EQ(1, Claims(0));
    EXPECT_EQ(1, Claims(2));
    Think();
    // The reset releases the path's claims, so the cases below start from zero.
    Bot_ClientReset(0);
    EXPECT_EQ(0, Claims(0));
    // A constexpr value can be read in a lambda without a capture, and only lambdas without
    // captures convert to the function pointer in Case.
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *name;
        void (*breakPath)(path_t *);
    };
    // Each entry breaks one rule of an otherwise sound record, so a failure names the check that
    // let it through.
    const Case cases[] = {
        {"lookahead amount NaN", [](path_t *p) { p->fLookaheadAmount = kNan; }},
        {"no lookahead amount", [](path_t *p) { p->fLookaheadAmount = 0.0f; }},
        {"point NaN", [](path_t *p) { p->pts[1].vOrigPoint[1] = kNan; }},
        {"far point", [](path_t *p) { p->pts[0].vOrigPoint[0] = 1e30f; }},
        {"segment without direction", [](path_t *p) { p->pts[0].fDir2D[0] = 0.0f; }},
        {"lookahead past the start", [](path_t *p) { p->lookaheadNextNode = 3; }},
        {"lookahead beyond its segment", [](path_t *p) { p->fLookaheadDistToNextNode = 1000.0f; }},
        {"progress beyond its segment", [](path_t *p) { p->fCurrLength = 1000.0f; }},
        {"fewer original points", [](path_t *p) { p->wOrigPathLen = 2; }},
        {"more original points than a path holds", [](path_t *p) { p->wOrigPathLen = 33; }},
        {"node beyond the graph", [](path_t *p) { p->pts[1].iNodeNum = 500; }},
        {"negotiation at no node", [](path_t *p) {
             // The two values are wrong only together: a negotiation start of 1 while point 0
             // stands at no node.
             p->wNegotiationStartNode = 1;
             p->pts[0].iNodeNum = -1;
         }},
        {"negotiation past the lookahead", [](path_t *p) { p->wNegotiationStartNode = 2; }},
        {"another entity's path", [](path_t *p) { p->owner = 5; }},
        {"lookahead node count", [](path_t *p) { p->lookaheadMinNodes = 1 << 30; }},
    };
    for (const Case &c : cases) {
        bot_t saved = SavedPathRecord();
        c.breakPath(&saved.path);
        // The load still succeeds: a broken path costs only the path and its claims, and the goal
        // stays for the bot to plan again.
        ASSERT_TRUE(LoadSavedState(saved)) << c.name;
        EXPECT_EQ(0, Bot()->path.wPathLen) << c.name;
        EXPECT_EQ(0, Claims(0)) << c.name;
        EXPECT_EQ(1, Bot()->goals[0].priority) << c.name;
        Think();
        // Clears the record after its think, so that nothing it claimed is counted in the next
        // case.
        Bot_ClientReset(0);
    }
}

TEST_F(BotLoadPathTest, ASavedPathWhoseClaimsWouldOverflowANodesCounterIsDropped)
{
    // Fills node 2 to one below the limit, as if other bots had claimed it.
    for (int i = 0; i < NODE_CLAIM_MAX - 1; ++i)
        Bot_ClaimNode(Path_ConvertIndexToNode(2), 1);
    // Two claims more on node 2 than its counter holds: the path goes, the other claims stay.
    bot_t saved = SavedPathRecord();
    // The sound path already has one point on node 2, so moving point 1 there makes it need two
    // claims: NODE_CLAIM_MAX - 1 + 2 is one too many.
    saved.path.pts[1].iNodeNum = 2;
    ASSERT_TRUE(LoadSavedState(saved));
    EXPECT_EQ(0, Bot()->path.wPathLen);
    EXPECT_EQ(NODE_CLAIM_MAX - 1, Claims(2));
    // With room for both the path is kept.
    Bot_UnclaimNode(Path_ConvertIndexToNode(2), 1);
    // One claim fewer leaves room for exactly two: NODE_CLAIM_MAX - 2 + 2 reaches the limit
    // without passing it.
    ASSERT_TRUE(LoadSavedState(saved));
    EXPECT_EQ(3, Bot()->path.wPathLen);
    EXPECT_EQ(NODE_CLAIM_MAX, Claims(2));
    Bot_ClientReset(0);
    // The reset gave back the path's two claims; the loop returns the rest, so the shared node
    // ends at 0.
    for (int i = 0; i < NODE_CLAIM_MAX - 2; ++i)
        Bot_UnclaimNode(Path_ConvertIndexToNode(2), 1);
    EXPECT_EQ(0, Claims(2));
}

} // namespace
