// Health and damage builtins on spawned players: the finishing of a reported hit with its
// demi-god and death floors, the refused hits, and the health setters.
#include "game/g_scr_player_test_support.h"

#include "game/g_local.h"
#include <limits>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "support/engine_env.h"
#include "support/game_test_weapons.h"

namespace {

using DamageBuiltinTest = PlayerBuiltinTest;

// Player 1 hits: finishplayerdamage(inflictor, attacker, damage, 0, mod, weapon, point, dir, hitloc, 0, 0).
class FinishDamageTest : public DamageBuiltinTest {
protected:
    // Player 1 is passed as both inflictor and attacker, so a test that hits player 1 makes it
    // victim and attacker at once. The direction is +x, which is why the pushes are read from
    // velocity[0].
    Result Finish(int victim, int damage, const char *mod = "MOD_RIFLE_BULLET", const char *hitLoc = "torso_upper")
    {
        return Method(victim, "finishplayerdamage",
                      {E(1), E(1), I(damage), I(0), S(mod), S("defaultweapon_mp"), V(0, 0, 40), V(1, 0, 0),
                       S(hitLoc), I(0), I(0)});
    }
};

// The hit takes 100 to 70 and the result is read in two places, the entity and the player state's
// health stat, because both must agree after damage.
TEST_F(FinishDamageTest, AHitLowersHealthAndRecordsTheFeedback)
{
    EXPECT_EQ(Finish(0, 30).error, "");
    EXPECT_EQ(g_entities[0].health, 70);
    EXPECT_EQ(Ps(0).stats[PS_STAT_HEALTH], 70);
    // damageCount holds the damage of the hit, 30, and not the health that is left.
    EXPECT_EQ(Client(0)->damageCount, 30);
    EXPECT_EQ(Client(0)->damageFromWorld, 0);
    EXPECT_EQ(Ps(0).dmgType, 0);
    // From the front of a player looking along +x.
    EXPECT_EQ(Ps(0).dmgDirection, 2);
    // Only the relation of timer and duration is fixed: a fresh hit starts the timer at its full
    // duration, whatever that length is.
    EXPECT_GT(Ps(0).damageTimer, 0);
    EXPECT_EQ(Ps(0).damageDuration, Ps(0).damageTimer);
}

TEST_F(FinishDamageTest, RefusedHitsChangeNothing)
{
    // Neither zero damage nor a hit on the riot shield is a script error. Both calls return an
    // empty error, and the untouched health and count show that nothing was applied.
    EXPECT_EQ(Finish(0, 0).error, "");
    EXPECT_EQ(Finish(0, 50, "MOD_RIFLE_BULLET", "riotshield").error, "");
    EXPECT_EQ(g_entities[0].health, 100);
    EXPECT_EQ(Client(0)->damageCount, 0);
    // Death is put in the player state only, so health is still 100 and any loss would show. This
    // comes after the two silent refusals because this one also prints.
    Ps(0).pm_type = PM_DEAD;
    EnginePrintCapture prints;
    EXPECT_EQ(Finish(0, 50).error, "");
    EXPECT_EQ(g_entities[0].health, 100);
    EXPECT_TRUE(prints.Saw("Trying to do damage to a client that is already dead"));
}

TEST_F(FinishDamageTest, DemiGodKeepsOneAndGodModeIsOnlyPushed)
{
    // 10 - 50 would be -40, but with flag 0x2 set the health ends at 1, in the entity and in the
    // player state.
    g_entities[0].flags |= 0x2;
    g_entities[0].health = 10;
    Finish(0, 50);
    EXPECT_EQ(g_entities[0].health, 1);
    EXPECT_EQ(Ps(0).stats[PS_STAT_HEALTH], 1);
    EXPECT_EQ(Client(0)->damageCount, 50) << "the frame's count takes the hit before the cut";
    // Flag 0x1 keeps all the health but not the standstill. The velocity is zeroed first, so a
    // positive x afterwards can only come from the hit's +x direction.
    g_entities[1].flags |= 0x1;
    Ps(1).velocity[0] = 0.0f;
    Finish(1, 50);
    EXPECT_EQ(g_entities[1].health, 100);
    EXPECT_GT(Ps(1).velocity[0], 0.0f);
}

// A player whose death stops at the weapon-view link keeps the health the damage left.
TEST_F(FinishDamageTest, AKilledPlayerEndsAtTheFloorUnlessLeftBetweenItAndMinusOne)
{
    // The damage dealt to a player at 100, and the health expected afterwards.
    struct Case {
        int damage;
        int health;
    };
    // 100 - 100 = 0 is not kept but becomes -999. 100 - 150 = -50 lies between the floor and -1
    // and stays. 100 - 5000 = -4900 is below the floor and is raised to -999.
    for (const Case &c : {Case{100, -999}, Case{150, -50}, Case{5000, -999}}) {
        g_entities[0].health = 100;
        // The pass before left the player at PM_DEAD, and a dead client refuses damage, so the
        // type has to go back to normal for each case.
        Ps(0).pm_type = PM_NORMAL;
        Ps(0).linkFlags |= 0x4;
        Finish(0, c.damage);
        EXPECT_EQ(g_entities[0].health, c.health) << c.damage;
        EXPECT_EQ(Ps(0).stats[PS_STAT_HEALTH], c.health) << c.damage;
        EXPECT_EQ(Ps(0).pm_type, PM_DEAD) << c.damage;
    }
}

TEST_F(FinishDamageTest, ABulletHitShowsOnTheBodyForOthersAndOnTheScreenForTheVictim)
{
    GameTestWeapons weapons(false);
    // The large impact type decides which screen event is looked up below,
    // EV_BULLET_HIT_CLIENT_LARGE.
    weapons.Register("fixture_rifle_mp", {{"weaponType", "bullet"}, {"impactType", "bullet_large"}});
    // The shared Finish helper passes a default weapon and a last argument of 0. This hit needs
    // the registered rifle and a last argument of 3, which comes back as the body event's first
    // parameter.
    const auto hit = [this](int damage, const char *hitLoc) {
        return Method(0, "finishplayerdamage",
                      {E(1), E(1), I(damage), I(0), S("MOD_RIFLE_BULLET"), S("fixture_rifle_mp"), V(0, 0, 40),
                       V(1, 0, 0), S(hitLoc), I(0), I(3)});
    };
    EXPECT_EQ(hit(10, "head").error, "");
    const game_entity_t *body = TempEvent(EV_BULLET_HIT);
    const game_entity_t *screen = TempEvent(EV_BULLET_HIT_CLIENT_LARGE);
    // Both lookups are asserted before their fields are read, since a missing event gives a null
    // pointer.
    ASSERT_NE(body, nullptr);
    ASSERT_NE(screen, nullptr);
    // A set bit in clientMask hides the event from that client. Bit 0 alone hides the body hit
    // from the victim, player 0, while ~1u below hides the screen hit from every client of the
    // word but the victim.
    EXPECT_EQ(body->s.clientMask[0], 1u);
    // 5 is 4 | 1 for a head hit that the player survives at 90 health. The fatal torso hit further
    // down gives 4 | 2, so bit 4 is common to both and the low bits tell them apart.
    EXPECT_EQ(body->s.un1, 5);
    EXPECT_EQ(body->s.eventParms[0], 3);
    // The body event names player 1, who dealt the hit, and not the victim.
    EXPECT_EQ(body->s.otherEntityNum, 1);
    EXPECT_EQ(screen->s.clientMask[0], ~1u);
    EXPECT_EQ(screen->s.surfType, 7);
    // The link flag is set as in the death test above, so that the killing hit stops at the
    // weapon-view link. 90 - 500 is well below zero.
    Ps(0).linkFlags |= 0x4;
    hit(500, "torso_upper");
    // The first body event carried 5, so this passes only if the lookup gives the event of the
    // second hit.
    EXPECT_EQ(TempEvent(EV_BULLET_HIT)->s.un1, 4 | 2);
}

TEST_F(DamageBuiltinTest, DoDamageRefusesAnInfiniteSourceBeforeAnyDamage)
{
    // One infinite component is enough to refuse the whole vector. The message prints all three,
    // and the health of 100 shows that the 10 points were not taken first.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Method(0, "dodamage", {F(10), V(inf, 0, 0)}).error, "Source Damage vector is invalid : inf 0.000000 0.000000");
    EXPECT_EQ(g_entities[0].health, 100);
}

TEST_F(DamageBuiltinTest, HealthSetters)
{
    // For a player the getter gives health over maximum, here 100 / 100.
    EXPECT_EQ(Method(0, "getnormalhealth", {}).value, "1f");
    {
        EnginePrintCapture prints;
        // A fraction of 0 is refused with a print instead of a script error, so the captured text
        // and the unchanged health are what can be checked.
        Method(0, "setnormalhealth", {F(0)});
        EXPECT_TRUE(prints.Saw("ERROR: Cannot setnormalhealth to 0 or below.\n"));
        EXPECT_EQ(g_entities[0].health, 100);
    }
    // 0.255 of 100 is about 25.5 and is stored as 26, so the fraction of a point is not simply cut
    // off.
    Method(0, "setnormalhealth", {F(0.255f)});
    EXPECT_EQ(g_entities[0].health, 26);
    // A fraction above 1 is held at the maximum: 3 would be 300 and gives 100.
    Method(0, "setnormalhealth", {F(3)});
    EXPECT_EQ(g_entities[0].health, 100);
    // The new maximum has to reach the entity, the client's session and the player state, where
    // the health stat rises to 150 too.
    Method(1, "setmaxhealth", {I(150)});
    EXPECT_EQ(g_entities[1].maxhealth, 150);
    EXPECT_EQ(Client(1)->sess.maxHealth, 150);
    EXPECT_EQ(Ps(1).stats[PS_STAT_HEALTH], 150);
    // Invulnerability is the lowest bit of otherFlags. The mask leaves the word's other bits out
    // of the comparison.
    Method(0, "enableinvulnerability", {});
    EXPECT_EQ(Ps(0).otherFlags & 1, 1);
    Method(0, "disableinvulnerability", {});
    EXPECT_EQ(Ps(0).otherFlags & 1, 0);
    // A plain entity's fraction is of its own maximum.
    g_entities[30].r.inuse = 1;
    // With a maximum of 200, a fraction of 0.5 gives 100.
    g_entities[30].maxhealth = 200;
    Method(30, "setnormalhealth", {F(0.5f)});
    EXPECT_EQ(g_entities[30].health, 100);
    // For a plain entity the getter answers with the health itself, 100, and not with the fraction
    // 0.5 that was just set.
    EXPECT_EQ(Method(30, "getnormalhealth", {}).value, "100f");
    // The slot was taken by writing to it directly, so it is blanked by hand to leave nothing for
    // later tests.
    g_entities[30] = game_entity_t{};
}

TEST_F(DamageBuiltinTest, EffectsAndTheirChecks)
{
    GameTestWeapons weapons(false);
    weapons.Register("fixture_rifle_mp", {{"weaponType", "bullet"}});
    g_entities[30].r.inuse = 1;
    g_entities[30].s.number = 30;
    // The slot's type was left as it was, which is neither a grenade nor a projectile, so the call
    // is refused.
    EXPECT_EQ(Method(30, "detonate", {}).error, "entity is not a grenade or projectile");
    EXPECT_EQ(Method(30, "ismartyrdomgrenade", {}).value, "0");
    g_entities[30].flags = 0x8000;
    EXPECT_EQ(Method(30, "ismartyrdomgrenade", {}).value, "1");
    // The entity is named as its own owner. It is in use but is no player, so the owner check
    // fails even though the weapon name is good.
    EXPECT_EQ(Method(30, "fakefire", {E(30), V(0, 0, 0), S("fixture_rifle_mp"), I(3)}).error,
              "Owner entity is not a player");
    EXPECT_EQ(Method(30, "fakefire", {E(1), V(0, 0, 0), S(""), I(3)}).error, "Invalid weapon name");
    // 0x1ff is 511, more than the field takes. The call succeeds and the value is kept as 0xff.
    EXPECT_EQ(Method(30, "fakefire", {E(1), V(0, 0, 0), S("fixture_rifle_mp"), I(0x1ff)}).error, "");
    EXPECT_EQ(g_entities[30].s.lerp.eFlags & 0x40, 0x40);
    EXPECT_EQ(g_entities[30].s.otherEntityNum, 1);
    EXPECT_EQ(g_entities[30].s.un1, 0xff);
    // A player fakes its fire through a temporary event at the origin.
    Method(1, "fakefire", {E(1), V(40, 0, 20), S("fixture_rifle_mp"), I(2)});
    // The event is found by its type, and its un1 carries the call's last argument, 2.
    const game_entity_t *fire = TempEvent(EV_FAKE_FIRE);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->s.un1, 2);
    g_entities[30] = game_entity_t{};

    // The explosion effect one unit above the floor takes the floor's surface.
    EXPECT_EQ(Error("grenadeexplosioneffect", {V(-100, -100, 0)}), "");
    const game_entity_t *blast = TempEvent(EV_GRENADE_EXPLODE);
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->r.currentOrigin[2], 1.0f);
    EXPECT_EQ(blast->s.surfType, 0);
    // Only the absence of a script error is checked for this call.
    EXPECT_EQ(Error("glassradiusdamage", {V(0, 0, 0), F(100), F(50), F(10)}), "");
}

} // namespace
