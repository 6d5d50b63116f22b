// End to end: the client game's frame runs over snapshots in which an enemy walks north while a
// spy plane sweeps the map; frame by frame the compass records follow the enemy, the sweep pings
// it once when its line passes, and the record projects where the enemy stands on the compass. The
// compass's own owner draws then draw the frame: the heading strip puts the objective carried by
// the enemy at its bearing with its distance, and the map is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "cgame_mp/cg_compass.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "support/ui_draw_recorder.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "qcommon/dvar.h"
#include "gfx_d3d/r_font.h"
#include "universal/com_vector.h"

namespace {

constexpr int kEnemy = 3;
constexpr int kFrameMsec = 50;
constexpr int kFrames = 60;

float EnemyX(int frame)
{
    return 100.0f + 10.0f * static_cast<float>(frame);
}

// A font of 10 x 20 pixel glyphs for the strip's distance texts.
struct StripFont {
    StripFont()
    {
        for (int i = 0; i < 96; ++i) {
            glyphs[i].letter = static_cast<uint16_t>(32 + i);
            glyphs[i].dx = 10;
            glyphs[i].pixelWidth = 10;
            glyphs[i].pixelHeight = 20;
        }
        font.fontName = "fonts/compass_e2e";
        font.pixelHeight = 20;
        font.glyphCount = 96;
        font.glyphs = glyphs;
    }
    Glyph glyphs[96] = {};
    Font font = {};
};

TEST(HudCompassEndToEnd, TheFrameRecordsPingsAndProjectsAMovingEnemyUnderTheSpyPlane)
{
    CgHarness harness;
    harness.SetSampleGameState();
    harness.SetConfigString(1058, "0");
    harness.SetConfigString(1059, "\"compass_map\" 1000 1000 -1000 -1000");
    harness.Init(0);
    CgSnapshotFeed feed;
    // The client receives one snapshot a frame.
    const auto receive = [&feed](int frame) {
        CgFedSnapshot &s = feed.Add(1000 + kFrameMsec * frame);
        s.ps.spyplaneTypeEnabled = 1;
        feed.AddClient(s, 0, 1, 1);
        feed.AddClient(s, kEnemy, 2, 2);
        feed.AddEntity(s, 0, ET_PLAYER);
        entity_state_t &enemy = feed.AddEntity(s, kEnemy, ET_PLAYER, EnemyX(frame));
        enemy.lerp.pos.trBase[1] = 40.0f;
        // The enemy carries an objective: the heading strip follows it.
        s.ps.objective[0].state = OBJST_ACTIVE;
        s.ps.objective[0].entNum = kEnemy;
    };
    // The client marks its client game started once the start-up is done; the HUD draws from then.
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    // The strip shows half the circle, as the HUD menu sets it.
    const std::string savedStretch = Dvar_GetValueString(Dvar_FindByName("compassTickertapeStretch"));
    Dvar_SetFromStringByName("compassTickertapeStretch", "0.5");
    // The HUD is on, as the client game's default has it (a setting an earlier test left is put aside).
    const std::string savedHud = Dvar_GetValueString(Dvar_FindByName("hud_enable"));
    Dvar_SetFromStringByName("hud_enable", "1");
    UiDrawRecorder recorder;
    StripFont strip;
    const rectDef_s stripRect = {100.0f, 10.0f, 200.0f, 20.0f, 0, 0};
    const CgameGlobals *cg = CG_GetLocalClientGlobals(0);
    const CgHudGlobals *hud = CG_GetHudGlobals(0);
    ASSERT_TRUE(cg && hud);
    EXPECT_FLOAT_EQ(2000.0f, hud->compassMapWorldSize[0]);
    int drawn = 0;
    int pings = 0;
    int lastPing = 0;
    float lastSweep = 0.0f;
    float lastIconX = 0.0f;
    for (int frame = 0; frame < kFrames; ++frame) {
        receive(frame);
        if (!CG_DrawActiveFrame(0, 1000 + kFrameMsec * frame, 0, 0, 0, 1))
            continue;
        ++drawn;
        const CompassRadarState *radar = CG_CompassGetRadarState(0);
        if (drawn > 1) {
            EXPECT_GT(radar->radarSweep, lastSweep) << "the sweep advances each frame " << frame;
        }
        lastSweep = radar->radarSweep;
        const CompassActor *actor = CG_CompassGetActor(0, kEnemy);
        const centity_t *cent = CG_GetEntity(0, kEnemy);
        EXPECT_EQ(cg->time, actor->lastUpdate) << frame;
        EXPECT_EQ(cent->pose.origin[0], actor->origin[0]) << frame;
        EXPECT_EQ(40.0f, actor->origin[1]) << frame;
        if (actor->pingTime != lastPing) {
            ++pings;
            lastPing = actor->pingTime;
            EXPECT_EQ(cg->time, actor->pingTime);
        }
        // The record on the partial compass: north (+x) up, the y offset to the left.
        const rectDef_s rect = {0.0f, 0.0f, 100.0f, 100.0f, 0, 0};
        const float pos[3] = {actor->origin[0], actor->origin[1], 0.0f};
        float projected[2];
        CG_WorldPosToCompass(COMPASS_TYPE_PARTIAL, hud, &rect, hud->compassNorth, cg->refdef.vieworg, pos, projected,
                             nullptr);
        const float scale = 100.0f / 2500.0f;
        EXPECT_NEAR(-(40.0f - cg->refdef.vieworg[1]) * scale, projected[0], 1e-3f) << frame;
        EXPECT_NEAR(-(actor->origin[0] - cg->refdef.vieworg[0]) * scale, projected[1], 1e-3f) << frame;

        // The heading strip (owner draw 144) as the menu draws it: the strip, then the
        // objective's icon at the enemy's bearing (half the strip spans 90 degrees to each side
        // of the view's heading) and its distance in metres below.
        recorder.Clear();
        float colour[4] = {1, 1, 1, 1};
        CG_OwnerDrawText(0, nullptr, stripRect.x, stripRect.y, stripRect.w, stripRect.h, 0, 0, 0, 0, 144, 0, 0,
                         &strip.font, 1.0f, colour, nullptr, 0, 0, nullptr, nullptr);
        ASSERT_GE(recorder.Draws().size(), 3u) << frame;
        const float dx = cent->pose.origin[0] - cg->refdef.vieworg[0];
        const float dy = 40.0f - cg->refdef.vieworg[1];
        const float bearing = std::atan2(dy, dx) * 180.0f / 3.14159265f;
        const float heading = cg->refdefViewAngles[1] - hud->compassNorthYaw;
        const float f = (AngleNormalize180(heading - bearing) + 90.0f) / 180.0f;
        float centreX = stripRect.x + f * stripRect.w;
        float centreY = 0.0f;
        float none[2] = {0.0f, 0.0f};
        ScrPlace_ApplyRect(ScrPlace_GetView(0), &centreX, &centreY, &none[0], &none[1], 0, 0);
        const RecordedDraw &icon = recorder.Draws()[1];
        EXPECT_NEAR(centreX, icon.x + icon.w * 0.5f, 0.05f) << frame;
        char metres[32];
        CG_CompassFormatObjectiveDistance(std::sqrt(dx * dx + dy * dy) * 0.0254f, metres, sizeof(metres));
        EXPECT_EQ(1, recorder.CountText(metres)) << frame << " " << metres;
        if (frame > 0) {
            EXPECT_GT(icon.x, lastIconX) << "the enemy walks ahead, so its mark moves to the strip's middle " << frame;
        }
        lastIconX = icon.x;

        // The map (owner draw 331) draws once a frame.
        recorder.Clear();
        CG_OwnerDraw(0, nullptr, 0.0f, 0.0f, 100.0f, 100.0f, 0, 0, 331, 0, colour, nullptr);
        EXPECT_EQ(1u, recorder.Draws().size()) << frame;
    }
    EXPECT_GE(drawn, kFrames - 2);
    // The line, 4 s a sweep, passes the enemy's track once within the three seconds.
    EXPECT_EQ(1, pings);
    // A teammate or the local player is never an enemy record.
    EXPECT_EQ(0, CG_CompassGetActor(0, 0)->pingTime);
    Dvar_SetFromStringByName("compassTickertapeStretch", savedStretch.c_str());
    Dvar_SetFromStringByName("hud_enable", savedHud.c_str());
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    CG_CompassClearIcons();
}

} // namespace
