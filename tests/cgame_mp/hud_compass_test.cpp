// The compass: projection, fitting, the map grid, the heading strip's distances, the coordinate
// readouts and rulers, and the text widgets.
#include <gtest/gtest.h>

#include "ui/ui_menu_def.h"

#include "gfx_d3d/rb_text.h"

#include "cgame/cg_media.h"

#include <cmath>
#include <string>

#include "cgame_mp/cg_compass.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "compass_fixture.h"

namespace {

const rectDef_s kCompassRect = {0.0f, 0.0f, 100.0f, 100.0f, 0, 0};

TEST_F(CompassTest, PartialProjectionCentresTheViewAndPullsFarPositionsToTheEdge)
{
    const CgHudGlobals *hud = CG_GetHudGlobals(0);
    const float centre[2] = {500.0f, 500.0f};
    const float north[2] = {1.0f, 0.0f};
    struct Case {
        float x, y;
        float unclamped[2];
        float clamped[2];
        bool pulled;
    };
    // 2500 units of range span the 100-pixel height: 25 units a pixel, north (+x) up, +y left.
    const Case cases[] = {
        {500.0f, 500.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, false},
        {1000.0f, 500.0f, {0.0f, -20.0f}, {0.0f, -20.0f}, false},
        {500.0f, 1000.0f, {-20.0f, 0.0f}, {-20.0f, 0.0f}, false},
        {5500.0f, 500.0f, {0.0f, -200.0f}, {0.0f, -50.0f}, true},
        {5500.0f, 3000.0f, {-100.0f, -200.0f}, {-25.0f, -50.0f}, true},
    };
    for (const Case &c : cases) {
        const float pos[3] = {c.x, c.y, 0.0f};
        float unclamped[2];
        float clamped[2];
        EXPECT_EQ(c.pulled, CG_WorldPosToCompass(COMPASS_TYPE_PARTIAL, hud, &kCompassRect, north, centre, pos,
                                                 unclamped, clamped))
            << c.x << " " << c.y;
        EXPECT_NEAR(c.unclamped[0], unclamped[0], 1e-3f);
        EXPECT_NEAR(c.unclamped[1], unclamped[1], 1e-3f);
        EXPECT_NEAR(c.clamped[0], clamped[0], 1e-3f);
        EXPECT_NEAR(c.clamped[1], clamped[1], 1e-3f);
    }
    // With north along +y, a position straight along +y lies above the centre.
    const float northY[2] = {0.0f, 1.0f};
    const float ahead[3] = {500.0f, 1000.0f, 0.0f};
    float out[2];
    CG_WorldPosToCompass(COMPASS_TYPE_PARTIAL, hud, &kCompassRect, northY, centre, ahead, out, nullptr);
    EXPECT_LT(out[1], 0.0f);
}

TEST_F(CompassTest, FullMapIsPillarBoxedWithABorderAndAZeroRectangleIsADropError)
{
    const CgHudGlobals *hud = CG_GetHudGlobals(0);
    const rectDef_s parent = {10.0f, 20.0f, 0.0f, 0.0f, 0, 0};
    const rectDef_s wide = {0.0f, 0.0f, 200.0f, 100.0f, 0, 0};
    float x, y, w, h;
    CG_CompassCalcDimensions(COMPASS_TYPE_FULL, hud, &parent, &wide, &x, &y, &w, &h);
    // A square map in a 2:1 rectangle: 100 wide, centred, less the 2-pixel border.
    EXPECT_FLOAT_EQ(62.0f, x);
    EXPECT_FLOAT_EQ(22.0f, y);
    EXPECT_FLOAT_EQ(96.0f, w);
    EXPECT_FLOAT_EQ(96.0f, h);
    const rectDef_s tiny = {0.0f, 0.0f, 4.0f, 4.0f, 0, 0};
    CG_CompassCalcDimensions(COMPASS_TYPE_FULL, hud, &parent, &tiny, &x, &y, &w, &h);
    EXPECT_FLOAT_EQ(2.0f, w) << "the border is at most a quarter of the size";

    const rectDef_s zero = {0.0f, 0.0f, 0.0f, 100.0f, 0, 0};
    for (CompassType type : {COMPASS_TYPE_PARTIAL, COMPASS_TYPE_FULL}) {
        EXPECT_EQ("Compass ownerdraw had width or height of 0", DropError([&] {
                      CG_CompassCalcDimensions(type, hud, &parent, &zero, &x, &y, &w, &h);
                  }));
    }
    // The same from the menus' owner draw of the heading strip.
    EXPECT_EQ("Compass ownerdraw had width or height of 0", DropError([&] {
                  float colour[4] = {1, 1, 1, 1};
                  CG_OwnerDrawText(0, &parent, 0, 0, 0, 0, 0, 0, 0, 0, 145, 0, 0, &m_font, 1.0f, colour, nullptr, 0, 0,
                                   nullptr, "");
              }));
}

TEST_F(CompassTest, GridCellsCountFromTheMapCornerAndOutsideTheMapIsBangAt)
{
    struct Case {
        float x, y;
        const char *cell;
    };
    // 5 x 5 cells of 400 units; rows run south from +x, columns east from +y.
    const Case cases[] = {
        {999.0f, 999.0f, "A1"},  {0.0f, 0.0f, "C3"},    {-999.0f, -999.0f, "E5"},
        {999.0f, -999.0f, "A5"}, {1500.0f, 0.0f, "!@"}, {0.0f, -1e30f, "!@"},
        {NAN, 0.0f, "!@"},
    };
    for (const Case &c : cases) {
        const float pos[3] = {c.x, c.y, 0.0f};
        char text[CG_COMPASS_GRID_TEXT_SIZE];
        CG_CompassGetGridFromPos(0, pos, text);
        EXPECT_STREQ(c.cell, text) << c.x << " " << c.y;
    }
}

TEST_F(CompassTest, ObjectiveDistanceKeepsOneTruncatedDecimalBelowTheDetailDistance)
{
    struct Case {
        float metres;
        const char *text;
    };
    const Case cases[] = {{9.97f, "9.9m"}, {10.4f, "10m"}, {0.05f, "0.0m"}, {123.9f, "123m"}};
    for (const Case &c : cases) {
        char text[64];
        CG_CompassFormatObjectiveDistance(c.metres, text, sizeof(text));
        EXPECT_STREQ(c.text, text) << c.metres;
    }
}

TEST_F(CompassTest, TickertapeScrollsWithTheViewAndPinsObjectivesBehindToAnEnd)
{
    Cg().refdefViewAngles[1] = 90.0f;
    objective_t &objective = Snap().ps.objective[0];
    objective.state = OBJST_ACTIVE;
    objective.entNum = 1023;
    // Straight behind the view, 10 m away.
    objective.origin[0] = 0.0f;
    objective.origin[1] = -10.0f / 0.0254f;
    objective.origin[2] = 1.0f;
    // An entity number from the network past the entities is no entity: its own origin counts.
    Snap().ps.objective[1] = objective;
    Snap().ps.objective[1].entNum = 60000;
    Snap().ps.objective[2].state = OBJST_ACTIVE;
    SetDvar("compassTickertapeStretch", "0.5");
    float colour[4] = {1, 1, 1, 1};
    const rectDef_s rect = {100.0f, 10.0f, 200.0f, 20.0f, 0, 0};
    const rectDef_s parent = {};
    CG_CompassDrawTickertape(0, COMPASS_TYPE_PARTIAL, &parent, &rect, 1.0f, colour, &m_font, nullptr, 0, true);
    const std::vector<RecordedDraw> &draws = Draws().Draws();
    ASSERT_FALSE(draws.empty());
    // The strip: -90 degrees is u = -0.25, half the default stretch on each side.
    EXPECT_NEAR(-0.25f - 0.25f, draws[0].s0, 1e-5f);
    EXPECT_NEAR(-0.25f + 0.25f, draws[0].s1, 1e-5f);
    EXPECT_EQ(2, Draws().CountText("10m")) << "the objective at (0, 0, 0) is skipped";
    // The distance label is placed without snapping to whole pixels.
    Draws().Clear();
    const rectDef_s offPixel = {100.3f, 10.0f, 200.0f, 20.0f, 0, 0};
    CG_CompassDrawTickertape(0, COMPASS_TYPE_PARTIAL, &parent, &offPixel, 1.0f, colour, &m_font, nullptr, 0, true);
    for (const RecordedDraw &draw : Draws().Draws()) {
        if (draw.kind == CL_DRAW_TEXT) {
            EXPECT_NE(std::floor(draw.x + 0.5f), draw.x);
        }
    }
    EXPECT_EQ(2, Draws().CountText("10m"));
    // The distance takes the item's font scale, and stays centred under its icon.
    auto label = [&](float fontScale) {
        Draws().Clear();
        CG_CompassDrawTickertape(0, COMPASS_TYPE_PARTIAL, &parent, &rect, fontScale, colour, &m_font, nullptr, 0, true);
        for (const RecordedDraw &draw : Draws().Draws()) {
            if (draw.kind == CL_DRAW_TEXT)
                return draw;
        }
        return RecordedDraw{};
    };
    const RecordedDraw full = label(1.0f);
    const RecordedDraw half = label(0.5f);
    ASSERT_GT(full.xScale, 0.0f);
    EXPECT_FLOAT_EQ(full.xScale * 0.5f, half.xScale);
    EXPECT_GT(half.x, full.x) << "the narrower text starts further right";

    Draws().Clear();
    SetDvar("compassPartialType", "1");
    CG_CompassDrawTickertape(0, COMPASS_TYPE_PARTIAL, &parent, &rect, 1.0f, colour, &m_font, nullptr, 0, true);
    EXPECT_TRUE(Draws().Draws().empty());
}

TEST_F(CompassTest, CoordinatesDrawInThreeGroups)
{
    struct Case {
        float value;
        const char *groups[3];
    };
    const Case cases[] = {
        {345.5f, {"3 ", "45 ", "5000"}},
        {7.25f, {"0 ", "7 ", "2500"}},
        {-345.5f, {"-3 ", "-45 ", ".5000"}},
    };
    for (const Case &c : cases) {
        char groups[3][40];
        CG_CompassCoordinateGroups(c.value, groups);
        for (int i = 0; i < 3; ++i)
            EXPECT_STREQ(c.groups[i], groups[i]) << c.value << " group " << i;
    }
    // The northing readout draws them rotated, from the view's map position.
    SetDvar("compassCoords", "0 345.5 1");
    float colour[4] = {1, 1, 1, 1};
    const rectDef_s parent = {};
    CG_CompassDrawNorthing(0, COMPASS_TYPE_PARTIAL, &parent, &kCompassRect, &m_font, 1.0f, colour, 0);
    EXPECT_EQ(1, Draws().CountText("3 "));
    EXPECT_EQ(1, Draws().CountText("45 "));
    EXPECT_EQ(1, Draws().CountText("5000"));
}

TEST_F(CompassTest, RulersDrawLabelsOnlyForAUsableStep)
{
    float colour[4] = {1, 1, 1, 1};
    const rectDef_s parent = {};
    struct Case {
        const char *coords;
        bool draws;
    };
    // The step is units x extent / range: zero, or too fine for any screen, draws nothing.
    const Case cases[] = {{"0 0 400", true}, {"0 0 0", false}, {"0 0 0.0001", false}};
    struct Ruler {
        int ownerDraw;
        float w, h;
    };
    // Labels are scaled to the northing ruler's width and the easting ruler's height.
    const Ruler rulers[] = {{162, 10.0f, 100.0f}, {163, 100.0f, 10.0f}};
    for (const Case &c : cases) {
        SetDvar("compassCoords", c.coords);
        for (const Ruler &r : rulers) {
            Draws().Clear();
            CG_OwnerDrawText(0, &parent, 0, 0, r.w, r.h, 0, 0, 0, 0, r.ownerDraw, 0, 0, &m_font, 1.0f, colour,
                             nullptr, 0, 0, nullptr, "");
            EXPECT_EQ(c.draws, !Draws().Draws().empty()) << c.coords << " id " << r.ownerDraw;
        }
    }
    // A cutoff far to the right is jumped over, not stepped to.
    SetDvar("compassCoords", "0 0 400");
    SetDvar("compassECoordCutoff", "1e30");
    Draws().Clear();
    const rectDef_s easting = {0.0f, 0.0f, 100.0f, 10.0f, 0, 0};
    CG_CompassDrawEastingRuler(0, COMPASS_TYPE_PARTIAL, &parent, &easting, &m_font, 1.0f, colour, 0);
    EXPECT_TRUE(Draws().Draws().empty());
}

TEST_F(CompassTest, SwingingTextWaitsForItsEventAndFormZeroAlwaysDraws)
{
    float colour[4] = {1, 1, 1, 1};
    const rectDef_s rect = {10.0f, 10.0f, 100.0f, 20.0f, 0, 0};
    CgCompassTextState *state = CG_GetCompassTextState(0);
    CG_DrawSwingingText(0, 1, &rect, &m_font, 1.0f, colour, 0, nullptr, "swing");
    EXPECT_EQ(0, Draws().CountText("swing"));
    CG_DrawSwingingText(0, 0, &rect, &m_font, 1.0f, colour, 0, nullptr, "swing");
    ASSERT_EQ(1, Draws().CountText("swing"));
    const float restingX = Draws().Draws().back().x;

    state->textEffectEventTime = Cg().time - 100;
    state->swingAngle = 5.0f;
    Draws().Clear();
    CG_DrawSwingingText(0, 1, &rect, &m_font, 1.0f, colour, 0, nullptr, "swing");
    ASSERT_EQ(1, Draws().CountText("swing"));
    EXPECT_NE(0.0f, state->swingAngle);
    EXPECT_NE(restingX, Draws().Draws().back().x) << "the swinging text turns about a point below it";
    // Past the swing's end it settles.
    Cg().time += 3000;
    CG_DrawSwingingText(0, 1, &rect, &m_font, 1.0f, colour, 0, nullptr, "swing");
    EXPECT_EQ(0.0f, state->swingAngle);
    EXPECT_EQ(0.0f, state->swingVelocity);
}

// The typewriter, pop-in and redaction widgets queue their own letter effect from their start time,
// and a glowing swinging text keeps its angle; all of them with the client game's two effect
// materials.
TEST_F(CompassTest, TextWidgetsQueueTheirOwnEffectsWithTheEffectMaterials)
{
    Material letters{};
    Material lettersGlow{};
    const cg_media_t savedMedia = cgMedia;
    cgMedia.textFxMaterial = &letters;
    cgMedia.textFxGlowMaterial = &lettersGlow;
    CgCompassTextState *state = CG_GetCompassTextState(0);
    state->compassTextStartTime = Cg().time - 10;
    state->textEffectEventTime = Cg().time - 100;
    state->swingAngle = 5.0f;
    textDef glowing{};
    glowing.glowColor[3] = 1.0f;
    ItemDef item{};
    item.typeData.text = &glowing;
    const itemDef_s *asItem = reinterpret_cast<const itemDef_s *>(&item);
    float colour[4] = {1, 1, 1, 1};
    const rectDef_s parent = {0.0f, 0.0f, 640.0f, 480.0f, 0, 0};
    struct Case {
        int ownerDraw;
        int effect;
        int birth;
    };
    const Case cases[] = {
        {337, TEXT_RENDERFLAG_FX_TYPEWRITER_CURSOR, state->compassTextStartTime},
        {338, TEXT_RENDERFLAG_FX_TYPEWRITER_POP, state->textEffectEventTime},
        {383, TEXT_RENDERFLAG_FX_REDACT, state->compassTextStartTime},
        {329, 0, 0},
    };
    constexpr int kEffects = TEXT_RENDERFLAG_FX_TYPEWRITER_CURSOR | TEXT_RENDERFLAG_FX_TYPEWRITER_POP |
                             TEXT_RENDERFLAG_FX_REDACT | TEXT_RENDERFLAG_FX_SCRAMBLE | TEXT_RENDERFLAG_FX_FADE;
    for (const Case &c : cases) {
        Draws().Clear();
        CG_OwnerDrawText(0, &parent, 10, 10, 100, 20, 0, 0, 0, 0, c.ownerDraw, 0, 0, &m_font, 1.0f, colour, nullptr,
                         0, 0, asItem, "effect");
        ASSERT_EQ(1, Draws().CountText("effect")) << c.ownerDraw;
        const RecordedDraw &draw = Draws().Draws().back();
        EXPECT_EQ(c.effect, draw.renderFlags & kEffects) << c.ownerDraw;
        EXPECT_EQ(c.birth, draw.fxBirthTime) << c.ownerDraw;
        if (c.ownerDraw == 329) {
            // No effect times: the glow alone, at the swing's angle.
            EXPECT_NE(0, draw.renderFlags & TEXT_RENDERFLAG_GLOW) << "drawn with the glow";
            EXPECT_NE(0.0f, draw.angle) << "the glowing text swings too";
            continue;
        }
        EXPECT_EQ(&letters, draw.fxMaterial) << c.ownerDraw;
        EXPECT_EQ(&lettersGlow, draw.fxMaterialGlow) << c.ownerDraw;
    }
    cgMedia = savedMedia;
}

} // namespace
