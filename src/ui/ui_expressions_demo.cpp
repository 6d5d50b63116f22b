// Built-in functions of the theater menus and the file-share screens: demo playback and its
// cameras, the film, clip segments, dolly-camera markers, ratings and transfers.
#include <cctype>
#include <cinttypes>
#include <cstdio>

#include "cgame/cg_main.h"
#include "client_mp/party_data.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "qcommon/dvar.h"
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_functions.h"
#include "live/live_menu_state.h"
#include "demo/demo_clip.h"
#include "demo/demo_lobby.h"
#include "demo/demo_menus.h"
#include "ui/ui_text.h"
#include "qcommon/net_oob.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

// Answers menu expressions about demo playback, its cameras, the loaded film and file transfers. A
// handler takes its arguments, if it has any, off the value stack first, asks the demo,
// file-share, storage or party code for the current state, and then pushes one int or text as its
// result. When the state is not available, the result is a neutral value such as 0, -1 or an empty
// text, so the expression still gets an operand. The only state kept here is the cached upload
// estimate, which has no lock because evaluation stays on the main thread.
enum : int {
    SECONDS_PER_DAY = 86400,
    UPLOAD_ESTIMATE_INTERVAL_MS = 1000,
    TIME_REMAINING_SIZE = 64,
    NUMBER_TEXT_SIZE = 16,
    DEMO_MODE_HIGHLIGHT_REEL = 0x2,
};

// The remaining upload time is estimated at most once a second and kept between calls.
static int s_uploadEstimateTime;
// Tells "never estimated" apart from an estimate made at clock value 0; while it is false the
// stored time and seconds are not consulted.
static bool s_uploadEstimated;
static int s_uploadSecondsLeft;

// Drops the cached upload estimate. Clearing the flag is what forces the next time-remaining query
// to compute afresh, even if it comes within the same second as the last one.
void Expression_ResetFunctionState()
{
    s_uploadEstimateTime = 0;
    s_uploadEstimated = false;
    s_uploadSecondsLeft = 0;
}

// Truth values travel on the stack as the ints 1 and 0.
static void Expression_PushBool(OperandStack *stack, bool value)
{
    Expression_PushInt(stack, value ? 1 : 0);
}

// Playback and cameras

EXPRESSION_HANDLER(Expr_IsDemoPlaying)
{
    Expression_PushBool(stack, Demo_IsPlaying());
}

EXPRESSION_HANDLER(Expr_IsDemoClipRecording)
{
    Expression_PushBool(stack, Demo_IsClipRecording());
}

EXPRESSION_HANDLER(Expr_IsDemoClipPlaying)
{
    Expression_PushBool(stack, Demo_IsClipPlaying());
}

EXPRESSION_HANDLER(Expr_IsDemoClipPreviewRunning)
{
    Expression_PushBool(stack, Demo_IsClipPreviewRunning());
}

EXPRESSION_HANDLER(Expr_IsDemoMovieRendering)
{
    Expression_PushBool(stack, Demo_IsRenderMovieMode());
}

EXPRESSION_HANDLER(Expr_IsDemoThirdPersonCamera)
{
    // Playback is tested first, so the camera mode is asked for only while a demo plays.
    Expression_PushBool(stack, Demo_IsPlaying() && Demo_IsThirdPersonCamera());
}

EXPRESSION_HANDLER(Expr_IsDemoMovieCamera)
{
    Expression_PushBool(stack, Demo_IsPlaying() && Demo_IsFreeCamera());
}

EXPRESSION_HANDLER(Expr_IsDisplayingPartyScoreboard)
{
    Expression_PushBool(stack, Demo_IsScoreboardModeSet());
}

EXPRESSION_HANDLER(Expr_IsDemoHighlightReelMode)
{
    Expression_PushBool(stack, Demo_IsCreateHighlightReelMode());
}

EXPRESSION_HANDLER(Expr_IsDemoCameraEditMode)
{
    Expression_PushBool(stack, Demo_IsDollyCamEnabled());
}

EXPRESSION_HANDLER(Expr_IsDemoDollyCamera)
{
    Expression_PushBool(stack, (Demo_IsPlaying() && Demo_IsDollyCameraMode()));
}

EXPRESSION_HANDLER(Expr_GetHighlightedCameraMarker)
{
    // Gives -1 outside playback or outside the dolly camera, because 0 is a valid marker index.
    Expression_PushInt(stack, Demo_IsPlaying() && Demo_IsDollyCameraMode() ? Demo_GetHighlightedDollyCamMarker() : -1);
}

EXPRESSION_HANDLER(Expr_IsRepositioningCameraMarker)
{
    Expression_PushBool(stack, Demo_IsRepositioningDollyCamMarker());
}

EXPRESSION_HANDLER(Expr_GetDollyCamMarkerCount)
{
    Expression_PushInt(stack, Demo_IsPlaying() ? Demo_GetDollyCamMarkerCount() : 0);
}

EXPRESSION_HANDLER(Expr_GetDemoSegmentCount)
{
    Expression_PushInt(stack, Demo_GetSegmentCount());
}

EXPRESSION_HANDLER(Expr_IsClipModified)
{
    Expression_PushBool(stack, (Demo_IsPlaying() && Demo_HasModifiedSegments()));
}

EXPRESSION_HANDLER(Expr_CanStartDemoPlayback)
{
    Expression_PushBool(stack, Party_AllMembersDownloadedFilm());
}

// The film

static void Expression_PushWhilePlaying(OperandStack *stack, const char *(*text)())
{
    // The getter is passed as a function and not as a ready text, so it is called only during
    // playback; otherwise the menu gets an empty text.
    Expression_PushString(stack, Demo_IsPlaying() ? text() : "");
}

EXPRESSION_HANDLER(Expr_GetDemoTitleName)
{
    Expression_PushWhilePlaying(stack, Demo_GetFilmName);
}

EXPRESSION_HANDLER(Expr_GetDemoTitleDescription)
{
    Expression_PushWhilePlaying(stack, Demo_GetFilmDescription);
}

EXPRESSION_HANDLER(Expr_GetDemoAuthor)
{
    Expression_PushWhilePlaying(stack, Demo_GetFilmAuthor);
}

EXPRESSION_HANDLER(Expr_GetDemoTimeInfo)
{
    Expression_PushWhilePlaying(stack, Demo_GetFilmCreationDateText);
}

EXPRESSION_HANDLER(Expr_GetDemoDuration)
{
    Expression_PushWhilePlaying(stack, Demo_GetFilmDurationText);
}

EXPRESSION_HANDLER(Expr_GetDemoFileID)
{
    Expression_PushTracedString(stack, "GetDemoFileID() = %s\n", va("%" PRIu64, LiveFileShare_GetCurrentFileId()));
}

EXPRESSION_HANDLER(Expr_CanRateFilmInTheater)
{
    const bool canRate = LiveFileShare_GetRatingCount() > 0 && LiveFileShare_IsRatingAllowed();
    Expression_PushTracedInt(stack, "CanRateFileInTheater() = %d\n", canRate ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetFileShareTotalVotes)
{
    Expression_PushTracedInt(stack, "GetFileShareTotalVotes() = %d\n", 0);
}

EXPRESSION_HANDLER(Expr_GetRenderTooltip)
{
    const dvar_t *duration = Dvar_FindByName("demoRenderDuration");
    const int seconds = duration ? Dvar_GetInt(duration) : 0;
    char number[NUMBER_TEXT_SIZE];
    // The same 60-second test picks both the number and the string key, so the two must change
    // together. A duration of 45 gives "45" with the seconds text, while 150 gives "2" with the
    // minutes text, since the division drops the remainder. A missing dvar counts as 0 seconds.
    std::snprintf(number, sizeof(number), "%d", seconds < 60 ? seconds : seconds / 60);
    const char *args[] = {number};
    Expression_PushString(
        stack, Expression_TranslateWithArgs(seconds < 60 ? "MPUI_RENDER_CLIP_DESC" : "MPUI_RENDER_CLIP_DESC_MINUTES", 1, args));
}

// Transfers

// The optional kind: the top value when the stack holds one; "demo" takes the film recorded so
// far as the total.
static int Expression_PopUploadTotal(OperandStack *stack, int controller)
{
    // The count check comes first because the argument is optional and popping needs a list on the
    // stack. An argument other than "demo" is still consumed and then falls through to the storage
    // total.
    if (stack->numOperandLists > 0 && !I_stricmp(Expression_PopText(stack), "demo"))
        return Demo_GetFileSize();
    return LiveStorage_GetUploadTotal(controller);
}

EXPRESSION_HANDLER(Expr_GetDownloadProgress)
{
    const int controller = Expression_Controller(localClientNum);
    int downloaded;
    int rate;
    LiveStorage_GetDownloadProgress(controller, &downloaded, &rate);
    const int total = LiveStorage_GetDownloadTotal(controller);
    // A zero total would divide by zero, and a total below the downloaded count would give more
    // than 100, so both report 0 percent.
    const bool known = total != 0 && total >= downloaded;
    // The division runs in double because an int division would yield 0 until the end; 50 of 200
    // gives 25, and fractions are cut off, so 2 of 3 gives 66.
    Expression_PushInt(stack, known ? static_cast<int>(static_cast<double>(downloaded) / total * 100.0) : 0);
}

EXPRESSION_HANDLER(Expr_GetUploadProgress)
{
    const int controller = Expression_Controller(localClientNum);
    const int total = Expression_PopUploadTotal(stack, controller);
    int uploaded;
    int rate;
    LiveStorage_GetUploadProgress(controller, &uploaded, &rate);
    // Taking the larger of the two keeps the result at 100 or less when the total lags behind:
    // uploaded 50 with total 0 gives 100, and with total 200 gives 25. Only when both are 0 is the
    // division skipped.
    const int whole = total > uploaded ? total : uploaded;
    const int percent = whole ? static_cast<int>(static_cast<double>(uploaded) / whole * 100.0) : 0;
    Expression_PushTracedInt(stack, "GetUploadProgress() = %d\n", percent);
}

// "MENU_TIMEREMAINING_*" with days, hours, minutes and seconds as they apply.
static const char *Expression_FormatTimeRemaining(int seconds)
{
    const int days = seconds > SECONDS_PER_DAY ? seconds / SECONDS_PER_DAY : 0;
    int rest = seconds > SECONDS_PER_DAY ? seconds % SECONDS_PER_DAY : seconds;
    // Once a larger unit is present, the smaller ones are computed even if they come out as 0. For
    // 90000 seconds, days is 1 and rest is 3600, giving 1, 1, 0 and 0; for 3725 it is 1 hour, 2
    // minutes and 5 seconds.
    const int hours = rest > 3600 || days ? rest / 3600 : 0;
    rest -= hours * 3600;
    const int minutes = rest > 60 || days || hours ? rest / 60 : 0;
    rest -= minutes * 60;
    const char *key = days ? "MENU_TIMEREMAINING_DHMS"
                      : hours ? "MENU_TIMEREMAINING_HMS"
                      : minutes ? "MENU_TIMEREMAINING_MS"
                                : "MENU_TIMEREMAINING_S";
    // One row per possible unit. The argument list stores pointers into these rows, so they have
    // to stay in place until the substitution below is done.
    char numbers[4][NUMBER_TEXT_SIZE];
    UI_SubstitutionArgs arguments{};
    auto add = [&](int value) {
        std::snprintf(numbers[arguments.argCount], NUMBER_TEXT_SIZE, "%d", value);
        arguments.args[arguments.argCount] = numbers[arguments.argCount];
        ++arguments.argCount;
    };
    // These conditions mirror the choice of key: the number of values added must match what that
    // key's text expects, in order from the largest unit to the seconds.
    if (days)
        add(days);
    if (days || hours)
        add(hours);
    if (days || hours || minutes)
        add(minutes);
    add(rest);
    char text[TIME_REMAINING_SIZE];
    UI_SubstituteArgsInto(UI_TranslateString(key), &arguments, text, sizeof(text));
    // The text is a local array, so it is handed out through va's buffer and not by its own
    // address.
    return va("%s", text);
}

EXPRESSION_HANDLER(Expr_GetUploadTimeRemaining)
{
    const int controller = Expression_Controller(localClientNum);
    // Popped before the cache check, so the optional argument leaves the stack even when the
    // stored estimate is reused.
    const int total = Expression_PopUploadTotal(stack, controller);
    const int now = Sys_Milliseconds();
    if (!s_uploadEstimated || now - s_uploadEstimateTime >= UPLOAD_ESTIMATE_INTERVAL_MS) {
        int uploaded;
        int rate;
        LiveStorage_GetUploadProgress(controller, &uploaded, &rate);
        // No rate yet means no estimate rather than a division by zero.
        s_uploadSecondsLeft = total != 0 && total >= uploaded && rate > 0 ? (total - uploaded) / rate : 0;
        s_uploadEstimateTime = now;
        s_uploadEstimated = true;
    }
    // An estimate of a full day or longer is shown as nothing; 86399 is the largest value that is
    // formatted, as 23 hours, 59 minutes and 59 seconds.
    const char *text = s_uploadSecondsLeft >= SECONDS_PER_DAY ? "" : Expression_FormatTimeRemaining(s_uploadSecondsLeft);
    Expression_PushTracedString(stack, "GetUploadTimeRemaining() = %s\n", text);
}

// Theater segments, markers and messages

EXPRESSION_HANDLER(Expr_GetDemoSegmentInformation)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    if (list.operandCount != 2) {
        Expression_Error("Expected 2 parameters to getDemoSegmentInformation()\n");
        // The error path pushes a text as well, so the surrounding expression still finds an
        // operand.
        Expression_PushString(stack, "");
        return;
    }
    const int segment = Expression_OperandToInt(&list.operands[0]);
    const char *field = Expression_OperandAsTempString(&list.operands[1]);
    Expression_PushString(stack, Demo_GetSegmentColumn(segment, field));
}

EXPRESSION_HANDLER(Expr_GetDemoSaveScreenName)
{
    Expression_PushString(stack, Demo_GetItemName(Expression_PopText(stack)));
}

EXPRESSION_HANDLER(Expr_GetDemoSaveScreenDescription)
{
    Expression_PushString(stack, Demo_GetItemDescription(Expression_PopText(stack)));
}

// Upper-cases a temporary copy, leaving the source string untouched; the const_cast only reopens
// that copy for writing. Use the result at once, since the buffer is temporary.
static const char *Expression_UpperCopy(const char *text)
{
    char *copy = const_cast<char *>(Expression_TempText(text));
    for (char *c = copy; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return copy;
}

static const char *Expression_MarkerNumberText(const char *reference, int marker)
{
    char number[NUMBER_TEXT_SIZE];
    // Markers count from 0 internally and from 1 on screen, so marker 0 reads "1". The "markerNum"
    // field keeps the raw index.
    std::snprintf(number, sizeof(number), "%d", marker + 1);
    const char *args[] = {number};
    return Expression_TranslateWithArgs(reference, 1, args);
}

// Field names are matched without regard to case, and an unknown one gives an empty text. The
// caller has already ruled out negative markers.
static const char *Expression_DollyMarkerField(int localClientNum, int marker, const char *field)
{
    const float scale = Demo_GetDollyCamSpeed(localClientNum, marker);
    if (!I_stricmp(field, "markerNum"))
        return va("%d", marker);
    if (!I_stricmp(field, "markerDisplayName"))
        return Expression_MarkerNumberText("MENU_DEMO_DOLLYCAM_CAM_NUMBER_CAPS", marker);
    if (!I_stricmp(field, "previewMarkerDisplayName"))
        return Expression_MarkerNumberText("MENU_DEMO_DOLLYCAM_PREVIEW_CAM_NUMBER_CAPS", marker);
    if (!I_stricmp(field, "timeScaleModeAndInterpolatedValue")) {
        const char *mode = Expression_UpperCopy(Demo_GetDollySpeedSettingName(marker));
        // A speed that is not positive is left out, leaving the mode name alone; a speed of 0.5
        // adds " - 0.5x".
        return scale > 0.0f ? va("%s - %0.1fx", mode, scale) : va("%s", mode);
    }
    if (!I_stricmp(field, "timeScaleValue"))
        return va("%f", Demo_GetDollyCamMarkerSpeedValue(marker));
    if (!I_stricmp(field, "timeScaleMode"))
        return Demo_GetDollySpeedSettingName(marker);
    if (!I_stricmp(field, "interpolatedTimeScale"))
        return scale > 0.0f ? va("%0.1fx", scale) : "";
    return "";
}

EXPRESSION_HANDLER(Expr_GetDollyCamMarkerInformationForTime)
{
    // The field name is popped before playback is checked, so the argument is consumed on every
    // path.
    const char *field = Expression_PopText(stack);
    const CgameGlobals *cgameGlob = Demo_IsPlaying() ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    // Looks up the marker at the client's current time, or at time 0 without client globals. A
    // negative result, also used when nothing plays, becomes an empty text below.
    const int marker = Demo_IsPlaying() ? Demo_GetDollyCamMarkerAtTime(cgameGlob ? cgameGlob->time : 0) : -1;
    Expression_PushString(stack, marker < 0 ? "" : Expression_DollyMarkerField(localClientNum, marker, field));
}

EXPRESSION_HANDLER(Expr_GetDemoFreeCamModeName)
{
    Expression_PushTracedString(stack, "GetDemoFreeCamModeName() = %s\n", Demo_GetFreeCameraModeName());
}

EXPRESSION_HANDLER(Expr_GetTheaterFilmNotSelectedMessage)
{
    const PartyMember *host = Expression_PartyHost(&g_lobbyData);
    // Without a host, the message is still built, with an empty name in its place.
    const char *args[] = {host ? host->name : ""};
    const char *text = Expression_TranslateWithArgs("MENU_THEATER_FILM_NOT_SELECTED", 1, args);
    Expression_PushTracedString(stack, "GetTheaterFilmNotSelectedMessage() = %s\n", text);
}

EXPRESSION_HANDLER(Expr_DoAllPlayersHaveMapForDemo)
{
    // The argument's value does not matter here, but it has to come off the stack so that the
    // result replaces it.
    Expression_PopText(stack);
    Expression_PushTracedInt(stack, "DoAllPlayersHaveMapForDemo() = %d\n", 1);
}
