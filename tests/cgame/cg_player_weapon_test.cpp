// A held weapon traced along its hand bone in the sample room: a few units in the wall still
// show, deeper ones show only while the eye sees the weapon's back end.
#include <gtest/gtest.h>

#include <cstring>

#include "cgame/cg_main.h"
#include "cgame/cg_player_weapon.h"
#include "support/cg_harness.h"
#include "support/bsp_writer.h"
#include "xanim/xmodel.h"

namespace {

TEST(CgPlayerWeaponTest, WeaponsBuriedInAWallHideUnlessTheEyeSeesTheirBackEnd)
{
    CgHarness harness;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(cgameGlob);
    centity_t *cent = CG_GetEntity(0, 60);
    cent->nextState.number = 60;
    XModel model;
    std::memset(&model, 0, sizeof(model));
    model.mins[0] = -5.0f;
    model.maxs[0] = 15.0f; // 20 units long
    const vec3_t axis[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    constexpr float wall = static_cast<float>(BSP_ROOM_HALF_SIZE);
    constexpr float behind = wall + static_cast<float>(BSP_ROOM_WALL) + 8.0f;
    struct Case {
        const char *what;
        float buried; // units of the weapon inside the east wall
        float eyeX;
        bool visible;
    } cases[] = {
        // The trace stops a clip epsilon short of the wall, which counts as buried.
        {"2.75 units in, eye behind the wall", 2.75f, behind, true},
        {"4 units in, eye in the room", 4.0f, 0.0f, true},
        {"4 units in, eye behind the wall", 4.0f, behind, false},
        {"clear of the wall", 0.0f, behind, true},
    };
    for (const Case &c : cases) {
        // The back end lies at the bone plus mins.x: the bone stands 5 units ahead of it.
        const float backEnd = wall - 20.0f + c.buried;
        const vec3_t bone = {backEnd + 5.0f, 40.0f, 64.0f};
        cgameGlob->refdef.vieworg[0] = c.eyeX;
        cgameGlob->refdef.vieworg[1] = 40.0f;
        cgameGlob->refdef.vieworg[2] = 64.0f;
        EXPECT_EQ(CG_IsWeaponModelVisible(cent, &model, axis, 0, bone), c.visible) << c.what;
    }
}

} // namespace
