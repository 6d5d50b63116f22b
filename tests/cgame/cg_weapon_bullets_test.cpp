// The client's shared bullet pieces: which simulated bullets are culled, how a shot spreads and
// the zombies pellet fan, and the hip-spread range by stance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../cgame_mp/hud_fixture.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_weapon_bullets.h"
#include "cgame/cg_weapons.h"
#include "qcommon/com_sessionmode.h"
#include "universal/com_vector.h"

namespace {

// The culling test reads its viewer from the predicted player state and the view angles. The setup
// puts that viewer at the origin with zero angles, looking along +x, in no vehicle and without
// link flags, so a positive x in a test's path means in front and a negative one behind.
class CgWeaponBulletsTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        CG_RegisterWeaponDvars();
        player_state_t &ps = Cg().predictedPlayerState;
        Vec3Clear(ps.origin);
        ps.vehicleState.entity = 1023;
        ps.eFlags2 = 0;
        ps.linkFlags = 0;
        ps.otherFlags = 0;
        Vec3Clear(Cg().refdefViewAngles);
    }
};

// Only start and end matter to the question; both lie at height 0, level with the viewer, so the
// cases can be read as a plan view.
bool Simulated(float sx, float sy, float ex, float ey)
{
    BulletFireParams params{};
    Vec3Set(params.start, sx, sy, 0.0f);
    Vec3Set(params.end, ex, ey, 0.0f);
    return CG_ShouldSimulateBullet(0, &params);
}

TEST_F(CgWeaponBulletsTest, BulletsThePlayerCanNeitherSeeNorHearAreCulled)
{
    struct Case {
        const char *angle;
        float sx, sy, ex, ey;
        bool kept;
        const char *why;
    };
    // The first path comes no closer than its start, about 71 units away, and is kept; the second
    // stays 707 or more away and is dropped, though both run behind the viewer. In the last case
    // the path has no x component, so its product with the forward normal is 0 and no crossing
    // point exists.
    const Case cases[] = {
        {"50", -50, 50, -600, 50, true, "passes within the near distance, behind"},
        {"50", -500, 500, -1000, 500, false, "behind and away"},
        {"50", 500, -1000, 500, 1000, true, "crosses the view in front"},
        {"50", 800, 100, 1600, 300, true, "inside the wedge"},
        {"50", -500, -1000, -500, 1000, false, "crosses behind"},
        {"50", 300, 300, 300, 300, false, "no path at all"},
        {"90", 500, 1000, 600, 2000, true, "in front with both normals forward"},
        {"90", -500, -1000, -500, 1000, false, "behind, parallel to the only normal"},
    };
    for (const Case &c : cases) {
        SetDvar("cg_cullBulletAngle", c.angle);
        EXPECT_EQ(c.kept, Simulated(c.sx, c.sy, c.ex, c.ey)) << c.why;
    }
    SetBoolDvar("cg_cullBullets", false);
    EXPECT_TRUE(Simulated(-500, 500, -1000, 500)) << "culling off";
    // Culling goes back on so that the link flag alone explains why the same path, dropped in the
    // table above, is now kept.
    SetBoolDvar("cg_cullBullets", true);
    Cg().predictedPlayerState.linkFlags = 4;
    EXPECT_TRUE(Simulated(-500, 500, -1000, 500)) << "a weapon-view link keeps everything";
}

TEST_F(CgWeaponBulletsTest, ZombiesPelletsFanOutAcrossTheAim)
{
    // Static because the global weapon table holds pointers to them until the entry is cleared at
    // the end.
    static WeaponDef def{};
    static WeaponVariantDef variant{};
    variant.szInternalName = "cgw_fan_zm";
    variant.weapDef = &def;
    variant.perks1 = 1u << 3;
    const int first = BG_GetNumWeapons();
    const int index = BG_RegisterWeaponVariantDef(&variant);
    ASSERT_GT(index, 0);
    const bool zombies = Com_SessionMode_IsZombiesGame();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);

    const float spread = 10.0f;
    const float range = 100.0f;
    // The radius of the spread circle at full range, with degrees turned into radians: tan(10°) *
    // 100 is about 17.63.
    const float aim = std::tan(spread * 0.017453292f) * range;
    const vec3_t start = {0.0f, 0.0f, 0.0f};
    const vec3_t forward = {1.0f, 0.0f, 0.0f};
    const vec3_t right = {0.0f, 1.0f, 0.0f};
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    // Pellets alternate sides in steps of spread / 4. Pellet 1 gets -2.5, which times the radius
    // of 17.63 puts it about 44.1 units to the negative side; pellet 3 lands at twice that.
    const float fan[4] = {0.0f, -spread / 4, spread / 4, -spread / 2};
    for (int pellet = 0; pellet < 4; ++pellet) {
        // Each pellet has another seed, yet its place is predicted exactly: the fan takes nothing
        // from the random numbers.
        int32_t seed = 1234 + pellet;
        vec3_t end;
        vec3_t dir;
        CG_CalcBulletEnd(&seed, spread, start, end, dir, forward, right, up, range, BG_MakeWeapon(index), pellet, 4);
        EXPECT_NEAR(fan[pellet] * aim, end[1], 1e-3f) << "pellet " << pellet;
        EXPECT_EQ(0.0f, end[2]) << "pellet " << pellet;
        EXPECT_NEAR(1.0f, Vec3Length(dir), 1e-5f);
    }
    int32_t seed = 99;
    vec3_t end;
    vec3_t dir;
    CG_CalcBulletEnd(&seed, spread, start, end, dir, forward, right, up, range, BG_MakeWeapon(200), 2, 4);
    EXPECT_LE(std::hypot(end[1], end[2]), aim + 1e-3f) << "an unknown weapon spreads at random";

    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, zombies);
    // The same seed and pellet number as pellet 1 of the fan. There it landed about 44 units out,
    // so the limit of 17.63 tells a random spread from a fan.
    seed = 1234 + 1;
    CG_CalcBulletEnd(&seed, spread, start, end, dir, forward, right, up, range, BG_MakeWeapon(index), 1, 4);
    EXPECT_LE(std::hypot(end[1], end[2]), aim + 1e-3f) << "outside zombies the pellet spreads at random";
    bg_weaponVariantDefs[index] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
}

TEST_F(CgWeaponBulletsTest, TheHipSpreadRangeFollowsTheStance)
{
    WeaponDef def{};
    def.hipSpreadStandMin = 1;
    def.hipSpreadMax = 2;
    def.hipSpreadDuckedMin = 3;
    def.hipSpreadDuckedMax = 4;
    def.hipSpreadProneMin = 5;
    def.hipSpreadProneMax = 6;
    struct Case {
        int eFlags;
        float min, max;
    };
    // Bit 4 is ducked and bit 8 prone. With both set, 12, the prone range wins, so prone has to be
    // tested first.
    const Case cases[] = {{0, 1, 2}, {4, 3, 4}, {8, 5, 6}, {12, 5, 6}};
    centity_t cent{};
    cent.flags = CENT_FLAG_NEXT_VALID;
    cent.nextState.number = 3;
    cent.nextState.eType = ET_PLAYER;
    for (const Case &c : cases) {
        cent.nextState.lerp.eFlags = c.eFlags;
        float min = 0;
        float max = 0;
        CG_GetHipSpreadRange(0, &cent, &def, &min, &max);
        EXPECT_EQ(c.min, min) << c.eFlags;
        EXPECT_EQ(c.max, max) << c.eFlags;
    }
    cent.nextState.lerp.eFlags = 0x80000;
    EXPECT_TRUE(CG_IsEntityFlagged(&cent));
    EXPECT_FALSE(CG_IsEntityCrouched(&cent));
}

} // namespace
