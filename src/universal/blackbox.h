#pragma once
// The telemetry recorder. Any subsystem records a named event with a format of key/value pairs
// (Blackbox_Print); the recorder turns each (name, format) pair into a typed definition once,
// writes events as a definition id, a time delta and packed values into a predictor-coded
// stream, and hands full streams to the online event log as category 88.
#include <atomic>
#include <cstdint>

enum : int {
    BLACKBOX_STREAM_SIZE = 64512,
    BLACKBOX_SEND_THRESHOLD = 61439,
    BLACKBOX_DEFINITION_MSG_SIZE = 4096,
    BLACKBOX_PREDICTOR_SIZE = 4096,
    BLACKBOX_MAX_DEFINITIONS = 256,
    BLACKBOX_MAX_DEFINITION_VALUES = 64,
    BLACKBOX_STRING_CACHE_SIZE = 1024,
    BLACKBOX_MAX_THROTTLED_TYPES = 128,
    BLACKBOX_MAX_HIGH_WATER = 128,
    BLACKBOX_ALERT_STACK_SIZE = 2048,
    BLACKBOX_EVENT_CATEGORY = 88,
    BLACKBOX_HEADER_SIZE = 24,
};

// Value type bytes of a definition: kind in bits 0-1, width code in bits 2-3 (1, 2, 4 or 8
// bytes), bit 4 a variable-length integer; 0x23 marks a key.
enum : uint8_t {
    BB_KIND_SIGNED = 0,
    BB_KIND_UNSIGNED = 1,
    BB_KIND_FLOAT = 2,
    BB_KIND_STRING = 3,
    BB_TYPE_VARIABLE = 0x10,
    BB_TYPE_KEY = 0x23,
    BB_DEFINITION_END = 0xFF,
};

// Controller -1 records for the controller of local client 0.
void Blackbox_Print(int controller, const char *eventName, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// Defines the event's record now, when the throttle lets the event through (which counts as
// one let through for its interval), and copies the
// definition into the stream; its definition id, or -1. valueTypes, when not null, gives the
// value types in place of the format's conversions (Blackbox_Print then writes by them).
int Blackbox_DefineEvent(const char *eventName, const char *format, const uint8_t *valueTypes = nullptr);
// Writes one event of a record that Blackbox_DefineEvent defined, whatever the throttles say
// now: the values follow the record's value types.
void Blackbox_PrintDefined(int definitionId, int controller, ...);
// Hands the stream over: unless forced only once it is nearly full; not while bandwidth is
// limited when respectBandwidth is set.
void Blackbox_Send(int controller, bool force, bool respectBandwidth);
// Records an "alerts" event with the captured assertion stack and sends at once.
void Blackbox_Alert(const char *file, int line, const char *type, const char *message);
void Blackbox_Notification(uint8_t daily, const char *recipient, const char *message, bool sendNow);

// The "bbprint" script function of the server instance.
void Blackbox_ScriptPrint();

// Peak statistics: an index per name (reused for an existing name text, -1 when the table is
// full); peaks only rise.
int Blackbox_RegisterHighWater(const char *name);
void Blackbox_UpdateHighWater(int index, uint32_t value);
// The peak of an index (0 for one not registered).
uint32_t Blackbox_GetHighWater(int index);
void Blackbox_ResetHighWater(const char *name);
void Blackbox_ResetAllHighWater();

// The console commands and dvars; before Blackbox_Init.
void Blackbox_RegisterCommands();
void Blackbox_Init();
bool Blackbox_IsInitialized();
// The session id of the recorder's streams and the MAC address it reports (always 0 here).
uint64_t Blackbox_GetSessionId();
uint64_t Blackbox_GetMacAddress();

// The recorder's switches: started (Blackbox_Init; the recorder has no shutdown), events
// recorded since the stream began, the events named by a throttle, and whether events no throttle
// names are recorded.
extern std::atomic<bool> g_blackboxInitialized;
extern std::atomic<bool> g_blackboxDirty;
extern int g_blackboxThrottledTypeCount;
extern bool g_blackboxThrottleDefaultRecords;
