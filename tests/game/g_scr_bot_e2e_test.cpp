// End to end on the server thread with the sample map, path nodes along its south and east walls
// and its level script as the game type's test: the script adds two bots with addtestclient,
// spawns them, gives one a rifle, a goal 300 units away and the attack, waits for the goal's
// notify and then has the other bot leave. The test watches the walker fire on its way and the
// match go on without the one that left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/combat_game_scripts.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/game_test_weapons.h"
#include "support/path_test_map.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"

namespace {

using gsc_fixture::CallBuiltin;
using gsc_fixture::PushLevelField;
using gsc_fixture::PushVector;
constexpr char kRifle[] = "bot_script_rifle_mp";
constexpr char kGoalName[] = "walk_goal";
// The walker's path: from the south-west corner along the south wall, then up the east wall.
constexpr float kCorner = 106.0f;
// The nodes stand 8 units above the z of 0 that the spawn points and the goal use; BuildMap writes
// this height for each of them.
constexpr float kNodeZ = 8.0f;
// Neighbouring nodes are 106 - (-106) = 212 units apart, so the way round the corner is 424 units
// while the straight line to the goal is about 300.
constexpr float kLeg = 2.0f * kCorner;
// An upper bound on the frames: a script that stalls in one of its waits ends in failed checks
// instead of an endless loop.
constexpr int kMaxFrames = 400;
const float kStart[3] = {-kCorner, -kCorner, 0.0f};
const float kAside[3] = {-kCorner, kCorner, 0.0f};
const float kSouthEast[3] = {kCorner, -kCorner, 0.0f};
const float kGoal[3] = {kCorner, kCorner, 0.0f};

// RecordGoal is handed over as a plain function pointer and cannot capture, so what it needs and
// what it finds live at file scope.
std::vector<std::string> s_goalParams;
unsigned int s_goalNotify;

// Runs for each notify in the server's scripts and keeps only those whose name is s_goalNotify. It
// looks at the value on top of the script stack without popping it; a value that is no string is
// recorded as "", so the notify still counts.
void RecordGoal(unsigned int, unsigned int stringValue)
{
    if (stringValue != s_goalNotify)
        return;
    const VariableValue *top = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
    s_goalParams.push_back(top->type == VAR_STRING ? SL_ConvertToString(top->u.stringValue) : "");
}

// Stores the value on top of the script stack in a field of level. The caller pushes that value
// first, since the assignment takes it from beneath the field reference.
void AssignLevelField(GscObjWriter &w, const char *field)
{
    w.Code().Op(OP_SelectLevel);
    w.StringOperand(OP_FieldRef, field, GSC_STRING_CANONICAL);
    w.Code().Op(OP_Assign);
}

// level.<bot> <method>(<arguments already pushed>);
void CallOnBot(GscObjWriter &w, const char *bot, const char *method, int argc)
{
    // The object goes on after the arguments. The caller must already have emitted the call marker
    // and then the arguments, last one first.
    PushLevelField(w, bot);
    w.Import(GSC_IMPORT_METHOD_CALL, method, "", argc);
    // A method call leaves a result even when nobody wants it, as with addgoal; popping it keeps
    // the stack level for the next statement.
    w.Code().Op(OP_Pop);
}

void Wait(ScrAssembler &a, float seconds)
{
    a.PushFloat(seconds);
    a.Op(OP_Wait);
}

// level.<bot> = addtestclient(); level.<bot>.sessionstate = "playing";
// level.<bot> spawn(origin, (0, 0, 0)); level.<bot> setmaxhealth(100);
void AddAndSpawn(GscObjWriter &w, const char *bot, const float *origin)
{
    ScrAssembler &a = w.Code();
    a.Op(OP_PushCallMarker);
    w.Import(GSC_IMPORT_FUNCTION_CALL, "addtestclient", "", 0);
    AssignLevelField(w, bot);
    // The thread gives up control here, so the server can run on between adding the client and
    // using it as a player.
    Wait(a, 0.1f);
    // The value goes on the stack before the object whose field receives it, the same order as in
    // AssignLevelField.
    w.PushString("playing");
    PushLevelField(w, bot);
    a.Op(OP_SelectObject);
    w.StringOperand(OP_FieldRef, "sessionstate", GSC_STRING_CANONICAL);
    a.Op(OP_Assign);
    a.Op(OP_PushCallMarker);
    // Arguments are pushed from last to first: the zero angles go on before the origin, so that
    // spawn reads the origin as its first.
    a.Op(OP_PushVector);
    a.Vec3(0.0f, 0.0f, 0.0f);
    PushVector(a, origin);
    CallOnBot(w, bot, "spawn", 2);
    a.Op(OP_PushCallMarker);
    a.PushInt(100);
    CallOnBot(w, bot, "setmaxhealth", 1);
}

// The level script's main():
//   wait 0.2; both bots added and spawned;
//   level.walker giveweapon(rifle); level.walker switchtoweaponimmediate(rifle); wait 0.6;
//   level.walker addgoal(goal, 32, 1, "walk_goal"); level.walker allowattack(1);
//   level.walker waittill("walk_goal"); level.goal_heard = 1;
//   level.other botleavegame(); level.other_left = 1;
GameScriptFile LevelScript()
{
    // The file carries the sample map's own name, which makes it the level script that the map's
    // start looks for.
    const std::string name = std::string("maps/mp/") + kSampleMapName + ".gsc";
    GscObjWriter w(name);
    ScrAssembler &a = w.Code();
    w.Export("main");
    a.Op(OP_CheckParams);
    Wait(a, 0.2f);
    AddAndSpawn(w, "walker", kStart);
    AddAndSpawn(w, "other", kAside);
    // Both methods take the rifle's name as their one argument, so the same emitted call serves
    // for each; the weapon must be given before it is switched to.
    for (const char *method : {"giveweapon", "switchtoweaponimmediate"}) {
        a.Op(OP_PushCallMarker);
        w.PushString(kRifle);
        CallOnBot(w, "walker", method, 1);
    }
    // A bot plans its first path half a second after it joined.
    Wait(a, 0.6f);
    a.Op(OP_PushCallMarker);
    // In script order the arguments are the goal, a radius of 32, priority 1 and the notify's
    // name; they are emitted backwards.
    w.PushString(kGoalName);
    a.PushInt(1);
    a.PushFloat(32.0f);
    PushVector(a, kGoal);
    CallOnBot(w, "walker", "addgoal", 4);
    a.Op(OP_PushCallMarker);
    a.PushInt(1);
    CallOnBot(w, "walker", "allowattack", 1);
    // No wait stands between addgoal and this waittill, so the thread is already listening when
    // the server moves the bot in later frames.
    w.PushString(kGoalName);
    PushLevelField(w, "walker");
    a.Op(OP_WaitTill);
    // Drops the parameters that came with the notify, which the script does not read; RecordGoal
    // has looked at them by itself.
    a.Op(OP_ClearParams);
    a.PushInt(1);
    AssignLevelField(w, "goal_heard");
    a.Op(OP_PushCallMarker);
    CallOnBot(w, "other", "botleavegame", 0);
    // This field is set last because the test's loop stops on it: once it reads 1, every earlier
    // statement of main() has run.
    a.PushInt(1);
    AssignLevelField(w, "other_left");
    a.Op(OP_End);
    return {name, w.Build()};
}

// Three nodes: the south-west corner, the south-east corner and the north-east corner.
std::vector<uint8_t> BuildMap()
{
    // The entity text and the path lump describe the same three nodes and must agree in count and
    // order. The first entity's origin, for example, is printed as "-106 -106 8".
    std::string nodes;
    for (const float *at : {kStart, kSouthEast, kGoal}) {
        char text[160];
        std::snprintf(text, sizeof(text), "{\n\"classname\" \"node_pathnode\"\n\"origin\" \"%g %g %g\"\n}\n", at[0], at[1],
                      kNodeZ);
        nodes += text;
    }
    // The chain links three nodes with 212 units for each leg, which matches the distance between
    // the origins above.
    const std::vector<uint8_t> lump = PathLump_Build(PathLump_Chain(3, kLeg));
    return SampleMap_Build(nodes, &lump);
}

// Reads an integer field of level from outside the scripts. A field that is not set yet, or holds
// another type, reads as 0, so the test can poll before the script has assigned it.
int LevelInt(const char *name)
{
    const unsigned int id = FindVariable(SCRIPTINSTANCE_SERVER, gScrVarPub[SCRIPTINSTANCE_SERVER].levelId,
                                         Scr_GetCanonicalStringIndex(name, true));
    if (!id)
        return 0;
    VariableValue value = Scr_EvalVariable(SCRIPTINSTANCE_SERVER, id);
    // The evaluation took a reference for the caller, which is given back here; the integer read
    // below is held in the struct itself and outlives it.
    Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, &value);
    return value.type == VAR_INTEGER ? value.u.intValue : 0;
}

TEST(BotScriptEndToEnd, TheGameTypeAddsTwoBotsWalksOneToItsGoalFiringAndTheOtherLeaves)
{
    InChild([] {
        // The script has to be in place before the server starts, because the start is what loads
        // it.
        GameScriptTree_Override(LevelScript());
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, BuildMap(), {}, {}, true);
        GameTestWeapons weapons(false);
        const Weapon rifle = BG_MakeWeapon(weapons.Register(kRifle, {{"weaponType", "bullet"},
                                                                     {"inventoryType", "primary"},
                                                                     {"fireType", "Full Auto"},
                                                                     {"fireTime", "0.1"},
                                                                     {"clipSize", "30"},
                                                                     {"maxAmmo", "90"},
                                                                     {"startAmmo", "90"}}));
        ASSERT_GT(BG_GetWeaponIndex(rifle), 0);
        // The name is looked up before the callback is installed, since RecordGoal compares
        // against it. The reference is held until the end of the test, so the number stays valid.
        s_goalNotify = SL_GetString(kGoalName, 0);
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = RecordGoal;
        EnginePrintCapture prints;

        int walker = -1;
        int other = -1;
        bool otherWasBot = false;
        int fullClip = -1;
        // Starts above any clip size, so the first reading replaces it.
        int lowestClip = 1 << 30;
        int frames = 0;
        for (; frames < kMaxFrames && !LevelInt("other_left"); ++frames) {
            RunServerFrame();
            for (int num = 0; num < 2 && walker < 0; ++num) {
                if (CombatGameScripts_LevelFieldIsPlayer("walker", num))
                    walker = num;
            }
            for (int num = 0; num < 2 && other < 0; ++num) {
                if (CombatGameScripts_LevelFieldIsPlayer("other", num)) {
                    other = num;
                    // Noted as soon as the bot is found: it leaves during this loop, and its slot
                    // need not say afterwards what it was.
                    otherWasBot = svs.clients[num].bIsTestClient;
                }
            }
            const player_state_t *ps = walker >= 0 && g_entities[walker].client ? &g_entities[walker].client->ps : nullptr;
            // The clip is read only while the walker has the rifle; until giveweapon has run there
            // is no count to compare.
            if (ps && BG_GetHeldWeapon(const_cast<player_state_t *>(ps), rifle)) {
                const int clip = BG_GetAmmoInClip(ps, rifle);
                // The first reading is the full clip of 30, because the script allows the attack
                // only after a further wait of 0.6 seconds.
                if (fullClip < 0)
                    fullClip = clip;
                lowestClip = std::min(lowestClip, clip);
            }
        }
        // Removed before the assertions, which may return early, so that no later notify reaches
        // RecordGoal.
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        // Both numbers index the entity and client arrays below, so a bot that was never found has
        // to end the test here.
        ASSERT_GE(walker, 0);
        ASSERT_GE(other, 0);
        ASSERT_NE(walker, other);
        ASSERT_EQ(1, LevelInt("goal_heard")) << "in " << frames << " frames, walker at "
                                             << g_entities[walker].r.currentOrigin[0] << " "
                                             << g_entities[walker].r.currentOrigin[1];
        ASSERT_FALSE(s_goalParams.empty());
        EXPECT_EQ("goal", s_goalParams[0]);
        EXPECT_TRUE(svs.clients[walker].bIsTestClient);
        EXPECT_TRUE(otherWasBot);
        // The tolerance is the radius given to addgoal: the bot counts as arrived within 32 units
        // and need not stand on the point.
        EXPECT_NEAR(kGoal[0], g_entities[walker].r.currentOrigin[0], 32.0f);
        EXPECT_NEAR(kGoal[1], g_entities[walker].r.currentOrigin[1], 32.0f);
        EXPECT_EQ(30, fullClip);
        EXPECT_LT(lowestClip, fullClip) << "the walker fired on its way";
        EXPECT_TRUE(prints.Saw("EXE_DISCONNECTED")) << prints.Text();
        // The match goes on with the walker alone.
        const int time = svs.time;
        // Five more frames must advance the server's time by exactly five frame lengths, which
        // shows that the departure did not stop or restart the match.
        for (int i = 0; i < 5; ++i)
            RunServerFrame();
        EXPECT_EQ(time + 5 * SV_FRAME_MSEC, svs.time);
        EXPECT_EQ(CS_ACTIVE, svs.clients[walker].header.state);
        EXPECT_NE(CS_ACTIVE, svs.clients[other].header.state);
        SL_RemoveRefToString(s_goalNotify);
    });
}

} // namespace
