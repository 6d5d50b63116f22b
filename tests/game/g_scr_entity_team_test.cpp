// Teams, owners and trigger restrictions of non-player entities as scripts set them, read back
// through the bytes the use code honours; turret arcs, turret types and owners; the killcam field
// of view of movers; face events; plane spawns and model parts.
#include "game/g_scr_player_test_support.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "bgame/bg_perks.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "game/actor.h"
#include "game/g_bot.h"
#include "game/g_csindex.h"
#include "game/g_animscripted.h"
#include "game/g_dobj.h"
#include "game/g_scr_entity_team.h"
#include "game/g_use.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_sessionmode.h"
#include "server/sv_game.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/game_test_model.h"
#include "turret/turret.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/dobj_utils.h"
#include "xanim/xanim.h"
#include "xanim/xanim_test_support.h"

namespace {

// Gives the two players opposite teams, so that results taken from a player's team can be told
// apart.
class EntityTeamTest : public PlayerBuiltinTest {
protected:
    void SetUp() override
    {
        // The base set-up must run first, because the client data written below belongs to its
        // players.
        PlayerBuiltinTest::SetUp();
        Client(0)->sess.cs.team = TEAM_ALLIES;
        Client(1)->sess.cs.team = TEAM_AXIS;
    }
    static int N(const game_entity_t *ent) { return ent->s.number; }
};

TEST_F(EntityTeamTest, TriggerTeamsPerksAndClaimsWriteTheUseBytes)
{
    game_entity_t *trigger = SpawnedOfClass("trigger_use");
    game_entity_t *radius = SpawnedOfClass("trigger_radius");
    game_entity_t *model = SpawnedOfClass("script_model");

    // With excludeTeam at 1 the named team is the one kept out: axis is blocked and allies may use
    // the trigger.
    Method(N(trigger), "setexcludeteamfortrigger", {S("axis")});
    EXPECT_EQ(TEAM_AXIS, trigger->triggerTeam);
    EXPECT_EQ(1, trigger->trigger.excludeTeam);
    EXPECT_TRUE(G_TriggerTeamBlocks(trigger, TEAM_AXIS));
    EXPECT_FALSE(G_TriggerTeamBlocks(trigger, TEAM_ALLIES));
    // The same team with excludeTeam back at 0 means the reverse, so now allies are blocked.
    // Setting a team must therefore clear the exclude byte left by the call before.
    Method(N(trigger), "setteamfortrigger", {S("axis")});
    EXPECT_EQ(0, trigger->trigger.excludeTeam);
    EXPECT_TRUE(G_TriggerTeamBlocks(trigger, TEAM_ALLIES));
    // The name "free" lifts the restriction, and the stored team is 0.
    Method(N(trigger), "setteamfortrigger", {S("free")});
    EXPECT_EQ(0, trigger->triggerTeam);
    EXPECT_EQ("setteamfortrigger: trigger entity must be of type trigger_use, trigger_use_touch, trigger_radius, "
              "trigger_box or trigger_radius_use",
              Method(N(model), "setteamfortrigger", {S("axis")}).error);

    const int quieter = BG_GetPerkIndexForName("specialty_quieter");
    Method(N(trigger), "setperkfortrigger", {S("specialty_quieter")});
    // The byte holds the perk's index plus one, so 0 is left to mean that no perk is needed. An
    // unknown perk name stores that 0.
    EXPECT_EQ(quieter + 1, trigger->trigger.requiredPerk);
    Method(N(trigger), "setperkfortrigger", {S("no_such_perk")});
    EXPECT_EQ(0, trigger->trigger.requiredPerk);

    // A claim by another client stays; the claimer's own release frees it.
    EXPECT_EQ("", Method(0, "clientclaimtrigger", {E(N(trigger))}).error);
    // The claimant is stored as client number plus one: client 0 gives 1, and 0 means unclaimed.
    EXPECT_EQ(1, trigger->trigger.claimant);
    Method(1, "clientclaimtrigger", {E(N(trigger))});
    EXPECT_EQ(1, trigger->trigger.claimant);
    // A release by a client that does not hold the claim changes nothing and is no error.
    Method(1, "clientreleasetrigger", {E(N(trigger))});
    EXPECT_EQ(1, trigger->trigger.claimant);
    Method(0, "clientreleasetrigger", {E(N(trigger))});
    EXPECT_EQ(0, trigger->trigger.claimant);
    Method(1, "clientclaimtrigger", {E(N(trigger))});
    // Called on the trigger itself, the release needs no client and frees client 1's claim.
    Method(N(trigger), "releaseclaimedtrigger", {});
    EXPECT_EQ(0, trigger->trigger.claimant);

    EXPECT_EQ("releaseclaimedtrigger: trigger entity must be of type trigger_use or trigger_use_touch",
              Method(N(radius), "releaseclaimedtrigger", {}).error);
    // A client may ask to release a trigger_radius without an error, although
    // releaseclaimedtrigger just refused the same entity.
    EXPECT_EQ("", Method(0, "clientreleasetrigger", {E(N(radius))}).error);
    // Caller and argument are checked separately: first a model as the claimer, then a model as
    // the trigger.
    EXPECT_EQ("clientclaimtrigger: claimer must be a client.",
              Method(N(model), "clientclaimtrigger", {E(N(trigger))}).error);
    EXPECT_EQ("clientclaimtrigger: trigger entity must be of type trigger_use or trigger_use_touch or "
              "trigger_radius or trigger_box or trigger_radius_use",
              Method(0, "clientclaimtrigger", {E(N(model))}).error);
    EXPECT_EQ("setignoreentfortrigger: trigger entity must be of type trigger_radius_use",
              Method(N(radius), "setignoreentfortrigger", {E(0)}).error);
    G_FreeEntity(trigger);
    G_FreeEntity(radius);
    G_FreeEntity(model);
}

TEST_F(EntityTeamTest, TeamsAndOwnersOfEntities)
{
    game_entity_t *mover = SpawnedOfClass("script_model");
    // The type is set by hand, since the team and owner calls below are tried on a script mover.
    mover->s.eType = ET_SCRIPTMOVER;
    Method(N(mover), "setteam", {S("axis")});
    Method(N(mover), "setowner", {E(1)});
    // Team and owner share one word, with the team in the low bits and the owner's number above
    // FACTION_OWNER_SHIFT.
    EXPECT_EQ(TEAM_AXIS | (1 << FACTION_OWNER_SHIFT), mover->s.lerp.faction.teamAndOwnerIndex);
    // Only the team part is replaced. The owner, client 1, must still be in the word.
    Method(N(mover), "setvehicleteam", {S("allies")});
    EXPECT_EQ(TEAM_ALLIES | (1 << FACTION_OWNER_SHIFT), mover->s.lerp.faction.teamAndOwnerIndex);
    // For this mover getteam gives "free" although its faction word holds allies. A player's
    // answer is the team in its session.
    EXPECT_EQ("\"free\"", Method(N(mover), "getteam", {}).value);
    EXPECT_EQ("\"axis\"", Method(1, "getteam", {}).value);
    EXPECT_EQ("SetTeam can not be used for players or actors", Method(0, "setteam", {S("axis")}).error);
    EXPECT_EQ("SetOwner can not be used for players or actors", Method(0, "setowner", {E(1)}).error);
    EXPECT_EQ("SetMissileOwner called on non-missile ent", Method(N(mover), "setmissileowner", {E(1)}).error);

    mover->s.eType = ET_MISSILE;
    // Once the entity is a missile, getteam answers from ownerTeam.
    mover->missile.ownerTeam = TEAM_AXIS;
    EXPECT_EQ("\"axis\"", Method(N(mover), "getteam", {}).value);
    // The owner goes to three places: the entity link, the parent client number and the faction
    // word. The word now holds the team of player 0, allies, and owner number 0, so nothing of
    // client 1 remains in it.
    Method(N(mover), "setmissileowner", {E(0)});
    EXPECT_EQ(&g_entities[0], mover->r.ownerNum.ent());
    EXPECT_EQ(0, mover->s.lerp.u.missile.parentClientNum);
    EXPECT_EQ(TEAM_ALLIES, mover->s.lerp.faction.teamAndOwnerIndex);
    // The link to the player is cleared by hand before the entity is freed.
    mover->r.ownerNum.setEnt(nullptr);

    // Writers of the turret words refuse any other kind.
    EXPECT_EQ("entity type 'script_model' is not a turret", Method(N(mover), "setturretowner", {E(0)}).error);
    EXPECT_EQ("entity type 'script_model' is not a turret", Method(N(mover), "setturrettype", {S("tow")}).error);
    G_FreeEntity(mover);
}

TEST_F(EntityTeamTest, KillcamFovAndUsableMovers)
{
    game_entity_t *mover = SpawnedOfClass("script_model");
    EXPECT_EQ("The SetFOVForKillcam command only works on script mover entities.\n",
              Method(N(mover), "setfovforkillcam", {I(10)}).error);
    mover->s.eType = ET_SCRIPTMOVER;
    // Both ends of the range are accepted. 121 is refused and must leave the 120 already stored.
    EXPECT_EQ("", Method(N(mover), "setfovforkillcam", {I(0)}).error);
    EXPECT_EQ("", Method(N(mover), "setfovforkillcam", {I(120)}).error);
    EXPECT_EQ(120, mover->s.un2.moverState.fov);
    EXPECT_EQ("The SetFOVForKillcam fov valid range is [0,120].\n",
              Method(N(mover), "setfovforkillcam", {I(121)}).error);
    EXPECT_EQ(120, mover->s.un2.moverState.fov);
    // The usable team is written to the same field as the field of view, so the 120 is lost. One
    // mover cannot hold both values.
    Method(N(mover), "makeusable", {S("axis")});
    EXPECT_EQ(TEAM_AXIS, mover->s.un2.moverState.fov);
    EXPECT_TRUE(mover->r.contents & CONTENTS_USE);
    G_FreeEntity(mover);
}

TEST_F(EntityTeamTest, TurretArcsTypesAndOwners)
{
    game_entity_t *turret = SpawnedOfClass("misc_turret");
    // The turret's data lives on the stack of this test, so the entity may point to it only until
    // the end of the test.
    TurretInfo info{};
    turret->pTurretInfo = &info;
    turret->s.eType = ET_TURRET;
    // With no owner at the start, the first setturretowner below has nothing to warn about.
    turret->s.otherEntityNum = ENTITYNUM_NONE;
    const int t = N(turret);
    // Arcs are given as positive sizes. The top and right ones are stored negated, as the minimum
    // pitch and yaw: 30 becomes -30 and 45 becomes -45. A negative size is taken as 0.
    Method(t, "settoparc", {F(-10)});
    EXPECT_EQ(0.0f, info.arcMinPitch);
    Method(t, "settoparc", {F(30)});
    EXPECT_EQ(-30.0f, info.arcMinPitch);
    Method(t, "setleftarc", {F(-10)});
    EXPECT_EQ(0.0f, info.arcMaxYaw);
    Method(t, "setrightarc", {F(45)});
    EXPECT_EQ(-45.0f, info.arcMinYaw);
    // The bottom arc is stored as given, like the left one, because it bounds the maximum side.
    Method(t, "setbottomarc", {F(20)});
    EXPECT_EQ(20.0f, info.arcMaxPitch);

    // The type name is matched without regard to case. It is recorded twice, as a flag in the
    // turret's data and as a networked flag.
    Method(t, "setturrettype", {S("SENTRY")});
    EXPECT_TRUE(info.flags & TURRET_TYPE_SENTRY);
    EXPECT_EQ(TURRET_NET_SENTRY, turret->s.lerp.u.turret.flags);
    // An unknown name is an error, but the old type has been removed by then: both words have lost
    // the sentry flag.
    EXPECT_EQ("hover, Unknown turret type.", Method(t, "setturrettype", {S("hover")}).error);
    EXPECT_FALSE(info.flags & TURRET_TYPE_SENTRY);
    EXPECT_EQ(0, turret->s.lerp.u.turret.flags);
    Method(t, "setturrettype", {S("microwave")});
    EXPECT_EQ(TURRET_NET_MICROWAVE, turret->s.lerp.u.turret.flags);

    Method(t, "setturretteam", {S("axis")});
    EXPECT_EQ(TEAM_AXIS, info.team);
    EnginePrintCapture prints;
    Method(t, "setturretowner", {E(0)});
    EXPECT_EQ(0, turret->s.otherEntityNum);
    EXPECT_FALSE(prints.Saw("WARNING: turret owner ent"));
    // A second owner brings a warning, not a refusal. The new owner is still written, as the next
    // two checks show.
    Method(t, "setturretowner", {E(1)});
    EXPECT_TRUE(prints.Saw("WARNING: turret owner ent has been set while there was already another owner ( 0 => 1 )\n"));
    EXPECT_EQ(1, turret->s.lerp.u.turret.ownerNum);
    // The faction word joins the team set earlier with the new owner's number, 1.
    EXPECT_EQ(TEAM_AXIS | (1 << FACTION_OWNER_SHIFT), turret->s.lerp.faction.teamAndOwnerIndex);
    // The pointer to the local data is taken away before the entity is freed, so that freeing it
    // does not reach the stack object.
    turret->pTurretInfo = nullptr;
    G_FreeEntity(turret);
}

TEST_F(EntityTeamTest, FaceEventsAndSmallQueries)
{
    game_entity_t *head = SpawnedOfClass("script_model");
    EnginePrintCapture prints;
    EXPECT_EQ("", Method(N(head), "sendfaceevent", {S("face_frown")}).error);
    // An unknown face is printed and not raised as an error. No event is added, so the sequence is
    // still 0 and the next valid event lands in slot 0.
    EXPECT_TRUE(prints.Saw("Invalid face state specified by script\n"));
    EXPECT_EQ(0, head->s.eventSequence);
    Method(N(head), "sendfaceevent", {S("face_pain")});
    EXPECT_EQ(EV_FACE_EVENT, head->s.events[0]);
    EXPECT_EQ(10, head->s.eventParms[0]);

    // At (100, 0, 0) with a yaw of 90 degrees, 10 units ahead are 10 units along y, which gives
    // (100, 10, 0).
    head->r.currentAngles[1] = 90.0f;
    head->r.currentOrigin[0] = 100.0f;
    EXPECT_EQ("(100, 10, 0)", Method(N(head), "localtoworldcoords", {V(10, 0, 0)}).value);
    EXPECT_EQ("0", Method(0, "istestclient", {}).value);
    // The answer 0 is for a real player who is no test client. An entity that is no player gets an
    // error instead.
    EXPECT_EQ("istestclient: entity must be a player entity", Method(N(head), "istestclient", {}).error);
    EXPECT_EQ("undefined", Method(0, "getpregameclass", {}).value);
    EXPECT_EQ("SetZombieName must be called on an AI, not on a 'script_model'",
              Method(N(head), "setzombiename", {S("z")}).error);
    // On an entity that is no AI the call raises nothing here, and the word stays 0.
    Method(N(head), "setzombieshrink", {I(3)});
    EXPECT_EQ(0, head->s.un1);
    G_FreeEntity(head);
}

// The name is drawn from the list the settings allow and applied to nobody: only the list moves.
TEST_F(EntityTeamTest, AZombieNameIsDrawnFromTheAllowedList)
{
    game_entity_t *zombie = SpawnedOfClass("script_model");
    // The entity borrows an actor slot, because setzombiename refuses anything that is not an AI.
    zombie->actor = &level.actors[0];
    // The renderer's settings, which the engine registers at its start.
    const dvar_t *friends = Dvar_RegisterBool("r_zombieNameAllowFriendsList", true, 0x80, "Friends' names may show");
    const dvar_t *developers = Dvar_RegisterBool("r_zombieNameAllowDevList", true, 0x80, "Developers' names may show");
    // Both settings may have been registered earlier with other values, so these are kept and put
    // back at the end.
    const bool hadFriends = Dvar_GetBool(friends);
    const bool hadDevelopers = Dvar_GetBool(developers);
    // A whole turn of the list: the next draw gives its first name again.
    std::vector<std::string> names{Bot_NextZombieName()};
    // The loop stops after drawing names[0] a second time, so the next draw gives names[1]. Every
    // check below counts on from there.
    for (std::string next = Bot_NextZombieName(); next != names[0]; next = Bot_NextZombieName())
        names.push_back(next);
    ASSERT_GT(names.size(), 2u);
    EngineEnv_SetDvar(friends, 1);
    EXPECT_EQ("", Method(N(zombie), "setzombiename", {S("z")}).error);
    // The check itself draws a name, so names[1] is used up and names[2] is next.
    EXPECT_EQ(names[1], Bot_NextZombieName()) << "no friends list on a dedicated server: nothing drawn";
    EngineEnv_SetDvar(friends, 0);
    EngineEnv_SetDvar(developers, 1);
    // With the developers' list allowed the call draws names[2], so the check after it finds
    // names[3].
    EXPECT_EQ("", Method(N(zombie), "setzombiename", {S("z")}).error);
    EXPECT_EQ(names[3], Bot_NextZombieName());
    EngineEnv_SetDvar(developers, 0);
    // With both lists off nothing is drawn, and the check finds names[4] directly after names[3].
    EXPECT_EQ("", Method(N(zombie), "setzombiename", {S("z")}).error);
    EXPECT_EQ(names[4], Bot_NextZombieName());
    EngineEnv_SetDvar(friends, hadFriends);
    EngineEnv_SetDvar(developers, hadDevelopers);
    // The borrowed actor is detached before the entity is freed, so that the free does not act on
    // the actor slot.
    zombie->actor = nullptr;
    G_FreeEntity(zombie);
}

TEST_F(EntityTeamTest, MenuEventsGoToTheSpectatorsFollowingThePlayer)
{
    // The event name must be in the index before it is sent: the message carries this number, and
    // a name without one is refused further down.
    const int event = G_LocalizedStringIndex("score_event");
    Client(1)->sess.cs.team = TEAM_SPECTATOR;
    // Client 1 follows player 0, which makes it a receiver of that player's menu events.
    Client(1)->sess.spectatorClient = 0;
    // Player 0's command count is kept to show that nothing was sent to the player itself.
    const int before = svs.clients[0].reliableSequence;
    EXPECT_EQ("", Method(0, "luinotifyeventtospectators", {IS("score_event"), I(2), I(5), IS("score_event")}).error);
    // Event, parameter count and the two parameters follow each other, and string parameters are
    // sent as their index.
    const std::string sent = "D " + std::to_string(event) + " 2 5 " + std::to_string(event);
    EXPECT_TRUE(SentToClient(1, sent));
    EXPECT_EQ(before, svs.clients[0].reliableSequence);
    // An undefined event is sent as index 0 with no parameters.
    Method(0, "luinotifyeventtospectators", {[] { Scr_AddUndefined(kInst); }});
    EXPECT_TRUE(SentToClient(1, "D 0 0"));

    // A count of 2 needs four arguments: the event, the count and two parameters. Only three were
    // given.
    EXPECT_EQ("Argument and parameter count mismatch. args: 3 paramters: 4",
              Method(0, "luinotifyeventtospectators", {IS("score_event"), I(2), I(5)}).error);
    // Here the count is right, so it is the float parameter that is refused.
    EXPECT_EQ("GScr_LUINotifyEvent: Expected Istrings or integers only.",
              Method(0, "luinotifyeventtospectators", {IS("score_event"), I(1), F(1.5f)}).error);
    EXPECT_EQ("Error sending LUI notify event: LUI event name other_event is not precached.",
              Method(0, "luinotifyeventtospectators", {IS("other_event")}).error);
    game_entity_t *prop = SpawnedOfClass("script_model");
    EXPECT_EQ("LUINotifyEvent: entity must be a player entity",
              Method(N(prop), "luinotifyeventtospectators", {IS("score_event")}).error);
    G_FreeEntity(prop);
}

TEST_F(EntityTeamTest, ReviveHintStrings)
{
    game_entity_t *radius = SpawnedOfClass("trigger_radius");
    // The optional second argument restricts the trigger to a team, and the hint's index is kept
    // in un1.
    EXPECT_EQ("", Method(N(radius), "setrevivehintstring", {S("Revive"), S("axis")}).error);
    EXPECT_EQ(TEAM_AXIS, radius->triggerTeam);
    EXPECT_NE(HINTSTRING_NONE, radius->s.un1);
    Method(N(radius), "setrevivehintstring", {S("")});
    EXPECT_EQ(HINTSTRING_NONE, radius->s.un1);
    game_entity_t *useRadius = SpawnedOfClass("trigger_radius_use");
    // Any error will do here. What matters is that trigger_radius_use is not accepted although
    // trigger_radius is.
    EXPECT_NE("", Method(N(useRadius), "setrevivehintstring", {S("Revive")}).error);
    G_FreeEntity(radius);
    G_FreeEntity(useRadius);
}

TEST_F(EntityTeamTest, PlanesNeedAPlayerOwnerAndASpawnRoutine)
{
    // Entity 40 is not one of the players, so the owner check fails before the class matters.
    EXPECT_EQ("Owner entity is not a player", Function("spawnplane", {E(40), S("script_model"), V(0, 0, 0)}).error);
    Result r = Function("spawnplane", {E(0), S("script_origin"), V(1, 2, 3)});
    EXPECT_EQ("", r.error);
    EXPECT_EQ("entity", r.value);
    // The owner is good this time, so the failure comes from the class name, which has no spawn
    // routine.
    EXPECT_EQ("unable to spawn \"no_such_class\" entity",
              Function("spawnplane", {E(0), S("no_such_class"), V(0, 0, 0)}).error);
}

// Tags of a model: read through the one-entry cache, which a new frame refreshes.
class EntityTagTest : public EntityTeamTest {
protected:
    void SetUp() override
    {
        EntityTeamTest::SetUp();
        // g_empty is shared by the whole process, so its value is kept and put back in
        // ReleaseTestData.
        m_savedEmpty = g_empty;
        g_empty = 0;
        // The strings have to be ready before the model is built and given to an entity.
        DObj_InitStrings();
        m_model.emplace();
        m_mover = SpawnedOfClass("script_model");
        m_mover->s.eType = ET_SCRIPTMOVER;
        // The model's name is given an index while the level counts as initializing. The flag is
        // dropped straight afterwards, so the tests themselves run as in a started level.
        level.initializing = 1;
        G_EntitySetModelIndex(m_mover, GameTestModel::kName);
        level.initializing = 0;
        const vec3_t origin = {10.0f, 0.0f, 0.0f};
        const vec3_t angles = {0.0f, 90.0f, 0.0f};
        // The mover's place and turn are set before the model instance is updated. The tests rely
        // on (10, 0, 0) and a yaw of 90.
        G_SetEntityOrigin(m_mover, origin);
        G_SetEntityAngles(m_mover, angles);
        G_UpdateEntityDObj(m_mover);
    }
    void ReleaseTestData() override
    {
        // Released in the reverse order of SetUp: the model, then the strings it was built on,
        // then the saved g_empty.
        m_model.reset();
        DObj_ShutdownStrings();
        g_empty = m_savedEmpty;
    }
    std::optional<GameTestModel> m_model;
    unsigned int m_savedEmpty = 0;
    game_entity_t *m_mover = nullptr;
};

TEST_F(EntityTagTest, TagOriginsComeFromTheCacheWithinAFrame)
{
    const int m = N(m_mover);
    // The tag is 32 units above the mover's origin, so (10, 0, 0) gives (10, 0, 32). Upper and
    // lower case name the same tag.
    EXPECT_EQ("(10, 0, 32)", Method(m, "gettagorigin", {S("TAG_UPPER")}).value);
    EXPECT_EQ("(-0, 90, 0)", Method(m, "gettagangles", {S("tag_upper")}).value);
    const vec3_t moved = {50.0f, 0.0f, 0.0f};
    G_SetEntityOrigin(m_mover, moved);
    // The mover has moved but the time has not, so the same tag still gives the cached place.
    EXPECT_EQ("(10, 0, 32)", Method(m, "gettagorigin", {S("tag_upper")}).value);
    // Another tag is not in the one-entry cache and is worked out from the new origin.
    EXPECT_EQ("(50, 0, 0)", Method(m, "gettagorigin", {S("tag_origin")}).value);
    level.time += 50;
    EXPECT_EQ("(50, 0, 32)", Method(m, "gettagorigin", {S("tag_upper")}).value);
    EXPECT_EQ("tag 'tag_missing' does not exist in model 'test_twotag' (or any attached submodels)",
              Method(m, "gettagorigin", {S("tag_missing")}).error);
    // An entity without a model gets a different message from one whose model lacks the tag.
    game_entity_t *bare = SpawnedOfClass("script_origin");
    EXPECT_EQ("entity has no model defined (classname 'script_origin')",
              Method(N(bare), "gettagorigin", {S("tag_upper")}).error);
    EXPECT_EQ("Only valid on player corpses", Method(N(bare), "getcorpseanim", {}).error);
    G_FreeEntity(bare);
}

TEST_F(EntityTagTest, AMissingTagDumpsTheModelForDevelopersOnly)
{
    const int m = N(m_mover);
    for (int developer : {0, 1}) {
        EngineEnv_SetInt("developer", developer);
        EnginePrintCapture prints;
        EXPECT_EQ("tag 'tag_missing' does not exist in model 'test_twotag' (or any attached submodels)",
                  Method(m, "gettagorigin", {S("tag_missing")}).error);
        // The script error is the same for both settings. Only the list of bones in the print
        // depends on the developer setting.
        EXPECT_EQ(developer == 1, prints.Saw("Bone 1: 'tag_upper'")) << developer;
    }
    EngineEnv_SetInt("developer", 0);
}

// The server's forwards to an entity's model instance, and what each gives without one.
TEST_F(EntityTagTest, ServerForwardsToTheModelInstance)
{
    // Bone 1 hangs from bone 0, and bone 0 is the root, for which the parent is -1.
    EXPECT_EQ(0, SV_DObjGetParentBone(m_mover, 1));
    EXPECT_EQ(-1, SV_DObjGetParentBone(m_mover, 0));
    EXPECT_EQ(DObjGetTree(Com_GetServerDObj(m_mover->s.number)), SV_DObjGetTree(m_mover));
    vec3_t mins;
    vec3_t maxs;
    SV_DObjGetBounds(m_mover, mins, maxs);
    // The bounds are a cube made from the model's radius, so checking one low and one high corner
    // value against it is enough.
    const float radius = DObjGetRadius(Com_GetServerDObj(m_mover->s.number));
    EXPECT_EQ(-radius, mins[0]);
    EXPECT_EQ(radius, maxs[2]);

    // The bone has to be calculated first, so that there is a skeleton whose matrices can be
    // compared.
    G_DObjCalcBone(m_mover, 1);
    EXPECT_EQ(DObjGetSkelMat(Com_GetServerDObj(m_mover->s.number)), SV_DObjGetMatrixArray(m_mover));
    uint32_t bits[DOBJ_PART_BITS_WORDS] = {};
    DObjPartBitsSet(bits, 1);
    // The reset makes the skeleton from the calculation above out of date, so the next request
    // starts a new one.
    SV_ResetSkelCache();
    EXPECT_FALSE(SV_DObjCreateSkelForBone(Com_GetServerDObj(m_mover->s.number), 1)) << "a new generation";
    // True means the caller still has to work the bone out. It is given once for bone 1, then
    // refused, and bone 0 is refused because its bit is not in the set.
    EXPECT_TRUE(SV_DObjMarkBone(m_mover, bits, 1));
    EXPECT_FALSE(SV_DObjMarkBone(m_mover, bits, 1)) << "marked once";
    EXPECT_FALSE(SV_DObjMarkBone(m_mover, bits, 0)) << "not asked for";

    game_entity_t *bare = SpawnedOfClass("script_origin");
    // Without a model instance the forwards answer with a null tree and -1 instead of failing.
    EXPECT_EQ(nullptr, SV_DObjGetTree(bare));
    EXPECT_EQ(-1, SV_DObjGetParentBone(bare, 0));
    G_FreeEntity(bare);
}

// A brush model entity whose model instance is traced by its geometry (server flag 4) takes the
// instance's bounds and contents beside the brush's; without the flag only the brush's.
TEST_F(EntityTagTest, ABrushModelTracedByItsModelInstanceTakesTheInstancesBoundsAndContents)
{
    const DObj *obj = Com_GetServerDObj(m_mover->s.number);
    ASSERT_NE(nullptr, obj);
    // An instance without contents would make the traced and the untraced case look the same.
    ASSERT_NE(0, DObjGetContents(obj));
    vec3_t objMins;
    vec3_t objMaxs;
    DObjGetBounds(obj, objMins, objMaxs);
    // The mover's model index names a brush of the clip map: a thin plate above the model.
    const int index = m_mover->s.index;
    // The table is just long enough for the mover's index to be its last valid entry. The entries
    // before it are zeroed and not used here.
    std::vector<CollisionModel> models(index + 1);
    std::memset(models.data(), 0, models.size() * sizeof(CollisionModel));
    const float plateMins[3] = {-100.0f, -2.0f, 60.0f};
    const float plateMaxs[3] = {100.0f, 2.0f, 64.0f};
    std::memcpy(models[index].mins, plateMins, sizeof(plateMins));
    std::memcpy(models[index].maxs, plateMaxs, sizeof(plateMaxs));
    models[index].leaf.brushContents = 0x10;
    // The collision map is global, so its table and count are kept and put back at the end.
    CollisionModel *savedModels = cm.cmodels;
    const uint32_t savedCount = cm.numSubModels;
    cm.cmodels = models.data();
    cm.numSubModels = static_cast<uint32_t>(models.size());
    for (const bool traced : {false, true}) {
        // Only bit 0x4 of the server flags changes between the passes.
        m_mover->r.svFlags = traced ? (m_mover->r.svFlags | 0x4) : (m_mover->r.svFlags & ~0x4);
        ASSERT_TRUE(SV_SetBrushModel(m_mover));
        // With the flag the contents are joined, so the plate's 0x10 stays in the result.
        EXPECT_EQ(traced ? (0x10 | DObjGetContents(obj)) : 0x10, m_mover->r.contents) << traced;
        for (int i = 0; i < 3; ++i) {
            // On each axis the lower of the two minimums and the higher of the two maximums is
            // taken, so the box covers the plate and the model together.
            EXPECT_EQ(traced ? std::min(plateMins[i], objMins[i]) : plateMins[i], m_mover->r.mins[i]) << i;
            EXPECT_EQ(traced ? std::max(plateMaxs[i], objMaxs[i]) : plateMaxs[i], m_mover->r.maxs[i]) << i;
        }
    }
    // The mover leaves the world and stops being a brush model before the table goes away.
    // Otherwise its index would be looked up in the restored map, which does not hold the plate.
    SV_UnlinkEntity(m_mover);
    m_mover->r.isBrushModel = 0;
    cm.cmodels = savedModels;
    cm.numSubModels = savedCount;
}

// The mover's model instance over a tree of one looping leaf (a cycle a second) with a note at
// half its time: the game frame first blends the weights by the frame's time, then advances the
// times by one server frame with the note tracks raised on the entity; freeing the entity clears
// the tree.
// The mover animates: the animation system started as the engine's start-up leaves it for model
// instances that animate; the mover goes before the tree a test gives it.
class AnimatedMoverTest : public EntityTagTest {
protected:
    void SetUp() override
    {
        EntityTagTest::SetUp();
        // Remembers whether the animation strings were there already, so that TearDown shuts the
        // system down only if this fixture started it.
        m_hadAnimStrings = XAnimGetEndNoteName() != 0;
        XAnim_Init();
        XAnim_InitStrings();
    }
    void TearDown() override
    {
        // The mover goes first because it still points to the tree. A test may have freed it
        // already, hence the check.
        if (m_mover->r.inuse)
            G_FreeEntity(m_mover);
        if (m_tree)
            XAnimFreeTree(m_tree, XAnimTestTreeFree);
        if (!m_hadAnimStrings)
            XAnim_Shutdown();
        // The base comes last: the mover and the tree must be gone before the model and strings
        // they use are released.
        EntityTagTest::TearDown();
    }

    bool m_hadAnimStrings = false;
    // Owned by the fixture. The mover only points to it, so freeing the mover leaves the tree
    // itself to TearDown.
    XAnimTree_s *m_tree = nullptr;
};

class EntityAnimFrameTest : public AnimatedMoverTest {
protected:
    void SetUp() override
    {
        AnimatedMoverTest::SetUp();
        m_hit = SL_GetString("hit", 0);
        // Both names are held by reference for the whole test, because the note and the recorded
        // notifies are compared by string number.
        m_flag = SL_GetString("anim_flag", 0);
        m_note = {static_cast<uint16_t>(m_hit), 0.5f};
        m_parts.bLoop = 1;
        m_parts.frequency = 1.0f;
        m_parts.notify = &m_note;
        m_parts.notifyCount = 1;
        // The tree is built over m_block and m_parts. They are members, so they outlive the tree
        // that TearDown frees.
        m_tree = XAnimCreateTree(XAnimTestOneLeafList(&m_block, &m_parts), XAnimTestTreeAlloc);
        m_mover->pAnimTree = m_tree;
        // The model instance was made without a tree, so it has to be updated after the pointer is
        // set.
        G_UpdateEntityDObj(m_mover);
        // The listener hears notifies of all objects, so the mover's id is looked up once and used
        // to filter them.
        s_object = GetEntityId(SCRIPTINSTANCE_SERVER, m_mover->s.number, 0, 0);
        s_notes.clear();
        Scr_RegisterNotifyListener(SCRIPTINSTANCE_SERVER, Listen);
    }
    void TearDown() override
    {
        // The listener is removed first, so that nothing raised while the fixture is taken down
        // reaches it.
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        SL_RemoveRefToString(m_hit);
        SL_RemoveRefToString(m_flag);
        AnimatedMoverTest::TearDown();
    }
    // The game frame sets the shared game state itself; the player fixture holds it meanwhile.
    static void RunFrame(int ms)
    {
        bgs = nullptr;
        G_RunFrame(level.time + ms);
        bgs = &level_bgs;
    }
    static void Listen(unsigned int objectId, unsigned int name)
    {
        if (objectId == s_object)
            s_notes.push_back(name);
    }

    // The listener is a plain function without a fixture at hand, so what it needs is static.
    // SetUp resets both for each test.
    static inline unsigned int s_object = 0;
    static inline std::vector<unsigned int> s_notes;
    unsigned int m_hit = 0;
    unsigned int m_flag = 0; // the animation's notify, raised with each note's name
    XAnimNotify m_note = {};
    XAnimParts m_parts = {};
    std::vector<uint8_t> m_block;
};

TEST_F(EntityAnimFrameTest, TheFrameBlendsByItsTimeThenAdvancesOneServerFrameWithTheNotes)
{
    // The goal is a weight of 1 reached over 0.2 seconds.
    XAnimSetGoalWeight(Com_GetServerDObj(m_mover->s.number), 1, 1.0f, 0.2f, 1.0f, m_flag, 0, false, -1);
    // A frame of 100 ms blends half way; the times always advance by one server frame.
    RunFrame(100);
    EXPECT_NEAR(0.5f, XAnimGetWeight(m_tree, 1), 1e-3f);
    // One server frame of 50 ms in a cycle of one second is 0.05, although the frame itself lasted
    // 100 ms.
    EXPECT_FLOAT_EQ(0.05f, XAnimGetTime(m_tree, 1));
    // Fourteen more frames make fifteen in all, and 15 * 0.05 = 0.75. The note at 0.5 is passed
    // once on the way and the loop does not wrap.
    for (int frame = 1; frame < 15; ++frame)
        RunFrame(50);
    EXPECT_NEAR(0.75f, XAnimGetTime(m_tree, 1), 1e-5f);
    EXPECT_EQ(std::vector<unsigned int>{m_flag}, s_notes) << "the note at half the time, once";
}

TEST_F(EntityAnimFrameTest, FreeingTheEntityClearsItsTree)
{
    XAnimSetGoalWeight(Com_GetServerDObj(m_mover->s.number), 1, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
    // The tree must hold something before the free, or the zero afterwards would prove nothing.
    ASSERT_NE(0u, m_tree->children);
    G_FreeEntity(m_mover);
    // The tree can still be read here, because freeing the entity empties it but does not release
    // its memory.
    EXPECT_EQ(0u, m_tree->children);
}

// setanim brings the animation's parents up with it and leaves its siblings playing; players
// animate through their client info's tree, which scripts cannot change.
class SetAnimTest : public AnimatedMoverTest {
protected:
    void SetUp() override
    {
        AnimatedMoverTest::SetUp();
        // root (0) over "mid" (1), which blends the leaves 2 and 3.
        m_block.assign(sizeof(XAnim_s) + 3 * sizeof(XAnimEntry), 0);
        XAnim_s *anims = reinterpret_cast<XAnim_s *>(m_block.data());
        anims->size = 4;
        // The last numbers give the first child and how many there are: the root has one child
        // from 1, and "mid" has two from 2.
        XAnimBlend(anims, 0, "root", 1, 1, 0);
        XAnimBlend(anims, 1, "mid", 2, 2, 0);
        // Both leaves share one set of parts, as only their weights matter to the test.
        for (int leaf = 2; leaf <= 3; ++leaf) {
            anims->entries[leaf].isLeafAnim = 1;
            anims->entries[leaf].u.parts = &m_parts;
        }
        m_parts.bLoop = 1;
        m_parts.frequency = 1.0f;
        m_tree = XAnimCreateTree(anims, XAnimTestTreeAlloc);
        m_mover->pAnimTree = m_tree;
        G_UpdateEntityDObj(m_mover);
    }
    // Wraps an animation number as a script argument that is pushed when the call is made.
    static Arg Anim(unsigned int value)
    {
        return [value] { Scr_AddAnim(SCRIPTINSTANCE_SERVER, value); };
    }

    XAnimParts m_parts = {};
    std::vector<uint8_t> m_block;
};

TEST_F(SetAnimTest, TheAnimationsParentsComeUpAndItsSiblingsPlayOn)
{
    const int m = N(m_mover);
    // A goal time of 0 brings the weight up at once, so no frame has to run before it is read.
    ASSERT_EQ("", Method(m, "setanim", {Anim(3), F(1), F(0)}).error);
    // The second leaf is set after its sibling. If setanim cleared the siblings, leaf 3 would no
    // longer have its weight of 1.
    ASSERT_EQ("", Method(m, "setanim", {Anim(2), F(1), F(0)}).error);
    EXPECT_EQ(1.0f, XAnimGetWeight(m_tree, 1)) << "the blend node is raised";
    EXPECT_EQ(1.0f, XAnimGetWeight(m_tree, 2));
    EXPECT_EQ(1.0f, XAnimGetWeight(m_tree, 3)) << "the sibling plays on";
}

TEST_F(SetAnimTest, APlayersTreeIsItsClientInfosAndCannotBeChanged)
{
    ASSERT_NE(level_bgs.clientinfo[0].pXAnimTree, nullptr);
    EXPECT_EQ(G_GetEntAnimTree(&g_entities[0]), level_bgs.clientinfo[0].pXAnimTree);
    // The refusal goes by the kind of entity, and the player's own pAnimTree pointer stays null
    // because its tree is in the client info.
    const Result changed = Method(0, "useanimtree", {I(1)});
    EXPECT_EQ("cannot change the animtree of classname 'player'", changed.error);
    EXPECT_EQ(nullptr, g_entities[0].pAnimTree);
}

TEST_F(EntityTagTest, PartsOfAModelByIndex)
{
    EXPECT_EQ("2", Function("getnumparts", {S(GameTestModel::kName)}).value);
    // Parts count from 0, so 1 is the last of the two. The index equal to the count and a negative
    // one are both refused, with the valid range in the message.
    EXPECT_EQ("\"tag_upper\"", Function("getpartname", {S(GameTestModel::kName), I(1)}).value);
    EXPECT_EQ("index out of range (0 - 1)", Function("getpartname", {S(GameTestModel::kName), I(2)}).error);
    EXPECT_EQ("index out of range (0 - 1)", Function("getpartname", {S(GameTestModel::kName), I(-1)}).error);
}

} // namespace
