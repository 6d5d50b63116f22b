/*
 * Matches addresses against a table of banned IPv4 patterns and dispatches the console commands
 * that edit it. G_ProcessIPBans fills the table by feeding each word of g_banIPs to G_AddIP, which
 * parses it through G_StringToFilter into a slot. G_AddIP and the removal command then call
 * G_UpdateIPBans, which writes the table back to the dvar. Slots are freed in place rather than
 * compacted, so loops over the table run to s_numIPFilters and have to skip the free ones.
 */
#include "game/g_svcmds.h"

#include <cctype>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_events.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_props.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "universal/q_shared.h"

enum : int {
    // Longest run of digits taken for one octet; leading zeros count towards it.
    MAX_OCTET_DIGITS = 127,
    SAY_TEXT_SIZE = 1024,
};

static ipFilter_t s_ipFilters[MAX_IPFILTERS];
// Slots used since the last rebuild, freed ones included: G_AddIP raises it and only
// G_ProcessIPBans lowers it.
static int s_numIPFilters;

static bool G_FilterSlotFree(const ipFilter_t *filter)
{
    static const uint8_t s_free[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    return !std::memcmp(filter->compare, s_free, sizeof(s_free));
}

static void G_FreeFilterSlot(ipFilter_t *filter)
{
    std::memset(filter->compare, 0xFF, sizeof(filter->compare));
}

static bool G_BadFilter(const char *rest)
{
    Com_Printf(CON_CHANNEL_SERVER, "Bad filter address: %s\n", rest);
    return false;
}

bool G_StringToFilter(const char *text, ipFilter_t *filter)
{
    // Zeroed first, so octets the text leaves out keep mask 0 and compare 0. On failure the filter
    // stays partly filled, which is why G_AddIP frees the slot again.
    std::memset(filter, 0, sizeof(*filter));
    const char *s = text;
    for (int octet = 0; octet < 4; ++octet) {
        // "10." fails here, since a digit has to follow the dot, while "10" has already returned
        // true at the end of its text.
        if (!std::isdigit(static_cast<unsigned char>(*s)))
            return G_BadFilter(s);
        unsigned int value = 0;
        int digits = 0;
        for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) {
            if (++digits > MAX_OCTET_DIGITS)
                return false;
            // Reduced at each digit, so a long run cannot overflow: 300 goes 3, 30, 300 & 0xFF =
            // 44.
            value = (value * 10 + static_cast<unsigned int>(*s - '0')) & 0xFF;
        }
        filter->compare[octet] = static_cast<uint8_t>(value);
        filter->mask[octet] = value ? 0xFF : 0;
        if (!*s)
            return true;
        // Whatever character follows the digits counts as the separator, and text after the fourth
        // octet is ignored.
        ++s;
    }
    return true;
}

void G_UpdateIPBans()
{
    char text[IP_FILTER_TEXT_SIZE];
    text[0] = 0;
    int length = 0;
    // The text is cut at its size; entries past a full text are not formatted at all.
    for (int i = 0; i < s_numIPFilters && length < IP_FILTER_TEXT_SIZE - 1; ++i) {
        const ipFilter_t *filter = &s_ipFilters[i];
        if (G_FilterSlotFree(filter))
            continue;
        I_strncat(text, sizeof(text),
                  va("%i.%i.%i.%i ", filter->compare[0], filter->compare[1], filter->compare[2], filter->compare[3]));
        length = static_cast<int>(std::strlen(text));
    }
    if (g_banIPs)
        Dvar_SetString(g_banIPs, text);
}

void G_AddIP(const char *text)
{
    int slot = 0;
    // The first freed slot is reused before the table grows.
    while (slot < s_numIPFilters && !G_FilterSlotFree(&s_ipFilters[slot]))
        ++slot;
    if (slot == s_numIPFilters) {
        if (s_numIPFilters == MAX_IPFILTERS) {
            Com_Printf(CON_CHANNEL_SERVER, "IP filter list is full\n");
            return;
        }
        ++s_numIPFilters;
    }
    // Text that does not parse leaves a free slot behind, which the next G_AddIP can take.
    if (!G_StringToFilter(text, &s_ipFilters[slot]))
        G_FreeFilterSlot(&s_ipFilters[slot]);
    G_UpdateIPBans();
}

void G_ProcessIPBans()
{
    s_numIPFilters = 0;
    char text[IP_FILTER_TEXT_SIZE];
    // A private copy, because each G_AddIP below rewrites g_banIPs and the loop ends words by
    // writing zeros into the text.
    I_strlcpy(text, g_banIPs ? Dvar_GetString(g_banIPs) : "", sizeof(text));
    for (char *s = text; *s;) {
        while (*s == ' ')
            ++s;
        if (!*s)
            break;
        char *end = std::strchr(s, ' ');
        if (end)
            *end = 0;
        G_AddIP(s);
        if (!end)
            break;
        s = end + 1;
    }
}

bool G_FilterAddress(const uint8_t ip[4])
{
    for (int i = 0; i < s_numIPFilters; ++i) {
        const ipFilter_t *filter = &s_ipFilters[i];
        if (G_FilterSlotFree(filter))
            continue;
        bool match = true;
        for (int octet = 0; octet < 4 && match; ++octet)
            match = (ip[octet] & filter->mask[octet]) == filter->compare[octet];
        if (match)
            return true;
    }
    return false;
}

// Console commands

static void Svcmd_EntityList_f()
{
    for (int e = 1; e < level.num_entities; ++e) {
        const game_entity_t *ent = &g_entities[e];
        if (!ent->r.inuse)
            continue;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i: ", e);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "'%s'", BG_GetEntityTypeName(ent->s.eType));
        if (ent->classname)
            Com_Printf(CON_CHANNEL_DONT_FILTER, ", '%s'", SL_ConvertToString(ent->classname));
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
    }
}

// The first argument, at most the filter text's size.
static void G_FirstArgument(char *out)
{
    I_strlcpy(out, Cmd_Argv(1), IP_FILTER_TEXT_SIZE);
}

static void Svcmd_AddIP_f()
{
    if (Cmd_Argc() < 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage:  addip <ip-mask>\n");
        return;
    }
    char pattern[IP_FILTER_TEXT_SIZE];
    G_FirstArgument(pattern);
    G_AddIP(pattern);
}

static void Svcmd_RemoveIP_f()
{
    if (Cmd_Argc() < 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage:  sv removeip <ip-mask>\n");
        return;
    }
    char pattern[IP_FILTER_TEXT_SIZE];
    G_FirstArgument(pattern);
    ipFilter_t filter;
    if (!G_StringToFilter(pattern, &filter))
        return;
    for (int i = 0; i < s_numIPFilters; ++i) {
        ipFilter_t *entry = &s_ipFilters[i];
        if (G_FilterSlotFree(entry) || std::memcmp(entry, &filter, sizeof(filter)))
            continue;
        G_FreeFilterSlot(entry);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Removed.\n");
        G_UpdateIPBans();
        return;
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Didn't find %s.\n", pattern);
}

static void Svcmd_ListIP_f()
{
    // Only queues the dvar's name as a console line; it takes effect when the command buffer runs.
    Cbuf_AddText(Com_LocalClients_GetPrimary(), "g_banIPs\n");
}

static void Svcmd_Say_f()
{
    char text[SAY_TEXT_SIZE];
    text[0] = 0;
    // Argument 0 is the command's own name. The words are joined with single spaces and cut at
    // SAY_TEXT_SIZE.
    for (int i = 1; i < Cmd_Argc(); ++i) {
        if (i > 1)
            I_strncat(text, sizeof(text), " ");
        I_strncat(text, sizeof(text), Cmd_Argv(i));
    }
    SV_SendGameCommandToClient(-1, SV_CMD_CAN_IGNORE, va("%c \"GAME_SERVER\x15: %s\"", 'O', text));
}

struct GameConsoleCommand {
    const char *name;
    void (*function)();
};

static const GameConsoleCommand s_consoleCommands[] = {
    {"entitylist", Svcmd_EntityList_f},
    {"addip", Svcmd_AddIP_f},
    {"removeip", Svcmd_RemoveIP_f},
    {"listip", Svcmd_ListIP_f},
    {"say", Svcmd_Say_f},
};

bool G_ConsoleCommand()
{
    const char *cmd = Cmd_Argv(0);
    // Names match without regard to case, and the handlers read their arguments from the same
    // current command.
    for (const GameConsoleCommand &command : s_consoleCommands) {
        if (!I_stricmp(cmd, command.name)) {
            command.function();
            return true;
        }
    }
    return false;
}
