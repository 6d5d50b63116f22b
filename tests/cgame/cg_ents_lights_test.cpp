// Primary-light entities: the colour between snapshots, the direction within the light's rotation
// limit, the position within its translation limit, and light indices the world lacks.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "bgame/bg_trajectory.h"
#include "cgame/cg_ents_lights.h"
#include "cgame/cg_main.h"
#include "qcommon/com_bsp.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "universal/com_vector.h"

namespace {

// Runs CG_PrimaryLight on one entity and reads back the dynamic light it fills in for the
// renderer. The fixture swaps the global world for a copy with three lights of its own and points
// entity 400 at light 2, with a valid cone in both snapshots. Tests then change the world light's
// limits or the entity's state, call the handler and compare colour, cone, direction or position.
// The saved world has to be put back before the dynamic lights are reset, so that they do not keep
// following the fixture's array.
class CgEntsLightsTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        saved = comWorld;
        for (ComPrimaryLight &light : lights) {
            light = ComPrimaryLight{};
            light.vecA[0] = 1.0f; // pointing along +x
            light.vecC[0] = 1.0f;
            light.radius = 200.0f;
            light.coneCosOuter = 0.5f;
            light.coneCosInner = 0.8f;
            light.rotationLimit = 1.0f;
        }
        comWorld.primaryLights = lights;
        comWorld.primaryLightCount = 3;
        CG_ResetDynamicPrimaryLights();
        cent = CG_GetEntity(0, 400);
        cent->nextState.number = 400;
        cent->nextState.eType = ET_PRIMARY_LIGHT;
        cent->nextState.index = 2;
        SetCone(cent->prevState.u);
        SetCone(cent->nextState.lerp.u);
    }
    void TearDown() override
    {
        comWorld = saved;
        CG_ResetDynamicPrimaryLights();
        CG_FreeLocalClientRecords();
    }
    // Fills the words after the packed colour: intensity 1, radius 300, outer cosine 0.5 and inner
    // cosine 0.9. Radius and inner cosine differ from the world light's 200 and 0.8, so a test can
    // tell which source was used.
    static void SetCone(LerpEntityStateTypeUnion &u)
    {
        u.anonymous.data[1] = std::bit_cast<int32_t>(1.0f);
        u.anonymous.data[2] = std::bit_cast<int32_t>(300.0f);
        u.anonymous.data[3] = std::bit_cast<int32_t>(0.5f);
        u.anonymous.data[4] = std::bit_cast<int32_t>(0.9f);
    }
    // Looking along yaw degrees (the light shines against the entity's forward vector).
    void Face(float yaw)
    {
        cent->nextState.lerp.apos.trType = TR_STATIONARY;
        cent->nextState.lerp.apos.trBase[0] = 0.0f;
        cent->nextState.lerp.apos.trBase[1] = yaw;
    }

    // Copy of the world taken before the fixture's lights replace it.
    ComWorld saved{};
    ComPrimaryLight lights[3];
    centity_t *cent = nullptr;
};

// Colour and intensity are multiplied within each snapshot and then blended. Red goes from 2 to 0,
// so a quarter of the way gives 2 * 0.75 = 1.5; blue goes from 0 to 51 / 255 = 0.2 and gives 0.05.
// Blending colour and intensity separately would give 0.75 * 1.75 = 1.3125 for red.
TEST_F(CgEntsLightsTest, ColourBlendsBetweenSnapshotsAndTheConeFollows)
{
    // Red 255 at intensity 2 before, blue 51 at intensity 1 after.
    cent->prevState.u.anonymous.data[0] = 0xFF | (4 << 24);
    cent->prevState.u.anonymous.data[1] = std::bit_cast<int32_t>(2.0f);
    cent->nextState.lerp.u.anonymous.data[0] = (51 << 16) | (8 << 24);
    CG_GetLocalClientGlobals(0)->frameInterpolation = 0.25f;
    CG_PrimaryLight(0, cent);
    const CgDynamicPrimaryLight *light = CG_GetDynamicPrimaryLight(0, 2);
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->color[0], 1.5f);
    EXPECT_FLOAT_EQ(light->color[2], 0.05f);
    EXPECT_EQ(light->colorWithAlpha[3], 1.0f);
    // The top byte is blended too: from 4 to 8, a quarter of the way is 5.
    EXPECT_EQ(light->exponent, 5);
    EXPECT_FLOAT_EQ(light->radius, 300.0f);
    EXPECT_FLOAT_EQ(light->cosHalfFovInner, 0.9f);
    // A cone the renderer cannot take (outer not inside inner) leaves the last one.
    cent->nextState.lerp.u.anonymous.data[3] = std::bit_cast<int32_t>(0.95f);
    // Set in both snapshots so that the blend is 0.95 at any fraction. A larger cosine is a
    // narrower angle, so this outer cone would lie within the inner one at 0.9.
    cent->prevState.u.anonymous.data[3] = std::bit_cast<int32_t>(0.95f);
    CG_PrimaryLight(0, cent);
    EXPECT_FLOAT_EQ(light->cosHalfFovOuter, 0.5f);
}

// The limit is the cosine of the largest turn away from the world direction +x. At yaw 160 the
// light shines towards -20 degrees, inside the 60 that 0.5 allows, and is kept; at yaw 90 it is 90
// degrees off and is pulled back to 60, where the dot is 0.5.
TEST_F(CgEntsLightsTest, TheDirectionStaysWithinTheRotationLimit)
{
    struct Case {
        float limit;
        float yaw;
        float dirX; // dot with the world direction afterwards
    };
    const Case cases[] = {
        {1.0f, 90.0f, 1.0f},                      // fixed: the world direction
        {-1.0f, 90.0f, 0.0f},                     // unlimited: wherever the entity faces
        {0.5f, 160.0f, std::cos(20.0f * 3.14159265f / 180.0f)}, // within 60 degrees: as it is
        {0.5f, 90.0f, 0.5f},                      // outside: on the cone's edge
    };
    for (const Case &c : cases) {
        lights[2].rotationLimit = c.limit;
        // Drops the light of the case before, so a direction left over from it cannot satisfy this
        // one.
        CG_ResetDynamicPrimaryLights();
        Face(c.yaw);
        CG_PrimaryLight(0, cent);
        const CgDynamicPrimaryLight *light = CG_GetDynamicPrimaryLight(0, 2);
        EXPECT_NEAR(light->dir[0], c.dirX, 1e-4f) << "limit " << c.limit << " yaw " << c.yaw;
        EXPECT_NEAR(Vec3Length(light->dir), 1.0f, 1e-4f);
    }
}

// The world light sits at (0, 0, 100) and may move 10 units. An offset of 6 is kept; one of 40 is
// shortened to 10 along its own direction, so z stays 100.
TEST_F(CgEntsLightsTest, ThePositionStaysWithinTheTranslationLimit)
{
    lights[2].vecB[2] = 100.0f;
    lights[2].translationLimit = 10.0f;
    cent->nextState.lerp.pos.trType = TR_STATIONARY;
    cent->nextState.lerp.pos.trBase[2] = 100.0f;
    cent->nextState.lerp.pos.trBase[0] = 6.0f;
    CG_PrimaryLight(0, cent);
    const CgDynamicPrimaryLight *light = CG_GetDynamicPrimaryLight(0, 2);
    EXPECT_FLOAT_EQ(light->origin[0], 6.0f);
    cent->nextState.lerp.pos.trBase[0] = 40.0f;
    CG_PrimaryLight(0, cent);
    EXPECT_FLOAT_EQ(light->origin[0], 10.0f);
    EXPECT_FLOAT_EQ(light->origin[2], 100.0f);
}

TEST_F(CgEntsLightsTest, ALightTheWorldLacksIsSkippedWithOnePrint)
{
    EnginePrintCapture prints;
    // With a count of 3 and index 0 refused, only 1 and 2 name a light. 3 is the first past the
    // end, and 40000 has the top bit of its 16 set, so it would turn negative if read as signed.
    for (int index : {0, 3, 40000}) {
        // Clears the entity's note that it has already complained, so each index gets its own
        // message; the second call below has to stay silent.
        cent->renderFlags = 0;
        cent->nextState.index = static_cast<uint16_t>(index);
        CG_PrimaryLight(0, cent);
        CG_PrimaryLight(0, cent);
    }
    EXPECT_EQ(prints.Count("Primary light entity 400 names light 3, which the world lacks\n"), 1);
    EXPECT_EQ(prints.Count("Primary light entity 400 names light 0, which the world lacks\n"), 1);
    EXPECT_EQ(CG_GetDynamicPrimaryLight(0, 3), nullptr);
}

} // namespace
