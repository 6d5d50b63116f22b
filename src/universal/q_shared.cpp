/*
 * Supplies bounded string copying, comparison, code stripping, formatting and number conversion,
 * and holds the per-thread records that some of them use. Com_InitThreadLocals points a thread's
 * value slots at its entries in the static arrays; va and CanKeepStringPointer then find their
 * ring through the slot, so that call comes before va on a thread. Several functions assert their
 * arguments and then test them again, so they still return early when an assert does not stop the
 * program. Case folding covers A to Z only and does not depend on the locale.
 */
#include "universal/q_shared.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qcommon/cmd.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_error.h"
#include "universal/info_string.h"
#include "universal/memtrack.h"
#include "win32/win_threads.h"

// The recovery point itself is a C++ exception; the record keeps the slot's storage and size.
struct ComErrorRecoveryRecord {
    alignas(4) uint8_t bytes[64];
};

// Per-thread rings of va buffers, recovery records and trace records, one per thread context.
static va_info_t s_vaInfo[THREAD_CONTEXT_COUNT];
static ComErrorRecoveryRecord s_comError[THREAD_CONTEXT_COUNT];
TraceThreadInfo g_traceThreadInfo[THREAD_CONTEXT_COUNT];

// The sizes follow from the layout: 4 buffers of 1024 bytes plus a 4-byte index make 4100, and 17
// contexts make 69700. In the same way 17 * 64 is 1088 and 17 * 24 is 408, so a new context or
// field has to be matched here.
static_assert(sizeof(va_info_t) == 4100);
static_assert(sizeof(s_vaInfo) == 69700);
static_assert(sizeof(ComErrorRecoveryRecord) == 64);
static_assert(sizeof(s_comError) == 1088);
static_assert(sizeof(g_traceThreadInfo) == 408);

// Takes an int so that callers can pass a byte as 0 to 255; values outside A to Z, bytes above 127
// among them, come back unchanged.
static int AsciiLower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Truncates to fit and always terminates a valid buffer: "hello" into 4 bytes gives "hel". A null
// src gives an empty string.
void I_strlcpy(char *dest, const char *src, int destsize)
{
    ASSERT(dest);
    ASSERT(src);
    ASSERT(destsize >= 1);
    if (!dest || destsize < 1)
        return;
    if (!src) {
        dest[0] = 0;
        return;
    }
    int i = 0;
    for (; i < destsize - 1 && src[i]; ++i)
        dest[i] = src[i];
    dest[i] = 0;
    // Writes the last byte even when the text is shorter, so destsize must not exceed the real
    // size of the buffer.
    dest[destsize - 1] = 0;
}

// The size is that of the whole buffer, not the room left. With size 8 and "abcde" already in
// dest, 3 bytes remain, so two more characters and the terminator fit.
void I_strncat(char *dest, int size, const char *src)
{
    // Catches a caller that passes sizeof of a pointer instead of an array; a real buffer of just
    // that size trips it too.
    ASSERT(size != sizeof( char * ));
    ASSERT(dest);
    if (!dest || size < 1)
        return;
    int len = 0;
    while (len < size && dest[len])
        ++len;
    // No terminator was found within size, so there is no end to append to.
    if (len >= size)
        Com_Error(ERR_FATAL, "\x15" "I_strncat: already overflowed");
    I_strlcpy(dest + len, src, size - len);
}

// Reached with at least one null pointer: two nulls are equal, and a null sorts before a string.
static int NullCompare(const char *s0, const char *s1)
{
    if (s0 == s1)
        return 0;
    return s0 ? 1 : -1;
}

// Compares bytes as signed, so those from 0x80 up sort before ASCII, whereas I_strnicmp compares
// them unsigned and sorts them after it. An n of zero or less compares nothing and gives 0.
int I_strncmp(const char *s0, const char *s1, int n)
{
    ASSERT(s0);
    ASSERT(s1);
    if (!s0 || !s1)
        return NullCompare(s0, s1);
    for (int i = 0; i < n; ++i) {
        const int c0 = static_cast<signed char>(s0[i]);
        const int c1 = static_cast<signed char>(s1[i]);
        if (c0 != c1)
            return c0 < c1 ? -1 : 1;
        if (!c0)
            return 0;
    }
    return 0;
}

int I_strnicmp(const char *s0, const char *s1, int n)
{
    ASSERT(s0);
    ASSERT(s1);
    if (!s0 || !s1)
        return NullCompare(s0, s1);
    for (int i = 0; i < n; ++i) {
        const int c0 = AsciiLower(static_cast<unsigned char>(s0[i]));
        const int c1 = AsciiLower(static_cast<unsigned char>(s1[i]));
        if (c0 != c1)
            return c0 < c1 ? -1 : 1;
        if (!c0)
            return 0;
    }
    return 0;
}

int I_strcmp(const char *s0, const char *s1)
{
    // The largest int serves as no limit; the terminator ends the loop.
    return I_strncmp(s0, s1, 0x7fffffff);
}

int I_stricmp(const char *s0, const char *s1)
{
    return I_strnicmp(s0, s1, 0x7fffffff);
}

// An empty substr matches at the first character of a non-empty s0, while an empty s0 gives null
// because the outer loop never runs.
const char *I_stristr(const char *s0, const char *substr)
{
    ASSERT(s0);
    ASSERT(substr);
    if (!s0 || !substr)
        return nullptr;
    for (const char *start = s0; *start; ++start) {
        int i = 0;
        while (substr[i] && AsciiLower(static_cast<unsigned char>(start[i])) ==
                                AsciiLower(static_cast<unsigned char>(substr[i])))
            ++i;
        if (!substr[i])
            return start;
    }
    return nullptr;
}

// Returns 0 for a match, like strcmp, and -1 or 1 otherwise. For "a*c" against "abc" the star
// first tries to swallow the b by recursion, then is dropped so that c meets c. Neither argument
// may be null.
int Com_WildcardMatch(const char *wild, const char *s)
{
    for (;;) {
        if (*wild == '*') {
            if (!wild[1])
                return 0;
            // Lets the star take one more character and tries the rest; if that fails, the star
            // stands for nothing and the loop goes on behind it.
            if (*s && Com_WildcardMatch(wild, s + 1) == 0)
                return 0;
            ++wild;
            continue;
        }
        const int c = static_cast<unsigned char>(*wild);
        const int d = static_cast<unsigned char>(*s);
        // A '?' needs a real character, so it does not match the end of s.
        if (!(c == d || (c == '?' && d) || AsciiLower(c) == AsciiLower(d)))
            return AsciiLower(c) < AsciiLower(d) ? -1 : 1;
        if (!c)
            return 0;
        ++wild;
        ++s;
    }
}

char *I_strlwr(char *s)
{
    for (char *p = s; *p; ++p)
        *p = static_cast<char>(AsciiLower(static_cast<unsigned char>(*p)));
    return s;
}

char *I_strupr(char *s)
{
    for (char *p = s; *p; ++p) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - ('a' - 'A'));
    }
    return s;
}

bool I_islower(int c)
{
    return c >= 'a' && c <= 'z';
}

bool I_isupper(int c)
{
    return c >= 'A' && c <= 'Z';
}

bool I_isdigit(int c)
{
    return c >= '0' && c <= '9';
}

bool I_isalnum(int c)
{
    return I_islower(c) || I_isupper(c) || I_isdigit(c);
}

bool I_isnamechar(int c)
{
    return I_isalnum(c) || c == '-' || c == '_';
}

bool I_isidentchar(int c)
{
    return I_isalnum(c) || c == '_';
}

static bool IsColorCode(const char *s)
{
    return s[0] == '^' && s[1] >= '0' && s[1] <= '9';
}

// Counts what is left after colour codes: "^1Hi" gives 2. A '^' without a digit after it counts as
// a character.
int I_VisibleStrlen(const char *s)
{
    int len = 0;
    while (*s) {
        if (IsColorCode(s)) {
            s += 2;
            continue;
        }
        ++len;
        ++s;
    }
    return len;
}

bool I_IsEscapeSequence(const char *s)
{
    if (!s)
        return false;
    return (s[0] == '^' && s[1] != 0) || (s[0] == '[' && s[1] == '{');
}

// Counts lead-in characters before a sequence as part of it: "[^1" is not a sequence itself, but
// its tail has length 2, so the result is 3. For "[a" the recursion finds none and gives 0.
int I_EscapeSequenceLength(const char *s)
{
    if (!s)
        return 0;
    if (I_IsEscapeSequence(s))
        return 2;
    if (s[0] == '^' || s[0] == '[') {
        const int inner = I_EscapeSequenceLength(s + 1);
        if (inner)
            return inner + 1;
    }
    return 0;
}

static bool IsPrintableByte(char c)
{
    const int b = static_cast<unsigned char>(c);
    return b >= 32 && b <= 126;
}

// Removing a code can join two characters into a new code, so passes repeat until one removes none.
static char *StripCodes(char *s, bool (*isCode)(const char *))
{
    bool removed;
    // With colour codes, "^^11a" becomes "^1a" in the first pass and "a" in the second; a third
    // pass finds nothing and ends the loop.
    do {
        removed = false;
        // Writing in place works because out never gets ahead of in.
        char *out = s;
        const char *in = s;
        while (*in) {
            if (isCode(in)) {
                in += 2;
                removed = true;
                continue;
            }
            // Bytes outside 32 to 126 are dropped here as well, even from text that holds no
            // codes.
            if (IsPrintableByte(*in))
                *out++ = *in;
            ++in;
        }
        *out = 0;
    } while (removed);
    return s;
}

char *I_StripEscapeCodes(char *s)
{
    return StripCodes(s, I_IsEscapeSequence);
}

char *I_StripColorCodes(char *s)
{
    return StripCodes(s, IsColorCode);
}

int I_ColorIndexOfCode(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return 7;
}

char I_CleanChar(char c)
{
    // The cast is needed where char is signed, since the byte would then be negative and never
    // equal 0x92.
    if (static_cast<unsigned char>(c) == 0x92)
        return '\'';
    return c;
}

// Returns -1 when the text did not fit, though dest then still holds the terminated part that did.
int I_snprintf(char *dest, int size, const char *fmt, ...)
{
    ASSERT(dest);
    ASSERT(size >= 1);
    if (!dest || size < 1)
        return -1;
    va_list ap;
    va_start(ap, fmt);
    const int written = std::vsnprintf(dest, size, fmt, ap);
    va_end(ap);
    dest[size - 1] = 0;
    if (written < 0 || written >= size)
        return -1;
    return written;
}

// Appends at *pos and moves it on. With size 8 and *pos 5 there are 3 bytes of room, so "abc" is
// cut to two characters, *pos becomes 7 and the result is -1.
int I_snprintfAppend(char *dest, int size, int *pos, const char *fmt, ...)
{
    ASSERT(dest);
    ASSERT(pos);
    if (!dest || !pos || size < 1)
        return -1;
    // A position on the last byte leaves no room for text, so once one append has been cut, later
    // ones fail here and the text stays as it was.
    if (*pos < 0 || *pos >= size - 1)
        return -1;
    const int room = size - *pos;
    va_list ap;
    va_start(ap, fmt);
    const int written = std::vsnprintf(dest + *pos, room, fmt, ap);
    va_end(ap);
    dest[size - 1] = 0;
    if (written < 0 || written >= room) {
        *pos = size - 1;
        return -1;
    }
    *pos += written;
    return written;
}

// Hands out the thread's four buffers in turn, so the fifth call overwrites the text of the first.
// A caller that needs the text for longer has to copy it.
char *va(const char *fmt, ...)
{
    va_info_t *info = static_cast<va_info_t *>(Sys_GetValue(THREAD_VALUE_VA));
    ASSERT_MSG(info, "va() called on a thread without thread locals");
    if (!info)
        info = &s_vaInfo[THREAD_CONTEXT_MAIN];

    const int index = info->index;
    info->index = (index + 1) % VA_BUFFER_COUNT;
    char *buf = info->va_string[index];

    va_list ap;
    va_start(ap, fmt);
    const int written = std::vsnprintf(buf, VA_BUFFER_SIZE, fmt, ap);
    va_end(ap);
    buf[VA_BUFFER_SIZE - 1] = 0;
    if (written < 0 || written >= VA_BUFFER_SIZE)
        Com_Error(ERR_DROP, "\x15" "Attempted to overrun string in call to va(): '%s'", buf);
    return buf;
}

// Produces the digits from the lowest up and then reverses them: -305 is first written as "503-".
char *I_itoa(int value, char *dest, int size)
{
    ASSERT(dest);
    if (!dest || size < 1)
        return dest;
    ASSERT(size >= 12);
    // The longest value, -2147483648, takes 11 characters and the terminator. A smaller buffer
    // gets "0" whatever the value is.
    if (size < 12) {
        I_strlcpy(dest, "0", size);
        return dest;
    }
    // Negating as unsigned avoids the signed overflow that the smallest int would cause.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    int len = 0;
    do {
        dest[len++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        dest[len++] = '-';
    dest[len] = 0;
    for (int i = 0, j = len - 1; i < j; ++i, --j) {
        const char t = dest[i];
        dest[i] = dest[j];
        dest[j] = t;
    }
    return dest;
}

int64_t I_atoi64(const char *s)
{
    if (!s)
        return 0;
    return std::strtoll(s, nullptr, 10);
}

// Accepts digits alone: "12a", "-1" and " 5" all give 0. A number too large for 32 bits gives
// 0xFFFFFFFF.
uint32_t I_atoui(const char *s)
{
    if (!s || !*s)
        return 0;
    uint64_t value = 0;
    bool overflow = false;
    for (const char *p = s; *p; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        // After an overflow the sum stops but the scan goes on, because a later non-digit must
        // still turn the result into 0.
        if (!overflow) {
            value = value * 10 + static_cast<uint64_t>(*p - '0');
            if (value > 0xFFFFFFFFull)
                overflow = true;
        }
    }
    return overflow ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

// Tests for two kinds of short-lived memory: the 8 KB of stack from this frame upward, where the
// callers' locals lie, and this thread's va ring. A true result means that neither test matched,
// not that the text is permanent.
bool CanKeepStringPointer(const char *p)
{
    const uintptr_t addr = reinterpret_cast<uintptr_t>(p);
    const uintptr_t frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (addr >= frame && addr < frame + 8192)
        return false;
    if (const va_info_t *info = static_cast<const va_info_t *>(Sys_GetValue(THREAD_VALUE_VA))) {
        const uintptr_t ring = reinterpret_cast<uintptr_t>(info->va_string);
        if (addr >= ring && addr < ring + sizeof(info->va_string))
            return false;
    }
    return true;
}

void Com_InitThreadLocals(threadContext_t threadContext)
{
    ASSERT(static_cast<unsigned>(threadContext) < static_cast<unsigned>(THREAD_CONTEXT_COUNT));
    // The unsigned cast turns a negative context into a huge value, so one comparison rejects both
    // ends of the range.
    if (static_cast<unsigned>(threadContext) >= static_cast<unsigned>(THREAD_CONTEXT_COUNT))
        return;
    Sys_SetValue(THREAD_VALUE_VA, &s_vaInfo[threadContext]);
    Sys_SetValue(THREAD_VALUE_COM_ERROR, &s_comError[threadContext]);
    Sys_SetValue(THREAD_VALUE_TRACE, &g_traceThreadInfo[threadContext]);
    // The render thread has an argument block of its own; every other thread shares block 0.
    Sys_SetValue(THREAD_VALUE_CMD, &g_cmd_args[threadContext == THREAD_CONTEXT_BACKEND ? 1 : 0]);
}

void TRACK_q_shared()
{
    track_static_alloc(s_vaInfo, sizeof(s_vaInfo), "va_info", TRACK_MISC);
    track_static_alloc(s_comError, sizeof(s_comError), "g_com_error", TRACK_MISC);
    track_static_alloc(g_traceThreadInfo, sizeof(g_traceThreadInfo), "g_traceThreadInfo", TRACK_MISC);
    Info_RegisterStaticBuffers();
}

