/*
 * Declares a tokenizer that reads through the caller's text pointer and keeps its reading state in
 * nested sessions. A ParseContext holds up to 16 ParseInfo records, so one file can be parsed
 * while another is still open. Com_BeginParseSession and Com_EndParseSession bracket the reads,
 * and the mode setters act on state that a session record holds. Marks save and restore a reading
 * position within a session.
 */
#pragma once
// The tokenizer and its per-thread parse sessions.
#include <cstdint>

enum parseTokenType_t : int32_t {
    PARSE_TOKEN_NONE = 0,
    PARSE_TOKEN_NUMBER = 1,
    PARSE_TOKEN_STRING = 2,
    PARSE_TOKEN_NAME = 3,
    // Text wrapped in 0xFF bytes (the bytes are not part of the token).
    PARSE_TOKEN_HASHED = 4,
    PARSE_TOKEN_PUNCTUATION = 5,
};

enum : int {
    MAX_TOKEN_CHARS = 1024,
    MAX_PARSE_INFO = 16,
    PARSE_CONTEXT_COUNT = 4,
};

// The four mode flags sit in the session record, so nested sessions have separate delimiter,
// quote, CSV and negative-number settings. The 1024-byte token has room for 1023 characters and
// the terminating zero.
struct ParseInfo {
    char token[MAX_TOKEN_CHARS];
    parseTokenType_t tokenType;
    int32_t lines;
    bool ungetToken;
    bool spaceDelimited;
    bool keepStringQuotes;
    bool csv;
    bool negativeNumbers;
    const char *errorPrefix;
    const char *warningPrefix;
    int32_t backup_lines;
    const char *backup_text;
    const char *parseFile;
};

struct ParseContext {
    ParseInfo parseInfo[MAX_PARSE_INFO];
    int32_t parseInfoNum;
    const char *lastTokenStart;
    const char *prevTokenStart;
    char line[MAX_TOKEN_CHARS];
};

// A saved reading position of the current session.
struct com_parse_mark_t {
    int32_t lines;
    const char *text;
    // A position is more than a text pointer: a pending unget changes what the next read returns,
    // so the flag and the backup pair belong to the mark.
    int32_t ungetToken;
    int32_t backup_lines;
    const char *backup_text;
};

// Four contexts of 16 sessions make 64 records, whose token buffers alone take 64 KB.
extern ParseContext g_parse[PARSE_CONTEXT_COUNT];

// Sessions and modes
void Com_InitParse();
ParseContext *Com_GetParseContext();
void Com_BeginParseSession(const char *filename);
void Com_EndParseSession();
void Com_ResetParseSessions();
void Com_SetSpaceDelimited(int spaceDelimited);
void Com_SetKeepStringQuotes(int keepStringQuotes);
void Com_SetCSVMode(int csvMode);
void Com_SetParseNegativeNumbers(int parse);
int Com_GetCurrentParseLine();
void Com_SetParseErrorPrefix(const char *prefix);
void Com_SetParseWarningPrefix(const char *prefix);
const char *Com_GetParseErrorPrefix();
const char *Com_GetParseWarningPrefix();

// Reading tokens; a null text pointer means the text is exhausted.
const char *Com_ParseToken(const char **data_p, int allowLineBreaks);
const char *Com_Parse(const char **data_p);
const char *Com_ParseOnLine(const char **data_p);
void UngetToken();
bool MatchToken(const char **buf_p, const char *match, int warningOnly);
float Com_ParseFloat(const char **buf_p);
float Com_ParseFloatOnLine(const char **buf_p);
int Com_ParseInt(const char **buf_p);
int Com_ParseIntOnLine(const char **buf_p);
uint32_t Com_ParseUIntOnLine(const char **buf_p);
void Com_ParseFloatList(const char **buf_p, int count, float *out);
const char *Com_ParseRestOfLine(const char **data_p);
int Com_CountTokensOnLine(const char **data_p);
const char *Com_SkipRestOfLine(const char **data_p);
bool Com_SkipBracedSection(const char **program, int depth, int maxDepth);
void Com_ParseSetMark(const char **text, com_parse_mark_t *mark);
void Com_ParseReturnToMark(const char **text, com_parse_mark_t *mark);
const char *Com_GetLastTokenStart();
parseTokenType_t Com_GetTokenType();
int Com_StripComments(char *buf);

// Messages prefixed with the session's file and line
void Com_ParseError(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The attribute makes the compiler check the arguments from the second one on against the format
// in the first.
void Com_ParsePrintError(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Com_ParsePrintWarning(const char *format, ...) __attribute__((format(printf, 1, 2)));
