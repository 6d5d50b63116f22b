/*
 * Turns typed console commands into calls on the film, clip, camera, screenshot, file share and
 * lobby code. Demo_RegisterCommands walks one table of names and handlers; the handlers mostly run
 * their checks as a short-circuit chain, so the first refusal prints its message and the operation
 * is not reached. The on-screen keyboard is a round trip through the single record s_keyboard:
 * demo_keyboard fills it and queues the command that opens the keyboard, the getters serve its
 * fields, and Demo_KeyboardComplete sends the typed text on by the stored mode and clears it.
 * There is one such record, so a second demo_keyboard replaces the first.
 */
#include "demo/demo_commands.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "client/client.h"
#include "client_mp/party_demo.h"
#include "ddl/livestats_storage.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_download.h"
#include "demo/demo_dvars.h"
#include "demo/demo_file.h"
#include "demo/demo_play.h"
#include "demo/demo_keyframe.h"
#include "demo/demo_menus.h"
#include "demo/demo_screenshot.h"
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_lobby.h"
#include "demo/demo_reel.h"
#include "demo/demo_playback.h"
#include "demo/demo_stream.h"
#include "live/live_fileshare.h"
#include "live/live_fileshare_names.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "ui/ui_active.h"
#include "ui/ui_emblem_editor.h"
#include "ui/ui_menus.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"

namespace {
const char *const LAG_FLAG_USAGE = "demo_setlagflag usage: demo_setlagflag <low/med/high>\n";
const char *const NOT_PLAYING = "We are not playing a demo.\n";
const char *const NOT_INITED = "Playback memory isnt inited.\n";
const char *const NOT_PLAYING_SCREENSHOT = "The demo system not playing a demo. So, cannot take a screenshot\n";
const char *const NOT_PLAYING_BACK = "The demo system not playing back.\n";
const char *const NOT_REEL_MODE = "We are not in highlight reel mode..\n";
const char *const PLAY_USAGE =
    "Usage: demo_play <demoname> [optionalParam] . [OptionalParam] currently handles RenderMovie <matchID> "
    "<fileSlot> (called through demo_rendermovie) or CreateHighlightReel (called through demo_createhighlightreel).";

// The movie render's match and file slot from "demo_play <name> RenderMovie <matchID> <slot>".
uint64_t s_renderMatchId;
int s_renderFileSlot;

// Prints the usage on channel 0 unless the argument count (the command name counted) is in range.
bool HasArgs(int least, int most, const char *usage, int channel = CON_CHANNEL_DONT_FILTER)
{
    // The bounds include the command name: HasArgs(2, 3) takes one required and one optional
    // argument, so "demo_keyboard clipName" counts 2 and passes, while "demo_keyboard" alone
    // counts 1 and prints the usage.
    const int argc = Cmd_Argc();
    if (argc >= least && argc <= most)
        return true;
    Com_Printf(channel, "%s", usage);
    return false;
}

// Prints the refusal (an error on channel 25) when the condition fails.
bool Holds(bool condition, const char *refusal)
{
    // The condition is handed back unchanged, so a check and its message fit as one term of an &&
    // chain. The terms behind a failed one are not evaluated, which keeps it to one refusal for
    // each command.
    if (!condition)
        Com_PrintError(CON_CHANNEL_CLIENT, "%s", refusal);
    return condition;
}

// Asks whether a film is playing. IsInited asks for the playback record instead; handlers pick the
// one their operation depends on.
bool IsPlaying()
{
    return Holds(Demo_IsPlaying(), NOT_PLAYING);
}

bool IsInited()
{
    return Holds(Demo_IsPlaybackInited(), NOT_INITED);
}

// A number argument; false, with the refusal, for anything but an integer in [low, high].
bool IntArg(int index, int low, int high, const char *what, int *out)
{
    // On refusal *out stays untouched, so the default the caller put there survives.
    const char *text = Cmd_Argv(index);
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // An empty text is caught by its first character, trailing characters by *end: "12" passes,
    // "12x" stops at the x and is refused. The range test runs on the long, before the value is
    // narrowed to int.
    if (!text[0] || *end || value < low || value > high) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Bad %s %s\n", what, text);
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

// The film's name without a trailing ".demo".
void PlainDemoName(const char *name, char *out, int size)
{
    // The copy is cut to size first and the ending is looked for in the cut copy. One ending is
    // removed, in either case: "match.DEMO" gives "match", and "a.demo.demo" gives "a.demo".
    I_strlcpy(out, name, size);
    const int length = static_cast<int>(std::strlen(out));
    // The length must exceed 5, the length of ".demo", so a name that is nothing but the ending
    // stays as it is and does not become empty.
    if (length > 5 && !I_stricmp(out + length - 5, ".demo"))
        out[length - 5] = '\0';
}

// Adds the mode named by the second argument to demo.playMode. Bits are ORed in, and a word that
// matches none of the modes leaves the film in plain playback without an error.
void SetPlayMode(int argc)
{
    if (argc < 3)
        return;
    const char *mode = Cmd_Argv(2);
    // RenderMovie needs its match and slot, so it counts only with all five arguments; "demo_play
    // x RenderMovie" has three and sets nothing. The other two modes ignore further arguments.
    if (!I_stricmp(mode, "RenderMovie") && argc == 5) {
        demo.playMode |= DEMO_PLAY_MODE_RENDER_MOVIE;
        s_renderMatchId = std::strtoull(Cmd_Argv(3), nullptr, 10);
        s_renderFileSlot = std::atoi(Cmd_Argv(4));
    } else if (!I_stricmp(mode, "CreateHighlightReel")) {
        demo.playMode |= DEMO_PLAY_MODE_CREATE_HIGHLIGHT_REEL;
        LiveStats_IncrementPlayerStat(0, "HIGHLIGHTS_CREATED");
    } else if (!I_stricmp(mode, "Shoutcast")) {
        demo.playMode |= DEMO_PLAY_MODE_SHOUTCAST;
        LiveStats_IncrementPlayerStat(0, "FILMS_SHOUTCASTED");
    }
}

// Starts a film by name. Everything that can be refused from the arguments alone is tested before
// the running film is stopped, so a wrong command leaves that film playing; once Demo_Stop has
// run, a failure to open or start the new one does not bring the old one back.
void Demo_Play_f()
{
    const int argc = Cmd_Argc();
    // Four arguments are refused because no form has that many: 2 is a plain play, 3 adds a mode,
    // 5 is RenderMovie with its match and slot.
    if (argc != 2 && argc != 3 && argc != 5) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", PLAY_USAGE);
        return;
    }
    if (Demo_IsRecording()) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "You cant play a demo file when it is recording.");
        return;
    }
    char name[DEMO_FILE_NAME_SIZE];
    // The name goes into a local buffer because demo.name still holds the running film, which the
    // check below compares it with.
    PlainDemoName(Cmd_Argv(1), name, sizeof(name));
    if (Demo_IsPlaying() && !I_stricmp(name, demo.name)) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "Already playing demo file %s.", name);
        return;
    }
    // The name is opened under "demos" only: a path from the console stays inside it.
    if (!Demo_IsPlainFileName(name)) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "Demo Initialization Failed!!. Couldnt start demo playback.");
        return;
    }
    if (Demo_IsPlaying())
        Demo_Stop(0);
    // Mode and name are set after the reset, so nothing it clears can take them away again.
    Demo_Reset();
    SetPlayMode(argc);
    I_strlcpy(demo.name, name, sizeof(demo.name));
    demo.file = Demo_OpenForRead(va("%s.demo", demo.name), false);
    if (demo.file) {
        Demo_SetUploadSocketBufferSize(Dvar_GetInt(demo_streamingSendSocketBuffSizeForOtherUploads));
        // The playing state is set before the start-up call and has to be taken back by hand when
        // that call fails. The failure path also closes the file and zeroes the handle, since 0 is
        // what marks no open file here.
        Demo_SetState(DEMO_STATE_PLAYING);
        if (Demo_StartPlaybackForController(0))
            return;
        Demo_SetState(DEMO_STATE_IDLE);
        Demo_FileClose(demo.file);
        demo.file = 0;
    }
    Com_PrintError(CON_CHANNEL_DONT_FILTER, "Demo Initialization Failed!!. Couldnt start demo playback.");
}

void Demo_Stop_f()
{
    if (Demo_IsIdle()) {
        Com_PrintError(CON_CHANNEL_CLIENT, "We are not recording/playing a demo.\n");
        return;
    }
    Demo_Stop(0);
}

// The seeks need the film's client past its start-up.
bool IsPlayingLoaded()
{
    const LocalClientState *state = CL_GetLocalClientState(0);
    // The null test stands before the read of connectionState, so a missing client state gives the
    // ordinary refusal.
    return Holds(Demo_IsPlaying() && state && state->connectionState > CA_LOGO, NOT_PLAYING);
}

// demo_forward and demo_back: an optional server time, else the previous keyframe (-1).
template <void (*Jump)(int)> void Demo_Jump_f()
{
    // A handler takes no parameters, so the direction is a template argument and each command gets
    // its own instance. Comparing Jump with Demo_JumpForward serves only to pick the name in the
    // debug line.
    if (!IsPlayingLoaded())
        return;
    const char *const name = Jump == Demo_JumpForward ? "DemoForward" : "DemoBack";
    // Typed times start at 0, so -1 can stand for "no time given" without meeting a real one.
    int time = -1;
    if (Cmd_Argc() > 1) {
        if (!IntArg(1, 0, INT32_MAX, "server time", &time))
            return;
        Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES, "%s - We need to jump back to %d\n", name, time);
    } else {
        Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES, "%s - We need to jump back to the previous keyframe.\n", name);
    }
    Jump(time);
}

void Demo_JumpToStart_f()
{
    if (IsPlayingLoaded())
        Demo_JumpToStart();
}

void Demo_SwitchPlayer_f()
{
    if (!HasArgs(3, 3,
                 "Usage: demo_switchplayer <direction> <clientNum>. <direction> :  0 - clockwise, 1 - anticlockwise. \n",
                 CON_CHANNEL_CLIENT) ||
        !Holds(Demo_IsPlaybackInited(), NOT_PLAYING))
        return;
    int direction = 0;
    int clientNum = 0;
    // The highest client number comes from the film's header: with maxClients at 12 the last one
    // accepted is 11. The playback check above must therefore come before this line.
    if (IntArg(1, 0, 1, "direction", &direction) &&
        IntArg(2, 0, demo.header.maxClients - 1, "client number", &clientNum))
        Demo_SwitchPlayer(direction, clientNum);
}

// Gives Demo_StartClipRecord the shape the template below takes, no parameters and no result. Its
// bool is dropped, so a start that fails prints nothing here.
void StartClipRecord()
{
    Demo_StartClipRecord(0);
}

// Wraps an operation that needs a playing film and no arguments. The commands with a usage line
// check their argument count first and then call the wrapper.
template <void (*Operation)()> void Demo_PlayingOnly_f()
{
    if (IsPlaying())
        Operation();
}

void Demo_StartClipRecord_f()
{
    if (HasArgs(1, 1, "Usage: demo_startcliprecord\n"))
        Demo_PlayingOnly_f<StartClipRecord>();
}

void Demo_PreviewClip_f()
{
    if (HasArgs(1, 1, "Usage: demo_previewclip\n"))
        Demo_PlayingOnly_f<Demo_PreviewClip>();
}

void Demo_DeleteClip_f()
{
    if (HasArgs(1, 1, "Usage: demo_deleteclip\n"))
        Demo_PlayingOnly_f<Demo_DeleteClip>();
}

void Demo_SaveAndUploadClip_f()
{
    int slot = 0;
    if (HasArgs(2, 2, "Usage: demo_saveanduploadclip <slotNum>.") && IsInited() &&
        IntArg(1, 0, INT32_MAX, "slot", &slot))
        Demo_SaveAndUploadClip(slot);
}

void Demo_SaveSegment_f()
{
    // Text that is not a number reads as 0, which keeps the segment; only a nonzero number
    // discards it.
    if (HasArgs(2, 2, "Usage: demo_savesegment <discard>") && IsPlaying())
        Demo_SaveSegment(std::atoi(Cmd_Argv(1)) != 0);
}

void Demo_MoveSegment_f()
{
    int from = 0;
    int to = 0;
    if (HasArgs(3, 3, "Usage: demo_movesegment <fromSegmentIndex> <toSegmentIndex>\n") && IsInited() &&
        IntArg(1, 0, INT32_MAX, "segment source segment index", &from) &&
        IntArg(2, 0, INT32_MAX, "segment destination segment index", &to) &&
        Holds(from != to, "Source and destination segment index is the same\n"))
        Demo_MoveSegment(from, to);
}

void Demo_DeleteSegment_f()
{
    int index = 0;
    // The usage line names the move command.
    if (HasArgs(2, 2, "Usage: demo_movesegment <segmentIndex>.\n") && IsInited() &&
        IntArg(1, 0, INT32_MAX, "segment index", &index))
        Demo_DeleteSegment(index);
}

void Demo_PreviewSegment_f()
{
    // Stays -1 when no index is typed. IntArg refuses negatives, so a typed index cannot be
    // mistaken for it.
    int index = -1;
    if (HasArgs(1, 2, "Usage: demo_previewsegment [segmentIndex].\n") && IsPlaying() &&
        (Cmd_Argc() < 2 || IntArg(1, 0, INT32_MAX, "segment index", &index)))
        Demo_PreviewSegment(index);
}

void Demo_MergeSegments_f()
{
    Demo_PlayingOnly_f<Demo_MergeSegments>();
}

void Demo_SwitchTransition_f()
{
    if (!HasArgs(3, 3, "Usage: demo_switchtransition <index> <transitionValue>."))
        return;
    if (!Demo_IsPlaybackInited()) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "Error: Demo Playback Buffer is not inited.\n");
        return;
    }
    int index = 0;
    int transition = 0;
    // Both numbers are read before anything is changed, so a bad transition leaves the segment as
    // it was. The values taken are 0 and 1.
    if (IntArg(1, 0, INT32_MAX, "segment index", &index) && IntArg(2, 0, 1, "transition", &transition))
        Demo_SetSegmentTransition(index, transition);
}

// The on-screen keyboard the theater last opened: its mode, title and longest text.
struct DemoKeyboard {
    // Index into the modes table of Demo_Keyboard_f, and the same number as the KEYBOARD_
    // constants further down. 0 means that no keyboard is waiting for text.
    int mode;
    char title[DEMO_KEYBOARD_TITLE_SIZE];
    // Longest text in characters, without the terminator; CopyTyped adds the room for it.
    int maxLength;
    // Has a meaning only while namingSegment is set; in the other modes it is 0, and
    // Demo_GetKeyboardSegmentIndex returns -1 in its place.
    int segmentIndex;
    bool namingSegment;
} s_keyboard;

void Demo_Keyboard_f()
{
    // The position in this table becomes the stored mode, so its order must match the KEYBOARD_
    // constants. From 2 on, even positions are names and odd ones descriptions; a new pair has to
    // keep that, since the title and length below are chosen by it.
    static const char *const modes[] = {"none",          "segmentName",    "clipName",       "clipDesc",
                                        "screenshotName", "screenshotDesc", "filmName",       "filmDesc",
                                        "customgameName", "customgameDesc", "emblemName",     "emblemDesc"};
    if (!HasArgs(2, 3, "Usage: demo_keyboard <type> [segmentIndex]\n"))
        return;
    // Starts at 0, the place of "none", so an unknown word and the word "none" itself are refused
    // alike.
    int mode = 0;
    for (int i = 0; i < static_cast<int>(sizeof(modes) / sizeof(modes[0])); ++i) {
        if (!I_stricmp(Cmd_Argv(1), modes[i]))
            mode = i;
    }
    if (mode == 0) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "Error: Unknown demo keyboard mode.\n");
        return;
    }
    // Naming a segment, clip or screenshot needs a film in the theater.
    if (mode <= 5 && !Demo_IsPlaybackInited())
        return;
    const char *title = nullptr;
    int maxLength = 0;
    switch (mode) {
    case 1:
        title = "MENU_SEGMENT";
        maxLength = DEMO_SEGMENT_NAME_SIZE;
        break;
    case 2:
    case 3:
        title = "MENU_CLIP";
        break;
    case 4:
    case 5:
        title = "MENU_SCREENSHOT";
        break;
    default:
        title = mode % 2 ? "MENU_FILESHARE_NEWDESCRIPTION" : "MENU_FILESHARE_NEWNAME";
        break;
    }
    // Mode 1 is odd but is a name, so it is left out and keeps the length set in the switch. For
    // the rest the parity decides: clipDesc is 3 and gets the description length, filmName is 6
    // and gets the name length.
    if (mode != 1)
        maxLength = mode % 2 ? DEMO_DESCRIPTION_SIZE : DEMO_NAME_SIZE;
    s_keyboard.mode = mode;
    // The translated title is copied into the record, so the getter can hand out a pointer that
    // does not depend on the translation's own storage.
    I_strlcpy(s_keyboard.title, UI_TranslateString(title), sizeof(s_keyboard.title));
    s_keyboard.maxLength = maxLength;
    s_keyboard.namingSegment = mode == 1;
    s_keyboard.segmentIndex = 0;
    if (mode == 1) {
        // The segment named: the one given, else the next to be saved.
        const DemoPlayback *p = demo.playback;
        // Segments count from 0, so the count is also the index of the next free slot: with
        // segments 0, 1 and 2 saved the new one gets 3.
        const int count = p ? p->segmentCount : 0;
        s_keyboard.segmentIndex = Cmd_Argc() > 2 ? std::atoi(Cmd_Argv(2)) : count;
    }
    // The keyboard is opened through the command buffer, after the record is complete, so the
    // fields are ready when the command runs.
    Cbuf_AddText(0, va("ui_keyboard_new %d\n", 1));
}

// Shared by screenshots and segment thumbnails, which differ only in wording. The film check comes
// first, so without a film the stereo setting is not looked at.
bool CanCapture(const char *notPlaying, const char *stereo)
{
    return Holds(Demo_IsPlaying(), notPlaying) && Holds(!Dvar_IsOnByName("r_dualPlayEnable"), stereo);
}

void Demo_Screenshot_f()
{
    // The height used when none is typed; a typed one must be at least 1.
    int height = 1440;
    if (HasArgs(1, 2, "Usage: demo_screenshot <height>.") &&
        CanCapture(NOT_PLAYING_SCREENSHOT, "Screenshots are not supported in Stereo 3D.\n") &&
        Holds(!Demo_IsDollyCamEnabled(), "Screenshots cannot be taken when in edit mode.\n") &&
        Holds(!Demo_IsDollyCameraMode(), "Screenshots cannot be taken when in dolly mode.\n") &&
        (Cmd_Argc() < 2 || IntArg(1, 1, INT32_MAX, "height", &height)))
        Demo_TakeScreenshot(height);
}

void Demo_SaveScreenshot_f()
{
    const char *const usage = "Usage: demo_savescreenshot <discard> [slot].";
    if (!HasArgs(2, 3, usage) || !Holds(Demo_IsPlaying(), NOT_PLAYING_SCREENSHOT))
        return;
    const bool discard = std::atoi(Cmd_Argv(1)) != 0;
    int slot = 0;
    if (Cmd_Argc() > 2) {
        // A slot goes only with a screenshot that is kept.
        if (discard) {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
            return;
        }
        if (!IntArg(2, 0, INT32_MAX, "slot", &slot))
            return;
    }
    // The picture is saved before it is cleared, and a discard goes straight to the clearing. The
    // refusals above return before either step, so after a mistyped slot the picture is still held
    // and the command can be given again.
    if (!discard)
        Demo_SaveScreenshot(0, slot);
    Demo_ClearScreenshot();
}

void Demo_CaptureSegmentThumbnail_f()
{
    if (!HasArgs(1, 1, "Usage: demo_capturesegmentthumbnail") ||
        !CanCapture("The demo system not playing a demo. So, cannot capture thumbnail\n",
                    "Thumbnail are not supported in Stereo 3D.\n") ||
        !Holds(!Demo_IsDollyCamEnabled(), "Thumbnails cannot be taken when in edit mode.\n") ||
        !Holds(!Demo_IsDollyCameraMode(), "Thumbnails cannot be taken when in dolly mode.\n"))
        return;
    // The frame's picture is not captured by this program, so the segment keeps no thumbnail.
}

bool InHighlightReel()
{
    // The playing test comes first, so without a film the message is about playback and not about
    // the reel mode.
    return Holds(Demo_IsPlaying(), NOT_PLAYING_BACK) && Holds(Demo_IsCreateHighlightReelMode(), NOT_REEL_MODE);
}

void Demo_RegenerateHighlightReel_f()
{
    if (HasArgs(1, 2, "Usage: demo_regeneratehighlightreel [rebuildHighlightReelTimeline]") && InHighlightReel())
        Demo_RegenerateHighlightReel(Cmd_Argc() > 1 && std::atoi(Cmd_Argv(1)) != 0);
}

void Demo_RebuildHighlightReelTimeline_f()
{
    if (HasArgs(1, 1, "Usage: demo_rebuildhighlightreeltimeline") && InHighlightReel())
        Demo_RebuildHighlightReelTimeline();
}

void Demo_SwitchControls_f()
{
    // Without an argument the next layout is stored.
    int layout = -1;
    if (Holds(Demo_IsPlaying(), "The demo system not playing.\n") &&
        (Cmd_Argc() < 2 || IntArg(1, 0, 3, "control configuration", &layout)))
        Demo_SwitchControls(layout);
}

void Demo_SetLagFlag_f()
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_SYSTEM, "%s", LAG_FLAG_USAGE);
        return;
    }
    // Unlike the theater commands, this one needs a film being recorded, not one being played.
    if (!Demo_IsRecording()) {
        Com_PrintError(CON_CHANNEL_SYSTEM,
                       "DEMO: Could not set the lag flag since a demo is not being recorded currently.\n");
        return;
    }
    const char *word = Cmd_Argv(1);
    const struct {
        const char *word;
        int flag;
    } words[] = {{"low", DEMO_LAG_FLAG_LOW}, {"med", DEMO_LAG_FLAG_MED}, {"high", DEMO_LAG_FLAG_HIGH}};
    // The words are matched without regard to case, and a match returns at once, so the error
    // below is reached only by an unknown word.
    for (const auto &entry : words) {
        if (!I_stricmp(word, entry.word)) {
            Demo_SetLagFlag(entry.flag);
            return;
        }
    }
    Com_PrintError(CON_CHANNEL_SYSTEM, "Could not set lag flag. Invalid input parameter %s. %s", word, LAG_FLAG_USAGE);
}

void Demo_ClearRenderFlag_f()
{
    Demo_ClearRenderMovieMode();
}

void Demo_AbortFileShareDownload_f()
{
    if (!LiveFileShare_IsIdle(0))
        Demo_AbortFileShareOperation(0);
}

void Demo_DownloadAndPlay_f()
{
    if (!HasArgs(2, 2, "Usage: demo_downloadandplay <pooled storage fileID>", CON_CHANNEL_SYSTEM))
        return;
    Demo_DownloadById(0, std::strtoull(Cmd_Argv(1), nullptr, 10));
}

// The five dolly-camera marker commands check the same things first; a refusal changes nothing.
bool CanEditDollyCam(int change)
{
    // The change code names the kind of edit, so Demo_CanChangeDollyCamMarkers can judge each kind
    // for itself. It is asked only while a film plays.
    return IsPlaying() && Demo_CanChangeDollyCamMarkers(change);
}

void Demo_AddDollyCamMarker_f()
{
    if (CanEditDollyCam(DEMO_DOLLY_CHANGE_ADD))
        Demo_AddDollyCamMarker();
}

void Demo_RemoveDollyCamMarker_f()
{
    int marker = 0;
    if (HasArgs(2, 2, "Usage: demo_removedollycammarker <markerNum>") && CanEditDollyCam(DEMO_DOLLY_CHANGE_REMOVE) &&
        IntArg(1, INT32_MIN, INT32_MAX, "marker", &marker))
        Demo_RemoveDollyCamMarker(marker);
}

void Demo_SwitchDollyCamMarker_f()
{
    int marker = 0;
    // -1 means that no direction was typed. Only a typed one, 0 or 1, brings in the demand for at
    // least two markers; going to a given marker does not need a second.
    int direction = -1;
    // A negative marker is the highlighted one.
    if (HasArgs(2, 3,
                "Usage: demo_switchdollycammarker <currentMarker> [direction]. [Direction] is optional - 0 for "
                "anticlockwise, 1 for clockwise") &&
        CanEditDollyCam(DEMO_DOLLY_CHANGE_JUMP) && IntArg(1, INT32_MIN, INT32_MAX, "marker", &marker) &&
        (Cmd_Argc() < 3 || (IntArg(2, 0, 1, "direction", &direction) &&
                            Holds(Demo_GetDollyCamMarkerCount() >= 2, "Theres less than 2 markers to cycle through.\n"))))
        Demo_SelectDollyCamMarker(marker, direction);
}

void Demo_RepositionDollyCamMarker_f()
{
    int marker = 0;
    // The marker must be 0 or more here and in the parameter update, while removing and switching
    // also let negative numbers through.
    if (HasArgs(2, 2, "Usage: demo_repositiondollycammarker <markerNum>") &&
        CanEditDollyCam(DEMO_DOLLY_CHANGE_REPOSITION) && IntArg(1, 0, INT32_MAX, "marker", &marker))
        Demo_StartRepositioningDollyCamMarker(marker);
}

void Demo_UpdateDollyCamMarkerParameters_f()
{
    int marker = 0;
    if (HasArgs(2, 2, "Usage: demo_updatedollycammarkerparameters <markerNum>") &&
        CanEditDollyCam(DEMO_DOLLY_CHANGE_UPDATE) && IntArg(1, 0, INT32_MAX, "marker", &marker))
        Demo_SetDollyCamMarkerSpeed(marker);
}

void Demo_PartyUpdateDemo_f()
{
    if (Cmd_Argc() != 6) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Error: Cannot call xpartyupdatedemo when argc is not 6.\n");
        return;
    }
    const uint64_t fileId = std::strtoull(Cmd_Argv(2), nullptr, 10);
    const long long size = std::strtoll(Cmd_Argv(3), nullptr, 10);
    // The size is read as 64 bits so that one too large for an int can be seen and turned into 0.
    // A plain cast of 3000000000 would give -1294967296. Zero, negative and unreadable sizes end
    // as 0 too.
    const int fileSize = size > 0 && size <= INT32_MAX ? static_cast<int>(size) : 0;
    Demo_UpdatePartyDemo(std::atoi(Cmd_Argv(1)) != 0, fileId, fileSize, Cmd_Argv(4),
                         std::strtoull(Cmd_Argv(5), nullptr, 10));
}

// Only a theater lobby, or a lobby of one, plays or stops a film for the lobby.
bool Demo_PartyLobbyCommandAllowed()
{
    if (Demo_IsTheaterLobby() || Demo_CountLobbyMembers() == 1)
        return true;
    Com_PrintError(CON_CHANNEL_SYSTEM, "Error, you're trying to use xpartyplayclient when you shouldn't.  This "
                                       "is only for theater lobby.\n");
    return false;
}

void Demo_PartyPlayDemo_f()
{
    if (Demo_PartyLobbyCommandAllowed())
        Lobby_PlayDemo(&g_lobbyData);
}

void Demo_PartyStopDemo_f()
{
    if (Demo_PartyLobbyCommandAllowed())
        Lobby_StopDemo(&g_lobbyData);
}

void Demo_FreeDemoMemory_f()
{
    // The running operation is aborted first; in the other order the download memory would be
    // released beneath it.
    Demo_AbortFileShareOperation(0);
    Demo_ReleaseDownloadMemory();
}

// One row of the command table. Row i is registered with s_commandRecords[i], so the two arrays go
// together by index.
struct DemoCommand {
    const char *name;
    xcommand_t handler;
};

// In their registration order.
const DemoCommand s_commands[] = {
    {"demo_play", Demo_Play_f},
    {"demo_stop", Demo_Stop_f},
    {"demo_forward", Demo_Jump_f<Demo_JumpForward>},
    {"demo_back", Demo_Jump_f<Demo_JumpBack>},
    {"demo_jumptostart", Demo_JumpToStart_f},
    {"demo_switchplayer", Demo_SwitchPlayer_f},
    {"demo_startcliprecord", Demo_StartClipRecord_f},
    {"demo_previewclip", Demo_PreviewClip_f},
    {"demo_deleteclip", Demo_DeleteClip_f},
    {"demo_saveanduploadclip", Demo_SaveAndUploadClip_f},
    {"demo_savesegment", Demo_SaveSegment_f},
    {"demo_movesegment", Demo_MoveSegment_f},
    {"demo_deletesegment", Demo_DeleteSegment_f},
    {"demo_previewsegment", Demo_PreviewSegment_f},
    {"demo_mergesegments", Demo_MergeSegments_f},
    {"demo_switchtransition", Demo_SwitchTransition_f},
    {"demo_keyboard", Demo_Keyboard_f},
    {"demo_screenshot", Demo_Screenshot_f},
    {"demo_savescreenshot", Demo_SaveScreenshot_f},
    {"demo_capturesegmentthumbnail", Demo_CaptureSegmentThumbnail_f},
    {"demo_regeneratehighlightreel", Demo_RegenerateHighlightReel_f},
    {"demo_rebuildhighlightreeltimeline", Demo_RebuildHighlightReelTimeline_f},
    {"demo_switchcontrols", Demo_SwitchControls_f},
    {"demo_setlagflag", Demo_SetLagFlag_f},
    {"demo_clearrenderflag", Demo_ClearRenderFlag_f},
    {"demo_abortfilesharedownload", Demo_AbortFileShareDownload_f},
    {"demo_downloadandplay", Demo_DownloadAndPlay_f},
    {"demo_adddollycammarker", Demo_AddDollyCamMarker_f},
    {"demo_removedollycammarker", Demo_RemoveDollyCamMarker_f},
    {"demo_switchdollycammarker", Demo_SwitchDollyCamMarker_f},
    {"demo_repositiondollycammarker", Demo_RepositionDollyCamMarker_f},
    {"demo_updatedollycammarkerparameters", Demo_UpdateDollyCamMarkerParameters_f},
    {"xpartyupdatedemo", Demo_PartyUpdateDemo_f},
    {"xpartyplaydemo", Demo_PartyPlayDemo_f},
    {"xpartystopdemo", Demo_PartyStopDemo_f},
    {"freeDemoMemory", Demo_FreeDemoMemory_f},
};

// Sized from the table, so a new row gets its record without a change here. The records are
// static, which keeps the pointers given to Cmd_AddCommand valid for the whole run.
cmd_function_t s_commandRecords[sizeof(s_commands) / sizeof(s_commands[0])];
} // namespace

// Registers the whole table once. "demo_play" stands for all of the commands in the check, so it
// must stay a row of the table under that name; otherwise the check would not find it and a
// restart would register everything again with records already in use.
void Demo_RegisterCommands()
{
    // The client start-up runs again after a restart; its commands stay registered.
    if (Cmd_FindCommand("demo_play"))
        return;
    for (size_t i = 0; i < sizeof(s_commands) / sizeof(s_commands[0]); ++i)
        Cmd_AddCommand(s_commands[i].name, s_commands[i].handler, &s_commandRecords[i]);
    Cmd_SetAutoComplete("demo_play", DEMO_FOLDER, "demo");
}

const char *Demo_GetKeyboardTitle()
{
    // Points into the shared record: the text changes with the next demo_keyboard and is empty
    // after a reset or a completed keyboard.
    return s_keyboard.title;
}

const char *Demo_GetKeyboardDefaultText()
{
    // The keyboard always opens empty.
    return "";
}

int Demo_GetKeyboardMaxLength()
{
    return s_keyboard.maxLength > 0 ? s_keyboard.maxLength : 0;
}

int Demo_GetKeyboardSegmentIndex()
{
    return s_keyboard.namingSegment ? s_keyboard.segmentIndex : -1;
}

void Demo_ResetKeyboard()
{
    s_keyboard = {};
}

namespace {
// These values are the positions in the modes table of Demo_Keyboard_f. A value moved here without
// its word there would send typed text to the wrong field.
enum : int {
    KEYBOARD_SEGMENT_NAME = 1,
    KEYBOARD_CLIP_NAME = 2,
    KEYBOARD_CLIP_DESC = 3,
    KEYBOARD_SCREENSHOT_NAME = 4,
    KEYBOARD_SCREENSHOT_DESC = 5,
    KEYBOARD_FILM_NAME = 6,
    KEYBOARD_FILM_DESC = 7,
    KEYBOARD_CUSTOMGAME_NAME = 8,
    KEYBOARD_CUSTOMGAME_DESC = 9,
    KEYBOARD_EMBLEM_NAME = 10,
    KEYBOARD_EMBLEM_DESC = 11,
};

// At most the keyboard's length and what the field holds.
void CopyTyped(char *field, int fieldSize, const char *text)
{
    // I_strlcpy counts the terminator, hence the + 1: a length of 16 in a field of 32 gives a
    // limit of 17, which is 16 characters and the end. When the length is equal to or above the
    // field size, or not set, the field size is the limit.
    const int limit = s_keyboard.maxLength > 0 && s_keyboard.maxLength < fieldSize ? s_keyboard.maxLength + 1 : fieldSize;
    I_strlcpy(field, text, limit);
}

// Writes the typed name into the segment's slot. The slot may be one that is not saved yet, as
// demo_keyboard offers the next free one; in that case the open save menu tells that the segment
// is still waiting.
void NameSegment(int localClientNum, const char *text)
{
    DemoPlayback *p = Demo_GetPlayback();
    const int index = s_keyboard.segmentIndex;
    // The index came from the console: only a segment slot is named.
    if (!p || index < 0 || index >= DEMO_MAX_SEGMENTS)
        return;
    // The name is written before the save command is queued, so it is already in the slot when
    // that command runs.
    CopyTyped(p->segments[index].name, sizeof(p->segments[index].name), text);
    if (!UI_IsMenuOpenAndVisible(localClientNum, "demo_save_clip"))
        return;
    // Naming the segment waiting in the save menu keeps it.
    Cbuf_AddText(localClientNum, "demo_savesegment 0\n");
    if (LocalClientState *state = CL_GetLocalClientState(localClientNum))
        state->keyCatchers &= ~DEMO_THEATER_KEY_CATCHER;
    UI_CloseMenu(localClientNum, "demo_save_clip");
}

// Fills the name or the description and raises the matching changed flag. The flag is set for any
// completed text, even an empty or unchanged one, so it tells that the field was entered and not
// that it differs.
void NameFile(DemoFileInfo *info, const char *text, bool description)
{
    if (description) {
        CopyTyped(info->description, sizeof(info->description), text);
        info->descriptionChanged = 1;
    } else {
        CopyTyped(info->name, sizeof(info->name), text);
        info->nameChanged = 1;
    }
}
} // namespace

// Ends what demo_keyboard began. A cancel stores no text and only reports its error; otherwise the
// stored mode picks the receiver. Both ways clear the record, so a second completion finds mode 0
// and its text goes nowhere.
void Demo_KeyboardComplete(int localClientNum, const char *text, bool cancelled, const char *errorText)
{
    const int mode = s_keyboard.mode;
    if (cancelled) {
        const char *error = errorText ? errorText : "";
        // The segment, clip and screenshot modes, 1 to 5, show the error through the theater's own
        // call; the file share, game settings and emblem modes leave it as the common error
        // message.
        if (mode >= KEYBOARD_SEGMENT_NAME && mode <= KEYBOARD_SCREENSHOT_DESC)
            Demo_ShowError(localClientNum, "MENU_ERROR", error);
        else
            Com_SetErrorMessage(error);
        s_keyboard = {};
        return;
    }
    // A missing text is treated as an empty one, so the receivers below get a real string.
    if (!text)
        text = "";
    switch (mode) {
    case KEYBOARD_SEGMENT_NAME:
        NameSegment(localClientNum, text);
        break;
    case KEYBOARD_CLIP_NAME:
    case KEYBOARD_CLIP_DESC:
        NameFile(Demo_GetClipFileInfo(), text, mode == KEYBOARD_CLIP_DESC);
        break;
    case KEYBOARD_SCREENSHOT_NAME:
    case KEYBOARD_SCREENSHOT_DESC:
        NameFile(Demo_GetScreenshotFileInfo(), text, mode == KEYBOARD_SCREENSHOT_DESC);
        break;
    case KEYBOARD_FILM_NAME:
        LiveFileShare_SetPendingName(text);
        break;
    case KEYBOARD_FILM_DESC:
        LiveFileShare_SetPendingDescription(text);
        break;
    case KEYBOARD_CUSTOMGAME_NAME:
        Com_GametypeSettings_SetUploadName(text);
        break;
    case KEYBOARD_CUSTOMGAME_DESC:
        Com_GametypeSettings_SetUploadDescription(text);
        break;
    case KEYBOARD_EMBLEM_NAME:
        UI_Emblem_SetPendingName(text);
        break;
    case KEYBOARD_EMBLEM_DESC:
        UI_Emblem_SetPendingDescription(text);
        break;
    default:
        break;
    }
    // Cleared only after the switch, because NameSegment reads the segment index and CopyTyped the
    // length from the record.
    s_keyboard = {};
}
