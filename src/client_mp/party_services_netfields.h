#pragma once
// The lobby's part of the net-field checksum.
#include <cstdint>

// Continues crc over the lobby's member-field table: per entry its name, then its two 32-bit
// values in the client platform's byte order.
uint32_t Party_ContinueNetFieldChecksum(uint32_t crc);
