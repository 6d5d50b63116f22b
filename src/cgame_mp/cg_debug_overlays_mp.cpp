/*
 * Draws the developer text and bars that sit over the game picture, reading the dvars that switch
 * them on at each draw. CG_DrawDebugInfo runs a column down the right edge: its helpers draw at
 * the y they are given and return the height they used, and the sum places the next block. The
 * column's end is kept in s_columnEnd, which CG_DrawHostInfo may replace and CG_DrawLobbyInfo
 * takes and clears, so the lobby lines have to be drawn last in a frame.
 * CG_DrawFullScreenDebugOverlays picks one full-screen listing by priority, or else the smaller
 * overlays. CG_DrawDebugOverlays adds player bars and model bones, and CG_DrawVersion stands alone
 * in the bottom-right corner.
 */
#include "cgame_mp/cg_debug_overlays_mp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EffectsCore/fx_profile.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_events.h"
#include "bgame/bg_player_view.h"
#include "bgame/bg_state.h"
#include "bgame/bg_slidemove.h"
#include "bgame/bg_sprint.h"
#include "cgame/cg_configstrings.h"
#include "cgame/cg_draw_debug.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_weapon_vehicle.h"
#include "cgame_mp/cg_frame_stats_mp.h"
#include "client/cl_cgame.h"
#include "client/cl_debug.h"
#include "client/cl_draw.h"
#include "client/cl_gamestate.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "database/db_stream.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "game/g_bot_debug.h"
#include "game/g_destructible.h"
#include "game/g_destructible_damage.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_script_fog.h"
#include "gfx_d3d/rb_stats.h"
#include "glass/glass_client.h"
#include "live/live_session.h"
#include "nb/nb_net.h"
#include "qcommon/com_buildinfo.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "physics/phys_destructible.h"
#include "physics/phys_world.h"
#include "ragdoll/ragdoll.h"
#include "ragdoll/ragdoll_dvars.h"
#include "sound/snd_bank.h"
#include "sound/snd_banks.h"
#include "sound/snd_debug.h"
#include "sound/snd_voice_params.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "win32/win_identity.h"
#include "xanim/dobj.h"

namespace {

const float kLabelWhite[4] = {1.0f, 1.0f, 1.0f, 0.75f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr int kAlignLabel = 5;
constexpr int kAlignValue = 6;
// Up to this many entities the count is white and its line stays hidden unless a dvar asks for it.
// From 651 the line appears by itself in yellow, and from 726 in red.
constexpr int kEntsQuiet = 650;
constexpr int kEntsYellowTo = 725;
// The room left for a label between the end of a value and the column's anchor x. The brush legend
// works out its frame from the same constant, so the width passed to CG_DrawDebugInfoLine there
// and this one have to stay equal.
constexpr float kLabelWidth = 100.0f;

// The developer font the client game registered at its start-up.
const Font *DebugFont()
{
    // Null until the font is registered. CG_DrawDebugInfoLine accepts that and draws nothing, but
    // code that calls UI_DrawText or measures text directly has to test for it first.
    return cgMedia.smallDevFont;
}

// The scale shrinks as r_fontResolution grows, so the text keeps its proportion to the font's
// resolution: 720 gives 0.7 and 1440 gives 0.35.
float DebugTextScale()
{
    const float resolution = CG_DvarFloat("r_fontResolution", 0.0f);
    // A missing dvar reads as 0 here, and zero, negative or non-finite values take the plain
    // scale, which keeps the division below away from them.
    if (!std::isfinite(resolution) || resolution <= 0.0f)
        return 0.7f;
    return 720.0f / resolution * 0.7f;
}

// The limits are exclusive: 650 is white, 651 and 725 are yellow, 726 is red.
const float *EntityCountColour(int count)
{
    if (count > kEntsYellowTo)
        return kRed;
    return count > kEntsQuiet ? kYellow : kWhite;
}

// Frames per second for a frame time in ms (0 for none).
int RateOf(float ms)
{
    // The time is tested before the division, so zero, negative and non-finite times give 0
    // instead of a meaningless rate. The result is rounded, not cut: 16 ms is 62.5 and shows as
    // 63.
    return ms > 0.0f && std::isfinite(ms) ? static_cast<int>(std::lround(1000.0f / ms)) : 0;
}

// The frame-rate lines of cg_drawFPS: the rate alone at level 1; the extremes and the frame times
// from level 2. Red at 40 frames a second and below, white from 60.
float DrawFrameRate(int localClientNum, const ScreenPlacement *placement, float x, float y, int level)
{
    // Without statistics the block takes no height and the next one moves up into its place.
    const CgFrameStatsWindow *frames = CG_GetFrameStats(0);
    if (!frames)
        return 0.0f;
    const int rate = RateOf(frames->mean);
    // Green and blue rise together over the 20 frames between the two limits, which fades red
    // through pink to white. A rate of 50 gives (50 - 40) * 0.05 = 0.5, and a rate of 0, meaning
    // no usable time, clamps to full red.
    const float g = std::clamp((static_cast<float>(rate) - 40.0f) * 0.05f, 0.0f, 1.0f);
    const float colour[4] = {1.0f, g, g, 1.0f};
    char value[64];
    if (level == 1) {
        std::snprintf(value, sizeof(value), "%i", rate);
        return CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, value, " FPS", colour,
                                    DebugFont());
    }
    // The longest frame time is passed first because it gives the lowest rate. With times between
    // 10 and 25 ms the brackets read 40-100, followed by the rate of the last frame and then that
    // of the mean.
    std::snprintf(value, sizeof(value), "(%i-%i, %i) %i", RateOf(static_cast<float>(frames->max)),
                  RateOf(static_cast<float>(frames->min)), RateOf(static_cast<float>(frames->last)), rate);
    float used = CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, value, " FPS", colour,
                                      DebugFont());
    // Here the shortest time comes first, so the left number of this line belongs to the right
    // number of the rate line above it.
    std::snprintf(value, sizeof(value), "(%i-%i) %1.2f", frames->min, frames->max, frames->mean);
    used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, value, " cg ms/frame", kWhite,
                                 DebugFont());
    return used;
}

// The script time each instance ran since the last sample, in ms: a window of 32 samples per
// instance, taken once per drawn column (the counters are cleared as they are read).
CgFrameStatsWindow s_scriptTime[SCRIPT_INSTANCE_MAX];

// Both instances are sampled from level 2 of cg_drawFPS upwards, the server's in
// DrawServerFrameTime and the client's in CG_DrawDebugInfo. After a spell at a lower level the
// first sample therefore covers the whole time since the last one and can stand out as the
// maximum.
void SampleScriptTime(scriptInstance_t inst)
{
    CgFrameStatsWindow &window = s_scriptTime[inst];
    // The windows are static and start zeroed, so a count of zero marks one that has not been set
    // up. Its size has to be in place before the first sample is added.
    if (!window.count)
        window.count = CG_FRAME_STATS_RING;
    const int ms = g_vmScriptTime[inst];
    // Reading the counter empties it. Sampling an instance twice in one column would put a nearly
    // empty second sample in the window and pull its average down.
    g_vmScriptTime[inst] = 0;
    CG_FrameStatsAdd(&window, ms > 0 ? ms : 0);
}

// "(min-max) average" of an instance's script time; white below the first limit, yellow below
// the second, else red.
float DrawScriptTime(int localClientNum, const ScreenPlacement *placement, float x, float y, scriptInstance_t inst,
                     const char *label, float yellowFrom, float redFrom)
{
    // The new sample goes in before the window is read, so the line includes the time just taken.
    SampleScriptTime(inst);
    const CgFrameStatsWindow &window = s_scriptTime[inst];
    // The colour follows the average, not the extremes, and a value equal to a limit already takes
    // the next colour: with limits of 20 and 25, 19.9 is white, 20.0 yellow and 25.0 red.
    const float *colour = window.mean < yellowFrom ? kWhite : window.mean < redFrom ? kYellow : kRed;
    char value[48];
    std::snprintf(value, sizeof(value), "(%2i-%2i) %1.2f", window.min, window.max, window.mean);
    return CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, value, label, colour, DebugFont());
}

// The server's frame time from the newest snapshot: white up to 39 ms, yellow to 49, red from 50.
float DrawServerFrameTime(int localClientNum, const ScreenPlacement *placement, float x, float y, int level)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    // Without client state the script time line below is left out as well, and the server instance
    // is not sampled in this frame.
    if (!cl)
        return 0.0f;
    const int ms = cl->serverFrameMsec;
    const float *colour = ms >= 50 ? kRed : ms >= 40 ? kYellow : kWhite;
    char value[16];
    std::snprintf(value, sizeof(value), "%i", ms);
    float used = CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, value,
                                      level == 1 ? " server" : " sv ms/frame", colour, DebugFont());
    // The script time belongs under the server's frame time because it is part of that frame's
    // cost. Its limits of 20 and 25 ms are half of those used for the client's scripts.
    if (level >= 2)
        used += DrawScriptTime(localClientNum, placement, x, y + used, SCRIPTINSTANCE_SERVER, " script ms/frame",
                               20.0f, 25.0f);
    return used;
}

// From level 2: the level's free memory and, outside zombies games, the faction memory left (red
// below a quarter of a megabyte), in megabytes.
float DrawFreeMemory(int localClientNum, const ScreenPlacement *placement, float x, float y, int level)
{
    if (level < 2)
        return 0.0f;
    constexpr float kMegabyte = 1024.0f * 1024.0f;
    char value[32];
    std::snprintf(value, sizeof(value), "%3.1f", static_cast<float>(DB_GetFreePhysicalMemory()) / kMegabyte);
    float used = CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, value, " lvl free", kWhite,
                                      DebugFont());
    if (Com_SessionMode_IsZombiesGame())
        return used;
    const float faction = static_cast<float>(DB_GetFreeFactionMemory()) / kMegabyte;
    std::snprintf(value, sizeof(value), "%3.1f", faction);
    // The colour uses the exact figure while the text is rounded to one decimal: 0.24 shows as 0.2
    // in red, 0.26 as 0.3 in white.
    used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, value, " faction free",
                                 faction < 0.25f ? kRed : kWhite, DebugFont());
    return used;
}

// r_cameraInfo: the world's spot lights by shape (the draw method's light types 2, 3 and 4), the
// exposure and the lens's focal length for the field of view, at the left edge.
void DrawCameraInfo(int localClientNum)
{
    if (!CG_DvarBool("r_cameraInfo", false) || !DebugFont())
        return;
    const float scale = DebugTextScale();
    int spots[3] = {};
    for (int i = 0; i < R_GetPrimaryLightCount(); ++i) {
        const GfxLight *light = R_GetWorldPrimaryLight(i);
        // The range test also guards the array: subtracting the first spot type turns three
        // consecutive types into the indices 0 to 2, and lights of other types are not counted.
        // The text below names the three in the same order.
        if (light && light->type >= GFX_LIGHT_TYPE_SPOT && light->type < GFX_LIGHT_TYPE_SPOT + 3)
            ++spots[light->type - GFX_LIGHT_TYPE_SPOT];
    }
    char text[96];
    std::snprintf(text, sizeof(text), "Spotlight - Circle:%.3d Square:%.3d Round:%.3d", spots[0], spots[1], spots[2]);
    UI_DrawText(&g_scrPlaceFull, text, 0x7fffffff, DebugFont(), 0.0f, 378.0f, 0, 0, scale, kWhite, 0,
                localClientNum);
    std::snprintf(text, sizeof(text), "Exposure EV:%.2f", CG_DvarFloat("r_exposureValue", 0.0f));
    UI_DrawText(&g_scrPlaceFull, text, 0x7fffffff, DebugFont(), 0.0f, 390.0f, 0, 0, scale, kWhite, 0,
                localClientNum);
    const float fov = CG_DvarFloat("cg_fov", 65.0f);
    // Half the field of view is turned into radians for the tangent. At 90 degrees the tangent is
    // 1, so the line shows 12.00 mm in the brackets and 12 * 0.61 = 7.32 mm before them. A tangent
    // that is zero, negative or not finite gives 0 instead of a division.
    const float halfTan = std::tan(fov * 0.5f * 3.14159265f / 180.0f);
    const float focal = std::isfinite(halfTan) && halfTan > 0.0f ? 12.0f / halfTan : 0.0f;
    std::snprintf(text, sizeof(text), "Focal Length 35:%.2fmm (135:%.2fmm)", focal * 0.61f, focal);
    UI_DrawText(&g_scrPlaceFull, text, 0x7fffffff, DebugFont(), 0.0f, 402.0f, 0, 0, scale, kWhite, 0,
                localClientNum);
}

// Below the frame rate: with bg_drawProximity the brushes and world partitions the last move
// gathered, the extra camera while one is active, a playing cinematic, then each gump slot that
// holds a gump.
float DrawFrameRateExtras(int localClientNum, const ScreenPlacement *placement, float x, float y)
{
    float used = 0.0f;
    if (CG_DvarBool("bg_drawProximity", false)) {
        int brushes = 0;
        int partitions = 0;
        GjkCollision_GetProximityCounts(&brushes, &partitions);
        char value[32];
        std::snprintf(value, sizeof(value), "%3d/%3d", brushes, partitions);
        used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, value, " brush/part",
                                     kWhite, DebugFont());
    }
    if (const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum)) {
        // A camera requested by script decides the text even if the weapon's camera is active too,
        // so the two cases share one line. The text goes in as the value with an empty label,
        // since a null label would suppress the line.
        const bool multi = cgameGlob->scriptExtraCam.requested != 0;
        if (multi || cgameGlob->extraCamWeaponActive) {
            used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth,
                                         multi ? "Extra Cam Multi" : "Extra Cam", "", kRed,
                                         DebugFont());
        }
    }
    // A playing cinematic: its movie's name.
    char movie[64];
    int movieTimeMs = 0;
    const uint32_t cinematic = R_Cinematic_GetCurrentId();
    // The name buffer is not initialised, so it is drawn only after a call that succeeded. With no
    // current cinematic the id is 0 and the call is not made.
    if (cinematic && R_Cinematic_GetPlaybackInfo(cinematic, movie, sizeof(movie), &movieTimeMs))
        used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, movie, " Bink", kRed,
                                     DebugFont());
    for (unsigned int slot = 0; slot < 4; ++slot) {
        char name[16];
        std::snprintf(name, sizeof(name), "gump_name%u", slot);
        const dvar_t *gump = CG_FindDvar(name);
        const char *value = gump ? Dvar_GetString(gump) : nullptr;
        // A slot that is unregistered or empty is passed over before anything is drawn, so the
        // lines close up. The slot number in the label tells which one is meant.
        if (!value || !value[0])
            continue;
        char label[24];
        std::snprintf(label, sizeof(label), " in gump %u", slot);
        used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, value, label, kWhite,
                                     DebugFont());
    }
    return used;
}

// From level 2: the physics objects and the ragdoll bodies listed now and the most at once.
float DrawPhysicsCounts(int localClientNum, const ScreenPlacement *placement, float x, float y, int level)
{
    if (level < 2)
        return 0.0f;
    char value[32];
    std::snprintf(value, sizeof(value), "%d/%d", Phys_ObjListCount(), Phys_ObjListPeak());
    float used = CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, value, " phys objects", kWhite,
                                      DebugFont());
    std::snprintf(value, sizeof(value), "%d/%d", Ragdoll_CountBodies(), Ragdoll_PeakBodies());
    used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, value, " ragdolls", kWhite,
                                 DebugFont());
    return used;
}

// From level 2, after the client script's time: the renderer's last frame (its counters count
// triangles): the view's triangles, the shadow maps' when there are any, the world geometry's
// (world, static and scene models, brush models) and the effects', and its batches; then the
// texture memory at the picmip in use and at the minimum-spec one (over budget above 48 MiB), and
// the tracked memory a minimum-spec PC would hold.
float DrawRendererFrameStats(int localClientNum, const ScreenPlacement *placement, float x, float y)
{
    // Indices for R_SumPrimStats, which takes a counter, a stage range and a target range, both
    // ends included. The sun and spot shadow stages are neighbours, as are the geometry targets 1
    // to 5, so one range covers each group. Reordering the stages or targets in the renderer means
    // changing these numbers too.
    constexpr int kBatches = 0;
    constexpr int kTriangles = 1;
    constexpr int kSunStage = 1;
    constexpr int kSpotStage = 2;
    constexpr int kLastStage = GFX_PRIM_STATS_STAGE_COUNT - 1;
    constexpr int kLastTarget = GFX_PRIM_STATS_COUNT - 1;
    constexpr int kFirstGeometryTarget = 1;
    constexpr int kLastGeometryTarget = 5;
    constexpr int kEffectsTarget = 6;
    constexpr int kMinSpecTextureBudgetMb = 48;
    constexpr int kMegabyte = 1024 * 1024;
    // The shadow stages lie inside the full stage range, so this sum is a part of the one below
    // and the unsigned subtraction gives the rest: 900000 in total with 250000 in shadows leaves
    // 650000 for the view.
    const uint32_t shadow = R_SumPrimStats(kTriangles, kSunStage, kSpotStage, 0, kLastTarget);
    const uint32_t all = R_SumPrimStats(kTriangles, 0, kLastStage, 0, kLastTarget);
    char value[48];
    float used = 0.0f;
    // Prints whatever is in value at the moment of the call and moves the running height on, both
    // captured by reference. The buffer has to be filled before each use.
    const auto line = [&](const char *label, const float *colour) {
        used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, value, label, colour,
                                     DebugFont());
    };
    std::snprintf(value, sizeof(value), "%u", all - shadow);
    line(" view tris", kWhite);
    if (shadow) {
        std::snprintf(value, sizeof(value), "%u", shadow);
        line(" shadow tris", kWhite);
    }
    // This sum runs over the shadow stages as well, so it can be higher than the view's triangles
    // shown above. The effects line below counts the same way.
    std::snprintf(value, sizeof(value), "%u",
                  R_SumPrimStats(kTriangles, 0, kLastStage, kFirstGeometryTarget, kLastGeometryTarget));
    line(" raw geo tris", kWhite);
    std::snprintf(value, sizeof(value), "%u", R_SumPrimStats(kTriangles, 0, kLastStage, kEffectsTarget, kEffectsTarget));
    line(" raw fx tris", kWhite);
    std::snprintf(value, sizeof(value), "%u", R_SumPrimStats(kBatches, 0, kLastStage, 0, kLastTarget));
    line(" prim", kWhite);
    std::snprintf(value, sizeof(value), "%d", imageGlobals.totalCardMemory[PICMIP_PLATFORM_USED] / kMegabyte);
    line(" tex", kWhite);
    // The division drops the fraction before the comparison, so 48.4 MiB counts as 48 and stays
    // within the budget. The line turns red once a full 49 is reached.
    const int minSpecTexture = imageGlobals.totalCardMemory[PICMIP_PLATFORM_MINSPEC] / kMegabyte;
    if (minSpecTexture > kMinSpecTextureBudgetMb) {
        std::snprintf(value, sizeof(value), "(!budget is %g!) %d", static_cast<double>(kMinSpecTextureBudgetMb),
                      minSpecTexture);
        line(" min pc tex", kRed);
    } else {
        std::snprintf(value, sizeof(value), "%d", minSpecTexture);
        line(" min pc tex", kWhite);
    }
    TrackTotals totals{};
    track_GetInfo(&totals);
    std::snprintf(value, sizeof(value), "%d", totals.minPcTotal / kMegabyte);
    line(" min pc mem", kWhite);
    return used;
}

// The lobby's host name, or null while none is set.
const char *PartyHostName()
{
    const dvar_t *hostName = CG_FindDvar("party_hostname");
    const char *text = hostName ? Dvar_GetString(hostName) : nullptr;
    return text && text[0] ? text : nullptr;
}

int ActiveSessionHostNum()
{
    return Session_HostNum(Party_GetActiveSession());
}

// In the frame-rate block: the host name labelled with the session's host slot, then the session
// text.
float DrawFrameRateHost(int localClientNum, const ScreenPlacement *placement, float x, float y)
{
    const char *hostName = PartyHostName();
    if (!hostName)
        return 0.0f;
    char label[32];
    std::snprintf(label, sizeof(label), " host<%d>", ActiveSessionHostNum());
    float used = CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, hostName, label, kWhite,
                                      DebugFont());
    // Null means there is nothing to report and the line is left out. An empty string is a
    // different answer: it still draws the line, with the label alone.
    if (const char *session = CG_GetSessionDebugText())
        used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, session, " session",
                                     kWhite, DebugFont());
    return used;
}

// g_bDebugRenderEntityBrushes: the legend of the brush colours in a frame.
float DrawEntityBrushLegend(int localClientNum, const ScreenPlacement *placement, float x, float y)
{
    if (!CG_DvarBool("g_bDebugRenderEntityBrushes", false) || !DebugFont())
        return 0.0f;
    static const float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static const float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    struct Row {
        const char *text;
        const float *colour;
    } const rows[] = {{"** ENTITY BRUSHES *", kWhite}, {"server ents", kBlue},   {"server trigs", kRed},
                      {"dyn ents", kGreen},            {"cl only ents", kYellow}, {"client trigs", kWhite}};
    const float scale = DebugTextScale();
    float used = 0.0f;
    int widest = 0;
    for (const Row &row : rows) {
        // Measured with the same font and scale the rows are drawn with. The frame's left edge
        // comes from this width, so a different scale here would let the longest row run through
        // it.
        widest = std::max(widest, UI_TextWidth(localClientNum, row.text, 0, DebugFont(), scale));
        used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, row.text, "", row.colour,
                                     DebugFont());
    }
    // The frame: a line around the right-aligned texts (each line advances 0.8 of a text height, so
    // the last one reaches 0.2 of a height further down).
    const float textHeight = static_cast<float>(UI_TextHeight(DebugFont(), scale));
    // The values end at x - kLabelWidth, and the frame keeps 2 units clear on both sides of them.
    // For a widest text of 120 the edges lie at x - 222 and x - 98. This holds while
    // cg_drawFPSLabels is on, since without labels the values end at x.
    const float right = x - kLabelWidth + 2.0f;
    const float left = x - kLabelWidth - static_cast<float>(widest) - 2.0f;
    const float bottom = y + used + textHeight * 0.2f + 2.0f;
    CL_DrawStretchPic(placement, left, y, right - left, 1.0f, 0, 0, 0.0f, 0.0f, 1.0f, 1.0f, kWhite,
                      cgMedia.whiteMaterial);
    CL_DrawStretchPic(placement, left, bottom, right - left, 1.0f, 0, 0, 0.0f, 0.0f, 1.0f, 1.0f, kWhite,
                      cgMedia.whiteMaterial);
    CL_DrawStretchPic(placement, left, y, 1.0f, bottom - y, 0, 0, 0.0f, 0.0f, 1.0f, 1.0f, kWhite,
                      cgMedia.whiteMaterial);
    // One unit taller than the left edge: the bottom line stops where this one begins, and the
    // extra unit fills the corner between them.
    CL_DrawStretchPic(placement, right, y, 1.0f, bottom - y + 1.0f, 0, 0, 0.0f, 0.0f, 1.0f, 1.0f, kWhite,
                      cgMedia.whiteMaterial);
    // Returns the height down to 2 units below the frame, not the height of the rows, so the block
    // that follows in the column does not touch the frame.
    return bottom + 2.0f - y;
}

// cg_drawAnimAttachTags: the tags the players' attach drawing marks, each in its sphere's colour,
// and the eye.
float DrawAnimAttachTagList(int localClientNum, const ScreenPlacement *placement, float x, float y)
{
    if (!CG_DvarBool("cg_drawAnimAttachTags", false))
        return 0.0f;
    float used = 0.0f;
    for (const CgAnimAttachTag &tag : kAnimAttachTags)
        used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, tag.name, "", tag.color,
                                     DebugFont());
    used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, "eye", "",
                                 CG_ANIM_ATTACH_EYE_COLOR, DebugFont());
    return used;
}

// The top of the debug column: the right edge of the full-screen placement and the corner offset.
void DebugColumnOrigin(const ScreenPlacement *placement, float *x, float *y)
{
    *x = 0.0f;
    *y = 0.0f;
    // The offset is added to the right edge, so a negative x moves the column inwards: with the
    // edge at 640 and an offset of -20 the anchor is 620. The y is used as it is. Without the dvar
    // the column starts in the corner itself.
    if (const dvar_t *corner = CG_FindDvar("cg_debugInfoCornerOffset")) {
        *x = corner->current.vector[0];
        *y = corner->current.vector[1];
    }
    // One bad component resets both, because a non-finite start would carry through each addition
    // to y and lose the whole column.
    if (!std::isfinite(*x) || !std::isfinite(*y))
        *x = *y = 0.0f;
    *x += placement->userVirtualMax[0];
}

// Where the column drawn before the lobby lines this frame ended (negative: nothing drawn).
float s_columnEnd = -1.0f;

// debug_show_viewpos: the view origin, then the yaw before the pitch, then the horizontal field of
// view, all rounded to whole numbers. This is also the one block CG_DrawDebugInfo keeps while the
// stats monitor is on.
float DrawViewPosition(int localClientNum, const ScreenPlacement *placement, float x, float y)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !CG_DvarInt("debug_show_viewpos", 0))
        return 0.0f;
    char value[128];
    std::snprintf(value, sizeof(value), "(%.0f %.0f %.0f) (%.0f %.0f) fov %.0f\n", cgameGlob->refdef.vieworg[0],
                  cgameGlob->refdef.vieworg[1], cgameGlob->refdef.vieworg[2], cgameGlob->refdefViewAngles[1],
                  cgameGlob->refdefViewAngles[0], cgameGlob->refdef.fov_x);
    return CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, value, "", kWhite, DebugFont());
}

// cg_drawSnapshot: the shown snapshot's server time, the newest snapshot's number and the newest
// user command's.
float DrawSnapshotBlock(int localClientNum, const ScreenPlacement *placement, float x, float y)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !CG_DvarBool("cg_drawSnapshot", false))
        return 0.0f;
    char value[32];
    float used = CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, "-Snapshot-", "", kWhite,
                                      DebugFont());
    // Before a snapshot is being shown the time reads 0, so the block keeps its height and the
    // lines below do not jump.
    std::snprintf(value, sizeof(value), "%i", cgameGlob->snap ? cgameGlob->snap->serverTime : 0);
    used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, value, " server time", kWhite,
                                 DebugFont());
    std::snprintf(value, sizeof(value), "%i", cgameGlob->latestSnapshotNum);
    used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, value, " snap num", kWhite,
                                 DebugFont());
    std::snprintf(value, sizeof(value), "%i", CL_GetCurrentCmdNumber(localClientNum));
    used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, value, " cmd", kWhite,
                                 DebugFont());
    return used;
}

// r_showCullDistDebug: the cull distance the level's scripts set (config string 7; 0 for none).
float DrawCullDistText(int localClientNum, const ScreenPlacement *placement, float x, float y)
{
    if (!CG_DvarBool("r_showCullDistDebug", false))
        return 0.0f;
    char value[48];
    std::snprintf(value, sizeof(value), "culldist %0.1f", R_GetServerRenderFloat());
    return CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, value, "", kWhite, DebugFont());
}

// r_showShadowMapDebugText: the sun shadow's sample size near the camera.
float DrawShadowMapText(int localClientNum, const ScreenPlacement *placement, float x, float y)
{
    if (!CG_DvarBool("r_showShadowMapDebugText", false))
        return 0.0f;
    char value[48];
    std::snprintf(value, sizeof(value), "sm_sunSampleSizeNear %0.2f", CG_DvarFloat("sm_sunSampleSizeNear", 0.25f));
    return CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, value, "", kWhite, DebugFont());
}

// r_drawInfo: the renderer's primitive counts of the frame. "Stages" and "Types" give a row per
// stage or draw target with its batches and triangles and a total row; "Tris" and "Prims" a matrix
// of stages by targets of triangles or batches with the row and column totals. Left-aligned from
// the left edge, rows 12 apart from y.
void DrawPrimStatsTable(int localClientNum, float y)
{
    const int mode = CG_DvarInt("r_drawInfo", 0);
    // Modes 1 and 2 are the lists by stage and by target, 3 and 4 the matrices of triangles and
    // batches. Other values draw nothing.
    if (mode <= 0 || mode > 4 || !DebugFont())
        return;
    constexpr int kBatches = 0;
    constexpr int kTriangles = 1;
    constexpr int kLastStage = GFX_PRIM_STATS_STAGE_COUNT - 1;
    constexpr int kLastTarget = GFX_PRIM_STATS_COUNT - 1;
    const float scale = DebugTextScale();
    char text[48];
    // Takes y by reference, so a cell lands in whatever row the loops below have reached. Only x
    // is passed, and a row ends when y is moved on.
    auto put = [&](float x, const char *line) {
        UI_DrawText(&g_scrPlaceFull, line, 0x7fffffff, DebugFont(), x, y, 0, 0, scale, kWhite, 0,
                    localClientNum);
    };
    if (mode <= 2) {
        const bool byStage = mode == 1;
        const int rows = byStage ? GFX_PRIM_STATS_STAGE_COUNT : GFX_PRIM_STATS_COUNT;
        // Runs one step past the last entry. That extra step is the total row, which leaves both
        // ranges at their full width, while a normal row narrows one of them to itself: row 2 by
        // stage sums stage 2 to 2 over the whole target range.
        for (int row = 0; row <= rows; ++row) {
            const bool total = row == rows;
            int firstStage = 0, lastStage = kLastStage, firstTarget = 0, lastTarget = kLastTarget;
            if (!total && byStage)
                firstStage = lastStage = row;
            else if (!total)
                firstTarget = lastTarget = row;
            put(0.0f, total ? "total" : byStage ? R_PrimStatsStageName(row) : R_PrimStatsTargetName(row));
            std::snprintf(text, sizeof(text), "Prims:%d",
                          static_cast<int>(R_SumPrimStats(kBatches, firstStage, lastStage, firstTarget, lastTarget)));
            put(260.0f, text);
            std::snprintf(text, sizeof(text), "Tris:%d",
                          static_cast<int>(R_SumPrimStats(kTriangles, firstStage, lastStage, firstTarget, lastTarget)));
            put(360.0f, text);
            y += 12.0f;
        }
        return;
    }
    const int counter = mode == 3 ? kTriangles : kBatches;
    for (int target = 0; target <= GFX_PRIM_STATS_COUNT; ++target) {
        // Names are cut to 7 characters to fit the columns, which stand 50 units apart. The first
        // column is at 100 to leave room for the stage names, so target 3 stands at 250 and the
        // total follows the last target.
        std::snprintf(text, sizeof(text), "%.7s",
                      target == GFX_PRIM_STATS_COUNT ? "total" : R_PrimStatsTargetName(target));
        put(100.0f + 50.0f * static_cast<float>(target), text);
    }
    y += 12.0f;
    for (int stage = 0; stage <= GFX_PRIM_STATS_STAGE_COUNT; ++stage) {
        const bool totalRow = stage == GFX_PRIM_STATS_STAGE_COUNT;
        const int firstStage = totalRow ? 0 : stage;
        const int lastStage = totalRow ? kLastStage : stage;
        std::snprintf(text, sizeof(text), "%.7s", totalRow ? "total" : R_PrimStatsStageName(stage));
        put(0.0f, text);
        for (int target = 0; target <= GFX_PRIM_STATS_COUNT; ++target) {
            const bool totalColumn = target == GFX_PRIM_STATS_COUNT;
            // The totals are summed afresh by widening a range, not added up from the cells. In
            // the last row and column both ranges are full, so the bottom-right cell is the sum of
            // the whole table.
            const uint32_t count = R_SumPrimStats(counter, firstStage, lastStage, totalColumn ? 0 : target,
                                                  totalColumn ? kLastTarget : target);
            std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(count));
            put(100.0f + 50.0f * static_cast<float>(target), text);
        }
        y += 12.0f;
    }
}

// Level 2 of g_listEntityCounts: the most client-only entities seen in use at once, then those in
// use by kind: effects (types 8 and 9), script movers (6), lights (10), else by their loop sound,
// destructible and trigger marks, the rest as misc.
float DrawClientEntityCounts(int localClientNum, const ScreenPlacement *placement, float x, float y)
{
    // Static, so the mark is shared by the local clients and lasts until the program ends. It
    // rises only while this list is being drawn, and peaks reached while it was off are not in it.
    static int s_clientEntsHigh;
    if (!CG_GetLocalClientGlobals(localClientNum))
        return 0.0f;
    int fakeEnts[CG_MAX_FAKE_ENTITIES];
    const int inUse = CG_GetFakeEntsInUse(localClientNum, fakeEnts);
    s_clientEntsHigh = std::max(s_clientEntsHigh, inUse);
    // The last name is not a kind but the number of them and sizes the array below, so new kinds
    // go before it.
    enum { FX, SOUND, SCRIPT_MOVERS, LIGHTS, DEST, TRIGGERS, MISC, KINDS };
    int counts[KINDS] = {};
    for (int i = 0; i < inUse; ++i) {
        const centity_t *cent = CG_GetFakeEntity(localClientNum, fakeEnts[i]);
        if (!cent)
            continue;
        const int type = cent->nextState.eType;
        // The first match decides, so an entity is counted once: an effect with a loop sound is an
        // effect, and a destructible with a loop sound counts as sound. The order of the tests is
        // therefore part of what the numbers mean.
        if (type == 8 || type == 9)
            ++counts[FX];
        else if (type == 6)
            ++counts[SCRIPT_MOVERS];
        else if (type == 10)
            ++counts[LIGHTS];
        else if (cent->loopSound)
            ++counts[SOUND];
        else if (cent->destructible)
            ++counts[DEST];
        else if (cent->flags & CENT_FLAG_CLIENT_TRIGGER)
            ++counts[TRIGGERS];
        else
            ++counts[MISC];
    }
    struct Line {
        const char *label;
        int value;
    } const lines[] = {{" CEnt Count High", s_clientEntsHigh}, {" CEnt fx", counts[FX]},
                       {" CEnt sound", counts[SOUND]},        {" CEnt scriptmovers", counts[SCRIPT_MOVERS]},
                       {" CEnt lights", counts[LIGHTS]},      {" CEnt dest", counts[DEST]},
                       {" CEnt triggers", counts[TRIGGERS]},  {" CEnt misc", counts[MISC]}};
    float used = 0.0f;
    for (const Line &line : lines) {
        char value[16];
        std::snprintf(value, sizeof(value), "%d", line.value);
        used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, value, line.label, kWhite,
                                     DebugFont());
    }
    return used;
}

// g_listEntityCounts 7: the entities of the newest snapshot by type, a line per type that has any.
float DrawEntityTypeCounts(int localClientNum, const ScreenPlacement *placement, float x, float y)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return 0.0f;
    const snapshot_t &snap = *cgameGlob->nextSnap;
    int counts[ET_EVENTS] = {};
    // The number comes with the snapshot, so it is limited to what its array can hold before it is
    // used as a loop bound.
    const int limit = std::clamp(snap.numEntities, 0, static_cast<int>(std::size(snap.entities)));
    for (int i = 0; i < limit; ++i) {
        // Event entities carry their event in the type; they count under no type name.
        const int type = snap.entities[i].eType;
        if (type >= 0 && type < ET_EVENTS)
            ++counts[type];
    }
    float used = 0.0f;
    for (int type = 0; type < ET_EVENTS; ++type) {
        if (!counts[type])
            continue;
        char value[64];
        std::snprintf(value, sizeof(value), "%s: %d\n", BG_GetEntityTypeName(type), counts[type]);
        used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, value, "", kWhite,
                                     DebugFont());
    }
    return used;
}

} // namespace

// Draws one line of a debug column and returns how far to move down for the next. The value ends
// labelWidth left of x and the label is placed at x. With cg_drawFPSLabels off the label is
// dropped and the value moves over to x. A null font, value or label draws nothing and returns 0,
// so callers without a label pass an empty string.
float CG_DrawDebugInfoLine(int localClientNum, const ScreenPlacement *placement, float x, float y, float labelWidth,
                           const char *value, const char *label, const float *colour, const Font *font)
{
    // Before the UI has loaded its fonts there is nothing to draw with.
    if (!font || !value || !label)
        return 0.0f;
    const float scale = DebugTextScale();
    const float valueHeight = static_cast<float>(UI_TextHeight(font, scale));
    if (!CG_DvarBool("cg_drawFPSLabels", true)) {
        UI_DrawText(placement, value, 0x7fffffff, font, x, y + valueHeight, kAlignValue, 1, scale, colour, 0,
                    localClientNum);
        // Lines advance by 0.8 of the text height, which packs them closer than the font's own
        // height: a height of 20 moves the column by 16. Both paths return the same, so switching
        // the labels does not shift the lines.
        return valueHeight * 0.8f;
    }
    UI_DrawText(placement, value, 0x7fffffff, font, x - labelWidth, y + valueHeight, kAlignValue, 1, scale, colour, 0,
                localClientNum);
    UI_DrawText(placement, label, 0x7fffffff, font, x, y + valueHeight, kAlignLabel, 1, scale, kLabelWhite, 0,
                localClientNum);
    return valueHeight * 0.8f;
}

// Draws the server's entity count and, with g_listEntityCounts, its peak, an optional breakdown
// and the size of the snapshot. It is called for each column even when no list was asked for,
// because a count above kEntsQuiet is shown as a warning by itself.
float CG_DrawDebugEntityCount(int localClientNum, const ScreenPlacement *placement, float x, float y, int count)
{
    const dvar_t *highWater = CG_FindDvar("g_maxEntsInSnapshot");
    // Recorded before the test that may leave early, so the peak keeps rising while nothing is
    // being drawn.
    if (highWater && count > highWater->current.integer)
        Dvar_SetInt(highWater, count);
    const bool asked = CG_DvarInt("g_listEntityCounts", 0) != 0 || CG_DvarInt("cg_drawFPS", 0) != 0;
    if (!asked && count <= kEntsQuiet)
        return 0.0f;
    char value[48];
    std::snprintf(value, sizeof(value), "%s: %d\n", "", count);
    float used = CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, value, " Ent Count",
                                      EntityCountColour(count), DebugFont());
    if (!CG_DvarInt("g_listEntityCounts", 0))
        return used;
    // The high-water mark and the server's count of the last snapshot.
    const int high = highWater ? highWater->current.integer : count;
    std::snprintf(value, sizeof(value), "%s: %d\n", "", high);
    used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, value, " Ent Count High",
                                 EntityCountColour(high), DebugFont());
    // Two values of the dvar add a breakdown, 2 for the client's own entities and 7 for the
    // snapshot's types. Other non-zero values go straight from the peak to the snapshot line.
    if (CG_DvarInt("g_listEntityCounts", 0) == 2)
        used += DrawClientEntityCounts(localClientNum, placement, x, y + used);
    else if (CG_DvarInt("g_listEntityCounts", 0) == 7)
        used += DrawEntityTypeCounts(localClientNum, placement, x, y + used);
    std::snprintf(value, sizeof(value), "ents in snapshot: %d\n", CG_DvarInt("g_entsInSnapshot", 0));
    used += CG_DrawDebugInfoLine(localClientNum, placement, x, y + used, kLabelWidth, value, "", kWhite,
                                 DebugFont());
    return used;
}

// Takes the slots handed out so far and subtracts the length of the free list, since a freed slot
// stays within num_entities. With 300 slots and 40 on the list, 260 are in use.
int CG_CountServerEntitiesInUse()
{
    int count = level.num_entities;
    int walked = 0;
    // Bounded by the handed-out slots so a damaged list cannot loop.
    for (const game_entity_t *ent = level.firstFreeEnt; ent && walked < level.num_entities; ent = ent->nextFree)
        ++walked;
    count -= walked;
    return count < 0 ? 0 : count;
}

// Draws the main debug column from the top. The running y is handed to a block and raised by what
// it returns, so a block that is switched off returns 0 and leaves no gap, and the order of the
// calls is the order on the screen.
void CG_DrawDebugInfo(int localClientNum)
{
    const ScreenPlacement *placement = &g_scrPlaceFull;
    float x;
    float y;
    DebugColumnOrigin(placement, &x, &y);
    // The stats monitor leaves only the view position.
    if (CG_DvarBool("com_statmon", false)) {
        // The end is recorded here too, so the lobby lines of this frame go under the view
        // position and not over it.
        s_columnEnd = y + DrawViewPosition(localClientNum, placement, x, y);
        return;
    }
    const int fps = CG_DvarInt("cg_drawFPS", 0);
    if (fps > 0) {
        DrawCameraInfo(localClientNum);
        y += DrawFrameRate(localClientNum, placement, x, y, fps);
        y += DrawServerFrameTime(localClientNum, placement, x, y, fps);
        y += DrawFreeMemory(localClientNum, placement, x, y, fps);
        y += DrawFrameRateExtras(localClientNum, placement, x, y);
        y += DrawPhysicsCounts(localClientNum, placement, x, y, fps);
        y += DrawFrameRateHost(localClientNum, placement, x, y);
        if (fps >= 2) {
            // The client's scripts are sampled inside this call, so it has to stay single per
            // column. The limits are twice the server's, 40 and 50 ms.
            y += DrawScriptTime(localClientNum, placement, x, y, SCRIPTINSTANCE_CLIENT, " cscript ms/frame", 40.0f,
                                50.0f);
            y += DrawRendererFrameStats(localClientNum, placement, x, y);
        }
        y += DrawEntityBrushLegend(localClientNum, placement, x, y);
    }
    y += DrawAnimAttachTagList(localClientNum, placement, x, y);
    y += DrawSnapshotBlock(localClientNum, placement, x, y);
    y += CG_DrawDebugEntityCount(localClientNum, placement, x, y, CG_CountServerEntitiesInUse());
    y += DrawViewPosition(localClientNum, placement, x, y);
    y += DrawCullDistText(localClientNum, placement, x, y);
    y += DrawShadowMapText(localClientNum, placement, x, y);
    // Stored before the table is drawn. The table stands at the left edge and returns no height,
    // so it does not push the lobby lines down.
    s_columnEnd = y;
    DrawPrimStatsTable(localClientNum, y);
}

// Has three answers that callers treat differently. Null means nothing to show: no server is
// running and neither the lobby nor the party is hosted here, or the game is a private online one.
// An empty string stands for system link and offline games. Otherwise the text carries the state
// number of the network start, such as " nb(3)".
const char *CG_GetSessionDebugText()
{
    const bool hosting = (Party_IsActive(&g_lobbyData) && Party_AreWeHost(&g_lobbyData)) ||
                         (Party_IsActive(&g_partyData) && Party_AreWeHost(&g_partyData));
    if (!CG_DvarBool("sv_running", false) && !hosting)
        return nullptr;
    // Comes before the private game test, so system link and offline games get the empty string
    // whatever that test would say.
    if (Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK) || !Com_SessionMode_IsOnlineGame())
        return "";
    if (Com_SessionMode_IsPrivateOnlineGame())
        return nullptr;
    // The buffer is shared, so the returned text holds until the next call. Callers draw or copy
    // it at once.
    static char s_text[32];
    std::snprintf(s_text, sizeof(s_text), " nb(%i)", static_cast<int>(nbGetNetStartState()));
    return s_text;
}

// Draws the lobby's host name with its host slot, environment and session text, and a further line
// during a host migration. It starts at the top of the column and does not read s_columnEnd. It
// draws nothing while paths are being connected or cg_drawFPS is 0.
void CG_DrawHostInfo(int localClientNum)
{
    if (G_IsConnectingPaths() || CG_DvarInt("cg_drawFPS", 0) == 0)
        return;
    const ScreenPlacement *placement = &g_scrPlaceFull;
    float x;
    float y;
    DebugColumnOrigin(placement, &x, &y);
    const float top = y;
    if (const char *hostName = PartyHostName()) {
        const char *environment = Sys_GetIdentityParam(IDENTITY_PARAM_ENV);
        const char *session = CG_GetSessionDebugText();
        char label[96];
        // The session text may be null, which must not reach a %s, so that case has its own
        // format. An empty text goes through the first format and simply adds nothing.
        if (session)
            std::snprintf(label, sizeof(label), " host<%d> %s%s", ActiveSessionHostNum(), environment, session);
        else
            std::snprintf(label, sizeof(label), " host<%d> %s", ActiveSessionHostNum(), environment);
        y += CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, hostName, label, kWhite,
                                  DebugFont());
    }
    // While the client follows its party to a new host.
    if (CL_GetLocalClientMigrationState(localClientNum) != 0)
        y += CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, "", " host extra hack", kWhite,
                                  DebugFont());
    // The stored end is replaced only if a line was drawn. Otherwise the end left by
    // CG_DrawDebugInfo stays valid for the lobby lines.
    if (y > top)
        s_columnEnd = y;
}

// Adds a red line with the build's changelist for the lobby and for the party while they are
// active. It continues at the end the earlier blocks stored, so it has to run after them in the
// frame. With nothing stored it begins at the top of the column.
void CG_DrawLobbyInfo(int localClientNum)
{
    const ScreenPlacement *placement = &g_scrPlaceFull;
    float x;
    float y;
    DebugColumnOrigin(placement, &x, &y);
    // Under whatever the column held this frame.
    if (s_columnEnd >= 0.0f)
        y = s_columnEnd;
    // Cleared as soon as it is read and before the early return below. Otherwise a frame that
    // draws no column would still place its lobby lines under the end of an older one.
    s_columnEnd = -1.0f;
    if (G_IsConnectingPaths())
        return;
    struct Lobby {
        const PartyData *party;
        const char *label;
    } const lobbies[] = {{&g_lobbyData, " LOBBY"}, {&g_partyData, " PARTY"}};
    for (const Lobby &lobby : lobbies) {
        if (!Party_IsActive(lobby.party))
            continue;
        char value[32];
        std::snprintf(value, sizeof(value), "c: %i", Com_GetChangelist());
        y += CG_DrawDebugInfoLine(localClientNum, placement, x, y, kLabelWidth, value, lobby.label, kRed,
                                  DebugFont());
    }
}

namespace {

struct ProfileLines {
    int localClientNum;
    const Font *font;
    // Where the next line goes. It is the only part that changes while the profile is printed:
    // starting from 9, the lines land at 9, 18, 27 and so on.
    float y;
};

// One line of the effects profiler, 9 units under the one before.
void DrawProfileLine(const char *text, void *data)
{
    // The profiler hands back the pointer it was given, so the data passed along with this
    // callback must be a ProfileLines that lives until the printing is done.
    auto *lines = static_cast<ProfileLines *>(data);
    constexpr float kScale = 0.54f;
    UI_DrawText(&g_scrPlaceFull, text, 0x7fffffff, lines->font, 2.0f, lines->y, 0, 0, kScale, kWhite, 0,
                lines->localClientNum);
    lines->y += 9.0f;
}

// One missing dvar is enough for false. CG_DrawFullScreenDebugOverlays asks this first and does
// not call the profiler until the whole set exists.
bool EffectsProfileDvarsRegistered()
{
    for (const char *name : {"fx_mark_profile", "fx_profile", "fx_priority_debug", "fx_occlusion_query_profile"}) {
        if (!CG_FindDvar(name))
            return false;
    }
    return true;
}

// The script usage block: one instance's variable counts, or the string usage, a line at a time
// at x 480, 15 units a line.
struct UsageLines {
    int localClientNum;
    const Font *font;
    // Counted in rows, not in screen units, and fractional so that a gap can be part of a row. It
    // starts at 5, which is 5 * 15 = 75 down the screen.
    float line;
};

void DrawUsageLine(UsageLines *lines, const char *text, const float *colour)
{
    UI_DrawText(&g_scrPlaceFull, text, 0x7fffffff, lines->font, 480.0f, lines->line * 15.0f, 0, 0, DebugTextScale(),
                colour, 0, lines->localClientNum);
    lines->line += 1.0f;
}

// Parent (object) variables near the instance's limit are yellow, at it red; child variables
// the same for both instances.
const float *ParentVarColour(scriptInstance_t inst, int count)
{
    // The server's limits are higher than the client's: yellow from 22119 and red from 23348,
    // against 14746 and 15565. The result must be one of the shared colour arrays, because
    // DrawScriptUsage compares the pointer with kWhite to learn whether the count is normal.
    const bool server = inst == SCRIPTINSTANCE_SERVER;
    if (count > (server ? 23347 : 15564))
        return kRed;
    return count > (server ? 22118 : 14745) ? kYellow : kWhite;
}

const float *ChildVarColour(int count)
{
    // Red includes its limit while yellow does not: 58982 is white, 58983 yellow and 62260 red. As
    // above, the caller relies on getting kWhite itself for a normal count.
    if (count >= 62260)
        return kRed;
    return count > 58982 ? kYellow : kWhite;
}

// Each script instance whose counts are near their limits, or every one while cg_drawScriptUsage
// asks for them, then (when asked) the string usage.
void DrawScriptUsage(int localClientNum, const Font *font)
{
    const bool asked = CG_DvarBool("cg_drawScriptUsage", false);
    // One cursor serves both instances, so the client's block follows the server's, or takes its
    // place when the server's is skipped.
    UsageLines lines{localClientNum, font, 5.0f};
    char text[64];
    for (const scriptInstance_t inst : {SCRIPTINSTANCE_SERVER, SCRIPTINSTANCE_CLIENT}) {
        const scrVarPub_t &pub = gScrVarPub[inst];
        const float *parentColour = ParentVarColour(inst, pub.numScriptObjects);
        const float *childColour = ChildVarColour(pub.numScriptValues);
        // Compares addresses, not colour values. One count near its limit is enough to show the
        // instance's whole block, including the lines that are still white.
        if (!asked && parentColour == kWhite && childColour == kWhite)
            continue;
        DrawUsageLine(&lines, inst == SCRIPTINSTANCE_SERVER ? "Server Vars:" : "Client Vars:", kWhite);
        std::snprintf(text, sizeof(text), "Parent:  %d", pub.numScriptObjects);
        DrawUsageLine(&lines, text, parentColour);
        std::snprintf(text, sizeof(text), "Child:   %d", pub.numScriptValues);
        DrawUsageLine(&lines, text, childColour);
        std::snprintf(text, sizeof(text), "Threads: %d", pub.numScriptThreads);
        DrawUsageLine(&lines, text, kWhite);
        // A fifth of a row, 3 units, sets the blocks apart.
        lines.line += 0.2f;
    }
    if (!asked)
        return;
    std::snprintf(text, sizeof(text), "String Usage: %d", MT_GetTotalAllocBuckets());
    DrawUsageLine(&lines, text, kWhite);
}

// The sound voices of snd_drawInfo: "3D" and "2D" the memory voices of that kind, "Stream" the
// streamed ones; those playing first in the order snd_drawSort names, then the free slots by their
// number. A heading at (2, 82), then a row every 10 units.
constexpr int kSoundRows = 128;

// An unregistered dvar gives an empty string, so the result can go into a %s as it is.
const char *DvarText(const char *name)
{
    const dvar_t *dvar = CG_FindDvar(name);
    return dvar ? Dvar_GetString(dvar) : "";
}

// The comparisons are strict, so voices that tie are equal to the sort and stable_sort leaves them
// in the order the sound system listed them. That keeps rows with the same key from swapping
// places for no reason.
bool SoundRowBefore(const SndVoiceInfo &a, const SndVoiceInfo &b, int sort)
{
    switch (sort) {
    case 1: // channel
        // The two top bits of the slot are masked off here just as they are where the number is
        // printed, so the order matches the numbers on the screen.
        return (a.slot & 0x3FFFFFFFu) < (b.slot & 0x3FFFFFFFu);
    case 2: // alias
        return std::strcmp(a.aliasName, b.aliasName) < 0;
    case 3: // dry level, loudest first
        return a.dryMeter > b.dryMeter;
    case 4: // entity
        return a.entIndex < b.entIndex;
    default: // priority, highest first
        return a.priority > b.priority;
    }
}

void DrawSoundChannels(int localClientNum, const Font *font, int mode)
{
    // The lists below hold pointers into this array, and the next call overwrites it, so they are
    // good for this call alone. The three arrays share one size: even if the voices all fall into
    // one list, it has room.
    static SndVoiceInfo s_voices[kSoundRows];
    const int count = SND_GetVoiceInfo(mode == 2 ? SND_VOICE_INFO_STREAM : SND_VOICE_INFO_RAM, s_voices, kSoundRows);
    const SndVoiceInfo *playing[kSoundRows];
    const SndVoiceInfo *free[kSoundRows];
    int playingCount = 0;
    int freeCount = 0;
    for (int i = 0; i < count; ++i) {
        const SndVoiceInfo &voice = s_voices[i];
        // A negative priority marks a free slot. It is sorted out before the kind is looked at, so
        // the 3D and 2D listings both show the free memory slots.
        if (voice.priority < 0.0f) {
            free[freeCount++] = &voice;
            continue;
        }
        const bool twoD = std::strcmp(voice.type, "2d") == 0;
        // Mode 2 keeps whatever the stream query returned. Otherwise the two comparisons have to
        // agree: in mode 3 a "2d" voice gives true and true and stays, while in mode 1 a voice of
        // another type gives false and false and stays.
        if (mode == 2 || (mode == 3) == twoD)
            playing[playingCount++] = &voice;
    }
    const int sort = CG_DvarInt("snd_drawSort", 0);
    std::stable_sort(playing, playing + playingCount, [sort](const SndVoiceInfo *a, const SndVoiceInfo *b) {
        return SoundRowBefore(*a, *b, sort);
    });
    const float scale = DebugTextScale();
    char text[512];
    const SndRadverb *reverb = SND_FindRadverbOrDefault(SND_GetRoomEffectId());
    std::snprintf(text, sizeof(text), "%s sounds  reverb: %s  channels in use %d  sort by %s", DvarText("snd_drawInfo"),
                  reverb ? reverb->name : "", playingCount, DvarText("snd_drawSort"));
    UI_DrawText(&g_scrPlaceFull, text, 0x7fffffff, font, 2.0f, 82.0f, 0, 0, scale, kWhite, 0, localClientNum);
    float y = 92.0f;
    for (int i = 0; i < playingCount; ++i, y += 10.0f) {
        const SndVoiceInfo &voice = *playing[i];
        // Long file names keep their last 25 characters.
        const size_t length = std::strlen(voice.assetFileName);
        const char *file = length > 25 ? voice.assetFileName + length - 25 : voice.assetFileName;
        // The occlusion's lowpass in dB.
        const int lowpass = std::isfinite(voice.lowpass) ? static_cast<int>(voice.lowpass) : 0;
        // The ^7 and ^3 pairs are colour codes and take no room on the screen: they set the labels
        // in one colour and the values in another. The levels are cut to whole numbers for the
        // row, while the sort by dry level uses their full value.
        std::snprintf(text, sizeof(text),
                      "%2i %-28s ^7pri^3% 4.0f ^7los^3%+.2d ^7d/w^3%+.2d/%+.2d ^7dst^3% 5.0f ^7pit^3% 1.2f ^7ent^3% .4d "
                      "^7%-25s",
                      static_cast<int>(voice.slot & 0x3FFFFFFFu), voice.aliasName, voice.priority, lowpass,
                      static_cast<int>(voice.dryMeter), static_cast<int>(voice.wetMeter), voice.baseDistance,
                      voice.pitch, static_cast<int>(voice.entIndex), file);
        UI_DrawText(&g_scrPlaceFull, text, 0x7fffffff, font, 2.0f, y, 0, 0, scale, kWhite, 0, localClientNum);
    }
    // Carries on from the y the first loop reached, so the free slots stand directly under the
    // playing voices.
    for (int i = 0; i < freeCount; ++i, y += 10.0f) {
        std::snprintf(text, sizeof(text), "%2i", static_cast<int>(free[i]->slot & 0x3FFFFFFFu));
        UI_DrawText(&g_scrPlaceFull, text, 0x7fffffff, font, 2.0f, y, 0, 0, scale, kWhite, 0, localClientNum);
    }
}

// g_destructibleDraw: the destructible the server damaged last, its health and each piece's health
// and stage, with the damage the last hit dealt it and its current bone. Red destroyed, yellow in a
// later stage, green whole, darker green damaged in its first stage.
void DrawDestructibleDamage(int localClientNum, const Font *font)
{
    if (!CG_DvarBool("g_destructibleDraw", false))
        return;
    const DestructibleDamageRecord &last = Destructible_LastDamage();
    // A negative number means there is no hit to show. The index has to be below both the slots
    // handed out and the array's size before it is used on g_entities.
    if (last.entNum < 0 || last.entNum >= level.num_entities || last.entNum >= MAX_GENTITY_COUNT)
        return;
    const game_entity_t &ent = g_entities[last.entNum];
    // The record of the last hit can outlast the entity, so a slot no longer in use counts as
    // having no destructible, and the check below ends the drawing.
    const Destructible *record = ent.r.inuse ? ent.destructible : nullptr;
    const DestructibleDef *def = record ? record->ddef : nullptr;
    if (!def || !record->pieceArray || !def->pieces)
        return;
    constexpr float kScale = 0.7f;
    static const float kDestroyed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    static const float kLaterStage[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    static const float kWhole[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static const float kDamaged[4] = {0.0f, 0.75f, 0.0f, 1.0f};
    const float step = static_cast<float>(UI_TextHeight(font, kScale));
    float y = 10.0f;
    char text[160];
    std::snprintf(text, sizeof(text), "%s Health %d Entnum %d", def->name ? def->name : "", ent.health, last.entNum);
    UI_DrawText(&g_scrPlaceFull, text, 0x7fffffff, font, 8.0f, y, 0, 0, kScale, kWhite, 0, localClientNum);
    // The loop reads the piece from the entity's record and from its definition, so it stops at
    // the shorter of the two.
    const int pieces = std::min(record->pieceCount, def->numPieces);
    for (int piece = 0; piece < pieces; ++piece) {
        y += step;
        const int health = record->pieceArray[piece].health;
        const int stage = Destructible_GetStage(def, piece, health);
        int prevDamage = -1;
        bool hit = false;
        for (const auto &slot : last.slots) {
            // The search does not stop at a match, so if a piece appears in two slots the later
            // one's damage is shown. A piece without a slot gets the short line without damage and
            // bone.
            if (slot.piece == piece) {
                hit = true;
                prevDamage = slot.damage;
            }
        }
        if (hit)
            std::snprintf(text, sizeof(text), "Piece %d: Health %d, Stage %d PrevDamage %d %s", piece, health, stage,
                          prevDamage, SL_ConvertToString(Destructible_GetPieceBone(record, piece)));
        else
            std::snprintf(text, sizeof(text), "Piece %d: Health %d, Stage %d", piece, health, stage);
        // Destroyed is tested before the later stages so that it wins whatever number its stage
        // has. Health separates the last two colours within the first stage: 100 of 100 is bright
        // green, 60 of 100 the darker one.
        const float *colour = stage == DESTRUCTIBLE_DESTROYED_STAGE ? kDestroyed
                              : stage > 0                           ? kLaterStage
                              : health >= def->pieces[piece].health ? kWhole
                                                                    : kDamaged;
        UI_DrawText(&g_scrPlaceFull, text, 0x7fffffff, font, 8.0f, y, 0, 0, kScale, colour, 0, localClientNum);
    }
}

} // namespace

// Draws at most one of the two full-screen listings, the effects profile before the sound voices,
// because both fill the left side of the screen. If neither is on, the script usage, destructible,
// glass, ragdoll and bot overlays get their turn. Nothing is drawn without the developer font.
void CG_DrawFullScreenDebugOverlays(int localClientNum)
{
    if (!DebugFont())
        return;
    // The first effects profile that is on takes the screen.
    ProfileLines lines{localClientNum, DebugFont(), 9.0f};
    // The profiler reports whether it printed, and that result decides if the rest is skipped. The
    // dvar test stands first so that its answer can hold the call back.
    if (EffectsProfileDvarsRegistered() && FX_PrintSelectedProfile(DrawProfileLine, &lines))
        return;
    // Else the sound voices.
    if (const int sounds = CG_DvarInt("snd_drawInfo", 0); sounds > 0) {
        DrawSoundChannels(localClientNum, DebugFont(), sounds);
        return;
    }
    DrawScriptUsage(localClientNum, DebugFont());
    // The ragdolls' counts, the last damaged destructible, the glass renderer's debug text and the
    // watched bot's state, each under its own switch.
    if (ragdoll_debug)
        Ragdoll_DrawDebugStats();
    DrawDestructibleDamage(localClientNum, DebugFont());
    GlassCl_DebugDraw();
    Bot_DrawDebugOverlay(localClientNum, ScrPlace_GetView(localClientNum));
}

namespace {

// Both player bars use this same place, with the left end fixed and only the width given. A later
// bar covers an earlier one: the green health goes over its black background, and the sprint bar
// over the health bar when both are on.
void Bar(int localClientNum, float w, const float *colour)
{
    CL_DrawStretchPic(ScrPlace_GetView(localClientNum), 10.0f, 10.0f, w, 10.0f, 0, 0, 0.0f, 0.0f, 1.0f, 1.0f,
                      colour, cgMedia.whiteMaterial);
}

// cg_drawBonesEntNum: each bone of the entity's model as its three axes, two units long in red,
// green and blue, with its index beside it.
void DrawEntityBones(int localClientNum, int entityNum)
{
    // The dvar's default of -1 falls out here, which is how the drawing is off by default. The
    // test also keeps an index typed in by hand inside the entity range.
    if (entityNum < 0 || entityNum >= CG_MAX_ENTITIES)
        return;
    DObj *obj = CG_GetEntityDObj(localClientNum, entityNum);
    if (!obj)
        return;
    const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    static const float kAxisColours[3][4] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
    const int bones = DObjGetNumBones(obj);
    for (int bone = 0; bone < bones; ++bone) {
        vec3_t axis[3];
        vec3_t origin;
        // A bone without a world matrix is skipped, since its axes and origin would not be set.
        // The others keep their own index in the text.
        if (!CG_DObjGetWorldBoneMatrix(&cent->pose, obj, bone, axis, origin))
            continue;
        for (int k = 0; k < 3; ++k) {
            const vec3_t end = {origin[0] + axis[k][0] * 2.0f, origin[1] + axis[k][1] * 2.0f,
                                origin[2] + axis[k][2] * 2.0f};
            CG_DebugLine(origin, end, kAxisColours[k], 0, 0);
        }
        char index[12];
        std::snprintf(index, sizeof(index), "%d", bone);
        CL_AddDebugString(origin, kWhite, 0.05f, index, 0);
    }
}

} // namespace

// Draws the per-player aids from the predicted state: the bone axis under the view, the rumble
// values, the health and sprint bars and one entity's bones. They are independent switches and can
// be on together.
void CG_DrawDebugOverlays(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // cg_drawModelAxis: the axes of that bone of the model under the view, and its name.
    if (const int bone = CG_DvarInt("cg_drawModelAxis", -1); bone != -1 && DebugFont()) {
        const char *boneName = nullptr;
        // The trace starts at the view origin and follows the first view axis, the forward one.
        // The name is tested as well as the result because it goes into a %s.
        if (R_DrawModelBoneAxisAtTrace(-1, cgameGlob->refdef.vieworg, cgameGlob->refdef.viewaxis[0], bone,
                                       &boneName) &&
            boneName) {
            char text[96];
            std::snprintf(text, sizeof(text), "bone %d: %s", bone, boneName);
            UI_DrawText(ScrPlace_GetView(localClientNum), text, 0x7fffffff, DebugFont(), 24.0f, 240.0f, 0, 0,
                        DebugTextScale(), kWhite, 3, localClientNum);
        }
    }
    if (CG_DvarBool("cg_drawrumbledebug", false))
        CG_DrawRumbleValues(localClientNum);
    if (CG_DvarBool("player_debugHealth", false)) {
        const int maxHealth = ps.stats[PS_STAT_MAX_HEALTH];
        // A maximum of zero gives an empty bar instead of a division, and the clamp keeps health
        // above the maximum from drawing past the background. Health of 75 out of 100 covers 75 of
        // the 100 units.
        const float fraction =
            maxHealth > 0 ? Clamp01(static_cast<float>(ps.stats[PS_STAT_HEALTH]) / static_cast<float>(maxHealth))
                          : 0.0f;
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        Bar(localClientNum, 100.0f, black);
        if (fraction > 0.0f)
            Bar(localClientNum, 100.0f * fraction, green);
    }
    if (CG_DvarBool("player_debugSprint", false)) {
        const SprintState &sprint = ps.sprintState;
        const int cooldownEnd = sprint.lastSprintEnd + sprint.sprintCooldown;
        float colour[4] = {1.0f, 1.0f, 0.0f, 0.75f};
        // During the cooldown the bar goes from red to yellow as green rises. With a cooldown of
        // 2000 ms and 500 left, green is 1 - 0.25 = 0.75. Testing for a positive cooldown first
        // also protects the division.
        if (sprint.sprintCooldown > 0 && cgameGlob->time < cooldownEnd) {
            colour[1] = 1.0f - Clamp01(static_cast<float>(cooldownEnd - cgameGlob->time) /
                                       static_cast<float>(sprint.sprintCooldown));
        } else {
            const int maxSprint = BG_GetMaxSprintTime(&ps);
            const float left = maxSprint > 0 ? Clamp01(static_cast<float>(PM_GetSprintLeft(&ps, cgameGlob->time)) /
                                                       static_cast<float>(maxSprint))
                                             : 0.0f;
            // Outside the cooldown green stays full and red shows what has been used up: a full
            // sprint is green and an empty one yellow. With 1000 of 4000 ms left, red is 0.75. An
            // empty sprint thus has the colour the cooldown ends on.
            colour[0] = 1.0f - left;
        }
        // The width does not change. The colour alone carries the state, unlike the health bar.
        Bar(localClientNum, 100.0f, colour);
    }
    DrawEntityBones(localClientNum, CG_DvarInt("cg_drawBonesEntNum", -1));
}

// Draws the version string in the bottom-right corner, and nothing while the dvar is missing or
// empty or the font is not available. It uses the UI's font and its own fixed scale, not the
// developer font and DebugTextScale.
void CG_DrawVersion(int localClientNum)
{
    const dvar_t *version = CG_FindDvar("version");
    const char *text = version ? Dvar_GetString(version) : nullptr;
    if (!text || !text[0])
        return;
    const ScreenPlacement *placement = &g_scrPlaceFull;
    const Font *font = UI_GetFontHandle(placement, 0, 0.333f);
    if (!font)
        return;
    constexpr float kScale = 0.25f;
    constexpr int kCorner = SCRPLACE_ALIGN_RIGHT; // on both axes: the bottom-right corner
    float inX = CG_DvarFloat("cg_drawVersionX", 50.0f);
    float inY = CG_DvarFloat("cg_drawVersionY", 18.0f);
    // If either offset is unusable both are dropped, and the text sits right in the corner.
    if (!std::isfinite(inX) || !std::isfinite(inY))
        inX = inY = 0.0f;
    const float width = static_cast<float>(UI_TextWidth(localClientNum, text, 0, font, kScale));
    // Positions count from the right and bottom edges, so going inwards is negative. The width is
    // taken off as well, which makes the offset the gap after the text: with a width of 80 and an
    // offset of 50 the text runs from -130 to -50.
    const float x = -inX - width;
    const float y = -inY;
    static const float shadow[4] = {0.0f, 0.0f, 0.0f, 0.7f};
    static const float colour[4] = {0.4f, 0.7f, 1.0f, 0.7f};
    // The shadow is the same text one unit right and down. It has to come first so that the
    // coloured text lies on top of it.
    UI_DrawText(placement, text, 0x7fffffff, font, x + 1.0f, y + 1.0f, kCorner, kCorner, kScale, shadow, 0,
                localClientNum);
    UI_DrawText(placement, text, 0x7fffffff, font, x, y, kCorner, kCorner, kScale, colour, 0, localClientNum);
}
