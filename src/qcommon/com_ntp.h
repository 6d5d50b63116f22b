#pragma once
// The SNTP time query: one request to a time server, the measured clock offset, and the
// corrected wall-clock time in milliseconds since 1900.
#include <cstdint>

enum : int {
    NTP_PACKET_SIZE = 48,
    NTP_DEFAULT_PORT = 123,
};

// In memory the timestamps are native 64-bit fixed-point values (seconds since 1900 in the high
// word); on the wire everything is big-endian.
struct NtpPacket {
    uint32_t header; // leap indicator, version, mode, stratum, poll, precision (first byte highest)
    uint32_t rootDelay;
    uint32_t rootDispersion;
    uint32_t referenceId;
    alignas(8) uint64_t referenceTime;
    alignas(8) uint64_t originateTime;
    alignas(8) uint64_t receiveTime;
    alignas(8) uint64_t transmitTime;
};
static_assert(sizeof(NtpPacket) == NTP_PACKET_SIZE);

// Registers "ntp_defaultServer" and "ntp_serverPort".
void NTP_RegisterDvars();
// The default time server of "ntpsync".
const char *NTP_GetDefaultServer();

// Queries the server (dotted IPv4 text) and stores the offset; false, with a warning, on failure.
bool NTP_Sync(const char *server);
// Milliseconds since 1900 by the local clock corrected with the last measured offset.
uint64_t NTP_GetTimeMs();
// The offset of the last successful query (fixed point, 2^32 per second).
int64_t NTP_GetOffset();
// Converts between the wire and memory forms; in and out may be the same packet.
void NTP_SwapPacket(const NtpPacket *in, NtpPacket *out);

// Reads one reply as received (wire form, `length` bytes) against the local time t4 at its
// arrival; false with the malformed-packet warning when it is not a whole packet. The entry
// point of the reply parser.
bool NTP_ReadResponse(const uint8_t *data, int length, uint64_t t4, int64_t *offset);
