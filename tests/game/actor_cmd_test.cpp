// The "ai" console command on the zombies test map with a second actor from the map's spawner:
// selection by number (inverted too), class, name and team, the listing, printing and setting
// fields of the three tables, the refusals of console text, and deleting through the game's
// delete script.
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <string>

#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "game/actor_cmd.h"
#include "game/actor_spawner.h"
#include "game/actor_test_support.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_spawn.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "qcommon/cmd.h"
#include "server/sv_ccmds.h"
#include "support/engine_env.h"
#include "support/scr_bytecode_assembler.h"

namespace {

// Every test here starts with two actors, so a selection can be checked both for the actor it
// picks and for the one it must leave out. Ai() calls the handler directly on a tokenized line and
// returns the printed text. The tests compare that text and then read the actor, sentient or
// entity field itself, since a correct message alone does not prove that the write landed.
class ActorCmdTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        EngineEnv_SetInt("developer", 1);
        m_mapActor = g_actors[0].ent;
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use both pointers
        // without checking them again.
        ASSERT_NE(nullptr, m_mapActor);
        m_spawned = SpawnOne();
        ASSERT_NE(nullptr, m_spawned);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, while the base fixture is still up.
        EngineEnv_SetInt("developer", 0);
        ZombieGameTest::TearDown();
    }
    // Returns null when the map has no spawner or the spawn gives a negative number; SetUp turns
    // either into a failure. The 50 added to level.time stays added for the rest of the test.
    game_entity_t *SpawnOne()
    {
        game_entity_t *spawner = FindSpawner();
        if (!spawner)
            return nullptr;
        level.time += 50;
        const int spawned = SpawnFromSpawner(spawner);
        return spawned >= 0 ? &g_entities[spawned] : nullptr;
    }
    // The command line run as the server runs its commands; what it printed.
    static std::string Ai(const std::string &args)
    {
        // The capture starts before the line is tokenized, so text printed at any step is caught.
        // Tokenize and end must stay paired around the handler, which reads its arguments from the
        // tokenized line.
        EnginePrintCapture capture;
        SV_Cmd_TokenizeString(("ai " + args).c_str());
        Cmd_AI_f();
        SV_Cmd_EndTokenizedString();
        return capture.Stop();
    }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
    std::string N(const game_entity_t *ent) const { return std::to_string(ent->s.number); }
    void SetTargetname(game_entity_t *ent, const char *name)
    {
        // SL_GetString gives this function a reference of its own. Once the entity's field holds
        // the string, that reference is dropped, or the string would outlive the entity's use of
        // it.
        const unsigned int s = SL_GetString(name, 0);
        Scr_SetString(&ent->targetname, s);
        SL_RemoveRefToString(s);
    }

    // Both point at entity slots, not at objects that go away on delete, so the tests can still
    // read r.inuse after the actor is freed.
    game_entity_t *m_mapActor = nullptr;
    game_entity_t *m_spawned = nullptr;
};

TEST_F(ActorCmdTest, TargetsSelectByNumberClassNameAndTeam)
{
    SetTargetname(m_spawned, "runner");
    const std::string all = Ai("all list");
    // The " (" after the number ends the match: without it, "ent 12" would also be found in "ent
    // 120".
    EXPECT_TRUE(Has(all, "ent " + N(m_mapActor) + " (")) << all;
    EXPECT_TRUE(Has(all, "ent " + N(m_spawned) + " (")) << all;
    EXPECT_TRUE(Has(all, " targetname runner\n")) << all;

    // A leading "!" turns the selection round: with two actors, excluding the spawned one must
    // leave the map's actor listed.
    const std::string allBut = Ai("!" + N(m_spawned) + " list");
    EXPECT_TRUE(Has(allBut, "ent " + N(m_mapActor) + " (")) << allBut;
    EXPECT_FALSE(Has(allBut, "ent " + N(m_spawned) + " (")) << allBut;

    const std::string named = Ai("runner list");
    EXPECT_FALSE(Has(named, "ent " + N(m_mapActor) + " (")) << named;
    EXPECT_TRUE(Has(named, "ent " + N(m_spawned) + " (")) << named;
    EXPECT_TRUE(Has(Ai("!runner list"), "ent " + N(m_mapActor) + " ("));

    // The class is stored as actor_zombie_test, so the capitals show that class names match
    // without regard to case.
    const std::string byClass = Ai("ACTOR_zombie_test list");
    EXPECT_TRUE(Has(byClass, "ent " + N(m_mapActor) + " (")) << byClass;
    EXPECT_TRUE(Has(byClass, "ent " + N(m_spawned) + " (")) << byClass;

    // The two get different teams, so "axis" and "!axis" must split them exactly.
    Sentient_SetTeam(m_spawned->sentient, TEAM_AXIS);
    Sentient_SetTeam(m_mapActor->sentient, TEAM_ALLIES);
    const std::string axis = Ai("axis list");
    EXPECT_TRUE(Has(axis, "ent " + N(m_spawned) + " (")) << axis;
    EXPECT_FALSE(Has(axis, "ent " + N(m_mapActor) + " (")) << axis;
    const std::string notAxis = Ai("!axis list");
    EXPECT_TRUE(Has(notAxis, "ent " + N(m_mapActor) + " (")) << notAxis;
    EXPECT_FALSE(Has(notAxis, "ent " + N(m_spawned) + " (")) << notAxis;
}

TEST_F(ActorCmdTest, BadTargetsAndFieldsAreRefusedWithTheUsage)
{
    // A target with no field after it is too few arguments. The usage then lists the fields with
    // their types.
    const std::string tooFew = Ai("all");
    EXPECT_TRUE(Has(tooFew, "USAGE: ai (!)target field (value), or ai (!) target [list/delete]\n"));
    EXPECT_TRUE(Has(tooFew, "^5  goalradius          : float\n")) << tooFew;
    EXPECT_TRUE(Has(tooFew, "^5  node                : pathnode\n"));
    EXPECT_TRUE(Has(tooFew, "^5  model               : string\n"));

    const std::string unknown = Ai("all origin");
    EXPECT_TRUE(Has(unknown, "USAGE: ai")) << unknown;
    EXPECT_TRUE(Has(unknown, "origin is not an actor or entity field\n")) << unknown;

    // The "!" is stripped before the number is reported, so "!-1" complains about -1. The
    // twenty-digit number is reported as 2147483647, the largest int, and not wrapped to some
    // smaller number that might name an entity. 0 passes the range check and fails only because
    // that entity is no actor.
    const struct {
        const char *target;
        const char *error;
    } refusals[] = {
        {"-3", "-3 is not a valid entity number\n"},
        {"!-1", "-1 is not a valid entity number\n"},
        {"1024", "1024 is not a valid entity number\n"},
        {"99999999999999999999", "2147483647 is not a valid entity number\n"},
        {"0", "entity number 0 is not an actor\n"},
    };
    for (const auto &r : refusals) {
        const std::string printed = Ai(std::string(r.target) + " list");
        EXPECT_TRUE(Has(printed, r.error)) << r.target << ": " << printed;
        // A refused target must select nobody; an inverted bad number such as "!-1" could
        // otherwise select every actor.
        EXPECT_FALSE(Has(printed, "ent " + N(m_mapActor) + " (")) << r.target;
    }
    // A word with digits and letters is a name, and so is "neutral": neither names an actor.
    EXPECT_EQ("", Ai("12abc list"));
    EXPECT_EQ("", Ai("neutral list"));
}

TEST_F(ActorCmdTest, FieldsPrintAndSetFromTheConsole)
{
    actor_t *actor = m_spawned->actor;
    const std::string n = N(m_spawned);
    const std::string prefix = "ent " + n + ": ";

    // A successful write prints nothing, so the empty string is itself part of the check.
    EXPECT_EQ("", Ai(n + " fovcosine 0.25"));
    EXPECT_FLOAT_EQ(0.25f, actor->sight.fovcosine);
    // Field names match without regard to case, and the answer uses the table's spelling.
    EXPECT_EQ(prefix + "fovcosine = 0.25\n", Ai(n + " FovCosine"));
    // The console speaks seconds and the field holds milliseconds: 1.5 is stored as 1500 and
    // printed as 1.5 again.
    EXPECT_EQ("", Ai(n + " pacifistwait 1.5"));
    EXPECT_EQ(1500, actor->combat.pacifistwait);
    EXPECT_EQ(prefix + "pacifistwait = 1.5\n", Ai(n + " pacifistwait"));
    // A small radius is raised to 4 without a message, while a negative one is refused and leaves
    // the 4 in place.
    EXPECT_EQ("", Ai(n + " goalradius 1"));
    EXPECT_FLOAT_EQ(4.0f, actor->goal.scriptGoal.radius);
    EXPECT_TRUE(Has(Ai(n + " goalradius -5"), "radius must be >= 0\n"));
    EXPECT_FLOAT_EQ(4.0f, actor->goal.scriptGoal.radius);
    EXPECT_EQ("", Ai(n + " combatmode 3"));
    EXPECT_EQ(1, actor->combat.doingambush);
    EXPECT_TRUE(Has(Ai(n + " type 9"), "unknown type '9', should be human, dog, bigdog, zombie, zombie_dog\n"));
    EXPECT_EQ(AI_SPECIES_ZOMBIE, actor->species);
    EXPECT_EQ("", Ai(n + " pushable 1"));
    EXPECT_EQ(prefix + "pushable = 1\n", Ai(n + " pushable"));
    EXPECT_EQ("", Ai(n + " goodshootpos 1 2 3"));
    EXPECT_EQ(prefix + "goodshootpos = 1 2 3\n", Ai(n + " goodshootpos"));
    // A vector needs all three numbers; with two, the command falls back to the usage.
    EXPECT_TRUE(Has(Ai(n + " goodshootpos 1 2"), "USAGE: ai"));

    EXPECT_TRUE(Has(Ai(n + " isdog 1"), "isdog is read-only\n"));
    EXPECT_EQ(prefix + "isdog = 0\n", Ai(n + " isdog"));
    EXPECT_EQ(prefix + "type = 2\n", Ai(n + " type"));
    EXPECT_TRUE(Has(Ai(n + " aiweapon knife"), "cannot set from console\n"));
    EXPECT_EQ(prefix + "aiweapon = <undefined>\n", Ai(n + " aiweapon"));
    EXPECT_EQ(prefix + "enemy = (null)\n", Ai(n + " enemy"));
    // Whether the actor has claimed a node by now is not fixed by the test, so either form of the
    // answer is accepted, as long as it agrees with the sentient.
    const std::string node = Ai(n + " node");
    EXPECT_TRUE(m_spawned->sentient->pClaimedNode ? Has(node, prefix + "node = node ")
                                                  : node == prefix + "node = (null)\n")
        << node;
    // From here the fields live on the sentient and the entity, reached by the same command.
    EXPECT_EQ("", Ai(n + " ignoreall 1"));
    EXPECT_EQ(1, m_spawned->sentient->bIgnoreAll);
    EXPECT_EQ("", Ai(n + " health 42"));
    EXPECT_EQ(42, m_spawned->health);
    EXPECT_EQ(prefix + "classname = actor_zombie_test\n", Ai(n + " classname"));
    EXPECT_TRUE(Has(Ai(n + " classname x"), "classname is read-only\n"));
}

// The game's delete script for the test: main() { self delete(); }.
class DeleteScript {
public:
    DeleteScript() : m_saved(g_scr_data.delete_)
    {
        // The bytecode holds the address of this entry, so the entry must live as long as the
        // code; a deque does not move its elements when more are pushed.
        m_method.push_back({{.method = ScrCmd_Delete}, "delete", 0, 0, 0, nullptr});
        const ScrAssembler::Label main = m_code.NewLabel();
        m_code.Function(main);
        m_code.Op(OP_CheckParams);
        m_code.Op(OP_PushCallMarker);
        m_code.Op(OP_PushSelf);
        m_code.Op(OP_CallBuiltinMethod);
        m_code.U8(0);
        m_code.Ptr(&m_method.back());
        m_code.Op(OP_Pop);
        m_code.Op(OP_End);
        m_code.Finish();
        g_scr_data.delete_ = m_code.Pos(main);
    }
    // The saved pointer goes back before the members are destroyed, so g_scr_data is not left
    // pointing into freed bytecode.
    ~DeleteScript() { g_scr_data.delete_ = m_saved; }
    // A copy would restore the saved pointer a second time, and its code would still refer to the
    // first object's method entry.
    DeleteScript(const DeleteScript &) = delete;
    DeleteScript &operator=(const DeleteScript &) = delete;

private:
    const char *m_saved;
    std::deque<BuiltinProfileInfo> m_method;
    ScrAssembler m_code;
};

TEST_F(ActorCmdTest, DeleteRunsTheGameDeleteScriptOnTheSelectedActorsOnlyAndTheServerTableRunsTheCommand)
{
    const int before = Actor_CountActors();
    WatchNotifies(m_spawned);
    // Unlike Ai(), this test goes through the server's command table, so the commands must be
    // registered first.
    SV_AddOperatorCommands();
    {
        const DeleteScript script;
        SV_Cmd_ExecuteString(("ai " + N(m_spawned) + " delete").c_str());
    }
    EXPECT_EQ(before - 1, Actor_CountActors());
    EXPECT_FALSE(m_spawned->r.inuse);
    EXPECT_EQ(1, NotifyCount("death")) << "the script's delete notifies";
    EXPECT_NE(nullptr, m_mapActor->actor);
}

TEST_F(ActorCmdTest, DeletingEveryActorRunsTheScriptOnEachAndWithoutTheScriptTheActorsStay)
{
    const int before = Actor_CountActors();
    ASSERT_LE(2, before);
    WatchNotifies(m_mapActor);
    WatchNotifies(m_spawned);
    // No DeleteScript exists yet, so the same command first shows that the actors are left alone.
    EXPECT_EQ("", Ai("actor_zombie_test delete"));
    EXPECT_EQ(before, Actor_CountActors()) << "no delete script: nothing is freed";
    EXPECT_EQ(0, NotifyCount("death"));
    EXPECT_TRUE(m_spawned->r.inuse);

    const DeleteScript script;
    EXPECT_EQ("", Ai("actor_zombie_test delete"));
    EXPECT_EQ(0, Actor_CountActors());
    EXPECT_EQ(2, NotifyCount("death")) << "once for each";
    EXPECT_FALSE(m_mapActor->r.inuse);
    EXPECT_FALSE(m_spawned->r.inuse);
}

// The console writes through the rules a script's write takes: the same refusals, clamps and
// conversions, and a number that is not finite never reaches a field.
TEST_F(ActorCmdTest, ConsoleWritesTakeTheScriptRulesAndRefuseWhatScriptsAreRefused)
{
    actor_t *actor = m_spawned->actor;
    const std::string n = N(m_spawned) + " ";
    // Known values go in first, so that a refused write which changed a field would show up below.
    EXPECT_EQ("", Ai(n + "goalradius 64"));
    EXPECT_EQ("", Ai(n + "goalheight 100"));
    EXPECT_EQ("", Ai(n + "interval 2"));
    EXPECT_EQ("", Ai(n + "maxvisibledist 500"));
    EXPECT_EQ("", Ai(n + "goodshootpos 1 2 3"));
    const struct {
        const char *args;
        const char *error;
    } refusals[] = {
        {"goalradius nan", "actor field goalradius must be a finite number\n"},
        {"goalradius -5", "radius must be >= 0\n"},
        {"goalradius inf", "actor field goalradius must be a finite number\n"},
        {"goalheight -5", "height must be >= 0\n"},
        {"goalheight nan", "actor field goalheight must be a finite number\n"},
        {"interval nan", "actor field interval must be a finite number\n"},
        {"maxvisibledist -inf", "actor field maxvisibledist must be a finite number\n"},
        {"goodshootpos 1 nan 3", "actor field goodshootpos must be a finite number\n"},
    };
    // The finite check is separate from the range check: "nan" and "inf" get their own message,
    // and -5 gets the radius one. One bad component refuses a whole vector, so goodshootpos keeps
    // its 2 in the middle.
    for (const auto &r : refusals)
        EXPECT_TRUE(Has(Ai(n + r.args), r.error)) << r.args;
    EXPECT_FLOAT_EQ(64.0f, actor->goal.scriptGoal.radius);
    EXPECT_FLOAT_EQ(100.0f, actor->goal.scriptGoal.height);
    EXPECT_FLOAT_EQ(2.0f, actor->navigation.interval);
    EXPECT_FLOAT_EQ(500.0f, m_spawned->sentient->maxVisibleDist);
    EXPECT_FLOAT_EQ(2.0f, actor->combat.goodshootpos[1]);

    // A clamp is not a refusal: the message is printed and the nearest allowed value is still
    // written.
    EXPECT_TRUE(Has(Ai(n + "pathenemyfightdist -5"), "actor field pathenemyfightdist clamped from -5 to 0\n"));
    EXPECT_EQ(0.0f, actor->combat.pathenemyfightdist);
    EXPECT_TRUE(Has(Ai(n + "fovcosine 2"), "actor field fovcosine clamped from 2 to 1\n"));
    EXPECT_EQ(1.0f, actor->sight.fovcosine);
    EXPECT_EQ("", Ai(n + "maxfaceenemydist 100"));
    // The distance is stored squared: 100 becomes 10000.
    EXPECT_FLOAT_EQ(10000.0f, actor->orientation.maxfaceenemydist);
    EXPECT_EQ("", Ai(n + "pathrandompercent 500"));
    // Capped at 200 with no message, unlike the clamps above.
    EXPECT_EQ(200, actor->navigation.Path.iRandomPercent);
    // Set to 5 so that the reset to INT_MIN made by writing fixednode can be seen; the 7 itself is
    // stored as 1.
    actor->combat.lastExposedTime = 5;
    EXPECT_EQ("", Ai(n + "fixednode 7"));
    EXPECT_EQ(1, actor->goal.fixednode);
    EXPECT_EQ(INT_MIN, actor->combat.lastExposedTime);
    // Cleared first, because writing the position must also mark it valid.
    actor->sight.lastEnemySightPosValid = 0;
    EXPECT_EQ("", Ai(n + "lastenemysightpos 4 5 6"));
    EXPECT_EQ(1, actor->sight.lastEnemySightPosValid);
    EXPECT_EQ(5.0f, actor->sight.lastenemysightpos[1]);
}

} // namespace
