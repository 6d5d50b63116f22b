// Missiles: nothing before their launch time, the flight effects' start and their restart after a
// demo rewind, and the sensor grenade's target slots.
#include <gtest/gtest.h>

#include <cmath>

#include "support/cg_harness.h"
#include "qcommon/dvar_table.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_ents_missile.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_compass_icons.h"
#include "support/engine_test_env.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_ents.h"
#include "support/cg_bullet_fixture.h"
#include "support/xmodel_in_memory.h"
#include "xanim/xanim.h"

namespace {

TEST(CgEntsMissile, FlightEffectsStartAtIgnitionAndAgainAfterARewind)
{
    struct Case {
        bool started;
        int time;
        int last;
        int guided;
        int delay;
        CgFlightEffects step;
    };
    const Case cases[] = {
        {false, 1000, 0, 0, 5000, CgFlightEffects::Start},    // not guided: at once
        {false, 1100, 0, 3, 200, CgFlightEffects::None},      // a javelin waits for ignition
        {false, 1200, 0, 7, 200, CgFlightEffects::Start},     // a drone at its ignition time
        {true, 1300, 1250, 0, 0, CgFlightEffects::None},      // running
        {true, 1300, 1300, 3, 200, CgFlightEffects::None},    // a frame of the same time
        {true, 1050, 1300, 0, 0, CgFlightEffects::Restart},   // a demo went back
    };
    for (const Case &c : cases)
        EXPECT_EQ(CG_MissileFlightEffectsStep(c.started, c.time, c.last, 1000, c.guided, c.delay), c.step)
            << c.time << " guided " << c.guided;
}

TEST(CgEntsMissile, ThreeTargetsShareTheActiveTimeAsEqualSlots)
{
    // 400 ms over three targets: 133 ms each, the rest to the last.
    const std::pair<int, int> cases[] = {{0, 0}, {132, 0}, {133, 1}, {265, 1}, {266, 2}, {399, 2}};
    for (const auto &[p, slot] : cases)
        EXPECT_EQ(CG_SensorGrenadeSlot(p, 400, 3), slot) << p;
    // Frames every 16 ms through one pulse: each slot begins once.
    int starts = 0;
    for (int p = 0, previous = -1; p < 400; p += 16) {
        const int slot = CG_SensorGrenadeSlot(p, 400, 3);
        starts += slot != previous;
        previous = slot;
    }
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(CG_SensorGrenadeSlot(5, 2, 3), 2) << "an active time shorter than the targets";
    EXPECT_EQ(CG_SensorGrenadeSlot(5, 400, 0), 0);
}

class CgEntsMissileTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
    }
    void TearDown() override { CG_FreeLocalClientRecords(); }
};

TEST_F(CgEntsMissileTest, AMissileBeforeItsLaunchTimeDrawsNothingAndStartsNothing)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    centity_t *cent = CG_GetEntity(0, 200);
    cent->nextState.number = 200;
    cent->nextState.eType = ET_MISSILE;
    cent->nextState.lerp.u.missile.launchTime = 5000;
    cent->nextState.weapon = Weapon{255};
    cgameGlob->time = 4999;
    CG_Missile(0, cent);
    EXPECT_FALSE(cent->flags & CENT_FLAG_FLIGHT_EFFECTS_STARTED);
    EXPECT_EQ(cent->lastMissileTime, 0);
    EXPECT_EQ(cent->nextState.weapon.weaponData, 255u) << "not even looked at";
    cgameGlob->time = 5000;
    CG_Missile(0, cent);
    EXPECT_TRUE(cent->flags & CENT_FLAG_FLIGHT_EFFECTS_STARTED);
    EXPECT_EQ(cent->lastMissileTime, 5000);
    EXPECT_EQ(cent->nextState.weapon.weaponData, 0u) << "a weapon past the registered ones is none";
}

TEST_F(CgEntsMissileTest, ABombEntersTheCompassArtilleryWhenItsFlightBegins)
{
    CG_CompassClearIcons();
    WeaponDef *def = const_cast<WeaponDef *>(BG_GetWeaponDef(Weapon{0}));
    ASSERT_NE(def, nullptr);
    const int savedType = def->weaponType;
    def->weaponType = WEAPTYPE_BOMB;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // The compass keeps records only while snapshots arrive.
    static snapshot_t snapshot;
    cgameGlob->snap = cgameGlob->nextSnap = &snapshot;
    centity_t *cent = CG_GetEntity(0, 201);
    cent->nextState.number = 201;
    cent->nextState.eType = ET_MISSILE;
    cent->pose.origin[0] = 300.0f;
    cent->pose.origin[1] = -40.0f;
    cgameGlob->time = 7000;
    CG_Missile(0, cent);
    const CompassArtillery &marker = CG_CompassGetArtillery(0)[0];
    EXPECT_EQ(marker.time, 7000);
    EXPECT_EQ(marker.trueOrigin[0], 300.0f);
    EXPECT_EQ(marker.trueOrigin[1], -40.0f);
    EXPECT_LE(std::fabs(marker.shownOrigin[0] - 300.0f), 1000.0f);
    // Later frames of the same flight add no second marker.
    cgameGlob->time = 7050;
    CG_Missile(0, cent);
    EXPECT_EQ(CG_CompassGetArtillery(0)[1].time, 0);
    def->weaponType = savedType;
    cgameGlob->snap = cgameGlob->nextSnap = nullptr;
    CG_CompassClearIcons();
}

} // namespace

namespace {

// The first frame of a target's slot marks that target on the compass when the local player
// owns the sensor grenade; someone else's grenade does not.
TEST(CgSensorGrenadeTest, TheLocalPlayersSensorMarksItsTargetOnTheCompass)
{
    CgHarness harness;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->snap = &cgameGlob->activeSnapshots[0];
    cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
    cgameGlob->clientNum = 0;
    cgameGlob->clientinfo[0].team = 1;
    cgameGlob->clientinfo[2].team = 1;
    cgameGlob->clientinfo[3].team = 2;
    static WeaponDef sensorDef{};
    // The laser's end at the target itself: a trace of no length, which nothing is in the way of.
    const float savedOffset = Dvar_GetFloat(cg_sensorGrenadeZOffset);
    Dvar_SetFloat(cg_sensorGrenadeZOffset, 0.0f);
    for (const int owner : {2, 0}) {
        cgameGlob->time = 1100;
        cgameGlob->oldTime = 1090; // the pulse of 1000 is fresh: every slot's first frame
        centity_t *sensor = CG_GetEntity(0, 300);
        sensor->nextState.number = 300;
        sensor->nextState.eType = ET_MISSILE;
        sensor->nextState.lerp.faction.teamAndOwnerIndex = static_cast<uint16_t>(owner << 4);
        sensor->nextState.lerp.u.missile.launchTime = 300; // a pulse every 800 ms, one at 1100
        Vec3Set(sensor->pose.origin, 0.0f, 0.0f, 20.0f);
        centity_t *target = CG_GetEntity(0, 3);
        target->nextState.number = 3;
        target->flags |= CENT_FLAG_NEXT_VALID;
        Vec3Set(target->pose.origin, 0.0f, 0.0f, 20.0f);
        CompassActor &actor = const_cast<CompassActor &>(*CG_CompassGetActor(0, 3));
        actor = CompassActor{};
        actor.lastUpdate = 1100;
        actor.origin[0] = 77.0f;
        CG_SensorGrenadeLasers(0, sensor, 1100, &sensorDef);
        EXPECT_EQ(actor.pingOrigin[0], owner == 0 ? 77.0f : 0.0f) << owner;
    }
    Dvar_SetFloat(cg_sensorGrenadeZOffset, savedOffset);
    cgameGlob->snap = cgameGlob->nextSnap = nullptr;
}

} // namespace

namespace {

// A drone the entity pass draws is on the compass; one the game hides, or one not yet launched,
// is not.
TEST(CgEntsMissileCompass, OnlyADrawnDroneIsOnTheCompass)
{
    CgHarness harness;
    XAnim_InitStrings();
    InMemoryModel droneModel{1, "cg_test_drone_model"};
    droneModel.NameBones({"tag_origin"});
    WeaponDef def{};
    def.guidedMissileType = 7;
    def.weaponClass = 6;
    def.projectileModel = droneModel.Get();
    CgTestWeapon drone(def, "cg_test_drone_mp");
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(cgameGlob);
    static snapshot_t snapshot;
    cgameGlob->snap = cgameGlob->nextSnap = &snapshot;
    centity_t *cent = CG_GetEntity(0, 202);
    cent->nextState.number = 202;
    cent->nextState.eType = ET_MISSILE;
    cent->nextState.weapon = drone.weapon();
    cent->nextState.lerp.faction.teamAndOwnerIndex = 3 << 4;
    cent->flags |= CENT_FLAG_NEXT_VALID;
    cgameGlob->time = 5000;
    struct Case {
        const char *what;
        int eFlags;
        int launchTime;
        bool onCompass;
    } cases[] = {{"hidden", EF_MINIMAP_VISIBLE | EF_NODRAW, 4000, false},
                 {"before its launch", EF_MINIMAP_VISIBLE, 6000, false},
                 {"drawn", EF_MINIMAP_VISIBLE, 4000, true}};
    for (const Case &c : cases) {
        CG_CompassClearIcons();
        cent->nextState.lerp.eFlags = c.eFlags;
        cent->nextState.lerp.u.missile.launchTime = c.launchTime;
        CG_AddEntityByType(0, cent);
        bool found = false;
        for (int i = 0; i < CG_COMPASS_MISSILES; ++i)
            found |= CG_CompassGetGuidedMissiles(0)[i].entityNum == 202;
        EXPECT_EQ(found, c.onCompass) << c.what;
    }
    CG_CompassClearIcons();
    CG_FreeEntityDObj(0, 202);
    cent->flags = 0;
    cgameGlob->snap = cgameGlob->nextSnap = nullptr;
}

} // namespace
