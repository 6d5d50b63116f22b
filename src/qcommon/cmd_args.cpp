// Command arguments: the nested argument store and the command tokenizer.
#include <cstring>

#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_expressions.h"
#include "win32/win_threads.h"

// Splits command text into argument strings and keeps them on a stack, so a command can run
// another and still find its own arguments afterwards. A push opens a level, tokenizes into the
// block's shared pointer and text pools and records how much it used; a pop gives back exactly
// that much, so levels must be closed in reverse order. The accessors read the innermost level:
// the Cmd_ ones from the calling thread's block, the SV_ ones from the single sv_cmd_args. Nesting
// is the index of the current level, and -1 means that nothing is tokenized.
CmdArgs g_cmd_args[2];
CmdArgs sv_cmd_args;

enum : int32_t {
    // The last usable place of the text pool; writes beyond it stay there.
    CMD_TEXT_POOL_LAST = CMD_TEXT_POOL_SIZE - 2,
    // Counts the '@' but not the terminator, so a key has at most 46 characters.
    LOCALIZATION_REFERENCE_MAX = 47,
};

// Takes an unsigned char so that bytes from 0x80 up compare as large values and stay part of a
// word. The range includes tab, line feed and carriage return; the terminating zero is no
// separator.
static bool Cmd_IsSeparator(unsigned char c)
{
    return (c >= 0x07 && c <= 0x0D) || c == 0x1A || c == 0x1B || c == ' ';
}

// Once the offset reaches 8190 (8192 - 2) it stops advancing, and later characters overwrite that
// one place. The closing 0 of an argument lands there too, so an argument that overflows is cut
// but still terminated, and those after it come out empty.
static void Cmd_PoolPut(CmdArgs *args, char c)
{
    args->textPool[args->totalUsedTextPool] = c;
    if (args->totalUsedTextPool < CMD_TEXT_POOL_LAST)
        ++args->totalUsedTextPool;
}

static void Cmd_PoolPutString(CmdArgs *args, const char *s)
{
    for (; *s; ++s)
        Cmd_PoolPut(args, *s);
}

static bool Cmd_IsCommentStart(const char *p)
{
    return p[0] == '/' && (p[1] == '/' || p[1] == '*');
}

// Advances totalUsedTextPool as it writes but leaves argc and totalUsedArgvPool to the caller,
// which sets them from the returned count. The level's argv and item must be set before the call.
static int Cmd_TokenizeInto(CmdArgs *args, const char *text, int maxTokens, bool evaluate)
{
    const int level = args->nesting;
    const char **argv = args->argv[level];
    // Never more pointers than the pool has left, whatever the limit.
    const int room = MAX_TOKENS_SIZE - args->totalUsedArgvPool;
    int argc = 0;
    const char *p = text;

    for (;;) {
        while (*p && Cmd_IsSeparator(static_cast<unsigned char>(*p)))
            ++p;
        if (!*p)
            return argc;
        if (p[0] == '/' && p[1] == '/')
            return argc;
        // A block comment separates words like a space; one without an end swallows the rest of
        // the text.
        if (p[0] == '/' && p[1] == '*') {
            const char *end = std::strstr(p + 2, "*/");
            if (!end)
                return argc;
            p = end + 2;
            continue;
        }
        // The token limit does not stop the loop when it starts at zero or below, or is larger
        // than the room, so this test is what keeps argv inside the pool.
        if (argc >= room)
            return argc;

        argv[argc++] = &args->textPool[args->totalUsedTextPool];

        // The last token allowed takes the remaining text verbatim, with quotes, comments and '('
        // or '@' left as they are. With a limit of 2, "say hello big world" gives "say" and "hello
        // big world".
        if (--maxTokens == 0) {
            Cmd_PoolPutString(args, p);
            Cmd_PoolPut(args, 0);
            return argc;
        }

        if (evaluate && *p == '(') {
            alignas(4) char scratch[EXPRESSION_SCRATCH_SIZE];
            const char *value = Expression_EvaluateRuntimeText(0, args->item[level], &p, scratch, sizeof(scratch));
            // A null value still stores an empty argument, because argv already counts this
            // position.
            Cmd_PoolPutString(args, value ? value : "");
            Cmd_PoolPut(args, 0);
            // The evaluator receives the address of p and moves it, so scanning resumes from
            // wherever it left p; null or the end of the text finishes the line.
            if (!p || !*p)
                return argc;
            continue;
        }

        if (evaluate && *p == '@') {
            char reference[LOCALIZATION_REFERENCE_MAX + 1];
            int len = 0;
            while (len < LOCALIZATION_REFERENCE_MAX && *p && !Cmd_IsSeparator(static_cast<unsigned char>(*p)))
                reference[len++] = *p++;
            reference[len] = 0;
            // The lookup key leaves out the '@'. When nothing is found, the argument keeps the
            // reference as typed, '@' included.
            const char *localized = SEH_LookupString(reference + 1);
            Cmd_PoolPutString(args, localized ? localized : reference);
            Cmd_PoolPut(args, 0);
            continue;
        }

        // Quotes keep separators and comment marks in one argument, and "" gives an empty one.
        // Only \" is an escape; other backslashes are copied. The closing quote ends the argument
        // even with no space after it, so "a"b gives a and b. A missing closing quote runs to the
        // end of the text.
        if (*p == '"') {
            ++p;
            while (*p && *p != '"') {
                if (p[0] == '\\' && p[1] == '"') {
                    Cmd_PoolPut(args, '"');
                    p += 2;
                } else {
                    Cmd_PoolPut(args, *p++);
                }
            }
            if (*p == '"')
                ++p;
            Cmd_PoolPut(args, 0);
            continue;
        }

        while (*p && !Cmd_IsSeparator(static_cast<unsigned char>(*p)) && !Cmd_IsCommentStart(p))
            Cmd_PoolPut(args, *p++);
        Cmd_PoolPut(args, 0);
    }
}

// Recounts both pools from the levels in use and compares them with the running totals.
// Shifted-out arguments count as used, since their pointer slots stay taken until the pop. With
// nesting at -1 both totals must be 0.
static void Cmd_CheckInvariants(CmdArgs *args)
{
    int totalUsedArgvPool = 0;
    int totalUsedTextPool = 0;
    for (int level = 0; level <= args->nesting && level < CMD_MAX_NESTING; ++level) {
        totalUsedArgvPool += args->argc[level] + args->argshift[level];
        totalUsedTextPool += args->usedTextPool[level];
    }
    if (totalUsedArgvPool != args->totalUsedArgvPool) {
        Com_Printf(CON_CHANNEL_SYSTEM, "About to assert totalUsedArgvPool\n");
        for (int level = 0; level <= args->nesting && level < CMD_MAX_NESTING; ++level) {
            for (int arg = 0; arg < args->argc[level]; ++arg)
                Com_Printf(CON_CHANNEL_SYSTEM, "nesting %i, arg %i: '%s'\n", level, arg, args->argv[level][arg]);
        }
        ASSERT_MSG(totalUsedArgvPool == args->totalUsedArgvPool,
                   "totalUsedArgvPool is %i, args->totalUsedArgvPool is %i, args->nesting is %i, args->argc[0] is %i, "
                   "args->argc[1] is %i, args->argc[2] is %i, args->argc[3] is %i",
                   totalUsedArgvPool, args->totalUsedArgvPool, args->nesting, args->argc[0], args->argc[1],
                   args->argc[2], args->argc[3]);
    }
    ASSERT_MSG(totalUsedTextPool == args->totalUsedTextPool, "totalUsedTextPool == args->totalUsedTextPool\n\t%i, %i",
               totalUsedTextPool, args->totalUsedTextPool);
}

void Cmd_PushArgsInternal(CmdArgs *args, int max_tokens, int localClientNum, int controllerIndex, itemDef *item,
                          const char *text, bool evaluate)
{
    ASSERT(args);
    ASSERT(text);
    if (!args)
        return;
    ASSERT(max_tokens <= MAX_TOKENS_SIZE - args->totalUsedArgvPool);
    Cmd_CheckInvariants(args);
    const int level = args->nesting + 1;
    ASSERT_MSG(static_cast<unsigned>(level) < static_cast<unsigned>(CMD_MAX_NESTING),
               "args->nesting doesn't index CMD_MAX_NESTING\n\t%i not in [0, %i)", level,
               static_cast<int>(CMD_MAX_NESTING));
    // A refused push opens no level, so a pop paired with it would close the caller's level
    // instead. Cmd_HasFreeLevel tells beforehand.
    if (static_cast<unsigned>(level) >= static_cast<unsigned>(CMD_MAX_NESTING))
        return;
    args->nesting = level;
    // Storing the negated total here and adding the new total after tokenizing leaves the
    // difference: 100 characters before and 112 after give -100 + 112 = 12.
    args->usedTextPool[level] = -args->totalUsedTextPool;
    args->item[level] = item;
    args->localClientNum[level] = localClientNum;
    args->controllerIndex[level] = controllerIndex;
    // The level's pointers start right after those of the level below, including slots that level
    // has shifted out.
    args->argv[level] = &args->argvPool[args->totalUsedArgvPool];
    args->argshift[level] = 0;
    args->argc[level] = 0;
    const int argc = Cmd_TokenizeInto(args, text ? text : "", max_tokens, evaluate);
    args->argc[level] = argc;
    args->totalUsedArgvPool += argc;
    args->usedTextPool[level] += args->totalUsedTextPool;
    Cmd_CheckInvariants(args);
}

// Nesting 6 still allows a push, to level 7; nesting 7 does not.
bool Cmd_HasFreeLevel(const CmdArgs *args)
{
    return args && args->nesting + 1 < CMD_MAX_NESTING;
}

void Cmd_PopArgsInternal(CmdArgs *args)
{
    ASSERT(args);
    if (!args)
        return;
    Cmd_CheckInvariants(args);
    if (args->nesting < 0)
        return;
    const int level = args->nesting;
    // Slots given up by Cmd_ShiftArgs are returned here as well; counting argc alone would leave
    // them taken for good.
    args->totalUsedArgvPool -= args->argc[level] + args->argshift[level];
    args->totalUsedTextPool -= args->usedTextPool[level];
    --args->nesting;
    Cmd_CheckInvariants(args);
}

CmdArgs *Cmd_GetThreadArgs()
{
    CmdArgs *cmd_args = static_cast<CmdArgs *>(Sys_GetValue(THREAD_VALUE_CMD));
    ASSERT(cmd_args != 0);
    return cmd_args;
}

// The current level of the calling thread's block, or null when nothing is tokenized.
static CmdArgs *Cmd_CurrentArgs()
{
    CmdArgs *cmd_args = Cmd_GetThreadArgs();
    if (!cmd_args)
        return nullptr;
    ASSERT_MSG(static_cast<unsigned>(cmd_args->nesting) < static_cast<unsigned>(CMD_MAX_NESTING),
               "cmd_args->nesting doesn't index CMD_MAX_NESTING\n\t%i not in [0, %i)", cmd_args->nesting,
               static_cast<int>(CMD_MAX_NESTING));
    // The unsigned comparison catches both ends at once: -1 becomes a huge value and fails like 8
    // does.
    if (static_cast<unsigned>(cmd_args->nesting) >= static_cast<unsigned>(CMD_MAX_NESTING))
        return nullptr;
    return cmd_args;
}

static CmdArgs *SV_Cmd_CurrentArgs()
{
    ASSERT_MSG(static_cast<unsigned>(sv_cmd_args.nesting) < static_cast<unsigned>(CMD_MAX_NESTING),
               "sv_cmd_args.nesting doesn't index CMD_MAX_NESTING\n\t%i not in [0, %i)", sv_cmd_args.nesting,
               static_cast<int>(CMD_MAX_NESTING));
    if (static_cast<unsigned>(sv_cmd_args.nesting) >= static_cast<unsigned>(CMD_MAX_NESTING))
        return nullptr;
    return &sv_cmd_args;
}

void Cmd_TokenizeString(const char *text)
{
    CmdArgs *args = Cmd_GetThreadArgs();
    if (args)
        Cmd_PushArgsInternal(args, MAX_TOKENS_SIZE - args->totalUsedArgvPool, -1, 0, nullptr, text, true);
}

// Once maxTokens is reached, the last argument holds the rest of the text. The level stays open
// until Cmd_PopArgs.
void Cmd_TokenizeStringWithLimit(const char *text, int maxTokens)
{
    CmdArgs *args = Cmd_GetThreadArgs();
    if (args)
        Cmd_PushArgsInternal(args, maxTokens, -1, 0, nullptr, text, true);
}

void Cmd_PushArgs(const char *text)
{
    CmdArgs *args = Cmd_GetThreadArgs();
    if (args)
        Cmd_PushArgsInternal(args, MAX_TOKENS_SIZE - args->totalUsedArgvPool, -1, 0, nullptr, text, false);
}

void Cmd_PushArgsRaw(const char *text, int maxTokens)
{
    CmdArgs *args = Cmd_GetThreadArgs();
    // A limit of zero or less would never count down to the last token, so nothing is pushed for
    // it, and there is then no level to pop.
    if (args && maxTokens > 0)
        Cmd_PushArgsInternal(args, maxTokens, -1, 0, nullptr, text, false);
}

void Cmd_PopArgs()
{
    if (CmdArgs *args = Cmd_GetThreadArgs())
        Cmd_PopArgsInternal(args);
}

// Server texts come from the network as often as from the console: no evaluation here.
void SV_Cmd_TokenizeString(const char *text)
{
    Cmd_PushArgsInternal(&sv_cmd_args, MAX_TOKENS_SIZE - sv_cmd_args.totalUsedArgvPool, -1, 0, nullptr, text, false);
}

void SV_Cmd_EndTokenizedString()
{
    Cmd_PopArgsInternal(&sv_cmd_args);
}

// Drops the open levels of the calling thread's block and of the server block without popping
// them; blocks of other threads are untouched. Pool text is not erased, only its space is free
// again.
void Cmd_ResetArgs()
{
    if (CmdArgs *args = Cmd_GetThreadArgs()) {
        args->nesting = -1;
        args->totalUsedArgvPool = 0;
        args->totalUsedTextPool = 0;
    }
    sv_cmd_args.nesting = -1;
    sv_cmd_args.totalUsedArgvPool = 0;
    sv_cmd_args.totalUsedTextPool = 0;
    // Left set, this flag would make later Cbuf_Execute calls for client 0 return at their nesting
    // check.
    cmd_insideCBufExecute[0] = false;
}

int Cmd_Argc()
{
    CmdArgs *args = Cmd_CurrentArgs();
    return args ? args->argc[args->nesting] : 0;
}

// Gives "" rather than null for an index out of range or when nothing is tokenized. The pointer
// leads into the block's text pool, so it must not be kept past the pop of its level: a later push
// writes over the text.
const char *Cmd_Argv(int argIndex)
{
    ASSERT(argIndex >= 0);
    CmdArgs *args = Cmd_CurrentArgs();
    if (!args || argIndex < 0 || argIndex >= args->argc[args->nesting])
        return "";
    return args->argv[args->nesting][argIndex];
}

int SV_CmdArgCount()
{
    CmdArgs *args = SV_Cmd_CurrentArgs();
    return args ? args->argc[args->nesting] : 0;
}

const char *SV_Cmd_Argv(int argIndex)
{
    ASSERT(argIndex >= 0);
    CmdArgs *args = SV_Cmd_CurrentArgs();
    if (!args || argIndex < 0 || argIndex >= args->argc[args->nesting])
        return "";
    return args->argv[args->nesting][argIndex];
}

void SV_Cmd_ArgvBuffer(int argIndex, char *buffer, int bufferSize)
{
    I_strlcpy(buffer, SV_Cmd_Argv(argIndex), bufferSize);
}

// Joins the arguments from start on with single spaces; original quotes and spacing are lost. Text
// that does not fit is cut: "ab" and "cdef" with bufLength 6 give "ab cd". A start past the last
// argument gives an empty string.
void Cmd_ArgsBuffer(int start, char *buffer, int bufLength)
{
    ASSERT(Sys_IsMainThread());
    ASSERT(start >= 0);
    ASSERT(buffer);
    ASSERT(bufLength >= 2);
    if (!buffer || bufLength < 1)
        return;
    buffer[0] = 0;
    if (start < 0)
        return;
    const int argc = Cmd_Argc();
    int len = 0;
    for (int i = start; i < argc && len < bufLength - 1; ++i) {
        if (i > start)
            buffer[len++] = ' ';
        for (const char *s = Cmd_Argv(i); *s && len < bufLength - 1; ++s)
            buffer[len++] = *s;
    }
    buffer[len] = 0;
}

itemDef *Cmd_GetItem()
{
    CmdArgs *args = Cmd_CurrentArgs();
    return args ? args->item[args->nesting] : nullptr;
}

int Cmd_LocalClientNum()
{
    CmdArgs *args = Cmd_CurrentArgs();
    return args ? args->localClientNum[args->nesting] : INVALID_LOCAL_CLIENT;
}

int Cmd_ControllerIndex()
{
    CmdArgs *args = Cmd_CurrentArgs();
    return args ? args->controllerIndex[args->nesting] : 0;
}

// Moves pointers only; the text stays in the pool. For "if 1 map x" and a count of 2, argv becomes
// map, x, null, null, with argc 2 and argshift 2. Their sum stays 4, which the invariant check and
// the pop rely on.
void Cmd_ShiftArgs(int count, CmdArgs *args)
{
    ASSERT(args);
    ASSERT(count >= 0);
    if (!args || count <= 0 || static_cast<unsigned>(args->nesting) >= static_cast<unsigned>(CMD_MAX_NESTING))
        return;
    const int level = args->nesting;
    const char **argv = args->argv[level];
    const int argc = args->argc[level];
    // Shifting by more than there is empties the level, and argshift grows only by what was really
    // removed.
    if (count > argc)
        count = argc;
    for (int i = 0; i < argc - count; ++i)
        argv[i] = argv[i + count];
    for (int i = argc - count; i < argc; ++i)
        argv[i] = nullptr;
    args->argshift[level] += count;
    args->argc[level] -= count;
}
