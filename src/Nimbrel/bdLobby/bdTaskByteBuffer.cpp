#include "Nimbrel/bdLobby/bdTaskByteBuffer.h"

#include <cstring>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

bdTaskByteBuffer::bdTaskByteBuffer(uint32_t capacity, bool typeChecked) : bdByteBuffer(0, typeChecked)
{
    if (capacity > 0)
        allocateLayout(capacity);
}

bdTaskByteBuffer::~bdTaskByteBuffer()
{
    // Requests and replies carry tickets and credentials: clear them before the memory goes.
    if (m_allocation) {
        explicit_bzero(m_allocation, m_allocationSize);
        bdMemory::deallocate(m_allocation);
    }
}

// Block: 14 header bytes, the payload, then padding room up to the next multiple of 8 of
// capacity + 11 (the largest enciphered block the payload can need).
bool bdTaskByteBuffer::allocateLayout(uint32_t capacity)
{
    if (capacity > UINT32_MAX - MAX_HEADER_SIZE - 11)
        return false;
    const uint32_t block = (capacity + 11) & ~7u;
    m_allocation = static_cast<uint8_t *>(bdMemory::allocate(block + MAX_HEADER_SIZE));
    if (!m_allocation)
        return false;
    m_allocationSize = block + MAX_HEADER_SIZE;
    m_headerSize = MAX_HEADER_SIZE;
    m_paddingRoom = block - capacity;
    m_size = capacity;
    m_data = m_allocation + MAX_HEADER_SIZE;
    m_readPtr = m_data;
    m_writePtr = m_data;
    return true;
}

bool bdTaskByteBuffer::allocateBuffer()
{
    if (m_data) {
        bdLogWarn("core/taskbytebuffer", "Buffer already allocated.");
        return false;
    }
    return allocateLayout(m_size);
}

bool bdTaskByteBuffer::setHeaderSize(uint32_t headerSize)
{
    if (!m_data || headerSize > MAX_HEADER_SIZE)
        return false;
    m_headerSize = headerSize;
    return true;
}
