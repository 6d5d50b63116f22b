#include "Nimbrel/bdCore/bdByteBuffer.h"

#include <bit>
#include <cstring>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "core/bytebuffer";
static constexpr uint32_t FLOAT32_NAN_BITS = 0x4F000000;

static const char *const DATA_TYPE_NAMES[] = {
    "NoType",
    "Bool",
    "Char8",
    "UChar8",
    "WChar16",
    "Int16",
    "UInt16",
    "Int32",
    "UInt32",
    "Int64",
    "UInt64",
    "RangedInt32",
    "RangeUInt32",
    "Float32",
    "Float64",
    "RangeFloat32",
    "String",
    "String",
    "MultiByteString",
    "Blob",
    "NaN",
    "FullType",
    "Unknown Type",
};
static_assert(sizeof(DATA_TYPE_NAMES) / sizeof(DATA_TYPE_NAMES[0]) == BD_DT_MAX + 1);

const char *bdDataTypeName(int code)
{
    if (code < 0)
        code = BD_DT_NOTYPE;
    if (code > BD_DT_MAX)
        code = BD_DT_MAX;
    return DATA_TYPE_NAMES[code];
}

bdByteBuffer::bdByteBuffer(uint32_t size, bool typeChecked)
    : m_size(size), m_typeChecked(typeChecked), m_typeCheckedCopy(typeChecked)
{
    if (size > 0)
        attachMemory(size);
}

bdByteBuffer::bdByteBuffer(const void *bytes, uint32_t size, bool typeChecked)
    : m_size(size), m_typeChecked(typeChecked), m_typeCheckedCopy(typeChecked)
{
    if (size > 0 && attachMemory(size) && bytes)
        std::memcpy(m_data, bytes, size);
}

bdByteBuffer::~bdByteBuffer()
{
    if (m_allocatedData)
        bdMemory::deallocate(m_data);
}

bool bdByteBuffer::attachMemory(uint32_t size)
{
    m_data = static_cast<uint8_t *>(bdMemory::allocate(size));
    if (!m_data)
        return false;
    m_size = size;
    m_allocatedData = true;
    m_readPtr = m_data;
    m_writePtr = m_data;
    return true;
}

bool bdByteBuffer::allocateBuffer()
{
    if (m_data) {
        bdLogWarn(LOG_CHANNEL, "Buffer already allocated.");
        return false;
    }
    return attachMemory(m_size);
}

uint32_t bdByteBuffer::getReadBytesLeft() const
{
    return m_data ? m_size - static_cast<uint32_t>(m_readPtr - m_data) : 0;
}

bool bdByteBuffer::write(const void *src, uint32_t n)
{
    if (!m_data) {
        if (n > UINT32_MAX - m_size)
            return false;
        m_size += n;
        return true;
    }
    if (n > m_size - getDataSize())
        return false;
    if (n == 0)
        return true;
    std::memcpy(m_writePtr, src, n);
    m_writePtr += n;
    return true;
}

bool bdByteBuffer::read(void *dst, uint32_t n)
{
    if (n > getReadBytesLeft()) {
        bdLogWarn(LOG_CHANNEL, "Could not read data from buffer. Insufficient data available.\n");
        return false;
    }
    if (dst && n > 0)
        std::memcpy(dst, m_readPtr, n);
    m_readPtr += n;
    return true;
}

bool bdByteBuffer::writeDataType(uint8_t code)
{
    return !m_typeChecked || write(&code, sizeof(code));
}

bool bdByteBuffer::readDataType(uint8_t expected)
{
    if (!m_typeChecked)
        return true;
    uint8_t code;
    if (!read(&code, sizeof(code)))
        return false;
    if (code != expected) {
        bdLogWarn(LOG_CHANNEL, "Expected: %s , read: %s ", bdDataTypeName(expected), bdDataTypeName(code));
        return false;
    }
    return true;
}

template <class T> bool bdByteBuffer::writeValue(uint8_t code, const T &value)
{
    return writeDataType(code) && write(&value, sizeof(value));
}

template <class T> bool bdByteBuffer::readValue(uint8_t code, T &value)
{
    T read_;
    if (!readDataType(code) || !read(&read_, sizeof(read_)))
        return false;
    value = read_;
    return true;
}

bool bdByteBuffer::writeBool(bool value)
{
    return writeValue<uint8_t>(BD_DT_BOOL, value ? 1 : 0);
}

bool bdByteBuffer::writeUInt8(uint8_t value)
{
    return writeValue(BD_DT_UCHAR8, value);
}

bool bdByteBuffer::writeUInt16(uint16_t value)
{
    return writeValue(BD_DT_UINT16, value);
}

bool bdByteBuffer::writeInt32(int32_t value)
{
    return value == INT32_MAX ? writeNAN() : writeValue(BD_DT_INT32, value);
}

bool bdByteBuffer::writeUInt32(uint32_t value)
{
    return value == UINT32_MAX ? writeNAN() : writeValue(BD_DT_UINT32, value);
}

bool bdByteBuffer::writeInt64(int64_t value)
{
    return value == INT64_MAX ? writeNAN() : writeValue(BD_DT_INT64, value);
}

bool bdByteBuffer::writeUInt64(uint64_t value)
{
    return value == UINT64_MAX ? writeNAN() : writeValue(BD_DT_UINT64, value);
}

bool bdByteBuffer::writeFloat32(float value)
{
    return std::bit_cast<uint32_t>(value) == FLOAT32_NAN_BITS ? writeNAN() : writeValue(BD_DT_FLOAT32, value);
}

bool bdByteBuffer::writeNoType()
{
    if (!m_typeChecked) {
        bdLogError(LOG_CHANNEL, "No type cannot be written to not type checked byte buffers");
        return false;
    }
    return writeDataType(BD_DT_NOTYPE);
}

bool bdByteBuffer::writeNAN()
{
    if (!m_typeChecked) {
        bdLogError(LOG_CHANNEL, "NaN types cannot be used on not type checked byte buffers");
        return false;
    }
    return writeDataType(BD_DT_NAN);
}

bool bdByteBuffer::readBool(bool &value)
{
    uint8_t byte;
    if (!readValue(BD_DT_BOOL, byte))
        return false;
    value = byte != 0;
    return true;
}

bool bdByteBuffer::readUInt8(uint8_t &value)
{
    return readValue(BD_DT_UCHAR8, value);
}

bool bdByteBuffer::readUInt16(uint16_t &value)
{
    return readValue(BD_DT_UINT16, value);
}

bool bdByteBuffer::readInt32(int32_t &value)
{
    return readValue(BD_DT_INT32, value);
}

bool bdByteBuffer::readUInt32(uint32_t &value)
{
    return readValue(BD_DT_UINT32, value);
}

bool bdByteBuffer::readInt64(int64_t &value)
{
    return readValue(BD_DT_INT64, value);
}

bool bdByteBuffer::readUInt64(uint64_t &value)
{
    return readValue(BD_DT_UINT64, value);
}

bool bdByteBuffer::readFloat32(float &value)
{
    return readValue(BD_DT_FLOAT32, value);
}

bool bdByteBuffer::writeString(const char *s, uint32_t maxLen)
{
    if (!s)
        return writeNAN();
    if (!writeDataType(BD_DT_STRING))
        return false;
    const uint32_t length = static_cast<uint32_t>(strnlen(s, maxLen));
    if (length < maxLen)
        return write(s, length + 1);
    bdLogWarn(LOG_CHANNEL, "String was not null terminated. Data will be truncated.");
    // A maxLen of 0 leaves room for the terminator only.
    const uint32_t kept = maxLen > 0 ? maxLen - 1 : 0;
    const char terminator = 0;
    return write(s, kept) && write(&terminator, 1);
}

bool bdByteBuffer::readString(char *dst, uint32_t maxLen)
{
    if (!readDataType(BD_DT_STRING))
        return false;
    bool terminated = false;
    for (uint32_t i = 0; !terminated; ++i) {
        char c;
        if (!read(&c, 1))
            break;
        if (i < maxLen)
            dst[i] = c;
        terminated = c == 0;
    }
    if (maxLen > 0)
        dst[maxLen - 1] = 0;
    return terminated;
}

bool bdByteBuffer::writeBlob(const void *p, uint32_t n)
{
    return writeDataType(BD_DT_BLOB) && writeUInt32(n) && write(p, n);
}

bool bdByteBuffer::readBlob(void *dst, uint32_t *len)
{
    if (!readDataType(BD_DT_BLOB))
        return false;
    uint32_t stored = 0;
    const bool haveLength = readUInt32(stored);
    const uint32_t room = *len;
    *len = haveLength ? stored : 0;
    if (!haveLength)
        return false;
    if (!dst)
        return true;
    if (room < stored)
        bdLogWarn(LOG_CHANNEL, "Reading BLOB (%u bytes) buffer too small (%u bytes).", stored, room);
    return read(dst, room < stored ? room : stored);
}

bool bdByteBuffer::readBlob(uint8_t **out, uint32_t *len)
{
    uint32_t stored = 0;
    if (!readDataType(BD_DT_BLOB) || !readUInt32(stored))
        return false;
    // The length comes from the peer: nothing is allocated for bytes that are not there.
    if (stored > getReadBytesLeft()) {
        bdLogWarn(LOG_CHANNEL, "Could not read data from buffer. Insufficient data available.\n");
        return false;
    }
    uint8_t *block = static_cast<uint8_t *>(bdMemory::allocate(stored));
    if (!block)
        return false;
    if (!read(block, stored)) {
        bdMemory::deallocate(block);
        return false;
    }
    *out = block;
    *len = stored;
    return true;
}

bool bdByteBuffer::writeArrayStart(uint8_t elementType, uint32_t numElements, uint32_t elementSize)
{
    m_typeCheckedCopy = m_typeChecked;
    m_typeChecked = false;
    const uint8_t arrayType = static_cast<uint8_t>(elementType + ARRAY_TYPE_OFFSET);
    bool ok = write(&arrayType, sizeof(arrayType));
    m_typeChecked = true;
    ok = ok && writeUInt32(numElements * elementSize);
    m_typeChecked = false;
    return ok && writeUInt32(numElements);
}

bool bdByteBuffer::readArrayStart(uint8_t elementType, uint32_t *numElements)
{
    m_typeCheckedCopy = m_typeChecked;
    m_typeChecked = false;
    uint8_t arrayType;
    if (!read(&arrayType, sizeof(arrayType))) {
        bdLogWarn(LOG_CHANNEL, "readArrayStart: Could not read the array type\n");
        *numElements = 0;
        return false;
    }
    if (arrayType != static_cast<uint8_t>(elementType + ARRAY_TYPE_OFFSET)) {
        bdLogWarn(LOG_CHANNEL, "readArrayStart: Expected type %d but read type %d\n", elementType + ARRAY_TYPE_OFFSET,
                  arrayType);
        return false;
    }
    uint32_t count = 0;
    if (!read(nullptr, 1) || !read(nullptr, sizeof(uint32_t)) || !read(&count, sizeof(count)))
        return false;
    // Every element takes at least one byte: a count beyond the bytes left cannot be true, and
    // callers size their storage from it.
    if (count > getReadBytesLeft()) {
        bdLogWarn(LOG_CHANNEL, "readArrayStart: %u elements do not fit in the %u bytes left\n", count,
                  getReadBytesLeft());
        *numElements = 0;
        return false;
    }
    *numElements = count;
    return true;
}
