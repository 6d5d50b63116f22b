// A client entity's box unpacked from the solid value the server packed when it linked the entity.
#include <gtest/gtest.h>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_services_entities.h"
#include "qcommon/cm_local.h"

namespace {

struct SolidCase {
    const char *name;
    int eType;
    uint32_t solid;
    float mins[3];
    float maxs[3];
};

// A box packed from (-16, -16, 0)..(16, 16, 72) as x 16, down 1, up 104; a vehicle of radius 20
// centred 10 up as x 20, centre 138.
const SolidCase kCases[] = {
    {"character", ET_PLAYER, 16u | 1u << 8 | 104u << 16, {-15, -15, 1}, {15, 15, 71}},
    {"general", ET_GENERAL, 16u | 1u << 8 | 104u << 16, {-15, -15, 1}, {15, 15, 71}},
    {"vehicle", ET_VEHICLE, 20u | 138u << 8 | 1u << 16, {-20, -20, -10}, {20, 20, 30}},
    {"helicopter", ET_HELICOPTER, 20u | 138u << 8 | 1u << 16, {-20, -20, -10}, {20, 20, 30}},
    {"vehicle corpse", ET_VEHICLE_CORPSE, 1u | 1u << 8 | 1u << 16, {-1, -1, -128}, {1, 1, -126}},
    {"brush model the map lacks", ET_GENERAL, CG_SOLID_BMODEL, {0, 0, 0}, {0, 0, 0}},
};

TEST(CgEntityBounds, TheSolidValueUnpacksByEntityType)
{
    ASSERT_EQ(cm.numSubModels, 0u) << "no map loaded";
    for (const SolidCase &c : kCases) {
        centity_t cent = {};
        cent.nextState.eType = static_cast<int16_t>(c.eType);
        cent.nextState.solid = static_cast<int32_t>(c.solid);
        cent.nextState.index = 3;
        vec3_t mins, maxs;
        CG_GetEntityLocalBounds(&cent, mins, maxs, nullptr, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(mins[i], c.mins[i]) << c.name << " " << i;
            EXPECT_EQ(maxs[i], c.maxs[i]) << c.name << " " << i;
        }
    }
}

// The world box holds the local box turned by the pose angles at the pose origin.
TEST(CgEntityBounds, TheWorldBoxEnclosesTheTurnedLocalBox)
{
    centity_t cent = {};
    cent.nextState.eType = ET_GENERAL;
    cent.nextState.solid = static_cast<int32_t>(16u | 1u << 8 | 104u << 16);
    Vec3Set(cent.pose.origin, 100.0f, -50.0f, 8.0f);
    Vec3Set(cent.pose.angles, 0.0f, 45.0f, 0.0f);
    vec3_t mins, maxs, absMins, absMaxs;
    CG_GetEntityLocalBounds(&cent, mins, maxs, absMins, absMaxs);
    const float reach = 15.0f * 1.41421356f;
    EXPECT_NEAR(absMins[0], 100.0f - reach, 1e-3f);
    EXPECT_NEAR(absMaxs[0], 100.0f + reach, 1e-3f);
    EXPECT_NEAR(absMins[1], -50.0f - reach, 1e-3f);
    EXPECT_NEAR(absMaxs[1], -50.0f + reach, 1e-3f);
    EXPECT_NEAR(absMins[2], 9.0f, 1e-4f);
    EXPECT_NEAR(absMaxs[2], 79.0f, 1e-4f);
}

} // namespace
