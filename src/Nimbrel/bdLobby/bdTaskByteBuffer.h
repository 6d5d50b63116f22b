#pragma once
// The buffer remote tasks are written into. Its memory keeps 14 bytes in front of the payload
// and a few behind it, so that the lobby connection frames, pads and enciphers the task in
// place without copying it.
#include <cstdint>

#include "Nimbrel/bdCore/bdByteBuffer.h"

class bdTaskByteBuffer : public bdByteBuffer {
public:
    static constexpr uint32_t MAX_HEADER_SIZE = 14;

    // With capacity 0 nothing is attached: the buffer measures until allocateBuffer.
    bdTaskByteBuffer(uint32_t capacity, bool typeChecked);
    ~bdTaskByteBuffer() override;

    // Attaches the measured size (which may be 0) with the frame layout.
    bool allocateBuffer() override;

    uint32_t getHeaderSize() const { return m_headerSize; }
    // Sizes above the reserved room are refused.
    bool setHeaderSize(uint32_t headerSize);
    // The first byte of the header in use, directly before the payload; null without memory.
    uint8_t *getHeaderStart() const { return m_data ? m_data - m_headerSize : nullptr; }
    uint32_t getPaddingRoom() const { return m_paddingRoom; }
    uint32_t getAllocationSize() const { return m_allocationSize; }

private:
    bool allocateLayout(uint32_t capacity);

    uint8_t *m_allocation = nullptr;
    uint32_t m_allocationSize = 0;
    uint32_t m_headerSize = 0;
    uint32_t m_paddingRoom = 0;
};
