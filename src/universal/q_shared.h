#pragma once
// Shared base types and the bounded string functions every subsystem uses.
#include <cstddef>
#include <cstdint>

#include "universal/assertive.h"

typedef float vec_t;
typedef vec_t vec2_t[2];
typedef vec_t vec3_t[3];
typedef vec_t vec4_t[4];

#define ARRAY_COUNT(a) (sizeof(a) / sizeof((a)[0]))

// Thread contexts (the thread layer records which OS thread owns each one).
enum threadContext_t : int32_t {
    THREAD_CONTEXT_MAIN = 0,
    THREAD_CONTEXT_BACKEND = 1,
    THREAD_CONTEXT_WORKER0 = 2,
    THREAD_CONTEXT_WORKER1 = 3,
    THREAD_CONTEXT_WORKER2 = 4,
    THREAD_CONTEXT_WORKER3 = 5,
    THREAD_CONTEXT_WORKER4 = 6,
    THREAD_CONTEXT_WORKER5 = 7,
    THREAD_CONTEXT_WORKER6 = 8,
    THREAD_CONTEXT_WORKER7 = 9,
    THREAD_CONTEXT_SERVER = 10,
    THREAD_CONTEXT_TITLE_SERVER = 11,
    THREAD_CONTEXT_DATABASE = 12,
    THREAD_CONTEXT_STREAM = 13,
    THREAD_CONTEXT_SOUND_MIX = 14,
    THREAD_CONTEXT_SOUND_DECODE = 15,
    THREAD_CONTEXT_WEBM_DECODE = 16,
    THREAD_CONTEXT_COUNT = 17,
};

// Thread-local value slots (the thread layer keeps them; these are their meanings).
enum : int {
    THREAD_VALUE_VA = 1,        // va_info_t of the thread's context
    THREAD_VALUE_COM_ERROR = 2, // 64-byte recovery record of the context
    THREAD_VALUE_TRACE = 3,     // 24-byte trace record of the context (the collision code's layout)
    THREAD_VALUE_CMD = 4,       // the command-argument record
    THREAD_VALUE_COUNT = 5,
};

// Entity numbers: 10 bits on the wire; ENTITYNUM_NONE is no entity and ends the entity list of a
// snapshot, ENTITYNUM_WORLD is the world (what a trace hits when it hits no entity).
enum : int {
    GENTITYNUM_INDEX_BITS = 10,
    MAX_GENTITIES = 1 << GENTITYNUM_INDEX_BITS,
    ENTITYNUM_NONE = MAX_GENTITIES - 1,
    ENTITYNUM_WORLD = ENTITYNUM_NONE - 1,
};

enum : int {
    VA_BUFFER_COUNT = 4,
    VA_BUFFER_SIZE = 1024,
};

// The ring of va buffers of one thread context.
struct va_info_t {
    char va_string[VA_BUFFER_COUNT][VA_BUFFER_SIZE];
    int32_t index;
};

// Copy, append, compare
void I_strlcpy(char *dest, const char *src, int destsize);
void I_strncat(char *dest, int size, const char *src);
int I_strncmp(const char *s0, const char *s1, int n);
int I_strnicmp(const char *s0, const char *s1, int n);
int I_strcmp(const char *s0, const char *s1);
int I_stricmp(const char *s0, const char *s1);
const char *I_stristr(const char *s0, const char *substr);
int Com_WildcardMatch(const char *wild, const char *s);

// Case and character classes
char *I_strlwr(char *s);
char *I_strupr(char *s);
bool I_islower(int c);
bool I_isupper(int c);
bool I_isdigit(int c);
bool I_isalnum(int c);
bool I_isnamechar(int c);
bool I_isidentchar(int c);

// Colour codes and printable text
int I_VisibleStrlen(const char *s);
bool I_IsEscapeSequence(const char *s);
int I_EscapeSequenceLength(const char *s);
char *I_StripEscapeCodes(char *s);
char *I_StripColorCodes(char *s);
int I_ColorIndexOfCode(char c);
char I_CleanChar(char c);

// Formatted printing and numbers
int I_snprintf(char *dest, int size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
int I_snprintfAppend(char *dest, int size, int *pos, const char *fmt, ...) __attribute__((format(printf, 4, 5)));
char *va(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
char *I_itoa(int value, char *dest, int size);
int64_t I_atoi64(const char *s);
uint32_t I_atoui(const char *s);

// Pointer lifetime
bool CanKeepStringPointer(const char *p);

// Thread set-up: fills the calling thread's value slots for its context.
void Com_InitThreadLocals(threadContext_t threadContext);
