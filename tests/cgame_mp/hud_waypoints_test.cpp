// Waypoints: projection, the screen-edge clamp and the renderer's waypoint list.
#include <gtest/gtest.h>

#include <cmath>

#include "cgame_mp/cg_draw2d_mp.h"
#include "cgame_mp/cg_hudelem.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_waypoints.h"
#include "client/client.h"
#include "cgame/cg_main.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_head_icons.h"
#include "hud_fixture.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "gfx_d3d/r_utils.h"

namespace {

// Fixture for waypoints as HUD elements, as records in the renderer's list and as plain projected
// points. It offers one ready element for the tests that need a single HUD waypoint.
class HudWaypointTest : public HudTest {
protected:
    // The snapshot's first element: a waypoint with a world quad of size 16 at x 100.
    hudelem_t &WorldWaypoint()
    {
        // The element names its material by index, and the name stands in the config string at
        // that index. Both the string and the linked material are needed for the element to
        // resolve to a picture.
        SetConfigString(CS_HUDELEM_SERVER_MATERIALS + 3, "waypoint_world");
        LinkMaterial("waypoint_world");
        // The reference points into the snapshot itself, so a change a test makes through it is
        // what the next scene pass reads.
        hudelem_t &elem = Snap().ps.hud.current[0];
        elem = Elem(HE_TYPE_WAYPOINT);
        elem.materialIndex = 3;
        elem.height = 16;
        elem.x = 100.0f;
        return elem;
    }
};

TEST_F(HudWaypointTest, PointsProjectInFrontAndArePushedOffScreenBehind)
{
    float screen[2];
    const float ahead[3] = {100, 0, 0};
    EXPECT_TRUE(CG_WorldPosToScreenPos(0, ahead, screen));
    EXPECT_FLOAT_EQ(320.0f, screen[0]);
    EXPECT_FLOAT_EQ(240.0f, screen[1]);
    // Positive y is to the left and positive z is up. At a depth of 100, 50 to the side is half of
    // the half-width: 320 - 160 = 160. The height of 25 moves the point up by 80, from 240 to 160.
    const float leftUp[3] = {100, 50, 25};
    EXPECT_TRUE(CG_WorldPosToScreenPos(0, leftUp, screen));
    EXPECT_FLOAT_EQ(160.0f, screen[0]);
    EXPECT_FLOAT_EQ(160.0f, screen[1]);

    // A point straight behind gives no hint of a side to leave by. It is pushed downwards, far
    // below the 480 lines of the view, and the false result tells the caller that the position is
    // only a direction to clamp.
    const float behind[3] = {-100, 0, 0};
    EXPECT_FALSE(CG_WorldPosToScreenPos(0, behind, screen));
    EXPECT_FLOAT_EQ(960.0f, screen[1]);
    float dir[2], dist;
    // The clamp moves the point in place and keeps a margin of 10 on each side. The point came
    // from below, so it ends 10 units above the lower limit, and the positive distance shows that
    // it was moved.
    EXPECT_TRUE(CG_ClampWaypointToScreenEdge(0, screen, 10, 10, 10, 10, dir, &dist));
    const ScreenPlacement *placement = ScrPlace_GetView(0);
    EXPECT_NEAR(placement->userRealMax[1] - 10.0f, screen[1], 1e-3f) << "on the bottom edge";
    EXPECT_GT(dist, 0.0f);

    // In the view plane there is no depth to divide by.
    const float beside[3] = {0.0001f, 30, 0};
    EXPECT_FALSE(CG_WorldPosToScreenPos(0, beside, screen));
    EXPECT_TRUE(std::isfinite(screen[0]) && std::isfinite(screen[1]));
    EXPECT_GE(std::fabs(screen[0]), 640.0f);
}

TEST_F(HudWaypointTest, ATinyViewportStillEndsThePush)
{
    Cg().refdef.width = 1;
    // With a height of 0 there is no screen size to scale the push by. What matters is that the
    // call comes back at all, reports the point as behind and leaves a definite position.
    Cg().refdef.height = 0;
    float screen[2];
    const float behind[3] = {-100, 3, 4};
    EXPECT_FALSE(CG_WorldPosToScreenPos(0, behind, screen));
    EXPECT_FLOAT_EQ(-3.0f, screen[0]);
}

TEST_F(HudWaypointTest, OnlyThirtyOneHudWaypointsGetWorldQuads)
{
    SetConfigString(CS_HUDELEM_SERVER_MATERIALS + 3, "waypoint_world");
    LinkMaterial("waypoint_world");
    for (int i = 0; i < MAX_HUDELEMS; ++i) {
        // Both the current and the archived elements are filled, so there are far more waypoints
        // than the HUD's share of the list. Each gets its own x and sort value, so no two are
        // alike.
        for (hudelem_t *elems : {Snap().ps.hud.current, Snap().ps.hud.archival}) {
            hudelem_t &elem = elems[i];
            elem = Elem(HE_TYPE_WAYPOINT);
            elem.materialIndex = 3;
            elem.height = 16;
            elem.x = static_cast<float>(i);
            elem.sort = static_cast<float>(i);
        }
    }
    RB_AddWaypoints(0);
    EXPECT_EQ(RB_MAX_HUD_WAYPOINTS, RB_GetWaypointCount(0)) << "the 32nd gets none";
    const RbWaypoint *first = RB_GetWaypoint(0, 0);
    ASSERT_NE(nullptr, first);
    EXPECT_FLOAT_EQ(16.0f, first->size);
    EXPECT_EQ(0, first->constantSize);
    const float white[4] = {1, 1, 1, 1};
    const float origin[3] = {0, 0, 0};
    int added = 0;
    // The call returns false once the list is full, and that ends the loop. With 31 of 41 places
    // used by the HUD, exactly 10 more must fit.
    while (CG_AddRenderWaypoint(0, nullptr, white, origin, 1.0f, false, false, false))
        ++added;
    EXPECT_EQ(RB_MAX_WAYPOINTS - RB_MAX_HUD_WAYPOINTS, added) << "the list stops at 41";
    EXPECT_EQ(RB_MAX_WAYPOINTS, RB_GetWaypointCount(0));
    // The list belongs to the renderer and not to the fixture, so it is emptied here for whatever
    // test runs next.
    CG_ClearRenderWaypoints(0);
    EXPECT_EQ(0, RB_GetWaypointCount(0));
}

// The client game's scene additions hand the HUD's waypoints to the renderer while the HUD is
// drawable; with the client game not ready for the HUD the list stays empty.
TEST_F(HudWaypointTest, TheSceneAdditionsFillTheRenderersListWhileTheHudIsDrawable)
{
    SetConfigString(CS_HUDELEM_SERVER_MATERIALS + 3, "waypoint_world");
    LinkMaterial("waypoint_world");
    for (int i = 0; i < 2; ++i) {
        hudelem_t &elem = Snap().ps.hud.current[i];
        elem = Elem(HE_TYPE_WAYPOINT);
        elem.materialIndex = 3;
        elem.height = 16;
        elem.x = static_cast<float>(100 + i);
    }
    CG_ClearRenderWaypoints(0);
    ASSERT_TRUE(CG_IsHudDrawable(0));
    CG_GenerateSceneVerts(0);
    EXPECT_EQ(2, RB_GetWaypointCount(0));
    // A new frame rebuilds the list rather than adding to it.
    CG_GenerateSceneVerts(0);
    EXPECT_EQ(2, RB_GetWaypointCount(0));

    // The list is emptied first, so the count of 0 at the end shows that the scene pass added
    // nothing, not merely that it left an old list alone.
    CG_ClearRenderWaypoints(0);
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    CG_GenerateSceneVerts(0);
    // The flag is put back before the check, so the client is ready again for the fixture's
    // tear-down.
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    EXPECT_EQ(0, RB_GetWaypointCount(0));
}

// A head icon drawn as a waypoint by the 2-D pass keeps its quad through the frame's scene pass,
// which rebuilds the HUD's records; the next frame's rebuild drops it unless it is drawn again.
TEST_F(HudWaypointTest, AHeadIconOfTheTwoDPassKeepsItsQuadThroughTheScenePass)
{
    WorldWaypoint();
    const Material *icon = Material_Register("waypoint_world", 7, true, -1);
    centity_t *player = CG_GetEntity(0, 1);
    player->nextState.number = 1;
    player->pose.origin[0] = 50.0f;
    CG_ClearRenderWaypoints(0);
    ASSERT_TRUE(CG_IsHudDrawable(0));
    // Within a frame the icon is drawn before the scene pass, yet it must end up behind the HUD's
    // record. Running two frames matters: if the first frame's icon were kept too, the second
    // count would be 3.
    for (int frame = 0; frame < 2; ++frame) {
        CG_DrawPlayerHeadIcon(player, 0, icon, 10.0f, 0.0f, true, true);
        CG_GenerateSceneVerts(0);
        ASSERT_EQ(2, RB_GetWaypointCount(0)) << "frame " << frame;
        EXPECT_FLOAT_EQ(16.0f, RB_GetWaypoint(0, 0)->size) << "the HUD's waypoint first";
        EXPECT_FLOAT_EQ(50.0f, RB_GetWaypoint(0, 1)->origin[0]) << "then the head icon";
    }
    CG_GenerateSceneVerts(0);
    EXPECT_EQ(1, RB_GetWaypointCount(0)) << "a frame that draws no head icon";
}

// A paused game dims the HUD's elements, but a waypoint's world quad keeps its colour.
TEST_F(HudWaypointTest, APausedGameLeavesTheWorldQuadsColourAsItIs)
{
    hudelem_t &elem = WorldWaypoint();
    // The bytes are 0.8, 0.4 and 0.2 of 255. The alpha of 128 is there to show that the record
    // ignores it and uses full alpha instead.
    elem.color = {{204, 102, 51, 128}};
    const dvar_t *savedPaused = cl_paused;
    // The client's pause setting may not be registered in a test process, so it is looked up and
    // registered if absent. The global pointer is saved first and put back at the end.
    cl_paused = Dvar_FindByName("cl_paused");
    if (!cl_paused)
        cl_paused = Dvar_RegisterInt("cl_paused", 0, 0, 2, DVAR_NOFLAG, "Pause the client");
    SetDvar("cl_paused", "1");
    float dimmed[4];
    CG_HudElemColorToFloat(&elem.color, dimmed);
    // This check proves that the pause really took effect: the red of 0.8 has fallen below 0.7.
    // Without it, an unchanged quad colour could just mean that nothing was paused.
    EXPECT_LT(dimmed[0], 0.7f) << "the HUD's own colours dim";
    CG_ClearRenderWaypoints(0);
    CG_GenerateSceneVerts(0);
    ASSERT_EQ(1, RB_GetWaypointCount(0));
    const RbWaypoint *record = RB_GetWaypoint(0, 0);
    const float undimmed[4] = {0.8f, 0.4f, 0.2f, 1.0f};
    EXPECT_EQ(Byte4PackRgba(undimmed), record->colour) << "the element's bytes with a full alpha";
    SetDvar("cl_paused", "0");
    cl_paused = savedPaused;
}

TEST_F(HudWaypointTest, TheClientsDisconnectEmptiesTheRenderersList)
{
    const float white[4] = {1, 1, 1, 1};
    const float origin[3] = {10, 20, 30};
    ASSERT_TRUE(CG_AddRenderWaypoint(0, nullptr, white, origin, 1.0f, false, false, false));
    ASSERT_EQ(1, RB_GetWaypointCount(0));
    const bool running = CL_LocalClient_IsRunning(0);
    // The disconnect is run on a client marked as running. Its earlier state was noted first, so
    // the flag is cleared afterwards only if it was not set before.
    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    CL_Disconnect(0, false);
    if (!running)
        CL_LocalClient_ClearFlags(0, LCF_RUNNING);
    EXPECT_EQ(0, RB_GetWaypointCount(0));
}

TEST_F(HudWaypointTest, ARaisedWaypointFollowsItsEntityAtAConstantSize)
{
    SetConfigString(CS_HUDELEM_SERVER_MATERIALS + 3, "waypoint_world");
    LinkMaterial("waypoint_world");
    Snap().numEntities = 1;
    Snap().entities[0].number = 5;
    // Places entity 5 in the snapshot at x 100. Its client-side entity is not marked valid yet, so
    // the first record has to take its position from here.
    Snap().entities[0].lerp.pos.trBase[0] = 100.0f;
    hudelem_t elem = Elem(HE_TYPE_WAYPOINT);
    elem.materialIndex = 3;
    elem.height = 100;
    // A value other than 0 makes this a raised waypoint. Its height of 100 then becomes a size of
    // 0.43 that stays constant on screen, unlike the plain waypoints above, whose size is their
    // height.
    elem.value = 1.0f;
    elem.z = 10.0f;
    elem.targetEntNum = 5;
    ASSERT_TRUE(RB_AddWayPoint(0, &elem, 0));
    const RbWaypoint *record = RB_GetWaypoint(0, 0);
    ASSERT_NE(nullptr, record);
    EXPECT_FLOAT_EQ(100.0f, record->origin[0]);
    // The height adds up from the entity's 0, the element's own offset of 10 and a raise of 100.
    // With the entity at 5 further down, the same sum gives 115.
    EXPECT_FLOAT_EQ(110.0f, record->origin[2]);
    EXPECT_FLOAT_EQ(0.43f, record->size);
    EXPECT_EQ(1, record->constantSize);
    // Once the entity pass has placed the entity between its snapshots, the quad follows it.
    centity_t *cent = CG_GetEntity(0, 5);
    cent->nextState.number = 5;
    // The valid flag is what switches the source from the snapshot to the entity's interpolated
    // pose. It is cleared again below, so the entity is not left looking current.
    cent->flags |= CENT_FLAG_NEXT_VALID;
    cent->pose.origin[0] = 40.0f;
    cent->pose.origin[2] = 5.0f;
    ASSERT_TRUE(RB_AddWayPoint(0, &elem, 1));
    ASSERT_NE(nullptr, RB_GetWaypoint(0, 1));
    EXPECT_FLOAT_EQ(40.0f, RB_GetWaypoint(0, 1)->origin[0]);
    EXPECT_FLOAT_EQ(115.0f, RB_GetWaypoint(0, 1)->origin[2]);
    cent->flags &= ~CENT_FLAG_NEXT_VALID;
    elem.targetEntNum = 0;
    EXPECT_FALSE(RB_AddWayPoint(0, &elem, 2)) << "never on the local player";
    // Entity 6 is not in the snapshot, so there is no position to use. The call refuses the
    // waypoint and says so in the console, whereas the refusal for the local player is checked
    // only by its result.
    elem.targetEntNum = 6;
    EnginePrintCapture prints;
    EXPECT_FALSE(RB_AddWayPoint(0, &elem, 2));
    EXPECT_TRUE(prints.Saw("RB_AddWayPoint(): targetEnt 6 not in snapshot"));
}

} // namespace
