// Aim assist on the local-client harness: the stick shaped by the input graph and the axis
// scaling, turn rates and their limits, refused input, and the order of the screen targets.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "aim_assist/aim_assist.h"
#include "aim_assist/aim_target.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_main.h"
#include "cgame/cg_local.h"
#include "client/cl_keyevents.h"
#include "client/client.h"
#include "devgui/devgui.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_graph_float.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_text.h"
#include "game/g_local.h"
#include "game/g_mover.h"
#include "support/cg_harness.h"
#include "support/console_test_support.h"
#include "support/engine_env.h"
#include "support/input_graph_files.h"
#include "ui/ui_active.h"
#include "ui/ui_fonts.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

namespace {

// Feeds aim assist for local client 0 with made-up stick, button, target and player states, and
// checks the view angles, charges and target lists that come out. The fixture switches off the
// input graph and the turn acceleration, so a test sees plain turn rates unless it turns a feature
// back on. Much of the state is global: the dvars, the per-client aim assist record, weapon
// definitions and entities. Tests therefore reset the record before inserting targets, and put
// back shared data that they change. The memory tracking test at the end needs none of this and
// runs without the fixture.
class AimAssistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dvars must be registered before the lines below can set them.
        AimAssist_RegisterDvars();
        // A zeroed player state would name entity 0 as its vehicle, so the field is set to none
        // before the reset reads the state.
        ps.vehicleState.entity = ENTITYNUM_NONE;
        AimAssist_Reset(0, &ps);
        EngineEnv_SetBool("aim_input_graph_enabled", false);
        EngineEnv_SetBool("aim_accel_turnrate_enabled", false);
        EngineEnv_SetBool("aim_scale_view_axis", true);
        EngineEnv_SetFloat("aim_view_sensitivity_override", 1.0f);
    }
    void TearDown() override
    {
        // Dvars outlive the fixture, so the values changed by SetUp or by single tests are put
        // back here. The axis scaling switch is not among them, as SetUp sets it again for each
        // test.
        EngineEnv_SetBool("aim_input_graph_enabled", true);
        EngineEnv_SetBool("aim_accel_turnrate_enabled", true);
        EngineEnv_SetFloat("aim_view_sensitivity_override", -1.0f);
        EngineEnv_SetInt("aim_input_graph_index", 3);
        EngineEnv_SetBool("aim_target_closest_first", false);
    }
    // The view change of one second of the stick input from (10, 20).
    AimOutput Turn(float pitchAxis, float yawAxis, float pitchMax = 0.0f, float yawMax = 0.0f)
    {
        AimInput input{};
        // With a step of one second the change in angle equals the turn rate in degrees per
        // second.
        input.deltaTime = 1.0f;
        input.pitch = 10.0f;
        input.yaw = 20.0f;
        input.pitchAxis = pitchAxis;
        input.yawAxis = yawAxis;
        // A maximum of 0 means no limit, which is why both default to 0.
        input.pitchMax = pitchMax;
        input.yawMax = yawMax;
        input.ps = &ps;
        AimOutput output{};
        AimAssist_UpdateGamepadInput(&input, &output);
        // The update returns absolute view angles, so the starting angles are taken off to leave
        // the turn alone.
        output.pitch -= 10.0f;
        output.yaw -= 20.0f;
        return output;
    }

    CgHarness harness;
    player_state_t ps{};
};

TEST_F(AimAssistTest, AxisScalingFavoursTheMajorAxisAndRatesAreLimitedOnlyWhenAsked)
{
    // Full deflection turns 90 degrees of pitch and 260 of yaw. The weaker axis is scaled down by
    // its share of the stronger one: yaw 0.5 beside pitch 1 counts as 0.5 * 0.5 = 0.25, so 65
    // degrees. A limit of 500 lies above the 90 that pitch reaches and changes nothing.
    struct Case {
        float pitchAxis, yawAxis, pitchMax, yawMax;
        float pitch, yaw; // degrees turned in one second
    } cases[] = {
        {1.0f, 1.0f, 0.0f, 0.0f, 90.0f, 260.0f},
        {1.0f, 0.5f, 0.0f, 0.0f, 90.0f, 260.0f * 0.25f},
        {0.5f, 1.0f, 0.0f, 0.0f, 90.0f * 0.25f, 260.0f},
        {-1.0f, 0.0f, 0.0f, 0.0f, -90.0f, 0.0f},
        {1.0f, 1.0f, 30.0f, 100.0f, 30.0f, 100.0f},
        {1.0f, 1.0f, 500.0f, 0.0f, 90.0f, 260.0f},
    };
    for (const Case &c : cases) {
        const AimOutput out = Turn(c.pitchAxis, c.yawAxis, c.pitchMax, c.yawMax);
        EXPECT_FLOAT_EQ(out.pitch, c.pitch) << c.pitchAxis << " " << c.yawAxis << " " << c.pitchMax;
        EXPECT_FLOAT_EQ(out.yaw, c.yaw) << c.pitchAxis << " " << c.yawAxis << " " << c.yawMax;
        EXPECT_EQ(out.meleeChargeEnt, ENTITYNUM_NONE);
        EXPECT_EQ(out.meleeChargeDist, 0);
    }
    // Without the scaling the same half yaw counts in full: 260 * 0.5 = 130 degrees instead of 65.
    EngineEnv_SetBool("aim_scale_view_axis", false);
    EXPECT_FLOAT_EQ(Turn(1.0f, 0.5f).yaw, 130.0f);
    // Input from outside that is no number, or beyond the stick, turns nothing.
    for (float bad : {NAN, INFINITY, 1.5f}) {
        // The yaw of 1 is valid on its own, yet it must not turn either: one bad axis rejects the
        // whole input.
        const AimOutput out = Turn(bad, 1.0f);
        EXPECT_EQ(out.pitch, 0.0f) << bad;
        EXPECT_EQ(out.yaw, 0.0f) << bad;
    }
}

TEST_F(AimAssistTest, InputGraphShapesTheStickAndAMissingGraphLeavesIt)
{
    // Written before AimAssist_Init, which loads the graphs. Only graph 2 exists here, so graph 0
    // is reported missing, once.
    harness.WriteFile("main_shared/aim_assist/view_input_2.graph", GraphFloatFileText({{0.0f, 0.0f}, {1.0f, 0.5f}}));
    EnginePrintCapture prints;
    AimAssist_Init(0);
    EXPECT_EQ(prints.Count("Aim assist input graph aim_assist/view_input_0.graph is missing"), 1);
    AimAssist_Reset(0, &ps);
    EngineEnv_SetBool("aim_input_graph_enabled", true);
    // Axis scaling is off so that the graph alone shapes the result.
    EngineEnv_SetBool("aim_scale_view_axis", false);
    EngineEnv_SetInt("aim_input_graph_index", 2);
    // A full stick is worth half: the graph gives 0.5 at magnitude 1.
    EXPECT_FLOAT_EQ(Turn(0.0f, 1.0f).yaw, 130.0f);
    // The graph value at the stick's magnitude multiplies the stick instead of replacing it. At
    // 0.5 the graph gives 0.25, so the yaw is 260 * 0.5 * 0.25 = 32.5 degrees.
    EXPECT_FLOAT_EQ(Turn(0.0f, 0.5f).yaw, 260.0f * 0.5f * 0.25f);
    // Graph 0 did not load. Although graphs are enabled, the stick passes unshaped and turns the
    // full 260 degrees.
    EngineEnv_SetInt("aim_input_graph_index", 0);
    EXPECT_FLOAT_EQ(Turn(0.0f, 1.0f).yaw, 260.0f);
}

TEST_F(AimAssistTest, TheDeveloperMenuOffersTheGraphsThatLoaded)
{
    harness.WriteFile("main_shared/aim_assist/view_input_1.graph", GraphFloatFileText({{0.0f, 0.0f}, {1.0f, 1.0f}}));
    // The developer menu is global. The test starts it only if nobody has, and shuts down only a
    // menu it started itself.
    const bool ownMenu = !devguiGlob.initialised;
    if (ownMenu)
        DevGui_Init();
    AimAssist_Init(0);
    EXPECT_TRUE(DevGui_PathExists("Aim Assist/Input Graph:1/Graph 1"));
    // A missing graph has nothing to edit or save.
    EXPECT_FALSE(DevGui_PathExists("Aim Assist/Input Graph:1/Graph 0"));
    // Starting again registers the same graph in the same place.
    AimAssist_Init(0);
    EXPECT_TRUE(DevGui_PathExists("Aim Assist/Input Graph:1/Graph 1"));
    // A menu that was already running lives on after the test, so the entries added here are taken
    // out again.
    DevGui_RemovePath("Aim Assist/Input Graph:1");
    if (ownMenu)
        DevGui_Shutdown();
}

// One record for both kinds of draw command: a box has an empty text, and a text has zero width
// and height.
struct DebugShape {
    float x, y, w, h;
    float red, green;
    std::string text;
};

// The boxes and texts on the renderer's command list, in order.
std::vector<DebugShape> QueuedDebugShapes()
{
    std::vector<DebugShape> out;
    // Colours are packed with red in the lowest byte and green in the next. A byte of 0xFF becomes
    // 1.0, so yellow reads as red 1 and green 1, and plain red as green 0.
    const auto channel = [](uint32_t colour, int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; };
    for (const GfxCmdHeader *header : RendererTest_CommandsFrom(0)) {
        if (header->id == RC_STRETCH_PIC) {
            GfxCmdStretchPic pic;
            // The command's data starts right behind its header. Copying it out avoids reading the
            // raw bytes through a pointer of another type.
            std::memcpy(&pic, header + 1, sizeof(pic));
            out.push_back({pic.x, pic.y, pic.width, pic.height, channel(pic.color, 0), channel(pic.color, 8), ""});
        } else if (header->id == RC_DRAW_TEXT_2D) {
            GfxCmdDrawText2D text;
            std::memcpy(&text, header + 1, sizeof(text));
            // The characters follow the fixed part of the text command and are read up to their
            // terminating zero.
            const char *chars = reinterpret_cast<const char *>(header + 1) + sizeof(text);
            out.push_back({text.x, text.y, 0.0f, 0.0f, channel(text.color, 0), channel(text.color, 8), chars});
        }
    }
    return out;
}

TEST_F(AimAssistTest, TheDebugOverlayShowsTargetsInRangeAndTheDebuggedRegion)
{
    RendererFrameScope frame;
    FixedFont font;
    // The fonts are global but will point at a local font, so they are put back before the first
    // ASSERT that follows the drawing, as a failed ASSERT leaves the function at once.
    const UiFonts savedFonts = g_uiFonts;
    g_uiFonts = UiFonts{&font.font, &font.font, &font.font, &font.font,
                        &font.font, &font.font, &font.font, &font.font};
    AimAssistGlobals *aa = AimAssist_GetGlobals(0);
    aa->screenWidth = 640.0f;
    aa->screenHeight = 480.0f;
    // Regions are half extents as fractions of half the screen. Width 0.5 spans 320 - 160 to 320 +
    // 160, and height 0.25 spans 240 - 60 to 240 + 60, which gives the box at (160, 180) sized 320
    // by 120 expected below.
    aa->regions[2][0] = 0.5f;
    aa->regions[2][1] = 0.25f;
    aa->ps.speed = 190; // standing still: no charge beyond 20 units
    // Within the charge's 20 units, within the melee range of 100, beyond it.
    for (float dist : {10.0f, 50.0f, 500.0f}) {
        AimScreenTarget t{};
        // The number encodes the distance, so the labels tell the targets apart: 50 is the target
        // at 10 units and 90 the one at 50.
        t.entIndex = 40 + static_cast<int>(dist);
        // Clip space runs from -1 to 1 across the screen. On 640 by 480, x from -0.5 to 0 becomes
        // 160 to 320, and y from 0 to 0.5 becomes 240 to 360.
        t.clipMins[0] = -0.5f;
        t.clipMins[1] = 0.0f;
        t.clipMaxs[0] = 0.0f;
        t.clipMaxs[1] = 0.5f;
        Vec3Set(t.origin, dist, 0.0f, 0.0f);
        t.distSqr = dist * dist;
        // The key that orders the list. It is a squared value, so the nearest target shows the
        // root of 10, 3.1623, as its crosshair distance.
        t.crosshairDistSqr = dist;
        AimAssist_InsertScreenTarget(0, t);
    }
    // Drawn once with the debug dvars off: targets in the list must not be enough to queue a
    // shape.
    AimAssist_DrawDebug(0);
    EXPECT_TRUE(QueuedDebugShapes().empty()) << "no debug dvar on";
    EngineEnv_SetBool("aim_automelee_debug", true);
    AimAssist_DrawDebug(0);
    EngineEnv_SetBool("aim_automelee_debug", false);
    g_uiFonts = savedFonts;
    const std::vector<DebugShape> shapes = QueuedDebugShapes();
    // Two targets of six shapes each, then the region.
    ASSERT_EQ(shapes.size(), 13u);
    // A target queues its box first and its five text lines after it. The first target thus takes
    // shapes 0 to 5, the second 6 to 11, and the region is shape 12.
    const DebugShape &box = shapes[0];
    EXPECT_EQ(box.x, 160.0f);
    EXPECT_EQ(box.y, 240.0f);
    EXPECT_EQ(box.w, 160.0f);
    EXPECT_EQ(box.h, 120.0f);
    EXPECT_EQ(box.green, 0.0f) << "a charge within 20 units is allowed: red";
    EXPECT_EQ(shapes[1].text, "Pri: 0");
    EXPECT_EQ(shapes[2].text, "Ent: 50");
    EXPECT_EQ(shapes[3].text, "Dist: 10.00");
    EXPECT_EQ(shapes[5].text, "XHairDist: 3.1623");
    // The first line sits at the box's lower edge, 360, and the fifth is four steps of 10 above
    // it, at 320.
    EXPECT_EQ(shapes[5].y, 360.0f - 40.0f) << "lines 10 apart upwards from the box";
    EXPECT_EQ(shapes[6].green, 1.0f) << "no charge from a standstill: yellow";
    EXPECT_EQ(shapes[8].text, "Ent: 90");
    const DebugShape &region = shapes[12];
    EXPECT_EQ(region.x, 160.0f);
    EXPECT_EQ(region.y, 180.0f);
    EXPECT_EQ(region.w, 320.0f);
    EXPECT_EQ(region.h, 120.0f);
    EXPECT_EQ(region.red, 0.0f);
}

TEST_F(AimAssistTest, ALocalPlayerOnAMoverAimsWhereTheMoverHadTheTargetAFrameAgo)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(cgameGlob);
    centity_t *target = CG_GetEntity(0, 40);
    target->nextState.number = 40;
    target->nextState.eType = ET_SCRIPTMOVER;
    // The bounds are centred on (100, 0, 64), the aim position expected when no mover is involved.
    Vec3Set(target->pose.absMin, 90.0f, -10.0f, 54.0f);
    Vec3Set(target->pose.absMax, 110.0f, 10.0f, 74.0f);
    // The player's platform moved 5 units along x from the last frame to this one.
    const centity_t *platform = CG_GetEntity(0, 50);
    PosHistory *history = BG_CreateClientPositionHistory(0, platform);
    ASSERT_NE(history, nullptr);
    const vec3_t at150 = {0.0f, 0.0f, 0.0f}, at200 = {5.0f, 0.0f, 0.0f}, level = {0.0f, 0.0f, 0.0f};
    PosHistory_Init(history, at150, level, 150);
    PosHistory_Add(history, at200, level, 200);
    // These times match the two history entries, so the last frame finds the platform at x 0 and
    // this frame at x 5.
    cgameGlob->oldTime = 150;
    cgameGlob->time = 200;
    vec3_t aimPos;
    // Off the platform the aim is the target's centre, x 100. On entity 50 the platform's 5 units
    // of travel are taken off, which leaves 95.
    const std::pair<int, float> cases[] = {{ENTITYNUM_NONE, 100.0f}, {50, 95.0f}};
    for (const auto &[mover, x] : cases) {
        cgameGlob->predictedPlayerState.moverEntityNum = mover;
        ASSERT_TRUE(AimAssist_GetTargetAimPos(aimPos, 0, 40));
        EXPECT_FLOAT_EQ(aimPos[0], x) << mover;
        EXPECT_FLOAT_EQ(aimPos[2], 64.0f);
    }
    cgameGlob->predictedPlayerState.moverEntityNum = ENTITYNUM_NONE;
    // The history was made for this test alone and would otherwise stay with the client's other
    // histories.
    BG_ClearClientPositionHistories(0);
}

TEST_F(AimAssistTest, ScreenTargetsKeepTheirOrderAndTheLargestKeyGivesWay)
{
    EngineEnv_SetBool("aim_target_closest_first", false);
    auto add = [](int ent, float key, float distSqr = 0.0f) {
        AimScreenTarget t{};
        t.entIndex = ent;
        t.crosshairDistSqr = key;
        t.distSqr = distSqr;
        AimAssist_InsertScreenTarget(0, t);
    };
    // The keys count down as the entities count up: entity 100 gets the largest key and the last
    // one added gets key 1. Each insertion therefore lands at the front, and the finished list
    // runs backwards through the entities.
    for (int i = 0; i < AIM_SCREEN_TARGET_MAX; ++i)
        add(100 + i, static_cast<float>(AIM_SCREEN_TARGET_MAX - i));
    ASSERT_EQ(AimAssist_GetScreenTargetCount(0), AIM_SCREEN_TARGET_MAX);
    EXPECT_EQ(AimAssist_GetScreenTargetEntity(0, 0), 100 + AIM_SCREEN_TARGET_MAX - 1);
    // The list is full and 1000 is larger than any key in it, so the newcomer itself is dropped
    // and entity 100 stays last.
    add(500, 1000.0f);
    EXPECT_EQ(AimAssist_GetScreenTargetCount(0), AIM_SCREEN_TARGET_MAX);
    EXPECT_EQ(AimAssist_GetScreenTargetEntity(0, AIM_SCREEN_TARGET_MAX - 1), 100) << "the largest key is dropped";
    // A key of 0.5 beats the smallest key, 1, and goes to the front. Entity 100 falls off the end,
    // leaving 101 as the last.
    add(501, 0.5f);
    EXPECT_EQ(AimAssist_GetScreenTargetEntity(0, 0), 501);
    EXPECT_EQ(AimAssist_GetScreenTargetEntity(0, AIM_SCREEN_TARGET_MAX - 1), 101) << "the last gives way";
    // Equal keys keep their arrival order; with closest-first the distance is the key.
    AimAssist_Reset(0, &ps);
    add(1, 5.0f);
    add(2, 5.0f);
    // Added last but with the smallest key, it moves ahead of both while 1 and 2 keep their order.
    add(3, 1.0f);
    EXPECT_EQ(AimAssist_GetScreenTargetEntity(0, 0), 3);
    EXPECT_EQ(AimAssist_GetScreenTargetEntity(0, 1), 1);
    EXPECT_EQ(AimAssist_GetScreenTargetEntity(0, 2), 2);
    AimAssist_Reset(0, &ps);
    EngineEnv_SetBool("aim_target_closest_first", true);
    // The two keys disagree on purpose: entity 1 is nearer the crosshair, entity 2 nearer the
    // player (100 against 900). Entity 2 comes first only if the distance decides.
    add(1, 1.0f, 900.0f);
    add(2, 9.0f, 100.0f);
    EXPECT_EQ(AimAssist_GetScreenTargetEntity(0, 0), 2);
    // Forgetting an entity clears it from every target kind.
    AimAssistGlobals *aa = AimAssist_GetGlobals(0);
    // Two target kinds name the same entity, so clearing just one of them would still leave it a
    // current target.
    aa->slowdownTargetEnt = 2;
    aa->lockOnTargetEnt = 2;
    EXPECT_TRUE(AimAssist_IsCurrentTarget(0, 2));
    AimAssist_ClearEntityReferences(0, 2);
    EXPECT_FALSE(AimAssist_IsCurrentTarget(0, 2));
}

} // namespace

namespace {

TEST_F(AimAssistTest, ViewInputGoesThroughAimAssistOnlyInTheGameOrItsOwnMenu)
{
    LocalClientState *state = CL_GetLocalClientState(0);
    ASSERT_TRUE(state);
    // The key catchers belong to the shared client state and are put back once the menu cases are
    // done.
    const uint32_t catchers = state->keyCatchers;
    state->keyCatchers = 0;
    EXPECT_TRUE(CG_AimAssistAllowed(0));
    // With the UI catching keys the active menu decides: menu 8 lets aim assist run and menu 3
    // does not.
    state->keyCatchers = CATCH_UI;
    UI_SetActiveMenu(0, 8);
    EXPECT_TRUE(CG_AimAssistAllowed(0)) << "the in-game menu";
    UI_SetActiveMenu(0, 3);
    EXPECT_FALSE(CG_AimAssistAllowed(0));
    UI_SetActiveMenu(0, 0);
    state->keyCatchers = catchers;
    // Before the first snapshot reset aim assist does not run.
    std::memset(AimAssist_GetGlobals(0), 0, sizeof(AimAssistGlobals));
    EXPECT_FALSE(CG_AimAssistAllowed(0));
}

} // namespace

namespace {

TEST_F(AimAssistTest, AMeleePressChargesAFarTargetAtMost255UnitsAndANearOneNotAtAll)
{
    // A melee weapon of the test's own: the built-in default with a charge range.
    AimAssistGlobals *aa = AimAssist_GetGlobals(0);
    const Weapon weapon = {1};
    WeaponDef *def = BG_GetWeaponDef(weapon);
    // The weapon definition is shared and edited in place, so a full copy is kept and written back
    // at the end.
    const WeaponDef saved = *def;
    def->weaponType = 7;
    def->meleeChargeRange = 400.0f;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(cgameGlob);
    centity_t *cent = CG_GetEntity(0, 40);
    cent->nextState.number = 40;
    cent->nextState.eType = ET_SCRIPTMOVER;
    cent->flags |= CENT_FLAG_NEXT_VALID;
    // The target's centre. The view is placed at (-100, 0, 64), so the target lies straight ahead
    // along x and the charge yaw must come out as 0.
    const float center[3] = {100.0f, 0.0f, 64.0f};
    for (int i = 0; i < 3; ++i) {
        cent->pose.absMin[i] = center[i] - 5.0f;
        cent->pose.absMax[i] = center[i] + 5.0f;
    }
    struct Case {
        float distance;
        int dist;
        // Each row gives the target's distance, then the expected charge distance and entity. The
        // 300 unit target is held at 255, the one at 200 charges 170, and at 20 units there is no
        // charge, so no entity is named.
        int ent;
    } cases[] = {{300.0f, 255, 40}, {200.0f, 170, 40}, {20.0f, 0, ENTITYNUM_NONE}};
    // The player holds a rifle that cannot melee: the charge is his knife's.
    const int first = BG_GetNumWeapons();
    WeaponDef rifleDef{};
    WeaponVariantDef rifleVariant{};
    rifleVariant.szInternalName = "aa_test_rifle_mp";
    rifleVariant.weapDef = &rifleDef;
    ps.weapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&rifleVariant));
    ps.meleeWeapon = weapon;
    for (const Case &c : cases) {
        // The reset also forgets the held button and the old target. Without it the second case
        // would see the button still down from the first and start no charge.
        AimAssist_Reset(0, &ps);
        // The reset must have carried the melee weapon over from the player state, or the charge
        // below would not use the edited definition.
        ASSERT_EQ(weapon.weaponData, aa->ps.meleeWeapon.weaponData);
        Vec3Set(aa->viewOrigin, -100.0f, 0.0f, 64.0f);
        Vec3Copy(aa->viewOrigin, cgameGlob->refdef.vieworg);
        AimScreenTarget target{};
        target.entIndex = 40;
        target.clipMins[0] = target.clipMins[1] = -0.1f;
        target.clipMaxs[0] = target.clipMaxs[1] = 0.1f;
        Vec3Copy(center, target.origin);
        // Only this value changes between the cases; the origins stay 200 units apart. The
        // expected charge thus follows the distance stored in the target.
        target.distSqr = c.distance * c.distance;
        AimAssist_InsertScreenTarget(0, target);
        AimInput input{};
        input.deltaTime = 0.016f;
        input.buttons = 1 << 29;
        input.ps = &ps;
        AimOutput output{};
        AimAssist_UpdateMouseInput(&input, &output);
        EXPECT_EQ(output.meleeChargeDist, c.dist) << c.distance;
        EXPECT_EQ(output.meleeChargeEnt, c.ent) << c.distance;
        EXPECT_NEAR(output.meleeChargeYaw, 0.0f, 1e-4f);
        // Holding the button is no new press.
        AimAssist_UpdateMouseInput(&input, &output);
        EXPECT_EQ(output.meleeChargeEnt, ENTITYNUM_NONE);
    }
    // A weapon file's charge range that is negative or not a number reaches no target.
    for (float bad : {-50.0f, std::numeric_limits<float>::quiet_NaN()}) {
        def->meleeChargeRange = bad;
        AimAssist_Reset(0, &ps);
        AimScreenTarget target{};
        target.entIndex = 40;
        target.clipMins[0] = target.clipMins[1] = -0.1f;
        target.clipMaxs[0] = target.clipMaxs[1] = 0.1f;
        Vec3Copy(center, target.origin);
        target.distSqr = 300.0f * 300.0f;
        AimAssist_InsertScreenTarget(0, target);
        AimInput input{};
        input.deltaTime = 0.016f;
        input.buttons = 1 << 29;
        input.ps = &ps;
        AimOutput output{};
        AimAssist_UpdateMouseInput(&input, &output);
        EXPECT_EQ(output.meleeChargeEnt, ENTITYNUM_NONE) << bad;
    }
    *def = saved;
    // The global table points at the rifle's definitions, which live on this function's stack. The
    // slot is cleared and the last index stepped back before they go out of scope.
    bg_weaponVariantDefs[first] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
}

} // namespace

namespace {

TEST_F(AimAssistTest, AutoAimNeverStartsWhileReloadingButKeepsOnThroughAReload)
{
    const Weapon weapon = {1};
    WeaponDef *def = BG_GetWeaponDef(weapon);
    // Zombies, and the built-in default weapon made to aim down its sight, until the test ends.
    struct Scope {
        WeaponDef *def;
        WeaponDef saved;
        // The definition is copied before the test edits it. As the destructor restores it, a
        // failed ASSERT that returns early still leaves weapon, session mode and dvar as they
        // should be.
        explicit Scope(WeaponDef *d) : def(d), saved(*d) { Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true); }
        ~Scope()
        {
            *def = saved;
            Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
            EngineEnv_SetBool("aim_autoaim_enabled", false);
        }
    } scope(def);
    AimAssistGlobals *aa = AimAssist_GetGlobals(0);
    def->aimDownSight = 1;
    def->autoAimRange = 1000.0f;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(cgameGlob);
    cgameGlob->scriptMP.alternateAimParams = 1;
    EngineEnv_SetBool("aim_autoaim_enabled", true);
    centity_t *cent = CG_GetEntity(0, 40);
    cent->nextState.number = 40;
    cent->nextState.eType = ET_SCRIPTMOVER;
    cent->flags |= CENT_FLAG_NEXT_VALID;
    for (int i = 0; i < 3; ++i) {
        // The bounds are centred on (64, 20, 64). Seen from (-100, 0, 64) the target lies 164
        // units ahead and 20 to the left, so turning towards it raises the yaw.
        cent->pose.absMin[i] = (i == 1 ? 20.0f : 64.0f) - 5.0f;
        cent->pose.absMax[i] = (i == 1 ? 20.0f : 64.0f) + 5.0f;
    }
    // Runs one frame in the given weapon state, with the button down or, if release is true, up.
    // The state is written straight into the aim assist record, so no player state update is
    // needed.
    auto press = [&](int weaponstate, bool release) {
        aa->ps.weaponstate = weaponstate;
        AimInput input{};
        input.deltaTime = 0.016f;
        input.buttons = release ? 0 : 1 << 20;
        input.ps = &ps;
        AimOutput output{};
        AimAssist_UpdateGamepadInput(&input, &output);
        return output;
    };
    // The reset comes first, since the weapon, view origin and target below are put into the
    // record it prepares.
    AimAssist_Reset(0, &ps);
    aa->ps.weapon = weapon;
    Vec3Set(aa->viewOrigin, -100.0f, 0.0f, 64.0f);
    Vec3Copy(aa->viewOrigin, cgameGlob->refdef.vieworg);
    AimScreenTarget target{};
    target.entIndex = 40;
    target.clipMins[0] = target.clipMins[1] = -0.1f;
    target.clipMaxs[0] = target.clipMaxs[1] = 0.1f;
    target.distSqr = 200.0f * 200.0f;
    AimAssist_InsertScreenTarget(0, target);
    // Tries weapon states 11 to 18, the reloading ones, in turn.
    for (int reload = 11; reload <= 18; ++reload) {
        press(reload, false);
        EXPECT_FALSE(aa->autoAimActive) << reload;
        // Letting go in state 0 makes the next round a new press; a button still held would not
        // test the start of auto aim.
        press(0, true);
    }
    // Pressed outside a reload it starts and turns towards the target; a reload then goes on.
    const AimOutput started = press(0, false);
    EXPECT_TRUE(aa->autoAimActive);
    EXPECT_EQ(aa->autoAimTargetEnt, 40);
    EXPECT_GT(started.yaw, 0.0f) << "towards the target at the left";
    // The button has stayed down since auto aim started, so this frame tests continuing in a
    // reload state, not starting in one.
    press(12, false);
    EXPECT_TRUE(aa->autoAimActive);
    // Switched off while it runs, it lets go of its target (which would keep lock-on off).
    EngineEnv_SetBool("aim_autoaim_enabled", false);
    // The dvar is read during an update, so a frame has to run before the target is let go.
    press(12, false);
    EXPECT_FALSE(aa->autoAimActive) << "switched off";
    EXPECT_EQ(aa->autoAimTargetEnt, ENTITYNUM_NONE);
    EngineEnv_SetBool("aim_autoaim_enabled", true);
    // Released in the middle of a reload: the reload keeps auto aim going only while the button is
    // held.
    press(12, true);
    EXPECT_FALSE(aa->autoAimActive) << "released";
    cgameGlob->scriptMP.alternateAimParams = 0;
}

} // namespace

namespace {

TEST(AimAssistMemoryTest, TheRecordsAndGraphsAreTrackedUnderTheirNames)
{
    // Other code may have registered records already, so the new rows are counted and read from
    // this point on.
    const int before = g_staticsMemTrackCount;
    AimTarget_RegisterMemory();
    AimAssist_RegisterMemory();
    struct Row {
        const char *name;
        const char *module;
        int size;
    } rows[] = {
        {"atGlobArray", "aim_target", static_cast<int>(sizeof(AimTargetGlob) * MAX_LOCAL_CLIENTS)},
        {"aaGlobArray", "aim_assist", static_cast<int>(sizeof(AimAssistGlobals) * MAX_LOCAL_CLIENTS)},
        {"aaInputGraph", "aim_assist", static_cast<int>(sizeof(GraphFloat) * AIM_INPUT_GRAPH_COUNT)},
    };
    // An ASSERT, because the loop below indexes the table by this count. The rows come in
    // registration order: the target record first, then the two of aim assist.
    ASSERT_EQ(g_staticsMemTrackCount, before + 3);
    for (int i = 0; i < 3; ++i) {
        const mem_track_t &row = g_staticsMemTrack[before + i];
        EXPECT_STREQ(row.name, rows[i].name);
        EXPECT_STREQ(row.filename, rows[i].module);
        EXPECT_EQ(row.size[TRACK_LOCATION_MRAM], rows[i].size) << rows[i].name;
    }
}

} // namespace

namespace {

// Standing on a sliding mover of the server in this process stops lock-on; a client of a remote
// server does not know such flags.
TEST_F(AimAssistTest, ThePlayerOnASlidingMoverOfTheLocalServerIsOnFlaggedGround)
{
    constexpr int kMover = 200;
    const uint32_t savedFlags = static_cast<uint32_t>(g_entities[kMover].flags);
    // The flag is added to those the entity already has. The combining is done on unsigned values,
    // and the result is stored back as the signed field.
    g_entities[kMover].flags = static_cast<int32_t>(savedFlags | static_cast<uint32_t>(FL_MOVER_SLIDE));
    ps.groundEntityNum = kMover;
    const bool savedRunning = Com_IsServerRunning();
    struct Case {
        bool localServer;
        int ground;
        bool flagged;
    };
    // The same mover counts as flagged ground only while the server runs in this process. With the
    // server running but no ground entity, the result is false as well.
    for (const Case &c : {Case{true, kMover, true}, Case{false, kMover, false}, Case{true, ENTITYNUM_NONE, false}}) {
        EngineEnv_SetBool("sv_running", c.localServer);
        ps.groundEntityNum = c.ground;
        // The flag is worked out again from the player state on each call, so the cases do not
        // depend on one another.
        AimAssist_UpdatePlayerState(0, &ps);
        EXPECT_EQ(AimAssist_GetGlobals(0)->ps.onFlaggedGround, c.flagged) << c.localServer << " " << c.ground;
    }
    // Entities and the server dvar are global. The checks in the loop are EXPECTs, which do not
    // return early, so a failed case still reaches these lines.
    g_entities[kMover].flags = static_cast<int32_t>(savedFlags);
    EngineEnv_SetBool("sv_running", savedRunning);
}

} // namespace
