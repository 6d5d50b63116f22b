#pragma once
// The opening message both servers expect, bit-packed: the message type as the stream's first
// 8 bits (its lowest bit is the type-check flag), an untagged bit 1, two tagged UInt32s and
// untagged bytes. The buffer is sized once, so no partial copy of the bytes (a key hash or a
// ticket) is left in memory that a growing buffer gave back.
#include <cstdint>

#include "Nimbrel/bdCore/bdBitBuffer.h"

bdReference<bdBitBuffer> bdBuildLoginMessage(uint8_t type, uint32_t first, uint32_t second, const uint8_t *tail,
                                             uint32_t tailSize);
