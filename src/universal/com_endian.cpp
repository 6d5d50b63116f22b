/*
 * Converts integers to and from a client's byte order through one flag that Endian_Init sets and
 * the client converters read; a swap undoes itself, so the same call serves both directions.
 */
#include "universal/com_endian.h"

#include "win32/win_identity.h"

// Read-only once Endian_Init has run; PC order (identity) until then.
static bool s_clientSwap;

void Endian_Init()
{
    s_clientSwap = Com_IsConsoleClientPlatform();
}

int16_t Endian_ClientShort(int16_t value)
{
    // With the flag set, 0x1234 becomes 0x3412.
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

float Endian_LittleFloat(float value)
{
    return value;
}

void *Endian_LittlePointer(void *value)
{
    return value;
}
