/*
 * Decides whether a compiled script file can be loaded and run, in two passes around linking.
 * Scr_CheckObjLayout reads the raw tables and requires that names and tables lie inside the file
 * but outside the code, and that the places to be patched lie inside the code without overlap.
 * Scr_VerifyObjCode comes after patching: it follows the jumps of each exported function and
 * compares operands with the ObjPatchSites lists and the linked addresses. Both return null on
 * success, else a text for the first error. Decode is shared with the two scans for wait positions
 * and instruction starts.
 */
#include "clientscript/scr_objcheck.h"

#include <algorithm>
#include <cstring>

#include "clientscript/scr_debugger.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_code.h"
#include "universal/q_shared.h"

// Rounds up the memory address, not the offset, so the result depends on where the buffer lies:
// for a buffer at address 1,002, offset 5 and alignment 4, address 1,007 becomes 1,008 and the
// result is 6. The mask needs an alignment that is a power of two.
uint32_t Scr_AlignedObjOffset(const char *buffer, uint32_t offset, uint32_t alignment)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(buffer) + offset;
    const uintptr_t aligned = (at + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
    return static_cast<uint32_t>(offset + (aligned - at));
}

// Gives the half-open range that linking this kind of import may write. In a buffer on a 4-byte
// boundary with location 101, a function reference covers 104 to 108 and a call 101 to 108,
// padding included. The overlap test relies on it, so it has to cover everything the linker
// changes.
void Scr_ImportPatchRange(const char *buffer, uint32_t location, int kind, uint32_t *begin, uint32_t *end)
{
    switch (kind) {
    case GSC_IMPORT_FUNCTION_REF:
        // Only the address, after the opcode.
        *begin = Scr_AlignedObjOffset(buffer, location + 1, 4);
        *end = *begin + 4;
        return;
    case GSC_IMPORT_FUNCTION_CALL:
    case GSC_IMPORT_THREAD_CALL:
    case GSC_IMPORT_METHOD_CALL:
    case GSC_IMPORT_METHOD_THREAD_CALL:
        // The opcode, the parameter count and the address.
        *begin = location;
        *end = Scr_AlignedObjOffset(buffer, location + 2, 4) + 4;
        return;
    default:
        // Never linked: only the location itself.
        *begin = location;
        *end = location + 1;
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Layout

namespace {

// Half-open and counted from the start of the buffer: end is the first offset after the range.
struct Range {
    uint32_t begin;
    uint32_t end;
};

// Collects two lists while walking the tables: m_patches for what will be written and m_structure
// for what is read as header, table or text. The tests across tables wait until both lists are
// complete.
class LayoutCheck {
public:
    LayoutCheck(const char *buffer, uint32_t size) : m_buf(buffer), m_size(size), m_h(Scr_GetObjHeader(buffer)) {}

    // The code range is set before the tables are read because Patch compares with it, and its end
    // cannot wrap once Inside has passed. The chain stops at the first failing table, which has
    // then set m_error.
    const char *Run()
    {
        if (!Text(m_h.nameOffset))
            return "the file's name lies outside the file";
        if (!Text(m_h.nameOffset, SCRIPT_NAME_BUFFER_SIZE))
            return "the file's name is longer than a script name may be";
        if (!Inside(m_h.codeOffset, m_h.codeSize))
            return "the code lies outside the file";
        m_codeBegin = m_h.codeOffset;
        m_codeEnd = m_h.codeOffset + m_h.codeSize;
        Structure(0, GSC_OBJ_HEADER_SIZE);
        if (!Includes() || !AnimTrees() || !Strings() || !Exports() || !Imports() || !Fixups() || !Profile())
            return m_error;
        if (!NoOverlap(m_patches))
            return "two table entries patch the same code";
        if (!OutsideCode())
            return "a table or a name lies inside the code";
        return nullptr;
    }

private:
    bool Fail(const char *why)
    {
        if (!m_error)
            m_error = why;
        return false;
    }
    // Testing the offset first keeps the subtraction from wrapping, and offset + len is avoided
    // because it could wrap: 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits. len has 64 bits so that a count
    // times an entry size arrives whole.
    bool Inside(uint32_t offset, uint64_t len) const { return offset <= m_size && len <= m_size - offset; }
    // Copies the bytes because an entry may sit at an unaligned address. It tests no bounds, so
    // the range must have passed Table first.
    template <class T> T Get(uint32_t offset) const
    {
        T value;
        std::memcpy(&value, m_buf + offset, sizeof(T));
        return value;
    }
    // A zero-terminated text inside the file; its bytes are kept out of the code.
    bool Text(uint32_t offset, uint32_t maxLen = 0xFFFFFFFF)
    {
        if (offset >= m_size)
            return false;
        const void *nul = std::memchr(m_buf + offset, 0, m_size - offset);
        if (!nul)
            return false;
        const uint32_t len = static_cast<uint32_t>(static_cast<const char *>(nul) - (m_buf + offset));
        // maxLen includes the terminator: the longest accepted text has maxLen - 1 characters and
        // fits a buffer of maxLen bytes.
        if (len >= maxLen)
            return false;
        Structure(offset, len + 1);
        return true;
    }
    bool Table(uint32_t offset, uint64_t len)
    {
        // An empty table may name any offset.
        if (!len)
            return true;
        if (!Inside(offset, len))
            return Fail("a table lies outside the file");
        Structure(offset, static_cast<uint32_t>(len));
        return true;
    }
    // Empty ranges are dropped, since one in the middle of the code would make OutsideCode fail
    // although it holds nothing.
    void Structure(uint32_t offset, uint32_t len)
    {
        if (len)
            m_structure.push_back({offset, offset + len});
    }
    // A place of len bytes at offset that the loader or the linker writes.
    bool Patch(uint32_t offset, uint32_t len)
    {
        // Same order of tests as in Inside, so m_codeEnd - offset is taken only when it cannot
        // wrap.
        if (offset < m_codeBegin || offset > m_codeEnd || len > m_codeEnd - offset)
            return Fail("a code location lies outside the code");
        m_patches.push_back({offset, offset + len});
        return true;
    }
    // Reads the locations from the file, so the caller must pass the array through Table first.
    // len is the size written at each location: 4 bytes for an animation tree reference, 2 for a
    // string.
    bool Locations(uint32_t offset, uint32_t count, uint32_t len)
    {
        for (uint32_t i = 0; i < count; ++i) {
            if (!Patch(Get<uint32_t>(offset + 4 * i), len))
                return false;
        }
        return true;
    }

    bool Includes()
    {
        if (!Table(m_h.includeOffset, 4ull * m_h.includeCount))
            return false;
        for (uint32_t i = 0; i < m_h.includeCount; ++i) {
            const uint32_t name = Get<uint32_t>(m_h.includeOffset + 4 * i);
            if (!Text(name))
                return Fail("an include name lies outside the file");
            if (!Text(name, MAX_SCRIPT_NAME_CHARS))
                return Fail("an include name is longer than a script name may be");
        }
        return true;
    }

    // The records vary in length: a GscObjAnimTree, then treeRefCount 4-byte locations, then
    // animRefCount pairs of name and location. `at` moves over a part only after Table has
    // accepted it, so it stays within the file and cannot wrap.
    bool AnimTrees()
    {
        uint32_t at = m_h.animTreeOffset;
        for (uint32_t i = 0; i < m_h.animTreeCount; ++i) {
            if (!Table(at, sizeof(GscObjAnimTree)))
                return false;
            const GscObjAnimTree tree = Get<GscObjAnimTree>(at);
            if (!Text(tree.nameOffset))
                return Fail("an animation tree name lies outside the file");
            at += sizeof(GscObjAnimTree);
            if (!Table(at, 4ull * tree.treeRefCount) || !Locations(at, tree.treeRefCount, 4))
                return false;
            at += 4 * tree.treeRefCount;
            if (!Table(at, 8ull * tree.animRefCount))
                return false;
            for (uint32_t k = 0; k < tree.animRefCount; ++k, at += 8) {
                if (!Text(Get<uint32_t>(at)))
                    return Fail("an animation name lies outside the file");
                if (!Patch(Get<uint32_t>(at + 4), 4))
                    return false;
            }
        }
        return true;
    }

    // Walks variable-length records as AnimTrees does, each entry followed by its own array of
    // locations.
    bool Strings()
    {
        uint32_t at = m_h.stringOffset;
        for (uint32_t i = 0; i < m_h.stringCount; ++i) {
            if (!Table(at, sizeof(GscObjString)))
                return false;
            // With the limit below, the text, its terminator and a RefString come to at most
            // 65,535 bytes, the largest request MT_GetSize accepts.
            const GscObjString entry = Get<GscObjString>(at);
            // The string list keeps a string and its record in one memory-tree block.
            if (!Text(entry.textOffset, MEMORY_NODE_COUNT - sizeof(RefString) - 1))
                return Fail("a string lies outside the file or is too long");
            at += sizeof(GscObjString);
            if (!Table(at, 4ull * entry.refCount) || !Locations(at, entry.refCount, 2))
                return false;
            at += 4 * entry.refCount;
        }
        return true;
    }

    bool Exports()
    {
        if (!Table(m_h.exportOffset, 1ull * sizeof(GscObjExport) * m_h.exportCount))
            return false;
        uint32_t previous = 0;
        for (uint32_t i = 0; i < m_h.exportCount; ++i) {
            const GscObjExport entry = Get<GscObjExport>(m_h.exportOffset + sizeof(GscObjExport) * i);
            if (!Text(entry.nameOffset))
                return Fail("an export name lies outside the file");
            // Each function has its profile slot before it and at least one byte of code, and
            // the functions follow each other in code order.
            if (entry.codeOffset < m_codeBegin + 4 || entry.codeOffset >= m_codeEnd)
                return Fail("a function lies outside the code");
            // With code from 100, the first function can start at 104 behind its slot at 100. The
            // second must start at 109 or later: at 108 its slot would begin at 104 and leave the
            // first function no byte.
            if (i && entry.codeOffset - 4 <= previous)
                return Fail("the functions are not in code order");
            if (!Patch(entry.codeOffset - 4, 4))
                return false;
            previous = entry.codeOffset;
        }
        return true;
    }

    bool Imports()
    {
        uint32_t at = m_h.importOffset;
        for (uint32_t i = 0; i < m_h.importCount; ++i) {
            if (!Table(at, sizeof(GscObjImport)))
                return false;
            const GscObjImport entry = Get<GscObjImport>(at);
            if (!Text(entry.nameOffset) || !Text(entry.fileOffset))
                return Fail("an import name lies outside the file");
            // A named file is loaded for the import: its name must fit a script name.
            if (!Text(entry.fileOffset, MAX_SCRIPT_NAME_CHARS))
                return Fail("an import's file name is longer than a script name may be");
            at += sizeof(GscObjImport);
            if (!Table(at, 4ull * entry.refCount))
                return false;
            for (uint32_t k = 0; k < entry.refCount; ++k) {
                const uint32_t location = Get<uint32_t>(at + 4 * k);
                // Tested before Scr_ImportPatchRange, whose additions could wrap for a location
                // near the top of the 32-bit range. Patch then tests the whole range, which can
                // reach past the location.
                if (location < m_codeBegin || location >= m_codeEnd)
                    return Fail("a code location lies outside the code");
                uint32_t begin, end;
                Scr_ImportPatchRange(m_buf, location, entry.flags & GSC_IMPORT_KIND_MASK, &begin, &end);
                if (!Patch(begin, end - begin))
                    return false;
            }
            at += 4 * entry.refCount;
        }
        return true;
    }

    bool Fixups()
    {
        if (!Table(m_h.fixupOffset, 1ull * sizeof(GscObjFixup) * m_h.fixupCount))
            return false;
        for (uint32_t i = 0; i < m_h.fixupCount; ++i) {
            const GscObjFixup entry = Get<GscObjFixup>(m_h.fixupOffset + sizeof(GscObjFixup) * i);
            // The target may be anywhere in the file, not just in the code; the place that
            // receives the patch is held to the code by Patch.
            if (entry.targetOffset >= m_size)
                return Fail("a fixup target lies outside the file");
            if (!Patch(entry.location, 4))
                return false;
        }
        return true;
    }

    bool Profile()
    {
        if (!Table(m_h.profileOffset, 1ull * sizeof(GscObjProfilePoint) * m_h.profileCount))
            return false;
        for (uint32_t i = 0; i < m_h.profileCount; ++i) {
            const GscObjProfilePoint entry =
                Get<GscObjProfilePoint>(m_h.profileOffset + sizeof(GscObjProfilePoint) * i);
            if (!Text(entry.nameOffset))
                return Fail("a profile point name lies outside the file");
            // These bytes join the slots in front of the functions in one list, so a profile point
            // placed on such a slot is found as an overlap.
            if (!Patch(entry.location, 4))
                return false;
        }
        return true;
    }

    // Sorts the list in place. Comparing neighbours is enough: when none reaches into the next,
    // the ends rise with the starts and no pair further apart can meet. Ranges that touch, such as
    // 100 to 104 and 104 to 108, pass.
    static bool NoOverlap(std::vector<Range> &ranges)
    {
        std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.begin < b.begin; });
        for (size_t i = 1; i < ranges.size(); ++i) {
            if (ranges[i].begin < ranges[i - 1].end)
                return false;
        }
        return true;
    }

    // Patching writes only into the code: nothing it writes may change what the loader reads.
    bool OutsideCode() const
    {
        for (const Range &r : m_structure) {
            // Both ranges are half-open, so a table that ends exactly where the code begins, or
            // begins where it ends, counts as outside.
            if (r.begin < m_codeEnd && m_codeBegin < r.end)
                return false;
        }
        return true;
    }

    const char *m_buf;
    uint32_t m_size;
    GscObjHeader m_h;
    uint32_t m_codeBegin = 0;
    uint32_t m_codeEnd = 0;
    std::vector<Range> m_patches;
    std::vector<Range> m_structure;
    const char *m_error = nullptr;
};

} // namespace

// Has to pass before the other functions here use the buffer, since they take offsets from its
// tables without testing them. The size test precedes the constructor because that reads a whole
// header. The returned text is a literal and outlives the check object.
const char *Scr_CheckObjLayout(const char *buffer, int size)
{
    if (size < GSC_OBJ_HEADER_SIZE)
        return "the file is shorter than its header";
    LayoutCheck check(buffer, static_cast<uint32_t>(size));
    return check.Run();
}

// ---------------------------------------------------------------------------------------------
// Code

namespace {

// Opcodes that only the debugger puts into code: its statements and its breakpoints.
bool IsDebuggerOnlyOpcode(int opcode)
{
    // FunctionCheck refuses these in a file's code before it looks at their operands.
    switch (opcode) {
    case OP_ExitInterpreter:
    case OP_PushEntity:
    case OP_PushObjectId:
    case OP_PushLocalByName:
    case OP_LocalRefByName:
    case OP_Breakpoint:
    case OP_Breakpoint2:
        return true;
    default:
        return false;
    }
}

// Opcodes whose u16 operand names a variable or field: a canonical name or a script string.
bool IsNameOperandOpcode(int opcode)
{
    switch (opcode) {
    case OP_CreateLocal:
    case OP_PushField:
    case OP_FieldRef:
    case OP_ClearField:
        return true;
    default:
        return false;
    }
}

bool Has(const std::vector<uint32_t> &sorted, uint32_t offset)
{
    // Finds offsets reliably only in a list that SortSites has put in order.
    return std::binary_search(sorted.begin(), sorted.end(), offset);
}

// The place of an instruction's operand and where the next instruction begins.
struct Decoded {
    uint32_t operand;
    uint32_t next;
};

// Decodes the instruction at `at` of the code [.., end), whose opcode is the byte there unless
// given; null when it is one, else why not.
const char *Decode(const char *buf, uint32_t at, uint32_t end, Decoded *d, int opcode = -1)
{
    // An opcode passed in replaces just the opcode byte; the operands still come from the buffer.
    if (opcode < 0)
        opcode = static_cast<uint8_t>(buf[at]);
    const ScrOperandLayout layout = Scr_OpcodeOperands(opcode);
    if (layout == OPERANDS_UNKNOWN)
        return "an unknown opcode";
    // The offset of an operand of len bytes and alignment after `from`, or 0 past the end.
    const auto operand = [&](uint32_t from, uint32_t alignment, uint32_t len) -> uint32_t {
        // 0 can stand for failure because a real operand lies at `at` + 1 or later. The remaining
        // room is computed only after offset <= end is known.
        const uint32_t offset = Scr_AlignedObjOffset(buf, from, alignment);
        return offset <= end && len <= end - offset ? offset : 0;
    };
    uint32_t op = at + 1;
    uint32_t next = at + 1;
    switch (layout) {
    case OPERANDS_NONE:
        break;
    case OPERANDS_U8:
        op = operand(at + 1, 1, 1);
        next = op + 1;
        break;
    case OPERANDS_CALL:
        // The parameter count and the address must both fit. In an aligned buffer an opcode at 101
        // has its count at 102, its address at 104 and the next instruction at 108, the same span
        // Scr_ImportPatchRange gives for a call.
        op = operand(at + 1, 1, 1) ? operand(at + 2, 4, 4) : 0;
        next = op + 4;
        break;
    case OPERANDS_U16:
        op = operand(at + 1, 2, 2);
        next = op + 2;
        break;
    case OPERANDS_U32:
        op = operand(at + 1, 4, 4);
        next = op + 4;
        break;
    case OPERANDS_VEC3:
        op = operand(at + 1, 4, 12);
        next = op + 12;
        break;
    case OPERANDS_TWO_U32:
        op = operand(at + 1, 4, 8);
        next = op + 8;
        break;
    case OPERANDS_BIND_PARAMS: {
        // A count byte is followed by that many 2-byte names at even addresses: for an opcode at
        // 10 and a count of 2 in an aligned buffer, the names are at 12 and 14 and the next
        // instruction at 16. In the loop op only signals failure; afterwards it is set back to the
        // count byte.
        op = operand(at + 1, 1, 1);
        next = op + 1;
        const int count = op ? static_cast<uint8_t>(buf[op]) : 0;
        for (int i = 0; i < count && op; ++i) {
            const uint32_t name = operand(next, 2, 2);
            op = name;
            next = name + 2;
        }
        op = op ? at + 1 : 0;
        break;
    }
    case OPERANDS_ENDSWITCH: {
        op = operand(at + 1, 4, 4);
        if (op) {
            uint32_t count;
            std::memcpy(&count, buf + op, 4);
            // Dividing the room instead of multiplying the count keeps the test right for counts
            // whose product with 8 would wrap.
            if (count > (end - (op + 4)) / 8)
                return "a switch table lies outside its function";
            next = op + 4 + 8 * count;
        }
        break;
    }
    case OPERANDS_UNKNOWN:
        break;
    }
    // After a failed operand, next was computed from 0 and means nothing, so d is left unwritten.
    if (!op)
        return "an operand runs outside its function";
    d->operand = op;
    d->next = next;
    return nullptr;
}

// One function's code, [begin, end) as buffer offsets, walked from its first instruction along
// every path the interpreter can take.
class FunctionCheck {
public:
    FunctionCheck(scriptInstance_t inst, const char *buffer, const ObjPatchSites &sites, uint32_t begin, uint32_t end)
        : m_inst(inst), m_buf(buffer), m_sites(sites), m_begin(begin), m_end(end), m_seen(end - begin)
    {
    }

    // Uses a worklist instead of recursion. m_seen marks starting offsets, one entry per code
    // byte, so loops in the script end the walk, and a jump into the middle of an instruction gets
    // a decoding of its own that must pass as well. Bytes that no path reaches are not examined.
    const char *Run()
    {
        m_work.push_back(m_begin);
        while (!m_work.empty() && !m_error) {
            const uint32_t at = m_work.back();
            m_work.pop_back();
            if (m_seen[at - m_begin])
                continue;
            m_seen[at - m_begin] = 1;
            Instruction(at);
        }
        return m_error;
    }

private:
    void Fail(const char *why, uint32_t at)
    {
        // Thread-local storage lets the text outlive this object; the next failure on the same
        // thread overwrites it.
        thread_local char t_reason[256];
        if (m_error)
            return;
        I_snprintf(t_reason, sizeof(t_reason), "%s at offset %u", why, at);
        m_error = t_reason;
    }
    template <class T> T Get(uint32_t offset) const
    {
        T value;
        std::memcpy(&value, m_buf + offset, sizeof(T));
        return value;
    }
    void Next(uint32_t target, uint32_t at)
    {
        // m_end itself is refused too: a path has to return or jump away before it runs off the
        // last instruction.
        if (target < m_begin || target >= m_end)
            return Fail("the code runs outside its function", at);
        m_work.push_back(target);
    }
    // A target of the code, from an absolute position plus a displacement that wraps as the
    // interpreter's address arithmetic does.
    uint32_t Displaced(uint32_t from, int32_t displacement) const
    {
        // The base cancels out, leaving a 32-bit sum: 120 with -20 gives 100, while 10 with -20
        // gives 4,294,967,286, which the callers' range tests refuse.
        const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_buf));
        return static_cast<uint32_t>(base + from + static_cast<uint32_t>(displacement)) - base;
    }
    bool IsName(uint32_t operand) const { return Has(m_sites.names, operand) || Has(m_sites.strings, operand); }
    bool CallsFunction(uint32_t operand) const
    {
        // Reads the address that linking stored in the operand, so the answer has a meaning only
        // after the patches are applied.
        return Scr_IsFunctionStart(m_inst, Get<const char *>(operand));
    }

    void Instruction(uint32_t at);
    void Switch(uint32_t at, uint32_t operand);

    scriptInstance_t m_inst;
    const char *m_buf;
    const ObjPatchSites &m_sites;
    uint32_t m_begin;
    uint32_t m_end;
    std::vector<uint8_t> m_seen;
    std::vector<uint32_t> m_work;
    const char *m_error = nullptr;
};

// Checks one instruction and queues the places where execution can go next. Decode has to succeed
// before any operand is read, because it establishes that the operand lies inside the function.
void FunctionCheck::Instruction(uint32_t at)
{
    const int opcode = static_cast<uint8_t>(m_buf[at]);
    if (IsDebuggerOnlyOpcode(opcode))
        return Fail("an opcode that only the debugger uses", at);
    Decoded d;
    if (const char *why = Decode(m_buf, at, m_end, &d))
        return Fail(why, at);
    const uint32_t operand = d.operand;
    const uint32_t next = d.next;
    // The byte before a vector's floats marks them as a constant, never reference counted.
    if (opcode == OP_PushVector && !m_buf[operand - 1])
        return Fail("a constant vector lacks its constant mark", at);
    if (opcode == OP_BindParams) {
        uint32_t name = at + 2;
        // Steps from name to name with the same alignment as Decode, which has already shown that
        // they all fit.
        for (int i = 0; i < static_cast<uint8_t>(m_buf[at + 1]); ++i, name += 2) {
            name = Scr_AlignedObjOffset(m_buf, name, 2);
            if (!IsName(name))
                return Fail("a parameter name is no string of the file", at);
        }
    }
    if (IsNameOperandOpcode(opcode) && !IsName(operand))
        return Fail("a name operand is no string of the file", at);
    // The interpreter counts references to what it pushes: only a script string will do.
    if ((opcode == OP_PushString || opcode == OP_PushLocString) && !Has(m_sites.strings, operand))
        return Fail("a string operand is no script string of the file", at);
    // End and Return queue nothing, Jump its target and Switch its cases. The others reach the
    // last line and queue the following instruction, conditional jumps and DevBlock in addition to
    // their target. A called function is not entered from here.
    switch (opcode) {
    case OP_End:
    case OP_Return:
        return;
    case OP_PushAnimation:
        if (!Has(m_sites.animations, operand))
            return Fail("an animation operand is no animation reference of the file", at);
        break;
    case OP_ProfileStart:
        if (!Has(m_sites.profilePoints, operand))
            return Fail("a profile operand is no profile point of the file", at);
        break;
    case OP_CallBuiltin:
        // Builtin calls and references are listed by the offset of their opcode, whereas strings,
        // names, animations and profile points are listed by that of their operand.
        if (!Has(m_sites.builtinCalls, at))
            return Fail("a builtin call was not linked", at);
        break;
    case OP_CallBuiltinMethod:
        if (!Has(m_sites.builtinMethodCalls, at))
            return Fail("a builtin method call was not linked", at);
        break;
    case OP_Call:
    case OP_CallMethod:
    case OP_Thread:
    case OP_MethodThread:
        if (!CallsFunction(operand))
            return Fail("a call does not enter a function", at);
        break;
    case OP_PushFunction:
        // The reference may be to a builtin, recognised by its site, or to a script function,
        // recognised by the address in the operand.
        if (!Has(m_sites.builtinRefs, at) && !CallsFunction(operand))
            return Fail("a function reference names no function", at);
        break;
    case OP_JumpIfFalse:
    case OP_JumpIfTrue:
    case OP_JumpIfFalseKeep:
    case OP_JumpIfTrueKeep:
    case OP_DevBlock:
        // The displacement is signed and counts from the following instruction: with next at 204,
        // -10 leads to 194.
        Next(Displaced(next, Get<int16_t>(operand)), at);
        break;
    case OP_Jump:
        return Next(Displaced(next, Get<int16_t>(operand)), at);
    case OP_Switch:
        return Switch(at, operand);
    default:
        break;
    }
    Next(next, at);
}

// The case table: its count at the first 4-byte boundary at or after the position after the
// offset plus the offset, then count {case value, jump} pairs, and code after it.
void FunctionCheck::Switch(uint32_t at, uint32_t operand)
{
    const uint32_t table = Scr_AlignedObjOffset(m_buf, Displaced(operand + 4, Get<int32_t>(operand)), 4);
    if (table < m_begin || table >= m_end || m_end - table < 4)
        return Fail("a switch table lies outside its function", at);
    const uint32_t count = Get<uint32_t>(table);
    // At least one byte must remain for the code after the table, hence room - 1: 17 bytes of room
    // allow 2 pairs, 16 bytes just 1. This bound also keeps 8 * count from wrapping.
    const uint32_t room = m_end - (table + 4);
    if (!room || count > (room - 1) / 8)
        return Fail("a switch table lies outside its function", at);
    for (uint32_t i = 0; i < count && !m_error; ++i) {
        // A case jump counts from the end of its own pair. With the table at 400, the first pair
        // spans 404 to 412, its displacement is read at 408 and applied to 412.
        const uint32_t entryEnd = table + 4 + 8 * i + 8;
        Next(Displaced(entryEnd, Get<int32_t>(entryEnd - 4)), at);
    }
    Next(table + 4 + 8 * count, at);
}

void SortSites(ObjPatchSites &sites)
{
    // Has depends on this order, so a list added to ObjPatchSites and searched there needs its
    // place here.
    for (std::vector<uint32_t> *list : {&sites.strings, &sites.names, &sites.animations, &sites.profilePoints, &sites.builtinCalls,
                                        &sites.builtinMethodCalls, &sites.builtinRefs})
        std::sort(list->begin(), list->end());
}

} // namespace

// Needs a file that passed Scr_CheckObjLayout and whose calls are linked, as the walk inspects
// stored addresses. The caller's lists are sorted in place. The first failing function ends the
// check, and its text stays valid until the next failure on this thread.
const char *Scr_VerifyObjCode(scriptInstance_t inst, const char *buffer, ObjPatchSites &sites)
{
    SortSites(sites);
    const GscObjHeader h = Scr_GetObjHeader(buffer);
    for (int i = 0; i < h.exportCount; ++i) {
        const uint32_t begin = Scr_GetObjExport(buffer, i).codeOffset;
        const uint32_t end = static_cast<uint32_t>(Scr_GetObjExportCodeEnd(buffer, i) - buffer);
        FunctionCheck check(inst, buffer, sites, begin, end);
        if (const char *error = check.Run())
            return error;
    }
    return nullptr;
}

// Scans each function front to back instead of along its jumps, and moves on to the next function
// when an instruction cannot be decoded. A stored position is the byte right after the wait
// opcode. Exactly max waits still succeed; one more gives -1, with the array already filled.
int Scr_CollectObjWaitPositions(const char *buffer, const char **positions, int max)
{
    int count = 0;
    const GscObjHeader h = Scr_GetObjHeader(buffer);
    for (int i = 0; i < h.exportCount; ++i) {
        const uint32_t end = static_cast<uint32_t>(Scr_GetObjExportCodeEnd(buffer, i) - buffer);
        Decoded d;
        for (uint32_t at = Scr_GetObjExport(buffer, i).codeOffset; at < end && !Decode(buffer, at, end, &d);
             at = d.next) {
            switch (static_cast<uint8_t>(buffer[at])) {
            case OP_Wait:
            case OP_WaitTillFrameEnd:
            case OP_WaitTillMatch:
            case OP_WaitTill:
            case OP_WaitRealTime:
                if (count >= max)
                    return -1;
                positions[count++] = buffer + at + 1;
                break;
            default:
                break;
            }
        }
    }
    return count;
}

// Yields one entry per byte, 1 where an instruction begins. The pass ends at the first instruction
// that cannot be decoded, and the entries from there on stay 0. A null start or a reversed range
// gives an empty vector.
std::vector<uint8_t> Scr_MarkInstructionStarts(scriptInstance_t inst, const char *start, const char *end)
{
    if (!start || end < start)
        return {};
    const uint32_t size = static_cast<uint32_t>(end - start);
    std::vector<uint8_t> starts(size);
    Decoded d;
    for (uint32_t at = 0; at < size; at = d.next) {
        // start serves as the buffer here, so offsets count from it and not from the file.
        // Operands are still found correctly because Scr_AlignedObjOffset aligns by address.
        if (Decode(start, at, size, &d, Scr_GetCodeOpcode(inst, start + at)))
            break;
        starts[at] = 1;
    }
    return starts;
}
