// A sentient vehicle's sight and enemy choice: one new sight line a frame for the stalest nearest
// enemy, the cone that follows the turret, the near surface of a vehicle target, the threat of
// known enemies against a script enemy's weight, players in ordinary vehicles, forgetting a
// sentient that left, and the think running both while nobody drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_pmove.h"
#include "clientscript/scr_stringlist.h"
#include "game/actor_dvars.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "game/g_vehicle_test_support.h"
#include "game/g_vehicle_think.h"
#include "game/g_vehicle_threat.h"
#include "game/sentient.h"
#include "support/cl_debug_capture.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_record.h"

namespace {

constexpr int kVehicleTeam = 1;
constexpr int kEnemyTeam = 2;

std::vector<std::string> s_notifies;

void RecordNotify(unsigned int, unsigned int stringValue)
{
    s_notifies.emplace_back(SL_ConvertToString(stringValue));
}

// The tank stands 64 above the middle of the sample map's closed room (walls 128 from it), over
// its crate, facing +x.
class VehicleThreatTest : public VehicleGameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        StartVehicles(VehicleTestModel::FourWheels(), RecordNotify);
        s_notifies.clear();
        m_def.name = "test_tank";
        m_def.type = VEH_TYPE_4_WHEEL;
        m_def.isSentient = 1;
        m_tank = SpawnTestVehicle("test_tank");
        ASSERT_NE(nullptr, m_tank->sentient);
        m_veh = m_tank->vehicle;
        Sentient_SetTeam(m_veh->sentient, kVehicleTeam);
        const vec3_t up = {0.0f, 0.0f, 64.0f};
        G_SetEntityOrigin(m_tank, up);
        Vec3Copy(up, m_veh->phys.origin);
        Vec3Clear(m_veh->phys.angles);
    }
    void TearDown() override
    {
        for (game_entity_t *ent : m_players) {
            if (ent->sentient)
                Sentient_Free(ent->sentient);
        }
        VehicleGameTest::TearDown();
    }
    // An enemy player standing at the point (his eye 60 above it).
    game_entity_t *Enemy(float x, float y, float z = 24.0f)
    {
        const int number = static_cast<int>(m_players.size());
        game_entity_t *ent = &g_entities[number];
        ent->client = &level.clients[number];
        ent->r.inuse = 1;
        ent->s.number = static_cast<uint16_t>(number);
        ent->s.eType = ET_PLAYER;
        ent->health = 100;
        ent->maxhealth = 100;
        const vec3_t origin = {x, y, z};
        G_SetEntityOrigin(ent, origin);
        Vec3Copy(origin, ent->client->ps.origin);
        ent->client->ps.viewHeightCurrent = 40.0f;
        ent->client->ps.viewlocked_entNum = ENTITYNUM_NONE;
        m_players.push_back(ent);
        ent->sentient = Sentient_Alloc(ent);
        Sentient_SetTeam(ent->sentient, kEnemyTeam);
        return ent;
    }
    sentient_info_t &Info(const game_entity_t *ent) { return *VEH_GetSightInfo(m_veh, ent->sentient); }
    game_entity_t *Enemy() const
    {
        return m_veh->sentient->targetEnt.isDefined() ? m_veh->sentient->targetEnt.ent() : nullptr;
    }
    // What the vehicle knows: seen that long ago and last known at the point.
    void Know(const game_entity_t *ent, int seenAgo, const vec3_t at)
    {
        sentient_info_t &info = Info(ent);
        info.VisCache.iLastUpdateTime = level.time - seenAgo;
        info.VisCache.iLastVisTime = level.time - seenAgo;
        info.VisCache.bVisible = seenAgo == 0;
        info.lastKnownPosTime = level.time - seenAgo;
        Vec3Copy(at, info.vLastKnownPos);
    }
    void NextThreatUpdate() { level.time += Dvar_GetInt(ai_threatUpdateInterval); }

    game_entity_t *m_tank = nullptr;
    scr_vehicle_t *m_veh = nullptr;
};

TEST_F(VehicleThreatTest, OneNewSightLineAFrameGoesToTheStalestNearestEnemyInTurn)
{
    std::vector<game_entity_t *> enemies;
    for (int i = 0; i < 6; ++i)
        enemies.push_back(Enemy(40.0f + 15.0f * static_cast<float>(i), 0.0f));
    for (int frame = 0; frame < 6; ++frame) {
        level.time += 50;
        const int before = m_veh->threat.sightTraceCount;
        Vehicle_UpdateSight(m_veh);
        EXPECT_EQ(before + 1, m_veh->threat.sightTraceCount) << frame;
        for (int i = 0; i < 6; ++i) {
            const bool checked = Info(enemies[i]).VisCache.iLastUpdateTime != 0;
            EXPECT_EQ(i <= frame, checked) << "frame " << frame << " enemy " << i;
        }
        EXPECT_EQ(level.time, Info(enemies[frame]).VisCache.iLastUpdateTime) << frame;
    }
    // Farther than 512 (outside the test room): tested when the near ones are not due, then not
    // again before its latency.
    game_entity_t *far = Enemy(1000.0f, 0.0f);
    for (int frame = 0; frame < 2; ++frame) {
        level.time += 50;
        for (game_entity_t *ent : enemies)
            Info(ent).VisCache.iLastUpdateTime = level.time;
        const int before = m_veh->threat.sightTraceCount;
        Vehicle_UpdateSight(m_veh);
        EXPECT_EQ(frame == 0 ? before + 1 : before, m_veh->threat.sightTraceCount) << frame;
        EXPECT_EQ(level.time - 50 * frame, Info(far).VisCache.iLastUpdateTime) << frame;
    }
}

TEST_F(VehicleThreatTest, AnEnemyStraightBehindTheTurretIsNotSeenUnlessTheConeIsOff)
{
    game_entity_t *ahead = Enemy(100.0f, 0.0f);
    game_entity_t *behind = Enemy(-100.0f, 0.0f);
    EXPECT_TRUE(VEH_CanSeeEntityNow(m_veh, ahead));
    const int traces = m_veh->threat.sightTraceCount;
    EXPECT_FALSE(VEH_CanSeeEntityNow(m_veh, behind));
    EXPECT_EQ(traces, m_veh->threat.sightTraceCount) << "the cone refuses it before any trace";
    EXPECT_EQ(0, Info(behind).VisCache.bVisible);
    EXPECT_EQ(level.time, Info(behind).VisCache.iLastUpdateTime);
    // The turret turned round (gun yaw 180 degrees in 16-bit angles) sees it.
    m_tank->s.lerp.u.vehicle.gunYaw = static_cast<int16_t>(-32768);
    EXPECT_TRUE(VEH_CanSeeEntityNow(m_veh, behind));
    m_tank->s.lerp.u.vehicle.gunYaw = 0;
    m_veh->fovCosine = 0.0f;
    EXPECT_TRUE(VEH_CanSeeEntityNow(m_veh, behind));
    EXPECT_EQ(level.time, Info(behind).lastKnownPosTime);
}

TEST_F(VehicleThreatTest, AVehicleTargetIsSeenAtTheSurfaceOfItsBoxFacingTheEye)
{
    // The tank looks from 100 west of the crate; the other vehicle's middle is inside the crate,
    // its west face 10 clear of it.
    const vec3_t west = {-100.0f, 0.0f, 8.0f};
    G_SetEntityOrigin(m_tank, west);
    Vec3Copy(west, m_veh->phys.origin);
    game_entity_t *target = SpawnTestVehicle("test_tank");
    const vec3_t middle = {0.0f, 0.0f, 8.0f};
    G_SetEntityOrigin(target, middle);
    vec3_t eye, hidden;
    Sentient_GetEyePosition(m_veh->sentient, eye);
    Sentient_GetEyePosition(target->sentient, hidden);
    EXPECT_FALSE(Vehicle_SightTrace(m_veh, hidden, eye, target->s.number)) << "the middle is hidden";
    EXPECT_TRUE(VEH_CanSeeEntity(m_veh, target, 0.0f, 0.0f));
    // A player standing at the same middle is hidden from the tank (his eye is lowered into it).
    game_entity_t *player = Enemy(0.0f, 0.0f, -24.0f);
    EXPECT_FALSE(VEH_CanSeeEntity(m_veh, player, 0.0f, 0.0f));
}

TEST_F(VehicleThreatTest, TheEnemyComingIntoViewIsNotifiedOnceAndTheCloseOnesAreKnownUnseen)
{
    game_entity_t *enemy = Enemy(100.0f, 0.0f);
    Sentient_SetEnemy(m_veh->sentient, enemy);
    s_notifies.clear();
    EXPECT_TRUE(VEH_CanSeeEntityNow(m_veh, enemy));
    EXPECT_TRUE(VEH_CanSeeEntityNow(m_veh, enemy));
    EXPECT_EQ(1, std::count(s_notifies.begin(), s_notifies.end(), "enemy_visible"));
    // Behind the turret but inside the highly-aware radius: its position is known, unseen.
    game_entity_t *behind = Enemy(-50.0f, 0.0f);
    m_veh->highlyAwareRadius = 100.0f;
    level.time += 50;
    Vehicle_UpdateSight(m_veh);
    EXPECT_EQ(level.time, Info(behind).lastKnownPosTime);
    EXPECT_EQ(0, Info(behind).VisCache.iLastVisTime);
}

TEST_F(VehicleThreatTest, OnlyTestsAsDemandingAsTheVehiclesOwnChangeWhatItKnows)
{
    game_entity_t *ahead = Enemy(100.0f, 0.0f);
    // A wider cone than its own: the sighting is not recorded.
    EXPECT_TRUE(VEH_CanSeeEntity(m_veh, ahead, 0.1f, m_veh->maxSightDistSqrd));
    EXPECT_EQ(0, Info(ahead).VisCache.iLastUpdateTime);
    // Failing a narrower range than its own says nothing about its own range.
    EXPECT_FALSE(VEH_CanSeeEntity(m_veh, ahead, m_veh->fovCosine, 100.0f * 100.0f));
    EXPECT_EQ(0, Info(ahead).VisCache.iLastUpdateTime);
    EXPECT_TRUE(VEH_CanSeeEntity(m_veh, ahead, 0.9f, 1000.0f * 1000.0f));
    EXPECT_EQ(level.time, Info(ahead).VisCache.iLastVisTime);
    // The cached answer holds within the latency.
    ahead->client->ps.origin[0] = -300.0f;
    G_SetEntityOrigin(ahead, ahead->client->ps.origin);
    EXPECT_TRUE(VEH_CanSeeSentientCached(m_veh, ahead->sentient, 250));
    level.time += 300;
    EXPECT_FALSE(VEH_CanSeeSentientCached(m_veh, ahead->sentient, 250));
    EXPECT_TRUE(VEH_SeenSentientRecently(m_veh, ahead->sentient, 1000)) << "seen 300 ms ago";
}

TEST_F(VehicleThreatTest, TheNearestKnownEnemyOutratesAFartherVisibleOneAndAScriptEnemyNeedsTheWeight)
{
    game_entity_t *near = Enemy(50.0f, 0.0f);
    game_entity_t *far = Enemy(2000.0f, 0.0f);
    game_entity_t *scripted = Enemy(0.0f, 500.0f);
    level.time += 20000;
    // Seen 9 s ago at the tank: 500 + 5000, 0.786 of the scale; the far one visible now at 2000:
    // 1000 + 200.
    struct Case {
        float weight;
        game_entity_t *chosen;
    };
    m_veh->sentient->scriptTargetEnt.setEnt(scripted);
    for (const Case c : {Case{0.0f, near}, Case{0.78f, near}, Case{0.79f, scripted}}) {
        Know(near, 9000, m_veh->phys.origin);
        Know(far, 0, far->r.currentOrigin);
        Sentient_SetEnemy(m_veh->sentient, nullptr);
        m_veh->sentient->entityTargetThreat = c.weight;
        NextThreatUpdate();
        Vehicle_UpdateThreat(m_veh);
        EXPECT_EQ(c.chosen, Enemy()) << c.weight;
        EXPECT_EQ(1, m_veh->threat.hasAwareEnemy);
    }
    // Weight 1: taken without rating anybody, even an unaware one.
    m_veh->sentient->entityTargetThreat = 1.0f;
    Sentient_SetEnemy(m_veh->sentient, nullptr);
    NextThreatUpdate();
    Vehicle_UpdateThreat(m_veh);
    EXPECT_EQ(scripted, Enemy());
    m_veh->sentient->scriptTargetEnt.setEnt(nullptr);
}

// The developer display of the vehicle's knowledge: every frame a line to each known enemy's last
// known position, the current enemy's in its own colour, each labelled with its entity number.
TEST_F(VehicleThreatTest, TheThreatDisplayDrawsALineToEachKnownEnemyAndMarksTheCurrentOne)
{
    game_entity_t *near = Enemy(50.0f, 0.0f);
    game_entity_t *far = Enemy(-80.0f, 0.0f);
    Enemy(0.0f, 90.0f); // never known
    level.time += 20000;
    const vec3_t nearAt = {40.0f, 0.0f, 24.0f};
    const vec3_t farAt = {-70.0f, 10.0f, 24.0f};
    Know(near, 0, nearAt);
    Know(far, 5000, farAt);
    Sentient_SetEnemy(m_veh->sentient, near);
    Dvar_SetBool(ai_debugThreatSelection, true);
    Dvar_SetInt(ai_debugEntIndex, m_tank->s.number);
    TestDebug_ClearLines();
    TestDebug_ClearStrings();
    Vehicle_UpdateThreat(m_veh);
    Dvar_SetBool(ai_debugThreatSelection, false);
    Dvar_SetInt(ai_debugEntIndex, -1);
    const auto lineTo = [&](const vec3_t at) -> const TestDebugLine * {
        for (int i = 0; i < TestDebug_LineCount(); ++i) {
            const TestDebugLine &line = TestDebug_Lines()[i];
            if (Vec3Distance(line.start, m_tank->r.currentOrigin) < 0.01f && Vec3Distance(line.end, at) < 0.01f)
                return &line;
        }
        return nullptr;
    };
    const TestDebugLine *toNear = lineTo(nearAt);
    const TestDebugLine *toFar = lineTo(farAt);
    ASSERT_NE(toNear, nullptr);
    ASSERT_NE(toFar, nullptr);
    EXPECT_NE(std::memcmp(toNear->color, toFar->color, sizeof(toNear->color)), 0) << "the current enemy stands out";
    bool labelled = false;
    for (int i = 0; i < TestDebug_StringCount(); ++i)
        labelled |= std::string(TestDebug_Strings()[i].text) == std::to_string(far->s.number);
    EXPECT_TRUE(labelled);
    TestDebug_ClearLines();
    TestDebug_ClearStrings();
}

TEST_F(VehicleThreatTest, UnawareIgnoredAndVehicleRidingPlayersAreNeverChosen)
{
    game_entity_t *unknown = Enemy(50.0f, 0.0f);
    game_entity_t *ignored = Enemy(60.0f, 0.0f);
    game_entity_t *rider = Enemy(70.0f, 0.0f);
    Know(ignored, 0, ignored->r.currentOrigin);
    ignored->sentient->bIgnoreMe = 1;
    Know(rider, 0, rider->r.currentOrigin);
    rider->client->ps.eFlags |= EF_VEHICLE;
    rider->client->ps.viewlocked_entNum = static_cast<int16_t>(m_tank->s.number);
    NextThreatUpdate();
    Vehicle_UpdateThreat(m_veh);
    EXPECT_EQ(nullptr, Enemy());
    (void)unknown;
    // The same player in a remote-control vehicle can be chosen.
    m_def.remoteControl = 1;
    NextThreatUpdate();
    Vehicle_UpdateThreat(m_veh);
    EXPECT_EQ(rider, Enemy());
    m_def.remoteControl = 0;
}

TEST_F(VehicleThreatTest, ASentientLeavingPlayIsForgottenAndStopsBeingTheEnemy)
{
    game_entity_t *enemy = Enemy(50.0f, 0.0f);
    Know(enemy, 0, enemy->r.currentOrigin);
    NextThreatUpdate();
    Vehicle_UpdateThreat(m_veh);
    ASSERT_EQ(enemy, Enemy());
    Sentient_Dissociate(enemy->sentient);
    EXPECT_EQ(nullptr, Enemy());
    EXPECT_EQ(0, Info(enemy).lastKnownPosTime);
    EXPECT_EQ(0, Info(enemy).VisCache.iLastUpdateTime);
}

TEST_F(VehicleThreatTest, TheThinkSeesAndChoosesWhileNobodyDrives)
{
    game_entity_t *enemy = Enemy(100.0f, 0.0f);
    m_tank->handler = ENT_HANDLER_VEHICLE;
    for (int frame = 1; frame <= 3; ++frame) {
        level.time += 50;
        Scr_Vehicle_think(m_tank);
        EXPECT_EQ(frame, m_veh->threat.sightTraceCount);
    }
    NextThreatUpdate();
    Scr_Vehicle_think(m_tank);
    EXPECT_EQ(enemy, Enemy());
}

} // namespace
