// Revive and the HUD's one-shot events: what each way back up keeps, the kill feed's weapon or
// means, and who receives the revive notice and the hit markers.
#include "game/g_scr_player_test_support.h"

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_animscript.h"
#include "game/g_client_view.h"
#include "game/g_utils.h"
#include <memory>
#include "support/game_test_weapons.h"

namespace {

using ReviveBuiltinTest = PlayerBuiltinTest;

// Both methods clear the last stand flag and restore full health. revive moves on to the
// transition and leaves beingRevived set; reviveplayer keeps the move type and clears both
// beingRevived and the damage timer.
TEST_F(ReviveBuiltinTest, ReviveMovesToTheTransitionAndRevivePlayerKeepsTheMoveType)
{
    client_state_t *cs = G_GetClientState(0);
    Client(0)->lastStandFlag = 1;
    Ps(0).pm_type = PM_LASTSTAND;
    g_entities[0].health = 5;
    cs->beingRevived = 1;
    Method(0, "revive", {});
    EXPECT_EQ(Ps(0).pm_type, PM_LASTSTAND_TRANSITION);
    EXPECT_EQ(Client(0)->lastStandFlag, 0);
    EXPECT_EQ(g_entities[0].health, 100);
    EXPECT_EQ(cs->beingRevived, 1);
    EXPECT_EQ(Ps(0).stats[PS_STAT_HEALTH], 100);

    // The first call changed all of this, so the downed state is set up again for the second
    // method.
    Client(0)->lastStandFlag = 1;
    Ps(0).pm_type = PM_LASTSTAND;
    Ps(0).damageTimer = 400;
    g_entities[0].health = 5;
    // The first revive already left 100 here. Without the 5, the last check would pass even if
    // reviveplayer never wrote the stat.
    Ps(0).stats[PS_STAT_HEALTH] = 5;
    Method(0, "reviveplayer", {});
    EXPECT_EQ(Ps(0).pm_type, PM_LASTSTAND);
    EXPECT_EQ(Client(0)->lastStandFlag, 0);
    EXPECT_EQ(cs->beingRevived, 0);
    EXPECT_EQ(Ps(0).damageTimer, 0);
    EXPECT_EQ(Ps(0).stats[PS_STAT_HEALTH], 100);
}

// The way up follows the stance the player went down in, not the one last stand lies him in.
TEST_F(ReviveBuiltinTest, TheWayUpFollowsTheStanceThePlayerWentDownIn)
{
    // Events 31 to 33 (to stand, crouch, prone) play animations 1 to 3 on the legs.
    auto data = std::make_unique<anim_data_t>();
    std::memset(data.get(), 0, sizeof(anim_data_t));
    anim_script_data_t &script = data->animScriptData;
    // Entry 0 is left unused, so animations 1 to 3 need a count of 4.
    script.numAnimations = 4;
    // Each event gets one rule with one command for the legs. Event 32, for example, plays
    // animation 32 - 30 = 2.
    for (int event = 31; event <= 33; ++event) {
        script.animations[event - 30].duration = 1000;
        script.animations[event - 30].forceAnimRate = -1.0f;
        anim_rule_t *rule = &script.scriptItems[script.numScriptItems++];
        rule->numCommands = 1;
        rule->commands[0].bodyPart[0] = ANIM_BP_LEGS;
        rule->commands[0].animIndex[0] = static_cast<uint16_t>(event - 30);
        rule->commands[0].duration[0] = 400;
        anim_rule_set_t &set = script.scriptEvents[event];
        set.rules[set.numRules++] = rule;
    }
    // The animation data is a shared pointer that now leads to this test's own block, so the saved
    // one has to return before that block is freed.
    anim_data_t *saved = level_bgs.animData;
    level_bgs.animData = data.get();
    BG_SetPerk(Ps(0).perks, 47); // last stand before death
    struct Case {
        uint32_t downStance;
        const char *method;
        int anim;
    };
    // A player who went down standing gets animation 1, crouched 2 and prone 3. The crouched case
    // runs through both methods, to show that they follow the same rule.
    for (const Case &c : {Case{0, "reviveplayer", 1}, Case{PMF_DUCKED, "reviveplayer", 2}, Case{PMF_PRONE, "revive", 3},
                          Case{PMF_DUCKED, "revive", 2}}) {
        // Each case starts from a healthy player on his feet or in the given stance, whatever the
        // one before left behind.
        Client(0)->lastStandFlag = 0;
        Ps(0).pm_type = PM_NORMAL;
        Ps(0).pm_flags = c.downStance;
        g_entities[0].health = 100;
        // 150 damage against 100 health brings the player down while pm_flags still holds the
        // stance of this case, so the stance has to be noted during this call.
        ASSERT_EQ(Method(0, "finishplayerdamage",
                         {E(1), E(1), I(150), I(0), S("MOD_RIFLE_BULLET"), S("defaultweapon_mp"), V(0, 0, 40),
                          V(1, 0, 0), S("torso_upper"), I(0), I(0)})
                      .error,
                  "");
        // The callback that would keep him in last stand is not loaded: he stays there as it
        // would have kept him, and on dry ground the movement lies him down.
        Client(0)->lastStandFlag = 1;
        Ps(0).pm_type = PM_LASTSTAND;
        // Last stand lies him prone. A method that went by the present stance would play animation
        // 3 in every case.
        Ps(0).pm_flags = PMF_PRONE;
        // No leg animation time may be left over when the way up is chosen.
        Ps(0).legsTimer = 0;
        Method(0, c.method, {});
        // The toggle bit only marks that an animation was started anew, so it is masked out before
        // the number is compared.
        EXPECT_EQ(Ps(0).legsAnim & ~ANIM_TOGGLEBIT, c.anim) << c.method << " " << c.downStance;
    }
    level_bgs.animData = saved;
}

// needsrevive stores a flag and not the number, so 7 becomes 1. Entity 30 is in use but is no
// client, which makes it the one the player checks must refuse.
TEST_F(ReviveBuiltinTest, SecondChanceAndAfterlife)
{
    Method(0, "needsrevive", {I(7)});
    EXPECT_EQ(G_GetClientState(0)->needsRevive, 1);
    EXPECT_EQ(Method(0, "isinsecondchance", {}).value, "1");
    g_entities[30].r.inuse = 1;
    EXPECT_EQ(Method(30, "needsrevive", {I(1)}).error, "entity 30 is not a player");
    // Outside the zombies mode nothing is checked or set.
    EXPECT_EQ(Method(30, "enableafterlife", {}).error, "");
    EXPECT_EQ(Method(30, "docowardswayanims", {}).error, "USAGE: Must be called on a client\n");
    g_entities[30] = game_entity_t{};
}

// The event carries either the weapon's index, with weaponModel 1, or the number of the means of
// death, with weaponModel 0.
TEST_F(ReviveBuiltinTest, ObituaryShowsTheWeaponOrTheMeans)
{
    GameTestWeapons weapons(false);
    const int knife = weapons.Register("e2e_knife_mp", {{"weaponType", "projectile"}, {"projectileSpeed", "900"}, {"impactType", "blade"}});
    const int frag = weapons.Register("e2e_frag_mp", {{"weaponType", "grenade"}, {"projectileSpeed", "450"}, {"impactType", "grenade_bounce"}});
    struct Case {
        const char *weapon;
        const char *mod;
        int parm;
        int shown;
    };
    // The same MOD_IMPACT shows the weapon for the projectile but the means for the grenade. The
    // grenade is shown as a weapon for its splash, and a head shot shows the means whatever the
    // weapon.
    for (const Case &c : {Case{"e2e_knife_mp", "MOD_IMPACT", knife, 1}, Case{"e2e_frag_mp", "MOD_IMPACT", 16, 0},
                          Case{"e2e_frag_mp", "MOD_GRENADE_SPLASH", frag, 1}, Case{"e2e_frag_mp", "MOD_HEAD_SHOT", 9, 0}}) {
        EXPECT_EQ(Error("obituary", {E(0), E(1), S(c.weapon), S(c.mod)}), "");
        const game_entity_t *tent = TempEvent(EV_OBITUARY);
        ASSERT_NE(tent, nullptr);
        // Only the low byte holds the weapon or the means, so the rest is masked out.
        EXPECT_EQ(tent->s.eventParm & 0xff, c.parm) << c.weapon << " " << c.mod;
        EXPECT_EQ(tent->s.weaponModel, c.shown) << c.weapon << " " << c.mod;
        EXPECT_EQ(tent->s.otherEntityNum, 0);
        EXPECT_EQ(tent->s.attackerEntityNum, 1);
        // Freed so that the next search finds the event of the next case and not this one again.
        G_FreeEntity(const_cast<game_entity_t *>(tent));
    }
    // An attacker that is no entity is recorded as the world.
    Error("obituary", {E(0), I(0), S("e2e_frag_mp"), S("MOD_SUICIDE")});
    EXPECT_EQ(TempEvent(EV_OBITUARY)->s.attackerEntityNum, ENTITYNUM_WORLD);
}

// A set bit in clientMask keeps the event from that client, so the receivers are the bits left
// clear.
TEST_F(ReviveBuiltinTest, NoticesReachTeammatesAndHitMarkersTheirPlayer)
{
    Client(0)->sess.cs.team = TEAM_ALLIES;
    Client(1)->sess.cs.team = TEAM_AXIS;
    Error("reviveobituary", {E(0)});
    const game_entity_t *notice = TempEvent(EV_REVIVE_OBITUARY);
    ASSERT_NE(notice, nullptr);
    // Only bit 0 is clear: player 0 is the one client on the revived player's team, and player 1
    // on the other team is left out.
    EXPECT_EQ(notice->s.clientMask[0], ~1u);
    EXPECT_EQ(notice->s.eventParms[0], 0);
    g_entities[30].r.inuse = 1;
    EXPECT_EQ(Error("reviveobituary", {E(30)}), "Can only call ReviveObituary on player entities");
    g_entities[30] = game_entity_t{};

    Method(1, "directionalhitindicator", {I(0x12345)});
    const game_entity_t *hit = TempEvent(EV_DIRECTIONAL_HIT_INDICATOR);
    ASSERT_NE(hit, nullptr);
    // The argument is cut to its low 16 bits: 0x12345 becomes 0x2345, and the lost upper part does
    // not turn up in the second parameter.
    EXPECT_EQ(hit->s.eventParms[0], 0x2345);
    EXPECT_EQ(hit->s.eventParms[1], 0);
    // ~2u leaves only bit 1 clear, so the marker goes to player 1 alone, on whom the method was
    // called.
    EXPECT_EQ(hit->s.clientMask[0], ~2u);
    Method(1, "sendkillstreakdamageevent", {});
    EXPECT_EQ(TempEvent(EV_KILLSTREAK_DAMAGE)->s.eventParm, 0);
}

} // namespace
