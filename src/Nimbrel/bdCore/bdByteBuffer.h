#pragma once
// The typed serialisation buffer of the lobby protocol. Every value may be preceded by a
// one-byte type tag (when the buffer is type-checked), so that a reader checks it reads what
// the writer wrote. Values are copied as they lie in memory (little-endian). Without memory
// attached the buffer only measures: writes count the bytes they would produce.
#include <cstdint>

#include "Nimbrel/bdCore/bdReferencable.h"

enum bdDataType : uint8_t {
    BD_DT_NOTYPE = 0,
    BD_DT_BOOL = 1,
    BD_DT_CHAR8 = 2,
    BD_DT_UCHAR8 = 3,
    BD_DT_WCHAR16 = 4,
    BD_DT_INT16 = 5,
    BD_DT_UINT16 = 6,
    BD_DT_INT32 = 7,
    BD_DT_UINT32 = 8,
    BD_DT_INT64 = 9,
    BD_DT_UINT64 = 10,
    BD_DT_RANGED_INT32 = 11,
    BD_DT_RANGED_UINT32 = 12,
    BD_DT_FLOAT32 = 13,
    BD_DT_FLOAT64 = 14,
    BD_DT_RANGED_FLOAT32 = 15,
    BD_DT_STRING = 16,
    BD_DT_USTRING = 17,
    BD_DT_MBSTRING = 18,
    BD_DT_BLOB = 19,
    BD_DT_NAN = 20,
    BD_DT_FULLTYPE = 21,
    BD_DT_MAX = 22,
};

// The name of a type code for log messages; codes above the table print as "Unknown Type".
const char *bdDataTypeName(int code);

class bdByteBuffer : public bdReferencable {
public:
    // An array header's first byte is the element type plus this.
    static constexpr uint8_t ARRAY_TYPE_OFFSET = 100;

    // With size 0 no memory is attached: the buffer measures until allocateBuffer.
    bdByteBuffer(uint32_t size, bool typeChecked);
    // An owned copy of received bytes, read from the start.
    bdByteBuffer(const void *bytes, uint32_t size, bool typeChecked);
    ~bdByteBuffer() override;

    // Attaches the measured size of memory; warns when memory is attached already.
    virtual bool allocateBuffer();

    bool write(const void *src, uint32_t n);
    // A null dst skips the bytes.
    bool read(void *dst, uint32_t n);
    bool writeDataType(uint8_t code);
    bool readDataType(uint8_t expected);

    // The reserved values (INT32_MAX, UINT32_MAX, INT64_MAX, UINT64_MAX, 2147483648.0f) are
    // written as the single tag byte 20, which an untyped buffer refuses.
    bool writeBool(bool value);
    bool writeUInt8(uint8_t value);
    bool writeUInt16(uint16_t value);
    bool writeInt32(int32_t value);
    bool writeUInt32(uint32_t value);
    bool writeInt64(int64_t value);
    bool writeUInt64(uint64_t value);
    bool writeFloat32(float value);
    bool writeNoType();
    bool writeNAN();

    // Each stores into the caller's variable only on success.
    bool readBool(bool &value);
    bool readUInt8(uint8_t &value);
    bool readUInt16(uint16_t &value);
    bool readInt32(int32_t &value);
    bool readUInt32(uint32_t &value);
    bool readInt64(int64_t &value);
    bool readUInt64(uint64_t &value);
    bool readFloat32(float &value);

    // At most maxLen bytes of s with its NUL; a null s is written as the NaN tag.
    bool writeString(const char *s, uint32_t maxLen);
    // Consumes the whole stored string, keeping at most maxLen - 1 characters and a NUL.
    bool readString(char *dst, uint32_t maxLen);

    bool writeBlob(const void *p, uint32_t n);
    // Reads at most *len bytes; *len receives the stored length.
    bool readBlob(void *dst, uint32_t *len);
    // Allocates the stored length; the caller frees *out with bdMemory::deallocate.
    bool readBlob(uint8_t **out, uint32_t *len);

    // Elements follow the header untagged until the matching end call.
    bool writeArrayStart(uint8_t elementType, uint32_t numElements, uint32_t elementSize);
    bool readArrayStart(uint8_t elementType, uint32_t *numElements);
    void writeArrayEnd() { m_typeChecked = m_typeCheckedCopy; }
    void readArrayEnd() { m_typeChecked = m_typeCheckedCopy; }

    uint32_t getDataSize() const { return static_cast<uint32_t>(m_writePtr - m_data); }
    uint32_t getSize() const { return m_size; }
    uint8_t *getData() const { return m_data; }
    bool isTypeChecked() const { return m_typeChecked; }
    // The bytes between the read position and the end of the data area.
    uint32_t getReadBytesLeft() const;

protected:
    bool attachMemory(uint32_t size);

    uint32_t m_size;
    uint8_t *m_data = nullptr;
    uint8_t *m_readPtr = nullptr;
    uint8_t *m_writePtr = nullptr;
    bool m_typeChecked;
    bool m_typeCheckedCopy;
    bool m_allocatedData = false;

private:
    template <class T> bool writeValue(uint8_t code, const T &value);
    template <class T> bool readValue(uint8_t code, T &value);
};
