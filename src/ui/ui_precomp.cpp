/*
 * Reads C-like script text and hands it out token by token, after running the define, include,
 * conditional and evaluation directives found in it. Callers hold integer handles into one shared
 * table: a handle is opened from a file or from memory, read, then freed. A read passes through
 * layers: characters become tokens of the innermost open script, tokens waiting in the source's
 * own list come before those, then directives, skipped blocks and macros are dealt with, and at
 * last neighbouring strings are joined. Macro results, computed numbers and unread tokens go back
 * to the waiting list, so they are read again like source text.
 */
#include "ui/ui_precomp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

// Written in front of a block by Precomp_Alloc and compared by Precomp_FreeMemory, which gives
// back only blocks that still carry it.
constexpr uint32_t kGuard = 0x12345678;
// Has to be a power of two: Precomp_NameHash cuts its sum to a slot with a mask of this size minus
// one, here 1023.
constexpr int kDefineHashSize = 1024;
// Size of the argument arrays in Precomp_ExpandDefine and Precomp_ReadDefineParms.
// Precomp_Directive_define refuses a macro with more parameters, which keeps the indexes into
// those arrays in range.
constexpr int kMaxDefineParms = 128;
// The values and operators of one expression live in fixed arrays of these sizes; an expression
// that needs more ends with an error.
constexpr int kMaxEvalValues = 64;
constexpr int kMaxEvalOperators = 64;
// Macros that expand into each other, and include chains through differently written names,
// would otherwise run until memory is exhausted.
constexpr int kMaxExpansionDepth = 32;
// Counts the scripts open at one time, the outermost included: with 32 on the stack the next
// #include fails.
constexpr int kMaxScriptDepth = 32;
// The work one load may do: every token handed out or made by an expansion is one unit and an
// include 1,024. The depth limits leave breadth unbounded: "#define L1 L0 L0" up to L30 makes
// 2^30 tokens of 33 lines, and files that include the next one twice load 2^32 files.
constexpr int kSourceWorkBudget = 1 << 20;
constexpr int kIncludeWork = 1024;
// Tokens waiting to be read at once (each holds MAX_TOKEN bytes): nested expansions whose
// arguments are used more than once pile up far more than is ever read.
constexpr int kMaxPendingTokens = 1 << 14;

// One token, and also a link in the lists that hold macro bodies, macro arguments and waiting
// tokens. String tokens keep their quotes in string until Source_CopyOut takes them off, so code
// that merges or joins strings has to step over them.
struct LexToken {
    char string[MAX_TOKEN];
    int32_t type;
    // Depends on the type: the length of string for names and strings (quotes counted), NUMBER_
    // flags for numbers, the P_ code for punctuation.
    int32_t subtype;
    // Numbers fill both this and floatvalue, so an expression can be evaluated either way without
    // converting the text again.
    uint32_t intvalue;
    double floatvalue;
    // Start and end of the whitespace in front of the token, in the script's buffer. The two are
    // compared only with each other, to see whether a "(" touches the macro name in #define;
    // expansions set both to null.
    const char *whitespace_p;
    const char *endwhitespace_p;
    int32_t line;
    // Newlines between the previous token and this one. Above zero the token starts a new line,
    // which is how Precomp_ReadLine finds the end of a directive.
    int32_t linescrossed;
    int32_t depth; // macro expansions that produced it
    LexToken *next;
};

// One open file or text. The struct and its text are a single allocation, the text straight behind
// the struct, so freeing the script frees the text too. Open scripts are stacked through next, the
// innermost first.
struct LexScript {
    char filename[MAX_SOURCE_PATH];
    char *buffer;
    const char *script_p;
    const char *end_p;
    const char *lastscript_p;
    int32_t length;
    int32_t line;
    // The line at which the current read began; line minus this, once whitespace is skipped, gives
    // the token's linescrossed.
    int32_t lastline;
    int32_t tokenavailable;
    LexToken token;
    LexScript *next;
};

// A macro. Its name lies behind the struct in the same allocation while the two token lists are
// separate, so Precomp_FreeDefine frees the lists and the struct but not the name. A null tokens
// list is a macro without a body: #ifdef finds it and it expands to nothing.
struct PrecompDefine {
    char *name;
    int32_t numparms;
    LexToken *parms;
    LexToken *tokens;
    PrecompDefine *hashnext;
};

// What opened the current branch. Only INDENT_ELSE is tested later, to refuse an #elif or a second
// #else behind an #else.
enum : int32_t {
    INDENT_IF = 1,
    INDENT_ELSE = 2,
    INDENT_ELIF = 4,
    INDENT_IFDEF = 8,
    INDENT_IFNDEF = 16,
};

// An open #if, #ifdef or #ifndef, or the #elif or #else that took its place. skip is 0 for a
// branch that is read, 1 when no branch has been taken yet, and 2 when an earlier one was taken
// and the rest must stay closed.
struct PrecompCondition {
    int32_t type;
    int32_t skip;
    // The script the conditional stands in; Precomp_PopCondition refuses to close it from another
    // one.
    LexScript *script;
    PrecompCondition *next;
};

// The state behind one handle. It owns its scripts, waiting tokens, macros and conditionals, and
// Precomp_FreeSource frees them together with it.
struct PrecompSource {
    char filename[MAX_SOURCE_PATH];
    LexScript *scriptstack;
    LexToken *tokens;
    PrecompDefine *definehash[kDefineHashSize];
    PrecompCondition *indentstack;
    // Number of open conditionals whose own skip is not 0. Precomp_ReadExpandedToken passes tokens
    // on only at 0, so a true #if inside a skipped block stays silent.
    int32_t skip;
    // The last token handed to the caller, with its quotes still on, kept for Source_UnreadToken.
    LexToken token;
    int32_t work;    // units of kSourceWorkBudget spent
    int32_t pending; // tokens in the tokens list
};

// Entries are chained through next by their first character, so the table is written to at run
// time and cannot be const.
struct Punctuation {
    const char *p;
    int32_t n;
    Punctuation *next;
};

// The order here does not decide which sign matches, because Lex_BuildPunctuationIndex sorts the
// chains by length. The codes are what Token_Is and the evaluator compare.
Punctuation s_punctuations[] = {
    {">>=", P_RSHIFT_ASSIGN, nullptr}, {"<<=", P_LSHIFT_ASSIGN, nullptr}, {"...", P_PARMS, nullptr},
    {"##", P_PRECOMPMERGE, nullptr},   {"&&", P_LOGIC_AND, nullptr},     {"||", P_LOGIC_OR, nullptr},
    {">=", P_LOGIC_GEQ, nullptr},      {"<=", P_LOGIC_LEQ, nullptr},     {"==", P_LOGIC_EQ, nullptr},
    {"!=", P_LOGIC_UNEQ, nullptr},     {"*=", P_MUL_ASSIGN, nullptr},    {"/=", P_DIV_ASSIGN, nullptr},
    {"%=", P_MOD_ASSIGN, nullptr},     {"+=", P_ADD_ASSIGN, nullptr},    {"-=", P_SUB_ASSIGN, nullptr},
    {"++", P_INC, nullptr},            {"--", P_DEC, nullptr},           {"&=", P_BIN_AND_ASSIGN, nullptr},
    {"|=", P_BIN_OR_ASSIGN, nullptr},  {"^=", P_BIN_XOR_ASSIGN, nullptr}, {">>", P_RSHIFT, nullptr},
    {"<<", P_LSHIFT, nullptr},         {"->", P_POINTERREF, nullptr},    {"::", P_CPP1, nullptr},
    {".*", P_CPP2, nullptr},           {"*", P_MUL, nullptr},            {"/", P_DIV, nullptr},
    {"%", P_MOD, nullptr},             {"+", P_ADD, nullptr},            {"-", P_SUB, nullptr},
    {"=", P_ASSIGN, nullptr},          {"&", P_BIN_AND, nullptr},        {"|", P_BIN_OR, nullptr},
    {"^", P_BIN_XOR, nullptr},         {"~", P_BIN_NOT, nullptr},        {"!", P_LOGIC_NOT, nullptr},
    {">", P_LOGIC_GREATER, nullptr},   {"<", P_LOGIC_LESS, nullptr},     {".", P_REF, nullptr},
    {",", P_COMMA, nullptr},           {";", P_SEMICOLON, nullptr},      {":", P_COLON, nullptr},
    {"?", P_QUESTIONMARK, nullptr},    {"(", P_PARENTHESESOPEN, nullptr}, {")", P_PARENTHESESCLOSE, nullptr},
    {"{", P_BRACEOPEN, nullptr},       {"}", P_BRACECLOSE, nullptr},     {"[", P_SQBRACKETOPEN, nullptr},
    {"]", P_SQBRACKETCLOSE, nullptr},  {"\\", P_BACKSLASH, nullptr},     {"#", P_PRECOMP, nullptr},
    {"$", P_DOLLAR, nullptr},
};
// Adding or removing a sign needs this count changed as well, or the build stops.
static_assert(sizeof(s_punctuations) / sizeof(s_punctuations[0]) == 52);

// Head of the chain of signs that begin with this character, longest first; null when no sign
// begins with it.
Punctuation *s_punctuationIndex[256];
bool s_punctuationIndexBuilt;
// Slot 0 stays empty because handle 0 stands for failure, so MAX_SOURCE_HANDLES - 1 sources can be
// open at once.
PrecompSource *s_sourceFiles[MAX_SOURCE_HANDLES];

// Memory: every block carries the guard word in front of what is handed out.

void *Precomp_Alloc(int size)
{
    // Eight extra bytes: the guard fills bytes 4 to 7 and the caller's part starts at 8, so it
    // keeps whatever eight-byte alignment the block has. Precomp_FreeMemory steps back by the same
    // 8; the two must change together.
    uint8_t *block = static_cast<uint8_t *>(Z_Malloc(size + 8, "GetMemory", TRACK_MISC));
    if (!block)
        Com_Error(ERR_FATAL, "\x15%s", "EXE_ERR_OUT_OF_MEMORY");
    std::memcpy(block + 4, &kGuard, sizeof(kGuard));
    return block + 8;
}

// For structs whose links and counters have to start as null or zero; Precomp_Alloc itself
// promises nothing about the contents.
void *Precomp_AllocZeroed(int size)
{
    void *block = Precomp_Alloc(size);
    std::memset(block, 0, static_cast<size_t>(size));
    return block;
}

void Precomp_FreeMemory(void *ptr)
{
    // Null is accepted, so callers need not test optional blocks.
    if (!ptr)
        return;
    uint8_t *block = static_cast<uint8_t *>(ptr) - 8;
    uint32_t guard;
    std::memcpy(&guard, block + 4, sizeof(guard));
    // A block without the guard is left alone, neither freed nor reported.
    if (guard != kGuard)
        return;
    Z_Free(block, TRACK_MISC);
}

// Messages

void Precomp_Format(char *out, const char *fmt, va_list args)
{
    // Writes at most MAX_TOKEN bytes including the closing zero, so out must be that large; a
    // longer message is cut.
    std::vsnprintf(out, MAX_TOKEN, fmt, args);
}

// The attribute lets the compiler check the arguments against the format text. GCC takes it in
// this position on a declaration but not on a definition, so the function is declared first.
void Lex_Error(const LexScript *script, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void Lex_Error(const LexScript *script, const char *fmt, ...)
{
    char text[MAX_TOKEN];
    va_list args;
    va_start(args, fmt);
    Precomp_Format(text, fmt, args);
    va_end(args);
    Com_PrintError(CON_CHANNEL_SCRIPT, "Error: file %s, line %d: %s\n", script->filename, script->line, text);
}

void Lex_Warning(const LexScript *script, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void Lex_Warning(const LexScript *script, const char *fmt, ...)
{
    char text[MAX_TOKEN];
    va_list args;
    va_start(args, fmt);
    Precomp_Format(text, fmt, args);
    va_end(args);
    Com_PrintWarning(CON_CHANNEL_SCRIPT, "Warning: file %s, line %d: %s\n", script->filename, script->line, text);
}

// Starts at the second script because the message printed before has already named the innermost
// one. For an error in a file included once, this adds a single line with the including file and
// the line reached there.
void Precomp_PrintIncludeChain(const PrecompSource *source)
{
    if (!source->scriptstack)
        return;
    for (const LexScript *s = source->scriptstack->next; s; s = s->next)
        Com_PrintWarning(CON_CHANNEL_SCRIPT, "  From file %s, line %d\n", s->filename, s->line);
}

// The place named is the innermost script's current line, so it can lie behind the token that
// caused the message, for example after a macro call that spans lines. The text goes through %s,
// so percent signs in it print as they are.
void Precomp_Message(const PrecompSource *source, bool error, const char *text)
{
    const char *name = source->scriptstack ? source->scriptstack->filename : source->filename;
    const int line = source->scriptstack ? source->scriptstack->line : 0;
    if (error)
        Com_PrintError(CON_CHANNEL_SCRIPT, "Error: file %s, line %d: %s\n", name, line, text);
    else
        Com_PrintWarning(CON_CHANNEL_SCRIPT, "Warning: file %s, line %d: %s\n", name, line, text);
    Precomp_PrintIncludeChain(source);
}

void Precomp_Error(const PrecompSource *source, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void Precomp_Error(const PrecompSource *source, const char *fmt, ...)
{
    char text[MAX_TOKEN];
    va_list args;
    va_start(args, fmt);
    Precomp_Format(text, fmt, args);
    va_end(args);
    Precomp_Message(source, true, text);
}

void Precomp_Warning(const PrecompSource *source, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void Precomp_Warning(const PrecompSource *source, const char *fmt, ...)
{
    char text[MAX_TOKEN];
    va_list args;
    va_start(args, fmt);
    Precomp_Format(text, fmt, args);
    va_end(args);
    Precomp_Message(source, false, text);
}

// The lexer

void Lex_BuildPunctuationIndex()
{
    // Must run only once: a second pass would insert entries that are already chained and close a
    // chain into a loop.
    if (s_punctuationIndexBuilt)
        return;
    for (Punctuation &p : s_punctuations) {
        const size_t length = std::strlen(p.p);
        Punctuation **link = &s_punctuationIndex[static_cast<uint8_t>(p.p[0])];
        // Walks past signs that are as long or longer, so a chain runs from long to short: for '>'
        // that is ">>=", then ">=" and ">>", then ">". Lex_ReadPunctuation takes the first match,
        // so without this order ">>=" could be read as several signs.
        while (*link && std::strlen((*link)->p) >= length)
            link = &(*link)->next;
        p.next = *link;
        *link = &p;
    }
    s_punctuationIndexBuilt = true;
}

// Gives a script with room for length characters and a closing zero; the caller fills the buffer.
// The block is zeroed, so the text is terminated from the start. It belongs to the caller until
// Source_Open or Precomp_PushScript takes it.
LexScript *Lex_NewScript(const char *name, int length)
{
    LexScript *script = static_cast<LexScript *>(Precomp_AllocZeroed(static_cast<int>(sizeof(LexScript)) + length + 1));
    std::snprintf(script->filename, sizeof(script->filename), "%s", name);
    script->buffer = reinterpret_cast<char *>(script + 1);
    script->script_p = script->buffer;
    script->lastscript_p = script->buffer;
    script->end_p = script->buffer + length;
    script->length = length;
    // Lines count from 1. lastline starts equal to line, so a token on the first line has crossed
    // none.
    script->line = 1;
    script->lastline = 1;
    Lex_BuildPunctuationIndex();
    return script;
}

// Null for a name that Source_IsSafePath refuses and for a file that cannot be opened; callers
// turn that into handle 0 or a "not found" error. The name is cut to MAX_SOURCE_PATH before it is
// checked, so what is checked is what is opened.
LexScript *Lex_LoadFile(const char *filename)
{
    char path[MAX_SOURCE_PATH];
    std::snprintf(path, sizeof(path), "%s", filename);
    if (!Source_IsSafePath(path))
        return nullptr;
    fileHandle_t f = 0;
    const int length = FS_FOpenFileRead(path, &f);
    if (length < 0 || !f)
        return nullptr;
    LexScript *script = Lex_NewScript(path, length);
    const int read = FS_Read(script->buffer, length, f);
    FS_FCloseFile(f);
    // A short or failed read ends the text where the data ends.
    script->buffer[read > 0 ? read : 0] = 0;
    // Stripping can shorten the text, so the length and end_p are set again from its result;
    // Lex_ReadPunctuation and Lex_EndOfScript rely on end_p.
    const int stripped = Com_StripComments(script->buffer);
    script->length = stripped;
    script->end_p = script->buffer + stripped;
    return script;
}

// The text is copied, so the caller may drop its own once this returns. length must not be
// negative; Source_LoadMemory checks that.
LexScript *Lex_LoadMemory(const char *name, const char *text, int length)
{
    LexScript *script = Lex_NewScript(name, length);
    std::memcpy(script->buffer, text, static_cast<size_t>(length));
    script->buffer[length] = 0;
    // A zero inside the text ends it.
    script->length = static_cast<int32_t>(std::strlen(script->buffer));
    script->end_p = script->buffer + script->length;
    return script;
}

void Lex_FreeScript(LexScript *script)
{
    Precomp_FreeMemory(script);
}

bool Lex_IsWhitespace(uint8_t c)
{
    // Zero is not whitespace, because it ends the text. Bytes from 128 up are, so outside strings
    // they merely separate tokens.
    return (c >= 1 && c <= 32) || c >= 128;
}

// False when the text is used up.
bool Lex_SkipWhitespace(LexScript *script)
{
    // Whitespace and comments can alternate, so the search starts over after a comment and stops
    // at the first character that belongs to neither.
    for (;;) {
        while (Lex_IsWhitespace(static_cast<uint8_t>(*script->script_p))) {
            if (*script->script_p == '\n')
                script->line++;
            script->script_p++;
        }
        if (!*script->script_p)
            return false;
        if (script->script_p[0] != '/')
            return true;
        if (script->script_p[1] == '/') {
            // The newline itself is left for the whitespace loop above, which counts it.
            while (*script->script_p && *script->script_p != '\n')
                script->script_p++;
            continue;
        }
        if (script->script_p[1] == '*') {
            script->script_p += 2;
            while (*script->script_p && !(script->script_p[0] == '*' && script->script_p[1] == '/')) {
                if (*script->script_p == '\n')
                    script->line++;
                script->script_p++;
            }
            if (!*script->script_p)
                return false;
            script->script_p += 2;
            continue;
        }
        return true;
    }
}

int Lex_DigitValue(char c)
{
    // Letters count on from 10 in either case: 'f' gives 15 and 'g' 16. A result of 0 or more
    // alone does not make a hexadecimal digit, so Lex_ReadNumber also tests for less than 16.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return -1;
}

// The script stands behind the backslash; leaves it behind the escape.
char Lex_ReadEscape(LexScript *script)
{
    // Single-character escapes come first. Otherwise "x" starts a hexadecimal number and a bare
    // digit a decimal one, not an octal one as in C: "\65" and "\x41" both give 65, the letter A.
    const char c = *script->script_p;
    switch (c) {
    case '\\':
    case '\'':
    case '"':
    case '?':
        script->script_p++;
        return c;
    case 'n': script->script_p++; return '\n';
    case 'r': script->script_p++; return '\r';
    case 't': script->script_p++; return '\t';
    case 'v': script->script_p++; return '\v';
    case 'b': script->script_p++; return '\b';
    case 'f': script->script_p++; return '\f';
    case 'a': script->script_p++; return '\a';
    default: break;
    }
    int base;
    if (c == 'x') {
        base = 16;
        script->script_p++;
    } else if (c >= '0' && c <= '9') {
        base = 10;
    } else {
        Lex_Error(script, "unknown escape char");
        return 0;
    }
    int value = 0;
    for (;;) {
        const char d = *script->script_p;
        const int digit = Lex_DigitValue(d);
        if (digit < 0 || (base == 10 && !(d >= '0' && d <= '9')))
            break;
        // Past 255 further digits are still consumed but no longer added, so a long run cannot
        // overflow value; the result is then 255 with a warning.
        if (value <= 255)
            value = value * base + digit;
        script->script_p++;
    }
    if (value > 255) {
        Lex_Warning(script, "too large value in escape character");
        value = 255;
    }
    return static_cast<char>(value);
}

// The text is stored between two delimiters, so "ab" becomes four characters with subtype 4.
// Strings that follow with only whitespace or comments between them, even on later lines, go into
// the same token: "ab" "cd" gives "abcd". A # in front, as in #"ab", makes a marked string.
bool Lex_ReadString(LexScript *script, LexToken *token, char quote)
{
    const bool marked = quote == '#';
    if (marked) {
        script->script_p++;
        quote = '"';
    }
    // Marked strings get the byte 0xFF at both ends in place of quotes. Source_CopyOut strips only
    // TOKEN_STRING, so these bytes reach the caller.
    const char delimiter = marked ? static_cast<char>(0xFF) : quote;
    int len = 0;
    token->type = marked ? TOKEN_MARKED_STRING : (quote == '"' ? TOKEN_STRING : TOKEN_LITERAL);
    token->string[len++] = delimiter;
    script->script_p++;
    for (;;) {
        const char c = *script->script_p;
        if (c == quote) {
            script->script_p++;
            // Looks ahead for another string. If there is none, both position and line go back;
            // otherwise the newlines passed here would be missing from the next token's
            // linescrossed and a directive would not see its line end.
            const char *afterQuote = script->script_p;
            const int lineAfterQuote = script->line;
            if (Lex_SkipWhitespace(script) && *script->script_p == quote) {
                script->script_p++;
                continue;
            }
            script->script_p = afterQuote;
            script->line = lineAfterQuote;
            break;
        }
        if (!c) {
            Lex_Error(script, "missing trailing quote");
            return false;
        }
        // A string may be continued by another one on the next line but cannot itself contain a
        // line break.
        if (c == '\n') {
            token->string[len] = 0;
            Lex_Error(script, "newline inside string %s", token->string);
            return false;
        }
        // Leaves room for this character, the closing delimiter and the zero.
        if (len > MAX_TOKEN - 4) {
            Lex_Error(script, "string longer than MAX_TOKEN = %d", MAX_TOKEN);
            return false;
        }
        if (c == '\\') {
            script->script_p++;
            token->string[len++] = Lex_ReadEscape(script);
            continue;
        }
        token->string[len++] = c;
        script->script_p++;
    }
    token->string[len++] = delimiter;
    token->string[len] = 0;
    token->subtype = len;
    return true;
}

// Digits are accepted at any position because Lex_ReadToken calls this only on a letter or an
// underscore. The limit keeps one byte for the closing zero.
bool Lex_ReadName(LexScript *script, LexToken *token)
{
    int len = 0;
    token->type = TOKEN_NAME;
    for (;;) {
        const char c = *script->script_p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            break;
        if (len >= MAX_TOKEN - 1) {
            Lex_Error(script, "name longer than MAX_TOKEN = %d", MAX_TOKEN);
            return false;
        }
        token->string[len++] = c;
        script->script_p++;
    }
    token->string[len] = 0;
    token->subtype = len;
    return true;
}

// Needs string to hold the digits without their suffix, and subtype the base. The float flag is
// tested first, because a number with a dot also carries the decimal or octal flag. Whole numbers
// wrap at 32 bits: 4294967296 gives 0.
void Lex_NumberValue(LexToken *token)
{
    const char *s = token->string;
    token->intvalue = 0;
    token->floatvalue = 0;
    if (token->subtype & NUMBER_FLOAT) {
        while (*s && *s != '.')
            token->floatvalue = token->floatvalue * 10.0 + (*s++ - '0');
        if (*s == '.') {
            s++;
            // Digits behind the dot are divided by 10, 100 and so on: "1.25" gives 1 + 2/10 +
            // 5/100.
            double divisor = 10.0;
            while (*s >= '0' && *s <= '9') {
                token->floatvalue += (*s++ - '0') / divisor;
                divisor *= 10.0;
            }
        }
        // Truncation of a value out of range is undefined: keep what fits.
        token->intvalue = token->floatvalue >= 0 && token->floatvalue < 4294967296.0
                              ? static_cast<uint32_t>(token->floatvalue)
                              : 0;
        return;
    }
    if (token->subtype & NUMBER_DECIMAL) {
        while (*s)
            token->intvalue = token->intvalue * 10 + static_cast<uint32_t>(*s++ - '0');
    } else if (token->subtype & NUMBER_HEX) {
        // Starts behind the "0x": "0x1F" gives 1, then 16 + 15 = 31.
        for (s += 2; *s; ++s)
            token->intvalue = (token->intvalue << 4) + static_cast<uint32_t>(Lex_DigitValue(*s));
    } else if (token->subtype & NUMBER_OCTAL) {
        // Starts behind the leading zero: "017" gives 1, then 8 + 7 = 15. A plain "0" comes here
        // too and stays 0.
        for (s += 1; *s; ++s)
            token->intvalue = (token->intvalue << 3) + static_cast<uint32_t>(*s - '0');
    } else if (token->subtype & NUMBER_BINARY) {
        for (s += 2; *s; ++s)
            token->intvalue = (token->intvalue << 1) + static_cast<uint32_t>(*s - '0');
    }
    token->floatvalue = token->intvalue;
}

bool Lex_ReadNumber(LexScript *script, LexToken *token)
{
    token->type = TOKEN_NUMBER;
    int len = 0;
    const char *p = script->script_p;
    // Moves one character from the script to the token unless limit is reached. message needs
    // exactly one %d, since MAX_TOKEN is passed for it.
    auto take = [&](int limit, const char *message) {
        if (len >= limit) {
            Lex_Error(script, message, MAX_TOKEN);
            return false;
        }
        token->string[len++] = *script->script_p++;
        return true;
    };
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        token->string[len++] = *script->script_p++;
        token->string[len++] = *script->script_p++;
        while (Lex_DigitValue(*script->script_p) >= 0 && Lex_DigitValue(*script->script_p) < 16) {
            if (!take(MAX_TOKEN - 1, "hexadecimal number longer than MAX_TOKEN = %d"))
                return false;
        }
        token->subtype = NUMBER_HEX;
    } else if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) {
        token->string[len++] = *script->script_p++;
        token->string[len++] = *script->script_p++;
        while (*script->script_p == '0' || *script->script_p == '1') {
            if (!take(MAX_TOKEN - 1, "binary number longer than MAX_TOKEN = %d"))
                return false;
        }
        token->subtype = NUMBER_BINARY;
    } else {
        // A leading zero means octal until an 8 or 9 turns up: "017" is octal, "08" decimal.
        bool octal = p[0] == '0';
        bool isFloat = false;
        while ((*script->script_p >= '0' && *script->script_p <= '9') || *script->script_p == '.') {
            const char c = *script->script_p;
            if (c == '.')
                isFloat = true;
            if (c == '8' || c == '9')
                octal = false;
            if (!take(MAX_TOKEN - 2, "number longer than MAX_TOKEN = %d"))
                return false;
        }
        token->subtype = octal ? NUMBER_OCTAL : NUMBER_DECIMAL;
        if (isFloat)
            token->subtype |= NUMBER_FLOAT;
    }
    // Two rounds, so "10ul" and "10lu" both lose both letters. The letters are consumed but not
    // stored, since Lex_NumberValue would take them for digits. A repeated letter, or a U on a
    // float, is left for the next token.
    for (int i = 0; i < 2; ++i) {
        const char c = *script->script_p;
        if ((c == 'l' || c == 'L') && !(token->subtype & NUMBER_LONG)) {
            token->subtype |= NUMBER_LONG;
            script->script_p++;
        } else if ((c == 'u' || c == 'U') && !(token->subtype & (NUMBER_UNSIGNED | NUMBER_FLOAT))) {
            token->subtype |= NUMBER_UNSIGNED;
            script->script_p++;
        }
    }
    token->string[len] = 0;
    Lex_NumberValue(token);
    if (!(token->subtype & NUMBER_FLOAT))
        token->subtype |= NUMBER_INTEGER;
    return true;
}

bool Lex_ReadPunctuation(LexScript *script, LexToken *token)
{
    // The chain runs from long to short, so the first match is the longest sign.
    for (const Punctuation *p = s_punctuationIndex[static_cast<uint8_t>(*script->script_p)]; p; p = p->next) {
        const size_t length = std::strlen(p->p);
        if (script->script_p + length > script->end_p)
            continue;
        if (std::strncmp(script->script_p, p->p, length) != 0)
            continue;
        std::memcpy(token->string, p->p, length + 1);
        script->script_p += length;
        token->type = TOKEN_PUNCTUATION;
        token->subtype = p->n;
        return true;
    }
    return false;
}

// False at the end of the text and also on text that cannot be read; Precomp_ReadSourceToken asks
// Lex_EndOfScript which it was. The first character picks the reader, and punctuation comes last:
// #"ab" has to be seen as a marked string before its # could start a directive, and ".5" as a
// number before its dot becomes a sign.
bool Lex_ReadToken(LexScript *script, LexToken *token)
{
    if (script->tokenavailable) {
        script->tokenavailable = 0;
        *token = script->token;
        return true;
    }
    script->lastscript_p = script->script_p;
    script->lastline = script->line;
    // Fields that the chosen reader does not set are zero from here, such as both values of a
    // name.
    std::memset(token, 0, sizeof(*token));
    token->whitespace_p = script->script_p;
    if (!Lex_SkipWhitespace(script))
        return false;
    token->endwhitespace_p = script->script_p;
    token->line = script->line;
    token->linescrossed = script->line - script->lastline;
    const char c = *script->script_p;
    bool ok;
    if (c == '"' || c == '\'')
        ok = Lex_ReadString(script, token, c);
    else if (c == '#' && script->script_p[1] == '"')
        ok = Lex_ReadString(script, token, '#');
    else if ((c >= '0' && c <= '9') || (c == '.' && script->script_p[1] >= '0' && script->script_p[1] <= '9'))
        ok = Lex_ReadNumber(script, token);
    else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
        ok = Lex_ReadName(script, token);
    else {
        ok = Lex_ReadPunctuation(script, token);
        if (!ok)
            Lex_Error(script, "can't read token");
    }
    if (!ok)
        return false;
    script->token = *token;
    return true;
}

bool Lex_EndOfScript(const LexScript *script)
{
    return script->script_p >= script->end_p || !*script->script_p;
}

// Token lists

LexToken *Precomp_CopyToken(const LexToken *token)
{
    // The copy belongs to the caller. Its next is cleared so that it does not lead into the list
    // the original stands in.
    LexToken *copy = static_cast<LexToken *>(Precomp_Alloc(sizeof(LexToken)));
    *copy = *token;
    copy->next = nullptr;
    return copy;
}

void Precomp_FreeTokens(LexToken *token)
{
    // next is fetched before the block goes away. A null list is fine.
    while (token) {
        LexToken *next = token->next;
        Precomp_FreeMemory(token);
        token = next;
    }
}

bool Token_Is(const LexToken *token, int32_t punctuation)
{
    // The type is tested as well because subtype is a length or a set of flags in other tokens and
    // could equal a P_ code.
    return token->type == TOKEN_PUNCTUATION && token->subtype == punctuation;
}

// The precompiler

int Precomp_NameHash(const char *name)
{
    // Characters are weighted by position, so names made of the same letters tend to land apart.
    // "A" gives 119 * 65 = 7735; folding in 7735 >> 10 = 7 gives 7728, and the mask leaves slot
    // 560. The mask also keeps the result from 0 to 1023.
    int hash = 0;
    for (int i = 0; name[i]; ++i)
        hash += (i + 119) * static_cast<signed char>(name[i]);
    hash = hash ^ (hash >> 10) ^ (hash >> 20);
    return hash & (kDefineHashSize - 1);
}

PrecompDefine *Precomp_FindDefine(PrecompSource *source, const char *name)
{
    // Different names can share a slot, so the whole name is compared; case counts.
    for (PrecompDefine *d = source->definehash[Precomp_NameHash(name)]; d; d = d->hashnext) {
        if (!std::strcmp(d->name, name))
            return d;
    }
    return nullptr;
}

void Precomp_FreeDefine(PrecompDefine *define)
{
    Precomp_FreeTokens(define->parms);
    Precomp_FreeTokens(define->tokens);
    Precomp_FreeMemory(define);
}

// Puts the macro at the front of its chain without looking for an older one of the same name, so
// callers remove that first.
void Precomp_AddDefineToHash(PrecompSource *source, PrecompDefine *define)
{
    const int hash = Precomp_NameHash(define->name);
    define->hashnext = source->definehash[hash];
    source->definehash[hash] = define;
}

bool Precomp_RemoveDefine(PrecompSource *source, const char *name)
{
    // link is the pointer that leads to the macro, so the head of the chain and a later entry are
    // unlinked alike. Expansions made earlier hold copies of the body and do not notice the
    // removal.
    for (PrecompDefine **link = &source->definehash[Precomp_NameHash(name)]; *link; link = &(*link)->hashnext) {
        if (!std::strcmp((*link)->name, name)) {
            PrecompDefine *define = *link;
            *link = define->hashnext;
            Precomp_FreeDefine(define);
            return true;
        }
    }
    return false;
}

// Takes over the script. Reading goes on in it at once and returns to the script below when it is
// used up.
void Precomp_PushScript(PrecompSource *source, LexScript *script)
{
    script->next = source->scriptstack;
    source->scriptstack = script;
}

// The copy goes to the front of the waiting list, so the last token unread is the first one read.
// Several tokens have to be unread in reverse, as Precomp_PushNumber does with its minus sign.
void Precomp_UnreadToken(PrecompSource *source, const LexToken *token)
{
    LexToken *copy = Precomp_CopyToken(token);
    copy->next = source->tokens;
    source->tokens = copy;
    ++source->pending;
}

// A skip of 1 or 2 adds one to source->skip, and Precomp_PopCondition takes one off by the same
// test, so the count stays in balance.
void Precomp_PushCondition(PrecompSource *source, int type, int skip)
{
    PrecompCondition *c = static_cast<PrecompCondition *>(Precomp_AllocZeroed(sizeof(PrecompCondition)));
    c->type = type;
    c->skip = skip;
    c->script = source->scriptstack;
    c->next = source->indentstack;
    source->indentstack = c;
    if (skip)
        source->skip++;
}

// Pops the innermost conditional of the current script; false when there is none.
bool Precomp_PopCondition(PrecompSource *source, int *type, int *skip)
{
    // The script must match too: an #endif in an included file cannot close an #if of the file
    // that includes it.
    PrecompCondition *c = source->indentstack;
    if (!c || c->script != source->scriptstack)
        return false;
    *type = c->type;
    *skip = c->skip;
    source->indentstack = c->next;
    if (c->skip)
        source->skip--;
    Precomp_FreeMemory(c);
    return true;
}

// Spends units of the load's work; false, with the error when the budget runs out, once spent.
bool Precomp_TakeWork(PrecompSource *source, int units)
{
    // Once the budget is overrun, later calls fail here without repeating the message. Spending
    // exactly 1,048,576 units still succeeds.
    if (source->work > kSourceWorkBudget)
        return false;
    source->work += units;
    if (source->work <= kSourceWorkBudget)
        return true;
    Precomp_Error(source, "more than %i tokens of work from macro expansions and includes", kSourceWorkBudget);
    return false;
}

bool Precomp_ReadSourceToken(PrecompSource *source, LexToken *token)
{
    // Tokens that were put back cost a unit again when they are reread.
    if (!Precomp_TakeWork(source, 1))
        return false;
    // Scripts are read only while no token is waiting. That is what places an expansion in front
    // of the text behind the macro name.
    while (!source->tokens) {
        LexScript *script = source->scriptstack;
        if (!script)
            return false;
        if (Lex_ReadToken(script, token)) {
            token->depth = 0;
            token->next = nullptr;
            return true;
        }
        // Conditionals still open at the end of a script are closed with a warning. This has to
        // happen while the script is on top of the stack, because Precomp_PopCondition compares
        // against the top.
        if (Lex_EndOfScript(script)) {
            int type, skip;
            while (source->indentstack && source->indentstack->script == script) {
                Precomp_Warning(source, "missing #endif");
                Precomp_PopCondition(source, &type, &skip);
            }
        }
        // The outermost script stays on the stack at its end, so messages and
        // Source_GetFileAndLine still have a name and a line.
        if (!script->next)
            return false;
        // An included script is used up; the loop goes on in the script that included it, just
        // behind the #include.
        source->scriptstack = script->next;
        Lex_FreeScript(script);
    }
    LexToken *t = source->tokens;
    *token = *t;
    token->next = nullptr;
    source->tokens = t->next;
    --source->pending;
    Precomp_FreeMemory(t);
    return true;
}

bool Precomp_ExpandDefine(PrecompSource *source, const LexToken *deftoken, PrecompDefine *define);

// The next token on the current line ("\\" continues it); with expand, macros are expanded first.
bool Precomp_ReadLine(PrecompSource *source, LexToken *token, bool expand)
{
    bool crossline = false;
    for (;;) {
        if (!Precomp_ReadSourceToken(source, token))
            return false;
        // The first token of the next line is put back with its linescrossed intact. Further calls
        // therefore keep answering false, until a reader that does not care about lines takes it.
        if (token->linescrossed > 0 && !crossline) {
            Precomp_UnreadToken(source, token);
            return false;
        }
        crossline = false;
        // Lets the next token start on a new line. The flag is cleared after that token, so a
        // continued line needs its own backslash to go on again.
        if (Token_Is(token, P_BACKSLASH)) {
            crossline = true;
            continue;
        }
        if (expand && token->type == TOKEN_NAME) {
            if (PrecompDefine *define = Precomp_FindDefine(source, token->string)) {
                if (!Precomp_ExpandDefine(source, token, define))
                    return false;
                // The expansion now waits in the token list; the loop reads its first token, or
                // the one behind the macro when the body is empty.
                continue;
            }
        }
        return true;
    }
}

void Precomp_SkipRestOfLine(PrecompSource *source)
{
    // Follows Precomp_ReadLine's rules: lines continued by a backslash are skipped as well, and
    // the next line's first token stays to be read.
    LexToken token;
    while (Precomp_ReadLine(source, &token, false)) {
    }
}

// Macros

int Precomp_FindParm(const PrecompDefine *define, const char *name)
{
    // The position found here is also the index of the argument list in Precomp_ExpandDefine.
    int i = 0;
    for (const LexToken *p = define->parms; p; p = p->next, ++i) {
        if (!std::strcmp(p->string, name))
            return i;
    }
    return -1;
}

// Takes over t. Both pointers must start as null; last spares walking the list for each token.
void Precomp_AppendToken(LexToken **first, LexToken **last, LexToken *t)
{
    t->next = nullptr;
    if (*last)
        (*last)->next = t;
    else
        *first = t;
    *last = t;
}

// Collects the arguments as raw token lists, parms[0] for the first. Macros in them are not
// expanded here but when the finished expansion is read. It reads tokens without regard to lines,
// so a call may span several. On failure the lists filled so far stay in parms, and the caller
// frees them.
bool Precomp_ReadDefineParms(PrecompSource *source, const LexToken *deftoken, PrecompDefine *define,
                             LexToken **parms)
{
    LexToken token;
    if (!Precomp_ReadSourceToken(source, &token)) {
        Precomp_Error(source, "define %s missing parms", deftoken->string);
        return false;
    }
    if (!Token_Is(&token, P_PARENTHESESOPEN)) {
        Precomp_UnreadToken(source, &token);
        Precomp_Error(source, "define %s missing parms", deftoken->string);
        return false;
    }
    LexToken *last[kMaxDefineParms] = {};
    int n = 0;
    // Parentheses opened inside the arguments. Only commas at 0 separate, so F(g(a, b), c) has two
    // arguments, and a ")" met at 0 ends the call.
    int indent = 0;
    for (;;) {
        if (!Precomp_ReadSourceToken(source, &token)) {
            Precomp_Error(source, "define %s incomplete", deftoken->string);
            return false;
        }
        if (indent == 0 && Token_Is(&token, P_COMMA)) {
            if (!parms[n])
                Precomp_Warning(source, "too many comma's");
            // Keeps n below numparms, which is at most kMaxDefineParms, so both arrays stay in
            // range.
            if (++n >= define->numparms) {
                Precomp_Warning(source, "define %s has too many parms", deftoken->string);
                return false;
            }
            continue;
        }
        if (Token_Is(&token, P_PARENTHESESOPEN))
            indent++;
        if (Token_Is(&token, P_PARENTHESESCLOSE)) {
            if (indent == 0) {
                // Only a warning: an argument left out has an empty list and its parameter expands
                // to nothing.
                if (!parms[n])
                    Precomp_Warning(source, "too few define parms to %s", deftoken->string);
                return true;
            }
            indent--;
        }
        Precomp_AppendToken(&parms[n], &last[n], Precomp_CopyToken(&token));
    }
}

bool Precomp_MergeTokens(LexToken *t1, const LexToken *t2)
{
    const size_t l1 = std::strlen(t1->string);
    const size_t l2 = std::strlen(t2->string);
    // A name takes a name or a number behind it and stays a name: item ## 2 gives item2. Together
    // with two strings these are the combinations that merge; others give false and t1 is
    // unchanged.
    if (t1->type == TOKEN_NAME && (t2->type == TOKEN_NAME || t2->type == TOKEN_NUMBER)) {
        if (l1 + l2 >= MAX_TOKEN)
            return false;
        std::memcpy(t1->string + l1, t2->string, l2 + 1);
        t1->subtype = static_cast<int32_t>(l1 + l2);
        return true;
    }
    // The quotes between the strings go: "ab" and "cd", four characters each, give 4 + 4 - 2 = 6.
    // The copy starts at the second string's first letter, lands on the first string's closing
    // quote, and its l2 bytes include the zero.
    if (t1->type == TOKEN_STRING && t2->type == TOKEN_STRING && l1 >= 1 && l2 >= 2) {
        if (l1 + l2 - 2 >= MAX_TOKEN)
            return false;
        std::memcpy(t1->string + l1 - 1, t2->string + 1, l2);
        t1->subtype = static_cast<int32_t>(l1 + l2 - 2);
        return true;
    }
    return false;
}

// Puts the argument's tokens together without the whitespace that stood between them: a + b
// becomes "a+b", and an empty argument gives an empty pair of quotes. The 2 in the limit is for
// the closing quote and the zero.
bool Precomp_Stringize(const LexToken *parm, LexToken *out)
{
    std::memset(out, 0, sizeof(*out));
    size_t len = 0;
    out->string[len++] = '"';
    for (const LexToken *t = parm; t; t = t->next) {
        const size_t l = std::strlen(t->string);
        if (len + l + 2 > MAX_TOKEN)
            return false;
        std::memcpy(out->string + len, t->string, l);
        len += l;
    }
    out->string[len++] = '"';
    out->string[len] = 0;
    out->type = TOKEN_STRING;
    out->subtype = static_cast<int32_t>(len);
    return true;
}

// Builds the body with the arguments put in, joins the ## pairs and puts the result in front of
// the waiting tokens; callers get it by reading on. Macros within the result are expanded when
// they are read in turn. On failure what was built is freed and nothing is queued.
bool Precomp_ExpandDefine(PrecompSource *source, const LexToken *deftoken, PrecompDefine *define)
{
    // With A defined as B and B as A, the name A at depth 0 gives B at 1, that gives A at 2, and
    // so on until a name at depth 32 is refused.
    if (deftoken->depth >= kMaxExpansionDepth) {
        Precomp_Error(source, "define %s nested too deeply", deftoken->string);
        return false;
    }
    LexToken *parms[kMaxDefineParms] = {};
    LexToken *first = nullptr;
    LexToken *last = nullptr;
    // Failures set this flag and do not return at once, so the argument lists and the partial
    // result are freed in one place below.
    bool ok = true;
    if (define->numparms > 0)
        ok = Precomp_ReadDefineParms(source, deftoken, define, parms);
    for (const LexToken *dt = define->tokens; ok && dt; dt = dt->next) {
        const int parm = dt->type == TOKEN_NAME ? Precomp_FindParm(define, dt->string) : -1;
        if (parm >= 0) {
            // Arguments are copied because the body may use a parameter more than once.
            for (const LexToken *pt = parms[parm]; pt; pt = pt->next)
                Precomp_AppendToken(&first, &last, Precomp_CopyToken(pt));
            continue;
        }
        if (Token_Is(dt, P_PRECOMP)) {
            const int next = dt->next && dt->next->type == TOKEN_NAME ? Precomp_FindParm(define, dt->next->string) : -1;
            if (next < 0) {
                Precomp_Warning(source, "stringizing operator without define parameter");
                continue;
            }
            LexToken str;
            if (!Precomp_Stringize(parms[next], &str)) {
                Precomp_Error(source, "string longer than MAX_TOKEN %d\n", MAX_TOKEN);
                ok = false;
                break;
            }
            Precomp_AppendToken(&first, &last, Precomp_CopyToken(&str));
            // Moves on to the parameter name, which the loop then steps over; otherwise the
            // argument would follow its own string.
            dt = dt->next;
            continue;
        }
        Precomp_AppendToken(&first, &last, Precomp_CopyToken(dt));
    }
    // Counted before anything is queued, so an expansion that is too large is thrown away whole.
    int made = 0;
    for (const LexToken *t = first; t; t = t->next)
        ++made;
    ok = ok && Precomp_TakeWork(source, made);
    if (ok && source->pending + made > kMaxPendingTokens) {
        Precomp_Error(source, "define %s expands to more than %i tokens waiting", deftoken->string, kMaxPendingTokens);
        ok = false;
    }
    // "##" joins its neighbours.
    for (LexToken *t = first; ok && t;) {
        // After a merge t stays where it is, so a ## b ## c joins a with b first and then ab with
        // c.
        LexToken *op = t->next;
        if (op && op->next && Token_Is(op, P_PRECOMPMERGE)) {
            LexToken *right = op->next;
            if (!Precomp_MergeTokens(t, right)) {
                Precomp_Error(source, "can't merge %s with %s", t->string, right->string);
                ok = false;
                break;
            }
            t->next = right->next;
            // last must not be left at the token freed below, since the waiting list is hooked
            // onto it at the end.
            if (last == right)
                last = t;
            Precomp_FreeMemory(op);
            Precomp_FreeMemory(right);
            continue;
        }
        t = t->next;
    }
    for (int i = 0; i < kMaxDefineParms; ++i)
        Precomp_FreeTokens(parms[i]);
    if (!ok) {
        Precomp_FreeTokens(first);
        return false;
    }
    for (LexToken *t = first; t; t = t->next) {
        // Tokens take the line of the macro name and no crossed lines, so for Precomp_ReadLine the
        // whole expansion lies on that line, even when an argument came from later ones.
        t->line = deftoken->line;
        t->linescrossed = 0;
        t->whitespace_p = t->endwhitespace_p = nullptr;
        // Argument tokens are raised as well, so passing a macro's own name through its argument
        // does not get round the depth limit.
        t->depth = deftoken->depth + 1;
    }
    // Without any tokens the waiting list stays as it is and the macro name simply vanishes.
    if (last) {
        last->next = source->tokens;
        source->tokens = first;
        source->pending += made;
    }
    return true;
}

bool Precomp_Directive_define(PrecompSource *source)
{
    // In a skipped block the line is dropped and the macro table stays unchanged.
    if (source->skip > 0) {
        Precomp_SkipRestOfLine(source);
        return true;
    }
    LexToken token;
    if (!Precomp_ReadLine(source, &token, false)) {
        Precomp_Error(source, "#define without name");
        return false;
    }
    if (token.type != TOKEN_NAME) {
        Precomp_UnreadToken(source, &token);
        Precomp_Error(source, "expected name after #define, found %s", token.string);
        return false;
    }
    // A new definition replaces the old one with a warning, whether or not the two are the same.
    if (Precomp_FindDefine(source, token.string)) {
        Precomp_Warning(source, "redefinition of %s", token.string);
        Precomp_RemoveDefine(source, token.string);
    }
    const size_t nameLength = std::strlen(token.string);
    PrecompDefine *define =
        static_cast<PrecompDefine *>(Precomp_AllocZeroed(static_cast<int>(sizeof(PrecompDefine) + nameLength + 1)));
    define->name = reinterpret_cast<char *>(define + 1);
    std::memcpy(define->name, token.string, nameLength + 1);
    // Entered before its parameters and body are read: from here on the source owns the macro, so
    // the error returns below have nothing to free.
    Precomp_AddDefineToHash(source, define);

    // A name with nothing behind it is a complete definition.
    if (!Precomp_ReadLine(source, &token, false))
        return true;
    // The parenthesis has to touch the name: "#define F(x) x" takes a parameter, while "#define F
    // (x)" has the body "(x)".
    if (Token_Is(&token, P_PARENTHESESOPEN) && token.whitespace_p == token.endwhitespace_p) {
        LexToken *lastParm = nullptr;
        if (!Precomp_ReadLine(source, &token, false)) {
            Precomp_Error(source, "expected define parameter");
            return false;
        }
        if (!Token_Is(&token, P_PARENTHESESCLOSE)) {
            Precomp_UnreadToken(source, &token);
            for (;;) {
                if (!Precomp_ReadLine(source, &token, false)) {
                    Precomp_Error(source, "expected define parameter");
                    return false;
                }
                if (token.type != TOKEN_NAME) {
                    Precomp_Error(source, "invalid define parameter");
                    return false;
                }
                if (Precomp_FindParm(define, token.string) >= 0) {
                    Precomp_Error(source, "two of the same define parameters");
                    return false;
                }
                if (define->numparms >= kMaxDefineParms) {
                    Precomp_Error(source, "define with more than %d parameters", kMaxDefineParms);
                    return false;
                }
                Precomp_AppendToken(&define->parms, &lastParm, Precomp_CopyToken(&token));
                define->numparms++;
                if (!Precomp_ReadLine(source, &token, false)) {
                    Precomp_Error(source, "define parameters not terminated");
                    return false;
                }
                if (Token_Is(&token, P_PARENTHESESCLOSE))
                    break;
                if (!Token_Is(&token, P_COMMA)) {
                    Precomp_Error(source, "define not terminated");
                    return false;
                }
            }
        }
        if (!Precomp_ReadLine(source, &token, false))
            return true;
    }
    LexToken *last = nullptr;
    // The first body token has been read already, hence a do loop. The continue for the macro's
    // own name jumps to the condition, which reads the next token, so that name is left out and
    // the rest of the body is kept.
    do {
        if (token.type == TOKEN_NAME && !std::strcmp(token.string, define->name)) {
            Precomp_Error(source, "recursive define (removed recursion)");
            continue;
        }
        LexToken *t = Precomp_CopyToken(&token);
        t->whitespace_p = t->endwhitespace_p = nullptr;
        t->linescrossed = 0;
        Precomp_AppendToken(&define->tokens, &last, t);
    } while (Precomp_ReadLine(source, &token, false));
    // The ## sign needs a token on both sides. last is set whenever tokens is, so it can be used
    // here.
    if (define->tokens && (Token_Is(define->tokens, P_PRECOMPMERGE) || Token_Is(last, P_PRECOMPMERGE))) {
        Precomp_Error(source, "define with misplaced ##");
        return false;
    }
    return true;
}

// Evaluation

struct EvalValue {
    // Integer and floating-point results are worked out side by side, and the caller uses the one
    // it asked for.
    int32_t intvalue;
    double floatvalue;
    int32_t parentheses;
};

struct EvalOperator {
    int32_t op;
    int32_t priority;
    // How deep in parentheses the operator stands; compared before the priority.
    int32_t parentheses;
    int32_t valuePos; // values standing in front of it
};

// A higher number binds tighter. -1 marks a sign that has no place in an expression, such as "="
// or ",", and makes the evaluator reject it.
int Precomp_OperatorPriority(int op)
{
    switch (op) {
    case P_LOGIC_NOT:
    case P_BIN_NOT: return 16;
    case P_MUL:
    case P_DIV:
    case P_MOD: return 15;
    case P_ADD:
    case P_SUB: return 14;
    case P_LSHIFT:
    case P_RSHIFT: return 13;
    case P_LOGIC_LESS:
    case P_LOGIC_LEQ:
    case P_LOGIC_GREATER:
    case P_LOGIC_GEQ: return 12;
    case P_LOGIC_EQ:
    case P_LOGIC_UNEQ: return 11;
    case P_BIN_AND: return 10;
    case P_BIN_XOR: return 9;
    case P_BIN_OR: return 8;
    case P_LOGIC_AND: return 7;
    case P_LOGIC_OR: return 6;
    case P_QUESTIONMARK:
    case P_COLON: return 5;
    default: return -1;
    }
}

bool Precomp_IsDefinedName(PrecompSource *source, const LexToken *t)
{
    return Precomp_FindDefine(source, t->string) != nullptr;
}

bool Precomp_ApplyOperator(PrecompSource *source, EvalOperator *ops, int *numOps, int index, EvalValue *values,
                           int *numValues, bool integer, bool *questmark, EvalValue *questValue)
{
    // The left operand is values[pos - 1] and the right one values[pos]; "!" and "~" have only the
    // latter. A result replaces the left operand and the right one is removed. In 1 * 2 + 3 the
    // "*" has position 1 and the "+" 2; after the product 2 is stored the "+" moves to 1 and finds
    // 2 and 3.
    const EvalOperator o = ops[index];
    const bool unary = o.op == P_LOGIC_NOT || o.op == P_BIN_NOT;
    const int pos = o.valuePos;
    if (unary ? (pos >= *numValues) : (pos < 1 || pos >= *numValues)) {
        Precomp_Error(source, "mising values in #if/#elif");
        return false;
    }
    // Closes the gap and moves the operators behind it by one too, or they would point at the
    // wrong operands.
    auto removeValue = [&](int k) {
        for (int i = k; i + 1 < *numValues; ++i)
            values[i] = values[i + 1];
        (*numValues)--;
        for (int i = 0; i < *numOps; ++i) {
            if (ops[i].valuePos > k)
                ops[i].valuePos--;
        }
    };
    auto removeOperator = [&]() {
        for (int i = index; i + 1 < *numOps; ++i)
            ops[i] = ops[i + 1];
        (*numOps)--;
    };
    if (unary) {
        EvalValue &v = values[pos];
        if (o.op == P_LOGIC_NOT) {
            v.intvalue = !v.intvalue;
            v.floatvalue = !v.floatvalue;
        } else {
            v.intvalue = ~v.intvalue;
        }
        removeOperator();
        return true;
    }
    EvalValue &v1 = values[pos - 1];
    const EvalValue v2 = values[pos];
    // Sums, differences, products and left shifts are done unsigned, where overflow wraps; on
    // signed integers it would be undefined.
    const uint32_t u1 = static_cast<uint32_t>(v1.intvalue);
    const uint32_t u2 = static_cast<uint32_t>(v2.intvalue);
    switch (o.op) {
    case P_MUL:
        v1.intvalue = static_cast<int32_t>(u1 * u2);
        v1.floatvalue *= v2.floatvalue;
        break;
    case P_DIV:
    case P_MOD:
        // The mode picks the form that is tested. In floating mode dividing by 0.5 is allowed
        // although its integer form is 0; the integer quotient is then set to 0 below.
        if ((integer || o.op == P_MOD) ? v2.intvalue == 0 : v2.floatvalue == 0) {
            Precomp_Error(source, "divide by zero in #if/#elif\n");
            return false;
        }
        if (o.op == P_DIV) {
            // INT_MIN / -1 traps on this processor.
            v1.intvalue = v2.intvalue == 0 ? 0
                          : v2.intvalue == -1 ? static_cast<int32_t>(0u - u1)
                                              : v1.intvalue / v2.intvalue;
            v1.floatvalue /= v2.floatvalue;
        } else {
            // Division by -1 leaves no remainder; answering 0 directly avoids the trap of INT_MIN
            // % -1.
            v1.intvalue = v2.intvalue == -1 ? 0 : v1.intvalue % v2.intvalue;
        }
        break;
    case P_ADD:
        v1.intvalue = static_cast<int32_t>(u1 + u2);
        v1.floatvalue += v2.floatvalue;
        break;
    case P_SUB:
        v1.intvalue = static_cast<int32_t>(u1 - u2);
        v1.floatvalue -= v2.floatvalue;
        break;
    // Only the low five bits of the shift count are used, so 1 << 33 gives 2; larger shifts would
    // be undefined.
    case P_LSHIFT: v1.intvalue = static_cast<int32_t>(u1 << (u2 & 31)); break;
    case P_RSHIFT: v1.intvalue = v1.intvalue >> (u2 & 31); break;
    case P_BIN_AND: v1.intvalue &= v2.intvalue; break;
    case P_BIN_OR: v1.intvalue |= v2.intvalue; break;
    case P_BIN_XOR: v1.intvalue ^= v2.intvalue; break;
    case P_LOGIC_AND:
        v1.intvalue = v1.intvalue && v2.intvalue;
        v1.floatvalue = v1.floatvalue && v2.floatvalue;
        break;
    case P_LOGIC_OR:
        v1.intvalue = v1.intvalue || v2.intvalue;
        v1.floatvalue = v1.floatvalue || v2.floatvalue;
        break;
    case P_LOGIC_GEQ:
    case P_LOGIC_LEQ:
    case P_LOGIC_GREATER:
    case P_LOGIC_LESS:
    case P_LOGIC_EQ:
    case P_LOGIC_UNEQ: {
        const int a = v1.intvalue, b = v2.intvalue;
        const double fa = v1.floatvalue, fb = v2.floatvalue;
        int ri = 0, rf = 0;
        switch (o.op) {
        case P_LOGIC_GEQ: ri = a >= b; rf = fa >= fb; break;
        case P_LOGIC_LEQ: ri = a <= b; rf = fa <= fb; break;
        case P_LOGIC_GREATER: ri = a > b; rf = fa > fb; break;
        case P_LOGIC_LESS: ri = a < b; rf = fa < fb; break;
        case P_LOGIC_EQ: ri = a == b; rf = fa == fb; break;
        default: ri = a != b; rf = fa != fb; break;
        }
        v1.intvalue = ri;
        v1.floatvalue = rf;
        break;
    }
    // "?" puts the condition aside and ":" later chooses by it. For 1 ? 5 : 7 the values are 1, 5,
    // 7 with "?" at 1 and ":" at 2. "?" stores the 1 and removes it, which moves ":" to 1, between
    // 5 and 7; the condition is not 0, so 5 stays.
    case P_QUESTIONMARK:
        if (*questmark) {
            Precomp_Error(source, "? after ? in #if/#elif");
            return false;
        }
        *questmark = true;
        *questValue = v1;
        removeOperator();
        removeValue(pos - 1);
        return true;
    case P_COLON: {
        if (!*questmark) {
            Precomp_Error(source, ": without ? in #if/#elif");
            return false;
        }
        const bool take = integer ? questValue->intvalue != 0 : questValue->floatvalue != 0;
        if (!take)
            v1 = v2;
        *questmark = false;
        break;
    }
    default: break;
    }
    removeOperator();
    removeValue(pos);
    return true;
}

// Works in two passes: the first checks the tokens and sorts them into values and operators, the
// second applies one operator at a time until none is left. Both results are 0 until the very end,
// so a failure leaves them 0.
bool Precomp_EvaluateTokens(PrecompSource *source, const LexToken *tokens, int32_t *intvalue, double *floatvalue,
                            bool integer)
{
    EvalValue values[kMaxEvalValues];
    EvalOperator ops[kMaxEvalOperators];
    int numValues = 0, numOps = 0;
    int parentheses = 0;
    bool lastwasvalue = false;
    bool negativevalue = false;
    bool failed = false;
    *intvalue = 0;
    *floatvalue = 0;
    // Stores a value, with a waiting minus sign applied to both forms. Two values with no operator
    // between them are an error.
    auto pushValue = [&](int32_t iv, double fv) {
        if (lastwasvalue) {
            Precomp_Error(source, "syntax error in #if/#elif");
            return false;
        }
        if (numValues >= kMaxEvalValues) {
            Precomp_Error(source, "out of value space\n");
            return false;
        }
        if (negativevalue) {
            iv = static_cast<int32_t>(0u - static_cast<uint32_t>(iv));
            fv = -fv;
        }
        values[numValues++] = {iv, fv, parentheses};
        negativevalue = false;
        lastwasvalue = true;
        return true;
    };
    for (const LexToken *t = tokens; t; t = t->next) {
        if (t->type == TOKEN_NAME) {
            if (lastwasvalue) {
                Precomp_Error(source, "syntax error in #if/#elif");
                return false;
            }
            if (std::strcmp(t->string, "defined") != 0) {
                Precomp_Error(source, "undefined name %s in #if/#elif", t->string);
                return false;
            }
            t = t->next;
            // Both "defined NAME" and "defined(NAME)" are taken; the second form needs its closing
            // parenthesis.
            const bool brace = t && Token_Is(t, P_PARENTHESESOPEN);
            if (brace)
                t = t->next;
            if (!t || t->type != TOKEN_NAME) {
                Precomp_Error(source, "defined without name in #if/#elif; got %s", t ? t->string : "end-of-file");
                return false;
            }
            const int defined = Precomp_IsDefinedName(source, t) ? 1 : 0;
            if (brace) {
                t = t->next;
                if (!t || !Token_Is(t, P_PARENTHESESCLOSE)) {
                    Precomp_Error(source, "defined without ) in #if/#elif");
                    return false;
                }
            }
            if (!pushValue(defined, defined))
                return false;
            continue;
        }
        if (t->type == TOKEN_NUMBER) {
            if (!pushValue(static_cast<int32_t>(t->intvalue), t->floatvalue))
                return false;
            continue;
        }
        if (t->type != TOKEN_PUNCTUATION) {
            Precomp_Error(source, "can't evaluate %s", t->string);
            return false;
        }
        // A minus sign works only on the value directly behind it, so "-(1 + 2)" is refused here.
        if (negativevalue) {
            Precomp_Error(source, "misplaced minus sign in #if/#elif");
            return false;
        }
        const int op = t->subtype;
        // Parentheses are not stored. They only change the depth given to the operators between
        // them, which decides the order later.
        if (op == P_PARENTHESESOPEN) {
            parentheses++;
            continue;
        }
        if (op == P_PARENTHESESCLOSE) {
            if (--parentheses < 0) {
                Precomp_Error(source, "too many ) in #if/#elsif");
                return false;
            }
            continue;
        }
        if (!integer && (op == P_RSHIFT || op == P_LSHIFT || op == P_MOD || op == P_BIN_AND || op == P_BIN_OR ||
                         op == P_BIN_XOR || op == P_BIN_NOT)) {
            Precomp_Error(source, "illigal operator %s on floating point operands\n", t->string);
            return false;
        }
        // At the start or behind an operator a minus is a sign, behind a value a subtraction: in 3
        // - -2 the first one subtracts and the second negates, giving 5.
        if (op == P_SUB && !lastwasvalue) {
            negativevalue = true;
            continue;
        }
        // Taken as an operator that keeps its left operand, so the rest is still checked.
        const bool incDec = op == P_INC || op == P_DEC;
        if (incDec) {
            Precomp_Error(source, "++ or -- used in #if/#elif");
            failed = true;
        }
        const int priority = incDec ? 0 : Precomp_OperatorPriority(op);
        if (priority < 0) {
            Precomp_Error(source, "invalid operator %s in #if/#elif", t->string);
            return false;
        }
        if (op == P_LOGIC_NOT || op == P_BIN_NOT) {
            if (lastwasvalue) {
                Precomp_Error(source, "! or ~ after value in #if/#elif");
                return false;
            }
        } else if (!lastwasvalue && !incDec) {
            Precomp_Error(source, "operator %s after operator in #if/#elif", t->string);
            return false;
        }
        if (numOps >= kMaxEvalOperators) {
            Precomp_Error(source, "out of operator space\n");
            return false;
        }
        // numValues is the number of values read so far, so the operator's right operand will be
        // stored at exactly that index.
        ops[numOps++] = {op, priority, parentheses, numValues};
        lastwasvalue = false;
    }
    if (parentheses > 0) {
        Precomp_Error(source, "too many ( in #if/#elif");
        return false;
    }
    if (!lastwasvalue) {
        Precomp_Error(source, "trailing operator in #if/#elif");
        return false;
    }
    bool questmark = false;
    EvalValue questValue{};
    while (numOps > 0) {
        // Moves right while the next operator is deeper in parentheses or, at equal depth, binds
        // tighter. In 1 + 2 * 3 it reaches the "*" (15 over 14), giving 6 and then 7; in (1 + 2) *
        // 3 it stays at the deeper "+", giving 9. Equal operators do not move it, so 8 - 3 - 2
        // runs from the left and gives 3.
        int i = 0;
        while (i + 1 < numOps && (ops[i + 1].parentheses > ops[i].parentheses ||
                                  (ops[i + 1].parentheses == ops[i].parentheses && ops[i + 1].priority > ops[i].priority)))
            i++;
        if (!Precomp_ApplyOperator(source, ops, &numOps, i, values, &numValues, integer, &questmark, &questValue))
            return false;
    }
    if (numValues < 1) {
        Precomp_Error(source, "mising values in #if/#elif");
        return false;
    }
    if (failed)
        return false;
    *intvalue = values[0].intvalue;
    *floatvalue = values[0].floatvalue;
    return true;
}

// Collects the tokens of an expression with macros expanded ("defined" keeps its name); the
// whole line, or up to the parenthesis closing an opened one (dollar directives, across lines).
bool Precomp_CollectExpression(PrecompSource *source, LexToken **first, bool toClosingParen)
{
    LexToken *last = nullptr;
    LexToken token;
    // Starts at 1 because the caller has already taken the opening token. In $evalint((1 + 2) * 3)
    // the count goes 2, 1 and 0; the last parenthesis ends the expression and is not added to the
    // list.
    int indent = 1;
    bool afterDefined = false;
    for (;;) {
        const bool read = toClosingParen ? Precomp_ReadSourceToken(source, &token)
                                         : Precomp_ReadLine(source, &token, false);
        // The end of the input ends a dollar directive's expression too.
        if (!read)
            return true;
        if (toClosingParen) {
            if (Token_Is(&token, P_PARENTHESESOPEN))
                indent++;
            else if (Token_Is(&token, P_PARENTHESESCLOSE) && --indent == 0)
                return true;
        }
        if (token.type == TOKEN_NAME) {
            // The name behind "defined" is kept as it is. Expanded, it would be replaced by its
            // body and the test would look for the wrong thing.
            if (afterDefined) {
                afterDefined = false;
            } else if (!std::strcmp(token.string, "defined")) {
                afterDefined = true;
            } else {
                PrecompDefine *define = Precomp_FindDefine(source, token.string);
                // An unknown name is an error here, not 0 as in C.
                if (!define) {
                    Precomp_Error(source, "can't evaluate %s, not defined", token.string);
                    return false;
                }
                // The expansion comes back through this loop, so macros within macros are resolved
                // as well.
                if (!Precomp_ExpandDefine(source, &token, define))
                    return false;
                continue;
            }
        } else if (token.type == TOKEN_NUMBER || token.type == TOKEN_PUNCTUATION) {
            if (!(afterDefined && Token_Is(&token, P_PARENTHESESOPEN)))
                afterDefined = false;
        } else {
            Precomp_Error(source, "can't evaluate %s", token.string);
            return false;
        }
        // On failure, too, the tokens collected so far stay in the caller's list, and both callers
        // free it.
        Precomp_AppendToken(first, &last, Precomp_CopyToken(&token));
    }
}

bool Precomp_Evaluate(PrecompSource *source, int32_t *intvalue, double *floatvalue, bool integer)
{
    LexToken *tokens = nullptr;
    bool ok = Precomp_CollectExpression(source, &tokens, false);
    if (ok && !tokens) {
        Precomp_Error(source, "no value after #if/#elif");
        ok = false;
    }
    if (ok)
        ok = Precomp_EvaluateTokens(source, tokens, intvalue, floatvalue, integer);
    Precomp_FreeTokens(tokens);
    return ok;
}

bool Precomp_DollarEvaluate(PrecompSource *source, int32_t *intvalue, double *floatvalue, bool integer)
{
    LexToken token;
    // This token is used up and is not part of the expression; Precomp_CollectExpression starts
    // with one parenthesis open to match.
    if (!Precomp_ReadSourceToken(source, &token)) {
        Precomp_Error(source, "no leading ( after $evalint/$evalfloat");
        return false;
    }
    LexToken *tokens = nullptr;
    bool ok = Precomp_CollectExpression(source, &tokens, true);
    if (ok && !tokens) {
        Precomp_Error(source, "nothing to evaluate");
        ok = false;
    }
    if (ok)
        ok = Precomp_EvaluateTokens(source, tokens, intvalue, floatvalue, integer);
    Precomp_FreeTokens(tokens);
    return ok;
}

// Pushes the result as a number token, behind a "-" when it is negative.
void Precomp_PushNumber(PrecompSource *source, int32_t intvalue, double floatvalue, bool integer)
{
    LexToken token{};
    token.type = TOKEN_NUMBER;
    token.line = source->scriptstack ? source->scriptstack->line : 0;
    const bool negative = integer ? intvalue < 0 : floatvalue < 0;
    if (integer) {
        // Taken unsigned because the magnitude of INT_MIN, 2147483648, does not fit a signed
        // 32-bit integer.
        const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(intvalue) : static_cast<uint32_t>(intvalue);
        std::snprintf(token.string, sizeof(token.string), "%u", magnitude);
        token.subtype = NUMBER_DECIMAL | NUMBER_INTEGER | NUMBER_LONG;
        token.intvalue = magnitude;
        token.floatvalue = magnitude;
    } else {
        const double magnitude = negative ? -floatvalue : floatvalue;
        // The text has two decimals while floatvalue keeps the full value: 1.0 / 3 gives "0.33"
        // and 0.3333.
        std::snprintf(token.string, sizeof(token.string), "%1.2f", magnitude);
        token.subtype = NUMBER_DECIMAL | NUMBER_FLOAT | NUMBER_LONG;
        token.floatvalue = magnitude;
        token.intvalue = magnitude >= 0 && magnitude < 4294967296.0 ? static_cast<uint32_t>(magnitude) : 0;
    }
    // The number goes back first and the sign after it, since the last token unread is the first
    // one read.
    Precomp_UnreadToken(source, &token);
    if (negative) {
        LexToken minus{};
        std::strcpy(minus.string, "-");
        minus.type = TOKEN_PUNCTUATION;
        minus.subtype = P_SUB;
        minus.line = token.line;
        Precomp_UnreadToken(source, &minus);
    }
}

// dollar takes the expression up to its closing parenthesis, otherwise to the end of the line. The
// result goes to the waiting list and is read as the next token.
bool Precomp_EvalDirective(PrecompSource *source, bool integer, bool dollar)
{
    int32_t intvalue;
    double floatvalue;
    const bool ok = dollar ? Precomp_DollarEvaluate(source, &intvalue, &floatvalue, integer)
                           : Precomp_Evaluate(source, &intvalue, &floatvalue, integer);
    if (!ok)
        return false;
    // Overflow can produce an infinity, for which there is no number token.
    if (!integer && !std::isfinite(floatvalue)) {
        Precomp_Error(source, "can't evaluate %s", "a value out of range");
        return false;
    }
    Precomp_PushNumber(source, intvalue, floatvalue, integer);
    return true;
}

bool Precomp_IfdefDirective(PrecompSource *source, const char *directive, bool wantDefined)
{
    LexToken token;
    if (!Precomp_ReadLine(source, &token, false)) {
        Precomp_Error(source, "#%s without name", directive);
        return false;
    }
    if (token.type != TOKEN_NAME) {
        Precomp_UnreadToken(source, &token);
        Precomp_Error(source, "expected name after #%s, found %s", directive, token.string);
        return false;
    }
    const bool defined = Precomp_FindDefine(source, token.string) != nullptr;
    // A branch not taken gets 1, not 2, so that a later #elif or #else may still open.
    Precomp_PushCondition(source, wantDefined ? INDENT_IFDEF : INDENT_IFNDEF, defined == wantDefined ? 0 : 1);
    return true;
}

bool Precomp_IfDirective(PrecompSource *source)
{
    int32_t value;
    double floatvalue;
    // Evaluated in integer mode: "#if 0.5" counts as 0 and is skipped.
    if (!Precomp_Evaluate(source, &value, &floatvalue, true))
        return false;
    Precomp_PushCondition(source, INDENT_IF, value ? 0 : 1);
    return true;
}

bool Precomp_ElifDirective(PrecompSource *source)
{
    int type, skip;
    // Closes the branch before this one; the new one is pushed below in its place, so a chain of
    // #elif takes up one entry on the stack.
    if (!Precomp_PopCondition(source, &type, &skip) || type == INDENT_ELSE) {
        Precomp_Error(source, "misplaced #elif");
        return false;
    }
    int32_t value;
    double floatvalue;
    if (!Precomp_Evaluate(source, &value, &floatvalue, true))
        return false;
    // For "#if 0, #elif 1, #else" skip goes 1, 0, 2: the middle branch is read and the last stays
    // closed. For "#if 1, #elif 1" it goes 0, 2.
    Precomp_PushCondition(source, INDENT_ELIF, skip == 1 ? (value ? 0 : 1) : 2);
    return true;
}

bool Precomp_ElseDirective(PrecompSource *source)
{
    int type, skip;
    if (!Precomp_PopCondition(source, &type, &skip)) {
        Precomp_Error(source, "misplaced #else");
        return false;
    }
    if (type == INDENT_ELSE) {
        Precomp_Error(source, "#else after #else");
        return false;
    }
    // Opens only when no branch was taken before.
    Precomp_PushCondition(source, INDENT_ELSE, skip == 1 ? 0 : 2);
    return true;
}

bool Precomp_EndifDirective(PrecompSource *source)
{
    int type, skip;
    if (!Precomp_PopCondition(source, &type, &skip)) {
        Precomp_Error(source, "misplaced #endif");
        return false;
    }
    return true;
}

bool Precomp_UndefDirective(PrecompSource *source)
{
    // The name is left unread; Precomp_ReadExpandedToken drops it with the rest of the skipped
    // block.
    if (source->skip > 0)
        return true;
    LexToken token;
    if (!Precomp_ReadLine(source, &token, false)) {
        Precomp_Error(source, "undef without name");
        return false;
    }
    if (token.type != TOKEN_NAME) {
        Precomp_UnreadToken(source, &token);
        Precomp_Error(source, "expected name, found %s", token.string);
        return false;
    }
    // A name that is not defined is no error.
    Precomp_RemoveDefine(source, token.string);
    return true;
}

// Every run of slashes becomes one backslash.
void Precomp_NormalizePath(char *path)
{
    // Works in place because out cannot get ahead of in: "ui//a/b" becomes "ui\a\b".
    char *out = path;
    for (const char *in = path; *in;) {
        if (*in == '/' || *in == '\\') {
            *out++ = '\\';
            while (*in == '/' || *in == '\\')
                in++;
        } else {
            *out++ = *in++;
        }
    }
    *out = 0;
}

// Included names are normalised to backslashes; the outermost file keeps the caller's slashes.
bool Precomp_SameScriptName(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        // Letter case and the direction of slashes do not count, so "UI/main" and "ui\main" are
        // the same script.
        const char ca = *a == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(*a)));
        const char cb = *b == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(*b)));
        if (ca != cb)
            return false;
        if (!ca)
            return true;
    }
}

bool Precomp_IncludeDirective(PrecompSource *source)
{
    if (source->skip > 0)
        return true;
    LexToken token;
    if (!Precomp_ReadLine(source, &token, false)) {
        Precomp_Error(source, "#include without file name");
        return false;
    }
    char path[MAX_SOURCE_PATH] = {};
    if (token.type == TOKEN_STRING) {
        const size_t length = std::strlen(token.string);
        // The token still has its quotes, hence the start at 1 and two characters less.
        std::snprintf(path, sizeof(path), "%.*s", static_cast<int>(length >= 2 ? length - 2 : 0), token.string + 1);
    } else if (Token_Is(&token, P_LOGIC_LESS)) {
        // The pieces between < and > are put together without whitespace. A piece counts with at
        // most 64 characters, and the whole is cut to fit path.
        size_t used = 0;
        for (;;) {
            if (!Precomp_ReadLine(source, &token, false)) {
                Precomp_Warning(source, "#include missing trailing >");
                break;
            }
            if (Token_Is(&token, P_LOGIC_GREATER))
                break;
            const size_t piece = std::min<size_t>(std::strlen(token.string), 64);
            const size_t room = sizeof(path) - 1 - used;
            const size_t copy = std::min(piece, room);
            std::memcpy(path + used, token.string, copy);
            used += copy;
            path[used] = 0;
        }
        if (!path[0]) {
            Precomp_Error(source, "#include without file name between < >");
            return false;
        }
    } else {
        Precomp_Error(source, "#include without file name");
        return false;
    }
    Precomp_NormalizePath(path);
    // Paid before loading, so a file that is not found costs as much as one that is.
    if (!Precomp_TakeWork(source, kIncludeWork))
        return false;
    LexScript *script = Lex_LoadFile(path);
    if (!script) {
        Precomp_Error(source, "file %s not found", path);
        return false;
    }
    int depth = 0;
    // Only scripts open at this moment are compared, so a file may be included twice in a row. One
    // that would include itself is passed over with a warning and reading goes on.
    for (const LexScript *s = source->scriptstack; s; s = s->next, ++depth) {
        if (Precomp_SameScriptName(s->filename, script->filename)) {
            Precomp_Warning(source, "%s recursively included", script->filename);
            Lex_FreeScript(script);
            return true;
        }
    }
    if (depth >= kMaxScriptDepth) {
        Precomp_Error(source, "#include nested too deeply: %s", script->filename);
        Lex_FreeScript(script);
        return false;
    }
    // The next script token comes from the new file; what is left of the #include line follows
    // after its end.
    Precomp_PushScript(source, script);
    return true;
}

bool Precomp_ReadDirective(PrecompSource *source)
{
    LexToken token;
    if (!Precomp_ReadSourceToken(source, &token)) {
        Precomp_Error(source, "found # without name");
        return false;
    }
    // The directive's name must stand on the same line as the "#"; the token found is put back
    // because it belongs to the next line.
    if (token.linescrossed > 0) {
        Precomp_UnreadToken(source, &token);
        Precomp_Error(source, "found # at end of line");
        return false;
    }
    if (token.type == TOKEN_NAME) {
        // Directives are recognised in skipped blocks too, so nested conditionals stay paired.
        // define, undef, include and error test source->skip themselves.
        const char *d = token.string;
        if (!std::strcmp(d, "if"))
            return Precomp_IfDirective(source);
        if (!std::strcmp(d, "ifdef"))
            return Precomp_IfdefDirective(source, "ifdef", true);
        if (!std::strcmp(d, "ifndef"))
            return Precomp_IfdefDirective(source, "ifdef", false);
        if (!std::strcmp(d, "elif"))
            return Precomp_ElifDirective(source);
        if (!std::strcmp(d, "else"))
            return Precomp_ElseDirective(source);
        if (!std::strcmp(d, "endif"))
            return Precomp_EndifDirective(source);
        if (!std::strcmp(d, "include"))
            return Precomp_IncludeDirective(source);
        if (!std::strcmp(d, "define"))
            return Precomp_Directive_define(source);
        if (!std::strcmp(d, "undef"))
            return Precomp_UndefDirective(source);
        if (!std::strcmp(d, "line")) {
            Precomp_Error(source, "#line directive not supported");
            return false;
        }
        if (!std::strcmp(d, "error")) {
            // The token is read from this line only: the next line's first token may be the
            // "#" of the directive that closes a skipped block.
            if (!Precomp_ReadLine(source, &token, false))
                token.string[0] = 0;
            if (source->skip > 0)
                return true;
            Precomp_Error(source, "#error directive: %s", token.string);
            return false;
        }
        if (!std::strcmp(d, "pragma")) {
            Precomp_Warning(source, "#pragma directive not supported");
            Precomp_SkipRestOfLine(source);
            return true;
        }
        if (!std::strcmp(d, "eval"))
            return Precomp_EvalDirective(source, true, false);
        if (!std::strcmp(d, "evalfloat"))
            return Precomp_EvalDirective(source, false, false);
    }
    Precomp_Error(source, "unknown precompiler directive %s", token.string);
    return false;
}

bool Precomp_ReadDollarDirective(PrecompSource *source)
{
    LexToken token;
    if (!Precomp_ReadSourceToken(source, &token)) {
        Precomp_Error(source, "found $ without name");
        return false;
    }
    // As with "#", a name on the next line does not count and is put back.
    if (token.linescrossed > 0) {
        Precomp_UnreadToken(source, &token);
        Precomp_Error(source, "found $ at end of line");
        return false;
    }
    if (token.type == TOKEN_NAME) {
        if (!std::strcmp(token.string, "evalint"))
            return Precomp_EvalDirective(source, true, true);
        if (!std::strcmp(token.string, "evalfloat"))
            return Precomp_EvalDirective(source, false, true);
    }
    Precomp_UnreadToken(source, &token);
    Precomp_Error(source, "unknown precompiler directive %s", token.string);
    return false;
}

// One token after directives and skipping, before strings are joined.
bool Precomp_ReadExpandedToken(PrecompSource *source, LexToken *token)
{
    for (;;) {
        if (!Precomp_ReadSourceToken(source, token))
            return false;
        // Directives come before the skip test; otherwise the #endif that ends a skipped block
        // would be dropped along with it.
        if (Token_Is(token, P_PRECOMP)) {
            if (!Precomp_ReadDirective(source))
                return false;
            continue;
        }
        if (Token_Is(token, P_DOLLAR)) {
            if (!Precomp_ReadDollarDirective(source))
                return false;
            continue;
        }
        if (source->skip > 0)
            continue;
        if (token->type == TOKEN_NAME) {
            if (PrecompDefine *define = Precomp_FindDefine(source, token->string)) {
                if (!Precomp_ExpandDefine(source, token, define))
                    return false;
                // The name is replaced by its expansion, which the loop reads next, so directives
                // and further macros in it are handled as well.
                continue;
            }
        }
        return true;
    }
}

bool Precomp_ReadToken(PrecompSource *source, LexToken *token)
{
    if (!Precomp_ReadExpandedToken(source, token))
        return false;
    // The lexer joins strings that stand side by side in one script; this joins those that meet
    // only after expansion, or across the end of an included file.
    while (token->type == TOKEN_STRING) {
        LexToken next;
        // When nothing more can be read, the string found so far is still handed out.
        if (!Precomp_ReadExpandedToken(source, &next))
            break;
        const size_t l1 = std::strlen(token->string);
        const size_t l2 = std::strlen(next.string);
        // Only texts in their quotes join (an expansion can make a string token without them).
        if (next.type != TOKEN_STRING || l1 < 2 || l2 < 2) {
            Precomp_UnreadToken(source, &next);
            break;
        }
        // Joining "ab" and "cd" needs 4 + 4 - 2 = 6 characters; the closing zero has to fit as
        // well.
        if (l1 + l2 - 2 >= MAX_TOKEN - 1) {
            Precomp_Error(source, "string longer than MAX_TOKEN %d\n", MAX_TOKEN);
            return false;
        }
        std::memcpy(token->string + l1 - 1, next.string + 1, l2);
        token->subtype = static_cast<int32_t>(l1 + l2 - 2);
    }
    // Saved with quotes on, so that an unread string is the same token when it is read again.
    source->token = *token;
    source->token.next = nullptr;
    return true;
}

// Takes over the script, which becomes the outermost one and is freed with the source.
PrecompSource *Precomp_NewSource(LexScript *script)
{
    PrecompSource *source = static_cast<PrecompSource *>(Precomp_AllocZeroed(sizeof(PrecompSource)));
    std::snprintf(source->filename, sizeof(source->filename), "%s", script->filename);
    source->scriptstack = script;
    return source;
}

void Precomp_FreeSource(PrecompSource *source)
{
    while (source->scriptstack) {
        LexScript *next = source->scriptstack->next;
        Lex_FreeScript(source->scriptstack);
        source->scriptstack = next;
    }
    Precomp_FreeTokens(source->tokens);
    // chain is a reference to the slot, so the slot itself is empty once its macros are freed.
    for (PrecompDefine *&chain : source->definehash) {
        while (chain) {
            PrecompDefine *next = chain->hashnext;
            Precomp_FreeDefine(chain);
            chain = next;
        }
    }
    while (source->indentstack) {
        PrecompCondition *next = source->indentstack->next;
        Precomp_FreeMemory(source->indentstack);
        source->indentstack = next;
    }
    Precomp_FreeMemory(source);
}

// Defines a macro from a text as if it stood behind "#define".
void Precomp_DefineFromString(PrecompSource *source, const char *text)
{
    // The text runs through a source of its own, so "SIZE 4" acts like "#define SIZE 4" and does
    // not disturb what the real source is reading. Messages about it name "*extern".
    LexScript *script = Lex_LoadMemory("*extern", text, static_cast<int>(std::strlen(text)));
    PrecompSource *temp = Precomp_NewSource(script);
    if (Precomp_Directive_define(temp)) {
        for (PrecompDefine *&chain : temp->definehash) {
            while (chain) {
                // Macros are moved, not copied. next is read first because entering the macro in
                // the other table overwrites hashnext, and emptying the slot keeps
                // Precomp_FreeSource from freeing macros that have changed owner.
                PrecompDefine *next = chain->hashnext;
                Precomp_RemoveDefine(source, chain->name);
                Precomp_AddDefineToHash(source, chain);
                chain = next;
            }
        }
    }
    Precomp_FreeSource(temp);
}

// Takes over the script in any case: with no free slot it is freed here. A null script, from a
// file that did not load, gives 0. defines may be null; otherwise a null entry ends it.
int Source_Open(LexScript *script, const char *const *defines)
{
    int handle = 1;
    while (handle < MAX_SOURCE_HANDLES && s_sourceFiles[handle])
        handle++;
    if (handle >= MAX_SOURCE_HANDLES || !script) {
        if (script)
            Lex_FreeScript(script);
        return 0;
    }
    PrecompSource *source = Precomp_NewSource(script);
    for (int i = 0; defines && defines[i]; ++i)
        Precomp_DefineFromString(source, defines[i]);
    s_sourceFiles[handle] = source;
    return handle;
}

PrecompSource *Source_Get(int handle)
{
    // Null both for a number out of range and for a slot that is not open, so the public functions
    // need a single test.
    if (handle < 1 || handle >= MAX_SOURCE_HANDLES)
        return nullptr;
    return s_sourceFiles[handle];
}

// Only plain strings lose their quotes; literals and marked strings keep their delimiters. "abc"
// with quotes has length 5: three characters move to the front and the zero goes to index 3. The
// lexer's own token is not changed, so unreading still works.
void Source_CopyOut(const LexToken *token, SourceToken *out)
{
    out->type = token->type;
    out->subtype = token->subtype;
    out->intvalue = static_cast<int32_t>(token->intvalue);
    out->floatvalue = static_cast<float>(token->floatvalue);
    std::memcpy(out->string, token->string, sizeof(out->string));
    if (out->type == TOKEN_STRING) {
        const size_t length = std::strlen(out->string);
        if (length >= 2) {
            std::memmove(out->string, out->string + 1, length - 2);
            out->string[length - 2] = 0;
        }
    }
}

} // namespace

bool Source_IsSafePath(const char *path)
{
    // Only relative names pass: no slash or backslash in front, no colon, and no ".." anywhere,
    // which turns down a name like "a..b" too.
    if (!path || path[0] == '/' || path[0] == '\\')
        return false;
    return !std::strstr(path, "..") && !std::strchr(path, ':');
}

int Source_LoadFile(const char *filename, const char *const *defines)
{
    // Looks for a slot before loading, so that a full table costs no file access. Source_Open
    // searches again and makes the actual choice.
    int handle = 1;
    while (handle < MAX_SOURCE_HANDLES && s_sourceFiles[handle])
        handle++;
    if (handle >= MAX_SOURCE_HANDLES)
        return 0;
    return Source_Open(Lex_LoadFile(filename), defines);
}

int Source_LoadMemory(const char *name, const char *text, int length, const char *const *defines)
{
    // A length of 0 is allowed and gives a source whose first read finds no token.
    if (!text || length < 0)
        return 0;
    return Source_Open(Lex_LoadMemory(name, text, length), defines);
}

// 1 when a source was freed, 0 when the handle was not open. The slot is emptied, so the number
// can be given out again by a later load.
int Source_Free(int handle)
{
    PrecompSource *source = Source_Get(handle);
    if (!source)
        return 0;
    Precomp_FreeSource(source);
    s_sourceFiles[handle] = nullptr;
    return 1;
}

void Source_FreeAll()
{
    for (int handle = 1; handle < MAX_SOURCE_HANDLES; ++handle)
        Source_Free(handle);
}

// 0 for a handle that is not open, at the end of the input and after an error alike; token is
// written only on success.
int Source_ReadToken(int handle, SourceToken *token)
{
    PrecompSource *source = Source_Get(handle);
    if (!source)
        return 0;
    LexToken t;
    if (!Precomp_ReadToken(source, &t))
        return 0;
    Source_CopyOut(&t, token);
    return 1;
}

// Expands macros but runs no directives: a "#" comes out as punctuation, skipped blocks are not
// left out, and strings that meet through expansion are not joined. At the end of the line it
// gives 0 and the next line's first token stays for the following read.
int Source_ReadTokenOnLine(int handle, SourceToken *token)
{
    PrecompSource *source = Source_Get(handle);
    if (!source)
        return 0;
    LexToken t;
    if (!Precomp_ReadLine(source, &t, true))
        return 0;
    source->token = t;
    Source_CopyOut(&t, token);
    return 1;
}

void Source_UnreadToken(int handle)
{
    // Puts back the last token handed out by either read function. Only that one is remembered, so
    // a second call puts the same token back again.
    if (PrecompSource *source = Source_Get(handle))
        Precomp_UnreadToken(source, &source->token);
}

int Source_GetFileAndLine(int handle, char *name, int nameSize, int *line)
{
    // line must point to an integer. It receives the line reading has reached, which after a
    // string can already be the next token's, because joining looks ahead.
    PrecompSource *source = Source_Get(handle);
    if (!source || !name || nameSize <= 0)
        return 0;
    if (source->scriptstack) {
        std::snprintf(name, static_cast<size_t>(nameSize), "%s", source->scriptstack->filename);
        *line = source->scriptstack->line;
    } else {
        std::snprintf(name, static_cast<size_t>(nameSize), "%s", source->filename);
        *line = 0;
    }
    return 1;
}
