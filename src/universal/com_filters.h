#pragma once
// Filters, a short string hash, the byte encoding, UTF-8 encoding, real time and small
// accessors that other modules reach through the base library.
#include <cstddef>
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "ui/ui_menu_def.h"
#include "client/cl_scrplace.h"

// Filters: the pattern needs to match a prefix of name. flag on compares exactly.
bool Com_MatchFilter(const char *filter, const char *name, int flag);
// The same with ':' and '\' turned into '/' in both texts; an empty filter matches everything.
bool Com_MatchPathFilter(const char *filter, const char *name, int flag);

int Com_HashKey(const char *string, int maxlen);

// Byte encoding that keeps delimiter characters out of text.
int YEncEncode(const uint8_t *in, int length, char *out, int outSize);
int YEncDecode(const char *in, uint8_t *out, int outSize);

// Writes the UTF-8 form of a code point; returns the position after it (out when it does not fit).
char *Com_UTF8Encode(uint32_t codePoint, char *out, int room);

enum : int {
    TYPED_VALUE_INT = 0,
    TYPED_VALUE_FLOAT = 1,
    TYPED_VALUE_STRING = 2,
};
union TypedValue {
    int32_t intValue;
    float floatValue;
    const char *stringValue;
};
const char *Com_TypedValueToText(int kind, TypedValue value);

void Com_FreeExpressionRecord(ExpressionStatement *record);

// Broken-down calendar time.
struct qtime_s {
    int tm_sec;
    int tm_min;
    int tm_hour;
    int tm_mday;
    int tm_mon;
    int tm_year;
    int tm_wday;
    int tm_yday;
    int tm_isdst;
};
int32_t Com_RealTime(qtime_s *qtime, bool local);

void Com_Memcpy(void *dest, const void *src, int count);
void Com_Memset(void *dest, int value, int count);

void Com_SetWorkerJobsStarted();
// The workers were stopped: work runs on the calling thread again.
void Com_ClearWorkerJobsStarted();
bool Com_WorkerJobsStarted();

bool isWeaponNone(Weapon weapon);

void PIXBeginNamedEvent(uint32_t colour, const char *name);
void PIXEndNamedEvent();
// On the render thread only: a GPU profiler marker with the text (at most 256 characters).
void Prof_SetMarker(uint32_t colour, const char *text);
// A profiler event name built from a format, formatted only where events are opened (the render
// thread); elsewhere "". The text lives until the thread's next call.
const char *PIXEventName(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A named profiler event open for the length of a scope; none for a null name.
class PixNamedEventScope {
public:
    explicit PixNamedEventScope(const char *name, uint32_t colour = 0) : m_open(name != nullptr)
    {
        if (m_open)
            PIXBeginNamedEvent(colour, name);
    }
    ~PixNamedEventScope()
    {
        if (m_open)
            PIXEndNamedEvent();
    }
    PixNamedEventScope(const PixNamedEventScope &) = delete;
    PixNamedEventScope &operator=(const PixNamedEventScope &) = delete;

private:
    bool m_open;
};

// A virtual length scaled to pixels by the placement's horizontal or vertical scale.
float Com_ScaledLengthHorizontal(const ScreenPlacement *placement, float length);
float Com_ScaledLengthVertical(const ScreenPlacement *placement, float length);
