/*
 * Splits text into tokens for the parsers of four threads, each with its own context, so no locks
 * are taken. A context holds a stack of sessions with their own modes, line count and token
 * buffer; slot 0 serves when no session is open. Com_Parse and Com_ParseOnLine deal with a
 * pushed-back token first and then call Com_ParseToken, which moves the caller's pointer past the
 * token and sets it to null at the end of the text. The returned string is the session's buffer,
 * so the next token overwrites it. Set the modes after Com_BeginParseSession, which resets them.
 */
#include "universal/q_parse.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_threads.h"

// One context each for the main, render, server and database threads.
ParseContext g_parse[PARSE_CONTEXT_COUNT];

void TRACK_q_parse()
{
    track_static_alloc(g_parse, sizeof(g_parse), "g_parse", TRACK_MISC);
}

static const char *const s_punctuation[] = {
    "+=", "-=", "*=", "/=", "&=", "|=", "++", "--", "&&", "||", "<=", ">=", "==", "!=", "<<", ">>",
};

static void Com_InitParseInfo(ParseInfo *pi)
{
    pi->token[0] = 0;
    pi->tokenType = PARSE_TOKEN_NONE;
    pi->lines = 1;
    pi->ungetToken = false;
    pi->spaceDelimited = true;
    pi->keepStringQuotes = false;
    pi->csv = false;
    pi->negativeNumbers = false;
    pi->errorPrefix = "";
    pi->warningPrefix = "";
    pi->backup_lines = 0;
    pi->backup_text = nullptr;
    pi->parseFile = nullptr;
}

void Com_InitParse()
{
    // Only slot 0 is prepared here; Com_BeginParseSession prepares a higher slot each time it is
    // entered.
    for (ParseContext &ctx : g_parse)
        Com_InitParseInfo(&ctx.parseInfo[0]);
}

ParseContext *Com_GetParseContext()
{
    if (Sys_IsMainThread())
        return &g_parse[0];
    if (Sys_IsRenderThread())
        return &g_parse[1];
    if (Sys_IsServerThread())
        return &g_parse[2];
    if (Sys_IsDatabaseThread())
        return &g_parse[3];
    // A thread outside these four gets null, which each caller has to handle.
    ASSERT_MSG(false, "No parse context for current thread.");
    return nullptr;
}

static ParseInfo *Com_CurrentParseInfo()
{
    ParseContext *ctx = Com_GetParseContext();
    if (!ctx)
        Com_Error(ERR_FATAL, "\x15" "No parse context for current thread.");
    return &ctx->parseInfo[ctx->parseInfoNum];
}

// Pushes a session with default modes; nothing is inherited from the outer one. The filename
// pointer is kept for messages, not copied, so it must outlive the session.
void Com_BeginParseSession(const char *filename)
{
    ParseContext *ctx = Com_GetParseContext();
    if (!ctx)
        Com_Error(ERR_FATAL, "\x15" "No parse context for current thread.");
    // Slot 0 is never a session, so MAX_PARSE_INFO - 1 of them can be open at once.
    if (ctx->parseInfoNum == MAX_PARSE_INFO - 1) {
        Com_Printf(CON_CHANNEL_SCRIPT, "Already parsing:\n");
        // The listing starts at slot 1 for the same reason: entry 0 is the outermost session.
        for (int i = 0; i < MAX_PARSE_INFO - 1; ++i)
            Com_Printf(CON_CHANNEL_SCRIPT, "%i. %s\n", i,
                       ctx->parseInfo[i + 1].parseFile ? ctx->parseInfo[i + 1].parseFile : "");
        Com_Error(ERR_FATAL, "\x15" "Com_BeginParseSession: session overflow trying to parse %s\n", filename);
    }
    ++ctx->parseInfoNum;
    ParseInfo *pi = &ctx->parseInfo[ctx->parseInfoNum];
    Com_InitParseInfo(pi);
    pi->parseFile = filename;
}

// Returns to the outer session, whose line count, modes and any pushed-back token are as they were
// left.
void Com_EndParseSession()
{
    ParseContext *ctx = Com_GetParseContext();
    if (!ctx)
        Com_Error(ERR_FATAL, "\x15" "No parse context for current thread.");
    if (ctx->parseInfoNum == 0)
        Com_Error(ERR_FATAL, "\x15" "Com_EndParseSession: session underflow");
    --ctx->parseInfoNum;
}

// Abandons all of the thread's sessions at once, however deep; slot 0 keeps its modes.
void Com_ResetParseSessions()
{
    if (ParseContext *ctx = Com_GetParseContext())
        ctx->parseInfoNum = 0;
}

// When off, tokens are split by kind: "a+=1" gives "a", "+=" and "1" instead of a single token.
void Com_SetSpaceDelimited(int spaceDelimited)
{
    Com_CurrentParseInfo()->spaceDelimited = spaceDelimited != 0;
}

void Com_SetKeepStringQuotes(int keepStringQuotes)
{
    Com_CurrentParseInfo()->keepStringQuotes = keepStringQuotes != 0;
}

void Com_SetCSVMode(int csvMode)
{
    Com_CurrentParseInfo()->csv = csvMode != 0;
}

// When on, "-5" is one number; otherwise it is "-" followed by "5". It has no effect while tokens
// are space delimited.
void Com_SetParseNegativeNumbers(int parse)
{
    Com_CurrentParseInfo()->negativeNumbers = parse != 0;
}

int Com_GetCurrentParseLine()
{
    return Com_CurrentParseInfo()->lines;
}

void Com_SetParseErrorPrefix(const char *prefix)
{
    ASSERT(prefix);
    ParseContext *ctx = Com_GetParseContext();
    // Ignored outside a session. The pointer is stored as it is, so the prefix must live as long
    // as the session uses it.
    if (ctx && ctx->parseInfoNum && prefix)
        ctx->parseInfo[ctx->parseInfoNum].errorPrefix = prefix;
}

void Com_SetParseWarningPrefix(const char *prefix)
{
    ASSERT(prefix);
    ParseContext *ctx = Com_GetParseContext();
    if (ctx && ctx->parseInfoNum && prefix)
        ctx->parseInfo[ctx->parseInfoNum].warningPrefix = prefix;
}

const char *Com_GetParseErrorPrefix()
{
    ParseContext *ctx = Com_GetParseContext();
    if (!ctx || !ctx->parseInfoNum)
        return "";
    return ctx->parseInfo[ctx->parseInfoNum].errorPrefix;
}

const char *Com_GetParseWarningPrefix()
{
    ParseContext *ctx = Com_GetParseContext();
    if (!ctx || !ctx->parseInfoNum)
        return "";
    return ctx->parseInfo[ctx->parseInfoNum].warningPrefix;
}

// Blanks are every byte from 1 to 32 and every byte of 128 or above.
// Bytes above 127 count as blanks, except 0xFF, which wraps a hashed name.
static bool Com_IsBlank(char c)
{
    // As a signed char, bytes from 128 up are negative and pass the comparison; 0xFF is -1 and so
    // needs its own test. The terminator is not a blank, which stops the skipping loops at the end
    // of the text.
    return c && (signed char)c <= ' ' && static_cast<unsigned char>(c) != 0xFF;
}

static bool Com_IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

static bool Com_IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Appends to the token; characters beyond the 1,023rd are consumed and dropped.
static void Com_TokenAppend(ParseInfo *pi, int *len, char c)
{
    if (*len < MAX_TOKEN_CHARS - 1)
        pi->token[(*len)++] = c;
}

// Reads one cell, up to a comma or line feed. Blanks are kept, and "a,,b" gives "a", an empty cell
// and "b". The token type stays PARSE_TOKEN_NONE.
static const char *Com_ParseCSVCell(ParseContext *ctx, ParseInfo *pi, const char **data_p, int allowLineBreaks)
{
    const char *data = *data_p;
    if (allowLineBreaks) {
        // Skips every line end in a row, so empty rows vanish. Without allowLineBreaks the pointer
        // stays on the line end, and each further call returns an empty token until a caller
        // allows the break.
        while (*data == '\r' || *data == '\n')
            ++data;
    } else if (*data == '\r' || *data == '\n') {
        return pi->token;
    }

    ctx->prevTokenStart = ctx->lastTokenStart;
    ctx->lastTokenStart = data;

    int len = 0;
    while (*data && *data != ',' && *data != '\n') {
        if (*data == '\r') {
            ++data;
            continue;
        }
        // A quoted part may hold commas and line feeds. After its closing quote the outer loop
        // goes on with the same cell.
        if (*data == '"') {
            ++data;
            while (*data) {
                if (*data == '"') {
                    // A doubled quote stands for one: the cell "say ""hi""" reads as say "hi".
                    if (data[1] != '"') {
                        ++data;
                        break;
                    }
                    ++data;
                }
                Com_TokenAppend(pi, &len, *data);
                ++data;
            }
            continue;
        }
        Com_TokenAppend(pi, &len, *data);
        ++data;
    }
    pi->token[len] = 0;

    // The comma is consumed but a line feed is left as the row's end. The pointer becomes null
    // only when the text ends with nothing read; after a last cell with content it rests on the
    // terminator, and the following call sets it to null.
    if (*data == ',')
        ++data;
    *data_p = (!*data && !len) ? nullptr : data;
    return pi->token;
}

// Reads the next token without looking at ungetToken, which is the business of Com_Parse and
// Com_ParseOnLine. An empty result with type PARSE_TOKEN_NONE means the end of the text or a line
// break that wasn't allowed; a quoted empty string has type PARSE_TOKEN_STRING.
const char *Com_ParseToken(const char **data_p, int allowLineBreaks)
{
    ParseContext *ctx = Com_GetParseContext();
    if (!ctx)
        Com_Error(ERR_FATAL, "\x15" "No parse context for current thread.");
    ParseInfo *pi = &ctx->parseInfo[ctx->parseInfoNum];

    pi->token[0] = 0;
    pi->tokenType = PARSE_TOKEN_NONE;
    if (!*data_p)
        return pi->token;
    const char *data = *data_p;

    // Saved before blanks and comments are skipped, so that a pushed-back token is read again from
    // the same place with the same line count.
    pi->backup_lines = pi->lines;
    pi->backup_text = data;

    if (pi->csv)
        return Com_ParseCSVCell(ctx, pi, data_p, allowLineBreaks);

    // Each round skips one run of blanks and one comment, until something else begins.
    for (;;) {
        int newLines = 0;
        while (Com_IsBlank(*data)) {
            if (*data == '\n')
                ++newLines;
            ++data;
        }
        if (!*data) {
            pi->lines += newLines;
            *data_p = nullptr;
            return pi->token;
        }
        // The pointer has not moved, so these line feeds are left uncounted; the call that is
        // allowed to cross them counts them.
        if (newLines > 0 && !allowLineBreaks)
            return pi->token;
        pi->lines += newLines;

        if (data[0] == '/' && data[1] == '/') {
            // Stops on the line feed, not after it, so the next round sees it as a line break.
            while (*data && *data != '\n')
                ++data;
        } else if (data[0] == '/' && data[1] == '*') {
            // The search for the end starts at the opening star, so "/*/" is complete.
            ++data;
            while (*data && !(data[0] == '*' && data[1] == '/')) {
                if (*data == '\n')
                    ++pi->lines;
                ++data;
            }
            // An unclosed comment runs to the terminator, which must not be stepped over.
            if (*data)
                data += 2;
        } else {
            break;
        }
    }

    // The older start is kept so that UngetToken can go back by one token.
    ctx->prevTokenStart = ctx->lastTokenStart;
    ctx->lastTokenStart = data;

    int len = 0;
    char c = *data;
    if (c == '"') {
        if (pi->keepStringQuotes)
            Com_TokenAppend(pi, &len, '"');
        ++data;
        for (;;) {
            c = *data;
            if (!c)
                break;
            ++data;
            if (c == '\\' && (*data == '"' || *data == '\\')) {
                c = *data++;
            } else if (c == '"') {
                break;
            }
            if (c == '\n')
                ++pi->lines;
            Com_TokenAppend(pi, &len, c);
        }
        if (pi->keepStringQuotes)
            Com_TokenAppend(pi, &len, '"');
        pi->token[len] = 0;
        pi->tokenType = PARSE_TOKEN_STRING;
        *data_p = data;
        return pi->token;
    }

    // Takes everything up to the next blank, so "a{b" and "a//b" are single tokens: comments are
    // recognised only where a token would start. The type stays PARSE_TOKEN_NONE.
    if (pi->spaceDelimited) {
        while (*data && !Com_IsBlank(*data))
            Com_TokenAppend(pi, &len, *data++);
        pi->token[len] = 0;
        *data_p = data;
        return pi->token;
    }

    // The 0xFF bytes on both sides are dropped, and blanks between them belong to the name.
    if (static_cast<unsigned char>(c) == 0xFF) {
        ++data;
        while (*data && static_cast<unsigned char>(*data) != 0xFF)
            Com_TokenAppend(pi, &len, *data++);
        if (*data)
            ++data;
        pi->token[len] = 0;
        pi->tokenType = PARSE_TOKEN_HASHED;
        *data_p = data;
        return pi->token;
    }

    // The first character is taken unchecked, as it may be a sign or a point. Digits and points
    // follow in any number, so "1.2.3" is one token.
    if (Com_IsDigit(c) || (c == '.' && Com_IsDigit(data[1])) ||
        (pi->negativeNumbers && c == '-' && Com_IsDigit(data[1]))) {
        Com_TokenAppend(pi, &len, *data++);
        while (Com_IsDigit(*data) || *data == '.')
            Com_TokenAppend(pi, &len, *data++);
        // The exponent letter is taken even if no digits follow: "1e-5" is one token, while "5em"
        // gives "5e" and "m".
        if (*data == 'e' || *data == 'E') {
            Com_TokenAppend(pi, &len, *data++);
            if (*data == '+' || *data == '-')
                Com_TokenAppend(pi, &len, *data++);
            while (Com_IsDigit(*data))
                Com_TokenAppend(pi, &len, *data++);
        }
        // A slash or backslash can begin a name but not continue it, so "a/b" gives "a" and "/b".
        pi->tokenType = PARSE_TOKEN_NUMBER;
    } else if (Com_IsLetter(c) || c == '_' || c == '/' || c == '\\') {
        Com_TokenAppend(pi, &len, *data++);
        while (Com_IsLetter(*data) || Com_IsDigit(*data) || *data == '_')
            Com_TokenAppend(pi, &len, *data++);
        pi->tokenType = PARSE_TOKEN_NAME;
    } else {
        pi->tokenType = PARSE_TOKEN_PUNCTUATION;
        // Pairs are tried before single characters, so "<<=" gives "<<" and "=".
        for (const char *punc : s_punctuation) {
            if (data[0] == punc[0] && data[1] == punc[1]) {
                Com_TokenAppend(pi, &len, *data++);
                Com_TokenAppend(pi, &len, *data++);
                pi->token[len] = 0;
                *data_p = data;
                return pi->token;
            }
        }
        Com_TokenAppend(pi, &len, *data++);
    }
    pi->token[len] = 0;
    *data_p = data;
    return pi->token;
}

// Reads the next token across line breaks. A pushed-back token is parsed again from its saved
// position, so a mode changed in between applies to it.
const char *Com_Parse(const char **data_p)
{
    ParseInfo *pi = Com_CurrentParseInfo();
    if (pi->ungetToken) {
        pi->ungetToken = false;
        *data_p = pi->backup_text;
        pi->lines = pi->backup_lines;
    }
    return Com_ParseToken(data_p, 1);
}

const char *Com_ParseOnLine(const char **data_p)
{
    ParseInfo *pi = Com_CurrentParseInfo();
    if (pi->ungetToken) {
        pi->ungetToken = false;
        // The buffer still holds the pushed-back token and the pointer is already past it, so it
        // is returned whatever line it came from. In space-delimited mode it is parsed again
        // instead: after "a", a line feed and "b", pushing back b makes this call return an empty
        // token.
        if (!pi->spaceDelimited)
            return pi->token;
        *data_p = pi->backup_text;
        pi->lines = pi->backup_lines;
    }
    return Com_ParseToken(data_p, 0);
}

// Makes the next Com_Parse or Com_ParseOnLine give the last token again. Only one token can be
// pushed back; a second call before it is read is a parse error.
void UngetToken()
{
    ParseContext *ctx = Com_GetParseContext();
    if (!ctx)
        Com_Error(ERR_FATAL, "\x15" "No parse context for current thread.");
    ParseInfo *pi = &ctx->parseInfo[ctx->parseInfoNum];
    if (pi->ungetToken)
        Com_ParseError("UngetToken called twice");
    pi->ungetToken = true;
    ctx->lastTokenStart = ctx->prevTokenStart;
}

// The comparison is case-sensitive, and the token is consumed even when it doesn't match.
bool MatchToken(const char **buf_p, const char *match, int warningOnly)
{
    const char *token = Com_Parse(buf_p);
    if (!strcmp(token, match))
        return true;
    if (warningOnly) {
        Com_ParsePrintError("MatchToken: got '%s', expected '%s'\n", token, match);
        return false;
    }
    Com_ParseError("MatchToken: got '%s', expected '%s'\n", token, match);
    return false;
}

// Text that isn't a number gives 0 without an error. With split tokens and negative numbers off,
// "-5" is read as "-", giving 0 and leaving "5" for the next call.
float Com_ParseFloat(const char **buf_p)
{
    return (float)atof(Com_Parse(buf_p));
}

float Com_ParseFloatOnLine(const char **buf_p)
{
    return (float)atof(Com_ParseOnLine(buf_p));
}

int Com_ParseInt(const char **buf_p)
{
    return atoi(Com_Parse(buf_p));
}

int Com_ParseIntOnLine(const char **buf_p)
{
    return atoi(Com_ParseOnLine(buf_p));
}

uint32_t Com_ParseUIntOnLine(const char **buf_p)
{
    return I_atoui(Com_ParseOnLine(buf_p));
}

// Needs room for count floats in out. In space-delimited mode the parentheses must have blanks
// around them to be matched as tokens.
void Com_ParseFloatList(const char **buf_p, int count, float *out)
{
    MatchToken(buf_p, "(", 0);
    for (int i = 0; i < count; ++i)
        out[i] = Com_ParseFloat(buf_p);
    MatchToken(buf_p, ")", 0);
}

// Joins the tokens left on the line with single spaces, so comments and the original spacing are
// lost. The result lies in the thread's context and is overwritten by the next call, even from
// another session. The line feed is not consumed.
const char *Com_ParseRestOfLine(const char **data_p)
{
    ParseContext *ctx = Com_GetParseContext();
    if (!ctx)
        Com_Error(ERR_FATAL, "\x15" "No parse context for current thread.");
    ctx->line[0] = 0;
    for (;;) {
        const char *token = Com_ParseOnLine(data_p);
        if (!token[0])
            break;
        if (ctx->line[0])
            I_strncat(ctx->line, sizeof(ctx->line), " ");
        I_strncat(ctx->line, sizeof(ctx->line), token);
    }
    return ctx->line;
}

int Com_CountTokensOnLine(const char **data_p)
{
    com_parse_mark_t mark;
    // Counting uses up the tokens, so the position is marked first and restored afterwards.
    Com_ParseSetMark(data_p, &mark);
    int count = 0;
    while (Com_ParseOnLine(data_p)[0])
        ++count;
    Com_ParseReturnToMark(data_p, &mark);
    return count;
}

// Moves past the line feed, unlike Com_ParseRestOfLine. It works on raw characters, so quotes and
// comments have no meaning here. A last line without a feed leaves the pointer on the terminator,
// not null.
const char *Com_SkipRestOfLine(const char **data_p)
{
    const char *p = *data_p;
    if (!p)
        return nullptr;
    while (*p) {
        if (*p++ == '\n') {
            ++Com_CurrentParseInfo()->lines;
            break;
        }
    }
    *data_p = p;
    return p;
}

// Pass depth 0 when the opening brace is still to be read, or 1 when it has been consumed. From 0,
// "{ a { b } }" runs through depths 1, 2, 1 and 0. The body has to run before the test, or depth 0
// would end at once. The end of the text stops the loop too, without an error.
bool Com_SkipBracedSection(const char **program, int depth, int maxDepth)
{
    bool reachedMax = false;
    do {
        const char *token = Com_Parse(program);
        if (token[0] && !token[1]) {
            if (token[0] == '{') {
                // A brace opened at maxDepth is not counted and makes the result true.
                if (depth == maxDepth)
                    reachedMax = true;
                else
                    ++depth;
            } else if (token[0] == '}') {
                --depth;
            }
        }
    } while (depth && *program);
    return reachedMax;
}

// Saves the position, line counts and pushed-back state but not the token text, so copy a token
// that is needed later. Return to the mark in the same session, since the values go back into the
// current one.
void Com_ParseSetMark(const char **text, com_parse_mark_t *mark)
{
    ASSERT(text);
    ASSERT(mark);
    const ParseInfo *pi = Com_CurrentParseInfo();
    mark->lines = pi->lines;
    mark->text = *text;
    mark->ungetToken = pi->ungetToken;
    mark->backup_lines = pi->backup_lines;
    mark->backup_text = pi->backup_text;
}

void Com_ParseReturnToMark(const char **text, com_parse_mark_t *mark)
{
    ASSERT(text);
    ASSERT(mark);
    ParseInfo *pi = Com_CurrentParseInfo();
    pi->lines = mark->lines;
    *text = mark->text;
    pi->ungetToken = mark->ungetToken != 0;
    pi->backup_lines = mark->backup_lines;
    pi->backup_text = mark->backup_text;
}

// Points into the caller's text at the token itself, after any blanks and comments before it.
const char *Com_GetLastTokenStart()
{
    ParseContext *ctx = Com_GetParseContext();
    return ctx ? ctx->lastTokenStart : nullptr;
}

parseTokenType_t Com_GetTokenType()
{
    return Com_CurrentParseInfo()->tokenType;
}

int Com_StripComments(char *buf)
{
    char *out = buf;
    const char *in = buf;
    while (*in) {
        if (in[0] == '/' && in[1] == '/') {
            while (*in && *in != '\n')
                ++in;
        } else if (in[0] == '/' && in[1] == '*') {
            // Line feeds inside block comments stay so that line numbers keep.
            ++in;
            while (*in && !(in[0] == '*' && in[1] == '/')) {
                if (*in == '\n')
                    *out++ = '\n';
                ++in;
            }
            if (*in)
                in += 2;
        } else {
            *out++ = *in++;
        }
    }
    *out = 0;
    return (int)(out - buf);
}

// The report's text: the prefix and, while a file is parsed, its name and line before the message.
static void Com_FormatParseMessage(char *out, int outSize, const char *prefix, const char *format, va_list ap)
{
    char message[4096];
    // Cuts a longer message at 4,095 characters; the callers' 8,192-byte buffers leave room for
    // the prefix and file name.
    vsnprintf(message, sizeof(message), format, ap);
    ParseContext *ctx = Com_GetParseContext();
    if (ctx && ctx->parseInfoNum) {
        const ParseInfo *pi = &ctx->parseInfo[ctx->parseInfoNum];
        snprintf(out, (size_t)outSize, "%sFile %s, line %i: %s", prefix, pi->parseFile ? pi->parseFile : "",
                 pi->lines, message);
    } else {
        snprintf(out, (size_t)outSize, "%s", message);
    }
}

void Com_ParseError(const char *format, ...)
{
    char text[8192];
    va_list ap;
    va_start(ap, format);
    Com_FormatParseMessage(text, sizeof(text), Com_GetParseErrorPrefix(), format, ap);
    va_end(ap);
    // The finished text goes through %s, so percent signs quoted from the parsed file are not
    // taken as format codes.
    Com_Error(ERR_DROP, "\x15%s", text);
}

// Prints and returns, so the caller can go on parsing; like Com_ParsePrintWarning it takes the
// warning prefix.
void Com_ParsePrintError(const char *format, ...)
{
    char text[8192];
    va_list ap;
    va_start(ap, format);
    Com_FormatParseMessage(text, sizeof(text), Com_GetParseWarningPrefix(), format, ap);
    va_end(ap);
    Com_PrintError(CON_CHANNEL_SCRIPT, "%s", text);
}

void Com_ParsePrintWarning(const char *format, ...)
{
    char text[8192];
    va_list ap;
    va_start(ap, format);
    Com_FormatParseMessage(text, sizeof(text), Com_GetParseWarningPrefix(), format, ap);
    va_end(ap);
    Com_PrintWarning(CON_CHANNEL_SCRIPT, "%s", text);
}
