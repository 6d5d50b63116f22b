// Weapon firing: the charge levels of a Charge Shot weapon, the launcher's kick; and the rewind of
// actors and vehicles from their position caches.
#include "game/g_weapon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_ammo.h"
#include "game/g_antilag.h"
#include "game/g_items.h"
#include "game/g_client_think.h"
#include "game/g_scr_const.h"
#include "game/g_test_support.h"
#include "server/sv_world.h"
#include "support/combat_fixtures.h"
#include "support/game_test_weapons.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_record.h"

namespace {

// Observes shots through the script system: firing raises a notify, Listen picks out the weapon's
// name and s_fired collects the names in firing order.
class WeaponFireTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_weapons.emplace(false);
        // The list is static and outlives each test, so names left by an earlier one must go
        // before listening starts.
        s_fired.clear();
        Scr_RegisterNotifyListener(SCRIPTINSTANCE_SERVER, Listen);
    }
    void TearDown() override
    {
        // The callback is global to the script instance; it is removed so that later fixtures do
        // not feed this list.
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        game_entity_t *ent = &g_entities[0];
        // Writes through the client pointer that Player() sets, so a test on this fixture has to
        // call Player() before it ends.
        std::memset(ent->client, 0, sizeof(*ent->client));
        ent->client = nullptr;
        ent->r.inuse = 0;
        GameTest::TearDown();
    }
    void ReleaseTestData() override { m_weapons.reset(); }

    // The weapon name of a "weapon_fired" notify is on top of the stack while it is raised.
    static void Listen(unsigned int, unsigned int stringValue)
    {
        // Notify names are interned, so comparing ids is enough. The weapon's name is copied into
        // a std::string because the stack value is there only during the notify.
        if (stringValue == scr_const.weapon_fired)
            s_fired.push_back(SL_ConvertToString(gScrVmPub[SCRIPTINSTANCE_SERVER].top->u.stringValue));
    }
    static game_entity_t *Player()
    {
        game_entity_t *ent = &g_entities[0];
        ent->r.inuse = 1;
        ent->s.number = 0;
        ent->client = &g_clients[0];
        ent->client->sess.connected = CON_CONNECTED;
        ent->client->sess.sessionState = SESS_STATE_PLAYING;
        GetEntityId(SCRIPTINSTANCE_SERVER, 0, 0, 0);
        return ent;
    }

    std::optional<GameTestWeapons> m_weapons;
    // Static because the listener is a plain function without a fixture to reach.
    static inline std::vector<std::string> s_fired;
};

// Charge level 1 fires the base weapon, levels 2 and 3 its alternate.
TEST_F(WeaponFireTest, AChargeShotFromLevelTwoFiresTheAlternateWeapon)
{
    m_weapons->Register("test_charged_mp", {{"weaponType", "gas"}, {"inventoryType", "altmode"}});
    const int charge = m_weapons->Register(
        "test_charge_mp", {{"weaponType", "gas"}, {"fireType", "Charge Shot"}, {"altWeapon", "test_charged_mp"}});
    game_entity_t *player = Player();
    player->s.weapon = BG_MakeWeapon(charge);
    // The loop variable hides the global level, hence the :: before level.time.
    for (int level : {1, 2, 3})
        FireWeapon(player, ::level.time, level);
    // The client think's fire event carries the charge level.
    player->client->ps.predictableEvents[0] = EV_FIRE_WEAPON;
    player->client->ps.predictableEventParms[0] = 2;
    // One event is pending: the sequence is 1 and the call below passes 0 as the last one handled,
    // so just slot 0 is played.
    player->client->ps.predictableEventSequence = 1;
    ClientEvents(player, 0);
    // The first three names come from the loop's levels 1, 2 and 3, the fourth from the event with
    // level 2.
    const std::vector<std::string> want = {"test_charge_mp", "test_charged_mp", "test_charged_mp", "test_charged_mp"};
    EXPECT_EQ(want, s_fired);
}

// A launcher that is not fully automatic kicks the shooter back along the aim, never upward.
TEST_F(WeaponFireTest, ASingleShotLauncherPushesTheShooterBackButNeverUp)
{
    const int launcher = m_weapons->Register("test_rocket_mp", CombatWeapon_Launcher("Single Shot"));
    const int autoLauncher = m_weapons->Register("test_autorocket_mp", CombatWeapon_Launcher("Full Auto"));
    game_entity_t *player = Player();
    struct Case {
        int weapon;
        float pitch;
        float wantX, wantZ;
    };
    const float k = 64.0f * 0.70710677f;
    // The kick is 64 units against the aim. At pitch 45 forward is (0.707, 0, -0.707), so the kick
    // would be (-45.25, 0, 45.25) and its upward part is cut to 0. At pitch -45 it is (-45.25, 0,
    // -45.25) and stays whole.
    const Case cases[] = {
        {launcher, 45.0f, -k, 0.0f},  // aimed down: no lift
        {launcher, -45.0f, -k, -k},   // aimed up: pushed down and back
        {autoLauncher, 0.0f, 0.0f, 0.0f},
    };
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pitch);
        // The kick changes the velocity already there, so each row starts from rest.
        Vec3Clear(player->client->ps.velocity);
        weaponParms wp;
        G_SetupWeaponParms(&wp, BG_MakeWeapon(c.weapon));
        const vec3_t angles = {c.pitch, 0.0f, 0.0f};
        // The aim axes are set from the row's pitch by hand; the kick follows wp.forward, not the
        // player's view angles.
        AnglesToVectors(angles, wp.forward, wp.right, wp.up);
        Weapon_RocketLauncher_Fire(player, wp.weapon, 0.0f, &wp, zero, nullptr, zero, false);
        EXPECT_NEAR(c.wantX, player->client->ps.velocity[0], 1e-3f);
        EXPECT_NEAR(c.wantZ, player->client->ps.velocity[2], 1e-3f);
    }
}

// Heat per second of firing and of rest; deep water cools even the firing weapon.
TEST_F(WeaponFireTest, TheFiringWeaponHeatsTheRestCoolAndDeepWaterCoolsAll)
{
    const WeaponFields hot = {{"weaponType", "bullet"}, {"overheatWeapon", "1"}, {"overheatRate", "100"},
                              {"cooldownRate", "50"}};
    WeaponFields coolWhileFiring = hot;
    coolWhileFiring.push_back({"coolWhileFiring", "1"});
    const int plain = m_weapons->Register("test_hot_mp", hot);
    const int cooling = m_weapons->Register("test_cooling_mp", coolWhileFiring);
    struct Case {
        const char *what;
        int weapon, state, waterLevel;
        float wantHeld, wantOther;
    };
    // Each row covers 0.1 s from a heat of 50: firing adds 100 * 0.1 = 10, cooling takes 50 * 0.1
    // = 5. Firing gives 60, rest 45, and cooling while firing 50 + 10 - 5 = 55. Under water the
    // shot adds nothing, so 45 again.
    const Case cases[] = {
        {"firing", plain, 6, 0, 60.0f, 45.0f},
        {"resting", plain, 0, 0, 45.0f, 45.0f},
        {"cooling while firing", cooling, 40, 0, 55.0f, 45.0f},
        {"firing under water", plain, 6, 4, 45.0f, 45.0f},
    };
    game_entity_t *player = Player();
    player_state_t &ps = player->client->ps;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int other = c.weapon == plain ? cooling : plain;
        // Both records are rebuilt for each row. The weapon in hand sits in the second one, so the
        // update has to match it by weapon and not by position.
        ps.heldWeapons[0] = {};
        ps.heldWeapons[1] = {};
        ps.heldWeapons[0].weapon = BG_MakeWeapon(other);
        ps.heldWeapons[1].weapon = BG_MakeWeapon(c.weapon);
        ps.heldWeapons[0].heat = 50.0f;
        ps.heldWeapons[1].heat = 50.0f;
        ps.weapon = BG_MakeWeapon(c.weapon);
        ps.weaponstate = c.state;
        ps.waterLevel = c.waterLevel;
        // The update takes its time step from previousTime, here 100 ms.
        level.previousTime = level.time - 100;
        G_UpdateWeaponHeat(player);
        EXPECT_FLOAT_EQ(c.wantHeld, ps.heldWeapons[1].heat);
        EXPECT_FLOAT_EQ(c.wantOther, ps.heldWeapons[0].heat);
    }
}

// Moves an actor and a vehicle at a constant 0.2 units per millisecond, so an x position tells the
// time it belongs to and XAgo can name the expected place for any delay.
class CachedAntiLagTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_actor = &g_entities[ACTOR_ENTITY_FIRST];
        m_vehicle = &g_entities[VEHICLE_ENTITY_FIRST];
        for (game_entity_t *ent : {m_actor, m_vehicle}) {
            ent->r.inuse = 1;
            ent->s.number = static_cast<uint16_t>(ent - g_entities);
            const vec3_t mins = {-8, -8, 0}, maxs = {8, 8, 16};
            Vec3Copy(mins, ent->r.mins);
            Vec3Copy(maxs, ent->r.maxs);
        }
        // Only the record's presence counts for the caches.
        m_actor->actor = reinterpret_cast<actor_t *>(&m_actorRecord);
        m_vehicle->vehicle = &m_vehicleRecord;
    }
    void TearDown() override
    {
        for (game_entity_t *ent : {m_actor, m_vehicle}) {
            // The entities leave the world before their slots are given up, while their records
            // still exist.
            SV_UnlinkEntity(ent);
            ent->actor = nullptr;
            ent->vehicle = nullptr;
            ent->r.inuse = 0;
        }
        GameTest::TearDown();
    }
    // Frames of 50 ms in which both entities walk 10 units along x.
    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Time advances first because the position is computed from it, and the caches are
            // filled last so that each cached frame holds the position of its own time.
            level.time += 50;
            for (game_entity_t *ent : {m_actor, m_vehicle}) {
                ent->r.currentOrigin[0] = static_cast<float>(level.time - kStartTime) / 5.0f;
                SV_LinkEntity(ent);
            }
            G_AntiLagCacheActors();
            G_AntiLagCacheVehicles();
        }
    }
    // The position msec ago, by the same formula as RunFrames: 600 ms ago lies 120 units behind
    // the present one.
    float XAgo(int msec) const { return static_cast<float>(level.time - msec - kStartTime) / 5.0f; }

    game_entity_t *m_actor = nullptr;
    game_entity_t *m_vehicle = nullptr;
    // Lends just its address to the actor pointer; it is no actor_t, so code run by these tests
    // must not read through that pointer.
    int m_actorRecord = 0;
    scr_vehicle_t m_vehicleRecord = {};
};

TEST_F(CachedAntiLagTest, ActorsAndVehiclesRewindUpToASecondButNotForFiftyMilliseconds)
{
    RunFrames(25);
    struct Case {
        int late;
        bool moved;
        float wantX;
    };
    // A delay of 1500 ms is held at the oldest cached frame, 19 steps of 50 ms back, which is 950.
    // One of 51 ms falls between two frames and is interpolated, 10.2 units back; at 50 ms nothing
    // moves.
    const Case cases[] = {
        {600, true, XAgo(600)}, {1500, true, XAgo(950)}, {51, true, XAgo(51)}, {50, false, XAgo(0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.late);
        antilagActorStore actors;
        antilagVehicleStore vehicles;
        G_AntiLagRewindActors(level.time - c.late, &actors);
        G_AntiLagRewindVehicles(level.time - c.late, &vehicles);
        // Both entities have the first number of their range, so their entry in each store is 0.
        EXPECT_EQ(c.moved, actors.moved[0]);
        EXPECT_EQ(c.moved, vehicles.moved[0]);
        EXPECT_NEAR(c.wantX, m_actor->r.currentOrigin[0], 1e-3f);
        EXPECT_NEAR(c.wantX, m_vehicle->r.currentOrigin[0], 1e-3f);
        G_AntiLagRestoreVehicles(&vehicles);
        G_AntiLagRestoreActors(&actors);
        // The restore has to bring back the exact position, so this compares without the tolerance
        // allowed for the interpolated one.
        EXPECT_EQ(XAgo(0), m_actor->r.currentOrigin[0]);
        EXPECT_EQ(XAgo(0), m_vehicle->r.currentOrigin[0]);
    }
}

// A slot freed and reused since a frame was cached is another entity: it stays where it is.
TEST_F(CachedAntiLagTest, AReusedActorSlotIsNotRewound)
{
    RunFrames(5);
    // A changed use count is what marks the slot as reused. The five frames reach exactly 200 ms
    // back, so age alone would not keep the actor from being rewound.
    m_actor->s.lerp.useCount = static_cast<int16_t>(m_actor->s.lerp.useCount + 1);
    antilagActorStore actors;
    G_AntiLagRewindActors(level.time - 200, &actors);
    EXPECT_FALSE(actors.moved[0]);
    EXPECT_EQ(XAgo(0), m_actor->r.currentOrigin[0]);
}

} // namespace

namespace {

class WeaponGiveTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_weapons.emplace();
        m_ps = &g_clients[0].ps;
    }
    void TearDown() override
    {
        // The client array is global; clearing it keeps held weapons out of later tests.
        std::memset(&g_clients[0], 0, sizeof(g_clients[0]));
        GameTest::TearDown();
    }
    void ReleaseTestData() override { m_weapons.reset(); }
    // Counts the occupied records, since an empty one holds weapon index 0.
    int HeldCount() const
    {
        int count = 0;
        for (const PlayerHeldWeapon &held : m_ps->heldWeapons)
            count += BG_GetWeaponIndex(held.weapon) != 0;
        return count;
    }

    std::optional<GameTestWeapons> m_weapons;
    player_state_t *m_ps = nullptr;
};

// A weapon comes with its alternate; one already held is not given again; an offhand becomes
// the offhand.
TEST_F(WeaponGiveTest, AWeaponComesWithItsAlternateOnceAndAnOffhandBecomesTheOffhand)
{
    // The smg's alternate is the launcher, so one give fills two records, both with options 7.
    EXPECT_EQ(1, G_GivePlayerWeapon(m_ps, BG_MakeWeapon(m_weapons->smg), 0, 7));
    EXPECT_EQ(2, HeldCount());
    EXPECT_TRUE(BG_PlayerHasWeapon(m_ps, BG_MakeWeapon(m_weapons->launcher)));
    EXPECT_EQ(7u, BG_GetHeldWeapon(m_ps, BG_MakeWeapon(m_weapons->launcher))->options);
    // The refused give returns 0 and changes nothing: the options stay 7, not 9.
    EXPECT_EQ(0, G_GivePlayerWeapon(m_ps, BG_MakeWeapon(m_weapons->smg), 0, 9));
    EXPECT_EQ(2, HeldCount());
    EXPECT_EQ(7u, BG_GetHeldWeapon(m_ps, BG_MakeWeapon(m_weapons->smg))->options);

    EXPECT_EQ(1, G_GivePlayerWeapon(m_ps, BG_MakeWeapon(m_weapons->frag), 0, 0));
    EXPECT_EQ(m_weapons->frag, BG_GetWeaponIndex(m_ps->offHandWeapon));

    // The options of a weapon and its alternate change together.
    G_UpdateWeaponOptions(m_ps, BG_MakeWeapon(m_weapons->smg), 3);
    EXPECT_EQ(3u, BG_GetHeldWeapon(m_ps, BG_MakeWeapon(m_weapons->launcher))->options);
}

// Once the level has spawned a name never registered is no weapon, and stays unregistered.
TEST_F(WeaponGiveTest, AfterSpawningAnUnknownNameIsNoWeapon)
{
    // An unchanged last index shows that the failed lookup did not register the name on the way.
    const int before = bg_lastParsedWeaponIndex;
    EXPECT_EQ(0, G_GetWeaponIndexForName("never_registered_mp"));
    EXPECT_EQ(before, bg_lastParsedWeaponIndex);
    EXPECT_EQ(m_weapons->rifle, G_GetWeaponIndexForName("test_rifle_mp"));
}

} // namespace
