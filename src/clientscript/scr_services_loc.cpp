/*
 * Runs a builtin against a borrowed argument array and hands back the one value it leaves.
 * Scr_CallBuiltin installs the arguments and an undefined result, the builtin reads through the
 * getters and writes through the Scr_Add functions, and the result is then returned. Both
 * instances share this state, so inst selects nothing here.
 */
#include "clientscript/scr_services_loc.h"

#include <cstdarg>
#include <cstdio>

#include "qcommon/com_error.h"
#include "universal/q_shared.h"

enum : int {
    SCR_STRING_SIZE = 1024,
};

// Points at the caller's array, which must outlive the builtin's run.
static const ScrValue *s_args;
static int s_argCount;
static ScrValue s_result;
static char s_resultText[SCR_STRING_SIZE];

int Scr_GetNumParam(int inst)
{
    (void)inst;
    return s_argCount;
}

static const ScrValue *Scr_GetArg(int inst, int index)
{
    // The indexing below relies on Scr_Error not returning. Indexes count from 0 but the message
    // from 1: index 2 with two arguments reports parameter 3.
    if (index < 0 || index >= s_argCount)
        Scr_Error(inst, "parameter %d does not exist", index + 1);
    return &s_args[index];
}

int Scr_GetType(int inst, int index)
{
    // A missing argument reads as undefined instead of raising an error, so a builtin can probe
    // for optional ones.
    if (index < 0 || index >= s_argCount)
        return VAR_UNDEFINED;
    (void)inst;
    return s_args[index].type;
}

const char *Scr_GetString(int inst, int index)
{
    const ScrValue *arg = Scr_GetArg(inst, index);
    if (arg->type == VAR_INTEGER)
        return va("%i", arg->intValue);
    if (arg->type != VAR_STRING && arg->type != VAR_ISTRING)
        Scr_Error(inst, "type %d is not a string", arg->type);
    return arg->stringValue ? arg->stringValue : "";
}

int Scr_GetInt(int inst, int index)
{
    const ScrValue *arg = Scr_GetArg(inst, index);
    if (arg->type != VAR_INTEGER)
        Scr_Error(inst, "type %d is not an int", arg->type);
    return arg->intValue;
}

// Each call replaces the earlier result, so the last value added wins. Text is copied, cut to 1023
// characters, and so does not depend on the builtin's own buffer.
static void Scr_SetResult(int type, int value, const char *text)
{
    s_result.type = type;
    s_result.intValue = value;
    if (text) {
        I_strlcpy(s_resultText, text, sizeof(s_resultText));
        s_result.stringValue = s_resultText;
    } else {
        s_result.stringValue = nullptr;
    }
}

void Scr_AddInt(int inst, int value)
{
    (void)inst;
    Scr_SetResult(VAR_INTEGER, value, nullptr);
}

void Scr_AddString(int inst, const char *text)
{
    (void)inst;
    Scr_SetResult(VAR_STRING, 0, text ? text : "");
}

void Scr_AddIString(int inst, const char *text)
{
    (void)inst;
    Scr_SetResult(VAR_ISTRING, 0, text ? text : "");
}

void Scr_AddUndefined(int inst)
{
    (void)inst;
    Scr_SetResult(VAR_UNDEFINED, 0, nullptr);
}

void Scr_Error(int inst, const char *format, ...)
{
    (void)inst;
    char message[SCR_STRING_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    Com_Error(ERR_SCRIPT, "\x15%s", message);
}

ScrValue Scr_CallBuiltin(int inst, void (*builtin)(int inst), const ScrValue *args, int count)
{
    const ScrValue *savedArgs = s_args;
    const int savedCount = s_argCount;
    s_args = args;
    s_argCount = count;
    s_result = ScrValue{VAR_UNDEFINED, 0, nullptr};
    // Puts the outer call's arguments back on scope exit, also when an exception leaves the
    // builtin. s_result is not put back: a nested call replaces it.
    struct Restore {
        const ScrValue *args;
        int count;
        ~Restore()
        {
            s_args = args;
            s_argCount = count;
        }
    } restore{savedArgs, savedCount};
    builtin(inst);
    return s_result;
}
