// Translation, argument markers and the fixed text formats of the menu system.
#include "ui/ui_text.h"

#include <cstdio>
#include <cstring>

#include "additions/cl_profanity.h"
#include "live/live_base.h"
#include "live/live_eventlog.h"
#include "live/live_win.h"
#include "client/cl_rank.h"
#include "client_mp/party_members.h"
#include "ddl/livestats_history.h"
#include "ddl/livestats_storage.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_commands.h"
#include "ui/ui_gameinfo.h"
#include "universal/com_filters.h"
#include "universal/com_utf8.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

enum : int {
    SUBSTITUTE_INT_TEXT_SIZE = 32,
    TRACKER_COLUMN_BAD_CLAN_TAG = '!',
};

// Shared by every reference that has no translation: the next such call overwrites it, so a caller
// who needs two texts at once must copy the first.
static char s_translateBuffer[UI_TRANSLATE_BUFFER_SIZE];

const char *UI_TranslateString(const char *reference)
{
    if (!reference)
        return "";
    const char *text = reference;
    // A leading byte 0x15 bypasses the lookup and is left out of the result.
    if (text[0] == 0x15) {
        ++text;
    } else if (const char *found = SEH_LookupString(text)) {
        return found;
    }
    // With warnings off, the reference itself is shown as the text.
    if (!SEH_Warnings()) {
        I_strlcpy(s_translateBuffer, text, sizeof(s_translateBuffer));
        return s_translateBuffer;
    }
    if (SEH_WarningsAsErrors())
        Com_Error(ERR_LOCALIZATION, "Could not translate string \"%s\"", text);
    Com_PrintWarning(CON_CHANNEL_UI, "WARNING: Could not translate string \"%s\"\n", text);
    // The wrapper always fits: the text is cut to leave room for it.
    const int room = static_cast<int>(sizeof(s_translateBuffer)) - 1 - static_cast<int>(std::strlen("^1UNLOCALIZED(^7")) -
                     static_cast<int>(std::strlen("^1)^7"));
    // The wrapper takes 16 characters before the text and 5 after it. With the terminator, that
    // leaves the buffer size minus 22 for the text, and the precision cuts it there.
    I_snprintf(s_translateBuffer, sizeof(s_translateBuffer), "^1UNLOCALIZED(^7%.*s^1)^7", room, text);
    return s_translateBuffer;
}

// The marker loop shared by every form; limit is the size the messages name.
static void UI_ExpandArgs(const char *source, const UI_SubstitutionArgs *arguments, char *out, int outSize)
{
    if (outSize <= 0)
        return;
    // The loop below never writes a terminator. It stops at outSize - 1, so the zeros laid here
    // end the string on every path, including the early returns.
    std::memset(out, 0, static_cast<size_t>(outSize));
    if (!source) {
        Com_PrintWarning(CON_CHANNEL_UI, "Expanding a null text\n");
        return;
    }
    // Text without a marker is copied before the arguments are looked at, and it returns without
    // the blink pass.
    if (!std::strstr(source, "&&")) {
        I_strlcpy(out, source, outSize);
        return;
    }
    // A bad count leaves the output empty.
    if (arguments->argCount < 0 || arguments->argCount > UI_MAX_SUBSTITUTION_ARGS) {
        Com_PrintWarning(CON_CHANNEL_UI, "\"%s\": %i arguments, at most %i\n", source, arguments->argCount,
                         static_cast<int>(UI_MAX_SUBSTITUTION_ARGS));
        return;
    }
    const int length = static_cast<int>(std::strlen(source));
    const int limit = outSize - 1;
    int i = 0;
    int j = 0;
    while (i < length && j < limit) {
        // Near the end of the text the terminator fails one of these tests, so nothing is read
        // past it.
        if (source[i] == '&' && source[i + 1] == '&' && I_isdigit(source[i + 2])) {
            // Markers count from 1: "&&1" is index 0, and "&&0" gives -1 and is refused. Only one
            // digit is read, so "&&12" is argument 1 followed by a "2".
            const int argIndex = source[i + 2] - '1';
            if (argIndex < 0 || argIndex >= arguments->argCount) {
                Com_PrintWarning(CON_CHANNEL_UI, "\"%s\": no argument &&%c (%i given)\n", source, source[i + 2],
                                 arguments->argCount);
                // The output keeps what was expanded before the bad marker.
                return;
            }
            const char *arg = arguments->args[argIndex];
            if (!arg) {
                Com_PrintWarning(CON_CHANNEL_UI, "\"%s\": argument &&%c is null\n", source, source[i + 2]);
                return;
            }
            int k = 0;
            // Arguments are copied as they are and not scanned again, so a marker inside an
            // argument stays literal. "&&1 of &&2" with "3" and "10" becomes "3 of 10".
            while (arg[k] && j < limit)
                out[j++] = arg[k++];
            if (arg[k])
                Com_PrintWarning(CON_CHANNEL_UI, "\"%s\": larger than %d when expanded with \"%s\".\n", source, outSize,
                                 arg);
            // Steps over the two ampersands and the digit.
            i += 3;
        } else {
            out[j++] = source[i++];
        }
    }
    // Reports source text that did not fit. An argument cut at the very end of the source leaves i
    // equal to length and was already reported in the loop.
    if (i < length)
        Com_PrintWarning(CON_CHANNEL_UI, "\"%s\": larger than %d when expanded.\n", source, outSize);
    UI_ApplyBlinkGlyphs(out, outSize);
}

void UI_SubstituteArgsInto(const char *source, const UI_SubstitutionArgs *arguments, char *out, int outSize)
{
    UI_ExpandArgs(source, arguments, out, outSize);
}

const char *UI_SubstituteStringArgs(const char *source, int argCount, const char *const *args)
{
    UI_SubstitutionArgs arguments{};
    arguments.argCount = argCount;
    // Copying stops at the array's length, but argCount keeps the caller's number, so
    // UI_ExpandArgs can still refuse one that is too large.
    for (int i = 0; i < argCount && i < UI_MAX_SUBSTITUTION_ARGS; ++i)
        arguments.args[i] = args[i];
    char out[UI_TRANSLATE_BUFFER_SIZE];
    UI_ExpandArgs(source, &arguments, out, sizeof(out));
    // The local buffer ends with this call, so the result moves into va's storage, which later va
    // calls reuse. The "%s" keeps percent signs in the text from being read as formats.
    return va("%s", out);
}

const char *UI_SubstituteIntArgs(const char *source, int argCount, const int *args)
{
    char texts[UI_MAX_SUBSTITUTION_ARGS][SUBSTITUTE_INT_TEXT_SIZE];
    const char *pointers[UI_MAX_SUBSTITUTION_ARGS] = {};
    for (int i = 0; i < argCount && i < UI_MAX_SUBSTITUTION_ARGS; ++i) {
        // 32 bytes hold any 32-bit int: the longest, -2147483648, has 11 characters. The texts
        // only need to live until the call below returns.
        std::snprintf(texts[i], sizeof(texts[i]), "%d", args[i]);
        pointers[i] = texts[i];
    }
    return UI_SubstituteStringArgs(source, argCount, pointers);
}

const char *UI_FormatWithStringArg(const char *source, const char *arg)
{
    // The address of the parameter serves as an array of one.
    return UI_SubstituteStringArgs(source, 1, &arg);
}

const char *UI_FormatWithIntArg(const char *source, int arg)
{
    return UI_SubstituteIntArgs(source, 1, &arg);
}

// Writes the digits lowest first with a comma before every fourth, seventh and so on, then
// reverses the text in place. 1234567 is built as "765,432,1" and becomes "1,234,567". The buffer
// needs at least 27 bytes, the terminator included; a smaller one receives an empty string.
void UI_FormatNumberWithCommas(char *out, int outSize, uint64_t value)
{
    // The widest 64-bit number with separators is 26 characters.
    if (!out || outSize <= 26) {
        if (out && outSize > 0)
            out[0] = 0;
        return;
    }
    int len = 0;
    int digits = 0;
    // The loop body runs at least once, so 0 gives "0".
    do {
        if (digits > 0 && digits % 3 == 0)
            out[len++] = ',';
        out[len++] = static_cast<char>('0' + value % 10);
        value /= 10;
        ++digits;
    } while (value);
    out[len] = 0;
    for (int a = 0, b = len - 1; a < b; ++a, --b) {
        const char c = out[a];
        out[a] = out[b];
        out[b] = c;
    }
}

static void UI_AppendTimePart(char *out, int maxChars, const char *reference, int value)
{
    // The number passes through the translated text as argument 1, so each language decides where
    // it stands.
    I_strncat(out, maxChars, UI_SubstituteIntArgs(UI_TranslateString(reference), 1, &value));
    I_strncat(out, maxChars, " ");
}

void UI_FormatTimeDisplay(int seconds, char *out, int maxChars)
{
    if (!out || maxChars < 1)
        return;
    // The parts are appended, so the text must start out empty.
    out[0] = 0;
    // Each unit is taken from what the larger one leaves: 93784 seconds are 1 day, 2 hours, 3
    // minutes and 4 seconds. Units that are 0 are left out, so 3600 shows hours only. Every part
    // ends with a blank, the last one too.
    const int days = seconds / 86400;
    const int hours = seconds % 86400 / 3600;
    const int minutes = seconds % 3600 / 60;
    const int secs = seconds % 60;
    if (days)
        UI_AppendTimePart(out, maxChars, "MPUI_TIMEDISPLAY_DAYS", days);
    if (hours)
        UI_AppendTimePart(out, maxChars, "MPUI_TIMEDISPLAY_HOURS", hours);
    if (minutes)
        UI_AppendTimePart(out, maxChars, "MPUI_TIMEDISPLAY_MINUTES", minutes);
    if (secs)
        UI_AppendTimePart(out, maxChars, "MPUI_TIMEDISPLAY_SECONDS", secs);
    // A duration of 0 is shown as "< " followed by the text for one second.
    if (!days && !hours && !minutes && !secs) {
        I_strncat(out, maxChars, "< ");
        UI_AppendTimePart(out, maxChars, "MPUI_TIMEDISPLAY_SECONDS", 1);
    }
}

const char *UI_GetOrdinalText(int n)
{
    static const char *const s_ordinals[] = {"MP_1ST", "MP_2ND", "MP_3RD", "MP_4TH",  "MP_5TH",  "MP_6TH",
                                             "MP_7TH", "MP_8TH", "MP_9TH", "MP_10TH", "MP_11TH", "MP_12TH"};
    // The limit must match the number of entries in the table above.
    if (n < 1 || n > 12) {
        Com_PrintWarning(CON_CHANNEL_UI, "WARNING: Could not translate integer to ordinal: %i\n", n);
        return "";
    }
    // Position 1 is entry 0. The result may lie in the shared translation buffer.
    return UI_TranslateString(s_ordinals[n - 1]);
}

// Indexed from 0 for January. The key for June ends in JUN while the others carry the full month
// name, so a key cannot be built from the name.
const char *const MonthAbbrev[12] = {
    "EXE_MONTH_ABV_JANUARY", "EXE_MONTH_ABV_FEBRUARY", "EXE_MONTH_ABV_MARCH",     "EXE_MONTH_ABV_APRIL",
    "EXE_MONTH_ABV_MAY",     "EXE_MONTH_ABV_JUN",      "EXE_MONTH_ABV_JULY",      "EXE_MONTH_ABV_AUGUST",
    "EXE_MONTH_ABV_SEPTEMBER", "EXE_MONTH_ABV_OCTOBER", "EXE_MONTH_ABV_NOVEMBER", "EXE_MONTH_ABV_DECEMBER"};

const char *UI_GetMonthAbbrevReference(int month)
{
    if (month < 0 || month > 11) {
        Com_PrintWarning(CON_CHANNEL_UI, "month doesn't index ARRAY_COUNT( MonthAbbrev )\n\t%i not in [0, 12)\n", month);
        return "";
    }
    // This is the reference, not the translation; the caller still has to look it up.
    return MonthAbbrev[month];
}

const char *UI_ToUpperUtf8(const char *text)
{
    char out[UI_TRANSLATE_BUFFER_SIZE];
    char *write = out;
    // One byte is held back for the terminator.
    char *const end = out + sizeof(out) - 1;
    const char *read = text ? text : "";
    int left = static_cast<int>(std::strlen(read));
    while (left > 0) {
        uint32_t codePoint;
        const char *next = Com_UTF8DecodeChar(read, left, &codePoint);
        // Ends at a zero code point, and also when the decoder does not advance, which would
        // otherwise repeat forever.
        if (!codePoint || next == read)
            break;
        left -= static_cast<int>(next - read);
        read = next;
        // Upper case can need a different number of bytes than the original, so the writer keeps
        // its own position and is told the room that remains.
        write = Com_UTF8Encode(Com_ToUpperUnicode(codePoint), write, static_cast<int>(end - write));
    }
    *write = 0;
    return va("%s", out);
}

// The three letters of "Vrn" with their Windows-1252 look-alikes (7, 15 and 2 characters).
static const char s_clanTagClassV[] = "Vv\\/\xD9\xDA\xDD";
static const char s_clanTagClassR[] = "Rr\xAE\x8C\x9C\xC6\xE6\xDE\xFE\xD0\xF0\xAA\xBA\xB2\xB3";
static const char s_clanTagClassN[] = "Nn";

static bool UI_CharInSet(char c, const char *set)
{
    // Compares exact bytes, so a set has to list both cases of a letter. The terminator is not
    // part of any set.
    for (; *set; ++set) {
        if (*set == c)
            return true;
    }
    return false;
}

bool UI_IsReservedClanTag(const char *tag)
{
    if (!tag)
        return false;
    const size_t length = std::strlen(tag);
    if (length < 3)
        return false;
    if (length == 4 && !I_stricmp(tag, "vqz3"))
        return true;
    // Only the first three characters decide, so a longer tag that starts with them, such as
    // "Vrnx", is reserved too. The length check above makes all three readable.
    return UI_CharInSet(tag[0], s_clanTagClassV) && UI_CharInSet(tag[1], s_clanTagClassR) &&
           UI_CharInSet(tag[2], s_clanTagClassN);
}

// An empty tag is never sent to the text check.
static bool UI_IsClanTagProfane(int controllerIndex, const char *tag)
{
    return CL_ProfanityCheckEnabled() && tag && tag[0] && CL_CheckProfanity(controllerIndex, tag);
}

bool UI_IsClanTagAllowed(int controllerIndex, const char *tag)
{
    // A profane tag is refused whatever the user's tier; a reserved one passes for tiers 1 and 2.
    // A null or empty tag is neither and is allowed.
    const bool profane = UI_IsClanTagProfane(controllerIndex, tag);
    if (!profane) {
        if (!UI_IsReservedClanTag(tag))
            return true;
        const int tier = LiveWin_GetUserTier(controllerIndex);
        if (tier == 1 || tier == 2)
            return true;
    }
    // Only a signed-in controller has a user id to report.
    if (Live_IsSignedIn(controllerIndex))
        LiveTracker_Update(TRACKER_COLUMN_BAD_CLAN_TAG, Live_GetXuid(controllerIndex), 1);
    return false;
}

// The client's refresh of the stats tag from the online clan name: letters and digits stay, '^'
// becomes a blank, everything else (control characters, the blink glyphs) is dropped.
void UI_RefreshStatsClanTag(int controllerIndex, const char *clanName)
{
    char cleaned[LIVESTATS_CLAN_TAG_SIZE] = {};
    int length = 0;
    // A null name is cleaned to an empty tag. The limit counts characters kept, not read, and
    // leaves the last zero byte as the terminator. "A^1b" becomes "A 1b".
    for (const char *c = clanName ? clanName : ""; *c && length < LIVESTATS_CLAN_TAG_SIZE - 1; ++c) {
        if (*c == '^')
            cleaned[length++] = ' ';
        else if (I_isalnum(static_cast<unsigned char>(*c)))
            cleaned[length++] = *c;
    }
    LiveStats_SetClanTagText(controllerIndex, cleaned);
}

// Writes the stats tag up to three times, and the last write stands: the given text, then the
// cleaned online clan name, then "" if that name is not allowed. The check has to follow the
// refresh, which would otherwise write a refused name back. A null or empty text changes nothing.
void UI_SetClanTag(int controllerIndex, const char *text)
{
    if (!text || !*text)
        return;
    LiveStats_SetClanTagText(controllerIndex, text);
    const char *clanName = LiveZuvan_GetClanName(controllerIndex);
    UI_RefreshStatsClanTag(controllerIndex, clanName);
    if (!UI_IsClanTagAllowed(controllerIndex, clanName))
        LiveStats_SetClanTagText(controllerIndex, "");
}

static void UI_SetClanName_f()
{
    // The count includes the command's own name, so 2 means exactly one tag.
    if (Cmd_Argc() != 2) {
        Com_PrintError(CON_CHANNEL_UI, "Syntax - SetClanName <ClanTag>\n");
        return;
    }
    UI_SetClanTag(0, Cmd_Argv(1));
}

static void UI_CheckClanName_f()
{
    // Runs the current clan name through the same cleaning and check; with an empty name the stats
    // tag stays as it is.
    UI_SetClanTag(0, LiveZuvan_GetClanName(0));
}

// "gamehistory_addmatchhistory <event> [hosted]" and "gamehistory_clear [hosted]": the match
// history of controller 0, then the stats write.
static void UI_GameHistoryAddMatchHistory_f()
{
    if (Cmd_Argc() < 2)
        return;
    // The event is required. "hosted" is matched in any case, and any other second word counts as
    // not hosted.
    LiveStats_AddMatchHistory(0, Cmd_Argv(1), Cmd_Argc() > 2 && !I_stricmp(Cmd_Argv(2), "hosted"));
    // The upload comes after the history call so that it carries the change.
    LiveStorage_UploadStats(0);
}

static void UI_GameHistoryClear_f()
{
    LiveStats_CompleteMatchHistory(0, Cmd_Argc() == 2 && !I_stricmp(Cmd_Argv(1), "hosted"));
    LiveStorage_UploadStats(0);
}

// These have static storage because Cmd_AddCommand is given their addresses; each command needs
// one of its own.
static cmd_function_t s_gameHistoryAddCmd;
static cmd_function_t s_gameHistoryClearCmd;
static cmd_function_t s_setClanNameCmd;
static cmd_function_t s_checkClanNameCmd;
static cmd_function_t s_loadMapsCmd;

// Every name added here must also appear in UI_RemoveCommands.
void UI_AddCommands()
{
    Cmd_AddCommand("setClanName", UI_SetClanName_f, &s_setClanNameCmd);
    Cmd_AddCommand("checkClanName", UI_CheckClanName_f, &s_checkClanNameCmd);
    Cmd_AddCommand("loadMaps", UI_LoadMapsTable, &s_loadMapsCmd);
    Cmd_AddCommand("gamehistory_addmatchhistory", UI_GameHistoryAddMatchHistory_f, &s_gameHistoryAddCmd);
    Cmd_AddCommand("gamehistory_clear", UI_GameHistoryClear_f, &s_gameHistoryClearCmd);
}

void UI_RemoveCommands()
{
    // Removal goes by name, so the spelling must match the one used when adding.
    Cmd_RemoveCommand("setClanName");
    Cmd_RemoveCommand("checkClanName");
    Cmd_RemoveCommand("loadMaps");
    Cmd_RemoveCommand("gamehistory_addmatchhistory");
    Cmd_RemoveCommand("gamehistory_clear");
}

enum : int {
    UI_PLAYLIST_COUNT = 200,
    RANK_COLUMN_DISPLAY_NAME = 5,
    RANK_COLUMN_SHORT_NAME = 14,
};

// |value|, with INT_MIN (whose magnitude does not fit) as far out as INT_MAX.
static int UI_Magnitude(int value)
{
    return value >= 0 ? value : (value == INT32_MIN ? INT32_MAX : -value);
}

// The controller of the local client, or -1 after a warning.
static int UI_PlaylistController(int localClientNum, int playlistId)
{
    // The playlist is checked before the client, and both failures return -1, so callers only test
    // for a negative result.
    if (playlistId < 0 || playlistId >= UI_PLAYLIST_COUNT) {
        Com_PrintWarning(CON_CHANNEL_UI, "Playlist %i not in [0, %i)\n", playlistId, static_cast<int>(UI_PLAYLIST_COUNT));
        return -1;
    }
    const int controllerIndex = localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS
                                    ? Com_LocalClient_GetControllerIndex(localClientNum)
                                    : -1;
    if (controllerIndex < 0)
        Com_PrintWarning(CON_CHANNEL_UI, "Local client %i has no controller\n", localClientNum);
    return controllerIndex;
}

const char *UI_GetPlaylistRankLockText(int localClientNum, int playlistId)
{
    const int controllerIndex = UI_PlaylistController(localClientNum, playlistId);
    if (controllerIndex < 0)
        return "";
    // The sign selects the message and the magnitude selects the rank: -5000 gives the lock text
    // with the rank for 5000, while 5000 gives the unlock text with the same rank. 0 counts as
    // unlock.
    const int xp = Playlist_GetXpRequirement(controllerIndex, playlistId);
    const int rank = CL_GetRankForXp(UI_Magnitude(xp));
    char rankName[UI_TRANSLATE_BUFFER_SIZE];
    // Copied because the UI_TranslateString call further down may overwrite the shared buffer
    // before the name is used.
    I_strlcpy(rankName, UI_TranslateString(CL_GetRankData(rank, RANK_COLUMN_DISPLAY_NAME)), sizeof(rankName));
    // Room for four characters and the terminator; a longer short name is cut.
    char shortName[5];
    I_strlcpy(shortName, CL_GetRankData(rank, RANK_COLUMN_SHORT_NAME), sizeof(shortName));
    if (!rankName[0])
        Com_PrintWarning(CON_CHANNEL_UI, "Empty rank string for rank %i\n", rank);
    UI_SubstitutionArgs arguments{};
    arguments.argCount = 2;
    // In the translated text "&&1" is the rank's name and "&&2" its short name.
    arguments.args[0] = rankName;
    arguments.args[1] = shortName;
    char out[UI_TRANSLATE_BUFFER_SIZE];
    UI_SubstituteArgsInto(UI_TranslateString(xp < 0 ? "MPUI_LOCKXP" : "MPUI_UNLOCKXP"), &arguments, out, sizeof(out));
    return va("%s", out);
}

const char *UI_GetPlaylistPrestigeLockText(int localClientNum, int playlistId)
{
    const int controllerIndex = UI_PlaylistController(localClientNum, playlistId);
    if (controllerIndex < 0)
        return "";
    const int prestige = Playlist_GetPrestigeRequirement(controllerIndex, playlistId);
    // The sign works as it does for ranks: -3 gives the lock text with 3.
    return UI_FormatWithIntArg(UI_TranslateString(prestige < 0 ? "CLASS_PRESTIGE_LOCK_DESC" : "CLASS_PRESTIGE_UNLOCK_DESC"),
                               UI_Magnitude(prestige));
}

const char *UI_GetPlaylistLockText(int localClientNum, int playlistId, int lockState)
{
    // States 0 and 2 to 5 look up the playlist and return "" when it or the controller is not
    // valid. The later states use fixed texts and ignore both ids. States 7, 9 and 10 have no case
    // and reach the warning.
    switch (lockState) {
    case 0: {
        const int controllerIndex = UI_PlaylistController(localClientNum, playlistId);
        return controllerIndex < 0 ? "" : Playlist_GetDescription(controllerIndex, playlistId);
    }
    case 1:
        return "";
    case 2:
        return UI_GetPlaylistRankLockText(localClientNum, playlistId);
    case 3:
        return UI_GetPlaylistPrestigeLockText(localClientNum, playlistId);
    case 4:
    case 5: {
        const int controllerIndex = UI_PlaylistController(localClientNum, playlistId);
        if (controllerIndex < 0)
            return "";
        // State 4 reports the largest party allowed and state 5 the smallest; both choices below
        // must stay in step.
        const int size = lockState == 4 ? Playlist_GetMaxPartySize(controllerIndex, playlistId)
                                        : Playlist_GetMinPartySize(controllerIndex, playlistId);
        return UI_FormatWithIntArg(UI_TranslateString(lockState == 4 ? "MPUI_MAXPARTYSIZE" : "MPUI_MINPARTYSIZE"), size);
    }
    case 6:
        return UI_TranslateString("MPUI_GAMETYPE_BAN");
    case 8:
        return UI_TranslateString("MPUI_PLAYLIST_MAPS_NOT_ENABLED");
    case 11:
        return UI_TranslateString("UIPLS_PLAYLIST_NOTVISIBLE_DESC");
    case 12:
        return UI_TranslateString("MPUI_PLAYLIST_LOCALPLAYERS");
    case 13:
        return UI_TranslateString("MPUI_PLAYLIST_NOGUESTS_DESC");
    default:
        Com_PrintWarning(CON_CHANNEL_UI, "Unknown playlist lock state: %i\n", lockState);
        return "";
    }
}

bool UI_GetStickOrGlyphName(int localClientNum, const char *command, char *out, int outSize)
{
    // The gamepad's glyph names are not specified: no command has a special name here.
    (void)localClientNum;
    (void)command;
    // Emptied so that a caller who ignores the result still reads a terminated string.
    if (out && outSize > 0)
        out[0] = 0;
    return false;
}

void UI_ApplyBlinkGlyphs(char *text, int size)
{
    // The swap happens from 801 to 999 ms of each second.
    if (SEH_GetCurrentLanguage() == LANGUAGE_KOREAN || Sys_Milliseconds() % 1000 <= 800)
        return;
    // Each byte is replaced by one byte, so the length stays the same and the text can be changed
    // in place.
    for (int i = 0; i < size && text[i]; ++i) {
        if (text[i] == 16)
            text[i] = static_cast<char>(188);
        else if (text[i] == 17)
            text[i] = static_cast<char>(189);
    }
}
