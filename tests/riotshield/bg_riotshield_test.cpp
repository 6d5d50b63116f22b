// The riot shield's placement test on tilted plant surfaces, a wall, a drop and an entity, and the
// held model that shows a blocked deployment.
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_weapon_ammo.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar_table.h"
#include "riotshield/bg_riotshield.h"
#include "support/cl_debug_capture.h"
#include "support/engine_env.h"
#include "support/weapon_scenario.h"

namespace {

constexpr float kPi = 3.14159265f;

// What the fake trace answers to the placement's point and box traces.
struct FakeSurface {
    float fraction = 0.5f;
    vec3_t normal = {0.0f, 0.0f, 1.0f};
    int entity = ENTITYNUM_WORLD;
    bool startsolid = false;
};
// Tests and FakeTrace share this one surface, so SetUp puts the defaults back before each test.
FakeSurface g_surface;

// Ignores its start, end, box and masks: whatever the placement test asks, its point trace and its
// box trace get the same answer, so a case cannot make one hit and the other miss.
void FakeTrace(TraceResults *results, const vec3_t, const vec3_t, const vec3_t, const vec3_t, int, int,
               IgnoreEntParams *)
{
    *results = TraceResults{};
    results->fraction = g_surface.fraction;
    Vec3Copy(g_surface.normal, results->normal);
    results->hitType = TRACE_HITTYPE_ENTITY;
    results->hitId = static_cast<uint16_t>(g_surface.entity);
    results->startsolid = g_surface.startsolid;
}

class RiotShieldTest : public WeaponScenarioTest {
protected:
    void SetUp() override
    {
        WeaponScenarioTest::SetUp();
        m_saved = pmoveHandlers[PMOVE_HANDLER_SERVER].trace;
        pmoveHandlers[PMOVE_HANDLER_SERVER].trace = FakeTrace;
        g_surface = FakeSurface{};
        Ps().viewHeightCurrent = 60.0f;
        Ps().origin[2] = 0.0f;
        // The default fraction of 0.5 would put the plant origin about 26.8 units down, so level
        // ground is set explicitly, at a fraction of about 0.053.
        g_surface.fraction = FractionForDrop(0.0f);
    }
    void TearDown() override
    {
        // The handler table is global, so the real trace goes back before the base class tears
        // down.
        pmoveHandlers[PMOVE_HANDLER_SERVER].trace = m_saved;
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
        WeaponScenarioTest::TearDown();
    }
    // The box trace's fraction that puts the plant origin drop units below the player's origin.
    static float FractionForDrop(float drop)
    {
        // Works back from where the box stops: it starts at 60 - 20 * sin(20 degrees) = 53.16,
        // sweeps 60 units down and has to end 50 - drop above the player's origin. A drop of 29
        // ends at 21, which is a fraction of 32.16 / 60 = 0.536. The 60 must agree with the view
        // height given in SetUp.
        const float eyeHeight = 60.0f;
        const float startHeight = eyeHeight - 20.0f * std::sin(20.0f * kPi / 180.0f);
        return (startHeight - (50.0f - drop)) / eyeHeight;
    }
    bool Place()
    {
        vec3_t origin, angles;
        return BG_RiotShieldPlacementTest(&Ps(), origin, angles, PMOVE_HANDLER_SERVER, false);
    }

private:
    decltype(pmoveHandlers[0].trace) m_saved = nullptr;
};

// Gives a unit normal for any pair of angles. A pitch of 21 makes (-0.358, 0, 0.934) and a roll of
// 22 makes (0, 0.375, 0.927), so pitch leans the plane along x and roll along y.
void Tilt(float pitchDegrees, float rollDegrees)
{
    const float p = pitchDegrees * kPi / 180.0f;
    const float r = rollDegrees * kPi / 180.0f;
    g_surface.normal[0] = -std::sin(p) * std::cos(r);
    g_surface.normal[1] = std::sin(r);
    g_surface.normal[2] = std::cos(p) * std::cos(r);
}

} // namespace

TEST_F(RiotShieldTest, PlantSurfaceLimits)
{
    // Each refused row changes one thing against the flat, level first row. The pairs bracket the
    // limits: a roll of 22 passes and 26 fails, a drop of 29 passes and 31 fails.
    const struct {
        float pitch;
        float roll;
        float drop;
        int entity;
        bool startsolid;
        bool allowed;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, ENTITYNUM_WORLD, false, true},
        {0.0f, 22.0f, 0.0f, ENTITYNUM_WORLD, false, true},
        {0.0f, 26.0f, 0.0f, ENTITYNUM_WORLD, false, false},
        {21.0f, 0.0f, 0.0f, ENTITYNUM_WORLD, false, false},
        {0.0f, 0.0f, 29.0f, ENTITYNUM_WORLD, false, true},
        {0.0f, 0.0f, 31.0f, ENTITYNUM_WORLD, false, false},
        {0.0f, 0.0f, 0.0f, 5, false, false},
        {0.0f, 0.0f, 0.0f, ENTITYNUM_WORLD, true, false},
    };
    for (const auto &c : cases) {
        g_surface = FakeSurface{};
        Tilt(c.pitch, c.roll);
        g_surface.fraction = FractionForDrop(c.drop);
        g_surface.entity = c.entity;
        g_surface.startsolid = c.startsolid;
        EXPECT_EQ(c.allowed, Place()) << "pitch " << c.pitch << " roll " << c.roll << " drop " << c.drop
                                      << " entity " << c.entity << " startsolid " << c.startsolid;
    }
}

TEST_F(RiotShieldTest, NothingBelowIsNoPlace)
{
    // The normal and the entity still describe good ground, so the refusal comes from the fraction
    // alone.
    g_surface.fraction = 1.0f;
    EXPECT_FALSE(Place());
}

TEST_F(RiotShieldTest, BlockedModelKeepsTheZombiesVariantWhenAllowed)
{
    const Weapon shield = S().Register("w_shield", {{"weaponType", "riotshield"}, {"clipSize", "1"}});
    S().Hold(shield, 1, 0);
    PlayerHeldWeapon *held = BG_GetHeldWeapon(&Ps(), shield);
    BG_SetRiotShieldBlockedModel(&Ps(), true);
    EXPECT_EQ(1, held->modelVariant);
    BG_SetRiotShieldBlockedModel(&Ps(), false);
    EXPECT_EQ(0, held->modelVariant);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    // A value that is neither 0 nor 1 shows whether the allowed case writes the variant: in
    // zombies it stays 3, though a blocked shield still sets 1.
    held->modelVariant = 3;
    BG_SetRiotShieldBlockedModel(&Ps(), false);
    EXPECT_EQ(3, held->modelVariant);
    BG_SetRiotShieldBlockedModel(&Ps(), true);
    EXPECT_EQ(1, held->modelVariant);
}

TEST_F(RiotShieldTest, DebugPlacementDrawsTheSweepAndPrintsTheVerdict)
{
    vec3_t origin, angles;
    TestDebug_ClearLines();
    // The dvar is on for both calls; the last argument decides whether the sweep is drawn.
    SetBool(riotshield_debug, true);
    EXPECT_TRUE(BG_RiotShieldPlacementTest(&Ps(), origin, angles, PMOVE_HANDLER_SERVER, false));
    EXPECT_EQ(0, TestDebug_LineCount()) << "the weapon machine's test draws nothing";
    EnginePrintCapture prints;
    EXPECT_TRUE(BG_RiotShieldPlacementTest(&Ps(), origin, angles, PMOVE_HANDLER_SERVER, true));
    SetBool(riotshield_debug, false);
    // A box has 12 edges, so two boxes and the line make 25.
    EXPECT_EQ(1 + 2 * 12, TestDebug_LineCount()) << "the line and a box at each end";
    EXPECT_TRUE(prints.Saw("Shield placement allowed!")) << prints.Text();
}
