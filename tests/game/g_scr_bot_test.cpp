// Bot control methods as native calls of the server's scripts: slot 0 is a bot, slot 1 a human.
#include "game/g_bot_test_support.h"

#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "game/g_bot_goals.h"
#include "game/g_scr_bot.h"

namespace {

// Adds a named human beside the bot of the base fixture. The tests call the native methods
// directly with an entity reference, and Call supplies the script arguments and returns the raised
// error and the result.
class ScrBotTest : public BotGameTest {
protected:
    // The first number of a reference is the entity's, which for a player is also its client slot.
    static constexpr scr_entref_t kBot = {0, 0, 0};
    static constexpr scr_entref_t kHuman = {1, 0, 0};
    void SetUp() override
    {
        BotGameTest::SetUp();
        // The refusal quotes the player's name, so the human needs a known one. The base set-up
        // runs first because it prepares the client slots.
        I_strlcpy(svs.clients[1].name, "Hugo", sizeof(svs.clients[1].name));
    }
};

// Each row passes plausible arguments, so that the error comes from the player not being a bot
// rather than from a bad argument.
TEST_F(ScrBotTest, EveryMethodRefusesAHumanWithItsRoutineName)
{
    struct Row {
        void (*method)(scr_entref_t);
        // The name in the error text, which is not always the method's own: PlayerCmd_PressMelee
        // reports "Melee", PlayerCmd_GetThreats "FindThreats" and
        // PlayerCmd_BotClassSetWeaponOption "BotClassAddItem".
        const char *routine;
        std::vector<VariableValue> args;
    };
    const vec3_t point = {1.0f, 2.0f, 3.0f};
    const std::vector<Row> rows = {
        {PlayerCmd_AddGoal, "AddGoal", {Vec(SCRIPTINSTANCE_SERVER, point[0], point[1], point[2]), Float(8.0f), Int(1), Str("g")}},
        {PlayerCmd_CancelGoal, "CancelGoal", {Str("g")}},
        {PlayerCmd_AtGoal, "AtGoal", {}},
        {PlayerCmd_HasGoal, "HasGoal", {Str("g")}},
        {PlayerCmd_GetGoal, "GetGoal", {Str("g")}},
        {PlayerCmd_PressUseButton, "PressUseButton", {Float(1.0f)}},
        {PlayerCmd_PressAttackButton, "PressAttackButton", {}},
        {PlayerCmd_PressDTPButton, "PressDTPButton", {}},
        {PlayerCmd_PressMelee, "Melee", {}},
        {PlayerCmd_PressAds, "AllowAds", {Int(1)}},
        {PlayerCmd_AllowAttack, "AllowAttack", {Int(1)}},
        {PlayerCmd_ThrowGrenade, "ThrowGrenade", {Str("frag_mp"), Vec(SCRIPTINSTANCE_SERVER, point[0], point[1], point[2])}},
        {PlayerCmd_LookAt, "LookAt", {Vec(SCRIPTINSTANCE_SERVER, point[0], point[1], point[2])}},
        {PlayerCmd_ClearLookAt, "ClearLookAt", {}},
        {PlayerCmd_GetLookaheadDist, "GetLookaheadDist", {}},
        {PlayerCmd_GetLookaheadDir, "GetLookaheadDir", {}},
        {PlayerCmd_GetThreats, "FindThreats", {Float(0.5f)}},
        {PlayerCmd_PredictPosition, "PredictPosition", {Int(100)}},
        {PlayerCmd_BotSightTracePassed, "BotSightTracePassed", {}},
        {PlayerCmd_BotSetFailsafeNode, "BotSetFailsafeNode", {}},
        {PlayerCmd_BotLeaveGame, "BotLeaveGame", {}},
        {PlayerCmd_BotSetDefaultClass, "BotSetDefaultClass", {Int(0), Str("class_smg")}},
        {PlayerCmd_BotClassAddItem, "BotClassAddItem", {Int(0), Str("mp7")}},
        {PlayerCmd_BotClassAddAttachment, "BotClassAddAttachment", {Int(0), Str("mp7"), Str("acog"), Str("primaryattachment1")}},
        {PlayerCmd_BotClassSetWeaponOption, "BotClassAddItem", {Int(0), Int(0), Str("camo"), Int(3)}},
    };
    for (const Row &row : rows) {
        const auto method = row.method;
        // The whole text is compared, so a change to a routine name or to the wording shows up
        // with the row it belongs to.
        EXPECT_EQ(std::string("Illegal call to ") + row.routine + "(). Player 'Hugo' is not a bot.",
                  Call(row.args, [&] { method(kHuman); }).error);
    }
    // BotLeaveGame was among the calls; the human must still be connected, which shows that the
    // refusal comes before the method acts.
    EXPECT_EQ(CS_ACTIVE, svs.clients[1].header.state);
}

// The button methods do not press anything at once: they leave flags or an end time on the bot,
// and this test reads them there.
TEST_F(ScrBotTest, ButtonRequestsSetTheirFlagsAndAnUnknownAttackRequestDoesNothing)
{
    Bot()->flags = 0;
    // 3 is no known attack request. It raises no error and leaves the flags at 0.
    EXPECT_EQ("", Call({Int(3)}, [] { PlayerCmd_PressAttackButton(kBot); }).error);
    EXPECT_EQ(0, Bot()->flags);
    // Without an argument the request is a single shot; 1 and 2 below ask for the two grenade
    // throws.
    Call({}, [] { PlayerCmd_PressAttackButton(kBot); });
    EXPECT_EQ(BOT_FLAG_FIRE_ONCE, Bot()->flags);
    Call({Int(1)}, [] { PlayerCmd_PressAttackButton(kBot); });
    Call({Int(2)}, [] { PlayerCmd_PressAttackButton(kBot); });
    // Requests add up: the single shot is still set after the two throws were asked for.
    EXPECT_EQ(BOT_FLAG_FIRE_ONCE | BOT_FLAG_THROW_FRAG | BOT_FLAG_THROW_SPECIAL, Bot()->flags);
    Bot()->flags = 0;
    // Any value but 0 turns the flag on, so 7 works like 1; the 0 further down clears it again.
    Call({Int(7)}, [] { PlayerCmd_PressAds(kBot); });
    Call({Int(1)}, [] { PlayerCmd_AllowAttack(kBot); });
    Call({}, [] { PlayerCmd_PressMelee(kBot); });
    Call({}, [] { PlayerCmd_PressDTPButton(kBot); });
    EXPECT_EQ(BOT_FLAG_ADS | BOT_FLAG_ALLOW_ATTACK | BOT_FLAG_MELEE | BOT_FLAG_JUMP, Bot()->flags);
    Call({Int(0)}, [] { PlayerCmd_PressAds(kBot); });
    EXPECT_EQ(0, Bot()->flags & BOT_FLAG_ADS);
    Call({Float(1.5f)}, [] { PlayerCmd_PressUseButton(kBot); });
    // Seconds become milliseconds counted from the level's time: 1.5 gives 1500.
    EXPECT_EQ(level.time + 1500, Bot()->useUntilTime);
    const vec3_t point = {10.0f, 20.0f, 30.0f};
    Call({Vec(SCRIPTINSTANCE_SERVER, point[0], point[1], point[2])}, [] { PlayerCmd_LookAt(kBot); });
    EXPECT_TRUE(Bot()->flags & BOT_FLAG_LOOK_AT);
    EXPECT_EQ(20.0f, Bot()->lookAt[1]);
    // Clearing takes the flag away, and the flag is what says whether the bot has a point to look
    // at.
    Call({}, [] { PlayerCmd_ClearLookAt(kBot); });
    EXPECT_FALSE(Bot()->flags & BOT_FLAG_LOOK_AT);
}

// Follows one goal through its life: refused, added, read back, cancelled and gone.
TEST_F(ScrBotTest, GoalsAreStoredAndReadByNameAndAPriorityOutsideOneToFourIsRefused)
{
    // A script's goal names are its own constant strings: the test holds this one.
    const unsigned int name = SL_GetString("g", 0);
    const vec3_t point = {64.0f, 0.0f, 0.0f};
    // 0 and 5 are the nearest values on either side of the allowed range of 1 to 4.
    for (int priority : {0, 5})
        EXPECT_NE("", Call({Vec(SCRIPTINSTANCE_SERVER, point[0], point[1], point[2]), Float(16.0f), Int(priority), Str("g")}, [] { PlayerCmd_AddGoal(kBot); }).error)
            << priority;
    // A refused goal must not have been stored under its name either.
    EXPECT_EQ(0, Call({Str("g")}, [] { PlayerCmd_HasGoal(kBot); }).value.u.intValue);
    const Returned added = Call({Vec(SCRIPTINSTANCE_SERVER, point[0], point[1], point[2]), Float(16.0f), Int(2), Str("g")}, [] { PlayerCmd_AddGoal(kBot); });
    EXPECT_EQ("", added.error);
    EXPECT_EQ(1, added.value.u.intValue);
    EXPECT_EQ(1, Call({Str("g")}, [] { PlayerCmd_HasGoal(kBot); }).value.u.intValue);
    // The script receives a vector, while the position itself is checked in the bot's first goal
    // slot, where the only goal went.
    const Returned got = Call({Str("g")}, [] { PlayerCmd_GetGoal(kBot); });
    ASSERT_EQ(VAR_VECTOR, got.value.type);
    EXPECT_EQ(64.0f, Bot()->goals[0].pos[0]);
    Call({Str("g")}, [] { PlayerCmd_CancelGoal(kBot); });
    EXPECT_EQ(0, Call({Str("g")}, [] { PlayerCmd_HasGoal(kBot); }).value.u.intValue);
    // A name without a goal gives undefined and not an error, so a script can ask without checking
    // first.
    EXPECT_EQ(VAR_UNDEFINED, Call({Str("g")}, [] { PlayerCmd_GetGoal(kBot); }).value.type);
    // Without a path the lookahead is 0 and has no direction.
    EXPECT_EQ(0.0f, Call({}, [] { PlayerCmd_GetLookaheadDist(kBot); }).value.u.floatValue);
    EXPECT_EQ(VAR_UNDEFINED, Call({}, [] { PlayerCmd_GetLookaheadDir(kBot); }).value.type);
    // Released only after the last call that passes the name.
    SL_RemoveRefToString(name);
}

TEST_F(ScrBotTest, ClassMethodsRefuseAnUnknownDefaultClassAndASlotOutsideTheFifteen)
{
    EXPECT_EQ("BotSetDefaultClass(): unknown class name class_none",
              Call({Int(0), Str("class_none")}, [] { PlayerCmd_BotSetDefaultClass(kBot); }).error);
    // The class slots run from 0 to 14, so -1 and 15 are the first values outside at each end.
    for (int classIndex : {-1, 15})
        EXPECT_NE("", Call({Int(classIndex), Int(0), Str("camo"), Int(3)}, [] { PlayerCmd_BotClassSetWeaponOption(kBot); })
                          .error)
            << classIndex;
    // The same call with slot 2 passes, so the refusals above were due to the slot number.
    EXPECT_EQ("", Call({Int(2), Int(0), Str("lens"), Int(3)}, [] { PlayerCmd_BotClassSetWeaponOption(kBot); }).error);
}

} // namespace
