// cg_drawBonesEntNum draws each bone of the entity's model as its axes and index; cg_drawModelAxis
// draws one bone of the model under the view as its axes and names it.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_local.h"
#include "cgame/cg_vehicle.h"
#include "cgame_mp/cg_debug_overlays_mp.h"
#include "client/cl_skel.h"
#include "client/cl_scrplace.h"
#include "gfx_d3d/r_font.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/cl_debug_capture.h"
#include "support/ui_draw_recorder.h"
#include "support/vehicle_test_model.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

// A tank at (100, 200, 0) with a model of four wheels and a body tag, built as the entity pass
// builds it.
class CgDebugBonesTest : public testing::Test {
protected:
    // Builds the scene in dependency order: strings before the model, the model and vehicle
    // definition before the entity, and a skeleton frame before the entity pass creates its DObj.
    void SetUp() override
    {
        XAnim_InitStrings();
        std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
        // Added after the wheels, 10 units up.
        tags.push_back({"tag_body", 0.0f, 0.0f, 10.0f});
        m_model.emplace(tags, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
        CG_GetLocalClientStatics(0)->gameModels[5] = m_model->Get();
        m_def.name = "tank";
        m_def.type = VEH_TYPE_TANK;
        BG_AddVehicleDef(&m_def);
        vehicle = CG_GetEntity(0, 300);
        vehicle->nextState.number = 300;
        vehicle->nextState.eType = ET_VEHICLE;
        // Matches slot 5 of the model table filled above, which is how the entity finds its model.
        vehicle->nextState.un3 = 5;
        vehicle->flags |= CENT_FLAG_NEXT_VALID;
        vehicle->pose.eType = ET_VEHICLE;
        Vec3Set(vehicle->pose.origin, 100.0f, 200.0f, 0.0f);
        CL_StartSkelFrame(0);
        CG_AddEntityByType(0, vehicle);
        obj = CG_GetEntityDObj(0, 300);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use obj
        // without checking it again.
        ASSERT_NE(obj, nullptr);
    }
    void TearDown() override
    {
        // What was made from the definition and model goes first, then the definitions, then the
        // model slot. m_model itself is destroyed after TearDown, so the table no longer points at
        // it by then.
        CG_FreeClientVehicle(vehicle);
        CG_FreeEntityDObj(0, 300);
        BG_ClearVehicleDefs();
        CG_GetLocalClientStatics(0)->gameModels[5] = nullptr;
    }
    // Declared first, so it is constructed before the other members and destroyed after them.
    CgHarness harness;
    std::optional<VehicleTestModel> m_model;
    VehicleDef m_def{};
    centity_t *vehicle = nullptr;
    DObj *obj = nullptr;
};

TEST_F(CgDebugBonesTest, EachBoneOfTheChosenEntityShowsItsThreeAxesAndItsIndex)
{
    const int bones = DObjGetNumBones(obj);
    ASSERT_GT(bones, 1);

    const dvar_t *entNum = Dvar_FindVar("cg_drawBonesEntNum");
    // The dvar may not exist yet when this test runs alone, so it is registered here, with -1 as
    // the off value.
    if (!entNum)
        entNum = Dvar_RegisterInt("cg_drawBonesEntNum", -1, -1, 100000, 0x80, "");
    struct Case {
        int entity;
        int lines;
    } cases[] = {{-1, 0}, {300, 3 * bones}, {301, 0}, {100000, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entity);
        Dvar_SetInt(entNum, c.entity);
        // The captures are emptied for each case, so the counts below belong to this draw alone.
        TestDebug_ClearLines();
        TestDebug_ClearStrings();
        CL_StartSkelFrame(0);
        CG_DrawDebugOverlays(0);
        // The counts must be right before the loop below indexes the captured arrays, hence the
        // fatal checks.
        ASSERT_EQ(TestDebug_LineCount(), c.lines);
        ASSERT_EQ(TestDebug_StringCount(), c.lines / 3);
        for (int bone = 0; bone < c.lines / 3; ++bone) {
            EXPECT_EQ(std::string(TestDebug_Strings()[bone].text), std::to_string(bone));
            EXPECT_FLOAT_EQ(TestDebug_Strings()[bone].scale, 0.05f);
            for (int k = 0; k < 3; ++k) {
                const TestDebugLine &line = TestDebug_Lines()[bone * 3 + k];
                const float length = std::sqrt(Vec3DistanceSq(line.start, line.end));
                EXPECT_NEAR(length, 2.0f, 1e-3f);
                EXPECT_EQ(line.color[k], 1.0f) << "red, green, blue";
                // The next channel, wrapping round, must be off: for the third axis (2 + 1) % 3 is
                // 0, so blue has no red in it.
                EXPECT_EQ(line.color[(k + 1) % 3], 0.0f);
                // The three axes of a bone start exactly where its index label is placed.
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(line.start[i], TestDebug_Strings()[bone].origin[i]);
            }
        }
    }
    Dvar_SetInt(entNum, -1);
}

TEST_F(CgDebugBonesTest, TheModelAxisShowsTheChosenBoneOfTheModelUnderTheViewAndItsName)
{
    // The tank's box, solid as the server packs -16..16 by -16..16 by 0..32, in the client's
    // collision.
    vehicle->nextState.solid = 17 | 2 << 8 | 65 << 16;
    // Traced by its hit boxes, around every bone, as a player's body is.
    vehicle->nextState.eType = ET_PLAYER;
    // Each bone gets a box of 8 units to either side, so the trace from the view has something to
    // hit.
    for (int bone = 0; bone < DObjGetNumBones(obj); ++bone)
        m_model->Model().Box(bone, {-8.0f, -8.0f, -8.0f}, {8.0f, 8.0f, 8.0f}, 1);
    CG_ClearEntityCollWorld(0);
    // The client is selected after its collision world is cleared and before the entity is linked
    // into it.
    CG_SetCollTreeLocalClient(0);
    CG_LinkEntity(0, 300);
    Font font{};
    // A stand-alone font whose address is compared later, to show the text was drawn with
    // smallDevFont.
    font.pixelHeight = 16;
    Font *savedFont = cgMedia.smallDevFont;
    cgMedia.smallDevFont = &font;
    ScrPlace_Reset();
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    const dvar_t *axis = Dvar_FindVar("cg_drawModelAxis");
    if (!axis)
        axis = Dvar_RegisterInt("cg_drawModelAxis", -1, -1, 256, 0x80, "");
    const int bones = DObjGetNumBones(obj);
    // The view is 100 units above the tank's origin. Looking down meets the model and looking up
    // meets nothing; the two middle rows keep the good view and change just the bone, where bones
    // is the first index past the last one.
    struct Case {
        float view[3];
        float forward[3];
        int bone;
        bool drawn;
    } cases[] = {
        {{100.0f, 200.0f, 100.0f}, {0.0f, 0.0f, -1.0f}, 1, true},
        {{100.0f, 200.0f, 100.0f}, {0.0f, 0.0f, -1.0f}, -1, false},    // off
        {{100.0f, 200.0f, 100.0f}, {0.0f, 0.0f, -1.0f}, bones, false}, // no such bone
        {{100.0f, 200.0f, 100.0f}, {0.0f, 0.0f, 1.0f}, 1, false},      // nothing under the view
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bone);
        Dvar_SetInt(axis, c.bone);
        Vec3Copy(c.view, cgameGlob->refdef.vieworg);
        Vec3Copy(c.forward, cgameGlob->refdef.viewaxis[0]);
        // A new recorder for each case, so text from the case before is not counted.
        UiDrawRecorder recorder;
        CL_StartSkelFrame(0);
        CG_DrawDebugOverlays(0);
        const std::string text = c.drawn ? std::string("bone 1: ") + DObjGetBoneName(obj, 1) : "bone ";
        EXPECT_EQ(recorder.CountText(text), c.drawn ? 1 : 0);
        if (!c.drawn)
            continue;
        for (const RecordedDraw &draw : recorder.Draws()) {
            if (draw.text == text) {
                EXPECT_EQ(draw.font, &font);
            }
        }
    }
    // A bone the model leaves unnamed is shown by its index with an empty name.
    uint16_t *names = m_model->Get()->boneNames;
    const uint16_t savedName = names[1];
    // Index 0 in the name table means no name. The table belongs to the model the DObj was built
    // from, so the old entry is put back after the draw.
    names[1] = 0;
    Dvar_SetInt(axis, 1);
    Vec3Set(cgameGlob->refdef.vieworg, 100.0f, 200.0f, 100.0f);
    Vec3Set(cgameGlob->refdef.viewaxis[0], 0.0f, 0.0f, -1.0f);
    {
        UiDrawRecorder recorder;
        CL_StartSkelFrame(0);
        CG_DrawDebugOverlays(0);
        EXPECT_EQ(recorder.CountText("bone 1: "), 1);
    }
    names[1] = savedName;
    Dvar_SetInt(axis, -1);
    // font is a local, so the shared media must stop pointing at it before the test returns.
    cgMedia.smallDevFont = savedFont;
    CG_UnlinkEntity(0, 300);
    // The entity becomes a vehicle again before TearDown frees its client vehicle.
    vehicle->nextState.eType = ET_VEHICLE;
}

} // namespace
