#pragma once
// Field-by-field writing and reading of the peer transport's datagrams through the byte packer:
// values as they lie in memory (little-endian), endpoints in their 6-byte wire form. The first
// field that does not fit fails the whole codec; a null buffer only measures.
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdCore/bdBytePacker.h"

class bdPacketWriter {
public:
    bdPacketWriter(void *buffer, uint32_t size, uint32_t offset) : m_buffer(buffer), m_size(size), m_offset(offset) {}

    void bytes(const void *data, uint32_t n)
    {
        if (m_ok)
            m_ok = bdBytePacker::appendBuffer(m_buffer, m_size, m_offset, &m_offset, data, n);
    }
    template <class T> void value(T v) { bytes(&v, sizeof(v)); }
    // One byte below 128, else two with bit 7 of the first set.
    void encodedUInt16(uint16_t v)
    {
        if (m_ok)
            m_ok = bdBytePacker::appendEncodedUInt16(m_buffer, m_size, m_offset, &m_offset, v);
    }
    void addr(const bdAddr &address)
    {
        if (m_ok)
            m_ok = address.serialize(m_buffer, m_size, m_offset, &m_offset);
    }
    bool ok() const { return m_ok; }
    uint32_t offset() const { return m_offset; }

private:
    void *m_buffer;
    uint32_t m_size;
    uint32_t m_offset;
    bool m_ok = true;
};

class bdPacketReader {
public:
    bdPacketReader(const void *buffer, uint32_t size, uint32_t offset) : m_buffer(buffer), m_size(size), m_offset(offset)
    {
    }

    void bytes(void *data, uint32_t n)
    {
        if (m_ok)
            m_ok = m_buffer && bdBytePacker::removeBuffer(m_buffer, m_size, m_offset, &m_offset, data, n);
    }
    template <class T> void value(T &v) { bytes(&v, sizeof(v)); }
    void encodedUInt16(uint16_t &v)
    {
        if (m_ok)
            m_ok = m_buffer && bdBytePacker::removeEncodedUInt16(m_buffer, m_size, m_offset, &m_offset, &v);
    }
    void skip(uint32_t n)
    {
        if (m_ok)
            m_ok = bdBytePacker::skipBytes(m_buffer, m_size, m_offset, &m_offset, n);
    }
    void addr(bdAddr &address)
    {
        if (m_ok)
            m_ok = m_buffer && address.deserialize(m_buffer, m_size, m_offset, &m_offset);
    }
    bool ok() const { return m_ok; }
    uint32_t offset() const { return m_offset; }
    // Bytes between the read position and the end of the buffer.
    uint32_t remaining() const { return m_offset <= m_size ? m_size - m_offset : 0; }

private:
    const void *m_buffer;
    uint32_t m_size;
    uint32_t m_offset;
    bool m_ok = true;
};
