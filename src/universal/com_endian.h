#pragma once
// Byte order of messages exchanged with clients of other platforms. The client converters are
// chosen once at start; this host is little-endian, so the little-endian converters are identities.
#include <cstdint>

// Chooses the client converters: byte swaps for a console client platform, identity for PC.
void Endian_Init();
int16_t Endian_ClientShort(int16_t value);
int32_t Endian_ClientLong(int32_t value);
int64_t Endian_ClientInt64(int64_t value);

int16_t Endian_LittleShort(int16_t value);
int32_t Endian_LittleLong(int32_t value);
float Endian_LittleFloat(float value);
void *Endian_LittlePointer(void *value);
