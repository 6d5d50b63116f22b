/*
 * Feeds the theater menus with text, colours and state, and draws the demo debug overlays. Facts
 * about the film come from demo.footer, while segments, dolly markers and button presses come from
 * the playback record. Text built here is written to one shared buffer, so a returned string holds
 * only until the next getter writes there. Bookmark and marker searches are walks: the caller
 * passes the last index it got, starting at -1, and stops when -1 comes back. File records for a
 * clip or a screenshot are filled first and tagged with players after, because filling clears
 * them.
 */
#include "demo/demo_menus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_entity_record.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/cl_console.h"
#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "client/cl_debug.h"
#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_dvars.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "demo/demo_stream.h"
#include "demo/demo_reel.h"
#include "demo/demo_client.h"
#include "live/live_fileshare.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "ui/ui_menus.h"
#include "ui/ui_mapnames.h"
#include "ui/ui_text.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

namespace {
// Indexed by bookmark type, so the order must follow the type numbers and match the rows of
// BOOKMARK_LOOKS.
const char *const BOOKMARK_TYPE_NAMES[] = {
    "KILL",
    "EVENT",
    "ZM_ROUND_END",
    "ZM_PLAYER_DOWNED",
    "ZM_PLAYER_REVIVED",
    "ZM_PLAYER_BLEDOUT",
    "ZM_PLAYER_USE_MAGICBOX",
    "SCORE_EVENT",
    "MEDAL",
    "ROUND_RESULT",
    "GAME_RESULT",
    "ZM_POWERUP_DROPPED",
    "ZM_PLAYER_POWERUP_GRABBED",
    "ZM_PLAYER_PERK",
    "ZM_POWER",
    "ZM_PLAYER_DOOR",
    "ZM_PLAYER_BUILDABLE_PLACED",
    "ZM_PLAYER_USE_PACKAPUNCH",
    "ZM_PLAYER_RAMPAGE",
    "ZM_PLAYER_GRENADE_SPECIAL",
    "ZM_PLAYER_GRENADE_MULTIATTACK",
    "ZM_PLAYER_MEAT_STINK",
    "ZM_PLAYER_GRABBED_MAGICBOX",
    "ZM_PLAYER_GRABBED_PACKAPUNCH",
    "ZM_PLAYER_GRENADE_SPECIAL_LONG",
    "BADSPAWN",
    "BADSERVERFRAME",
    "BADSERVERBANDWIDTH",
};
// The count as an int, for comparing with bookmark types without mixing signed and unsigned.
const int BOOKMARK_TYPE_COUNT = static_cast<int>(sizeof(BOOKMARK_TYPE_NAMES) / sizeof(BOOKMARK_TYPE_NAMES[0]));
// The same count as a size_t, for the static_assert that ties the look table to the name table.
constexpr size_t BOOKMARK_TYPE_COUNT_FIXED = sizeof(BOOKMARK_TYPE_NAMES) / sizeof(BOOKMARK_TYPE_NAMES[0]);

// Indexed by a segment's transition value. The lookup is bounded by DEMO_CLIP_TRANSITION_LAST, so
// raising that constant needs a new entry here too.
const char *const TRANSITION_NAMES[] = {"MENU_DEMO_TRANSITION_CUT", "MENU_DEMO_TRANSITION_FADE"};
// Indexed by freeCameraMode, with DEMO_FREE_CAMERA_DOLLY as the last index looked up.
const char *const FREE_CAMERA_MODE_NAMES[] = {"MENU_DEMO_FREE_ROAM_MODE", "MENU_DEMO_EDIT_CAMERA_MODE",
                                              "MENU_DEMO_DOLLY_CAMERA_MODE"};
// Indexed by a marker's speedMode. Demo_GetDollySpeedSettingName checks against a literal 2, which
// must change if a name is added.
const char *const DOLLY_SPEED_NAMES[] = {"MENU_DEMO_DOLLYCAM_SPEED_SETTING_MANUAL",
                                         "MENU_DEMO_DOLLYCAM_SPEED_SETTING_LINEAR",
                                         "MENU_DEMO_DOLLYCAM_SPEED_SETTING_FIXED"};
// Indexed by tm_mon, which counts from 0, so January is entry 0 and December entry 11.
const char *const MONTH_KEYS[] = {"EXE_MONTH_ABV_JANUARY", "EXE_MONTH_ABV_FEBRUARY", "EXE_MONTH_ABV_MARCH",
                                  "EXE_MONTH_ABV_APRIL",   "EXE_MONTH_ABV_MAY",      "EXE_MONTH_ABV_JUNE",
                                  "EXE_MONTH_ABV_JULY",    "EXE_MONTH_ABV_AUGUST",   "EXE_MONTH_ABV_SEPTEMBER",
                                  "EXE_MONTH_ABV_OCTOBER", "EXE_MONTH_ABV_NOVEMBER", "EXE_MONTH_ABV_DECEMBER"};
// Any one of these being open and visible makes Demo_IsSaveMenuOpen true.
const char *const SAVE_MENUS[] = {"demo_save_clip", "demo_save_screenshot", "screenshot_save_screen",
                                  "fileshare_slotselection_scr"};
// These count as open only while the theater key catcher is set as well; see
// Demo_IsTheaterMenuOpen.
const char *const THEATER_MENUS[] = {"demo_ingame",
                                     "demo_manage_segments",
                                     "demo_button_layout",
                                     "ingameoptions",
                                     "ingameoptions_sensitivity",
                                     "ingameoptions_team_indicator",
                                     "ingameoptions_volume",
                                     "ingameoptions_brightness",
                                     "options_new_pc",
                                     "options_controls_new_pc"};
// In milliseconds, as it is compared with a difference of Sys_Milliseconds readings.
const int BUTTON_FLASH_TIME = 100;

// Shared by the text getters below. A caller that needs two of their results at once must copy the
// first before asking for the second.
char s_text[DEMO_MENU_TEXT_SIZE];
// Handed out for writing by Demo_GetClipFileInfo and read back by ItemInfo under the kind "clip".
// Static storage starts zeroed, so its texts are empty until something fills it.
DemoFileInfo s_clipInfo;
DemoFileInfo s_screenshotInfo;

// The record of the kind named, or null for another kind or without a playback record.
const DemoFileInfo *ItemInfo(const char *kind)
{
    // The null test comes first because I_stricmp is given the kind directly below.
    if (!kind || !Demo_IsPlaybackInited())
        return nullptr;
    if (!I_stricmp(kind, "clip"))
        return &s_clipInfo;
    if (!I_stricmp(kind, "screenshot"))
        return &s_screenshotInfo;
    // Callers turn this null into an empty string.
    return nullptr;
}

void SetColor(float out[4], float r, float g, float b, float a)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

// A footer text of fixed size, cut at its size whatever the file held.
const char *FooterText(const char *text, int size)
{
    // The footer is read only while a film plays; otherwise the shared buffer is left as it was.
    if (!Demo_IsPlaying())
        return "";
    // strnlen stops at the field's end, so a field with no terminator is not read past. The
    // terminator is then written at n: a four-letter name gives n = 4 and s_text[4] = 0. A full
    // field uses size + 1 bytes of s_text, so the buffer must be larger than any size passed in.
    const int n = static_cast<int>(strnlen(text, static_cast<size_t>(size)));
    std::memcpy(s_text, text, static_cast<size_t>(n));
    s_text[n] = 0;
    return s_text;
}

// N is deduced from the array, so a menu list can grow without a count to update. Menus are looked
// up for local client 0, and the search stops at the first one open.
template <int N> bool AnyMenuOpen(const char *const (&menus)[N])
{
    for (const char *name : menus) {
        if (UI_IsMenuOpenAndVisible(0, name))
            return true;
    }
    return false;
}

// Who sees a bookmark type on the timeline.
enum BookmarkShown { SHOWN_TO_SUBJECT, SHOWN_TO_EITHER, SHOWN_ALWAYS, SHOWN_NEVER, SHOWN_SPECIAL };

// One row gives the viewers of a bookmark type, its colour on the bar and its icon. For
// SHOWN_SPECIAL rows the colours are only the starting values, which SpecialShown may replace.
struct BookmarkLookRow {
    BookmarkShown shown;
    float color[4];
    bool hasIcon;
    float iconColor[4];
};

// By bookmark type: kills, meat stink and the two server reports decide in code.
const BookmarkLookRow BOOKMARK_LOOKS[] = {
    {SHOWN_SPECIAL, {1, 0, 0, 1}, false, {1, 1, 1, 0}},           // KILL
    {SHOWN_TO_SUBJECT, {0, 0, 1, 1}, false, {1, 1, 1, 0}},        // EVENT
    {SHOWN_ALWAYS, {1, 0, 0, 1}, false, {1, 1, 1, 0}},            // ZM_ROUND_END
    {SHOWN_TO_SUBJECT, {1, 1, 1, 0}, true, {0.75f, 0, 0, 1}},     // ZM_PLAYER_DOWNED
    {SHOWN_TO_EITHER, {0, 0.5f, 0.5f, 1}, true, {1, 1, 1, 0}},    // ZM_PLAYER_REVIVED
    {SHOWN_TO_SUBJECT, {1, 1, 1, 0}, true, {0.5f, 0, 0, 1}},      // ZM_PLAYER_BLEDOUT
    {SHOWN_ALWAYS, {1, 1, 1, 0}, false, {1, 1, 1, 0}},            // ZM_PLAYER_USE_MAGICBOX
    {SHOWN_TO_SUBJECT, {1, 1, 1, 0}, false, {1, 1, 1, 0}},        // SCORE_EVENT
    {SHOWN_TO_SUBJECT, {1, 1, 1, 0}, false, {1, 1, 1, 0}},        // MEDAL
    {SHOWN_ALWAYS, {1, 1, 1, 0}, false, {1, 1, 1, 0}},            // ROUND_RESULT
    {SHOWN_ALWAYS, {1, 1, 1, 0}, false, {1, 1, 1, 0}},            // GAME_RESULT
    {SHOWN_ALWAYS, {1, 1, 1, 0}, false, {1, 1, 1, 0}},            // ZM_POWERUP_DROPPED
    {SHOWN_TO_SUBJECT, {1, 1, 0, 1}, true, {1, 1, 1, 0}},         // ZM_PLAYER_POWERUP_GRABBED
    {SHOWN_TO_SUBJECT, {0.5f, 0.35f, 0, 1}, true, {1, 1, 1, 0}},  // ZM_PLAYER_PERK
    {SHOWN_ALWAYS, {0, 0, 1, 1}, true, {1, 1, 1, 0}},             // ZM_POWER
    {SHOWN_TO_SUBJECT, {0, 0, 1, 1}, true, {1, 1, 1, 0}},         // ZM_PLAYER_DOOR
    {SHOWN_TO_SUBJECT, {0, 0, 1, 1}, true, {1, 1, 1, 0}},         // ZM_PLAYER_BUILDABLE_PLACED
    {SHOWN_ALWAYS, {1, 1, 1, 0}, false, {1, 1, 1, 0}},            // ZM_PLAYER_USE_PACKAPUNCH
    {SHOWN_ALWAYS, {1, 1, 1, 0}, false, {1, 1, 1, 0}},            // ZM_PLAYER_RAMPAGE
    {SHOWN_TO_SUBJECT, {0.5f, 0.5f, 0.5f, 1}, true, {1, 1, 1, 0}}, // ZM_PLAYER_GRENADE_SPECIAL
    {SHOWN_ALWAYS, {1, 1, 1, 0}, false, {1, 1, 1, 0}},            // ZM_PLAYER_GRENADE_MULTIATTACK
    {SHOWN_SPECIAL, {1, 1, 1, 0}, true, {0.5f, 0.5f, 0, 1}},      // ZM_PLAYER_MEAT_STINK
    {SHOWN_TO_SUBJECT, {0.44f, 0, 0.44f, 1}, true, {1, 1, 1, 0}}, // ZM_PLAYER_GRABBED_MAGICBOX
    {SHOWN_TO_SUBJECT, {1, 0, 1, 1}, true, {1, 1, 1, 0}},         // ZM_PLAYER_GRABBED_PACKAPUNCH
    {SHOWN_TO_SUBJECT, {0.5f, 0.5f, 0.5f, 1}, true, {1, 1, 1, 0}}, // ZM_PLAYER_GRENADE_SPECIAL_LONG
    {SHOWN_NEVER, {1, 1, 1, 0}, false, {1, 1, 1, 0}},             // BADSPAWN
    {SHOWN_SPECIAL, {1, 0, 1, 1}, false, {1, 1, 1, 0}},           // BADSERVERFRAME
    {SHOWN_SPECIAL, {1, 0.7f, 0, 1}, false, {1, 1, 1, 0}},        // BADSERVERBANDWIDTH
};
// Catches a type added to one table and not the other. It compares lengths only, so two rows in
// swapped order would still compile.
static_assert(sizeof(BOOKMARK_LOOKS) / sizeof(BOOKMARK_LOOKS[0]) == BOOKMARK_TYPE_COUNT_FIXED);

bool DeveloperOn()
{
    // The dvar pointer is tested first, so an unregistered dvar counts as developer mode being
    // off.
    return developer && Dvar_GetInt(developer) != 0;
}

// The types whose showing depends on more than the viewer's part in them.
bool SpecialShown(const DemoBookmarkFields &b, int viewer, float color[4], bool *hasIcon, float iconColor[4])
{
    // The bookmark's two clients can be the same one, which is why the cases below compare c1 with
    // c2 and not just with the viewer.
    const int c1 = b.clientNum1;
    const int c2 = b.clientNum2;
    switch (b.type) {
    case DEMO_BOOKMARK_KILL:
        // Returns before any SetColor, so the colour the caller passed to BookmarkLook survives
        // for every kill in this mode.
        if (Dvar_IsOnByName("spawnsystem_debug"))
            return true;
        // The first client keeps the red of the table row. With viewer 3 and a kill holding
        // clients 3 and 3, this branch is taken too, so it shows red and not green.
        if (viewer == c1 && (viewer != c2 || c1 == c2))
            return true;
        // With viewer 5 and a kill holding clients 3 and 5, the bar is green. The colour is
        // written even when the next line returns false, so it means nothing for a hidden
        // bookmark.
        SetColor(color, 0, 1, 0, 1);
        return viewer == c2 && c1 != c2;
    case DEMO_BOOKMARK_ZM_PLAYER_MEAT_STINK:
        // The one stunk sees the colour on the bar and a plain icon.
        if (viewer == c2 && c1 != c2) {
            // Replaces the row's look for the second client; the first client falls through and
            // keeps the row's own colours.
            SetColor(color, 0.5f, 0.5f, 0, 1);
            *hasIcon = true;
            SetColor(iconColor, 1, 1, 1, 0);
            return true;
        }
        // Anyone who is neither client gets false here, so the bookmark stays off their timeline.
        return viewer == c1;
    case DEMO_BOOKMARK_BADSERVERFRAME:
        // Depends on developer mode alone; the viewer does not matter.
        return DeveloperOn();
    default:
        // Of the SHOWN_SPECIAL rows in the table, only BADSERVERBANDWIDTH gets here. It needs
        // developer mode and is hidden while spawnsystem_debug is on.
        return DeveloperOn() && !Dvar_IsOnByName("spawnsystem_debug");
    }
}

// The colour and icon of a bookmark of the viewed client's timeline; false when it is not shown.
bool BookmarkLook(const DemoBookmarkFields &b, int viewer, float color[4], bool *hasIcon, float iconColor[4])
{
    // The type is used as an index with no check here, so a caller must have ruled out types past
    // the table, as Demo_GetNextTimelineBookmark does.
    const BookmarkLookRow &row = BOOKMARK_LOOKS[b.type];
    // A kill under spawnsystem_debug keeps the caller's colour.
    if (!(b.type == DEMO_BOOKMARK_KILL && Dvar_IsOnByName("spawnsystem_debug")))
        std::memcpy(color, row.color, sizeof(row.color));
    *hasIcon = row.hasIcon;
    // The row's look is copied before the choice below, because SpecialShown overwrites parts of
    // it and would lose its changes if the copy came later.
    std::memcpy(iconColor, row.iconColor, sizeof(row.iconColor));
    // The outputs are already written by now, so a caller must ignore them when the result is
    // false.
    switch (row.shown) {
    case SHOWN_TO_SUBJECT:
        return viewer == b.clientNum1;
    case SHOWN_TO_EITHER:
        return viewer == b.clientNum1 || viewer == b.clientNum2;
    case SHOWN_ALWAYS:
        return true;
    case SHOWN_NEVER:
        return false;
    default:
        return SpecialShown(b, viewer, color, hasIcon, iconColor);
    }
}
} // namespace

const char *Demo_GetFilmName()
{
    return FooterText(demo.footer.info.name, DEMO_NAME_SIZE);
}

const char *Demo_GetFilmDescription()
{
    return FooterText(demo.footer.info.description, DEMO_DESCRIPTION_SIZE);
}

const char *Demo_GetFilmAuthor()
{
    return FooterText(demo.footer.info.author, DEMO_AUTHOR_SIZE);
}

// Unlike the text getters, this does not ask whether a film is playing; it passes on what the
// footer holds at the time.
void Demo_GetFooterTimes(int *outStart, int *outEnd)
{
    *outStart = demo.footer.startTime;
    *outEnd = demo.footer.endTime;
}

const char *Demo_GetItemName(const char *kind)
{
    const DemoFileInfo *info = ItemInfo(kind);
    // A known kind still gives an empty string when no film is playing, since FooterText makes
    // that check itself.
    return info ? FooterText(info->name, DEMO_NAME_SIZE) : "";
}

const char *Demo_GetItemDescription(const char *kind)
{
    const DemoFileInfo *info = ItemInfo(kind);
    return info ? FooterText(info->description, DEMO_DESCRIPTION_SIZE) : "";
}

// Gives the live record, not a copy: what the caller writes to it is what Demo_GetItemName("clip")
// returns next.
DemoFileInfo *Demo_GetClipFileInfo()
{
    return &s_clipInfo;
}

DemoFileInfo *Demo_GetScreenshotFileInfo()
{
    return &s_screenshotInfo;
}

// The stored time is shown in the machine's own time zone, and the result lives in the shared
// buffer.
const char *Demo_GetFilmCreationDateText()
{
    if (!Demo_IsPlaying())
        return "";
    const time_t created = static_cast<time_t>(demo.footer.info.creationTime);
    // Zeroed first, so a time that localtime_r cannot convert leaves defined values to print.
    tm local = {};
    localtime_r(&created, &local);
    // Keeps the index inside MONTH_KEYS; a month out of range falls back to entry 0.
    const int month = local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0;
    // tm_year counts from 1900, so 113 prints as 2013.
    std::snprintf(s_text, sizeof(s_text), "%s %d, %d  %02d:%02d", UI_TranslateString(MONTH_KEYS[month]),
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min);
    return s_text;
}

// Writes minutes and seconds, dropping the part of a second: 125900 ms becomes 125 s and prints
// "02:05". Minutes are not carried into hours, so 3725000 ms prints "62:05".
void Demo_FormatTime(char *out, int size, int ms)
{
    const int seconds = ms / 1000;
    std::snprintf(out, static_cast<size_t>(size), "%02i:%02i", seconds / 60, seconds % 60);
}

const char *Demo_GetFilmDurationText()
{
    if (!Demo_IsPlaying())
        return "";
    // Footer times from the file: the difference is taken in 64 bits and kept within an int.
    int64_t length = static_cast<int64_t>(demo.footer.endTime) - demo.footer.startTime;
    // A film whose end lies before its start, or whose length does not fit an int, shows "00:00".
    if (length < 0 || length > INT32_MAX)
        length = 0;
    Demo_FormatTime(s_text, sizeof(s_text), static_cast<int>(length));
    return s_text;
}

// Turns a client number into an index in the footer's player list. A client number may occur in
// several records with different connect times, and the time picks between them: with records for
// 0 to 60000 and 61000 to 200000, time 90000 gives the second. A negative time takes the first
// record of that client.
int Demo_FindPlayerIndex(int clientNum, int time)
{
    // The loop has no count of its own; it ends when Demo_GetFooterPlayer returns null past the
    // last player.
    for (int i = 0; const DemoConnectedPlayer *player = Demo_GetFooterPlayer(i); ++i) {
        if (player->clientNum != clientNum)
            continue;
        // Both ends count as connected, so a time equal to the disconnect time still matches.
        if (time < 0 || (player->connectTime <= time && time <= player->disconnectTime))
            return i;
    }
    return -1;
}

// Leaves both outputs untouched when the viewed client has no record at the current time, so the
// caller should set them beforehand.
void Demo_GetViewedPlayerTimes(int localClientNum, int *outConnect, int *outDisconnect)
{
    // A failed search gives -1, which Demo_GetFooterPlayer turns into null, so one null test
    // covers both steps.
    const DemoConnectedPlayer *player =
        Demo_GetFooterPlayer(Demo_FindPlayerIndex(Demo_GetViewedClient(), Demo_GetSnapshotTime(localClientNum)));
    if (!player)
        return;
    *outConnect = player->connectTime;
    *outDisconnect = player->disconnectTime;
}

// Finds the next bookmark after from that concerns one client during one connection. Unlike the
// timeline walk, it takes any player and does not look at colours or viewer rules.
int Demo_FindNextBookmark(int playerIndex, int clientNum, int from)
{
    const DemoConnectedPlayer *player = Demo_GetFooterPlayer(playerIndex);
    // The count is held to the array's size, so a larger number in the footer cannot carry the
    // loop past the bookmarks.
    const int count = demo.footer.bookmarkCount < DEMO_MAX_BOOKMARKS ? demo.footer.bookmarkCount : DEMO_MAX_BOOKMARKS;
    for (int i = from + 1 < 0 ? 0 : from + 1; i < count; ++i) {
        const DemoBookmarkFields b = Demo_UnpackBookmark(demo.footer.defaultBookmarks[i]);
        // Round and game results match whoever is asked about, even when the player index is not
        // valid.
        if (b.type == DEMO_BOOKMARK_ROUND_RESULT || b.type == DEMO_BOOKMARK_GAME_RESULT)
            return i;
        // The time test keeps out bookmarks from another connection that used the same client
        // number.
        if (player && player->connectTime <= b.time && b.time <= player->disconnectTime &&
            (b.clientNum1 == clientNum || b.clientNum2 == clientNum))
            return i;
    }
    return -1;
}

// One step of the timeline walk for the viewed client. The type and time are written only on
// success, but the colour and icon may hold leftovers from a skipped bookmark when -1 is returned.
int Demo_GetNextTimelineBookmark(int localClientNum, int from, int *outType, int *outTime, float outColor[4],
                                 bool *outHasIcon, float outIconColor[4])
{
    const int viewer = Demo_GetViewedClient();
    const DemoConnectedPlayer *player =
        Demo_GetFooterPlayer(Demo_FindPlayerIndex(viewer, Demo_GetSnapshotTime(localClientNum)));
    // With no record of the viewed client at the snapshot time there is no span to show, so the
    // timeline is empty.
    if (!player)
        return -1;
    const int count = demo.footer.bookmarkCount < DEMO_MAX_BOOKMARKS ? demo.footer.bookmarkCount : DEMO_MAX_BOOKMARKS;
    for (int i = from + 1 < 0 ? 0 : from + 1; i < count; ++i) {
        const DemoBookmarkFields b = Demo_UnpackBookmark(demo.footer.defaultBookmarks[i]);
        // This applies to every type, so even a round result is left out if it falls outside the
        // viewed player's connection.
        if (b.time < player->connectTime || b.time > player->disconnectTime)
            continue;
        // A type past the known ones ends the walk (film data, never an assertion).
        if (b.type >= BOOKMARK_TYPE_COUNT)
            return -1;
        // A hidden bookmark is passed over inside the loop, so the caller sees -1 only when the
        // walk has ended.
        if (!BookmarkLook(b, viewer, outColor, outHasIcon, outIconColor))
            continue;
        *outType = b.type;
        *outTime = b.time;
        return i;
    }
    return -1;
}

const char *Demo_GetBookmarkTypeName(int type)
{
    return type >= 0 && type < BOOKMARK_TYPE_COUNT ? BOOKMARK_TYPE_NAMES[type] : "";
}

// Steps to the marker after index, so -1 gives the first. The output is written only when there is
// one.
int Demo_GetNextDollyMarker(int index, int *outTime, float outColor[4])
{
    const DemoPlayback *p = Demo_GetPlayback();
    const int next = index + 1;
    // The next index must be below both the recorded count and the array size, as the count alone
    // is not relied on to fit.
    if (!p || next < 0 || next >= p->dollyCamMarkerCount || next >= DEMO_MAX_DOLLY_MARKERS)
        return -1;
    *outTime = p->dollyCamMarkers[next].time;
    SetColor(outColor, 1, 1, 0, 1);
    return next;
}

const char *Demo_GetSegmentTransitionName(int row)
{
    const DemoPlayback *p = Demo_GetPlayback();
    if (!p || row < 0 || row >= p->segmentCount)
        return "";
    // A transition leads into the following segment, so the last one has none. With three
    // segments, rows 0 and 1 show their transition and row 2 shows "MENU_NONE" translated.
    if (row == p->segmentCount - 1)
        return UI_TranslateString("MENU_NONE");
    const int transition = p->segments[row].transition;
    return transition >= 0 && transition <= DEMO_CLIP_TRANSITION_LAST ? UI_TranslateString(TRANSITION_NAMES[transition])
                                                                      : "";
}

// Column names are matched without regard to case, and an unknown one gives an empty string. Apart
// from the transition name, results are written to the shared buffer, so cells must be used or
// copied one at a time.
const char *Demo_GetSegmentColumn(int row, const char *column)
{
    const DemoPlayback *p = Demo_GetPlayback();
    if (!p || !column || row < 0 || row >= p->segmentCount)
        return "";
    const DemoSegment &segment = p->segments[row];
    if (!I_stricmp(column, "name")) {
        I_strlcpy(s_text, segment.name, sizeof(s_text));
    } else if (!I_stricmp(column, "duration")) {
        // The raw milliseconds. For a segment of 125900 ms this gives "125900", while the next
        // column gives "02:05" and the one after formats 125 whole seconds.
        std::snprintf(s_text, sizeof(s_text), "%d", segment.duration);
    } else if (!I_stricmp(column, "durationTimeDisplay")) {
        Demo_FormatTime(s_text, sizeof(s_text), segment.duration);
    } else if (!I_stricmp(column, "durationLocString")) {
        UI_FormatTimeDisplay(segment.duration / 1000, s_text, sizeof(s_text));
    } else if (!I_stricmp(column, "transition")) {
        return Demo_GetSegmentTransitionName(row);
    } else if (!I_stricmp(column, "transitionValue")) {
        std::snprintf(s_text, sizeof(s_text), "%d", segment.transition);
    } else if (!I_stricmp(column, "totalClipDurationTimeDisplay")) {
        // The total is the same for each row, but the row must still exist: with no segments this
        // column is empty, not "00:00".
        Demo_FormatTime(s_text, sizeof(s_text), Demo_GetTotalClipDuration());
    } else if (!I_stricmp(column, "totalClipDuration")) {
        std::snprintf(s_text, sizeof(s_text), "%d", Demo_GetTotalClipDuration());
    } else if (!I_stricmp(column, "score")) {
        std::snprintf(s_text, sizeof(s_text), "%d", segment.highlightReelPriority);
    } else if (!I_stricmp(column, "stars")) {
        std::snprintf(s_text, sizeof(s_text), "%0.1f", Demo_GetStarsForScore(segment.highlightReelPriority));
    } else {
        return "";
    }
    return s_text;
}

const char *Demo_GetFreeCameraModeName()
{
    const DemoPlayback *p = Demo_GetPlayback();
    // The mode is checked against both ends before it is used as an index.
    if (!p || p->freeCameraMode < 0 || p->freeCameraMode > DEMO_FREE_CAMERA_DOLLY)
        return "";
    return UI_TranslateString(FREE_CAMERA_MODE_NAMES[p->freeCameraMode]);
}

const char *Demo_GetDollySpeedSettingName(int marker)
{
    const DemoPlayback *p = Demo_GetPlayback();
    if (!p || marker < 0 || marker >= p->dollyCamMarkerCount || marker >= DEMO_MAX_DOLLY_MARKERS)
        return "";
    const int mode = p->dollyCamMarkers[marker].speedMode;
    // A mode outside the three names gives an empty string and does not read past the table.
    return mode >= 0 && mode <= 2 ? UI_TranslateString(DOLLY_SPEED_NAMES[mode]) : "";
}

// The catcher bit is set before the menu opens, because Demo_IsTheaterMenuOpen ignores the theater
// menus while that bit is clear. With no client state the bit is skipped but the menu is still
// requested.
void Demo_OpenMenu(int localClientNum, const char *menuName)
{
    if (LocalClientState *state = CL_GetLocalClientState(localClientNum))
        state->keyCatchers |= DEMO_THEATER_KEY_CATCHER;
    Demo_OpenTheaterMenu(localClientNum, menuName);
}

void Demo_OpenDollyMarkerOptions(int localClientNum)
{
    Demo_OpenMenu(localClientNum, "demo_dollycam_marker_options");
}

// Kind 0 is a clip and kind 1 a screenshot; any other value opens nothing.
void Demo_OpenSaveMenu(int localClientNum, int kind)
{
    if (kind == 0)
        Demo_OpenMenu(localClientNum, "demo_save_clip");
    else if (kind == 1)
        Demo_OpenMenu(localClientNum, "demo_save_screenshot");
}

// Takes localisation keys, not finished text. The translated title and message are put in their
// dvars before the menu opens, so they are in place when it is shown.
void Demo_ShowError(int localClientNum, const char *titleKey, const char *messageKey)
{
    if (demo_errortitle)
        Dvar_SetString(demo_errortitle, UI_TranslateString(titleKey));
    if (demo_errormessage)
        Dvar_SetString(demo_errormessage, UI_TranslateString(messageKey));
    // Pauses the film behind the error and leaves the dvar alone if it is already set. Nothing
    // here resumes the film.
    if (demo_pause && !Dvar_GetBool(demo_pause))
        Dvar_SetBool(demo_pause, true);
    Demo_OpenMenu(localClientNum, "demo_error");
}

// Includes the confirmation for removing all markers, so moving from the options to that question
// still counts as being in the marker menu.
bool Demo_IsDollyMarkerMenuOpen()
{
    return UI_IsMenuOpenAndVisible(0, "demo_dollycam_marker_options") ||
           UI_IsMenuOpenAndVisible(0, "remove_all_markers_confirmation");
}

bool Demo_IsSaveMenuOpen()
{
    return AnyMenuOpen(SAVE_MENUS);
}

bool Demo_IsErrorMenuOpen()
{
    return UI_IsMenuOpenAndVisible(0, "demo_error");
}

bool Demo_IsTheaterMenuOpen()
{
    const LocalClientState *state = CL_GetLocalClientState(0);
    // An open menu from the list is not enough by itself, as the options menus among them need the
    // theater catcher to count.
    if (!state || !(state->keyCatchers & DEMO_THEATER_KEY_CATCHER))
        return false;
    return AnyMenuOpen(THEATER_MENUS);
}

namespace {
// The client's flag word of a local client; a bit past the word's width is never set.
bool IsClientFlagSet(int localClientNum, int bit)
{
    const LocalClientState *state = CL_GetLocalClientState(localClientNum);
    // The shift binds tighter than the &, so bit 22 reads as (flags >> 22) & 1. A missing client
    // state reads as a clear flag.
    return state && bit >= 0 && bit < 32 && (state->flags >> bit & 1u);
}
} // namespace

// True only when nothing covers the theater HUD. The menu checks look at local client 0, while the
// pop-up and flag checks use the client passed in.
bool Demo_AreTheaterMenusClosed(int localClientNum)
{
    if (Demo_IsSaveMenuOpen() || Demo_IsDollyMarkerMenuOpen() || Demo_IsErrorMenuOpen() || Demo_IsTheaterMenuOpen())
        return false;
    // A pop-up or one of the client's overlay states also covers the theater HUD.
    return !CG_IsPopupMenuActive(localClientNum) && !IsClientFlagSet(localClientNum, 22) &&
           !IsClientFlagSet(localClientNum, 26) && !IsClientFlagSet(localClientNum, 34);
}

void Demo_GetButtonColor(int button, float outColor[4])
{
    // White is written first, so each early return below still leaves a valid colour.
    SetColor(outColor, 1, 1, 1, 1);
    const DemoPlayback *p = Demo_GetPlayback();
    // A press time of 0 means the button has not been pressed.
    if (!p || button < 0 || button >= DEMO_PRESS_COUNT || p->lastPressTime[button] == 0)
        return;
    // A button pressed at 5000 is yellow at 5060 and white again at 5100. A negative difference,
    // with the press ahead of the clock, also leaves it white.
    const int since = Sys_Milliseconds() - p->lastPressTime[button];
    if (since >= 0 && since < BUTTON_FLASH_TIME)
        SetColor(outColor, 1, 1, 0, 1);
}

// Does nothing unless a film is playing with an initialised playback record, since the mode is
// kept in that record.
void Demo_ToggleScoreboardMode()
{
    if (Demo_IsPlaying() && demo.playback && Demo_IsPlaybackInited())
        demo.playback->scoreboardMode = !demo.playback->scoreboardMode;
}

bool Demo_IsScoreboardModeSet()
{
    const DemoPlayback *p = Demo_GetPlayback();
    return Demo_IsPlaying() && p && p->scoreboardMode;
}

void Demo_TagPlayers(DemoFileInfo *info, int localClientNum)
{
    if (!info)
        return;
    PIXBeginNamedEvent(0, "Demo_TagPlayers - Tagging Players");
    Demo_TagPlayersInList(info->taggedPlayers, &info->taggedPlayerCount, localClientNum);
    PIXEndNamedEvent();
}

// Adds the viewed client and then each other client visible in the view. The list holds footer
// player indices, not client numbers, so an entry still names the right player if a client number
// is reused.
void Demo_TagPlayersInList(int32_t *list, int32_t *count, int localClientNum)
{
    // Needs at least two free places, one for the viewed client and one for another; a list with
    // only one left is not changed.
    if (*count > DEMO_MAX_TAGGED_PLAYERS - 2 || *count < 0)
        return;
    const int time = Demo_GetSnapshotTime(localClientNum);
    auto add = [&](int clientNum) {
        // A client with no connection record at the snapshot time gives -1 and is left out.
        const int index = Demo_FindPlayerIndex(clientNum, time);
        if (index >= 0)
            Demo_AddTaggedPlayer(list, count, index);
    };
    const int viewer = Demo_GetViewedClient();
    // Added ahead of the loop, so the viewed client gets a place before the list can fill and
    // needs no visibility test.
    add(viewer);
    for (int c = 0; c < DEMO_MAX_CLIENTS; ++c) {
        if (c != viewer && Demo_IsClientVisibleToView(localClientNum, c))
            add(c);
    }
}

// Keeps the list free of duplicates and within its size. The count must already be valid, since
// the search reads that many entries.
void Demo_AddTaggedPlayer(int32_t *list, int32_t *count, int playerIndex)
{
    for (int i = 0; i < *count; ++i) {
        if (list[i] == playerIndex)
            return;
    }
    // A full list drops the new player without any message.
    if (*count >= DEMO_MAX_TAGGED_PLAYERS)
        return;
    list[(*count)++] = playerIndex;
    Demo_DebugPrintf(3, "DEMO Player Tag: Adding playerIndex %d to the tagged players list. Tag players count is now %d\n",
                     playerIndex, *count);
}

// The one place where the footer's player array is bounds-checked. Because -1 gives null, callers
// can pass a search result straight in.
const DemoConnectedPlayer *Demo_GetFooterPlayer(int index)
{
    const int count = demo.footer.connectedPlayerCount;
    // The index is tested against the array size as well as the count, which comes from the footer
    // and could be larger.
    return index >= 0 && index < count && index < DEMO_MAX_CONNECTED_PLAYERS ? &demo.footer.connectedPlayers[index]
                                                                             : nullptr;
}

int Demo_GetSnapshotTime(int localClientNum)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    // Without client globals the time is 0, not negative, so Demo_FindPlayerIndex then matches
    // only a record that covers time 0.
    return cl ? cl->snap.serverTime : 0;
}

// Builds a default name and description from the game type and map, then stores the identifiers
// they came from. The strings passed in must not lie inside info, because the record is cleared
// before they are read.
void Demo_FillFileInfo(DemoFileInfo *info, const char *gameType, const char *mapName, const char *gameModeGroup,
                       const char *startLocation)
{
    // This also clears the tagged players, so tagging must come after filling, as in
    // Demo_PrepareScreenshot.
    std::memset(info, 0, sizeof(*info));
    // Kept aside: the next translation may reuse the buffer the text is in.
    char description[DEMO_DESCRIPTION_SIZE];
    I_strlcpy(description, UI_TranslateString(Demo_GetGameTypeDescriptionForMap(gameType, mapName)),
              sizeof(description));
    if (!Com_SessionMode_IsZombiesGame()) {
        // The maps table's display-name key; a map the table does not hold keeps its own name.
        const char *key = UI_LookupMapName(mapName, true);
        // An empty key falls back to the map's own name, so "mp_town" would be looked up as
        // "mp_town_CAPS".
        const char *caps = va("%s_CAPS", *key ? key : mapName);
        I_strlcpy(info->name, UI_TranslateString(caps), sizeof(info->name));
        I_strlcpy(info->description, description, sizeof(info->description));
    } else if (!I_stricmp(gameType, "zclassic")) {
        // Here the game type's text serves as the name, and the description stays empty from the
        // memset.
        I_strlcpy(info->name, description, sizeof(info->name));
    } else {
        // Other zombies game types are named by their start location, which leaves the game type's
        // text for the description.
        I_strlcpy(info->name, Demo_GetStartLocationName(startLocation), sizeof(info->name));
        I_strlcpy(info->description, description, sizeof(info->description));
    }
    info->nameChanged = 0;
    info->descriptionChanged = 0;
    I_strlcpy(info->gametype, gameType, sizeof(info->gametype));
    I_strlcpy(info->mapname, mapName, sizeof(info->mapname));
    I_strlcpy(info->zmGameModeGroup, gameModeGroup, sizeof(info->zmGameModeGroup));
    I_strlcpy(info->zmStartLocation, startLocation, sizeof(info->zmStartLocation));
    // Stored as UTC; Demo_GetFilmCreationDateText converts such a time to local time when it is
    // shown.
    info->creationTime = LiveStorage_GetUTCTime();
}

void Demo_FillFileInfoFromFooter(DemoFileInfo *info)
{
    // Copied first: the record filled may be the footer's own.
    const DemoFileInfo film = demo.footer.info;
    // The strings come from the copy, so clearing info cannot wipe them even when info is the
    // footer's record.
    Demo_FillFileInfo(info, film.gametype, film.mapname, film.zmGameModeGroup, film.zmStartLocation);
}

void Demo_PrepareScreenshot(int localClientNum)
{
    DemoFileInfo *info = Demo_GetScreenshotFileInfo();
    Demo_FillFileInfoFromFooter(info);
    // Must follow the fill, which resets the tagged count to zero.
    Demo_TagPlayers(info, localClientNum);
    // The picture itself is not captured by this program.
    Demo_ShowError(localClientNum, "MENU_ERROR", "MENU_DEMO_SCREENSHOT_CAPTURE_FAILED");
}

void Demo_RequestCGameViewUpdate(int localClientNum)
{
    if (DemoClientGameView *view = Demo_GetClientGameView(localClientNum))
        view->updateRequested = true;
}

void Demo_SetCGameViewFlag(int localClientNum, uint8_t value)
{
    DemoClientGameView *view = Demo_GetClientGameView(localClientNum);
    if (!view)
        return;
    // Compared before the new value is stored. The changed mark is only ever raised here, so
    // setting a value and then setting the old one back still leaves it raised.
    if (view->viewFlag != value)
        view->viewFlagChanged = true;
    view->viewFlag = value;
}

void Demo_ApplyMapCenter()
{
    if (!demo.playback || !Demo_IsPlaybackInited())
        return;
    // The snapshot writers read svs.mapCenter itself, so nothing else is refreshed.
    for (int i = 0; i < 3; ++i)
        svs.mapCenter[i] = demo.playback->mapCenter[i];
}

void Demo_DrawPicAligned(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                         int vertAlign, const float *color, const Material *material)
{
    // Rewrites x, y, w and h in place as screen positions, so the rounding below has to come after
    // it.
    ScrPlace_ApplyRect(placement, &x, &y, &w, &h, horzAlign, vertAlign);
    // Whole pixels across, so a row of pictures never blurs at its edges.
    CL_DrawStretchPicPhysical(std::floor(x), y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, color, material);
}

namespace {
// In world units; entities farther than this from the eye get no debug text.
const float DEBUG_REACH = 512.0f;
const float DEBUG_TEXT_SCALE = 0.7f;
const float DEBUG_LINE_STEP = 10.0f;
// Recorded entities are looked up by numbers 0 to 1023, and the client-side range below starts
// right after them.
const int DEMO_DEBUG_RECORDED_ENTITIES = 1024;
const int DEBUG_CLIENT_ENTITY_FIRST = 1024;
// One past the last number visited, so the client-side loop ends at 1791.
const int DEBUG_CLIENT_ENTITY_END = 1792;

bool WithinReach(const float a[3], const float b[3])
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    // Compares squares to avoid a square root. An offset of 300, 400, 0 gives 250000, under the
    // limit of 262144, so it is within reach.
    return dx * dx + dy * dy + dz * dz <= DEBUG_REACH * DEBUG_REACH;
}

const float DEBUG_WHITE[4] = {1, 1, 1, 1};

// The theater's debug text: lines of the small font from y 65, 20 apart.
struct DebugLines {
    // May be null, so users of this struct test it before drawing their first line.
    const Font *font = Con_GetConsoleFont();
    float y = 65.0f;
    void Line(const char *text, const float *colour = DEBUG_WHITE)
    {
        CL_DrawTextPhysical(text, DEMO_MENU_TEXT_SIZE, font, 10.0f, y, 1.0f, 1.0f, colour, 0);
        // Moves down for the next call, so the lines land at 65, 85, 105 and so on in the order
        // they are drawn.
        y += 20.0f;
    }
};

void DrawTimeline()
{
    const DemoPlayback *p = Demo_GetPlayback();
    DebugLines lines;
    if (!p || !lines.font)
        return;
    auto line = [&](const char *text) { lines.Line(text); };
    line("Timeline [idx]: Priority | Info Type | Start Time | End Time | Birth Time | Entity Num | Entity LookAt");
    // Held to the array size, so a larger count in the playback record does not read past the
    // events.
    const int count = std::min<int>(p->highlightReelTimelineInformationCount, DEMO_REEL_MAX_EVENTS);
    for (int i = 0; i < count; ++i) {
        const DemoHighlightReelEvent &e = p->highlightReelTimeline[i];
        // The values must stay in the order of the heading line above, since nothing else labels
        // them.
        line(va("Timeline [%d]: %d | %d | %d | %d | %d | %d | %d", i, e.priority, e.infoType, e.startTime, e.endTime,
                e.thumbnailTime, e.entityNum, e.lookAtEntity));
    }
}
} // namespace

// The dvar picks the view: 1 marks recorded entities, 2 marks the client's entities numbered 1024
// to 1791, and 3 lists the highlight reel timeline. Any other value draws nothing.
void Demo_DrawDebugInfo(int localClientNum)
{
    if (!Demo_IsPlaying() || !CL_LocalClient_IsCGameInitialized(localClientNum) || !demo_drawdebuginformation)
        return;
    const int mode = Dvar_GetInt(demo_drawdebuginformation);
    // Handled before the eye position is found, because the timeline needs no view.
    if (mode == 3) {
        DrawTimeline();
        return;
    }
    if (mode != 1 && mode != 2)
        return;
    float eye[3] = {};
    float forward[3];
    const DemoPlayback *p = Demo_GetPlayback();
    // In free camera the eye is the camera's own origin; otherwise it is the client's view, and
    // nothing is drawn if that cannot be had.
    if (p && Demo_IsFreeCamera())
        std::memcpy(eye, p->freeCamOrigin, sizeof(eye));
    else if (!CG_GetViewOriginAndForward(localClientNum, eye, forward))
        return;
    const float white[4] = {1, 1, 1, 1};
    if (mode == 1) {
        for (int num = 0; num < DEMO_DEBUG_RECORDED_ENTITIES; ++num) {
            uint32_t masks[2];
            const entity_state_t *e = Demo_GetRecordedEntity(num, masks);
            // Distance is measured from the base of the entity's trajectory, which is also where
            // the star is drawn.
            if (!e || !WithinReach(e->lerp.pos.trBase, eye))
                continue;
            // A copy, because it is raised for each line of text and the recorded entity must stay
            // unchanged.
            float at[3] = {e->lerp.pos.trBase[0], e->lerp.pos.trBase[1], e->lerp.pos.trBase[2]};
            CL_AddDebugStarWithText(at, white, white, va("Ent Mask: %x %x", masks[0], masks[1]), DEBUG_TEXT_SCALE, 0);
            // Each line sits 10 units above the last, so the three texts are at z, z + 10 and z +
            // 20 and do not overlap.
            at[2] += DEBUG_LINE_STEP;
            CL_AddDebugString(at, white, DEBUG_TEXT_SCALE, va("Ent Type: %d", e->eType), 0);
            at[2] += DEBUG_LINE_STEP;
            CL_AddDebugString(at, white, DEBUG_TEXT_SCALE, va("Ent Num: %d", num), 0);
        }
        return;
    }
    for (int num = DEBUG_CLIENT_ENTITY_FIRST; num < DEBUG_CLIENT_ENTITY_END; ++num) {
        vec3_t origin;
        vec3_t angles;
        // The reach test comes second because origin is filled only when the lookup succeeds.
        if (CG_GetEntityOriginAndAngles(localClientNum, num, origin, angles) && WithinReach(origin, eye))
            CL_AddDebugStarWithText(origin, white, white, va("Ent Num: %d", num), DEBUG_TEXT_SCALE, 0);
    }
}

void Demo_TakeScreenshot(int height)
{
    (void)height;
    Demo_PrepareScreenshot(0);
}

void Demo_InitPlaybackUi(bool)
{
}

namespace {
const char *DemoStateText()
{
    // Recording is asked about first, so it is the state shown if both would be true.
    if (Demo_IsRecording())
        return "Demo State: Recording";
    return Demo_IsPlaying() ? "Demo State: Playing" : "Demo State: Idle";
}

// The wait in milliseconds is shown for both limited states. For the open state it is dropped once
// streaming has finished.
const char *ThrottleText(bool finished)
{
    const int wait = Demo_GetStreamThrottleWait();
    switch (Demo_GetStreamThrottleState()) {
    case DEMO_THROTTLE_MIN_INTERVAL:
        return va("SV BW Throttle: MIN INTERVAL (%d ms)", wait);
    case DEMO_THROTTLE_SV_BANDWIDTH:
        return va("SV BW Throttle: B/W LIMIT (%d ms)", wait);
    default:
        return finished ? "SV BW Throttle: OPEN" : va("SV BW Throttle: OPEN (%d ms)", wait);
    }
}
} // namespace

void Demo_DrawStreamingInfo()
{
    // The overlay is drawn only while the dvar exists and is not zero.
    if (!demo_profiling || !Dvar_GetInt(demo_profiling))
        return;
    DebugLines lines;
    if (!lines.font)
        return;
    // Looked up by name on each draw; if the dvar does not exist the line shows an empty host.
    const dvar_t *host = Dvar_FindVar("party_hostname");
    lines.Line(va("P-host : %s", host ? Dvar_GetString(host) : ""));
    lines.Line(DemoStateText());
    const float green[4] = {0, 1, 0, 1};
    if (Demo_IsStreamActive())
        lines.Line("Streaming: ACTIVE", green);
    else
        lines.Line("Streaming: NOT ACTIVE");
    lines.Line(Demo_IsStreamLowSpace() ? "Streaming: OVERFLOWED" : "Streaming: NOT OVERFLOWED");
    // Read once and used for both the progress line and the throttle line, so the two agree within
    // a frame.
    const bool finished = Demo_IsStreamFinished();
    if (finished) {
        lines.Line("Streaming: Finished");
    } else {
        // White while the ring is empty, red once it is full.
        const float fill = static_cast<float>(Demo_GetStreamUsedBytes()) / static_cast<float>(Demo_GetStreamBufferSize());
        // Green and blue fall as the buffer fills: 1024 bytes used of 4096 gives a fill of 0.25
        // and the shade 1, 0.75, 0.75.
        const float shade[4] = {1, 1 - fill, 1 - fill, 1};
        lines.Line(va("Streaming: %d / %d", Demo_GetStreamFreeBytes(), Demo_GetStreamBufferSize()), shade);
    }
    // Both start at 0, so the line below has defined numbers to print.
    int sent = 0;
    int limit = 0;
    Demo_GetServerFrameBandwidth(&sent, &limit);
    // The sent bytes as a share of the limit: 15000 of 60000 gives 25.00. A limit of 0 gives 0 and
    // avoids the division, and the cast before multiplying keeps the product from overflowing an
    // int.
    const float percent = limit > 0 ? static_cast<float>(sent) * 100.0f / static_cast<float>(limit) : 0.0f;
    lines.Line(va("Avail. Bandwidth: %.2f (%d/%d)", percent, sent, limit));
    lines.Line(ThrottleText(finished));
}
