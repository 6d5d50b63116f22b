#pragma once
// The telemetry print as the network protocol uses it (and the byte order it includes).
#include <cstdint>

#include "universal/com_endian.h"

// Records one telemetry event; nothing while the recorder is not running.
void Blackbox_Print(int controller, const char *eventName, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
