/*
 * Draws the film playback panel for one local client from scratch on each call and keeps no state
 * between calls. The draw routine first leaves if the panel should be hidden, then gathers
 * placement, rectangle and font in a Bar that the small drawing helpers share. It lays out the
 * timeline next, and the positions of markers, recorded strips, play head and button rows all
 * derive from that timeline's origin and width. Two pure functions, one for the play position and
 * one for strip widths, do the clamping, so the drawing code can use their results directly.
 */
#include "cgame_mp/cg_theater_bar_mp.h"

#include <cmath>
#include <cstdio>

#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "demo/demo.h"
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_download.h"
#include "demo/demo_menus.h"
#include "demo/demo_playback.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_sessionmode.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "ui/ui_text.h"
#include "win32/win_gamepad.h"

namespace {

// Width measures and Text draws with this same scale; if the two differed, centred and
// right-aligned text would drift off its place.
constexpr float kTextScale = 0.25f;
constexpr int kTextStyle = 6;
// The keyframe loop stops at the smaller of this and DEMO_MAX_KEYFRAMES, so raising it cannot run
// past the playback's array.
constexpr int kMaxKeyframeMarkers = 250;

const float kBackground[4] = {0.05f, 0.03f, 0.03f, 1.0f};
const float kFrame[4] = {0.14f, 0.14f, 0.14f, 1.0f};
const float kBar[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float kBarHighlight[4] = {1.0f, 1.0f, 1.0f, 0.1f};
// Drawn after the bookmarks and keyframes, so its alpha below 1 is what lets them show through a
// recorded stretch.
const float kRecorded[4] = {1.0f, 1.0f, 1.0f, 0.6f};
const float kKeyframe[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kKeyframeZombies[4] = {0.5f, 0.5f, 0.5f, 0.25f};
const float kDisabled[4] = {0.35f, 0.35f, 0.35f, 1.0f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Holds borrowed pointers for the length of one draw call. The font starts null and must be set
// before Width or Text is used.
struct Bar {
    int localClientNum;
    const ScreenPlacement *placement;
    const rectDef_s *rect;
    Font *font;
};

const Material *Mat(const char *name)
{
    return Material_Register(name, 7, true, -1);
}

// Coordinates are in the rectangle's own space: its alignments go along with every picture, so
// parts keep their places relative to each other.
void Pic(const Bar &bar, float x, float y, float w, float h, const float *colour, const char *material)
{
    UI_DrawHandlePic(bar.placement, x, y, w, h, bar.rect->horzAlign, bar.rect->vertAlign, colour, Mat(material));
}

float Width(int localClientNum, const Bar &bar, const char *text)
{
    return static_cast<float>(UI_TextWidth(localClientNum, text, 0, bar.font, kTextScale));
}

void Text(const Bar &bar, const char *text, float x, float y, const float *colour)
{
    UI_DrawText(bar.placement, text, 0x7FFFFFFF, bar.font, x, y, bar.rect->horzAlign, bar.rect->vertAlign, kTextScale,
                colour, kTextStyle, bar.localClientNum);
}

// Starts the text half its measured width left of centreX: a text 40 wide centred on 100 starts at
// 80.
void CentredText(int localClientNum, const Bar &bar, const char *text, float centreX, float y, const float *colour)
{
    Text(bar, text, centreX - Width(localClientNum, bar, text) * 0.5f, y, colour);
}

// Asks for the active device on every draw, so the prompts change as soon as the player switches
// between gamepad and keyboard.
const char *Prompt(int localClientNum, const char *gamepad, const char *keyboard)
{
    return UI_TranslateString(GPad_IsActive(localClientNum) ? gamepad : keyboard);
}

// The prompts under skip back, step / slow, speed up and skip forward for the controller layout.
const char *StepPrompt(int localClientNum, int column)
{
    // An empty entry means the button has no prompt; it is returned as it is, without going
    // through translation.
    static const char *const kKeyboard[4] = {"PLATFORM_DEMO_SKIPBACK", "", "PLATFORM_DEMO_SPEED_UP",
                                             "PLATFORM_DEMO_SKIPFOWARD"};
    // The row is the controller configuration and the column is the one the caller passes, the
    // same as in the keyboard list.
    static const char *const kGamepad[3][4] = {
        {"PLATFORM_DEMO_CONFIG1_LT", "", "PLATFORM_DEMO_CONFIG1_RT", "PLATFORM_DEMO_CONFIG1_DPAD_RIGHT"},
        {"PLATFORM_DEMO_CONFIG2_DPAD_LEFT", "PLATFORM_DEMO_CONFIG2_LT", "PLATFORM_DEMO_CONFIG2_RT",
         "PLATFORM_DEMO_CONFIG2_DPAD_RIGHT"},
        {"PLATFORM_DEMO_CONFIG3_LT", "PLATFORM_DEMO_CONFIG3_DPAD_DOWN", "PLATFORM_DEMO_CONFIG3_DPAD_UP",
         "PLATFORM_DEMO_CONFIG2_RT"},
    };
    const char *reference = kKeyboard[column];
    if (GPad_IsActive(localClientNum)) {
        // A configuration outside 0 to 2 keeps the keyboard reference chosen above instead of
        // indexing past the table.
        const int config = Demo_GetControllerConfig();
        if (config >= 0 && config < 3)
            reference = kGamepad[config][column];
    }
    return *reference ? UI_TranslateString(reference) : "";
}

// Negative times count as 0, so a reversed film range shows a zero length.
void FormatTime(char *out, int size, int ms)
{
    Demo_FormatTime(out, size, ms < 0 ? 0 : ms);
}

// Rounds the offset and not the sum, as the play head does, so a marker at the current time falls
// under the head. With a start of 1000, a duration of 10000 and a width of 200, time 3500 lands 50
// to the right of x0. An empty range puts every marker at x0 and avoids the division by 0.
float MarkerX(float x0, float width, int startTime, int duration, int time)
{
    if (duration <= 0)
        return x0;
    return x0 + std::round(static_cast<float>(time - startTime) / static_cast<float>(duration) * width);
}

// Fills all four components either way: the fixed grey when disabled, otherwise the colour demo
// playback gives for that button.
void ButtonColour(int button, bool enabled, float out[4])
{
    if (!enabled) {
        for (int i = 0; i < 4; ++i)
            out[i] = kDisabled[i];
        return;
    }
    Demo_GetButtonColor(button, out);
}

} // namespace

float CG_DemoRecordedWidth(int recordedMsec, int duration, float limit)
{
    // Written as a negated comparison so that a NaN limit is turned away along with zero and
    // negative ones.
    if (recordedMsec <= 0 || duration <= 0 || !(limit > 0.0f))
        return 0.0f;
    // With a limit of 400, 30000 ms of a 120000 ms film gives 100, while 150000 ms would give 500
    // and is cut to 400.
    const float w = static_cast<float>(recordedMsec) / static_cast<float>(duration) * limit;
    return w < limit ? w : limit;
}

float CG_DemoTimelineFraction(int startTime, int endTime, int currentTime, bool atEnd)
{
    const int duration = endTime - startTime;
    // Tested before the empty range, so finished playback gives 1 even when start and end are
    // equal.
    if (atEnd)
        return 1.0f;
    if (duration <= 0)
        return 0.0f;
    // For a film from 1000 to 5000, time 2000 gives 0.25, and time 500 gives -0.125, which the
    // clamp below turns into 0.
    const float p = static_cast<float>(currentTime - startTime) / static_cast<float>(duration);
    if (p > 1.0f)
        return 1.0f;
    return p < 0.0f ? 0.0f : p;
}

// Paints from back to front, so moving a block changes what covers what. The colour argument is
// ignored; the bar uses its own palette.
void CG_DrawDemoControlBar(int localClientNum, const rectDef_s *rect, const float * /*colour*/)
{
    // The theater's own HUD gives way to its menus, pop-ups, fades and the reel's generation.
    if (!rect || !Demo_IsPlaying() || !demo.playback || Demo_IsControlsHudHidden() ||
        Demo_IsTheaterHudHidden(localClientNum) || !Demo_AreTheaterMenusClosed(localClientNum))
        return;
    const DemoPlayback &pb = *demo.playback;
    // The font lookup needs the placement, so the font is filled in only after the rest.
    Bar bar{localClientNum, ScrPlace_GetView(localClientNum), rect, nullptr};
    bar.font = UI_GetFontHandle(bar.placement, 3, 0.33333334f);
    const float x = rect->x, y = rect->y, w = rect->w, h = rect->h;
    // One buffer serves each formatted string below, so a string has to be drawn before the next
    // one is written.
    char text[64];

    Pic(bar, x, y, w, h, kBackground, "demo_timeline_faded");
    const float downloaded = Demo_GetDownloadProgress();
    if (Demo_IsDownloadInProgress() && downloaded < 100.0f) {
        std::snprintf(text, sizeof(text), "Downloading: %.2f %%", static_cast<double>(downloaded));
        Text(bar, text, x, y - 13.0f, kWhite);
    }
    const char *hudPrompt = Prompt(localClientNum, "PLATFORM_DEMO_TOGGLE_HUD", "PLATFORM_DEMO_TOGGLE_HUD_KEYBOARD");
    // Subtracts the prompt's own width plus 5 from the right edge, which keeps it right-aligned
    // whatever length the translation has.
    Text(bar, hudPrompt, x + w - (Width(localClientNum, bar, hudPrompt) + 5.0f), y - 3.0f, kWhite);
    float colour[4];
    Demo_GetButtonColor(5, colour);
    Text(bar, Prompt(localClientNum, "PLATFORM_DEMO_TOGGLE_CONTROLS_HUD", "PLATFORM_DEMO_TOGGLE_CONTROLS_HUD_KEYBOARD"),
         x, y - 3.0f, colour);

    // The timeline.
    Pic(bar, x + 10.0f, y + 10.0f, w - 20.0f, h - 30.0f, kFrame, "white");
    // Leaves 30 units between the bar's end and the frame's right edge for the total time. With w
    // at 600 the bar is 545 wide, from x + 15 to x + 560, and the frame ends at x + 590.
    const float barW = w - 20.0f - 35.0f;
    const float x0 = x + 15.0f, y0 = y + 16.0f;
    Pic(bar, x0, y0, barW, 8.0f, kBar, "demo_timeline_solid");
    Pic(bar, x0 + 0.7f, y0 + 0.7f, barW - 1.4f, 4.0f, kBarHighlight, "white");

    int startTime = 0, endTime = 0;
    Demo_GetFooterTimes(&startTime, &endTime);
    const int duration = endTime - startTime;
    // Also fixes the play position at 1, shows the full length as elapsed time, turns pause into
    // stop and greys out three buttons.
    const bool atEnd = pb.completed != 0;
    const float p = CG_DemoTimelineFraction(startTime, endTime, Demo_GetSnapshotTime(localClientNum), atEnd);
    FormatTime(text, sizeof(text), duration);
    Text(bar, text, x0 + barW + 3.0f, y0 + 10.0f, kWhite);

    // Bookmarks, keyframes and, with the free camera, the dolly markers.
    int type = 0, time = 0;
    bool hasIcon = false;
    float markColour[4], iconColour[4];
    // The search returns the index it found, and the next one starts right after it; a negative
    // index ends the walk. A bookmark with an icon fills the bar's height of 8, one without takes
    // half.
    for (int i = Demo_GetNextTimelineBookmark(localClientNum, 0, &type, &time, markColour, &hasIcon, iconColour);
         i >= 0; i = Demo_GetNextTimelineBookmark(localClientNum, i + 1, &type, &time, markColour, &hasIcon,
                                                   iconColour)) {
        Pic(bar, MarkerX(x0, barW, startTime, duration, time), y0, 1.0f, hasIcon ? 8.0f : 4.0f, markColour,
            "demo_timeline_bookmark");
    }
    const float *keyColour = Com_SessionMode_IsZombiesGame() ? kKeyframeZombies : kKeyframe;
    for (int i = 0; i < kMaxKeyframeMarkers && i < DEMO_MAX_KEYFRAMES; ++i) {
        const int keyTime = pb.keyFrame[i].keyframeSnapshotTime;
        // A negative time marks a slot with nothing to show. The loop goes on instead of stopping,
        // since later slots may be filled.
        if (keyTime < 0)
            continue;
        Pic(bar, MarkerX(x0, barW, startTime, duration, keyTime), y0, 1.0f, 8.0f, keyColour, "white");
    }
    if (pb.cameraMode == DEMO_CAMERA_MODE_FREECAM) {
        for (int i = Demo_GetNextDollyMarker(0, &time, markColour); i >= 0;
             i = Demo_GetNextDollyMarker(i + 1, &time, markColour))
            Pic(bar, MarkerX(x0, barW, startTime, duration, time), y0, 1.0f, 8.0f, markColour, "white");
    }

    const float playX = x0 + std::round(p * barW);
    // Outside a saved clip, what has been recorded so far. Clip time runs in the film's
    // milliseconds: the saved segments' total length from the film's start, and the segment
    // being recorded, which ends at the play head.
    if (!Demo_IsClipPlaying() && duration > 0) {
        // Saved segments are drawn as one strip from the bar's start: 20 s saved from a 100 s film
        // on a bar 500 wide gives 100.
        const float savedW = CG_DemoRecordedWidth(Demo_GetTotalClipDuration(), duration, barW);
        if (savedW > 0.0f)
            Pic(bar, x0, y0, savedW, 8.0f, kRecorded, "white");
        if (Demo_IsClipRecording()) {
            // The limit is the room left of the play head, so the strip cannot start before the
            // bar does. With the head at the very start the limit is 0 and no strip is drawn.
            const float recordingW = CG_DemoRecordedWidth(pb.clipTime - pb.clipTimeAtSegmentStart, duration,
                                                          playX - x0);
            if (recordingW > 0.0f)
                Pic(bar, playX - recordingW, y0, recordingW, 8.0f, kRecorded, "white");
        }
    }

    // The play head and the elapsed time.
    Pic(bar, playX, y0 - 1.2f, 1.0f, 10.4f, kWhite, "demo_timeline_bookmark");
    // Centred closely on the head's line and turned by 180 degrees, starting above the bar.
    UI_DrawRotatedPic(bar.placement, playX - 4.347826f, y0 - 6.0f, 10.0f, 5.0f, rect->horzAlign, rect->vertAlign,
                      180.0f, kWhite, Mat("demo_timeline_arrow"));
    // Taken from the clamped fraction and not from the snapshot time, so the text agrees with the
    // head: 0.25 of 120000 ms shows 30000 ms.
    FormatTime(text, sizeof(text), atEnd ? duration : static_cast<int>(std::round(p * static_cast<float>(duration))));
    CentredText(localClientNum, bar, text, playX, y0 + 18.0f, kWhite);

    // The camera panel.
    const float rowY = y0 + 30.0f;
    const float cameraW = 0.23f * barW;
    const char *cameraLabel = pb.cameraMode == DEMO_CAMERA_MODE_FREECAM      ? "MENU_DEMO_DVR_FREE_CAMERA"
                              : pb.cameraMode == DEMO_CAMERA_MODE_THIRDPERSON ? "MENU_DEMO_DVR_THIRD_PERSON"
                                                                              : "MENU_DEMO_DVR_FIRST_PERSON";
    CentredText(localClientNum, bar, UI_TranslateString(cameraLabel), x0 + cameraW * 0.5f, rowY, kWhite);
    CentredText(localClientNum, bar,
                Prompt(localClientNum, "PLATFORM_DEMO_CHANGE_CAMERA", "PLATFORM_DEMO_CHANGE_CAMERA_KEYBOARD"),
                x0 + cameraW * 0.5f, rowY + 10.0f, kWhite);

    // The buttons: skip back, pause / play / stop, slow, step, fast forward.
    const float rowW = 0.35f * barW;
    // Centres the row on the bar: for a bar 400 wide the row is 140 wide and starts 130 in.
    const float rowX = x0 + (barW - rowW) * 0.5f;
    // The 24 is the four gaps of 6 between five slots; a row of 140 leaves 23.2 for each.
    const float slotW = (rowW - 24.0f) / 5.0f;
    const bool clipPlaying = Demo_IsClipPlaying() || Demo_IsRenderMovieMode();
    const float timeScale = Demo_GetPlaybackTimeScale();
    for (int button = 0; button < 5; ++button) {
        const float bx = rowX + button * (slotW + 6.0f);
        // Clip playback and movie rendering disable all five buttons; at the film's end just skip
        // back and the play slot stay enabled.
        const bool enabled = !clipPlaying && (!atEnd || button == 0 || button == 1);
        ButtonColour(button, enabled, colour);
        const char *prompt = "";
        switch (button) {
        case 0:
            // Uses the step picture turned by 180 degrees, so it points backwards.
            UI_DrawRotatedPic(bar.placement, bx, rowY, slotW, slotW, rect->horzAlign, rect->vertAlign, 180.0f, colour,
                              Mat("demo_step"));
            prompt = StepPrompt(localClientNum, 0);
            break;
        case 1:
            // Shows what pressing would do, not the current state: play while paused, pause while
            // running.
            Pic(bar, bx, rowY, slotW, slotW, colour,
                atEnd ? "demo_stop" : (Demo_IsPaused() ? "demo_play" : "demo_pause"));
            prompt = Prompt(localClientNum, "PLATFORM_DEMO_PLAY", "PLATFORM_DEMO_PLAY_KEYBOARD");
            break;
        case 2:
            // During slow motion the factor, such as 0.5x, takes the place of the picture.
            if (timeScale < 1.0f) {
                std::snprintf(text, sizeof(text), "%.1fx", timeScale);
                CentredText(localClientNum, bar, text, bx + slotW * 0.5f, rowY + slotW, colour);
            } else {
                Pic(bar, bx, rowY, slotW, slotW, colour, "demo_forward_slow");
            }
            prompt = StepPrompt(localClientNum, 1);
            break;
        case 3:
            Pic(bar, bx, rowY, slotW, slotW, colour, "demo_step");
            prompt = StepPrompt(localClientNum, 2);
            break;
        default:
            Pic(bar, bx, rowY, slotW, slotW, colour, "demo_forward_fast");
            prompt = StepPrompt(localClientNum, 3);
            break;
        }
        CentredText(localClientNum, bar, prompt, bx + slotW * 0.5f, rowY + slotW + 10.0f, kWhite);
    }

    // Record and screenshot.
    const float sideX = rowX + rowW + 10.0f;
    // Splits what remains right of the button row in two. With a bar of 400, 280 are used up to
    // here, so each half gets 60 and its outline 56.
    const float sideW = (x0 + barW - sideX) * 0.5f;
    const Material *outline = Material_Register("demo_button_outline", 7, true, -1);
    const char *const labels[2] = {"MENU_DEMO_DVR_RECORD", "MENU_DEMO_DVR_SCREENSHOT"};
    const char *const prompts[2][2] = {{"PLATFORM_DEMO_RECORD", "PLATFORM_DEMO_RECORD_KEYBOARD"},
                                       {"PLATFORM_DEMO_TAKE_SCREENSHOT", "PLATFORM_DEMO_TAKE_SCREENSHOT_KEYBOARD"}};
    for (int i = 0; i < 2; ++i) {
        const float sx = sideX + i * sideW;
        UI_DrawHandlePic(bar.placement, sx, rowY, sideW - 4.0f, 20.0f, rect->horzAlign, rect->vertAlign, kWhite,
                         outline);
        CentredText(localClientNum, bar, UI_TranslateString(labels[i]), sx + sideW * 0.5f, rowY + 12.0f, kWhite);
        CentredText(localClientNum, bar, Prompt(localClientNum, prompts[i][0], prompts[i][1]), sx + sideW * 0.5f,
                    rowY + 32.0f, kWhite);
    }
}
