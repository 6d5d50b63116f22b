// The client's own bullets in the room map: shooters whose type fires no bullets, the aim trace
// through empty space, and the penetration walk that penetrationCount limits (Charge Shot
// weapons walk their own five passes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_bullet_sim.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_bullet_impacts.h"
#include "sound/snd_queue.h"
#include "sound/snd_util.h"
#include "sound/snd_running_fixture.h"
#include "support/bsp_writer.h"
#include "support/cg_bullet_fixture.h"
#include "support/cg_server_pellets.h"
#include "support/cl_debug_capture.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "universal/com_vector.h"

namespace {

// The near-miss sound a weapon without its own whizby alias plays.
constexpr const char *kWhizbyAlias = "prj_whizby";
// The radius around the view a whizby's path enters when no bank holds its alias.
constexpr float kWhizbyRadius = 250.0f;

std::vector<SndPlayCommand> QueuedWhizbys()
{
    std::vector<SndPlayCommand> out;
    for (const SndPlayCommand &play : SoundRunningScope::QueuedPlays()) {
        if (play.aliasId == SND_HashName(kWhizbyAlias))
            out.push_back(play);
    }
    return out;
}

// A box packed as the server does for -16..16 by -16..16 by 0..32.
constexpr int kBoxSolid = 17 | 2 << 8 | 65 << 16;
constexpr int kShooter = 5;
constexpr int kTarget = 9;

class CgBulletSimTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        m_scope.emplace();
        m_scope->LoadMap(BspMapBuilder::Room().Write());
        CG_ClearEntityCollWorld(0);
        CG_SetCollTreeLocalClient(0);
        cgameGlob = CG_GetLocalClientGlobals(0);
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        m_depths.emplace(std::vector<std::pair<std::string, std::string>>{{"small_flesh", "40"}});
    }
    void TearDown() override
    {
        m_depths.reset();
        CG_FreeLocalClientRecords();
        m_scope.reset();
    }
    static centity_t *Place(int entityNum, float x, int eType)
    {
        centity_t *cent = CG_GetEntity(0, entityNum);
        cent->nextState.number = entityNum;
        cent->nextState.eType = static_cast<int16_t>(eType);
        cent->nextState.solid = kBoxSolid;
        cent->nextState.index = 1;
        cent->flags |= CENT_FLAG_NEXT_VALID;
        Vec3Set(cent->pose.origin, x, 50.0f, 0.0f);
        CG_LinkEntity(0, entityNum);
        return cent;
    }
    // Through the box at x 44..76 along y 50, z 16, toward the room's east wall at x 128: the
    // impacts the bullet leaves past the player, who takes no client-side impact of his own.
    std::vector<CgImpactRecorder::Entry> ImpactsPastAPlayer(CgTestWeapon &weapon, int shooterType = ET_GENERAL)
    {
        centity_t *shooter = CG_GetEntity(0, kShooter);
        shooter->nextState.number = kShooter;
        shooter->nextState.eType = static_cast<int16_t>(shooterType);
        Place(kTarget, 60.0f, ET_PLAYER);
        BulletFireParams params{};
        params.weaponEntIndex = 1022;
        params.ignoreEntIndex = kShooter;
        params.damageMultiplier = 1.0f;
        Vec3Set(params.start, -100.0f, 50.0f, 16.0f);
        Vec3Set(params.end, 200.0f, 50.0f, 16.0f);
        Vec3Set(params.dir, 1.0f, 0.0f, 0.0f);
        Vec3Copy(params.start, params.origStart);
        BulletTraceResults results{};
        CgImpactRecorder recorder;
        CG_SimulateBulletFire_Internal(&params, shooter, 0, weapon.weapon(), params.start, false, true, &results);
        CG_UnlinkEntity(0, kTarget);
        return recorder.SoundEntries();
    }
    std::optional<BspLoadScope> m_scope;
    std::optional<CgPenetrationTableScope> m_depths;
    CgameGlobals *cgameGlob = nullptr;
};

TEST_F(CgBulletSimTest, AShooterTypeWithoutARuleOnlyPrints)
{
    WeaponDef def{};
    def.impactType = 1;
    CgTestWeapon weapon(def);
    centity_t *item = Place(kShooter, 0.0f, ET_ITEM);
    CgImpactRecorder recorder;
    EnginePrintCapture prints;
    BulletFireSetup setup;
    EXPECT_FALSE(CG_DrawBulletImpacts(0, item, "tag_flash", nullptr, weapon.weapon(), EV_FIRE_WEAPON, false, &setup));
    CG_SimulateBulletFire(nullptr, 0, item, "tag_flash", weapon.weapon(), EV_FIRE_WEAPON, false);
    EXPECT_EQ(prints.Count("Unknown eType 3 in CG_DrawBulletImpacts()\n"), 2);
    EXPECT_TRUE(recorder.Entries().empty());
    EXPECT_TRUE(QueuedWhizbys().empty());
}

TEST_F(CgBulletSimTest, TheAimTraceThroughEmptySpaceIsOneEntryWithNothingHit)
{
    WeaponDef def{};
    def.weaponClass = 3;
    def.shotCount = 1;
    def.minDamageRange = 10.0f;
    CgTestWeapon weapon(def);
    centity_t *self = Place(0, -100.0f, ET_PLAYER);
    CG_UnlinkEntity(0, 0);
    (void)self;
    player_state_t &ps = cgameGlob->predictedPlayerState;
    ps.clientNum = 0;
    Vec3Set(ps.origin, -100.0f, 50.0f, 0.0f);
    ps.viewHeightCurrent = 16.0f;
    Vec3Clear(ps.viewangles);
    ps.weapon = weapon.weapon();
    ps.vehicleState.entity = 1023;
    ps.viewlocked_entNum = 1023;
    cgameGlob->nextSnap->ps = ps;
    cgameGlob->nextSnap->ps.otherFlags = 2;
    cgameGlob->renderingThirdPerson = 1;
    BulletHitInfo hits[12];
    int count = -1;
    CG_ComputeLocalPlayerAimTrace(hits, 12, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(hits[0].hitEntity, 1023);
    EXPECT_EQ(hits[0].distance, -1.0f);
}

// The wall behind the player is reached only through a penetration pass.
TEST_F(CgBulletSimTest, PenetrationCountLimitsThePassesButNotAChargeShot)
{
    WeaponDef def{};
    def.weaponType = 0;
    def.penetrateType = 1;
    def.impactType = 1;
    CgTestWeapon weapon(def);
    struct Case {
        int penetrationCount;
        int fireType;
        bool wallHit;
    };
    const Case cases[] = {{5, 0, true}, {0, 0, false}, {0, 8, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "penetrationCount " << c.penetrationCount << " fire type " << c.fireType);
        EngineEnv_SetInt("penetrationCount", c.penetrationCount);
        weapon.def().fireType = c.fireType;
        const std::vector<CgImpactRecorder::Entry> impacts = ImpactsPastAPlayer(weapon);
        ASSERT_EQ(impacts.size(), c.wallHit ? 1u : 0u);
        if (c.wallHit) {
            EXPECT_NEAR(impacts[0].position[0], 128.0f, 0.5f) << "at the east wall";
        }
    }
    EngineEnv_SetInt("penetrationCount", 5);
}

// The client takes the server's path: with penetration switched off for the match the bullet
// stops at the player, and an attachment's penetration type makes a weapon without one pass.
TEST_F(CgBulletSimTest, PenetrationFollowsTheServersSwitchAndTheShotsOwnType)
{
    WeaponDef def{};
    def.weaponType = 0;
    def.penetrateType = 1;
    def.impactType = 1;
    CgTestWeapon weapon(def);
    EngineEnv_SetBool("bullet_penetrationEnabled", false);
    EXPECT_EQ(0u, ImpactsPastAPlayer(weapon).size()) << "switched off";
    EngineEnv_SetBool("bullet_penetrationEnabled", true);
    EXPECT_EQ(1u, ImpactsPastAPlayer(weapon).size()) << "switched on";
}

// The bullet-penetration perk of another player, known from his client info, doubles the depth and
// keeps the damage: his bullet passes a body too thick for it without the perk.
TEST_F(CgBulletSimTest, ARemotePlayersPenetrationPerkCarriesHisBulletThrough)
{
    m_depths.reset();
    m_depths.emplace(std::vector<std::pair<std::string, std::string>>{{"small_flesh", "20"}});
    WeaponDef def{};
    def.weaponType = 0;
    def.penetrateType = 1;
    def.impactType = 1;
    CgTestWeapon weapon(def);
    cgameGlob->predictedPlayerState.clientNum = 0;
    cg_client_info_t &shooterInfo = cgameGlob->clientinfo[kShooter];
    shooterInfo.infoValid = 1;
    EXPECT_EQ(0u, ImpactsPastAPlayer(weapon, ET_PLAYER).size()) << "20 units of depth stop in a 32-unit body";
    shooterInfo.perks[0] |= 1u << 6;
    EXPECT_EQ(1u, ImpactsPastAPlayer(weapon, ET_PLAYER).size()) << "with the perk the bullet reaches the wall";
    shooterInfo = cg_client_info_t{};
}

// With g_debugLocHit above 1 a bullet that hits a player leaves its line and two stars for three
// times g_debugLocHitTime; the world and level 1 draw nothing.
TEST_F(CgBulletSimTest, ALocationHitOnAPlayerDrawsTheBulletForThreeTimesTheHitTime)
{
    WeaponDef def{};
    def.weaponType = 0;
    CgTestWeapon weapon(def);
    EngineEnv_SetInt("g_debugLocHitTime", 100);
    struct Case {
        int level;
        bool drawn;
    };
    for (const Case c : {Case{2, true}, Case{1, false}}) {
        SCOPED_TRACE(c.level);
        EngineEnv_SetInt("g_debugLocHit", c.level);
        TestDebug_ClearLines();
        ImpactsPastAPlayer(weapon);
        const int count = TestDebug_LineCount();
        if (!c.drawn) {
            EXPECT_EQ(0, count);
            continue;
        }
        ASSERT_GT(count, 1) << "the line and its stars";
        const TestDebugLine &line = TestDebug_Lines()[0];
        EXPECT_FLOAT_EQ(-100.0f, line.start[0]);
        EXPECT_NEAR(44.0f, line.end[0], 0.2f) << "to the player's box";
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(300, TestDebug_Lines()[i].duration) << i;
    }
    EngineEnv_SetInt("g_debugLocHit", 0);
    EngineEnv_SetInt("g_debugLocHitTime", 500);
}

TEST_F(CgBulletSimTest, AShotgunShotLeavesInTheServersPelletDirections)
{
    WeaponDef def{};
    def.weaponClass = 3;
    def.impactType = 1;
    def.shotCount = 8;
    def.minDamageRange = 2000.0f;
    def.hipSpreadStandMin = 6.0f;
    CgTestWeapon shotgun(def);
    // The fire event's own entity fires from its origin along its angles.
    centity_t *shooter = CG_GetEntity(0, 100);
    shooter->nextState.number = 100;
    shooter->nextState.eType = static_cast<int16_t>(static_cast<int>(ET_EVENTS) + static_cast<int>(EV_FIRE_WEAPON));
    Vec3Set(shooter->pose.origin, -100.0f, 50.0f, 16.0f);
    Vec3Set(shooter->pose.angles, 0.0f, 10.0f, 0.0f);
    player_state_t ps{};
    ps.commandTime = 123457;
    CgImpactRecorder recorder;
    CG_SimulateBulletFire(&ps, 0, shooter, "tag_flash", shotgun.weapon(), EV_FIRE_WEAPON, true);

    vec3_t axis[3];
    AnglesToVectors(shooter->pose.angles, axis[0], axis[1], axis[2]);
    const float range = def.minDamageRange * BG_GetDamageRangeScale(shotgun.weapon());
    const auto expected = CgServerPelletDirections(123457, 6.0f, range, shooter->pose.origin, axis, 8);
    std::vector<CgImpactRecorder::Entry> hits;
    for (const CgImpactRecorder::Entry &entry : recorder.Entries()) {
        if (entry.sound)
            hits.push_back(entry);
    }
    ASSERT_EQ(hits.size(), 8u) << "each pellet hits the room once";
    for (int i = 0; i < 8; ++i) {
        vec3_t dir;
        Vec3Sub(hits[i].position, shooter->pose.origin, dir);
        Vec3Normalize(dir);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(dir[k], expected[i][k], 1e-4f) << "pellet " << i;
        EXPECT_EQ(hits[i].name.rfind("prj_bullet_impact_small_", 0), 0u) << hits[i].name;
    }
}

// A remote bullet toward the view passes it with a whizby along its path from its start to where
// it stopped: it enters the circle around the view on the path, flying the bullet's way; a view
// past the wall the bullet stopped at hears none. The local player's own bullets, and bullets
// leaving the view behind, play none.
TEST_F(CgBulletSimTest, ARemoteBulletTowardTheViewPlaysAWhizbyToItsHit)
{
    WeaponDef def{};
    def.weaponType = 0;
    CgTestWeapon weapon(def);
    centity_t *shooter = CG_GetEntity(0, kShooter);
    shooter->nextState.number = kShooter;
    shooter->nextState.eType = ET_GENERAL;
    cgameGlob->predictedPlayerState.viewlocked_entNum = 1023;
    const auto fire = [&](float viewX, bool local, BulletTraceResults *results) {
        Vec3Set(cgameGlob->refdef.vieworg, viewX, 50.0f, 16.0f);
        BulletFireParams params{};
        params.weaponEntIndex = 1022;
        params.ignoreEntIndex = kShooter;
        params.damageMultiplier = 1.0f;
        Vec3Set(params.start, -100.0f, 50.0f, 16.0f);
        Vec3Set(params.end, 5000.0f, 50.0f, 16.0f);
        Vec3Set(params.dir, 1.0f, 0.0f, 0.0f);
        Vec3Copy(params.start, params.origStart);
        *results = BulletTraceResults{};
        CG_SimulateBulletFire_Internal(&params, shooter, 0, weapon.weapon(), params.start, false, local, results);
    };
    // The bullet starts at x -100 and flies along +x to the room's wall.
    BulletTraceResults first{};
    fire(200.0f, false, &first);
    const float wall = first.hitPos[0];
    ASSERT_LT(wall, 5000.0f) << "the bullet stopped at the wall";
    ASSERT_GT(wall, 200.0f - kWhizbyRadius) << "the path reaches the circle around a view at x 200";
    struct Case {
        float viewX;
        bool local;
        bool plays;
    };
    const Case cases[] = {{200.0f, false, true},
                          {150.0f, false, true},
                          {150.0f, true, false},
                          {-150.0f, false, false},
                          {wall + kWhizbyRadius + 50.0f, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "view x " << c.viewX << (c.local ? " local" : " remote"));
        SoundRunningScope sound;
        BulletTraceResults results{};
        fire(c.viewX, c.local, &results);
        const std::vector<SndPlayCommand> whizbys = QueuedWhizbys();
        ASSERT_EQ(whizbys.size(), c.plays ? 1u : 0u);
        if (!c.plays)
            continue;
        EXPECT_FLOAT_EQ(results.hitPos[0], wall);
        // Where the path from the start enters the circle around the view.
        EXPECT_NEAR(whizbys[0].position[0], std::max(-100.0f, c.viewX - kWhizbyRadius), 0.01f);
        EXPECT_NEAR(whizbys[0].position[1], 50.0f, 0.01f);
        EXPECT_NEAR(whizbys[0].position[2], 16.0f, 0.01f);
        EXPECT_FLOAT_EQ(whizbys[0].direction[0], 1.0f);
        EXPECT_FLOAT_EQ(whizbys[0].direction[1], 0.0f);
    }
}

// The local player's own shot spreads as the server's does for his stance: at full aim spread
// the stance's maximum, and at none its minimum.
TEST_F(CgBulletSimTest, TheLocalPlayersSpreadFollowsHisStance)
{
    BG_RegisterDvars();
    WeaponDef def{};
    def.weaponClass = 0;
    def.hipSpreadStandMin = 2.0f;
    def.hipSpreadMax = 8.0f;
    def.hipSpreadDuckedMin = 1.5f;
    def.hipSpreadDuckedMax = 6.0f;
    def.hipSpreadProneMin = 1.0f;
    def.hipSpreadProneMax = 4.0f;
    CgTestWeapon weapon(def);
    centity_t *self = Place(0, -100.0f, ET_PLAYER);
    CG_UnlinkEntity(0, 0);
    cgameGlob->renderingThirdPerson = 1;
    struct Case {
        float viewHeight;
        float aimSpreadScale;
        float spread;
    };
    const Case cases[] = {{60.0f, 255.0f, 8.0f}, {60.0f, 0.0f, 2.0f}, {40.0f, 255.0f, 6.0f},
                          {11.0f, 255.0f, 4.0f}, {11.0f, 0.0f, 1.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "view height " << c.viewHeight << ", aim spread " << c.aimSpreadScale);
        player_state_t &ps = cgameGlob->nextSnap->ps;
        ps = player_state_t{};
        ps.clientNum = 0;
        ps.otherFlags = 2;
        Vec3Set(ps.origin, -100.0f, 50.0f, 0.0f);
        ps.viewHeightCurrent = c.viewHeight;
        ps.aimSpreadScale = c.aimSpreadScale;
        ps.weapon = weapon.weapon();
        ps.vehicleState.entity = 1023;
        ps.viewlocked_entNum = 1023;
        BulletFireSetup setup{};
        ASSERT_TRUE(CG_DrawBulletImpacts(0, self, "tag_flash", &ps, weapon.weapon(), EV_FIRE_WEAPON, true, &setup));
        EXPECT_FLOAT_EQ(setup.spread, c.spread);
    }
}

// In third person the local player's shot leaves 30 units ahead of his eye along the angles his
// drawn body was posed with, and flies that way.
TEST_F(CgBulletSimTest, AThirdPersonShotLeavesAlongTheDrawnBodysAngles)
{
    WeaponDef def{};
    CgTestWeapon weapon(def);
    centity_t *self = Place(0, -100.0f, ET_PLAYER);
    CG_UnlinkEntity(0, 0);
    cgameGlob->renderingThirdPerson = 1;
    player_state_t &ps = cgameGlob->nextSnap->ps;
    ps = player_state_t{};
    ps.clientNum = 0;
    ps.otherFlags = 2;
    Vec3Set(ps.origin, -100.0f, 50.0f, 0.0f);
    ps.viewHeightCurrent = 60.0f;
    ps.weapon = weapon.weapon();
    ps.vehicleState.entity = 1023;
    ps.viewlocked_entNum = 1023;
    cg_client_info_t &info = cgameGlob->clientinfo[0];
    info.infoValid = 1;
    Vec3Set(info.playerAngles, 0.0f, 90.0f, 0.0f);
    BulletFireSetup setup{};
    ASSERT_TRUE(CG_DrawBulletImpacts(0, self, "tag_flash", &ps, weapon.weapon(), EV_FIRE_WEAPON, true, &setup));
    EXPECT_NEAR(setup.muzzle[0], setup.tracerStart[0], 0.001f);
    EXPECT_NEAR(setup.muzzle[1], setup.tracerStart[1] + 30.0f, 0.001f);
    EXPECT_NEAR(setup.axis[0][1], 1.0f, 0.001f) << "forward along the body's yaw";
    info = cg_client_info_t{};
}

} // namespace
