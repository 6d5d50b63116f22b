// The compass records: the radar sweep and its pings, the satellite, reveals by firing and
// events, the slot finders, scramblers and the player information word of the player state.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_perks.h"
#include "cgame/cscr_appearance.h"
#include "compass_fixture.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_ents.h"
#include "universal/com_vector.h"
#include "sound/snd_queue.h"
#include "sound/snd_running_fixture.h"
#include "sound/snd_util.h"

namespace {

// Puts players, vehicles, dogs, turrets and scramblers into the client game's state, runs the
// compass functions on them and reads the records back through the getters. Records are judged by
// their time stamps against Cg().time, which the tests set by hand. The radar tests place a target
// with SweepY at a fraction of the sweep and pass the line over it with Sweep.
class CompassIconsTest : public CompassTest {
protected:
    void SetUp() override
    {
        CompassTest::SetUp();
        m_sound.emplace();
        Cg().predictedPlayerState.spyplaneTypeEnabled = 1;
    }
    void TearDown() override
    {
        m_sound.reset();
        CompassTest::TearDown();
    }
    // The radar scan sounds queued for the sound system since the last look.
    static int TakeScans()
    {
        // Taking the plays empties the queue, so a second call counts what was queued after the
        // first.
        int count = 0;
        for (const SndPlayCommand &play : SoundRunningScope::TakeQueuedPlays())
            count += play.aliasId == SND_HashName("mpl_minimap_scan");
        return count;
    }
    // Runs the radar for one frame of that length from a sweep fraction.
    void Sweep(float from, int frameMsec)
    {
        // Setting the start makes the step independent of earlier sweeps: at 4 s a sweep, 400 ms
        // moves the line by 0.1. Cg().time is left alone, so a ping is stamped with the current
        // time.
        CG_CompassGetRadarState(0)->radarSweep = from;
        Cg().frametime = frameMsec;
        CG_CompassUpdateRadar(0);
    }
    // The getter hands out const records, but the tests have to age and move them. It returns null
    // for numbers past the records, so clientNum must be 0 to 17 here.
    CompassActor &Actor(int clientNum) { return const_cast<CompassActor &>(*CG_CompassGetActor(0, clientNum)); }
    std::optional<SoundRunningScope> m_sound;
};

// The sweep line at fraction s of the map with north +x: along-map coordinate -y from 1000 - half
// to -1000 + half... its world y position for a fraction.
float SweepY(float s)
{
    // half is 1250 * 1.8142 = 2267.8, the overrun on each side of the 2000-unit map. The line runs
    // from y = 3267.8 at s = 0 through 0 at s = 0.5 to -3267.8 at s = 1.
    const float half = 0.5f * 2500.0f * (std::sqrt(2.0f) + 0.4f);
    return -((-1000.0f) + (2000.0f + 2.0f * half) * s - half);
}

TEST_F(CompassIconsTest, AWrappingSweepPlaysTheScanOnceAndPingsNobody)
{
    // Halfway through the sweep, where a wrapped step mistaken for the range 0.05 to 0.95 would
    // ping the player.
    PutPlayer(3, 2, 0.0f, SweepY(0.5f));
    Actor(3).lastUpdate = Cg().time;
    Actor(3).origin[1] = SweepY(0.5f);
    // 4 s a sweep: 400 ms take 0.95 to 0.05.
    Sweep(0.95f, 400);
    EXPECT_NEAR(0.05f, CG_CompassGetRadarState(0)->radarSweep, 1e-4f);
    EXPECT_EQ(1, TakeScans());
    EXPECT_EQ(0, Actor(3).pingTime);

    // A step across the enemy pings it; one unseen for more than 1500 ms is not pinged.
    Sweep(0.45f, 400);
    EXPECT_EQ(0, TakeScans());
    EXPECT_EQ(Cg().time, Actor(3).pingTime);
    // The clock has not moved, so the earlier ping has to be wiped for a new one to be noticed.
    Actor(3).pingTime = 0;
    Actor(3).lastUpdate = Cg().time - 1501;
    Sweep(0.45f, 400);
    EXPECT_EQ(0, Actor(3).pingTime);
}

TEST_F(CompassIconsTest, TheGpsJammerHidesFromTheRadarWhileItsFlagIsSetAndFromTheSatellite)
{
    PutPlayer(4, 2, 0.0f, SweepY(0.5f));
    CompassActor &actor = Actor(4);
    Cg().clientinfo[4].perks[0] = 1u << 27;
    struct Case {
        bool flag;
        bool pinged;
    };
    // The perk is set in both cases. It does not hide the player by itself; the record's jammer
    // flag does.
    for (const Case &c : {Case{false, true}, Case{true, false}}) {
        actor.pingTime = 0;
        actor.lastUpdate = Cg().time;
        actor.origin[1] = SweepY(0.5f);
        actor.flags = c.flag ? COMPASS_ACTOR_FLAG_JAMMER : 0;
        Sweep(0.45f, 400);
        EXPECT_EQ(c.pinged, actor.pingTime == Cg().time) << c.flag;
    }
    // The satellite never shows it unless blackbird shows jammers.
    Cg().predictedPlayerState.spyplaneTypeEnabled = 0;
    Cg().predictedPlayerState.satelliteTypeEnabled = 1;
    for (bool shows : {false, true}) {
        SetBoolDvar("perk_blackbirdShowsGpsJammer", shows);
        // Record and ping start at 0 while the entity stands at 77. An update copies the record's
        // old position to the ping before moving the record, so it takes a second update to tell
        // shown from hidden.
        actor.pingOrigin[0] = 0.0f;
        actor.origin[0] = 0.0f;
        actor.lastUpdate = Cg().time;
        CG_GetEntity(0, 4)->pose.origin[0] = 77.0f;
        CG_CompassUpdateActors(0);
        EXPECT_EQ(0.0f, actor.pingOrigin[0]) << "a ping shows where it was";
        EXPECT_EQ(77.0f, actor.origin[0]);
        CG_CompassUpdateActors(0);
        EXPECT_EQ(shows ? 77.0f : 0.0f, actor.pingOrigin[0]) << shows;
    }
}

TEST_F(CompassIconsTest, FiringRevealsForThreeSecondsFromTheFirstShot)
{
    centity_t *cent = PutPlayer(5, 2, 10.0f, 10.0f);
    cent->nextState.lerp.eFlags = 0x400000;
    CG_CompassUpdateActors(0);
    // With T as the starting time, the reveal ends at T + 3000 and is still that at T + 1000. At T
    // + 3000 it has run out, and because the bit is still set a new one starts, ending at T +
    // 6000.
    EXPECT_EQ(Cg().time + 3000, Actor(5).firedUntil);
    Cg().time += 1000;
    CG_CompassUpdateActors(0);
    EXPECT_EQ(Cg().time - 1000 + 3000, Actor(5).firedUntil) << "not extended while it lasts";
    Cg().time += 2000;
    CG_CompassUpdateActors(0);
    EXPECT_EQ(Cg().time + 3000, Actor(5).firedUntil);
    // A dead player is not updated.
    cent->nextState.lerp.eFlags = 0x40000;
    Actor(5).lastUpdate = 0;
    CG_CompassUpdateActors(0);
    EXPECT_EQ(0, Actor(5).lastUpdate);
}

TEST_F(CompassIconsTest, PlayerInfoWordPlacesItsClientAndIgnoresNumbersPastTheRecords)
{
    Cg().refdef.vieworg[0] = 100.0f;
    Cg().refdef.vieworg[1] = 200.0f;
    // Client 2, x offset (300 * 4 - 1020) = 180, y offset (200 * 4 - 1020) = -220, yaw -2 units.
    const uint32_t word = 2u | (300u << 6) | (200u << 15) | (0xFEu << 24);
    const CompassPlayerInfo info = CG_CompassDecodePlayerInfo(static_cast<int32_t>(word));
    EXPECT_EQ(2, info.clientNum);
    EXPECT_EQ(180.0f, info.offset[0]);
    EXPECT_EQ(-220.0f, info.offset[1]);
    // The yaw byte is signed, with 256 units to the circle: 0xFE is -2, and -2 * 360 / 256 =
    // -2.8125.
    EXPECT_FLOAT_EQ(-2.8125f, info.yaw);

    // This test places no entity for client 2, so the position comes from the word: the view at
    // (100, 200) plus the offset (180, -220) gives (280, -20).
    SetClient(2, 2);
    Snap().ps.iCompassPlayerInfo = static_cast<int32_t>(word);
    CG_CompassUpdateActors(0);
    EXPECT_EQ(280.0f, Actor(2).origin[0]);
    EXPECT_EQ(-20.0f, Actor(2).origin[1]);
    EXPECT_EQ(Cg().time, Actor(2).lastUpdate);
    // Bits 0-5 reach 63: numbers of 18 and more name no record.
    for (uint32_t client : {18u, 40u, 63u}) {
        // The records cover 0 to 17. Nothing is compared for these words; the update has to get
        // through them without using the number as an index.
        Snap().ps.iCompassPlayerInfo = static_cast<int32_t>(client | (300u << 6));
        CG_CompassUpdateActors(0);
    }
    EXPECT_EQ(nullptr, CG_CompassGetActor(0, 18));
}

TEST_F(CompassIconsTest, NetworkClientNumbersOfEventsOutsideTheRecordsAreIgnored)
{
    const float position[3] = {1.0f, 2.0f, 3.0f};
    const float direction[3] = {0.0f, 1.0f, 0.0f};
    // One number below the records, the first one past them and one far past. Client 6 afterwards
    // shows that a valid number is stored.
    for (int owner : {-1, 18, 200}) {
        CG_CompassAddFakeFire(0, owner, 40, position, direction, 50);
        CG_CompassSensorGrenadePing(0, owner, Cg().time, true);
        CG_CompassPingActor(0, owner, position, 50, false);
        CG_CompassAddObituary(0, owner);
    }
    SetClient(6, 2);
    CG_CompassAddFakeFire(0, 6, 40, position, direction, 50);
    const CompassFakeFire &fake = CG_CompassGetFakeFire(0, 6)[0];
    EXPECT_EQ(40, fake.entityNum);
    EXPECT_EQ(Cg().time + 50, fake.visibleUntil);
    EXPECT_EQ(1, fake.isEnemy);
    EXPECT_FLOAT_EQ(90.0f, fake.yaw);
}

TEST_F(CompassIconsTest, TheSeventeenthVehicleReplacesTheOldestRecord)
{
    SetClient(0, 1);
    Cg().predictedPlayerState.eFlags = 0x4000;
    for (int i = 0; i < 17; ++i) {
        const int number = 200 + i;
        centity_t *cent = PutEntity(number, 14, static_cast<float>(i), 0.0f);
        cent->nextState.lerp.faction.teamAndOwnerIndex = 1;
        // Riding the vehicle is what gets it recorded here, so the attachment moves along with
        // each new entity.
        Cg().clientinfo[0].attachedVehEntNum = number;
        // The oldest is the third one stored.
        Cg().time = i == 2 ? 5000 : 10000 + i;
        CG_CompassAddVehicle(0, number);
    }
    const CompassVehicle *vehicles = CG_CompassGetVehicles(0);
    // Numbers 200 to 215 fill the records in order. Entity 202 was stored at 5000 and the others
    // at 10000 or later, so 216 takes slot 2 and 200 keeps slot 0.
    EXPECT_EQ(216, vehicles[2].entityNum);
    EXPECT_EQ(200, vehicles[0].entityNum);
    // A vehicle the player does not ride is not recorded without the definition's flags.
    Cg().clientinfo[0].attachedVehEntNum = 1023;
    PutEntity(300, 14, 0.0f, 0.0f);
    CG_CompassAddVehicle(0, 300);
    for (int i = 0; i < CG_COMPASS_VEHICLES; ++i)
        EXPECT_NE(300, vehicles[i].entityNum);
}

TEST_F(CompassIconsTest, AScriptMoverIsAPlaneOnTheCompassOnlyOnceScriptsFlagIt)
{
    SetClient(0, 1);
    centity_t *mover = PutEntity(400, ET_SCRIPTMOVER, 30.0f, 40.0f);
    mover->nextState.lerp.faction.teamAndOwnerIndex = 2;
    const CompassVehicle *vehicles = CG_CompassGetVehicles(0);
    CG_CompassAddEntity(0, mover);
    for (int i = 0; i < CG_COMPASS_VEHICLES; ++i)
        EXPECT_NE(400, vehicles[i].entityNum);
    mover->flags |= CSCR_CENT_FLAG_COMPASS_ICON;
    CG_CompassAddEntity(0, mover);
    EXPECT_EQ(400, vehicles[0].entityNum);
    EXPECT_EQ(30.0f, vehicles[0].origin[0]);
    EXPECT_EQ(2, vehicles[0].team);
    mover->flags = 0;
}

// A client-only script mover the scripts put on the radar is a plane on the compass too: the
// client-only entity pass adds it.
TEST_F(CompassIconsTest, AClientOnlyPlaneTheScriptsFlagIsOnTheCompass)
{
    SetClient(0, 1);
    constexpr int kFake = CG_MAX_SNAPSHOT_ENTITIES + 6;
    centity_t *plane = CG_GetEntity(0, kFake);
    plane->nextState.number = kFake;
    plane->nextState.eType = ET_SCRIPTMOVER;
    plane->pose.eType = ET_SCRIPTMOVER;
    Vec3Set(plane->nextState.lerp.pos.trBase, 70.0f, 80.0f, 0.0f);
    plane->flags |= CSCR_CENT_FLAG_COMPASS_ICON;
    // The in-use bits run from the top of the word: entity 6 is 0x80000000 >> 6 = 0x02000000. The
    // assertion confirms that order before the entity is added.
    cg_fakeEntInUse[0][0] |= 0x80000000u >> 6;
    ASSERT_TRUE(CG_FakeEntInUse(0, 6));
    CG_AddFakeEntity(0, plane);
    const CompassVehicle *vehicles = CG_CompassGetVehicles(0);
    bool found = false;
    for (int i = 0; i < CG_COMPASS_VEHICLES; ++i)
        found = found || vehicles[i].entityNum == kFake;
    EXPECT_TRUE(found);
    cg_fakeEntInUse[0][0] = 0;
    *plane = centity_t{};
}

TEST_F(CompassIconsTest, DogsAreWipedAfterASecondWithoutUpdates)
{
    PutEntity(30, 16, 5.0f, 5.0f);
    PutEntity(31, 16, 6.0f, 6.0f);
    CG_CompassAddDog(0, 30);
    Cg().time += 1100;
    // Dog 30 was last updated 1100 ms ago and is dropped before 31 is stored, which is why 31
    // lands in slot 0 and slot 1 reads as empty, 0.
    CG_CompassAddDog(0, 31);
    const CompassDog *dogs = CG_CompassGetDogs(0);
    EXPECT_EQ(31, dogs[0].entityNum);
    EXPECT_EQ(0, dogs[1].entityNum);
}

TEST_F(CompassIconsTest, TheSweepMarksEachTurretsSideAndPingsTheEnemyOnesItCrosses)
{
    // The local player is on team 1; the turrets never fired, so only the sweep tells their side.
    struct Case {
        int number;
        int team;
        bool enemy;
    };
    // Team 0 is not the local player's team either, so its turret counts as an enemy.
    const Case cases[] = {{40, 1, false}, {41, 2, true}, {42, 0, true}};
    for (const Case &c : cases) {
        centity_t *turret = PutEntity(c.number, ET_TURRET, 0.0f, SweepY(0.5f));
        turret->nextState.lerp.eFlags = EF_MINIMAP_VISIBLE;
        turret->nextState.lerp.faction.teamAndOwnerIndex = c.team;
        CG_CompassAddTurret(0, c.number);
    }
    Sweep(0.45f, 400);
    const CompassTurret *turrets = CG_CompassGetTurrets(0);
    for (const Case &c : cases) {
        const CompassTurret *record = nullptr;
        for (int i = 0; i < CG_COMPASS_TURRETS; ++i)
            if (turrets[i].entityNum == c.number)
                record = &turrets[i];
        ASSERT_NE(nullptr, record) << c.number;
        EXPECT_EQ(c.enemy ? 1 : 0, record->isEnemy) << "team " << c.team;
        EXPECT_EQ(c.enemy ? Cg().time : 0, record->pingTime) << "team " << c.team;
    }
}

TEST_F(CompassIconsTest, ScramblerAmountFallsWithSquaredDistanceAndIsZeroForAFriend)
{
    Cg().predictedPlayerState.origin[0] = 0.0f;
    struct Case {
        float distance;
        int team;
        float amount;
    };
    // The fall is linear in the squared distance: 790.5694 squared is 625000, midway between 500
    // squared (250000) and 1000 squared (1000000), which gives 0.5. The friendly case repeats the
    // 400 units that give an enemy 1, so the team alone explains its 0.
    const Case cases[] = {
        {400.0f, 2, 1.0f}, {790.5694f, 2, 0.5f}, {1001.0f, 2, 0.0f}, {400.0f, 1, 0.0f},
    };
    for (const Case &c : cases) {
        centity_t *cent = PutEntity(70, 0, c.distance, 0.0f);
        // The field packs the team into the low 4 bits and the owner above them: team 2 and owner
        // 9 give 2 | 144 = 146.
        cent->nextState.lerp.faction.teamAndOwnerIndex = static_cast<uint16_t>(c.team | (9 << 4));
        CG_CompassSetNearestEnemyScrambler(0, 70);
        CG_CompassUpdateEnemyScrambler(0);
        EXPECT_NEAR(c.amount, CG_CompassGetRadarState(0)->enemyScramblerAmount, 1e-4f) << c.distance << " " << c.team;
    }
    CG_CompassClearNearestEnemyScrambler(0);
    CG_CompassUpdateEnemyScrambler(0);
    EXPECT_EQ(0.0f, CG_CompassGetRadarState(0)->enemyScramblerAmount);
}

TEST_F(CompassIconsTest, FriendlyScramblersFillTheOldestSlotAndAreRemovedById)
{
    CG_CompassAddFriendlyScrambler(0, 1.0f, 2.0f, 7);
    Cg().time += 10;
    CG_CompassAddFriendlyScrambler(0, 3.0f, 4.0f, 8);
    const CompassRadarState *radar = CG_CompassGetRadarState(0);
    EXPECT_EQ(7, radar->friendlyScramblers[0].id);
    EXPECT_EQ(8, radar->friendlyScramblers[1].id);
    CG_CompassRemoveFriendlyScrambler(0, 7);
    // A removed scrambler is marked by a time of 0, which also makes its slot the oldest for the
    // next one added.
    EXPECT_EQ(0, radar->friendlyScramblers[0].time);
    CG_CompassRemoveAllFriendlyScramblers(0);
    EXPECT_EQ(0, radar->friendlyScramblers[1].id);
}

} // namespace
