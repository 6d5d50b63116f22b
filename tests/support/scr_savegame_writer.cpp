/*
 * Builds the byte stream of a saved script state in memory, a piece at a time. Each method appends
 * to m_bytes and returns the writer, so calls chain in stream order; the wider numbers and the
 * texts all end in U8. Nothing is checked or patched afterwards: the caller must put values, keys,
 * counts and children in the order the reader expects. Value and object tags carry their type
 * above the low three bits, while references, thread kinds and key kinds are small plain numbers,
 * so a byte has meaning only by its place in the stream.
 */
#include "support/scr_savegame_writer.h"

#include <cstring>

#include "clientscript/scr_variable.h"

ScrSaveWriter &ScrSaveWriter::U8(uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}

ScrSaveWriter &ScrSaveWriter::U16(uint16_t v)
{
    // Low byte first whatever the host's byte order: 0x1234 goes out as 34 12.
    return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8));
}

ScrSaveWriter &ScrSaveWriter::U32(uint32_t v)
{
    return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16));
}

ScrSaveWriter &ScrSaveWriter::Text(const std::string &text)
{
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return U8(0);
}

static uint8_t TypeTag(int type)
{
    // The shift leaves the low three bits clear; a type of 2 becomes 16. One byte has room for
    // types up to 31.
    return static_cast<uint8_t>(type << SCR_SAVE_TAG_SHIFT);
}

ScrSaveWriter &ScrSaveWriter::Undefined()
{
    return U8(TypeTag(VAR_UNDEFINED));
}

ScrSaveWriter &ScrSaveWriter::Int(int32_t v)
{
    return U8(TypeTag(VAR_INTEGER)).U32(static_cast<uint32_t>(v));
}

ScrSaveWriter &ScrSaveWriter::Float(float f)
{
    uint32_t bits;
    // Copies the bit pattern rather than converting the number: 1.0f is 0x3F800000 and goes out as
    // 00 00 80 3F.
    std::memcpy(&bits, &f, 4);
    return U8(TypeTag(VAR_FLOAT)).U32(bits);
}

ScrSaveWriter &ScrSaveWriter::String(const std::string &text)
{
    return U8(TypeTag(VAR_STRING)).Text(text);
}

ScrSaveWriter &ScrSaveWriter::Vector(float x, float y, float z)
{
    // One tag covers all three components, so this can't be three calls of Float, which would tag
    // each.
    U8(TypeTag(VAR_VECTOR));
    for (float f : {x, y, z}) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    return *this;
}

ScrSaveWriter &ScrSaveWriter::Ref(uint16_t savedId)
{
    // The tag here is a plain 1, not a shifted type; with the id a reference takes three bytes.
    return U8(1).U16(savedId);
}

ScrSaveWriter &ScrSaveWriter::NoRef()
{
    return U8(0);
}

ScrSaveWriter &ScrSaveWriter::CodePos(const std::string &file, const std::string &function, int32_t offset)
{
    return U8(TypeTag(VAR_CODEPOS)).Text(file).Text(function).U32(0).U32(static_cast<uint32_t>(offset));
}

ScrSaveWriter &ScrSaveWriter::Stack(uint16_t size, const std::string &file, const std::string &function,
                                    int32_t offset, uint16_t localId, uint32_t waitMs)
{
    // After the slot count comes the same position layout as in CodePos, without a second tag.
    U8(TypeTag(VAR_STACK)).U16(size).Text(file).Text(function).U32(0).U32(static_cast<uint32_t>(offset));
    return Ref(localId).U32(waitMs);
}

ScrSaveWriter &ScrSaveWriter::Struct()
{
    return U8(TypeTag(VAR_STRUCT));
}

ScrSaveWriter &ScrSaveWriter::Array()
{
    return U8(TypeTag(VAR_ARRAY));
}

ScrSaveWriter &ScrSaveWriter::Entity(uint16_t entnum, uint16_t classnum)
{
    return U8(TypeTag(VAR_ENTITY)).U16(entnum).U16(classnum);
}

ScrSaveWriter &ScrSaveWriter::DeadEntity(uint16_t nextSavedId)
{
    return U8(5).U16(nextSavedId);
}

ScrSaveWriter &ScrSaveWriter::Thread(uint16_t self)
{
    return U8(1).U16(self);
}

ScrSaveWriter &ScrSaveWriter::NotifyThread(uint16_t self, const char *name)
{
    U8(2).U16(self);
    // A null name writes a lone 0, while an empty one still writes the 1 and a terminator.
    return name ? U8(1).Text(name) : U8(0);
}

ScrSaveWriter &ScrSaveWriter::TimeThread(uint16_t self, uint32_t time)
{
    return U8(3).U16(self).U32(time);
}

ScrSaveWriter &ScrSaveWriter::ChildThread(uint16_t self, uint16_t parent)
{
    // Ref puts its own tag before the parent, so the record is six bytes: kind, self, tag, parent.
    return U8(4).U16(self).Ref(parent);
}

ScrSaveWriter &ScrSaveWriter::IntKey(int32_t key)
{
    // Seen as unsigned, a negative key is huge and takes the five-byte form: -1 becomes 03 FF FF
    // FF FF.
    const uint32_t k = static_cast<uint32_t>(key);
    if (k < 32)
        return U8(static_cast<uint8_t>(k << 3));
    // The low three bits tell the form, the upper five hold the key's top bits: 300 (0x12C)
    // becomes 09 2C.
    if (k < (32u << 8))
        return U8(static_cast<uint8_t>((k >> 8) << 3 | 1)).U8(static_cast<uint8_t>(k));
    if (k < (32u << 16))
        return U8(static_cast<uint8_t>((k >> 16) << 3 | 2)).U16(static_cast<uint16_t>(k));
    return U8(3).U32(k);
}

ScrSaveWriter &ScrSaveWriter::StringKey(const std::string &key)
{
    return U8(4).Text(key);
}

ScrSaveWriter &ScrSaveWriter::ObjectKey(uint16_t savedId)
{
    return U8(5).U16(savedId);
}

ScrSaveWriter &ScrSaveWriter::FieldName(unsigned int canonId)
{
    // The low 6 bits with the count of the bytes after them, then 8 bits a byte.
    const int extra = canonId < (1u << 6) ? 0 : canonId < (1u << 14) ? 1 : canonId < (1u << 22) ? 2 : 3;
    // For 300 the low six bits are 44 and one byte follows: 44 << 2 | 1 is B1, then 300 >> 6 gives
    // 04. Three extra bytes reach 30 bits in all.
    U8(static_cast<uint8_t>((canonId & 63) << 2 | extra));
    for (int i = 0; i < extra; ++i)
        U8(static_cast<uint8_t>(canonId >> (6 + 8 * i)));
    return *this;
}
