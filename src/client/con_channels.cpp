/*
 * Keeps a fixed table of named print channels and, for each output window, a set of bits telling
 * which channels it shows. A channel's slot number is its id, so the built-in names are opened
 * first and in order; filters follow, because a pattern touches only slots that already have a
 * name. Patterns from the console commands, the defaults and the message windows' dvars all end in
 * one matching loop that sets or clears bits, and one visibility test reads them back. Window 0's
 * set is saved as a console command line, the message windows' lists as archived dvars.
 */
#include "client/con_channels.h"

#include <cstring>

#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "universal/q_shared.h"

static PrintChannel pcGlob[CON_MAX_CHANNELS];
// One bit per channel for each output window; windows 0 and 1 both read set 0.
static uint32_t s_channelFilter[CON_FILTER_WINDOW_COUNT][CON_MAX_CHANNELS / 32];

static const dvar_t *con_debug_console_filter;
static bool s_gameMsgChannelsInitialized;

// The order must follow the CON_CHANNEL_ constants: Con_InitChannels opens these names into an
// empty table, so the position here becomes the channel number ("dontfilter" gets slot 0, "script"
// slot 21). A repeated name, even in other case, would take no slot and shift all the names after
// it.
static const char *const s_builtinChannelNames[CON_BUILTIN_CHANNEL_COUNT] = {
    "dontfilter", "error",       "gamenotify", "boldgame",    "objnotify", "subtitle", "obituary",    "coop",
    "logonly",    "cononly",     "system",     "network",     "task",      "gfx",      "sound",       "file",
    "ui",         "ai",          "anim",       "physics",     "fx",        "script",   "zk",          "perf",
    "devgui",     "client",      "server",     "playerweap",  "live",      "fromscript", "spawn",     "ldrboards",
    "ddl",        "spu",         "userprofile", "presence",   "rumble",    "unlockables", "voip",     "http",
    "gfwl",       "ipak",        "webm",       "prober",      "mipster",   "steam",    "social",      "dcache",
    "streamer",   "scheduler",   "matchrecord", "migrate",
};

static const char *const s_gameMsgDvarNames[4] = {
    "con_gameMsgWindow0Filter",
    "con_gameMsgWindow1Filter",
    "con_gameMsgWindow2Filter",
    "con_gameMsgWindow3Filter",
};
static const char *const s_gameMsgDvarDescriptions[4] = {
    "Space-separated list of console channels that should be displayed in game message window 0",
    "Space-separated list of console channels that should be displayed in game message window 1",
    "Space-separated list of console channels that should be displayed in game message window 2",
    "Space-separated list of console channels that should be displayed in game message window 3",
};
static const char *const s_gameMsgDefaults[4] = {"gamenotify obituary", "boldgame", "subtitle", "objnotify"};

static cmd_function_t Con_ChannelList_f_VAR;
static cmd_function_t Con_ShowChannel_f_VAR;
static cmd_function_t Con_HideChannel_f_VAR;
static cmd_function_t Con_VisibleChannelList_f_VAR;

static bool FilterBit(int set, conChannel_t channel)
{
    // The high bits of the channel pick the word and the low five the bit: channel 37 is word 1,
    // bit 5. CON_MAX_CHANNELS has to be a multiple of 32, or the last channels would have no word.
    return (s_channelFilter[set][channel >> 5] >> (channel & 31)) & 1u;
}

static void SetFilterBit(int set, conChannel_t channel, bool on)
{
    if (on)
        s_channelFilter[set][channel >> 5] |= 1u << (channel & 31);
    else
        s_channelFilter[set][channel >> 5] &= ~(1u << (channel & 31));
}

static bool DebugFilterPrints()
{
    // The dvar is null until Con_InitChannels registers it, so filter changes made before that
    // print nothing.
    return con_debug_console_filter && Dvar_GetBool(con_debug_console_filter);
}

bool Con_IsChannelShown(int window, conChannel_t channel, int printType)
{
    ASSERT(static_cast<unsigned>(channel) < static_cast<unsigned>(CON_MAX_CHANNELS));
    ASSERT(static_cast<unsigned>(window) < static_cast<unsigned>(CON_FILTER_WINDOW_COUNT));
    // The casts turn a negative number into a huge one, so a single comparison rejects both ends
    // of the range.
    if (static_cast<unsigned>(channel) >= static_cast<unsigned>(CON_MAX_CHANNELS) ||
        static_cast<unsigned>(window) >= static_cast<unsigned>(CON_FILTER_WINDOW_COUNT))
        return false;
    if (!pcGlob[channel].name[0])
        return false;
    // Comes before the set is read because window 1 shares set 0 with window 0: these channels
    // stay out of window 1 even when window 0 shows them, and even for errors.
    if (window == 1 && channel >= CON_CHANNEL_GAMENOTIFY && channel <= CON_CHANNEL_SUBTITLE)
        return false;
    int set = window;
    if (window == 0 || window == 1) {
        if (channel == CON_CHANNEL_DONT_FILTER)
            return true;
        set = 0;
    }
    if (FilterBit(set, channel))
        return true;
    // Bits 5 to 9 of printType hold the message type: 0x40 gives 2 and 0x60 gives 3. Messages of
    // these two types also appear when their own channel is hidden, as long as the window shows
    // the error channel.
    const int type = (printType >> 5) & 31;
    if (type == 2 || type == 3)
        return FilterBit(set, CON_CHANNEL_ERROR);
    return false;
}

// Shows or hides the matching channels; true when any bit changed.
static bool FilterChannelsQuiet(int window, const char *pattern, bool show)
{
    bool changed = false;
    // Starts at 1, so no pattern, not even "*", changes the bit of slot 0.
    for (conChannel_t channel = 1; channel < CON_MAX_CHANNELS; ++channel) {
        // Com_WildcardMatch returns 0 for a match. Free slots are skipped, so their bits stay
        // clear until a channel is opened there and a later pattern matches it.
        if (!pcGlob[channel].name[0] || Com_WildcardMatch(pattern, pcGlob[channel].name) != 0)
            continue;
        if (show && !FilterBit(window, channel)) {
            SetFilterBit(window, channel, true);
            changed = true;
            if (DebugFilterPrints())
                Com_Printf(CON_CHANNEL_DONT_FILTER, "Adding channel: %s\n", pcGlob[channel].name);
        } else if (!show && FilterBit(window, channel)) {
            SetFilterBit(window, channel, false);
            changed = true;
            if (DebugFilterPrints())
                Com_Printf(CON_CHANNEL_DONT_FILTER, "Hiding channel: %s\n", pcGlob[channel].name);
        }
    }
    return changed;
}

void Con_FilterChannels(int window, const char *pattern, bool show)
{
    ASSERT(static_cast<unsigned>(window) < static_cast<unsigned>(CON_FILTER_WINDOW_COUNT));
    if (static_cast<unsigned>(window) >= static_cast<unsigned>(CON_FILTER_WINDOW_COUNT))
        return;
    // The message means that nothing matched or that the matching channels were already in the
    // wanted state.
    if (!FilterChannelsQuiet(window, pattern, show) && DebugFilterPrints())
        Com_Printf(CON_CHANNEL_DONT_FILTER, "No channels added or hidden\n");
}

void Con_SetFiltersFromList(const char *names, int window)
{
    ASSERT(static_cast<unsigned>(window) < static_cast<unsigned>(CON_FILTER_WINDOW_COUNT));
    // A null list returns before the hiding below and leaves the window as it was, while an empty
    // list hides every channel from slot 1 up.
    if (static_cast<unsigned>(window) >= static_cast<unsigned>(CON_FILTER_WINDOW_COUNT) || !names)
        return;
    // The list replaces the old filter instead of adding to it. Each entry goes through the same
    // matching, so it may hold wildcards, and a name that is not open yet has no effect.
    Con_FilterChannels(window, "*", false);
    const char *p = names;
    while (*p) {
        while (*p == ' ' || *p == ',')
            ++p;
        if (!*p)
            break;
        char name[256];
        int len = 0;
        while (*p && *p != ' ' && *p != ',') {
            // Leaves room for the terminator: 255 characters fit, and the 256th raises the error.
            if (len >= static_cast<int>(sizeof(name)) - 1)
                Com_Error(ERR_DROP, "Channel name too long in specified list: \"%s\"\n", names);
            name[len++] = *p++;
        }
        name[len] = 0;
        Con_FilterChannels(window, name, true);
    }
}

bool Con_OpenChannel(const char *name, bool allowScript)
{
    // An empty name marks a free slot: it finds no channel and names none, but succeeds while a
    // slot is free (the script's own lookup then fails on it).
    if (!name[0]) {
        for (conChannel_t channel = 0; channel < CON_MAX_CHANNELS; ++channel) {
            if (!pcGlob[channel].name[0]) {
                // Has no effect on permissions: Con_ScriptHasPermission wants an open channel, and
                // the flag is written again when a name takes the slot.
                pcGlob[channel].allowScript = allowScript ? 1 : 0;
                return true;
            }
        }
        return false;
    }
    // A long name is compared as it would be stored, so opening it again finds its slot.
    char stored[CON_CHANNEL_NAME_SIZE];
    I_strlcpy(stored, name, sizeof(stored));
    conChannel_t existing;
    // Opening an existing channel succeeds but keeps its first allowScript value; the argument is
    // ignored.
    if (Con_FindChannel(stored, &existing))
        return true;
    // Takes the lowest free slot. The filter bits are not touched, so a channel opened after the
    // filters were set starts hidden until a pattern shows it.
    for (conChannel_t channel = 0; channel < CON_MAX_CHANNELS; ++channel) {
        if (!pcGlob[channel].name[0]) {
            I_strlcpy(pcGlob[channel].name, stored, CON_CHANNEL_NAME_SIZE);
            pcGlob[channel].allowScript = allowScript ? 1 : 0;
            return true;
        }
    }
    return false;
}

// Compares without regard to case. When nothing is found, *channel is not written, so callers must
// test the result before using it.
bool Con_FindChannel(const char *name, conChannel_t *channel)
{
    for (conChannel_t index = 0; index < CON_MAX_CHANNELS; ++index) {
        if (pcGlob[index].name[0] && !I_stricmp(name, pcGlob[index].name)) {
            *channel = index;
            return true;
        }
    }
    return false;
}

bool Con_ScriptHasPermission(conChannel_t channel)
{
    // The open test comes first because it also checks the range, which keeps the table index
    // valid.
    return Con_IsChannelOpen(channel) && pcGlob[channel].allowScript;
}

bool Con_IsChannelOpen(conChannel_t channel)
{
    return static_cast<unsigned>(channel) < static_cast<unsigned>(CON_MAX_CHANNELS) && pcGlob[channel].name[0];
}

// Gives "" both for a number out of range and for a free slot. The pointer leads into the table,
// so its text is gone once the channels are initialized again or shut down.
const char *Con_GetChannelName(conChannel_t channel)
{
    if (static_cast<unsigned>(channel) >= static_cast<unsigned>(CON_MAX_CHANNELS))
        return "";
    return pcGlob[channel].name;
}

static void Con_ChannelList_f()
{
    for (conChannel_t channel = 1; channel < CON_MAX_CHANNELS; ++channel) {
        if (pcGlob[channel].name[0])
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", pcGlob[channel].name);
    }
}

static void FilterCommand(bool show)
{
    if (Cmd_Argc() < 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <channel>\n<channel> may include wildcards */?\n", Cmd_Argv(0));
        return;
    }
    // Every argument is a pattern of its own, applied in turn to window 0, whose set window 1
    // reads too.
    for (int i = 1; i < Cmd_Argc(); ++i)
        Con_FilterChannels(0, Cmd_Argv(i), show);
    // The visible set is not a dvar, so the archive bit is raised by hand to mark the saved
    // configuration as changed.
    dvar_modifiedFlags |= DVAR_ARCHIVE;
}

static void Con_ShowChannel_f()
{
    FilterCommand(true);
}

static void Con_HideChannel_f()
{
    FilterCommand(false);
}

static void Con_VisibleChannelList_f()
{
    for (conChannel_t channel = 1; channel < CON_MAX_CHANNELS; ++channel) {
        // A print type of 0 keeps the error rule out, so the list holds just the channels shown by
        // their own bit.
        if (pcGlob[channel].name[0] && Con_IsChannelShown(0, channel, 0))
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", pcGlob[channel].name);
    }
}

void Con_InitChannels()
{
    std::memset(pcGlob, 0, sizeof(pcGlob));
    std::memset(s_channelFilter, 0, sizeof(s_channelFilter));
    // The message windows' filters were just emptied: they are set again from their dvars.
    s_gameMsgChannelsInitialized = false;
    for (const char *name : s_builtinChannelNames)
        Con_OpenChannel(name, false);
    // Of the built-in channels only "script" may be chosen by scripts.
    pcGlob[CON_CHANNEL_SCRIPT].allowScript = 1;

    con_debug_console_filter = Dvar_RegisterBool("con_debug_console_filter", false, DVAR_NOFLAG,
                                                 "Display channel adding/hiding text in the output");
    const dvar_t *defaultFilter = Dvar_FindByName("con_default_console_filter");
    // Needs the built-in names opened above. Without the default-filter dvar everything is shown
    // first; the hide calls below then take six channels out of window 0 whichever filter was
    // used.
    Con_FilterChannels(0, defaultFilter ? Dvar_GetString(defaultFilter) : "*", true);
    Con_FilterChannels(1, "std", true);
    Con_FilterChannels(1, "error", true);
    Con_FilterChannels(2, "error", true);
    Con_FilterChannels(0, "social", false);
    Con_FilterChannels(0, "dcache", false);
    Con_FilterChannels(0, "streamer", false);
    Con_FilterChannels(0, "scheduler", false);
    Con_FilterChannels(0, "matchrecord", false);
    Con_FilterChannels(0, "migrate", false);
    Con_InitGameMsgChannels();

    Cmd_AddCommand("con_channellist", Con_ChannelList_f, &Con_ChannelList_f_VAR);
    Cmd_AddCommand("con_showchannel", Con_ShowChannel_f, &Con_ShowChannel_f_VAR);
    Cmd_AddCommand("con_hidechannel", Con_HideChannel_f, &Con_HideChannel_f_VAR);
    Cmd_AddCommand("con_visiblechannellist", Con_VisibleChannelList_f, &Con_VisibleChannelList_f_VAR);
}

void Con_InitGameMsgChannels()
{
    // The dvars are applied once per initialization, so a later call does not undo filters changed
    // since. Con_InitChannels and Con_ShutdownChannels clear the flag.
    if (s_gameMsgChannelsInitialized)
        return;
    s_gameMsgChannelsInitialized = true;
    const dvar_t *filters[4];
    for (int i = 0; i < 4; ++i)
        filters[i] = Dvar_RegisterString(s_gameMsgDvarNames[i], s_gameMsgDefaults[i], DVAR_ARCHIVE | DVAR_LATCH,
                                         s_gameMsgDvarDescriptions[i]);
    // Message window i is output window i + 3, so the four use sets 3 to 6.
    for (int i = 0; i < 4; ++i)
        Con_SetFiltersFromList(filters[i] ? Dvar_GetString(filters[i]) : s_gameMsgDefaults[i], i + 3);
}

void Con_WriteFilterConfig(int file)
{
    // Writes one line that rebuilds window 0's set when run: hide everything, then show the names
    // that follow, as in "con_hidechannel *; con_showchannel dontfilter error".
    FS_Printf(file, "con_hidechannel *; con_showchannel");
    for (conChannel_t channel = 0; channel < CON_MAX_CHANNELS; ++channel) {
        // The unfiltered channel is written whatever its bit says, so con_showchannel has an
        // argument even when all else is hidden and does not print its usage. Showing it changes
        // nothing on replay, as patterns skip slot 0.
        if (channel == CON_CHANNEL_DONT_FILTER || (pcGlob[channel].name[0] && FilterBit(0, channel)))
            FS_Printf(file, " %s", pcGlob[channel].name);
    }
    FS_Printf(file, "\n");
}

// Closes all channels at once; with no names left, Con_IsChannelShown returns false for every
// channel until they are opened again.
void Con_ShutdownChannels()
{
    std::memset(pcGlob, 0, sizeof(pcGlob));
    std::memset(s_channelFilter, 0, sizeof(s_channelFilter));
    s_gameMsgChannelsInitialized = false;
}
