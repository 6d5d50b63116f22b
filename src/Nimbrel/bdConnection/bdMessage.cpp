#include "Nimbrel/bdConnection/bdMessage.h"

bdMessage::bdMessage(uint8_t type, const void *bitData, uint32_t bitDataSize, bool typeChecked, const void *byteData,
                     uint32_t byteDataSize)
    : m_type(type), m_typeChecked(typeChecked)
{
    if (bitData && bitDataSize > 0)
        m_bitBuffer = bdReference<bdBitBuffer>(new bdBitBuffer(bitData, bitDataSize * 8, typeChecked));
    if (byteData && byteDataSize > 0) {
        m_byteBuffer = bdReference<bdByteBuffer>(new bdByteBuffer(byteDataSize, false));
        if (m_byteBuffer.notNull() && !m_byteBuffer->write(byteData, byteDataSize))
            m_byteBuffer.release();
    }
}

bdReference<bdBitBuffer> bdMessage::getBitBuffer()
{
    if (m_bitBuffer.isNull())
        m_bitBuffer = bdReference<bdBitBuffer>(new bdBitBuffer(0, m_typeChecked));
    return m_bitBuffer;
}

uint32_t bdMessage::getBitPayloadSize() const
{
    return m_bitBuffer.notNull() && m_bitBuffer->getNumBitsWritten() > 1 ? m_bitBuffer->getDataSize() : 0;
}

uint32_t bdMessage::getBytePayloadSize() const
{
    return m_byteBuffer.notNull() ? m_byteBuffer->getDataSize() : 0;
}
