#pragma once
// The menu-file reader: a C-like lexer and precompiler (#include, macros, conditionals and the
// evaluating directives) behind a small table of source handles. Main thread only.
#include <cstdint>

enum : int {
    MAX_TOKEN = 1024,
    MAX_SOURCE_HANDLES = 64, // slot 0 is never used
    MAX_SOURCE_PATH = 64,
};

enum : int32_t {
    TOKEN_STRING = 1,
    TOKEN_LITERAL = 2,
    TOKEN_NUMBER = 3,
    TOKEN_NAME = 4,
    TOKEN_PUNCTUATION = 5,
    TOKEN_MARKED_STRING = 6,
};

enum : int32_t {
    NUMBER_DECIMAL = 0x0008,
    NUMBER_HEX = 0x0100,
    NUMBER_OCTAL = 0x0200,
    NUMBER_BINARY = 0x0400,
    NUMBER_FLOAT = 0x0800,
    NUMBER_INTEGER = 0x1000,
    NUMBER_LONG = 0x2000,
    NUMBER_UNSIGNED = 0x4000,
};

// Punctuation ids (a punctuation token's subkind), in table order.
enum : int32_t {
    P_RSHIFT_ASSIGN = 1,
    P_LSHIFT_ASSIGN,
    P_PARMS,
    P_PRECOMPMERGE,
    P_LOGIC_AND,
    P_LOGIC_OR,
    P_LOGIC_GEQ,
    P_LOGIC_LEQ,
    P_LOGIC_EQ,
    P_LOGIC_UNEQ,
    P_MUL_ASSIGN,
    P_DIV_ASSIGN,
    P_MOD_ASSIGN,
    P_ADD_ASSIGN,
    P_SUB_ASSIGN,
    P_INC,
    P_DEC,
    P_BIN_AND_ASSIGN,
    P_BIN_OR_ASSIGN,
    P_BIN_XOR_ASSIGN,
    P_RSHIFT,
    P_LSHIFT,
    P_POINTERREF,
    P_CPP1,
    P_CPP2,
    P_MUL,
    P_DIV,
    P_MOD,
    P_ADD,
    P_SUB,
    P_ASSIGN,
    P_BIN_AND,
    P_BIN_OR,
    P_BIN_XOR,
    P_BIN_NOT,
    P_LOGIC_NOT,
    P_LOGIC_GREATER,
    P_LOGIC_LESS,
    P_REF,
    P_COMMA,
    P_SEMICOLON,
    P_COLON,
    P_QUESTIONMARK,
    P_PARENTHESESOPEN,
    P_PARENTHESESCLOSE,
    P_BRACEOPEN,
    P_BRACECLOSE,
    P_SQBRACKETOPEN,
    P_SQBRACKETCLOSE,
    P_BACKSLASH,
    P_PRECOMP,
    P_DOLLAR,
};

// One token as the handle interface gives it.
struct SourceToken {
    int32_t type;
    int32_t subtype;
    int32_t intvalue;
    float floatvalue;
    char string[MAX_TOKEN];
};

// A handle 1..63, 0 when no slot is free or the file cannot be opened. defines: a null-terminated
// list of texts, each defined as if it stood behind "#define".
int Source_LoadFile(const char *filename, const char *const *defines);
// A handle over a text in memory under the given name (the fuzz targets and tests use it).
int Source_LoadMemory(const char *name, const char *text, int length, const char *const *defines);
int Source_Free(int handle);
int Source_ReadToken(int handle, SourceToken *token);
int Source_ReadTokenOnLine(int handle, SourceToken *token);
void Source_UnreadToken(int handle);
// The innermost script's name (cut to nameSize) and current line; 0 for a bad handle.
int Source_GetFileAndLine(int handle, char *name, int nameSize, int *line);
// Frees every open source (UI shutdown and the tests).
void Source_FreeAll();
// Menu files name their includes and texts: a name stays inside the search paths (no "..",
// no absolute path, no drive).
bool Source_IsSafePath(const char *path);
