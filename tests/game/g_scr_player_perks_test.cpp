// Perks, ranks, status bits, lock-ons, missile links and stances as scripts set them: the errors
// that keep bad ranks out, the order of the missile link's checks, the lock flags a finalized
// lock leaves, and the stance the movement code reads.
#include "game/g_scr_player_test_support.h"

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapons.h"
#include "game/g_missile.h"
#include "game/g_missile_guidance.h"
#include "game/g_scr_player_perks.h"
#include "game/g_spawn.h"
#include "game/g_target.h"
#include "game/g_utils.h"
#include "qcommon/com_sessionmode.h"
#include "support/game_test_weapons.h"
#include "support/engine_test_env.h"
#include "support/guided_weapons.h"
#include "support/loc_test_support.h"
#include "support/string_table_builder.h"

namespace {

class PlayerPerksTest : public PlayerBuiltinTest {
protected:
    // The index selects word perk >> 5 and bit perk & 31, so perk 37 is bit 5 of perks[1]. Writing
    // the array directly lets a test give the player state and the client state different perks.
    static void GivePerk(uint32_t *perks, int perk) { perks[perk >> 5] |= 1u << (perk & 31); }
};

TEST_F(PlayerPerksTest, RankAndPrestigeAreChecked)
{
    client_state_t &cs = Client(0)->sess.cs;
    // A known rank is set first, so that the check after the two refused calls shows that neither
    // of them changed it.
    cs.rank = 3;
    // 256 is the first value above the range and -1 the first below it; both get the same message.
    EXPECT_EQ("'256' is an illegal rank value.  Must be less than 256.\n", Method(0, "setrank", {I(256)}).error);
    EXPECT_EQ("'-1' is an illegal rank value.  Must be less than 256.\n", Method(0, "setrank", {I(-1)}).error);
    EXPECT_EQ(3, cs.rank);
    // The rank is stored before the prestige is refused.
    EXPECT_EQ("'300' is an illegal prestige value.  Must be less than 256.\n",
              Method(0, "setrank", {I(10), I(300)}).error);
    EXPECT_EQ(10, cs.rank);
    EXPECT_EQ("", Method(0, "setrank", {I(11), I(2)}).error);
    EXPECT_EQ(11, cs.rank);
    EXPECT_EQ(2, cs.prestige);
}

TEST_F(PlayerPerksTest, PerksOfThePlayerAndItsWeapon)
{
    const int quieter = BG_GetPerkIndexForName("specialty_quieter");
    const int fastreload = BG_GetPerkIndexForName("specialty_fastreload");
    // The index becomes a bit number in GivePerk, so a name that is not found has to end the test
    // before the arrays are written.
    ASSERT_NE(PERK_NONE, quieter);
    GivePerk(Ps(0).perks, quieter);
    GivePerk(Ps(0).perks, fastreload);
    // The client state keeps its own perk array. It gets a perk as well, so that clearperks can be
    // seen to empty both arrays.
    GivePerk(Client(0)->sess.cs.perks, quieter);
    EXPECT_EQ("", Method(0, "unsetperk", {S("specialty_fastreload")}).error);
    EXPECT_FALSE(BG_HasPerk(Ps(0).perks, fastreload));
    EXPECT_EQ("Unknown perk: specialty_nothing\n", Method(0, "unsetperk", {S("specialty_nothing")}).error);
    EXPECT_EQ("{0:\"specialty_quieter\"}", Method(0, "getperks", {}).value);
    Method(0, "clearperks", {});
    EXPECT_EQ("{}", Method(0, "getperks", {}).value);
    // The two words combined with OR are zero only if both are, so one check covers perks 0 to 63.
    EXPECT_EQ(0u, Client(0)->sess.cs.perks[0] | Client(0)->sess.cs.perks[1]);

    // A perk of the weapon in hand is listed, and unsetting it leaves it granted.
    GameTestWeapons weapons(false);
    const Weapon rifle = BG_MakeWeapon(weapons.Register("pk_rifle_mp", {{"weaponType", "bullet"}}));
    WeaponVariantDef *variant = BG_GetWeaponVariantDef(rifle);
    // perks1 is the weapon's word for the perks below 32, so the index is the shift as it stands;
    // perks from 32 on go into perks0 with 32 taken off.
    variant->perks1 |= 1u << fastreload;
    // The player's own perks are empty by now, so what getperks lists below can only come from
    // this weapon.
    Ps(0).weapon = rifle;
    Method(0, "unsetperk", {S("specialty_fastreload")});
    EXPECT_EQ("{0:\"specialty_fastreload\"}", Method(0, "getperks", {}).value);
    // The weapon was registered for this test alone, so the hand is emptied before the fixture is
    // torn down.
    Ps(0).weapon = {};
}

TEST_F(PlayerPerksTest, StatusBitsAndLockFlags)
{
    player_state_t &ps = Ps(0);
    // The checks compare the whole word rather than single bits, so it has to start from zero.
    ps.eFlags2 = 0;
    Method(0, "gpsjammeractive", {});
    Method(0, "dualgrenadesactive", {});
    Method(0, "spawnprotectionactive", {});
    EXPECT_EQ(EF2_GPS_JAMMER | EF2_DUAL_GRENADES | EF2_SPAWN_PROTECTION, ps.eFlags2);
    Method(0, "dualgrenadesinactive", {});
    Method(0, "gpsjammerinactive", {});
    Method(0, "spawnprotectioninactive", {});
    Method(0, "linkguidedmissilecamera", {});
    // Linking the camera sets two bits. The exact comparison also proves that the three inactive
    // calls removed theirs.
    EXPECT_EQ(EF2_GUIDED_MISSILE_CAMERA | EF2_REMOTE_CONTROL, ps.eFlags2);
    Method(0, "unlinkguidedmissilecamera", {});
    EXPECT_EQ(0, ps.eFlags2);

    game_entity_t *target = G_Spawn();
    // These bits stand for an earlier lock. Starting a new one replaces them, which is why LOCKING
    // alone is expected afterwards.
    ps.weapLockFlags = WEAP_LOCK_LOCKED | WEAP_LOCK_DIRECT;
    Method(0, "weaponlockstart", {E(target->s.number)});
    EXPECT_EQ(WEAP_LOCK_LOCKING, ps.weapLockFlags);
    EXPECT_EQ(target->s.number, ps.weapLockedEntnum);
    // Finalizing adds LOCKED and one attack bit chosen by the target: DIRECT here, where the
    // entity has no target slot yet, and TOP_ATTACK below, once its slot carries that flag.
    Method(0, "weaponlockfinalize", {E(target->s.number)});
    EXPECT_EQ(WEAP_LOCK_LOCKING | WEAP_LOCK_LOCKED | WEAP_LOCK_DIRECT, ps.weapLockFlags);
    // The slot is looked up by the target's index on the next line, so the registration must have
    // worked.
    ASSERT_TRUE(G_SetTarget(target, nullptr));
    const_cast<target_t *>(G_GetTargetSlot(G_GetTargetIndex(target)))->flags |= TARGET_FLAG_TOP_ATTACK;
    // Freeing drops the whole earlier lock. No weaponlockstart follows, so the LOCKING bit
    // expected below is set by the finalize itself.
    Method(0, "weaponlockfree", {});
    Method(0, "weaponlockfinalize", {E(target->s.number)});
    EXPECT_EQ(WEAP_LOCK_LOCKING | WEAP_LOCK_LOCKED | WEAP_LOCK_TOP_ATTACK, ps.weapLockFlags);
    Method(0, "weaponlocktargettooclose", {I(1)});
    Method(0, "weaponlocknoclearance", {I(1)});
    // The clearance bit is switched on and off again, so only the too-close bit is left beside the
    // lock bits.
    Method(0, "weaponlocknoclearance", {I(0)});
    Method(0, "weaponlockfree", {});
    // Freeing the lock clears LOCKING, LOCKED and the attack bit but keeps the too-close warning,
    // which has its own method.
    EXPECT_EQ(WEAP_LOCK_TARGET_TOO_CLOSE, ps.weapLockFlags);
    EXPECT_EQ(ENTITYNUM_NONE, ps.weapLockedEntnum);
    // The target slot is given back before its entity is freed, so that no slot names an entity
    // that is gone.
    G_RemoveTarget(target);
    G_FreeEntity(target);
}

TEST_F(PlayerPerksTest, LinkToMissileChecksInOrder)
{
    GameTestWeapons weapons(false);
    const Weapon hellfire = BG_MakeWeapon(weapons.Register("pk_hellfire_mp", GuidedWeapon_Rocket("Hellfire")));
    const Weapon sidewinder = BG_MakeWeapon(weapons.Register("pk_sidewinder_mp", GuidedWeapon_Rocket("Sidewinder")));
    game_entity_t *missile = G_Spawn();
    Ps(0).viewlocked_entNum = ENTITYNUM_NONE;
    const int m = missile->s.number;
    // Each step below repairs just what the previous error named, so the next message shows which
    // check comes after it: type, owner, the owner's identity, guidance.
    EXPECT_EQ("LinkToMissile(): entity is not a missile", Method(0, "linktomissile", {E(m)}).error);
    missile->s.eType = ET_MISSILE;
    EXPECT_EQ("LinkToMissile(): missile entity has no owner", Method(0, "linktomissile", {E(m)}).error);
    missile->r.ownerNum.setEnt(&g_entities[1]);
    EXPECT_EQ("LinkToMissile(): missile entity owner is not this player", Method(0, "linktomissile", {E(m)}).error);
    missile->r.ownerNum.setEnt(&g_entities[0]);
    missile->s.weapon = sidewinder;
    EXPECT_EQ("LinkToMissile(): only supported for hellfire missile guidance",
              Method(0, "linktomissile", {E(m)}).error);
    // After four refused calls the view is still unlinked, so a failed check leaves no half-made
    // link.
    EXPECT_EQ(ENTITYNUM_NONE, Ps(0).viewlocked_entNum);

    missile->s.weapon = hellfire;
    // The refused calls passed the missile alone. This one adds a 1, and the boost-armed bit is
    // expected on the missile afterwards.
    EXPECT_EQ("", Method(0, "linktomissile", {E(m), I(1)}).error);
    EXPECT_EQ(m, Ps(0).viewlocked_entNum);
    EXPECT_TRUE(Ps(0).eFlags2 & EF2_REMOTE_CONTROL);
    EXPECT_TRUE(missile->missile.status & MISSILE_STATUS_BOOST_ARMED);
    // The missile still meets the other conditions, so the existing link is all that is left to
    // refuse.
    EXPECT_EQ("LinkToMissile(): player's controls are already linked", Method(0, "linktomissile", {E(m)}).error);

    EXPECT_EQ("", Method(0, "unlinkfrommissile", {}).error);
    EXPECT_FALSE(Ps(0).eFlags2 & EF2_REMOTE_CONTROL);
    EXPECT_EQ("UnlinkFromMissile(): player is not linked to a missile", Method(0, "unlinkfrommissile", {}).error);
    // The owner handle is cleared first, so that the freed missile keeps no reference to the
    // player.
    missile->r.ownerNum.setEnt(nullptr);
    G_FreeEntity(missile);
}

TEST_F(PlayerPerksTest, StancesForcedAndRead)
{
    player_state_t &ps = Ps(0);
    ps.viewangles[1] = 33.0f;
    ps.pm_flags = 0;
    Method(0, "setstance", {S("crouch")});
    EXPECT_EQ(PMF_DUCKED, ps.pm_flags);
    EXPECT_EQ(PLAYER_CROUCH_VIEW_HEIGHT, ps.viewHeightTarget);
    EXPECT_EQ("\"crouch\"", Method(0, "getstance", {}).value);
    // The name is no stance, so the flag from the crouch must still be there.
    Method(0, "setstance", {S("jump")});
    EXPECT_EQ(PMF_DUCKED, ps.pm_flags);
    Method(0, "setstance", {S("prone")});
    // Equality with PMF_PRONE alone shows that going prone also removes PMF_DUCKED; the two flags
    // are not held together.
    EXPECT_EQ(PMF_PRONE, ps.pm_flags);
    // The prone direction is taken from the view yaw at the time of the call, the 33 set above.
    EXPECT_EQ(33.0f, ps.proneDirection);
    EXPECT_EQ(PLAYER_PRONE_VIEW_HEIGHT, ps.viewHeightTarget);
    EXPECT_EQ("\"prone\"", Method(0, "getstance", {}).value);
    Method(0, "setstance", {S("stand")});
    // Standing has no flag of its own: it is the absence of both PMF_DUCKED and PMF_PRONE.
    EXPECT_EQ(0, ps.pm_flags);
    EXPECT_EQ("\"stand\"", Method(0, "getstance", {}).value);

    game_entity_t *prop = G_Spawn();
    EXPECT_EQ("GetStance is only defined for players.", Method(prop->s.number, "getstance", {}).error);
    EXPECT_EQ("SetStance is only defined for players.", Method(prop->s.number, "setstance", {S("stand")}).error);
    EXPECT_EQ("Type should be a player", Method(prop->s.number, "setstablemissile", {I(1)}).error);
    Method(0, "setstablemissile", {I(1)});
    // This switch is kept in the entity's flags, not in the player state.
    EXPECT_TRUE(g_entities[0].flags & FL_STABLE_MISSILES);
    G_FreeEntity(prop);

    Method(0, "setmovespeedscale", {F(0.5f)});
    EXPECT_EQ(0.5f, Client(0)->sess.moveSpeedScaleMultiplier);
    EXPECT_EQ("0.5f", Method(0, "getmovespeedscale", {}).value);
}

TEST_F(PlayerPerksTest, IdentityValues)
{
    // The acknowledged message number is read from the server's client record, not from the game's
    // client.
    svs.clients[0].messageAcknowledge = 77;
    EXPECT_EQ("77", Method(0, "getsnapshotackindex", {}).value);
    // The low word comes first: 1 * 4294967296 + 2 = 4294967298. That does not fit in 32 bits, and
    // the script gets the id as a string.
    Client(0)->sess.cs.leagueTeamID64 = {0x2u, 0x1u};
    // Outside a league match the id reads as 0 even though one is stored.
    EXPECT_EQ("\"0\"", Method(0, "getleagueteamid", {}).value);
    Com_GameMode_SetMode(GAMEMODE_LEAGUE_MATCH, true);
    EXPECT_EQ("\"4294967298\"", Method(0, "getleagueteamid", {}).value);
    // The mode is global, so it is switched back for the tests that follow.
    Com_GameMode_SetMode(GAMEMODE_LEAGUE_MATCH, false);
}

// Tracker reports name their counter through the tracker table: column 1 the name, column 0
// the counter; a name the table lacks or a counter of 200 and more reports nothing.
class ReportUserTest : public PlayerBuiltinTest {
protected:
    static void SetUpTestSuite()
    {
        PlayerBuiltinTest::SetUpTestSuite();
        LocTest_SetFastFiles(false);
        StringTableTest_ForgetTables();
    }
    static void TearDownTestSuite()
    {
        // The suite's tests read without fast files; the process has them on.
        LocTest_SetFastFiles(true);
        PlayerBuiltinTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        PlayerBuiltinTest::SetUp();
        // The table is linked after the players have joined and fast files are on. TearDown goes
        // back in the opposite order.
        LocTest_SetFastFiles(true);
        m_tracker.Link();
    }
    void TearDown() override
    {
        // m_tracker is destroyed after TearDown, so remembered tables are dropped while it still
        // exists.
        StringTableTest_ForgetTables();
        LocTest_SetFastFiles(false);
        PlayerBuiltinTest::TearDown();
    }
    // The second row has a name that is found but a counter past the limit; "deaths" in the test
    // has no row at all.
    StringTableBuilder m_tracker{"mp/trackercolumns.csv", {{"12", "kills"}, {"250", "too_far"}}};
};

TEST_F(ReportUserTest, CountersComeFromTheTrackerTable)
{
    EnginePrintCapture prints;
    EXPECT_EQ("", Method(0, "reportuser", {S("deaths"), I(1)}).error);
    EXPECT_EQ("", Method(0, "reportuser", {S("too_far"), I(1)}).error);
    // This has to be checked before the valid name is reported, because the capture keeps what it
    // has seen.
    EXPECT_FALSE(prints.Saw("Tracker:"));
    EXPECT_EQ("", Method(0, "reportuser", {S("kills"), I(1)}).error);
    EXPECT_TRUE(prints.Saw("Tracker:"));
}

} // namespace
