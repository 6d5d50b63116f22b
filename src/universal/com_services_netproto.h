#pragma once
// Byte order of the client platform and the telemetry print, as the network protocol uses them.
#include <cstdint>

// Chooses the client converters once: byte swaps for a console client platform, identity for PC.
void Endian_Init();
int16_t Endian_ClientShort(int16_t value);
int32_t Endian_ClientLong(int32_t value);
int64_t Endian_ClientInt64(int64_t value);
int16_t Endian_LittleShort(int16_t value);
int32_t Endian_LittleLong(int32_t value);

// Records one telemetry event; nothing while the recorder is not running.
void Blackbox_Print(int controller, const char *eventName, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
