// Sentients on the path test map: enemies and their attacker counts with the delayed enemy
// time, a released or dead sentient forgotten by the others, the once-a-second nearest-node check, the
// body positions, and cover nodes that face a held node kept from the holder's team.
#include <gtest/gtest.h>

#include <vector>

#include "game/actor_test_support.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_target.h"
#include "game/g_utils.h"
#include "game/path_claims.h"
#include "game/path_test_support.h"
#include "game/sentient.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/zombie_path_lane.h"
#include "vehicle/vehicle_record.h"
#include "universal/com_vector.h"

namespace {

// Sets up four lane nodes, with classnames and angles from Nodes() and stored flags from Lump().
// Entities made with NewSentient are tracked in m_ents and released before the base fixture is
// torn down.
class SentientTest : public PathMapTest {
protected:
    std::vector<PathTestNode> Nodes() const override
    {
        // Nodes 0 and 2 have yaw 0 and node 1 has yaw 180, so node 1 looks back at node 0 while
        // node 2 looks the same way as node 0. Node 3 keeps what LaneNodes gave it and serves the
        // claim tests that need no facing.
        std::vector<PathTestNode> nodes = LaneNodes(4);
        nodes[0].classname = "node_cover_stand";
        nodes[0].keys = {{"angles", "0 0 0"}};
        nodes[1].classname = "node_cover_crouch";
        nodes[1].keys = {{"angles", "0 180 0"}};
        nodes[2].classname = "node_cover_crouch";
        nodes[2].keys = {{"angles", "0 0 0"}};
        return nodes;
    }
    // The map compiler stores the nodes' flags: the facings are valid.
    std::vector<uint8_t> Lump() const override
    {
        PathLumpGraph graph = PathLump_Chain(4, 64.0f);
        for (PathLumpNode &node : graph.nodes)
            node.spawnflags = PNF_ANGLEVALID;
        return PathLump_Build(graph);
    }
    void TearDown() override
    {
        // The sentient goes before its entity, and only if it is still there: a test may have
        // freed it already and left the entity in the list.
        for (game_entity_t *ent : m_ents) {
            if (ent->sentient)
                Sentient_Free(ent->sentient);
            G_FreeEntity(ent);
        }
        PathMapTest::TearDown();
    }
    // Spawns an entity with a sentient on the given team and leaves both to TearDown. A test that
    // frees the entity itself must take it out of m_ents, or it would be freed twice.
    sentient_t *NewSentient(int team)
    {
        game_entity_t *ent = G_Spawn();
        m_ents.push_back(ent);
        sentient_t *s = Sentient_Alloc(ent);
        Sentient_SetTeam(s, team);
        return s;
    }
    std::vector<game_entity_t *> m_ents;
};

// Follows the enemy of one sentient through a, a again, b and none: a's attackerCount goes 1, 1, 0
// and b's goes 1, 0.
TEST_F(SentientTest, EnemiesMoveAttackerCountsAndStartTheEnemyDelay)
{
    sentient_t *self = NewSentient(1);
    sentient_t *a = NewSentient(2);
    sentient_t *b = NewSentient(2);
    // The call returns the enemy's entity number, and the notify time is set one second ahead of
    // level.time.
    EXPECT_EQ(a->ent->s.number, Sentient_SetEnemy(self, a->ent, true, false));
    EXPECT_EQ(level.time + 1000, self->iEnemyNotifyTime);
    Sentient_SetEnemy(self, a->ent);
    EXPECT_EQ(1, a->attackerCount) << "the same enemy again changes no count";
    Sentient_SetEnemy(self, b->ent);
    EXPECT_EQ(0, a->attackerCount);
    EXPECT_EQ(1, b->attackerCount);
    // No enemy is reported as 1023 and not as 0, since 0 is the number of a real entity. Clearing
    // the enemy also drops the pending notify time.
    EXPECT_EQ(1023, Sentient_SetEnemy(self, nullptr));
    EXPECT_EQ(0, b->attackerCount);
    EXPECT_EQ(0, self->iEnemyNotifyTime);
}

TEST_F(SentientTest, AReleasedSentientIsForgottenByTheOthers)
{
    sentient_t *self = NewSentient(1);
    sentient_t *other = NewSentient(2);
    // The slot is written by hand, so the test depends on nothing that would make self remember
    // the other.
    self->rememberedEntities[2] = other->ent->s.number;
    Sentient_SetEnemy(other, self->ent);
    // Kept because other must not be read once it is freed, while its entity lives on until
    // TearDown.
    game_entity_t *ent = other->ent;
    Sentient_Free(other);
    EXPECT_EQ(nullptr, ent->sentient);
    EXPECT_EQ(0, self->rememberedEntities[2]);
    EXPECT_EQ(0, self->attackerCount) << "its enemy lost the attacker";
}

// A sentient's entity that goes (a player leaving, a vehicle deleted) takes with it what others
// keep of it: a player's cursor hint and weapon lock, its target slot, what stands on it.
TEST_F(SentientTest, AFreedSentientsEntityLeavesNoReferenceBehind)
{
    // Entity 0 is made a connected client by hand. It does not come from NewSentient, so TearDown
    // knows nothing of it and the end of the test has to undo each step.
    game_entity_t *player = &g_entities[0];
    player->r.inuse = 1;
    player->client = &g_clients[0];
    player->client->sess.connected = CON_CONNECTED;
    sentient_t *watcher = Sentient_Alloc(player);
    ASSERT_NE(nullptr, watcher);
    Sentient_SetTeam(watcher, 1);

    sentient_t *leaving = NewSentient(2);
    game_entity_t *ent = leaving->ent;
    // The test frees this entity itself, so it leaves the list, where NewSentient has just put it
    // last.
    m_ents.pop_back();
    const int number = ent->s.number;
    const vec3_t offset = {0.0f, 0.0f, 16.0f};
    ASSERT_TRUE(G_SetTarget(ent, offset));
    // The two flags go with the references written directly below: the player's cursor hint and
    // the rider standing on the entity.
    ent->flags |= FL_CURSOR_HINT_TARGET | FL_GROUND_SUPPORT;
    player->client->ps.cursorHintEntIndex = number;
    player->client->ps.weapLockedEntnum = number;
    game_entity_t *rider = G_Spawn();
    m_ents.push_back(rider);
    rider->s.groundEntityNum = number;

    G_FreeEntity(ent);
    EXPECT_EQ(ENTITYNUM_NONE, player->client->ps.cursorHintEntIndex);
    EXPECT_EQ(ENTITYNUM_NONE, player->client->ps.weapLockedEntnum) << "none, not the world's number";
    EXPECT_EQ(ENTITYNUM_NONE, rider->s.groundEntityNum);
    // The whole table is searched, so the check does not depend on which slot G_SetTarget picked.
    for (int i = 0; i < MAX_TARGETS; ++i)
        EXPECT_NE(ent, G_GetTargetSlot(i)->ent) << i;

    // The entity that takes the slot next is locked onto by nobody.
    game_entity_t *next = G_Spawn();
    m_ents.push_back(next);
    EXPECT_NE(next->s.number, player->client->ps.weapLockedEntnum);

    // The sentient is released while the client is still attached; then the player state is zeroed
    // and the client detached, so that the shared g_entities[0] and g_clients[0] carry no lock or
    // hint into a later test.
    Sentient_Free(watcher);
    player->client->ps = player_state_t{};
    player->client->sess.connected = CON_DISCONNECTED;
    player->client = nullptr;
    player->r.inuse = 0;
}

TEST_F(SentientTest, ADeadSentientLetsGoOfItsNodeAndEnemyAndIsForgottenButKeepsItsTeam)
{
    sentient_t *self = NewSentient(1);
    sentient_t *dead = NewSentient(2);
    path_node_t *held = Path_ConvertIndexToNode(3);
    // A claim is recorded at both ends, in the node and in the sentient's pClaimedNode, so both
    // are checked after the death.
    Sentient_ClaimNode(dead, held);
    ASSERT_TRUE(Path_IsNodeClaimedBy(held, dead));
    Sentient_SetEnemy(dead, self->ent);
    self->rememberedEntities[1] = dead->ent->s.number;
    // Unlike Sentient_Free, this leaves the record in place: dead is still read below, and
    // TearDown releases it.
    Sentient_Died(dead);
    EXPECT_FALSE(Path_IsNodeClaimedBy(held, dead));
    EXPECT_EQ(nullptr, dead->pClaimedNode);
    EXPECT_EQ(0, self->attackerCount);
    EXPECT_EQ(0, self->rememberedEntities[1]);
    EXPECT_EQ(2, dead->eTeam) << "it respawns into its team";
}

TEST_F(SentientTest, AReleasedSentientLeavesNoReservationBehind)
{
    sentient_t *leaving = NewSentient(1);
    sentient_t *next = NewSentient(1);
    path_node_t *node = Path_ConvertIndexToNode(3);
    // A priority node given up with a delay of 5000 stays owned by the sentient that left it. That
    // reservation is the state under test, and the assertion below makes sure it exists before the
    // sentient is freed.
    node->constant.spawnflags |= PNF_PRIORITY;
    Path_ClaimNode(node, leaving);
    Path_RelinquishNode(leaving, 5000);
    ASSERT_EQ(leaving, node->dynamic.pOwner);
    Sentient_Free(leaving);
    EXPECT_EQ(nullptr, node->dynamic.pOwner) << "no owner pointing at a released record";
    EXPECT_TRUE(Path_CanClaimNode(node, next));
    Path_ClaimNode(node, next);
    EXPECT_EQ(next, node->dynamic.pOwner);
    Path_RelinquishNodeNow(next);
    // Lump() stores no priority flag, so clearing the bit gives node 3 its map flags back.
    node->constant.spawnflags &= ~static_cast<uint32_t>(PNF_PRIORITY);
}

// Scripts may put a sentient on "free" or "spectator": such a sentient holds no node.
TEST_F(SentientTest, OnlyAPlayingTeamHoldsANode)
{
    sentient_t *s = NewSentient(1);
    path_node_t *node = Path_ConvertIndexToNode(3);
    Sentient_ClaimNode(s, node);
    ASSERT_EQ(node, s->pClaimedNode);
    // Each pass checks two ways: moving to the team drops a node already held, and a claim made
    // while on it is refused. Going back to team 1 and claiming again gives the next pass a held
    // node to start from.
    for (const int team : {0, 9}) {
        Sentient_SetTeam(s, team);
        EXPECT_EQ(nullptr, s->pClaimedNode) << team;
        EXPECT_EQ(nullptr, node->dynamic.pOwner) << team;
        Sentient_ClaimNode(s, node);
        EXPECT_EQ(nullptr, s->pClaimedNode) << "refused on team " << team;
        Sentient_SetTeam(s, 1);
        Sentient_ClaimNode(s, node);
        ASSERT_EQ(node, s->pClaimedNode);
    }
    Sentient_ClaimNode(s, nullptr);
}

TEST_F(SentientTest, TheNearestNodeCheckFallsOnItsSecondAndWhenAsked)
{
    sentient_t *s = NewSentient(1);
    const int entnum = s->ent->s.number;
    // The check's frame: (entity number x 50 + time) a multiple of 1000.
    const int base = level.time - level.time % 1000 + 1000;
    // For entity 70 and a level.time of 1200, base is 2000 and 70 x 50 leaves 500, so due is 2500
    // and 3500 + 2500 = 6000 is a multiple of 1000. The outer remainder covers a number such as
    // 40, where 1000 - 0 would otherwise put due a whole second late.
    const int due = base + (1000 - entnum * 50 % 1000) % 1000;
    // At 50 ms past due the sum leaves a remainder of 50, so the check is refused even with true
    // passed. The time then steps back to due itself.
    level.time = due + 50;
    EXPECT_FALSE(Sentient_NearestNodeCheckDue(s, true)) << "not its frame";
    level.time = due;
    EXPECT_TRUE(Sentient_NearestNodeCheckDue(s, false)) << "asked on an earlier frame";
    // From here on the time and the argument stay the same, and only the cached node, set by hand,
    // decides the answer.
    s->pNearestNode = Path_ConvertIndexToNode(1);
    EXPECT_FALSE(Sentient_NearestNodeCheckDue(s, false)) << "a linked cached node";
    s->pNearestNode->dynamic.wLinkCount = 0;
    EXPECT_TRUE(Sentient_NearestNodeCheckDue(s, false)) << "a cached node without a connected link";
    // Puts back the count of a node with a neighbour on each side.
    s->pNearestNode->dynamic.wLinkCount = 2;
}

TEST_F(SentientTest, PositionsOfABoxedEntityAndAPlayer)
{
    sentient_t *s = NewSentient(1);
    game_entity_t *ent = s->ent;
    const vec3_t origin = {10.0f, 20.0f, 30.0f};
    Vec3Copy(origin, ent->r.currentOrigin);
    // The box runs from -10 to 50 around the origin's height of 30, so its middle is 30 + (50 -
    // 10) / 2 = 50.
    ent->r.mins[2] = -10.0f;
    ent->r.maxs[2] = 50.0f;
    vec3_t out;
    Sentient_GetCenter(s, out);
    EXPECT_EQ(50.0f, out[2]) << "the middle of the box";
    Sentient_GetOrigin(s, out);
    EXPECT_EQ(20.0f, out[1]);

    // With a client attached the box no longer decides: the centre comes out 35 above the origin
    // instead of 20, the aim point 42 above it, and the velocity is the player state's.
    ent->client = &g_clients[0];
    ent->client->ps.viewHeightCurrent = 60.0f;
    ent->client->ps.velocity[0] = 7.0f;
    Sentient_GetCenter(s, out);
    EXPECT_EQ(65.0f, out[2]);
    Sentient_GetAimPoint(s, out);
    EXPECT_FLOAT_EQ(72.0f, out[2]);
    Sentient_GetVelocity(s, out);
    EXPECT_EQ(7.0f, out[0]);
    ent->client->ps.velocity[0] = 0.0f;
    // The client is only borrowed, so it is detached before TearDown frees the entity.
    ent->client = nullptr;
}

TEST_F(SentientTest, CoverFacingTheHeldNodeIsKeptFromTheTeam)
{
    sentient_t *s = NewSentient(1);
    path_node_t *held = Path_ConvertIndexToNode(0);
    // The holder is on team 1, whose entry in a node's iValidTime is index 0; a time in the future
    // there keeps the node from that team.
    Sentient_ClaimNode(s, held);
    ASSERT_EQ(held, s->pClaimedNode);
    // The claim runs the check at once.
    EXPECT_EQ(level.time + 2500, Path_ConvertIndexToNode(1)->dynamic.iValidTime[0])
        << "in front of the held node and facing it";
    EXPECT_EQ(0, Path_ConvertIndexToNode(2)->dynamic.iValidTime[0]) << "too far, and facing away";
    // The next check falls 50 ms before the 2500 ms block runs out, so a node that is still held
    // can renew it without a gap.
    EXPECT_EQ(level.time + 2450, s->iNextFacingCheckTime);
    // Zeroing the time makes any new write visible. level.time has not moved, so the direct call
    // below must leave it at 0.
    Path_ConvertIndexToNode(1)->dynamic.iValidTime[0] = 0;
    Sentient_UpdateClaimedNodeFacing(s);
    EXPECT_EQ(0, Path_ConvertIndexToNode(1)->dynamic.iValidTime[0]) << "checked again only after 2.45 s";
    Sentient_ClaimNode(s, nullptr);
}

// In zombies games with "zombie_double_wide_checks" a wide actor's nearest node must fit its
// body: one that is not double wide is only the fallback candidate.
class SentientZombieNodeTest : public ZombieLaneGameTest {
protected:
    // Registered as the engine does, before the fixture counts the live strings.
    static void SetUpTestSuite()
    {
        ZombieLaneGameTest::SetUpTestSuite();
        // Registered once for the suite and off, the value TearDown returns it to; SetUp only
        // looks it up by name.
        Dvar_RegisterBool("zombie_double_wide_checks", false, DVAR_GAME_INIT_RESET | DVAR_EXTERNAL,
                          "Whether to do double wide checks when finding a start node for a pathfinding check");
    }
    void SetUp() override
    {
        ZombieLaneGameTest::SetUp();
        m_checks = Dvar_FindVar("zombie_double_wide_checks");
        ASSERT_NE(nullptr, m_checks);
    }
    void TearDown() override
    {
        // Switched off here and not in the tests, so one that stops at a failed assertion cannot
        // leave the checks on for the next.
        Dvar_SetBool(m_checks, false);
        ZombieLaneGameTest::TearDown();
    }
    // A player standing on the lane's fourth node.
    game_entity_t *LanePlayer(int clientNum, int team)
    {
        // Only x and y come from the lane, and z is 0. Two players made here stand on the same
        // spot. Each comes with a sentient, which the tests use without allocating one.
        const float at[3] = {kZombieLane[3][0], kZombieLane[3][1], 0.0f};
        return AddPlayer(clientNum, at, team);
    }
    const dvar_t *m_checks = nullptr;
};

TEST_F(SentientZombieNodeTest, AWideActorNeedsADoubleWideNearestNode)
{
    actor_t *actor = &g_actors[0];
    sentient_t *s = actor->sentient;
    path_node_t *node = &g_pathData.nodes[0];
    // The actor and the node are shared game state, so the width is saved here and put back at the
    // end.
    const float halfWidth = actor->Physics.vMaxs[0];
    actor->Physics.vMaxs[0] = 30.0f;
    node->constant.spawnflags &= ~static_cast<uint32_t>(PNF_DOUBLE_WIDE);
    // Each row gives the dvar, the node's flag and the expected bNearestNodeBad. The loop sets the
    // double wide flag but never clears it, so the row that needs it has to come last.
    const struct {
        bool checks;
        bool doubleWide;
        int bad;
    } cases[] = {{false, false, 0}, {true, false, 1}, {true, true, 0}};
    for (const auto &c : cases) {
        Dvar_SetBool(m_checks, c.checks);
        if (c.doubleWide)
            node->constant.spawnflags |= PNF_DOUBLE_WIDE;
        // Without this the cached node and its bad mark from the row before could answer for the
        // new settings.
        Sentient_InvalidateNearestNode(s);
        // Node 0 is returned in all three rows, even when it is marked bad: a fallback is still an
        // answer.
        EXPECT_EQ(node, Sentient_NearestNode(s)) << c.checks << c.doubleWide;
        EXPECT_EQ(c.bad, s->bNearestNodeBad) << c.checks << c.doubleWide;
    }
    actor->Physics.vMaxs[0] = halfWidth;
    node->constant.spawnflags &= ~static_cast<uint32_t>(PNF_DOUBLE_WIDE);
}

TEST_F(SentientZombieNodeTest, AVehicleLooksFromItsEyeTagOrElseFromItsMiddle)
{
    game_entity_t *ent = G_Spawn();
    const vec3_t origin = {-128.0f, 0.0f, 40.0f};
    Vec3Copy(origin, ent->r.currentOrigin);
    Vec3Set(ent->r.mins, -20.0f, -20.0f, 0.0f);
    Vec3Set(ent->r.maxs, 20.0f, 20.0f, 30.0f);
    // A local record: the entity's pointer to it has to be cleared before the entity is freed and
    // the record goes out of scope.
    scr_vehicle_t vehicle = {};
    ent->vehicle = &vehicle;
    sentient_t *s = Sentient_Alloc(ent);
    ASSERT_TRUE(s);
    vec3_t eye;
    Sentient_GetEyePosition(s, eye);
    // The box is 0 to 30 high on an origin at 40, so its middle is 40 + 15 = 55.
    EXPECT_EQ(55.0f, eye[2]) << "no model: the middle of its box";

    m_type->SetModel(ent, kZombieEyedModel);
    vec3_t tag;
    ASSERT_TRUE(G_DObjGetWorldTagPos(ent, scr_const.tag_eye, tag));
    Sentient_GetEyePosition(s, eye);
    EXPECT_EQ(tag[0], eye[0]);
    EXPECT_EQ(tag[1], eye[1]);
    EXPECT_EQ(tag[2], eye[2]);
    // Shows that the tag is not at the middle's height by chance, which would let the checks above
    // pass without the tag being used.
    EXPECT_NE(55.0f, eye[2]);

    Sentient_Free(s);
    ent->vehicle = nullptr;
    G_FreeEntity(ent);
}

// The head of an actor is its eye in the safe form: an eye left outside its body (an animation
// that moved it far) gives the point above its origin.
TEST_F(SentientZombieNodeTest, AnActorsHeadIsItsSafeEye)
{
    actor_t *actor = &g_actors[0];
    const float *o = actor->ent->r.currentOrigin;
    // Written straight into the actor's sight, as no animation runs here. 500 units up is far
    // outside the body, so the fallback is taken.
    Vec3Set(actor->sight.eyePosition, o[0], o[1], o[2] + 500.0f);
    vec3_t head;
    Sentient_GetHeadPosition(actor->sentient, head);
    EXPECT_EQ(o[0], head[0]);
    EXPECT_EQ(o[2] + 56.0f, head[2]) << "56 above the origin, the eye neither used nor updated";
    EXPECT_EQ(o[2] + 500.0f, actor->sight.eyePosition[2]);
}

TEST_F(SentientZombieNodeTest, ANewEnemyInSightIsWhereTheActorLastSawIt)
{
    actor_t *actor = &g_actors[0];
    Sentient_SetTeam(actor->sentient, 1);
    game_entity_t *seen = LanePlayer(0, 2);
    game_entity_t *unseen = LanePlayer(1, 2);
    // This is the only difference between the two players, who share a team and a position: the
    // actor's cache holds a sighting of one and none of the other.
    VisCache_Update(&Actor_GetSentientInfo(actor, seen->sentient)->VisCache, true);
    // The unseen player comes first, because a sighting stored for the other could leave the valid
    // flag at 1 and hide the result.
    Sentient_SetEnemy(actor->sentient, unseen);
    EXPECT_EQ(0, actor->sight.lastEnemySightPosValid) << "not in sight";
    Sentient_SetEnemy(actor->sentient, seen);
    ASSERT_EQ(1, actor->sight.lastEnemySightPosValid);
    vec3_t eye;
    Sentient_GetEyePosition(seen->sentient, eye);
    // The stored position is the enemy's eye and not its origin, which the height tells apart.
    EXPECT_EQ(eye[2], actor->sight.lastenemysightpos[2]);
    Sentient_SetEnemy(actor->sentient, nullptr);
}

TEST_F(SentientZombieNodeTest, AnActorWhoseEnemyLeavesIsToldAndWeighsItsThreatsAgain)
{
    actor_t *actor = &g_actors[0];
    Sentient_SetTeam(actor->sentient, 1);
    const float at[3] = {kZombieLane[3][0], kZombieLane[3][1], 0.0f};
    game_entity_t *leaving = G_Spawn();
    Vec3Copy(at, leaving->r.currentOrigin);
    sentient_t *other = Sentient_Alloc(leaving);
    ASSERT_TRUE(other);
    Sentient_SetTeam(other, 2);
    Sentient_SetEnemy(actor->sentient, leaving);
    // Watching starts after the enemy is set, so the single notify counted below comes from losing
    // it.
    WatchNotifies(actor->ent);
    // The next weighing is put half a second ahead; the loss has to pull it back to 0 so that the
    // actor does not wait for it.
    actor->threat.threatUpdateTime = level.time + 500;
    Sentient_Free(other);
    G_FreeEntity(leaving);
    EXPECT_FALSE(actor->sentient->targetEnt.isDefined());
    EXPECT_EQ(1, NotifyCount("enemy"));
    EXPECT_EQ(0, actor->threat.threatUpdateTime);
}

// A sentient that goes while its entity stays (a vehicle's wreck) is no actor's melee partner any
// longer, once some sentient fights that actor; a partner that stays is kept.
TEST_F(SentientZombieNodeTest, ASentientThatGoesIsNoLongerTheMeleePartnerOfTheActorFought)
{
    actor_t *actor = &g_actors[0];
    Sentient_SetTeam(actor->sentient, 2);
    game_entity_t *fighter = LanePlayer(0, 1);
    game_entity_t *partner = LanePlayer(1, 1);
    // This fight is the precondition: the actor's melee partner is cleared only when some sentient
    // has the actor as its enemy.
    Sentient_SetEnemy(fighter->sentient, actor->ent);
    game_entity_t *leaving = G_Spawn();
    Vec3Copy(fighter->r.currentOrigin, leaving->r.currentOrigin);
    sentient_t *other = Sentient_Alloc(leaving);
    ASSERT_TRUE(other);
    Sentient_SetTeam(other, 1);

    // First round: the sentient that goes is not the partner, so the partner has to survive the
    // release.
    actor->sentient->syncedMeleeTarget.setEnt(partner);
    Sentient_Free(other);
    EXPECT_EQ(partner, actor->sentient->syncedMeleeTarget.ent()) << "another partner stays";

    // The same entity takes a new sentient for the second round, this time as the partner itself.
    other = Sentient_Alloc(leaving);
    ASSERT_TRUE(other);
    actor->sentient->syncedMeleeTarget.setEnt(leaving);
    Sentient_Free(other);
    // The entity is still in use, so the reference was dropped because the sentient went and not
    // because its entity was freed.
    EXPECT_TRUE(leaving->r.inuse);
    EXPECT_FALSE(actor->sentient->syncedMeleeTarget.isDefined());
    EXPECT_EQ(actor->ent, fighter->sentient->targetEnt.ent()) << "the fight goes on";
    G_FreeEntity(leaving);
    Sentient_SetEnemy(fighter->sentient, nullptr);
}

} // namespace
