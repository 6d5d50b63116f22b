// The actor's enemy choice on the zombies test map: its rate and phase, good enemies against
// merely known ones, the favourite, the scripted enemy's weight, unaware candidates, threat-bias
// groups and the secondary targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/actor_dvars.h"
#include "game/actor_senses.h"
#include "game/actor_test_support.h"
#include "game/actor_threat.h"
#include "game/sentient.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/cl_debug_capture.h"
#include "universal/com_vector.h"

namespace {

// Each test places allied players around one axis actor, writes straight into the actor's record
// of each of them what it knows or sees, then forces a choice and reads back the enemy. The
// fixture's helpers do the placing, the marking and the forcing, so a test only sets the bias,
// weight or flag it is about. Dvars, the session mode and the threat-bias table are global state,
// so the tests that change them put them back before they end.
constexpr int kAxis = 1;
constexpr int kAllies = 2;

class ActorThreatTest : public ZombieGameTest {
protected:
    // The base set-up must run first, because it provides the actor and the sentient that are used
    // here. The actor's team differs from the one Player gives, which makes every player an enemy
    // candidate.
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        Sentient_SetTeam(m_actor->sentient, kAxis);
    }

    game_entity_t *Player(int clientNum, float x, float y = 0.0f)
    {
        const vec3_t at = {x, y, 0.0f};
        return AddPlayer(clientNum, at, kAllies);
    }
    // The record belongs to this actor and that candidate together, so marking one player changes
    // nothing for the others.
    sentient_info_t *Info(const game_entity_t *ent) { return Actor_GetSentientInfo(m_actor, ent->sentient); }
    // Known at a place (from far away unless given), never seen.
    void Known(const game_entity_t *ent, float x = 3000.0f, float y = 0.0f)
    {
        sentient_info_t *info = Info(ent);
        info->lastKnownPosTime = level.time;
        Vec3Set(info->vLastKnownPos, x, y, 0.0f);
    }
    // Builds on Known with the candidate's true position and then adds present visibility. Known
    // leaves the visibility cache alone, so calling it later does not undo a sighting.
    void Seen(const game_entity_t *ent)
    {
        Known(ent, ent->r.currentOrigin[0], ent->r.currentOrigin[1]);
        Info(ent)->VisCache.bVisible = 1;
        Info(ent)->VisCache.iLastVisTime = level.time;
    }
    // A choice now, whatever the phase.
    void Choose()
    {
        // Actor_UpdateThreat does nothing before this time, so the choice is made due at the
        // present moment.
        m_actor->threat.threatUpdateTime = level.time;
        Actor_UpdateThreat(m_actor);
    }
    game_entity_t *Enemy() const { return Actor_GetTargetEntity(m_actor); }

    actor_t *m_actor = nullptr;
};

TEST_F(ActorThreatTest, TheChoiceKeepsTheActorsPhase)
{
    ASSERT_EQ(500, Dvar_GetInt(ai_threatUpdateInterval));
    m_actor->threat.threatUpdateTime = 10130;
    level.time = 10130;
    Actor_UpdateThreat(m_actor);
    EXPECT_EQ(10630, m_actor->threat.threatUpdateTime);
    level.time = 10629;
    Actor_UpdateThreat(m_actor);
    EXPECT_EQ(10630, m_actor->threat.threatUpdateTime) << "not due";
    level.time = 10630;
    Actor_UpdateThreat(m_actor);
    EXPECT_EQ(11130, m_actor->threat.threatUpdateTime);
    // 11130 has passed by 670, more than one interval. The next time steps on in whole intervals,
    // 11130 + 2 * 500 = 12130, rather than restarting from now, which would give 12300 and lose
    // the phase.
    level.time = 11800;
    Actor_UpdateThreat(m_actor);
    EXPECT_EQ(12130, m_actor->threat.threatUpdateTime) << "after a pause, at the same phase";
    // The spawn gives each actor a phase within one interval before now.
    Actor_InitThreatUpdateTime(m_actor);
    // The upper bound is 11800 rounded down to a multiple of 500, and the lower one lies an
    // interval below it.
    EXPECT_LE(m_actor->threat.threatUpdateTime, 11500);
    EXPECT_GT(m_actor->threat.threatUpdateTime, 11000);
}

TEST_F(ActorThreatTest, AKnownOnlyCandidateNeverReplacesASeenOneChosenBefore)
{
    game_entity_t *seen = Player(0, 300.0f);
    game_entity_t *known = Player(1, 100.0f);
    Seen(seen);
    Known(known);
    // A bias this large would decide any comparison by score, so the result shows that being seen
    // ranks before the score.
    known->sentient->iThreatBias = 20000;
    Choose();
    EXPECT_EQ(seen, Enemy());
    EXPECT_TRUE(m_actor->threat.hasGoodEnemy);
    EXPECT_GE(m_actor->combat.alertlevel, 2) << "an enemy set alerts the actor";
    // Seen later in the pass, the good one still wins over the known one chosen before it.
    Sentient_SetEnemy(m_actor->sentient, nullptr);
    // The cache has to be emptied by hand, since Known would leave the candidate visible and
    // therefore still good.
    Info(seen)->VisCache = {};
    Info(seen)->lastKnownPosTime = 0;
    // From here the roles are the reverse of the variable names: "known" is the visible one and
    // "seen" is merely located. The biases favour the located one, so score alone would pick
    // wrongly.
    Seen(known);
    Known(seen);
    seen->sentient->iThreatBias = 0;
    known->sentient->iThreatBias = -20000;
    Choose();
    EXPECT_EQ(known, Enemy()) << "a good candidate beats every merely known one before it";
}

TEST_F(ActorThreatTest, OnceTheFavouriteIsTakenNoneBeatsIt)
{
    game_entity_t *favourite = Player(0, 2000.0f);
    game_entity_t *better = Player(1, 100.0f);
    Seen(favourite);
    Seen(better);
    better->sentient->iThreatBias = 100000;
    m_actor->combat.favoriteenemy.setEnt(favourite);
    Choose();
    EXPECT_EQ(favourite, Enemy());
    // With no favourite the choice goes by score again, and the bias outweighs the other player's
    // being the current enemy.
    m_actor->combat.favoriteenemy.setEnt(nullptr);
    Choose();
    EXPECT_EQ(better, Enemy());
}

TEST_F(ActorThreatTest, AScriptedEnemyWinsByItsWeightAgainstTheBestScore)
{
    game_entity_t *candidate = Player(0, 100.0f);
    game_entity_t *scripted = Player(1, -300.0f);
    // This player is never marked as known or seen, so only the script's target can make it the
    // enemy.
    m_actor->sentient->scriptTargetEnt.setEnt(scripted);
    m_actor->sentient->entityTargetThreat = 0.5f;
    struct Case {
        // The display test shows 6108 as 0.873, which fits a full scale of 7000. On that scale
        // 3000 is about 0.43, under the weight of 0.5, and 4000 is about 0.57, over it.
        int score;
        game_entity_t *chosen;
    };
    // Known from 3000 units away, never seen: the score is the threat bias plus 500.
    for (const Case &c : {Case{3000, scripted}, Case{4000, candidate}}) {
        // Without a current enemy the 500 bonus for keeping one cannot enter the score, and the
        // earlier case has no influence.
        Sentient_SetEnemy(m_actor->sentient, nullptr);
        Known(candidate);
        candidate->sentient->iThreatBias = c.score - 500;
        EXPECT_EQ(c.score, Actor_ThreatScore(m_actor, candidate->sentient, 3000.0f));
        Choose();
        EXPECT_EQ(c.chosen, Enemy()) << c.score;
    }
    // Weight 1 takes it at once; "ignoreall" keeps it and drops any other.
    m_actor->sentient->entityTargetThreat = 1.0f;
    Choose();
    EXPECT_EQ(scripted, Enemy());
    m_actor->sentient->bIgnoreAll = 1;
    Choose();
    EXPECT_EQ(scripted, Enemy());
    // The weight is still 1, yet the scripted enemy is not taken again: under "ignoreall" it is
    // kept only while it already is the enemy.
    Sentient_SetEnemy(m_actor->sentient, candidate);
    Choose();
    EXPECT_EQ(nullptr, Enemy());
    m_actor->sentient->scriptTargetEnt.setEnt(nullptr);
}

TEST_F(ActorThreatTest, ACandidateNeverLocatedIsUnawareUnlessAVehicle)
{
    game_entity_t *attacker = Player(0, 100.0f);
    // Having attacked the actor is not enough, because no last known position has been recorded.
    Info(attacker)->iLastAttackMeTime = level.time;
    Choose();
    EXPECT_EQ(nullptr, Enemy());
    // The same as a vehicle (its sentient's entity has a vehicle record).
    scr_vehicle_t *const vehicle = reinterpret_cast<scr_vehicle_t *>(&m_actor->scratch);
    attacker->client = nullptr;
    attacker->vehicle = vehicle;
    Choose();
    EXPECT_EQ(attacker, Enemy());
    Sentient_SetEnemy(m_actor->sentient, nullptr);
    // The pointer leads into the actor's scratch memory, not to a vehicle record, so it must not
    // stay on the entity. Slot 0 gets its client back for the same reason.
    attacker->vehicle = nullptr;
    attacker->client = &g_clients[0];
}

TEST_F(ActorThreatTest, BiasGroupsIgnoreAndPreferAndTheScoreTermsAddUp)
{
    game_entity_t *near = Player(0, -28.0f);
    game_entity_t *far = Player(1, 600.0f);
    Seen(near);
    Seen(far);
    // 100 units: awareness 1000, distance round(0.0008 * 2400^2) = 4608; no nodes, no cover term.
    EXPECT_EQ(1000 + 4608, Actor_ThreatScore(m_actor, near->sentient, 100.0f));
    g_threatBias.threatGroupCount = 2;
    near->sentient->iThreatBiasGroupIndex = 1;
    // The first index is the candidate's group and the second the actor's, which is 0 here.
    g_threatBias.threatTable[1][0] = THREAT_IGNORE;
    EXPECT_TRUE(Actor_IsIgnoredSentient(m_actor->sentient, near->sentient));
    Choose();
    EXPECT_EQ(far, Enemy()) << "the near one's group is ignored by the actor's";
    g_threatBias.threatTable[1][0] = 100;
    EXPECT_EQ(100 + 1000 + 4608, Actor_ThreatScore(m_actor, near->sentient, 100.0f));
    // Attackers: each other one costs 150; being the current enemy adds 500 when aware.
    near->sentient->attackerCount = 2;
    Sentient_SetEnemy(m_actor->sentient, near);
    // The sum is 5908; the two attackers counted exclude this actor itself.
    EXPECT_EQ(100 + 1000 + 4608 - 2 * 150 + 500, Actor_ThreatScore(m_actor, near->sentient, 100.0f));
    Sentient_SetEnemy(m_actor->sentient, nullptr);
    near->sentient->attackerCount = 0;
    m_actor->combat.pacifist = 1;
    EXPECT_EQ(THREAT_IGNORE, Actor_ThreatScore(m_actor, near->sentient, 100.0f)) << "a pacifist not attacked";
    m_actor->combat.pacifist = 0;
    // The table is shared by all actors, so a group left set would alter later scores.
    Actor_ClearThreatBiasGroups();
}

TEST_F(ActorThreatTest, SecondaryTargetsLieApartFromTheEnemy)
{
    // The enemy ahead, one beside it (same direction, same distance), one to the side.
    game_entity_t *enemy = Player(0, 372.0f);
    // Seen from the actor at x = -128 this one is 500 ahead and 20 aside, a little over 2 degrees
    // off the enemy, while the third is 400 away at 90 degrees.
    game_entity_t *beside = Player(1, 372.0f, 20.0f);
    game_entity_t *side = Player(2, -128.0f, 400.0f);
    Seen(enemy);
    Seen(beside);
    Seen(side);
    // The bias settles which one becomes the enemy, since the player to the side is nearer.
    enemy->sentient->iThreatBias = 10000;
    Choose();
    ASSERT_EQ(enemy, Enemy());
    ASSERT_EQ(1, m_actor->threat.numSecondaryTarget);
    EXPECT_EQ(side, m_actor->threat.secondaryTarget[0].ent.ent());
    EXPECT_TRUE(m_actor->threat.secondaryTargetsAhead) << "at a right angle counts as ahead";
    // Switching the feature off stops the list from being renewed but does not empty it.
    Dvar_SetBool(ai_secondaryThreats, false);
    Choose();
    EXPECT_EQ(1, m_actor->threat.numSecondaryTarget) << "left as they were";
    Dvar_SetBool(ai_secondaryThreats, true);
}

TEST_F(ActorThreatTest, OutsideZombiesACandidateNeedsAPathAndTheAnswerIsKeptASecond)
{
    game_entity_t *offGraph = Player(0, -1400.0f, -1400.0f);
    Seen(offGraph);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    EXPECT_EQ(THREAT_IGNORE, Actor_ThreatScore(m_actor, offGraph->sentient, 1800.0f)) << "no path leads there";
    EXPECT_EQ(level.time, Info(offGraph)->pathCheckTime);
    EXPECT_EQ(0, Info(offGraph)->pathExists);
    // Within a second the answer is not searched again; after it, it is.
    Info(offGraph)->pathExists = 1;
    level.time += 1000;
    EXPECT_NE(THREAT_IGNORE, Actor_ThreatScore(m_actor, offGraph->sentient, 1800.0f));
    level.time += 1;
    EXPECT_EQ(THREAT_IGNORE, Actor_ThreatScore(m_actor, offGraph->sentient, 1800.0f));
    // A path of the actor's own ending within 64 units of it is enough.
    path_t &path = m_actor->navigation.Path;
    path.wPathLen = 2;
    // The goal is 60 units from the candidate, inside the 64 allowed, and it counts although the
    // search just before found no path.
    Vec3Set(path.vFinalGoal, -1400.0f, -1340.0f, 0.0f);
    EXPECT_NE(THREAT_IGNORE, Actor_ThreatScore(m_actor, offGraph->sentient, 1800.0f));
    path.wPathLen = 0;
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
}

TEST_F(ActorThreatTest, TheThreatDisplayLabelsEachCandidateWithItsReasonOrItsTerms)
{
    game_entity_t *seen = Player(0, -28.0f);
    Player(1, 300.0f); // known of by no one
    Seen(seen);
    m_actor->ent->r.currentOrigin[0] = 72.0f;
    const auto texts = [] {
        std::vector<std::string> out;
        for (int i = 0; i < TestDebug_StringCount(); ++i)
            out.emplace_back(TestDebug_Strings()[i].text);
        return out;
    };
    // Compares whole labels, so "enemy" does not match "enemy (0.873)".
    const auto has = [](const std::vector<std::string> &all, const std::string &text) {
        return std::find(all.begin(), all.end(), text) != all.end();
    };
    TestDebug_ClearStrings();
    TestDebug_ClearLines();
    // This choice draws nothing but makes the seen player the current enemy, which is why the
    // later labels include the bonus of 500.
    Choose();
    EXPECT_EQ(0, TestDebug_StringCount()) << "the display is off";

    Dvar_SetBool(ai_debugThreatSelection, true);
    Dvar_SetInt(ai_debugEntIndex, m_actor->ent->s.number + 1);
    Choose();
    EXPECT_EQ(0, TestDebug_StringCount()) << "another entity's display";

    Dvar_SetInt(ai_debugEntIndex, -1);
    Choose();
    const std::vector<std::string> all = texts();
    // 100 units away and seen: awareness 1000 and distance 4608; the current enemy adds 500.
    const char *expected[] = {"unaware", "Total: 6108 (0.873)", "Bias 0", "BiasGroup 0",
                              "Awareness 1000 (visible)", "Dist 4608 (100.0)", "No cover 0", "Attacker 0",
                              "CurBonus 500", "Suppressed 0", "enemy (0.873)"};
    for (const char *text : expected)
        EXPECT_TRUE(has(all, text)) << text;
    EXPECT_EQ(3, TestDebug_LineCount()) << "a line to each candidate and one to the choice";
    EXPECT_EQ(10, TestDebug_Strings()[0].duration) << "for the threat interval";

    // A favourite is taken without regard to score, so its label carries no fraction.
    m_actor->combat.favoriteenemy.setEnt(seen);
    TestDebug_ClearStrings();
    Choose();
    EXPECT_TRUE(has(texts(), "enemy"));
    m_actor->combat.favoriteenemy.setEnt(nullptr);
    Dvar_SetBool(ai_debugThreatSelection, false);
}

} // namespace
