#pragma once
// Writes saved script states as the restore reads them: little-endian numbers, tagged values,
// object references and the keys of arrays and fields.
#include <cstdint>
#include <string>
#include <vector>

class ScrSaveWriter {
public:
    ScrSaveWriter &U8(uint8_t v);
    ScrSaveWriter &U16(uint16_t v);
    ScrSaveWriter &U32(uint32_t v);
    ScrSaveWriter &Text(const std::string &text); // with its terminator
    // Values
    ScrSaveWriter &Undefined();
    ScrSaveWriter &Int(int32_t v);
    ScrSaveWriter &Float(float f);
    ScrSaveWriter &String(const std::string &text);
    ScrSaveWriter &Vector(float x, float y, float z);
    ScrSaveWriter &Ref(uint16_t savedId); // a reference written with its id
    ScrSaveWriter &NoRef();               // tag 0: no object (roots)
    ScrSaveWriter &CodePos(const std::string &file, const std::string &function, int32_t offset);
    // A saved stack's head: its slot count, where it resumes and its innermost thread; the slots'
    // values follow.
    ScrSaveWriter &Stack(uint16_t size, const std::string &file, const std::string &function, int32_t offset,
                         uint16_t localId, uint32_t waitMs = 0);
    // Object kinds
    ScrSaveWriter &Struct();
    ScrSaveWriter &Array();
    ScrSaveWriter &Entity(uint16_t entnum, uint16_t classnum);
    ScrSaveWriter &DeadEntity(uint16_t nextSavedId); // the next removed entity, 0 at the end
    // Threads (their child counts and children follow): self a saved id; a notify thread's name,
    // null for none.
    ScrSaveWriter &Thread(uint16_t self);
    ScrSaveWriter &NotifyThread(uint16_t self, const char *name);
    ScrSaveWriter &TimeThread(uint16_t self, uint32_t time);
    ScrSaveWriter &ChildThread(uint16_t self, uint16_t parent);
    // Keys
    ScrSaveWriter &IntKey(int32_t key);
    ScrSaveWriter &StringKey(const std::string &key);
    ScrSaveWriter &ObjectKey(uint16_t savedId);
    // A field name: a canonical string, or a name of the VM's own (a time, a notify list).
    ScrSaveWriter &FieldName(unsigned int canonId);

    const std::vector<uint8_t> &Bytes() const { return m_bytes; }
    std::vector<uint8_t> &Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

enum : uint8_t {
    SCR_SAVE_TAG_SHIFT = 3,
};
