#pragma once
// A small assembler of script bytecode for tests and benchmarks. It lays operands out as the
// interpreter reads them: u8 unaligned, u16/s16 at the next even address, u32, floats and
// pointers at the next multiple of 4, a vector's floats at the next multiple of 4 with the byte 12
// before them; jump offsets count from the end of the offset. Code lives in one fixed buffer
// that never moves, so code positions can be embedded; labels are patched by Finish(), which
// also records the code of each function with both script instances (a function runs from its
// label to the next function's profile slot), as a loader does, until the assembler goes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_vm_code.h"

class ScrAssembler {
public:
    using Label = int;

    explicit ScrAssembler(size_t capacity = 1 << 16) : m_code(new char[capacity + 8]), m_capacity(capacity)
    {
        std::memset(m_code.get(), 0, capacity + 8);
        // Keep the buffer 4-aligned so alignment is the same as in any loaded program.
        m_base = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(m_code.get()) + 3) & ~uintptr_t{3});
    }
    ~ScrAssembler() { ForgetFunctions(); }
    ScrAssembler(const ScrAssembler &) = delete;
    ScrAssembler &operator=(const ScrAssembler &) = delete;

    Label NewLabel()
    {
        m_labels.push_back(-1);
        return static_cast<Label>(m_labels.size() - 1);
    }
    void Bind(Label label) { m_labels[label] = static_cast<int>(m_size); }
    // A function entry: the 4 bytes before the first opcode hold its profile record.
    void Function(Label label, const void *profileRecord = nullptr)
    {
        AlignTo(4);
        m_functions.push_back({m_size, m_size + 4});
        Ptr(profileRecord);
        Bind(label);
    }
    const char *Pos(Label label) const { return m_base + m_labels[label]; }
    size_t Size() const { return m_size; }
    const char *Here() const { return m_base + m_size; }

    void Op(int opcode) { Byte(static_cast<uint8_t>(opcode)); }
    void U8(unsigned int v) { Byte(static_cast<uint8_t>(v)); }
    void U16(unsigned int v)
    {
        AlignTo(2);
        const uint16_t x = static_cast<uint16_t>(v);
        Put(&x, 2);
    }
    void U32(uint32_t v)
    {
        AlignTo(4);
        Put(&v, 4);
    }
    void F32(float f)
    {
        AlignTo(4);
        Put(&f, 4);
    }
    void Ptr(const void *p)
    {
        AlignTo(4);
        Put(&p, sizeof(p));
    }
    // A code pointer to a label, patched at Finish().
    void CodeRef(Label label)
    {
        AlignTo(4);
        m_codeRefs.emplace_back(m_size, label);
        Raw32(0);
    }
    // A 16-bit jump offset to a label (from the end of the offset).
    void Jump16(Label label)
    {
        AlignTo(2);
        m_jumps.emplace_back(m_size, label);
        const uint16_t zero = 0;
        Put(&zero, 2);
    }
    void Vec3(float x, float y, float z)
    {
        // The floats start at the next multiple of 4 and the byte before them is 12, so they read
        // as a constant vector block; with no padding that byte is OP_PushVector itself.
        AlignTo(4);
        if (m_size)
            m_base[m_size - 1] = 12;
        F32(x);
        F32(y);
        F32(z);
    }

    // Switch: OP_Switch with its offset to the case table; the table is written by SwitchTable.
    void Switch(Label table)
    {
        Op(OP_Switch);
        AlignTo(4);
        m_switchRefs.emplace_back(m_size, table);
        Raw32(0);
    }
    // entries: case value (a string handle << 16, or an int's internal key; 0 for default) and
    // the label to jump to.
    void SwitchTable(Label table, const std::vector<std::pair<uint32_t, Label>> &entries)
    {
        AlignTo(4);
        Bind(table);
        Raw32(static_cast<uint32_t>(entries.size()));
        for (const auto &[value, target] : entries) {
            Raw32(value);
            m_caseRefs.emplace_back(m_size, target);
            Raw32(0);
        }
    }

    // Common sequences.
    void PushInt(int v)
    {
        Op(OP_PushInt);
        U32(static_cast<uint32_t>(v));
    }
    void PushFloat(float f)
    {
        Op(OP_PushFloat);
        F32(f);
    }
    void CallBuiltin(unsigned int argc, const void *record)
    {
        Op(OP_CallBuiltin);
        U8(argc);
        Ptr(record);
    }
    void Call(Label target, unsigned int argc = 0)
    {
        Op(OP_Call);
        U8(argc);
        CodeRef(target);
    }
    void Thread(Label target, unsigned int paramcount)
    {
        Op(OP_Thread);
        U8(paramcount);
        CodeRef(target);
    }

    // Patches every label reference and records the functions; throws on an unbound label or an
    // offset out of range.
    void Finish()
    {
        ForgetFunctions();
        Link();
        for (size_t i = 0; i < m_functions.size(); ++i) {
            const size_t end = i + 1 < m_functions.size() ? m_functions[i + 1].slot : m_size;
            for (scriptInstance_t inst = 0; inst < SCRIPT_INSTANCE_MAX; ++inst)
                Scr_AddFunctionCode(inst, m_base + m_functions[i].start, m_base + end);
        }
        m_recorded = true;
    }

    // Patches every label reference only (code that a loader takes over records itself).
    void Link()
    {
        for (const auto &[at, label] : m_codeRefs) {
            const char *p = Target(label);
            std::memcpy(m_base + at, &p, 4);
        }
        for (const auto &[at, label] : m_jumps) {
            const long offset = static_cast<long>(Target(label) - (m_base + at + 2));
            if (offset < -32768 || offset > 32767)
                throw std::runtime_error("jump out of range");
            const int16_t v = static_cast<int16_t>(offset);
            std::memcpy(m_base + at, &v, 2);
        }
        for (const auto &[at, label] : m_switchRefs) {
            const uint32_t v = static_cast<uint32_t>(Target(label) - (m_base + at + 4));
            std::memcpy(m_base + at, &v, 4);
        }
        for (const auto &[at, label] : m_caseRefs) {
            const int32_t v = static_cast<int32_t>(Target(label) - (m_base + at + 4));
            std::memcpy(m_base + at, &v, 4);
        }
    }

    // The offset of a bound label from the start of the code, and the code's bytes.
    size_t Offset(Label label) const { return static_cast<size_t>(Target(label) - m_base); }
    const char *Data() const { return m_base; }

private:
    struct FunctionAt {
        size_t slot;  // its profile slot
        size_t start; // its first instruction
    };

    void ForgetFunctions()
    {
        if (!m_recorded)
            return;
        m_recorded = false;
        for (const FunctionAt &f : m_functions) {
            for (scriptInstance_t inst = 0; inst < SCRIPT_INSTANCE_MAX; ++inst)
                Scr_RemoveFunctionCode(inst, m_base + f.start);
        }
    }

    const char *Target(Label label) const
    {
        if (label < 0 || label >= static_cast<int>(m_labels.size()) || m_labels[label] < 0)
            throw std::runtime_error("unbound label");
        return m_base + m_labels[label];
    }
    void AlignTo(size_t a)
    {
        while (m_size % a)
            Byte(0);
    }
    void Byte(uint8_t b) { Put(&b, 1); }
    void Raw32(uint32_t v) { Put(&v, 4); }
    void Put(const void *p, size_t n)
    {
        if (m_size + n > m_capacity)
            throw std::runtime_error("code buffer full");
        std::memcpy(m_base + m_size, p, n);
        m_size += n;
    }

    std::unique_ptr<char[]> m_code;
    char *m_base;
    size_t m_capacity;
    size_t m_size = 0;
    std::vector<int> m_labels;
    std::vector<std::pair<size_t, Label>> m_codeRefs;
    std::vector<std::pair<size_t, Label>> m_jumps;
    std::vector<std::pair<size_t, Label>> m_switchRefs;
    std::vector<std::pair<size_t, Label>> m_caseRefs;
    std::vector<FunctionAt> m_functions;
    bool m_recorded = false;
};
