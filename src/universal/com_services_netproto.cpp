#include "universal/com_services_netproto.h"

#include "server/sv_services_netproto.h"

// Chosen once by Endian_Init; PC order (identity) until then.
static bool s_clientSwap;

void Endian_Init()
{
    s_clientSwap = Com_IsConsoleClientPlatform();
}

int16_t Endian_ClientShort(int16_t value)
{
    return s_clientSwap ? static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(value))) : value;
}

int32_t Endian_ClientLong(int32_t value)
{
    return s_clientSwap ? static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(value))) : value;
}

int64_t Endian_ClientInt64(int64_t value)
{
    return s_clientSwap ? static_cast<int64_t>(__builtin_bswap64(static_cast<uint64_t>(value))) : value;
}

int16_t Endian_LittleShort(int16_t value)
{
    return value;
}

int32_t Endian_LittleLong(int32_t value)
{
    return value;
}

void Blackbox_Print(int controller, const char *eventName, const char *format, ...)
{
    // The telemetry recorder is not started in this configuration: events are not recorded.
}
