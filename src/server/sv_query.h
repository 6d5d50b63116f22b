#pragma once
// Operational services of the dedicated server: the binary query protocol on a UDP socket of its
// own with the eight performance counters it reports, syslog output, automatic shutdown by a
// marker file or an uptime limit, telemetry records of pings and rates, reserved-slot
// passwords, the geographic group, the player-wait test and the master heartbeat.
#include <cstdint>

#include <netinet/in.h>

struct server_client_t;
struct msg_t;

enum : int {
    MAX_QUERY_CMDS = 6,
    MAX_QUERY_ACKS = 106,
    QUERY_REPLY_INFO = 100,
    QUERY_REPLY_FULLINFO = 101,
    QUERY_REPLY_ECHO = 103,
    QUERY_REPLY_PERF = 104,
    QUERY_REPLY_MEMBERS = 105,
    QUERY_CHALLENGE_LENGTH = 7,
    QUERY_HEADER_SIZE = 13,
    QUERY_MAX_REQUEST = 1263,
    PERF_MAX_COUNTERS = 8,
    PERF_COUNTER_RECORD_SIZE = 20,
    SYSLOG_BATCH_SIZE = 1400,
    SYSLOG_MAX_TEXT = 1263,
    SYSLOG_SEND_THRESHOLD = 1024,
    RESERVED_SLOT_PASSWORD_SIZE = 24,
    GEO_GROUP_FIRST = 500,
    GEO_GROUP_STEP = 200,
};

// Query protocol (main thread).
void SV_Query_Init();
void SV_Query_Shutdown();
// The requests waiting, a bounded number a call (the rest wait for the next call).
void SV_Query_Pump();
// One request as it came from the socket: the header checks, the sender's and the total reply
// limit (sv_reply_limit.h), then the handler of its type.
void SV_Query_HandlePacket(const sockaddr_in &from, const uint8_t *data, int length);
void SV_Query_SendTo(const void *payload, int length, int replyType, const sockaddr_in &to);
bool SV_Query_IsReady();

// Performance counters: fed from both threads, reset on the main thread.
struct perfCounter_t {
    uint32_t minimum; // 0xFFFFFFFF while no sample
    int32_t maximum;
    int32_t average;
    int32_t count;
    int32_t total; // -1: the counter ignores samples
};
void SV_PerfCounterAdd(int type, int value);
void SV_PerfReset();
void SV_Perf_Frame();
const perfCounter_t *SV_PerfCounters(bool previousPeriod);

// Syslog.
void SV_SyslogInit();
void SV_SyslogShutdown();
void SV_Syslog(int severity, const char *text);
void SV_SyslogSend(const char *text);
void SV_SyslogFlush();

// Automatic shutdown.
void SV_AutoShutdown_Init();
void SV_AutoShutdown_Frame();
void SV_AutoShutdown_Request();

// The operator command "logmessage severity message" (registered with the operator commands).
void SV_LogMessage_f();

// Telemetry records.
void SV_StatsBreadcrumb(server_client_t *cl);
void SV_LogClientPings();
void SV_AccumulateRateStats(int otherBytes);
void SV_PrintRateStats(bool boosting);
// Starts the rate statistics over (rate boosting switched on or off).
void SV_ResetRateStats();

// Reserved slots: the index of the claimed slot or -1.
int SV_ClaimReservedSlot(const char *password);
void SV_ReleaseReservedSlot(int slot);

// The geographic group from the publisher's "geogroups" text; -1 until set.
void SV_SetGeoLocationGroup(const char *geoText);
int SV_GetGeoLocationGroup();

// True unless more slots are active than are still expected back after a restored level (the
// menus' host-migration wait).
bool SV_IsWaitingForPlayers();
// The next master heartbeat is due at once.
void SV_ForceHeartbeat();
