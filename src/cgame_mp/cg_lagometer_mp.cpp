/*
 * Keeps recent connection samples in rings and plots them as columns one unit wide, the newest at
 * the right. The push functions write the slot at their counter and then advance it. The setters
 * store into the current snapshot slot and leave the counter alone, so they have to run before the
 * push that closes that snapshot. The graphs read the rings without changing them, and dvars
 * switch and place them. The connection notice does not use the rings: it compares the oldest
 * buffered user command with the next snapshot's player state.
 */
#include "cgame_mp/cg_lagometer_mp.h"

#include <cmath>
#include <cstdio>

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_snapshot.h"
#include "bgame/bg_user_cmd.h"
#include "client/cl_cgame.h"
#include "demo/demo.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "ui/ui_text.h"
#include "cgame_mp/cg_drawtools.h"
#include "client/cl_draw.h"
#include "client/client.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/dvar.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"

// The graphs rely on the zeroed storage: a slot not yet written holds 0, and a value of 0 draws no
// column.
CgLagSamples cg_lagSamples;

namespace {

// Works as a modulo because the ring length is a power of two: 128 & 127 wraps to 0. A reader
// asking for the sample before the first gets -1 & 127 = 127, a valid slot, where % would give -1.
constexpr int kMask = CG_LAG_SAMPLES - 1;
constexpr float kGraphSize = 48.0f;
constexpr float kHalf = 16.0f;     // the offset half's cap
constexpr float kPingCap = 24.0f;  // the ping half's cap
// 16 / 300: an offset of 300 reaches the cap of 16, and 150 gives a bar of 8.
constexpr float kOffsetScale = 0.053333335f;
// 24 / 900: a ping of 900 reaches the cap of 24, and 450 gives a bar of 12.
constexpr float kPingScale = 0.026666667f;
constexpr int kHorzAlignRight = 3;
constexpr int kVertAlignTop = 1;

const float kBackground[4] = {1.0f, 1.0f, 1.0f, 0.75f};
const float kYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
const float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
const float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Declared ahead because CG_DrawLagGraph calls it before its body; both unnamed namespace blocks
// are one namespace within this source file.
void DrawLagometer(int localClientNum);

void Vec2Dvar(const char *name, float fallbackX, float fallbackY, float *x, float *y)
{
    const dvar_t *dvar = CG_FindDvar(name);
    *x = dvar ? dvar->current.vector[0] : fallbackX;
    *y = dvar ? dvar->current.vector[1] : fallbackY;
    // One bad coordinate discards both, so a graph is not placed by half a setting.
    if (!std::isfinite(*x) || !std::isfinite(*y)) {
        *x = fallbackX;
        *y = fallbackY;
    }
}

float SizeDvar(const char *name, float fallback)
{
    // NaN, infinity, zero and negative sizes all end as 0, which gives no columns; the callers
    // still draw their text line.
    const float size = CG_DvarFloat(name, fallback);
    // Console text: one column per unit, so keep the graph to the rings' length.
    if (!std::isfinite(size) || size <= 0.0f)
        return 0.0f;
    // A size of 200 becomes 128. Beyond that the mask would wrap, and column 128 would show the
    // newest sample again.
    return size > static_cast<float>(CG_LAG_SAMPLES) ? static_cast<float>(CG_LAG_SAMPLES) : size;
}

void Fill(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign, int vertAlign,
          const float *colour)
{
    CL_DrawStretchPic(placement, x, y, w, h, horzAlign, vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, colour,
                      cgMedia.whiteMaterial);
}

bool GraphsActive(int localClientNum)
{
    return CL_GetLocalClientConnectionState(localClientNum) == CA_ACTIVE;
}

void DrawGraphText(int localClientNum, float x, float y, float size, const char *text, const float *colour)
{
    UI_DrawText(ScrPlace_GetView(localClientNum), text, 0x7fffffff, g_uiFonts.small, x - 50.0f, y + size + 18.0f, 0,
                0, 0.3f, colour, 3, localClientNum);
}

void DrawConnectionNotice(int localClientNum)
{
    if (CL_GetLocalClientMigrationState(localClientNum) != 0 || Demo_IsPlaying())
        return;
    if (Com_SessionMode_IsZombiesGame() && (CG_DvarInt("cl_paused", 0) != 0 || Com_IsLocalZombiesGame()))
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return;
    user_cmd_t cmd = {};
    // Going back CLIENT_CMD_BACKUP - 1 from the current command gives the oldest one in the backup
    // window, so the notice waits until a whole window of commands is unanswered.
    if (!CL_GetUserCmd(localClientNum, CL_GetCurrentCmdNumber(localClientNum) - CLIENT_CMD_BACKUP + 1, &cmd))
        return;
    // With the oldest command stamped 5200, the player state at 5000 and the clock at 7000, the
    // notice shows. A player state at 5200 or later means the server has already run that command,
    // and a stamp ahead of the clock does not count as a delay, so both cases stay quiet.
    if (cgameGlob->nextSnap->ps.commandTime >= cmd.serverTime || cmd.serverTime > cgameGlob->time)
        return;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    const char *text = UI_TranslateString("CGAME_CONNECTIONINTERUPTED");
    // The measured width centres the text on the 640-unit virtual screen: a text 200 wide starts
    // at 220.
    const float width = static_cast<float>(UI_TextWidth(localClientNum, text, 0, g_uiFonts.normal, 0.5f));
    UI_DrawText(placement, text, 0x7fffffff, g_uiFonts.normal, (640.0f - width) * 0.5f, 100.0f, 0, 0, 0.5f, kWhite,
                0, localClientNum);
    CL_DrawStretchPic(placement, 288.0f, 320.0f, 64.0f, 64.0f, 0, 0, 0.0f, 0.0f, 1.0f, 1.0f, kWhite,
                      Material_RegisterHandle("net_new_animation", 7, false, -1));
}

} // namespace

void CG_PushLagFrameSample(const CgameGlobals *cgameGlob)
{
    // Without globals neither the ring nor the counter changes, so no empty column appears.
    if (!cgameGlob)
        return;
    // The snapshot time comes from the server: keep the difference within an int.
    long long offset = static_cast<long long>(cgameGlob->time) - cgameGlob->latestSnapshotTime;
    // The cut does not alter the plot, whose bars are at their cap from an offset of 300 on.
    if (offset > 1000000)
        offset = 1000000;
    if (offset < -1000000)
        offset = -1000000;
    cg_lagSamples.frameOffsets[cg_lagSamples.frameCount & kMask] = static_cast<int>(offset);
    ++cg_lagSamples.frameCount;
}

void CG_PushLagSnapshotSample(const snapshot_t *snapshot)
{
    const int slot = cg_lagSamples.snapshotCount & kMask;
    if (snapshot) {
        cg_lagSamples.snapshotFlags[slot] = snapshot->snapFlags;
        cg_lagSamples.snapshotPings[slot] = snapshot->ping;
    } else {
        // The slot keeps its old flags here; the lagometer reads flags only where the ping is
        // above 0, so they do not show.
        cg_lagSamples.snapshotPings[slot] = -1;
    }
    ++cg_lagSamples.snapshotCount;
}

void CG_SetLagBandwidthSample(int value)
{
    // The counter stays put: the value belongs to the slot that the next CG_PushLagSnapshotSample
    // fills and closes. Stored after that push, it would land in the following snapshot's slot.
    cg_lagSamples.bandwidth[cg_lagSamples.snapshotCount & kMask] = value;
}

void CG_SetLagEntityCountSample(int a, int b, int c)
{
    int *counts = cg_lagSamples.entityCounts[cg_lagSamples.snapshotCount & kMask];
    counts[0] = a;
    counts[1] = b;
    counts[2] = c;
}

void CG_SetLagKillcamSample(int value)
{
    cg_lagSamples.killcam[cg_lagSamples.snapshotCount & kMask] = value;
}

void CG_DrawLagGraph(int localClientNum)
{
    if (CG_DvarBool("cg_drawlagometer", false))
        DrawLagometer(localClientNum);
    // Runs whatever cg_drawlagometer says, so a stalled connection is reported without the graph
    // too.
    DrawConnectionNotice(localClientNum);
}

namespace {

void DrawLagometer(int localClientNum)
{
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    float x = 0.0f;
    float y = 0.0f;
    Vec2Dvar("lagometer_pos", -50.0f, 60.0f, &x, &y);
    // Right alignment makes x count from the right edge: at the fallback of -50 the 48-unit square
    // runs from -50 to -2.
    CL_DrawStretchPic(placement, x, y, kGraphSize, kGraphSize, kHorzAlignRight, kVertAlignTop, 0.0f, 0.0f, 1.0f,
                      1.0f, kBackground, CG_MediaScreenMaterial("lagometer"));

    // Upper half: the interpolation offsets, newest at the right.
    const float midOffsets = y + kHalf;
    for (int a = 0; a < static_cast<int>(kGraphSize); ++a) {
        const int offset = cg_lagSamples.frameOffsets[(cg_lagSamples.frameCount - 1 - a) & kMask];
        float v = static_cast<float>(offset) * kOffsetScale;
        // With x = -50, the newest sample (a = 0) lands on column -3 and the oldest shown (a = 47)
        // on -50.
        const float column = x + kGraphSize - 1.0f - static_cast<float>(a);
        // A positive offset means the clock has run past the latest snapshot, and its bar grows up
        // from the midline. A negative one, with the clock still behind that snapshot, grows down.
        if (v > 0.0f) {
            if (v > kHalf)
                v = kHalf;
            Fill(placement, column, midOffsets - v, 1.0f, v, kHorzAlignRight, kVertAlignTop, kYellow);
        } else if (v < 0.0f) {
            v = -v;
            if (v > kHalf)
                v = kHalf;
            Fill(placement, column, midOffsets, 1.0f, v, kHorzAlignRight, kVertAlignTop, kBlue);
        }
    }

    // Lower half: the snapshot pings; a dropped snapshot is a full red bar.
    const float bottom = y + kGraphSize;
    // Ping bars rise from y + 48 to at most y + 24, while blue offset bars can reach down to y +
    // 32. The pings are drawn second, so they cover the offsets in that shared band.
    for (int a = 0; a < static_cast<int>(kGraphSize); ++a) {
        const int slot = (cg_lagSamples.snapshotCount - 1 - a) & kMask;
        const int ping = cg_lagSamples.snapshotPings[slot];
        const float column = x + kGraphSize - 1.0f - static_cast<float>(a);
        // A ping of exactly 0 matches neither branch and leaves the column empty.
        if (ping > 0) {
            float v = static_cast<float>(ping) * kPingScale;
            if (v > kPingCap)
                v = kPingCap;
            Fill(placement, column, bottom - v, 1.0f, v, kHorzAlignRight, kVertAlignTop,
                 (cg_lagSamples.snapshotFlags[slot] & 1) ? kYellow : kGreen);
        } else if (ping < 0) {
            Fill(placement, column, bottom - kPingCap, 1.0f, kPingCap, kHorzAlignRight, kVertAlignTop, kRed);
        }
    }

    if (CG_DvarBool("cg_nopredict", false) || CG_DvarBool("g_synchronousClients", false)) {
        UI_DrawText(placement, "snc", 0x7fffffff, g_uiFonts.small, x, y, kHorzAlignRight, kVertAlignTop, 1.0f,
                    kWhite, 10, localClientNum);
    }
}

} // namespace

void CG_DrawEntityCountGraph(int localClientNum)
{
    if (!GraphsActive(localClientNum) || !CG_DvarBool("drawEntityCount", false))
        return;
    float x = 0.0f;
    float y = 0.0f;
    Vec2Dvar("drawEntityCountPos", 0.0f, 0.0f, &x, &y);
    const float size = SizeDvar("drawEntityCountSize", 32.0f);
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    const int columns = static_cast<int>(size);
    for (int a = 0; a < columns; ++a) {
        const int *counts = cg_lagSamples.entityCounts[(cg_lagSamples.frameCount - 1 - a) & kMask];
        const float column = x + size - 1.0f - static_cast<float>(a);
        // The three bars share one column and baseline, so a later one is painted over an earlier
        // one: where the third count is the largest, only its blue shows.
        for (int i = 0; i < 3; ++i) {
            // A count of 650 fills the graph: at size 32, a count of 325 gives a bar of 16.
            float v = static_cast<float>(counts[i]) * size / 650.0f;
            if (v <= 0.0f)
                continue;
            if (v > size)
                v = size;
            // The first count is green from 500 up and yellow below, the second turns red from
            // 300, and the third is blue at any value.
            const float *colour = kGreen;
            if (i == 0 && counts[i] < 500)
                colour = kYellow;
            else if (i == 1 && counts[i] > 299)
                colour = kRed;
            else if (i == 2)
                colour = kBlue;
            Fill(placement, column, y + size - v, 1.0f, v, 0, 0, colour);
        }
    }
    const int *latest = cg_lagSamples.entityCounts[(cg_lagSamples.frameCount - 1) & kMask];
    char text[64];
    // Three ints of at most 11 characters each, with the label and slashes, come to 41 characters,
    // which fits the buffer.
    std::snprintf(text, sizeof(text), "Ents: %3i/%3i/%3i", latest[0], latest[1], latest[2]);
    DrawGraphText(localClientNum, x, y, size, text, kWhite);
}

void CG_DrawBandwidthGraph(int localClientNum)
{
    if (!GraphsActive(localClientNum) || !CG_DvarBool("drawServerBandwidth", false))
        return;
    float x = 0.0f;
    float y = 0.0f;
    Vec2Dvar("drawServerBandwidthPos", 0.0f, 0.0f, &x, &y);
    const float size = SizeDvar("drawServerBandwidthSize", 32.0f);
    // The server's upload budget in kbps, with a tenth kept in hand.
    const float limit = static_cast<float>(Com_GetDedicatedBandwidth()) / 1024.0f * 0.9f;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    const int columns = static_cast<int>(size);
    // A limit of 0 skips the loop, since it is the divisor below; the text is still drawn, in
    // white.
    for (int a = 0; limit > 0.0f && a < columns; ++a) {
        const int value = cg_lagSamples.bandwidth[(cg_lagSamples.frameCount - 1 - a) & kMask];
        // The full height stands for the limit. A configured bandwidth of 1048576 gives a limit of
        // 921.6, so at size 32 a value of 460 draws a bar of about 16.
        float v = static_cast<float>(value) * size / limit;
        if (v <= 0.0f)
            continue;
        if (v > size)
            v = size;
        Fill(placement, x + size - 1.0f - static_cast<float>(a), y + size - v, 1.0f, v, 0, 0,
             static_cast<float>(value) >= limit ? kRed : kGreen);
    }
    const int latest = cg_lagSamples.bandwidth[(cg_lagSamples.frameCount - 1) & kMask];
    char text[64];
    std::snprintf(text, sizeof(text), "kbps: %3i", latest);
    DrawGraphText(localClientNum, x, y, size, text,
                  limit > 0.0f && static_cast<float>(latest) >= limit ? kRed : kWhite);
}

void CG_DrawKillcamDataGraph(int localClientNum)
{
    if (!GraphsActive(localClientNum) || !CG_DvarBool("drawKillcamData", false))
        return;
    float x = 0.0f;
    float y = 0.0f;
    Vec2Dvar("drawKillcamDataPos", 0.0f, 0.0f, &x, &y);
    const float size = SizeDvar("drawKillcamDataSize", 32.0f);
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    const int columns = static_cast<int>(size);
    for (int a = 0; a < columns; ++a) {
        const int value = cg_lagSamples.killcam[(cg_lagSamples.frameCount - 1 - a) & kMask];
        // 0.00005 is 1 / 20000, so 20000 fills the graph. Red starts at 10000, which is half the
        // height: 16 at size 32.
        float v = static_cast<float>(value) * size * 0.00005f;
        if (v <= 0.0f)
            continue;
        if (v > size)
            v = size;
        Fill(placement, x + size - 1.0f - static_cast<float>(a), y + size - v, 1.0f, v, 0, 0,
             value > 9999 ? kRed : kGreen);
    }
    const int latest = cg_lagSamples.killcam[(cg_lagSamples.frameCount - 1) & kMask];
    char text[64];
    std::snprintf(text, sizeof(text), "killcam: %3i", latest);
    DrawGraphText(localClientNum, x, y, size, text, latest > 9999 ? kRed : kWhite);
}
