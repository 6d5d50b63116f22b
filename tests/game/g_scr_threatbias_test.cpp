// The threat-bias builtins as level script calls them on the zombies test map: groups made and
// looked up by name, biases set and read back, a sentient's group, the refusals, and the actor's
// enemy choice under the groups script set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "game/actor_senses.h"
#include "game/actor_test_support.h"
#include "game/actor_threat.h"
#include "game/g_builtin_test_support.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "universal/com_vector.h"

namespace {

// The tests call the builtins by their script names and check both the text that comes back and
// the g_threatBias table behind it. An empty string from Error means the call was accepted. Groups
// get their index in order of creation, after the default group "" at index 0, so the table checks
// depend on the order of the names given to Made. The last test goes on to the actor code, to show
// that a bias set by script changes Actor_ThreatScore and the target the actor takes.
constexpr int kAxis = 1;
// Players join a team other than the actor's, so that they can be its enemies.
constexpr int kAllies = 2;

class ThreatBiasScriptTest : public BuiltinCalls<ZombieGameTest> {
protected:
    void SetUp() override
    {
        // The base set-up comes first: the lines below already use g_actors[0] and its sentient.
        BuiltinCalls<ZombieGameTest>::SetUp();
        m_actor = &g_actors[0];
        Sentient_SetTeam(m_actor->sentient, kAxis);
    }

    // Adds a player at (x, 0, 0) and writes the actor's memory of it by hand, as if it had been
    // seen there at the current level.time. No sight trace is run, so the choice tests do not
    // depend on the map's geometry here.
    game_entity_t *SeenPlayer(int clientNum, float x)
    {
        const vec3_t at = {x, 0.0f, 0.0f};
        game_entity_t *player = AddPlayer(clientNum, at, kAllies);
        sentient_info_t *info = Actor_GetSentientInfo(m_actor, player->sentient);
        info->lastKnownPosTime = level.time;
        Vec3Set(info->vLastKnownPos, x, 0.0f, 0.0f);
        info->VisCache.bVisible = 1;
        info->VisCache.iLastVisTime = level.time;
        return player;
    }
    // Runs one threat update and returns the resulting target. level.time stands still within a
    // test, so the update time is set to it before each update.
    game_entity_t *Choose()
    {
        m_actor->threat.threatUpdateTime = level.time;
        Actor_UpdateThreat(m_actor);
        return Actor_GetTargetEntity(m_actor);
    }
    // A failed ASSERT leaves only this helper, not the test that called it: the remaining names
    // are not made, and the test runs on with its failure recorded.
    void Made(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            ASSERT_EQ("", Error("createthreatbiasgroup", {S(name)})) << name;
    }

    actor_t *m_actor = nullptr;
};

TEST_F(ThreatBiasScriptTest, GroupsAreMadeOnceAndBiasesReadBackByName)
{
    EXPECT_EQ("0", Value("threatbiasgroupexists", {S("squad")}));
    EXPECT_EQ("1", Value("threatbiasgroupexists", {S("")})) << "the default group";
    // The repeated "squad" adds nothing: the default group, squad at index 1 and snipers at index
    // 2 make the count of 3.
    Made({"squad", "snipers", "squad"});
    EXPECT_EQ(3, g_threatBias.threatGroupCount) << "a second make of a group keeps it";
    EXPECT_EQ("1", Value("threatbiasgroupexists", {S("snipers")}));
    // The table keeps the name after the call's own reference is gone.
    EXPECT_TRUE(SL_IsLiveString(g_threatBias.groupName[1]));

    EXPECT_EQ("", Error("setthreatbias", {S("squad"), S("snipers"), I(750)}));
    EXPECT_EQ(750, g_threatBias.threatTable[1][2]) << "what snipers add when rating the squad";
    EXPECT_EQ("750", Value("getthreatbias", {S("squad"), S("snipers")}));
    // The table has a direction: this pair is cell [2][1], which the write to [1][2] left at 0.
    EXPECT_EQ("0", Value("getthreatbias", {S("snipers"), S("squad")}));
    // Fills the whole row of the first group, its own column included, so all three groups read
    // -40 against snipers.
    EXPECT_EQ("", Error("setthreatbiasagainstall", {S("snipers"), I(-40)}));
    for (const char *against : {"", "squad", "snipers"})
        EXPECT_EQ("-40", Value("getthreatbias", {S("snipers"), S(against)})) << against;
    // Being ignored is no separate flag but the value THREAT_IGNORE in the pair's cell, here
    // [1][0].
    EXPECT_EQ("", Error("setignoremegroup", {S("squad"), S("")}));
    EXPECT_EQ(std::to_string(THREAT_IGNORE), Value("getthreatbias", {S("squad"), S("")}));
    EXPECT_EQ("750", Value("getthreatbias", {S("squad"), S("snipers")})) << "other pairs untouched";
}

TEST_F(ThreatBiasScriptTest, UnknownGroupsAndTheSeventeenthGroupAreScriptErrors)
{
    Made({"squad"});
    struct Case {
        const char *function;
        std::vector<Arg> args;
    };
    // The unknown name stands in each argument position in turn, so that both lookups of a
    // two-group call are covered.
    const std::vector<Case> cases = {
        {"setthreatbias", {S("squad"), S("ghosts"), I(5)}},
        {"setthreatbias", {S("ghosts"), S("squad"), I(5)}},
        {"getthreatbias", {S("ghosts"), S("")}},
        {"setthreatbiasagainstall", {S("ghosts"), I(5)}},
        {"setignoremegroup", {S(""), S("ghosts")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ("threat bias group 'ghosts' does not exist", Error(c.function, c.args)) << c.function;
    EXPECT_EQ(2, g_threatBias.threatGroupCount);
    // Row 0 belongs to the default group. An unknown name taken as index 0 would leave a 5 or
    // THREAT_IGNORE here.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0, g_threatBias.threatTable[0][i]);

    // Starts at 2 because the default group and squad hold the first two places; group2 to group15
    // fill the other 14.
    for (int i = 2; i < THREAT_BIAS_GROUPS; ++i)
        Made({("group" + std::to_string(i)).c_str()});
    EXPECT_EQ(THREAT_BIAS_GROUPS, g_threatBias.threatGroupCount);
    EXPECT_EQ("cannot create threat bias group 'extra': at most 16 groups, the default one included",
              Error("createthreatbiasgroup", {S("extra")}));
    // With the table full this still succeeds, so the search for an existing name has to come
    // before the limit check.
    EXPECT_EQ("", Error("createthreatbiasgroup", {S("group15")})) << "an existing group is no new one";
    EXPECT_EQ("0", Value("threatbiasgroupexists", {S("extra")}));
}

TEST_F(ThreatBiasScriptTest, ASentientsGroupIsSetAndReadByName)
{
    Made({"squad"});
    game_entity_t *player = SeenPlayer(0, 100.0f);
    const int entnum = player->s.number;
    EXPECT_EQ("\"\"", Method(entnum, "getthreatbiasgroup", {}).value) << "the default group";
    EXPECT_EQ("", Method(entnum, "setthreatbiasgroup", {S("squad")}).error);
    EXPECT_EQ(1, player->sentient->iThreatBiasGroupIndex);
    EXPECT_EQ("\"squad\"", Method(entnum, "getthreatbiasgroup", {}).value);
    EXPECT_EQ("threat bias group 'ghosts' does not exist", Method(entnum, "setthreatbiasgroup", {S("ghosts")}).error);
    EXPECT_EQ(1, player->sentient->iThreatBiasGroupIndex) << "a refused group changes nothing";
    EXPECT_EQ("", Method(entnum, "setthreatbiasgroup", {}).error);
    EXPECT_EQ(0, player->sentient->iThreatBiasGroupIndex) << "no name: back to the default group";

    // A bare spawned entity has no sentient, so both the setter and the getter must refuse it by
    // number.
    game_entity_t *plain = G_Spawn();
    const std::string expected = "entity " + std::to_string(plain->s.number) + " is not a sentient";
    EXPECT_EQ(expected, Method(plain->s.number, "setthreatbiasgroup", {S("squad")}).error);
    EXPECT_EQ(expected, Method(plain->s.number, "getthreatbiasgroup", {}).error);
    G_FreeEntity(plain);
}

TEST_F(ThreatBiasScriptTest, TheActorsEnemyChoiceFollowsTheGroupsScriptSet)
{
    game_entity_t *near = SeenPlayer(0, -28.0f);
    game_entity_t *far = SeenPlayer(1, 600.0f);
    ASSERT_EQ(near, Choose()) << "nearer scores higher without groups";
    // Drops the chosen enemy, so that the next choice does not start from the one already held.
    Sentient_SetEnemy(m_actor->sentient, nullptr);
    // The baseline uses the same distance argument, 100, as the later scores, which leaves the
    // bias as the only difference.
    const int plain = Actor_ThreatScore(m_actor, near->sentient, 100.0f);

    Made({"point", "hunters"});
    ASSERT_EQ("", Method(near->s.number, "setthreatbiasgroup", {S("point")}).error);
    ASSERT_EQ("", Method(m_actor->ent->s.number, "setthreatbiasgroup", {S("hunters")}).error);
    ASSERT_EQ("", Error("setthreatbias", {S("point"), S("hunters"), I(300)}));
    EXPECT_EQ(plain + 300, Actor_ThreatScore(m_actor, near->sentient, 100.0f));

    // Overwrites the 300 in the same cell. The score then is THREAT_IGNORE itself, not the plain
    // score with it added.
    ASSERT_EQ("", Error("setignoremegroup", {S("point"), S("hunters")}));
    EXPECT_TRUE(Actor_IsIgnoredSentient(m_actor->sentient, near->sentient));
    EXPECT_EQ(THREAT_IGNORE, Actor_ThreatScore(m_actor, near->sentient, 100.0f));
    EXPECT_EQ(far, Choose()) << "the hunters pass the point over";
    Sentient_SetEnemy(m_actor->sentient, nullptr);

    // The far one's own group preferred strongly enough to beat the near one when both count.
    ASSERT_EQ("", Error("setthreatbias", {S("point"), S("hunters"), I(0)}));
    // The far player was never given a group, so it is rated through the default group's row and
    // gains 10000. The 0 set just before lifted the ignore, so the near player is a candidate
    // again and has to be outscored.
    ASSERT_EQ("", Error("setthreatbiasagainstall", {S(""), I(10000)}));
    EXPECT_EQ(far, Choose());
    Sentient_SetEnemy(m_actor->sentient, nullptr);
}

} // namespace
