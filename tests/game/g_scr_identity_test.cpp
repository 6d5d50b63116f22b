// Player identity and query methods as native calls of the server's scripts: slot 0 is a bot on
// team 1, slot 1 a human on team 2; more players join through the fixture.
#include "game/g_bot_test_support.h"

#include <vector>

#include "client/cl_keys.h"
#include "clientscript/scr_variable.h"
#include "game/g_scr_identity.h"
#include "game/g_utils.h"
#include "qcommon/dvar_table.h"

namespace {

class ScrIdentityTest : public BotGameTest {
protected:
    static constexpr scr_entref_t kHuman = {1, 0, 0};

    void SetUp() override
    {
        BotGameTest::SetUp();
        // As the engine's start-up leaves them: the key names getenterbutton reads.
        Key_Init();
        Connect(0);
        Connect(1);
    }
    // What the connection of a slot leaves in its game client.
    static void Connect(int num)
    {
        g_clients[num].sess.connected = CON_CONNECTED;
        g_clients[num].sess.cs.clientIndex = num;
    }
    game_entity_t *Join(int num, int team)
    {
        game_entity_t *ent = AddPlayer(num, false, team, 0.0f, 0.0f);
        Connect(num);
        return ent;
    }
    // An entity argument, with the reference the argument holds.
    static VariableValue EntityArg(int num)
    {
        const unsigned int id = GetEntityId(SCRIPTINSTANCE_SERVER, num, 0, 0);
        Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, id);
        return Pointer(id);
    }

    // The entity numbers of the array a method returns, in order.
    static std::vector<int> EntNums(void (*method)(scr_entref_t), const std::vector<VariableValue> &args)
    {
        std::vector<int> nums;
        const VariableValue *base = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
        const std::string error = AsNative(args, [&] {
            method(kHuman);
            const VariableValue *top = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
            const unsigned int array = top->u.pointerValue;
            const int size = static_cast<int>(GetArraySize(SCRIPTINSTANCE_SERVER, array));
            for (int i = 0; i < size; ++i) {
                const unsigned int id = FindArrayVariable(SCRIPTINSTANCE_SERVER, array, i);
                nums.push_back(Scr_GetEntityNum(SCRIPTINSTANCE_SERVER, GetVariableValueAddress(SCRIPTINSTANCE_SERVER, id)->pointerValue));
            }
            Returned dropped;
            TakeReturned(base, &dropped);
        });
        EXPECT_EQ("", error);
        return nums;
    }
};

TEST_F(ScrIdentityTest, TheXuidPrintsInLowerCaseHexAndASecondArgumentIsAUsageError)
{
    svs.clients[1].xuid = 0;
    EXPECT_EQ("0", Call({}, [] { PlayerCmd_GetXuid(kHuman); }).text);
    svs.clients[1].xuid = 0x0110000100ABCDEFull;
    EXPECT_EQ("110000100abcdef", Call({Int(7)}, [] { PlayerCmd_GetXuid(kHuman); }).text);
    EXPECT_EQ("USAGE: self getXuid()\n", Call({Int(1), Int(2)}, [] { PlayerCmd_GetXuid(kHuman); }).error);
    svs.clients[1].guid = 1234;
    EXPECT_EQ(1234, Call({}, [] { PlayerCmd_GetGuid(kHuman); }).value.u.intValue);
    EXPECT_EQ(0, Call({}, [] { PlayerCmd_IsHost(kHuman); }).value.u.intValue);
    // The first active slot is the bot's.
    EXPECT_EQ(0, Call({}, [] { PlayerCmd_IsHostForBots(kHuman); }).value.u.intValue);
    EXPECT_EQ(1, Call({}, [] { PlayerCmd_IsHostForBots({0, 0, 0}); }).value.u.intValue);
}

TEST_F(ScrIdentityTest, SameMachineWantsAPlayerAndNoDedicatedConnectionIsSplitscreen)
{
    game_entity_t *mover = G_Spawn();
    for (const VariableValue &arg : {Int(3), EntityArg(mover->s.number)})
        EXPECT_EQ("IsPlayerOnSameMachine: Player must be passed in.",
                  Call({arg}, [] { PlayerCmd_IsPlayerOnSameMachine(kHuman); }).error);
    const Returned same = Call({EntityArg(0)}, [] { PlayerCmd_IsPlayerOnSameMachine(kHuman); });
    EXPECT_EQ("", same.error);
    EXPECT_EQ(0, same.value.u.intValue);
    EXPECT_EQ(0, Call({}, [] { PlayerCmd_IsSplitscreen(kHuman); }).value.u.intValue);
    G_FreeEntity(mover);
}

TEST_F(ScrIdentityTest, FriendsAndEnemiesByTeamAliveOnlyAndWithoutSpectators)
{
    Join(2, 2);
    Join(3, 2)->client->ps.pm_type = 10;
    Join(4, 9);
    Join(5, 3);
    // Still connecting: never listed.
    AddPlayer(6, false, 2, 0.0f, 0.0f);
    EXPECT_EQ((std::vector<int>{2, 3}), EntNums(PlayerCmd_GetFriendlies, {}));
    EXPECT_EQ((std::vector<int>{2}), EntNums(PlayerCmd_GetFriendlies, {Int(1)}));
    EXPECT_EQ((std::vector<int>{0, 5}), EntNums(PlayerCmd_GetEnemies, {}));
    // Without a team every other connected player but the spectators is an enemy, and no one a friend.
    g_clients[1].sess.cs.team = 0;
    EXPECT_EQ((std::vector<int>{0, 2, 3, 5}), EntNums(PlayerCmd_GetEnemies, {}));
    EXPECT_EQ((std::vector<int>{}), EntNums(PlayerCmd_GetFriendlies, {}));
    g_clients[1].sess.cs.team = 9;
    EXPECT_EQ((std::vector<int>{}), EntNums(PlayerCmd_GetEnemies, {}));
}

TEST_F(ScrIdentityTest, TalkingPingsButtonsAndTheGamepad)
{
    const int duration = Dvar_GetInt(g_voiceChatTalkingDuration);
    g_clients[1].lastTalkTime = level.time;
    EXPECT_EQ(1, Call({}, [] { PlayerCmd_IsTalking(kHuman); }).value.u.intValue);
    g_clients[1].lastTalkTime = level.time - duration;
    EXPECT_EQ(0, Call({}, [] { PlayerCmd_IsTalking(kHuman); }).value.u.intValue);
    g_clients[1].lastTalkTime = level.time + 1;
    EXPECT_EQ(0, Call({}, [] { PlayerCmd_IsTalking(kHuman); }).value.u.intValue);

    Call({}, [] { PlayerCmd_PingPlayer(kHuman); });
    EXPECT_TRUE(g_clients[1].ps.eFlags & (1u << 22));
    EXPECT_EQ(level.time + 3000, g_clients[1].pingEndTime);

    EXPECT_EQ("usage: buttonPressed(<button name>)", Call({Str("")}, [] { PlayerCmd_ButtonPressed(kHuman); }).error);
    EXPECT_EQ(0, Call({Str("mouse1")}, [] { PlayerCmd_ButtonPressed(kHuman); }).value.u.intValue);
    // The gamepad's first face button by its plain name, not its glyph.
    EXPECT_EQ("BUTTON_A", Call({}, [] { GScr_GetEnterButton(); }).text);

    svs.clients[1].lastUsercmd.localClientIndex = 0;
    EXPECT_EQ(1, Call({}, [] { PlayerCmd_GamepadUsedLast(kHuman); }).value.u.intValue);
    svs.clients[1].lastUsercmd.localClientIndex = 1;
    EXPECT_EQ(0, Call({}, [] { PlayerCmd_GamepadUsedLast(kHuman); }).value.u.intValue);
    // Nobody under the player's crosshair.
    EXPECT_EQ(0, Call({EntityArg(0)}, [] { PlayerCmd_IsLookingAt(kHuman); })
                     .value.u.intValue);
}

} // namespace
