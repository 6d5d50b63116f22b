// The console's road to dvars: the dvar commands, the fallback by which a line that names a
// dvar shows or sets it, the dumps, the configuration writers and the info strings.
#include "qcommon/dvar_cmds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_local.h"
#include "qcommon/files.h"
#include "server/sv_init.h"
#include "universal/com_filters.h"
#include "universal/info_string.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"

// The joined text stops below DVAR_JOIN_LIMIT so that it fits DVAR_JOIN_BUFFER_SIZE together with
// its terminator.
enum : int {
    DVAR_JOIN_BUFFER_SIZE = 4096,
    DVAR_JOIN_LIMIT = 4093,
    DVAR_DUMP_LINE_SIZE = 2048,
};

// A fixed length, so the printed mask does not tell how long the secret is.
const char *const DVAR_SECRET_MASK = "********";

// Shared by the info strings other than the server info: each such call overwrites the text the
// previous one returned.
static char info1[DVAR_INFO_STRING_SIZE];
static char info2[DVAR_BIG_INFO_STRING_SIZE];

// Passwords are secrets whatever subsystem owns them (join, remote console, proxy passwords); so
// are the keys and tokens of the league results, the stored profiles and the dump uploads.
bool Dvar_IsSecretName(const char *name)
{
    if (!name)
        return false;
    // These names lack the word searched for below, so they are compared whole, ignoring case.
    for (const char *key : {"sv_leagueHashKey", "gamerprofile_cipherKey", "sys_dumpUploadToken"}) {
        if (!I_stricmp(name, key))
            return true;
    }
    static const char word[] = "password";
    const int wordLen = static_cast<int>(sizeof(word) - 1);
    // Tries the word at every position, so it may stand anywhere in the name and in any case:
    // "rcon_password" matches at its sixth character.
    for (const char *p = name; *p; ++p) {
        if (I_strnicmp(p, word, wordLen) == 0)
            return true;
    }
    return false;
}

bool Dvar_IsSecret(const dvar_t *dvar)
{
    return dvar && Dvar_IsSecretName(dvar->name);
}

// Copies a command line for printing and hides the value if the line sets a secret dvar. "seta
// rcon_password x" becomes "seta rcon_password ********"; a line without a secret name in its
// first two words is copied as it is.
void Dvar_MaskSecretInCommand(const char *line, char *out, int outSize)
{
    I_strlcpy(out, line, outSize);
    // The dvar is the first word ("rcon_password x") or the second ("seta rcon_password x").
    char *p = out;
    for (int word = 0; word < 2; ++word) {
        while (*p == ' ' || *p == '\t')
            ++p;
        char *start = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        // The word is cut off in place for the name test, and the character is put back at once so
        // that the scan can go on.
        const char saved = *p;
        *p = 0;
        const bool secret = Dvar_IsSecretName(start);
        *p = saved;
        if (secret) {
            const char *rest = p;
            while (*rest == ' ' || *rest == '\t')
                ++rest;
            // A line with only the name is a query and has nothing to hide. Otherwise the line is
            // cut right after the name, which drops all of the value however many words it has.
            if (*rest) {
                *p = 0;
                I_strncat(out, outSize, " ");
                I_strncat(out, outSize, DVAR_SECRET_MASK);
            }
            return;
        }
    }
}

// Empties the current, latched and reset values alike, since a secret left in any one of them
// could still be read or come back with a reset. The write lock is held over the whole walk of the
// pool.
void Dvar_WipeSecretValues()
{
    Dvar_LockWrite();
    for (int i = 0; i < dvarCount; ++i) {
        dvar_t *dvar = &s_dvarPool[i];
        if (dvar->type != DVAR_TYPE_STRING || !Dvar_IsSecret(dvar))
            continue;
        DvarValue empty;
        // Clears the bytes that the string pointer does not cover, so that no part of the union is
        // left undefined.
        std::memset(&empty, 0, sizeof(empty));
        empty.string = "";
        Dvar_AssignValue(dvar, &dvar->current, empty);
        // Current is assigned first because the latched and reset values are then taken from it.
        Dvar_AssignValue(dvar, &dvar->latched, dvar->current);
        Dvar_AssignValue(dvar, &dvar->reset, dvar->current);
    }
    Dvar_UnlockWrite();
}

// The printing commands pass their value texts through here; the text of a dvar that is not secret
// comes back unchanged.
const char *Dvar_PrintableText(const dvar_t *dvar, const char *valueText)
{
    return Dvar_IsSecret(dvar) ? DVAR_SECRET_MASK : valueText;
}

// Only whole arguments are added: the first one that would reach the limit ends the join, and the
// later ones are dropped with it.
void Dvar_JoinArgs(char *result, int resultSize, int firstArg)
{
    ASSERT(result);
    ASSERT(resultSize > 0);
    if (!result || resultSize <= 0)
        return;
    result[0] = 0;
    const int argc = Cmd_Argc();
    int total = 0;
    for (int i = firstArg; i < argc; ++i) {
        const char *arg = Cmd_Argv(i);
        // Counts the blank as well, also for the last argument, which gets none. A single argument
        // of 4,091 characters counts as 4,092 and fits; one of 4,092 does not, and the result
        // stays empty.
        const int len = static_cast<int>(std::strlen(arg)) + 1;
        if (total + len >= DVAR_JOIN_LIMIT)
            break;
        I_strncat(result, resultSize, arg);
        if (i != argc - 1)
            I_strncat(result, resultSize, " ");
        total += len;
    }
}

// Uses the first word of the command as a dvar name. Alone it prints the values and the domain;
// with more words, those are joined into the new value, so a value with blanks needs no quotes.
bool Dvar_Command()
{
    const dvar_t *dvar = Dvar_FindByName(Cmd_Argv(0));
    if (!dvar)
        return false;
    if (Cmd_Argc() == 1) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" is: \"%s^7\" default: \"%s^7\"\n", dvar->name,
                   Dvar_PrintableText(dvar, Dvar_DisplayableValue(dvar)),
                   Dvar_PrintableText(dvar, Dvar_DisplayableResetValue(dvar)));
        // Printed only while a change is pending, so that the user sees why the value in force is
        // not the one last set.
        if (Dvar_HasLatchedValue(dvar))
            Com_Printf(CON_CHANNEL_DONT_FILTER, "latched: \"%s\"\n",
                       Dvar_PrintableText(dvar, Dvar_DisplayableLatchedValue(dvar)));
        Dvar_PrintDomain(dvar->type, dvar->domain);
        return true;
    }
    char text[DVAR_JOIN_BUFFER_SIZE];
    Dvar_JoinArgs(text, sizeof(text), 1);
    Dvar_SetCommandOn(dvar, Cmd_Argv(0), text);
    return true;
}

// Toggling

static void Dvar_SetToggled(const dvar_t *dvar, DvarValue value)
{
    // The cast is needed because lookups return const handles. The external source makes a toggle
    // count as a console change and not as one made by code.
    Dvar_SetVariant(const_cast<dvar_t *>(dvar), value, DVAR_SOURCE_EXTERNAL);
}

// Picks the next value from the type and domain alone. A true result means that the type can be
// toggled, not that the value has changed.
bool Dvar_ToggleSimple(const dvar_t *dvar)
{
    ASSERT(dvar);
    if (!dvar)
        return false;
    DvarValue value = dvar->current;
    switch (dvar->type) {
    case DVAR_TYPE_BOOL:
        value.enabled = !dvar->current.enabled;
        break;
    case DVAR_TYPE_INT: {
        const int min = dvar->domain.integer.min;
        const int max = dvar->domain.integer.max;
        const int cur = dvar->current.integer;
        // If the range holds both 0 and 1, the dvar acts as a switch and any non-zero value goes
        // to 0: in 0..10, 7 becomes 0, then 1. Otherwise it moves between the bounds: in 5..20, 7
        // becomes 5, then 20, then 5 again.
        if (min <= 0 && max >= 1)
            value.integer = cur == 0 ? 1 : 0;
        else
            value.integer = cur == min ? max : min;
        break;
    }
    // The same rule as for 32-bit integers, kept apart because value and bounds lie in other union
    // members.
    case DVAR_TYPE_INT64: {
        const int64_t min = dvar->domain.integer64.min;
        const int64_t max = dvar->domain.integer64.max;
        const int64_t cur = dvar->current.integer64;
        if (min <= 0 && max >= 1)
            value.integer64 = cur == 0 ? 1 : 0;
        else
            value.integer64 = cur == min ? max : min;
        break;
    }
    case DVAR_TYPE_FLOAT: {
        const float min = dvar->domain.value.min;
        const float max = dvar->domain.value.max;
        const float cur = dvar->current.value;
        // The comparisons are exact, which works because the values written here are exactly 0, 1
        // or a bound. In 0..0.5, 0.2 becomes 0, then 0.5, then 0.
        if (min <= 0.0f && max >= 1.0f)
            value.value = cur == 0.0f ? 1.0f : 0.0f;
        else
            value.value = cur == min ? max : min;
        break;
    }
    case DVAR_TYPE_ENUM: {
        const int count = dvar->domain.enumeration.stringCount;
        // An empty list has no next value, and the modulo below would divide by zero. The dvar is
        // left alone and the toggle still counts as done.
        if (count <= 0)
            return true;
        // Wraps from the last name to the first: with three names, index 2 gives (2 + 1) % 3 = 0.
        value.integer = (dvar->current.integer + 1) % count;
        break;
    }
    // Strings, vectors and colors have no natural opposite, so they need a list of values on the
    // command line.
    default:
        Com_Printf(CON_CHANNEL_DONT_FILTER, "'toggle' with no arguments makes no sense for dvar '%s'\n", dvar->name);
        return false;
    }
    Dvar_SetToggled(dvar, value);
    return true;
}

// How many arguments make up one listed value. A vector is typed as separate numbers, while the
// other types take one argument, so a text with blanks has to be quoted.
static int Dvar_ToggleGroupSize(dvarType_t type)
{
    switch (type) {
    case DVAR_TYPE_FLOAT_2:
        return 2;
    case DVAR_TYPE_FLOAT_3:
        return 3;
    case DVAR_TYPE_FLOAT_4:
        return 4;
    default:
        return 1;
    }
}

// The listed value starting at argument argIndex as the dvar's value text.
static void Dvar_ToggleValueText(const dvar_t *dvar, int argIndex, int groupSize, char *out, int outSize)
{
    // The pieces are appended below, so the buffer has to start out empty.
    out[0] = 0;
    for (int i = 0; i < groupSize; ++i) {
        if (i)
            I_strncat(out, outSize, " ");
        I_strncat(out, outSize, Cmd_Argv(argIndex + i));
    }
    // The current value is compared by its displayed text. A listed index is therefore turned into
    // its name first, so that an index and a name both find their match.
    if (dvar->type == DVAR_TYPE_ENUM) {
        const char *enumName = Dvar_IndexStringToEnumString(dvar, out);
        if (enumName[0])
            I_strlcpy(out, enumName, outSize);
    }
}

// Without a list the type decides the next value; with one, the value after the current one is
// taken. For "toggle x 1 2 3", a current 2 becomes 3, 3 becomes 1, and a 7, which is not listed,
// becomes 1.
static bool Dvar_ToggleInternal()
{
    if (Cmd_Argc() < 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <variable> <optional value sequence>\n", Cmd_Argv(0));
        return false;
    }
    const char *name = Cmd_Argv(1);
    const dvar_t *dvar = Dvar_FindByName(name);
    if (!dvar) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "toggle failed: dvar '%s' not found.\n", name);
        return false;
    }
    if (Cmd_Argc() == 2)
        return Dvar_ToggleSimple(dvar);

    const int groupSize = Dvar_ToggleGroupSize(dvar->type);
    const int argc = Cmd_Argc();
    char current[1024];
    // Copied because the loop builds and looks up further texts before it is done with this one.
    I_strlcpy(current, Dvar_DisplayableValue(dvar), sizeof(current));
    char text[1024];
    char next[1024];
    next[0] = 0;
    // Visits complete groups only. For a two-component dvar and the list "1 0 0 1 0", the groups
    // start at arguments 2 and 4, and the last number is ignored.
    for (int argIndex = 2; argIndex + groupSize <= argc; argIndex += groupSize) {
        Dvar_ToggleValueText(dvar, argIndex, groupSize, text, sizeof(text));
        if (I_stricmp(current, text) != 0)
            continue;
        // Needs a whole further group after the match; if there is none, next stays empty and the
        // code below wraps around.
        if (argIndex + 2 * groupSize <= argc)
            Dvar_ToggleValueText(dvar, argIndex + groupSize, groupSize, next, sizeof(next));
        break;
    }
    // No match, or a match with the last value: back to the first.
    if (!next[0])
        Dvar_ToggleValueText(dvar, 2, groupSize, next, sizeof(next));
    // The chosen value is text, so it takes the same way as a "set" command and is converted there
    // to the dvar's type.
    Dvar_SetCommand(dvar->name, next);
    return true;
}

void Dvar_Toggle_f()
{
    Dvar_ToggleInternal();
}

// Prints the value read back after the toggle and not the one asked for, so the user sees what the
// dvar really holds.
void Dvar_TogglePrint_f()
{
    if (!Dvar_ToggleInternal())
        return;
    const dvar_t *dvar = Dvar_FindByName(Cmd_Argv(1));
    if (dvar)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s toggled to %s\n", dvar->name,
                   Dvar_PrintableText(dvar, Dvar_DisplayableValue(dvar)));
}

// Setting, resetting and registering from the console

// The name argument of the dvar-creating commands, or null (after the refusal) when invalid.
static const char *Dvar_NewNameArg()
{
    const char *name = Cmd_Argv(1);
    return Dvar_RefuseInvalidName(name) ? nullptr : name;
}

// Joins everything after the name, so "set x a b" sets x to "a b". The name is checked first
// because this command may create the dvar.
void Dvar_Set_f()
{
    if (Cmd_Argc() < 3) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: set <variable> <value>\n");
        return;
    }
    const char *name = Dvar_NewNameArg();
    if (!name)
        return;
    char text[DVAR_JOIN_BUFFER_SIZE];
    Dvar_JoinArgs(text, sizeof(text), 2);
    Dvar_SetCommand(name, text);
}

void Dvar_SetA_f()
{
    if (Cmd_Argc() < 3) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: seta <variable> <value>\n");
        return;
    }
    // Works on the same command arguments, so the value is set, and the dvar created if need be,
    // before the lookup below.
    Dvar_Set_f();
    // The set ran before the dvar was archived: the saved configuration is marked changed here.
    if (const dvar_t *dvar = Dvar_FindByName(Cmd_Argv(1))) {
        Dvar_AddFlags(dvar, DVAR_ARCHIVE);
        dvar_modifiedFlags |= DVAR_ARCHIVE;
    }
}

// The value is Sys_Milliseconds at the time of the command, written as decimal text.
void Dvar_SetToTime_f()
{
    if (Cmd_Argc() < 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: set <variable>\n");
        return;
    }
    const char *name = Dvar_NewNameArg();
    if (!name)
        return;
    Dvar_SetCommand(name, va("%i", Sys_Milliseconds()));
}

// Unlike "set", this never creates a dvar; an unknown name is passed over without a message.
void Dvar_Reset_f()
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: reset <variable>\n");
        return;
    }
    if (const dvar_t *dvar = Dvar_FindByName(Cmd_Argv(1)))
        Dvar_Reset(dvar, DVAR_SOURCE_EXTERNAL);
}

// Such a dvar has a value but no type chosen by code, so the dvar_* commands may register it again
// with a real one. Other dvars of a different type are refused.
static bool Dvar_IsExternalStringDvar(const dvar_t *dvar)
{
    return dvar->type == DVAR_TYPE_STRING && (dvar->flags & DVAR_EXTERNAL);
}

void Dvar_RegisterBool_f()
{
    if (Cmd_Argc() != 3) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <name> <default>\n", Cmd_Argv(0));
        return;
    }
    const char *name = Dvar_NewNameArg();
    if (!name)
        return;
    const dvar_t *dvar = Dvar_FindByName(name);
    // Already of the right type: it keeps its current value, and the default given on the command
    // line is not applied.
    if (dvar && dvar->type == DVAR_TYPE_BOOL)
        return;
    if (dvar && !Dvar_IsExternalStringDvar(dvar)) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar '%s' is not a boolean dvar\n", name);
        return;
    }
    // The default is read as a number: "1" or "5" gives true, while "0" and words such as "true"
    // give false.
    Dvar_RegisterBool(name, std::atoi(Cmd_Argv(2)) != 0, DVAR_EXTERNAL, "External Dvar");
}

void Dvar_RegisterInt_f()
{
    if (Cmd_Argc() < 5) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <name> <default> <min> <max>\n", Cmd_Argv(0));
        return;
    }
    const char *name = Dvar_NewNameArg();
    if (!name)
        return;
    const int value = std::atoi(Cmd_Argv(2));
    const int min = std::atoi(Cmd_Argv(3));
    const int max = std::atoi(Cmd_Argv(4));
    // Tested before the lookup, so reversed bounds are reported even when the dvar exists and
    // would be left as it is.
    if (min > max) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar %s: min %i should not be greater than max %i\n", name, min, max);
        return;
    }
    const dvar_t *dvar = Dvar_FindByName(name);
    // An enum also stores an integer, so it counts as registered and keeps its list of names.
    if (dvar && (dvar->type == DVAR_TYPE_INT || dvar->type == DVAR_TYPE_ENUM))
        return;
    if (dvar && !Dvar_IsExternalStringDvar(dvar)) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar '%s' is not an integer dvar\n", name);
        return;
    }
    Dvar_RegisterInt(name, value, min, max, DVAR_EXTERNAL, "External Dvar");
}

void Dvar_RegisterFloat_f()
{
    if (Cmd_Argc() != 5) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <name> <default> <min> <max>\n", Cmd_Argv(0));
        return;
    }
    const char *name = Dvar_NewNameArg();
    if (!name)
        return;
    const float value = static_cast<float>(std::atof(Cmd_Argv(2)));
    const float min = static_cast<float>(std::atof(Cmd_Argv(3)));
    const float max = static_cast<float>(std::atof(Cmd_Argv(4)));
    if (min > max) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar %s: min %g should not be greater than max %g\n", name, min, max);
        return;
    }
    const dvar_t *dvar = Dvar_FindByName(name);
    // As with the other types, running the line again changes neither the value nor the bounds.
    if (dvar && dvar->type == DVAR_TYPE_FLOAT)
        return;
    if (dvar && !Dvar_IsExternalStringDvar(dvar)) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar '%s' is not a float dvar\n", name);
        return;
    }
    Dvar_RegisterFloat(name, value, min, max, DVAR_EXTERNAL, "External Dvar");
}

void Dvar_RegisterColor_f()
{
    const int argc = Cmd_Argc();
    if (argc != 5 && argc != 6) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <name> <r> <g> <b> [a]\n", Cmd_Argv(0));
        return;
    }
    const char *name = Dvar_NewNameArg();
    if (!name)
        return;
    const float r = static_cast<float>(std::atof(Cmd_Argv(2)));
    const float g = static_cast<float>(std::atof(Cmd_Argv(3)));
    const float b = static_cast<float>(std::atof(Cmd_Argv(4)));
    // Alpha may be left out and is then fully opaque.
    const float a = argc == 6 ? static_cast<float>(std::atof(Cmd_Argv(5))) : 1.0f;
    const dvar_t *dvar = Dvar_FindByName(name);
    // An existing dvar that is not an external string is kept without a message, whether or not it
    // is a color.
    if (dvar && !Dvar_IsExternalStringDvar(dvar))
        return;
    Dvar_RegisterColor(name, r, g, b, a, DVAR_EXTERNAL, "External Dvar");
}

void Dvar_AddConfigFlag_f()
{
    if (Cmd_Argc() != 2)
        return;
    const dvar_t *dvar = Dvar_FindByName(Cmd_Argv(1));
    if (!dvar) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvarAddConfigFlag: no dvar named %s\n", Cmd_Argv(1));
        return;
    }
    // The flag is added only inside the configuration block; outside it the line changes nothing.
    if (Dvar_IsConfigBlockOpen())
        Dvar_AddFlags(dvar, DVAR_CONFIG);
}

// Lets a command name be accepted without effect, where an unregistered name would go on to the
// dvar lookup.
static void Dvar_DoNothing_f()
{
}

// Listing and dumping

struct DvarListContext {
    // Null or empty lets every dvar through.
    const char *filter;
    int channel;
    // The dump counts every dvar it visits, the list only those that pass the filter.
    int count;
};

static bool Dvar_PassesFilter(const char *filter, const dvar_t *dvar)
{
    return !filter || !filter[0] || Com_MatchFilter(filter, dvar->name, 0);
}

static void Dvar_ListSingle(const dvar_t *dvar, void *userData)
{
    DvarListContext *context = static_cast<DvarListContext *>(userData);
    if (!Dvar_PassesFilter(context->filter, dvar))
        return;
    const uint32_t flags = dvar->flags;
    struct FlagColumn {
        uint32_t bits;
        char letter;
    };
    // One column per entry, in this order and at a fixed place, so the lines stay aligned and can
    // be split at the commas. An entry without bits never matches and prints as a blank column.
    static const FlagColumn columns[] = {
        {DVAR_SERVERINFO | DVAR_LOADED_FROM_SAVE, 'S'},
        {DVAR_USERINFO, 'U'},
        {DVAR_READ_ONLY, 'R'},
        {DVAR_WRITE_PROTECTED, 'I'},
        {DVAR_ARCHIVE, 'A'},
        {DVAR_LATCHED, 'L'},
        {DVAR_CHEAT, 'C'},
        {DVAR_SERVER_RESET, 'Y'},
        {DVAR_GAME_INFO, 'D'},
        {0, ' '},
        {DVAR_AUTOEXEC, 'X'},
        {DVAR_EXTERNAL, 'E'},
        {DVAR_GAME_INIT_RESET, 'V'},
    };
    char line[DVAR_DUMP_LINE_SIZE];
    int len = 0;
    // Each column takes a letter or a blank and then a comma: 13 columns make 26 characters, well
    // within the line buffer.
    for (const FlagColumn &column : columns) {
        line[len++] = (flags & column.bits) ? column.letter : ' ';
        line[len++] = ',';
    }
    line[len] = 0;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s%s,\"%s\"\n", line, dvar->name,
               Dvar_PrintableText(dvar, Dvar_DisplayableValue(dvar)));
    ++context->count;
}

void Dvar_List_f()
{
    DvarListContext context = {Cmd_Argc() > 1 ? Cmd_Argv(1) : nullptr, CON_CHANNEL_DONT_FILTER, 0};
    Dvar_ForEach(Dvar_ListSingle, &context);
    // The total is that of the whole store, also when a filter has shortened the list.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n%i total dvars\n", Dvar_GetCount());
}

static void Dvar_DumpSingle(const dvar_t *dvar, void *userData)
{
    DvarListContext *context = static_cast<DvarListContext *>(userData);
    // Counted ahead of the filter, so the total at the end of a filtered dump still covers all the
    // dvars.
    ++context->count;
    if (!Dvar_PassesFilter(context->filter, dvar))
        return;
    char line[DVAR_DUMP_LINE_SIZE];
    if (Dvar_HasLatchedValue(dvar)) {
        char current[1024];
        // Kept in a buffer of its own, so that asking for the latched text cannot disturb it
        // before both are put into one line.
        I_strlcpy(current, Dvar_PrintableText(dvar, Dvar_DisplayableValue(dvar)), sizeof(current));
        I_snprintf(line, sizeof(line), "      %s \"%s\" -- latched \"%s\"\n", dvar->name, current,
                   Dvar_PrintableText(dvar, Dvar_DisplayableLatchedValue(dvar)));
    } else {
        I_snprintf(line, sizeof(line), "      %s \"%s\"\n", dvar->name,
                   Dvar_PrintableText(dvar, Dvar_DisplayableValue(dvar)));
    }
    // The line goes through "%s" because a value may hold percent signs, which must not be read as
    // a format.
    Com_Printf(context->channel, "%s", line);
}

// The dvar count is printed twice, once as the walk saw it and once as the store reports it.
void Dvar_DumpToChannel(int channel, const char *filter)
{
    // For output that goes only to the log file, the walk is skipped when logging is off or its
    // dvar is not registered.
    if (channel == CON_CHANNEL_LOGFILEONLY) {
        const dvar_t *logfile = Dvar_FindByName("logfile");
        if (!logfile || !Dvar_GetInt(logfile))
            return;
    }
    Com_Printf(channel, "=============================== DVAR DUMP ========================================\n");
    DvarListContext context = {filter, channel, 0};
    Dvar_ForEach(Dvar_DumpSingle, &context);
    Com_Printf(channel, "\n%i total dvars\n%i dvar indexes\n", context.count, Dvar_GetCount());
    Com_Printf(channel, "=============================== END DVAR DUMP =====================================\n");
}

void Dvar_Dump_f()
{
    Dvar_DumpToChannel(CON_CHANNEL_DONT_FILTER, Cmd_Argc() > 1 ? Cmd_Argv(1) : nullptr);
}

// Configuration writers

static void Dvar_WriteSingleVariable(const dvar_t *dvar, void *userData)
{
    // A password in a configuration file would outlive the session in the clear.
    if (!(dvar->flags & DVAR_ARCHIVE) || Dvar_IsSecret(dvar))
        return;
    const fileHandle_t file = *static_cast<const fileHandle_t *>(userData);
    // The latched value is written so that a change waiting for a restart is saved. The "seta"
    // form sets the archive flag again when the file is run, so the dvar is saved the next time
    // too.
    FS_Printf(file, "seta %s \"%s\"\n", dvar->name, Dvar_DisplayableLatchedValue(dvar));
}

void Dvar_WriteVariables(int file)
{
    Dvar_ForEach(Dvar_WriteSingleVariable, &file);
}

static void Dvar_WriteSingleDefault(const dvar_t *dvar, void *userData)
{
    // External dvars have no default set by code, and read-only and cheat dvars are not for a
    // configuration file to set.
    if (dvar->flags & (DVAR_EXTERNAL | DVAR_READ_ONLY | DVAR_CHEAT))
        return;
    if (Dvar_IsSecret(dvar))
        return;
    const fileHandle_t file = *static_cast<const fileHandle_t *>(userData);
    // Plain "set", because running a file of defaults should not mark its dvars as archived.
    FS_Printf(file, "set %s \"%s\"\n", dvar->name, Dvar_DisplayableResetValue(dvar));
}

void Dvar_WriteDefaults(int file)
{
    Dvar_ForEach(Dvar_WriteSingleDefault, &file);
}

// Info strings

// Server info, system info and config values go to every client and browser: a secret given one
// of their flags stays home. Only a player's user info carries its join password.
static bool Dvar_IsSentWith(const dvar_t *dvar, uint32_t bit)
{
    // The test for user info is for equality, so a mask that joins DVAR_USERINFO with other bits
    // does not let secrets through.
    return (dvar->flags & bit) && (bit == DVAR_USERINFO || !Dvar_IsSecret(dvar));
}

// Carries the arguments of one build through the walk; info points to the buffer being filled.
struct DvarInfoContext {
    uint32_t bit;
    bool big;
    char *info;
};

static void Dvar_InfoStringSingle(const dvar_t *dvar, void *userData)
{
    const DvarInfoContext *context = static_cast<const DvarInfoContext *>(userData);
    if (!Dvar_IsSentWith(dvar, context->bit))
        return;
    if (context->big)
        Info_SetValueForKey_Big(context->info, dvar->name, Dvar_DisplayableValue(dvar));
    else
        Info_SetValueForKey(context->info, dvar->name, Dvar_DisplayableValue(dvar));
}

static void Dvar_BuildInfoString(char *info, uint32_t bit, bool big)
{
    // The callback adds to the string key by key, so text from an earlier build has to go first.
    info[0] = 0;
    DvarInfoContext context = {bit, big, info};
    Dvar_ForEach(Dvar_InfoStringSingle, &context);
}

// Every status reply carries the server info: each thread keeps the string it built until a
// change that may alter it (Dvar_InfoChanges), where a walk of every dvar per reply would cost.
static thread_local char tls_serverInfo[DVAR_INFO_STRING_SIZE];
// The change count for which this thread's string was built. It is compared only for being
// different, so the count may wrap around.
static thread_local uint32_t tls_serverInfoChanges;

// The server info stays valid until the same thread asks for it again after a change. The other
// strings lie in one shared buffer and last only until the next such call, so a caller that needs
// one longer copies it.
const char *Dvar_InfoString(int localClientNum, uint32_t bit)
{
    // The player-identity keys belong to the online layer; a dedicated server has no signed-in
    // local player to describe, so they are left out.
    if (bit != DVAR_SERVERINFO) {
        Dvar_BuildInfoString(info1, bit, false);
        return info1;
    }
    // The count is read before the walk: a change during the walk is seen by the next call.
    const uint32_t changes = Dvar_InfoChanges();
    if (tls_serverInfoChanges != changes) {
        Dvar_BuildInfoString(tls_serverInfo, bit, false);
        // Stores the count read before the walk, not a fresh one, which could cover a change that
        // the walk has missed.
        tls_serverInfoChanges = changes;
    }
    return tls_serverInfo;
}

// Built anew on each call in its own larger buffer, so it does not disturb a string that
// Dvar_InfoString returned.
const char *Dvar_InfoString_Big(uint32_t bit)
{
    Dvar_BuildInfoString(info2, bit, true);
    return info2;
}

struct DvarConfigContext {
    int firstIndex;
    int count;
    uint32_t bit;
};

// Uses the same test as the info strings, so a secret dvar does not reach the config values by
// this way either.
static void Dvar_SetInfoConfigValue(const dvar_t *dvar, void *userData)
{
    const DvarConfigContext *context = static_cast<const DvarConfigContext *>(userData);
    if (Dvar_IsSentWith(dvar, context->bit))
        SV_SetConfigValueForKey(context->firstIndex, context->count, dvar->name, Dvar_DisplayableValue(dvar));
}

// Hands the dvars with the given bit over one by one as key and value; firstIndex and count name
// the range of config entries they may use.
void Dvar_SetInfoConfigValues(int firstIndex, int count, uint32_t bit)
{
    DvarConfigContext context = {firstIndex, count, bit};
    Dvar_ForEach(Dvar_SetInfoConfigValue, &context);
}

void Dvar_RegisterInfoBuffers()
{
    // sizeof sees the arrays themselves here, so the reported sizes follow the constants they are
    // declared with.
    track_static_alloc(info1, sizeof(info1), "info1", TRACK_MISC);
    track_static_alloc(info2, sizeof(info2), "info2", TRACK_MISC);
}

void TRACK_dvar_cmds()
{
    Dvar_RegisterInfoBuffers();
}

// Command registration

static cmd_function_t Dvar_Toggle_f_VAR;
static cmd_function_t Dvar_TogglePrint_f_VAR;
static cmd_function_t Dvar_Set_f_VAR;
static cmd_function_t Dvar_SetA_f_VAR;
static cmd_function_t Dvar_SetToTime_f_VAR;
static cmd_function_t Dvar_Reset_f_VAR;
static cmd_function_t Dvar_List_f_VAR;
static cmd_function_t Dvar_Dump_f_VAR;
static cmd_function_t Dvar_RegisterBool_f_VAR;
static cmd_function_t Dvar_RegisterInt_f_VAR;
static cmd_function_t Dvar_RegisterFloat_f_VAR;
static cmd_function_t Dvar_RegisterColor_f_VAR;
static cmd_function_t Dvar_AddConfigFlag_f_VAR;
static cmd_function_t Dvar_RestoreDvars_f_VAR;
static cmd_function_t Dvar_ListByCount_f_VAR;

// Each command is registered with a record of its own from above. The records are static because
// the command system is given their addresses, which have to stay valid after this function
// returns.
void Dvar_AddCommands()
{
    Cmd_AddCommand("toggle", Dvar_Toggle_f, &Dvar_Toggle_f_VAR);
    Cmd_AddCommand("togglep", Dvar_TogglePrint_f, &Dvar_TogglePrint_f_VAR);
    Cmd_AddCommand("set", Dvar_Set_f, &Dvar_Set_f_VAR);
    Cmd_AddCommand("seta", Dvar_SetA_f, &Dvar_SetA_f_VAR);
    Cmd_AddCommand("setdvartotime", Dvar_SetToTime_f, &Dvar_SetToTime_f_VAR);
    Cmd_AddCommand("reset", Dvar_Reset_f, &Dvar_Reset_f_VAR);
    Cmd_AddCommand("dvarlist", Dvar_List_f, &Dvar_List_f_VAR);
    Cmd_AddCommand("dvardump", Dvar_Dump_f, &Dvar_Dump_f_VAR);
    Cmd_AddCommand("dvar_bool", Dvar_RegisterBool_f, &Dvar_RegisterBool_f_VAR);
    Cmd_AddCommand("dvar_int", Dvar_RegisterInt_f, &Dvar_RegisterInt_f_VAR);
    Cmd_AddCommand("dvar_float", Dvar_RegisterFloat_f, &Dvar_RegisterFloat_f_VAR);
    Cmd_AddCommand("dvar_color", Dvar_RegisterColor_f, &Dvar_RegisterColor_f_VAR);
    Cmd_AddCommand("dvarAddConfigFlag", Dvar_AddConfigFlag_f, &Dvar_AddConfigFlag_f_VAR);
    // This name and the next one share the empty handler, so scripts that use them run on without
    // an effect.
    Cmd_AddCommand("restoreDvars", Dvar_DoNothing_f, &Dvar_RestoreDvars_f_VAR);
    Cmd_AddCommand("dvarListByCount", Dvar_DoNothing_f, &Dvar_ListByCount_f_VAR);
}
