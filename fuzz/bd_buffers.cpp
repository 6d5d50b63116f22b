// The online library's serialisation buffers read as the lobby and authentication services read
// received bytes: the first part of the input is a list of reads (one byte each: the read, and
// for strings, blobs, arrays and bit counts a size in the high bits), the second the received
// bytes, read by a typed or untyped byte buffer and by a bit buffer with or without the flag bit.
#include "fuzz_harness.h"

#include "Nimbrel/bdCore/bdBitBuffer.h"
#include "Nimbrel/bdCore/bdByteBuffer.h"
#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdCore/bdMemory.h"
#include "support/bd_lobby_server.h"

void Fuzz_Init()
{
    if (!bdMemory::getAllocateFunc())
        bdCore::init(true);
}

enum FuzzByteRead : uint8_t {
    FUZZ_READ_BOOL,
    FUZZ_READ_U8,
    FUZZ_READ_U16,
    FUZZ_READ_I32,
    FUZZ_READ_U32,
    FUZZ_READ_I64,
    FUZZ_READ_U64,
    FUZZ_READ_F32,
    FUZZ_READ_STRING,
    FUZZ_READ_BLOB,
    FUZZ_READ_BLOB_ALLOC,
    FUZZ_READ_ARRAY,
    FUZZ_READ_TYPE,
    FUZZ_READ_SKIP,
    FUZZ_BYTE_READS,
};

static void Fuzz_ByteRead(bdByteBuffer &buffer, uint8_t op)
{
    const uint32_t size = op >> 4;
    bool flag;
    uint8_t u8;
    uint16_t u16;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    uint64_t u64;
    float f32;
    char text[16];
    uint8_t blob[16];
    switch ((op & 15) % FUZZ_BYTE_READS) {
    case FUZZ_READ_BOOL: buffer.readBool(flag); break;
    case FUZZ_READ_U8: buffer.readUInt8(u8); break;
    case FUZZ_READ_U16: buffer.readUInt16(u16); break;
    case FUZZ_READ_I32: buffer.readInt32(i32); break;
    case FUZZ_READ_U32: buffer.readUInt32(u32); break;
    case FUZZ_READ_I64: buffer.readInt64(i64); break;
    case FUZZ_READ_U64: buffer.readUInt64(u64); break;
    case FUZZ_READ_F32: buffer.readFloat32(f32); break;
    case FUZZ_READ_STRING: buffer.readString(text, size); break;
    case FUZZ_READ_BLOB:
        u32 = size;
        buffer.readBlob(blob, &u32);
        break;
    case FUZZ_READ_BLOB_ALLOC: {
        uint8_t *copy = nullptr;
        if (buffer.readBlob(&copy, &u32))
            bdMemory::deallocate(copy);
        break;
    }
    case FUZZ_READ_ARRAY:
        if (buffer.readArrayStart(static_cast<uint8_t>(size + BD_DT_BOOL), &u32)) {
            buffer.readUInt32(u32);
            buffer.readArrayEnd();
        }
        break;
    case FUZZ_READ_TYPE: buffer.readDataType(static_cast<uint8_t>(size + BD_DT_BOOL)); break;
    default: buffer.read(nullptr, size); break;
    }
}

static void Fuzz_BitRead(bdBitBuffer &buffer, uint8_t op)
{
    const uint32_t size = op >> 3;
    uint8_t bits[4];
    int32_t i32;
    uint32_t u32;
    switch (op & 7) {
    case 0: buffer.readBits(bits, size); break;
    case 1: buffer.readDataType(size); break;
    case 2: buffer.readRangedUInt32(&u32, size, size * 97 + 1, true); break;
    case 3: buffer.readRangedUInt32(&u32, 0, 0xFFFFFFFFu >> size, false); break;
    case 4: buffer.readInt32(&i32); break;
    case 5: buffer.readUInt32(&u32); break;
    default: buffer.setTypeCheck(op & 8); break;
    }
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2 || parts[0].empty())
        return;
    const FuzzBytes &reads = parts[0];
    const FuzzBytes &bytes = parts[1];
    const bool typed = reads[0] & 1;
    bdReference<bdByteBuffer> byteBuffer(new bdByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), typed));
    // The received bits end up to 7 bits before the last byte's end.
    const uint32_t bitCount = static_cast<uint32_t>(bytes.size() * 8);
    const uint32_t unused = bitCount ? (reads[0] >> 5) % 8 : 0;
    bdReference<bdBitBuffer> bitBuffer(new bdBitBuffer(bytes.data(), bitCount - unused, reads[0] & 2));
    for (size_t i = 1; i < reads.size(); ++i) {
        Fuzz_ByteRead(*byteBuffer, reads[i]);
        Fuzz_BitRead(*bitBuffer, reads[i]);
    }
}

// Every typed value of the lobby protocol read back, and tagged ranged bits.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    bdTestTypedWriter typed;
    typed.boolean(true).u8(3).u16(500).u32(70000).i64(-5).u64(1ull << 40).string("name").blob(FuzzBytes{1, 2, 3});
    const FuzzBytes typedReads = {1, FUZZ_READ_BOOL, FUZZ_READ_U8, FUZZ_READ_U16, FUZZ_READ_U32, FUZZ_READ_I64,
                                  FUZZ_READ_U64, FUZZ_READ_STRING | 0x80, FUZZ_READ_BLOB | 0x40};
    bdTestBitWriter bits;
    bits.bits(1, 1);
    bits.taggedUInt32(1234);
    bits.bits(5, 3);
    bits.bits(0xABCD, 16);
    const FuzzBytes bitReads = {2, 5, 3 | (3 << 3), 0 | (16 << 3)};
    return {Fuzz_Join({typedReads, typed.bytes()}), Fuzz_Join({bitReads, bits.data()})};
}
