#pragma once
// Online-service text of a platform address.
#include <cstdint>

// Text form of a 37-byte platform address into a 256-byte buffer; empty when unreadable.
void Live_XNADDRToString(const uint8_t *xnaddr, int xnaddrSize, char *buffer, int bufferSize);
