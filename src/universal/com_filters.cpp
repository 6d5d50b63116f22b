/*
 * Holds independent helpers: wildcard matching, a string hash, a byte-to-text encoding, UTF-8
 * output, value printing, clock and memory wrappers, and profiler events. Com_MatchPathFilter
 * normalises both texts and hands them to Com_MatchFilter. YEncEncode and YEncDecode must agree on
 * the offsets 42 and 106. The profiler calls do nothing off the render thread, and the worker flag
 * is an atomic shared between threads.
 */
#include "universal/com_filters.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/d3d9/d3d9_perf.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_threads.h"

static int UpperCase(int c)
{
    // Only ASCII letters change; bytes from 128 up compare as they are.
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

static bool CharsMatch(int a, int b, int flag)
{
    return flag ? a == b : UpperCase(a) == UpperCase(b);
}

// Finds needle in haystack, exactly or ignoring case.
static const char *FindText(const char *haystack, const char *needle, bool ignoreCase)
{
    if (!ignoreCase)
        return std::strstr(haystack, needle);
    return I_stristr(haystack, needle);
}

// Walks filter and name side by side without backtracking: the text after a '*' is taken at its
// first occurrence and matching goes on from there. Success means the filter is used up, whatever
// is left of name.
bool Com_MatchFilter(const char *filter, const char *name, int flag)
{
    const unsigned char *f = reinterpret_cast<const unsigned char *>(filter);
    const char *p = name;
    while (*f) {
        if (*f == '*') {
            ++f;
            char word[1024];
            int len = 0;
            // A run longer than 1023 characters is cut here; the rest goes through the outer loop
            // and must follow directly after the text found.
            while (*f && *f != '*' && *f != '?' && len < static_cast<int>(sizeof(word)) - 1)
                word[len++] = static_cast<char>(*f++);
            word[len] = 0;
            // An empty run, as in "**" or a final '*', asks for nothing and leaves p where it is.
            if (len) {
                // The searched text is compared ignoring case only when flag is set.
                const char *found = FindText(p, word, flag != 0);
                if (!found)
                    return false;
                p = found + len;
            }
        } else if (*f == '?') {
            if (!*p)
                return false;
            ++f;
            ++p;
        } else if (*f == '[') {
            if (f[1] == '[')
                ++f;
            ++f;
            const int c = static_cast<unsigned char>(*p);
            bool found = false;
            while (*f && !found) {
                if (*f == ']' && f[1] != ']')
                    break;
                // A range such as "[a-f]" includes both ends. With flag 0 all three values are
                // raised to upper case, so 'd' is tested as 68 between 65 and 70. At the end of
                // name c is 0 and nothing in the set can match.
                if (f[1] == '-' && f[2] && f[2] != ']') {
                    if (c) {
                        const int lo = flag ? f[0] : UpperCase(f[0]);
                        const int hi = flag ? f[2] : UpperCase(f[2]);
                        const int v = flag ? c : UpperCase(c);
                        found = v >= lo && v <= hi;
                    }
                    f += 3;
                } else {
                    // Inside a set "]]" stands for one ']' member, so it takes two filter
                    // characters; a single ']' closes the set.
                    const int member = (*f == ']') ? ']' : *f;
                    if (c && CharsMatch(member, c, flag))
                        found = true;
                    f += (*f == ']') ? 2 : 1;
                }
            }
            if (!found)
                return false;
            // After a hit the unread members are skipped by the same "]]" rule. A set that is
            // never closed fails the match.
            while (*f) {
                if (*f == ']' && f[1] != ']')
                    break;
                f += (*f == ']') ? 2 : 1;
            }
            if (!*f)
                return false;
            ++f;
            ++p;
        } else {
            if (!*p || !CharsMatch(*f, static_cast<unsigned char>(*p), flag))
                return false;
            ++f;
            ++p;
        }
    }
    return true;
}

static void Com_CopyPathForFilter(char *out, const char *in)
{
    int i = 0;
    for (; in[i] && i < 63; ++i)
        out[i] = (in[i] == ':' || in[i] == '\\') ? '/' : in[i];
    out[i] = 0;
}

bool Com_MatchPathFilter(const char *filter, const char *name, int flag)
{
    if (!filter[0])
        return true;
    // Both copies stop at 63 characters, so only that much of each text takes part in the match.
    char filterCopy[64];
    char nameCopy[64];
    Com_CopyPathForFilter(filterCopy, filter);
    Com_CopyPathForFilter(nameCopy, name);
    return Com_MatchFilter(filterCopy, nameCopy, flag);
}

// Each character is weighted by its position, so "ab" and "ba" differ. For "ab" the sum is 119 *
// 97 + 120 * 98 = 23303, and folding in 23303 >> 10 = 22 gives 23313. Bytes above 127 count as
// negative, so the result can be negative too.
int Com_HashKey(const char *string, int maxlen)
{
    if (!string)
        return 0;
    int hash = 0;
    for (int i = 0; i < maxlen && string[i]; ++i)
        hash += (i + 119) * static_cast<signed char>(string[i]);
    return hash ^ (hash >> 10) ^ (hash >> 20);
}

// Codes that may not appear as they are in the encoded text: 0 would end it and '=' introduces an
// escape.
static bool YEncIsCritical(uint8_t c)
{
    switch (c) {
    case 0x00:
    case 0x0A:
    case 0x0D:
    case 0x22:
    case 0x25:
    case 0x3B:
    case 0x3D:
    case 0x5C:
    case 0x7F:
    case 0x92:
        return true;
    default:
        return false;
    }
}

// Shifts each byte by 42, or writes '=' and shifts by 106 when the first result is a critical
// code. Input 214 becomes 256, which wraps to 0, so it is written as '=' and 320 - 256 = 64, the
// character '@'. Returns the text length without the terminator.
int YEncEncode(const uint8_t *in, int length, char *out, int outSize)
{
    int pos = 0;
    for (int i = 0; i < length; ++i) {
        uint8_t c = static_cast<uint8_t>(in[i] + 42);
        const bool escaped = YEncIsCritical(c);
        if (escaped)
            c = static_cast<uint8_t>(in[i] + 106);
        ASSERT(!YEncIsCritical( c ));
        // The >= keeps one place for the terminator. On overflow the text is emptied, so a caller
        // never sees a partial encoding.
        if (pos + (escaped ? 2 : 1) >= outSize) {
            if (outSize > 0)
                out[0] = 0;
            return 0;
        }
        if (escaped)
            out[pos++] = '=';
        out[pos++] = static_cast<char>(c);
    }
    // Only true when length gave no bytes and outSize is 0 or less; it keeps the terminator from
    // being written without room.
    if (pos >= outSize) {
        if (outSize > 0)
            out[0] = 0;
        return 0;
    }
    out[pos] = 0;
    return pos;
}

// Reverses YEncEncode: "=@" gives 64 - 106 = -42, which wraps back to 214. The output is not
// terminated, so the returned count is its only length. Too small a buffer returns 0 with the
// bytes decoded so far left in out, and a '=' at the very end is dropped.
int YEncDecode(const char *in, uint8_t *out, int outSize)
{
    int pos = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(in); *p; ++p) {
        int offset = 42;
        if (*p == '=') {
            ++p;
            if (!*p)
                break;
            offset = 106;
        }
        if (pos >= outSize)
            return 0;
        out[pos++] = static_cast<uint8_t>(*p - offset);
    }
    return pos;
}

char *Com_UTF8Encode(uint32_t codePoint, char *out, int room)
{
    if (codePoint <= 0x7F) {
        if (room < 1)
            return out;
        *out++ = static_cast<char>(codePoint);
        return out;
    }
    // Continuation bytes carry six bits each; the lead byte keeps what is left.
    int continuation = 1;
    // The limit grows by five bits a step, 0x7FF, 0xFFFF, 0x1FFFFF, because each added byte brings
    // six bits and costs the lead byte one.
    uint32_t leadLimit = 0x7FF;
    while (codePoint > leadLimit && continuation < 5) {
        ++continuation;
        leadLimit = (leadLimit << 5) | 0x1F;
    }
    if (room < continuation + 1)
        return out;
    // The marker has one set bit for each byte of the sequence. For 0x20AC continuation is 2, the
    // marker is 0xE0 and the bytes come out as E2 82 AC. No terminator is added.
    const uint8_t leadMarker = static_cast<uint8_t>(0xFF00u >> (continuation + 1));
    for (int i = continuation; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (codePoint & 0x3F));
        codePoint >>= 6;
    }
    out[0] = static_cast<char>(leadMarker | codePoint);
    return out + continuation + 1;
}

// kind chooses which union member is read, so it must name the one that was stored. An unknown
// kind gives empty text.
const char *Com_TypedValueToText(int kind, TypedValue value)
{
    switch (kind) {
    case TYPED_VALUE_INT:
        return va("%i", value.intValue);
    case TYPED_VALUE_FLOAT:
        return va("%f", value.floatValue);
    case TYPED_VALUE_STRING:
        return va("%s", value.stringValue);
    default:
        return "";
    }
}

// Frees the entries array and the file name but not the record itself. The cleared pointers make a
// second call harmless.
void Com_FreeExpressionRecord(ExpressionStatement *record)
{
    if (!record)
        return;
    if (record->entries)
        Z_Free(record->entries, TRACK_UI);
    if (record->filename)
        Z_Free(record->filename, TRACK_UI);
    record->entries = nullptr;
    record->numEntries = 0;
    record->filename = nullptr;
}

// qtime may be null when only the seconds are wanted. As in the C library, tm_mon counts from 0
// and tm_year from 1900.
int32_t Com_RealTime(qtime_s *qtime, bool local)
{
    const time_t t = std::time(nullptr);
    if (qtime) {
        tm fields;
        if (local)
            localtime_r(&t, &fields);
        else
            gmtime_r(&t, &fields);
        qtime->tm_sec = fields.tm_sec;
        qtime->tm_min = fields.tm_min;
        qtime->tm_hour = fields.tm_hour;
        qtime->tm_mday = fields.tm_mday;
        qtime->tm_mon = fields.tm_mon;
        qtime->tm_year = fields.tm_year;
        qtime->tm_wday = fields.tm_wday;
        qtime->tm_yday = fields.tm_yday;
        qtime->tm_isdst = fields.tm_isdst;
    }
    return static_cast<int32_t>(t);
}

// count must not be negative, since the cast would turn it into a huge size, and the two regions
// must not overlap.
void Com_Memcpy(void *dest, const void *src, int count)
{
    std::memcpy(dest, src, static_cast<size_t>(count));
}

void Com_Memset(void *dest, int value, int count)
{
    std::memset(dest, value, static_cast<size_t>(count));
}

// The default sequentially consistent store and load let a thread that reads true also see what
// was written before the flag was set.
static std::atomic<bool> s_workerJobsStarted{false};

void Com_SetWorkerJobsStarted()
{
    s_workerJobsStarted.store(true);
}

void Com_ClearWorkerJobsStarted()
{
    s_workerJobsStarted.store(false);
}

bool Com_WorkerJobsStarted()
{
    return s_workerJobsStarted.load();
}

// Only the low byte decides: 0x0300 counts as none, 0x0301 does not.
bool isWeaponNone(Weapon weapon)
{
    return (weapon.weaponData & 0xFF) == 0;
}

// The ANSI code page of the original platform maps these bytes one to one.
template <size_t N> static void PIXWidenName(const char *name, char16_t (&wideName)[N])
{
    size_t i = 0;
    // A null name gives empty text and a long one is cut to N - 1 characters. The unsigned cast
    // keeps byte 0xE9 at 0x00E9 instead of sign-extending it.
    for (; name && name[i] && i < N - 1; ++i)
        wideName[i] = static_cast<unsigned char>(name[i]);
    wideName[i] = 0;
}

// Makes the same thread test as PIXEndNamedEvent, so a begin and end on one thread are both sent
// or both skipped.
void PIXBeginNamedEvent(uint32_t colour, const char *name)
{
    if (!Sys_IsRenderThread())
        return;
    char16_t wideName[256];
    PIXWidenName(name, wideName);
    D3DPERF_BeginEvent(colour, wideName);
}

const char *PIXEventName(const char *format, ...)
{
    if (!Sys_IsRenderThread())
        return "";
    // One buffer per thread: a second call overwrites the first result, so two results cannot be
    // used together. Text is cut at 255 characters.
    static thread_local char name[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, sizeof(name), format, args);
    va_end(args);
    return name;
}

void PIXEndNamedEvent()
{
    if (Sys_IsRenderThread())
        D3DPERF_EndEvent();
}

void Prof_SetMarker(uint32_t colour, const char *text)
{
    if (!Sys_IsRenderThread())
        return;
    char16_t wideText[257];
    PIXWidenName(text, wideText);
    D3DPERF_SetMarker(colour, wideText);
}

// With both global factors at 1 and a horizontal scale of 1.5, a length of 10 becomes 15.
float Com_ScaledLengthHorizontal(const ScreenPlacement *placement, float length)
{
    return ScrPlace_GetScaleFactor() * s_scrPlaceHudScale * length * placement->virtualToRealScale[0];
}

float Com_ScaledLengthVertical(const ScreenPlacement *placement, float length)
{
    return ScrPlace_GetScaleFactor() * s_scrPlaceHudScale * length * placement->virtualToRealScale[1];
}
