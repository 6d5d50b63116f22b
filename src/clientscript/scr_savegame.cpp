#include "clientscript/scr_savegame.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "clientscript/scr_animtree.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_objcheck.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_debugger.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_code.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_filenames.h"
#include "universal/memfile.h"
#include "xanim/xanim.h"

namespace {

enum : int {
    RESTORE_RING_SIZE = 16,
    RESTORE_NAME_SIZE = 64,
    RESTORE_FILE_NAME_MAX = 256,
};

thread_local uint16_t s_recentIds[RESTORE_RING_SIZE];
thread_local int s_recentPos;

// A refused stream: the reason is printed and the restore ends.
struct RestoreRefused {
    std::string reason;
};

[[noreturn]] void Refuse(const std::string &reason)
{
    throw RestoreRefused{reason};
}

ObjectVariableValue *Obj(scriptInstance_t inst, unsigned int id)
{
    return &gScrVarGlob[inst].objectVariableValue[id];
}

void RaiseRootCount(scriptInstance_t inst, unsigned int id)
{
    if (scrVarDebugPub_t *debug = gScrVarDebugPub[inst])
        debug->rootRefCount[id] = static_cast<uint16_t>(debug->rootRefCount[id] + 1);
}

// How a child is keyed: a field name (every object but an array), or an array's integer, string
// or object key.
enum class KeyKind : uint8_t { Field, Int, String, Object };

// What the checking pass keeps of each child: its key, its value's type, the saved id of an object
// value and the saved stack a stack value is (an index of the pass's stacks).
struct SavedChild {
    KeyKind keyKind = KeyKind::Field;
    unsigned int name = 0;      // a field name
    int intKey = -1;            // an integer key, -1 for any other key
    std::string stringKey;      // a string key
    unsigned int keyObject = 0; // an object key
    int valueType = VAR_UNDEFINED;
    unsigned int valueObject = 0;
    int stack = -1;
};

// What the checking pass keeps of each saved stack.
struct SavedStack {
    unsigned int localId = 0; // the innermost thread
    unsigned int frames = 0;  // frames above the start thread's: its VAR_CODEPOS slots
    bool atInstruction = false;
    int afterOpcode = -1;        // the opcode of an instruction that begins right before the position
    unsigned int matchCount = 0; // the byte at the position (a waittillmatch's count)
    unsigned int topValues = 0;  // the plain values above the innermost frame's marker
};

// What the checking pass keeps of each saved object for the checks across objects.
struct SavedObject {
    int type = VAR_STRUCT;
    unsigned int entnum = 0;
    unsigned int classnum = 0;
    unsigned int nextDead = 0; // a dead entity's link in the removed-entity list
    unsigned int parent = 0;   // a child thread's parent
    unsigned int self = 0;     // a thread's self
    unsigned int waitTime = 0; // a time thread's
    bool hasNotifyName = false;
    std::string notifyName; // a notify thread's
    std::vector<SavedChild> children;
};

// What the restoring pass does beyond reading, as the checking pass found it: the threads of a
// saved stack's frames below its innermost one, which the stack holds as the VM's stacks hold
// each thread of their chain, and the threads that neither wait nor belong to a waiting chain.
struct RestorePlan {
    std::vector<unsigned int> chainRefs;
    std::vector<unsigned int> orphans;
};

// The saved ids of the orphan threads of the last restore of each instance: ended with it.
std::vector<unsigned int> s_orphanThreads[SCRIPT_INSTANCE_MAX];

// The roots of the instance, as saved ids.
struct SavedRoots {
    unsigned int level = 0;
    unsigned int anim = 0;
    unsigned int timeArray = 0;
    unsigned int pauseArray = 0;
    unsigned int freeEntList = 0;
    unsigned int classes[CLASS_NUM_COUNT] = {};
    unsigned int entArrays[CLASS_NUM_COUNT] = {};
};

using EntityTableSizes = unsigned int[CLASS_NUM_COUNT];

// What a saved code position must be: a function value the first instruction of a function, a
// saved stack's resume position the start of an instruction or a waittillmatch's count (which the
// wait steps over when it matches), any other position (a return position) the start of an
// instruction.
enum class CodePosKind { Instruction, Function, Resume };

// Where a resume position lies.
struct ResumeInfo {
    bool atInstruction = false;
    int afterOpcode = -1;
};

// The instruction starts of each function a code position lay in (Scr_MarkInstructionStarts), by
// the function's first instruction: each function is walked once for the whole restore.
using InstructionStarts = std::map<const char *, std::vector<uint8_t>>;

// One pass over the stream. The checking pass changes nothing of the instance; the restoring
// pass reads the same stream again and builds the objects.
class Restorer {
public:
    Restorer(scriptInstance_t inst, MemoryFile *file, bool apply, InstructionStarts *starts,
             const EntityTableSizes *tableSizes = nullptr, RestorePlan *plan = nullptr)
        : m_inst(inst), m_file(file), m_apply(apply), m_starts(starts), m_tableSizes(tableSizes), m_plan(plan)
    {
    }
    void Run();
    const char *ReadCodePos(CodePosKind kind, ResumeInfo *resume = nullptr);

private:
    void Read(void *out, int size);
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    // A float that scripts may compute with: never a NaN.
    float Number(const char *what);
    std::string Text(int maxChars, const char *what);
    std::string StringText();
    unsigned int Intern(const std::string &text) const;
    unsigned int ReadString();
    unsigned int ObjectRef(uint8_t tag);
    unsigned int RootRef(const char *what);
    VariableValue ReadValue();
    VariableStackBuffer *ReadStack();
    // The object's type.
    int ReadObjectKind(unsigned int id);
    void ReadChildren(unsigned int id);
    unsigned int ReadArrayKey(VariableValue *keyRef, int *intKey);
    unsigned int ReadFieldName();
    void StoreChild(unsigned int parent, unsigned int name, const VariableValue &value);
    void Release(const VariableValue &value);
    void SetObject(unsigned int id, uint32_t typeAndPayload, uint16_t word);
    static void CheckPayload(uint32_t value, const char *what);
    bool IsThread(unsigned int saved) const;
    void CheckEntities(const SavedRoots &roots) const;
    void CheckEntityArray(unsigned int classnum, unsigned int savedArray) const;
    void CheckThreads() const;
    void CheckObjectValues() const;
    void CheckRoots(const SavedRoots &roots) const;
    void CheckFieldNames(const SavedRoots &roots) const;
    void CheckWaits(const SavedRoots &roots) const;
    void CheckChain(unsigned int start, const SavedStack &stack, std::vector<bool> &live) const;
    void CheckCycles(const SavedRoots &roots) const;
    void CheckCapacity() const;

    scriptInstance_t m_inst;
    MemoryFile *m_file;
    bool m_apply;
    InstructionStarts *m_starts;
    const EntityTableSizes *m_tableSizes;
    RestorePlan *m_plan;
    unsigned int m_count = 0;
    bool m_array = false; // the object whose children are read is an array
    // Checking pass: the saved objects by saved id, and the one whose contents are read.
    std::vector<SavedObject> m_saved;
    SavedObject *m_current = nullptr;
    std::vector<unsigned int> m_threads; // saved ids that must be threads: stack locals, parents
    // Saved ids that scripts take as objects of their own, never threads: object values.
    std::vector<unsigned int> m_objectValues;
    std::vector<SavedStack> m_stacks;
    int m_lastStack = -1;             // the stack the last value read was
    std::vector<unsigned int> m_refs; // references to each saved id in the stream
    unsigned int m_children = 0;      // every child the state creates
};

void Restorer::Read(void *out, int size)
{
    MemFile_ReadData(m_file, size, out);
    if (m_file->memoryOverflow)
        Refuse("the state ends early");
}

uint8_t Restorer::U8()
{
    uint8_t v;
    Read(&v, 1);
    return v;
}

uint16_t Restorer::U16()
{
    uint8_t b[2];
    Read(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t Restorer::U32()
{
    uint8_t b[4];
    Read(b, 4);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

float Restorer::Number(const char *what)
{
    const float f = MemFile_ReadFloat(m_file);
    if (m_file->memoryOverflow)
        Refuse("the state ends early");
    if (std::isnan(f))
        Refuse(std::string(what) + " is not a number");
    return f;
}

std::string Restorer::Text(int maxChars, const char *what)
{
    std::string text;
    for (;;) {
        const char c = static_cast<char>(U8());
        if (!c)
            return text;
        if (static_cast<int>(text.size()) >= maxChars)
            Refuse(std::string(what) + " too long");
        text += c;
    }
}

std::string Restorer::StringText()
{
    return Text(SL_MAX_STRING_LEN - 1, "string");
}

unsigned int Restorer::Intern(const std::string &text) const
{
    if (!m_apply)
        return 0;
    return SL_GetStringOfSize(text.c_str(), 0, static_cast<int>(text.size()) + 1, MT_TYPE_SCRIPT_STRING);
}

unsigned int Restorer::ReadString()
{
    return Intern(StringText());
}

void Restorer::CheckPayload(uint32_t value, const char *what)
{
    // The payload lies in the 24 bits above the type byte.
    if (value & ~VAR_NAME_LOW_MASK)
        Refuse(std::string(what) + " out of range");
}

unsigned int Restorer::ObjectRef(uint8_t tag)
{
    ASSERT(tag & 7);
    unsigned int saved;
    if (tag < 8) {
        saved = U16();
    } else {
        const int back = ((tag >> 3) + 1) / 2;
        saved = s_recentIds[(s_recentPos + back) % RESTORE_RING_SIZE] + ((tag >> 3) & 1);
    }
    if (saved > m_count)
        Refuse("object id " + std::to_string(saved) + " not in the state");
    if (!m_apply && saved)
        ++m_refs[saved];
    s_recentIds[s_recentPos] = static_cast<uint16_t>(saved);
    s_recentPos = (s_recentPos + RESTORE_RING_SIZE - 1) % RESTORE_RING_SIZE;
    if (!m_apply || !saved)
        return saved;
    const unsigned int live = gScrVarPub[m_inst].saveIdMapRev[saved];
    Scr_AddRefToObject(m_inst, live);
    return live;
}

unsigned int Restorer::RootRef(const char *what)
{
    const uint8_t tag = U8();
    if (!tag)
        return 0;
    if (!(tag & 7))
        Refuse(std::string(what) + " is no object");
    return ObjectRef(tag);
}

// Code positions

const char *Restorer::ReadCodePos(CodePosKind kind, ResumeInfo *resume)
{
    const std::string path = Text(RESTORE_FILE_NAME_MAX - 1, "file name");
    char file[RESTORE_FILE_NAME_MAX];
    Com_StripExtension(path.c_str(), file);
    if (std::strlen(file) >= RESTORE_NAME_SIZE)
        Refuse("file name too long");
    const std::string function = Text(RESTORE_NAME_SIZE - 1, "function name");
    U32();
    const int32_t offset = static_cast<int32_t>(U32());
    if (offset < -1)
        Refuse("bad code offset");
    if (offset == -1)
        return nullptr;
    unsigned int key;
    const char *start = Scr_GetFunctionHandle(m_inst, file, function.c_str(), &key, false);
    if (!start)
        Refuse(std::string("no script ") + file);
    const char *end = start + 1;
    for (int i = 0; i < gObjFileInfoCount[m_inst]; ++i) {
        const objFileInfo_t &record = gObjFileInfo[m_inst][i];
        if (start >= record.codeStart && start < record.codeEnd)
            end = record.codeEnd;
    }
    if (offset >= end - start)
        Refuse("code offset outside its file");
    // The interpreter runs from a position as from an instruction: one inside an instruction
    // would run its operands as code.
    const char *pos = start + offset;
    const char *functionStart;
    const char *functionEnd;
    if (!Scr_FindFunctionCode(m_inst, pos, &functionStart, &functionEnd))
        Refuse("code offset in no function");
    if (kind == CodePosKind::Function) {
        if (pos != functionStart)
            Refuse("function value is no function's start");
        return pos;
    }
    auto found = m_starts->find(functionStart);
    if (found == m_starts->end())
        found = m_starts->emplace(functionStart, Scr_MarkInstructionStarts(m_inst, functionStart, functionEnd)).first;
    const std::vector<uint8_t> &starts = found->second;
    const size_t at = static_cast<size_t>(pos - functionStart);
    const bool atInstruction = at < starts.size() && starts[at];
    if (kind == CodePosKind::Resume) {
        const int afterOpcode = at && at <= starts.size() && starts[at - 1] ? Scr_GetCodeOpcode(m_inst, pos - 1) : -1;
        if (!atInstruction && afterOpcode != OP_WaitTillMatch)
            Refuse("code offset inside an instruction");
        *resume = {atInstruction, afterOpcode};
        return pos;
    }
    if (!atInstruction)
        Refuse("code offset inside an instruction");
    return pos;
}

// Values

VariableValue Restorer::ReadValue()
{
    VariableValue value;
    value.u.intValue = 0;
    const uint8_t tag = U8();
    if (tag & 7) {
        value.type = VAR_POINTER;
        value.u.pointerValue = ObjectRef(tag);
        if (!value.u.pointerValue)
            Refuse("reference to no object");
        if (!m_apply)
            m_objectValues.push_back(value.u.pointerValue);
        return value;
    }
    value.type = tag >> 3;
    switch (value.type) {
    case VAR_UNDEFINED:
    case VAR_PRECODEPOS: break;
    case VAR_STRING:
    case VAR_LOCALIZED_STRING: value.u.stringValue = ReadString(); break;
    case VAR_VECTOR: {
        float v[3];
        for (float &f : v)
            f = Number("vector component");
        if (m_apply)
            value.u.vectorValue = Scr_AllocVectorFromVec3(m_inst, v);
        break;
    }
    case VAR_FLOAT: value.u.floatValue = Number("float"); break;
    case VAR_INTEGER: value.u.uintValue = U32(); break;
    case VAR_ANIMATION: {
        // The animation tree's number and the entry in it, both indexing the loaded trees.
        value.u.uintValue = U32();
        const XAnim_s *anims = Scr_GetAnims(m_inst, value.u.uintValue >> 16);
        if (!anims || (value.u.uintValue & 0xFFFF) >= anims->size)
            Refuse("animation not in the loaded trees");
        break;
    }
    case VAR_CODEPOS: value.u.codePosValue = ReadCodePos(CodePosKind::Instruction); break;
    case VAR_FUNCTION: value.u.codePosValue = ReadCodePos(CodePosKind::Function); break;
    case VAR_STACK: value.u.stackValue = ReadStack(); break;
    default: Refuse("unknown type " + std::to_string(value.type));
    }
    return value;
}

void Restorer::Release(const VariableValue &value)
{
    if (m_apply && value.type != VAR_STACK)
        Scr_RemoveRefToValue(m_inst, &value);
}

VariableStackBuffer *Restorer::ReadStack()
{
    const unsigned int size = U16();
    const unsigned int bufLen = SCR_STACK_ARCHIVE_HEADER_SIZE + SCR_STACK_ARCHIVE_SLOT_SIZE * size;
    // The VM takes a resumed stack onto its value stack, below its top slot.
    if (bufLen >= 0x10000 || size > SCR_VM_STACK_SIZE - 2)
        Refuse("saved stack too large");
    VariableStackBuffer *stack = nullptr;
    if (m_apply) {
        stack = static_cast<VariableStackBuffer *>(MT_Alloc(static_cast<int>(bufLen), MT_TYPE_THREAD));
        ++gScrVarPub[m_inst].numScriptThreads;
        stack->size = static_cast<uint16_t>(size);
        stack->bufLen = static_cast<uint16_t>(bufLen);
        stack->callSitePos = nullptr;
    }
    ResumeInfo resume;
    const char *pos = ReadCodePos(CodePosKind::Resume, &resume);
    const uint8_t tag = U8();
    if (!(tag & 7))
        Refuse("saved stack without a thread");
    const unsigned int localId = ObjectRef(tag);
    m_threads.push_back(localId);
    if (!pos)
        Refuse("saved stack without a position");
    const int waitMs = static_cast<int>(U32());
    if (stack) {
        stack->pos = pos;
        stack->localId = static_cast<uint16_t>(localId);
        stack->waitMs = waitMs;
    }
    SavedStack saved;
    saved.localId = localId;
    saved.atInstruction = resume.atInstruction;
    saved.afterOpcode = resume.afterOpcode;
    saved.matchCount = static_cast<uint8_t>(*pos);
    char *slot = stack ? reinterpret_cast<char *>(stack) + SCR_STACK_ARCHIVE_HEADER_SIZE : nullptr;
    for (unsigned int i = 0; i < size; ++i) {
        const VariableValue value = ReadValue();
        if (value.type == VAR_STACK)
            Refuse("stack inside a stack");
        // A frame marker holds the position its frame returns to.
        if (value.type == VAR_CODEPOS && !value.u.codePosValue)
            Refuse("saved stack frame without a position");
        if (value.type == VAR_CODEPOS)
            ++saved.frames;
        saved.topValues = value.type == VAR_CODEPOS || value.type == VAR_PRECODEPOS ? 0 : saved.topValues + 1;
        if (slot) {
            slot[0] = static_cast<char>(value.type);
            std::memcpy(slot + 1, &value.u, 4);
            slot += SCR_STACK_ARCHIVE_SLOT_SIZE;
        }
    }
    if (!m_apply) {
        m_lastStack = static_cast<int>(m_stacks.size());
        m_stacks.push_back(saved);
    }
    return stack;
}

// Objects

void Restorer::SetObject(unsigned int id, uint32_t typeAndPayload, uint16_t word)
{
    if (!m_apply)
        return;
    ObjectVariableValue *entry = Obj(m_inst, id);
    entry->w = (entry->w & VAR_STAT_HAS_CHILDREN) | typeAndPayload;
    entry->u.o.u.self = word;
}

int Restorer::ReadObjectKind(unsigned int id)
{
    const uint8_t d = U8();
    const unsigned int kind = d & 7;
    if (kind >= 1 && kind <= 4) {
        const unsigned int self = ObjectRef(d);
        if (!self)
            Refuse("thread without a self");
        if (m_current)
            m_current->self = self;
        uint32_t payload = 0;
        if (kind == 2) {
            if (U8()) {
                const std::string name = StringText();
                payload = Intern(name);
                if (m_current) {
                    m_current->hasNotifyName = true;
                    m_current->notifyName = name;
                }
            }
        } else if (kind == 3) {
            payload = U32();
            if (m_current)
                m_current->waitTime = payload;
        } else if (kind == 4) {
            const uint8_t parentTag = U8();
            if (!(parentTag & 7))
                Refuse("child thread without a parent");
            payload = ObjectRef(parentTag);
            // A child thread names its parent without holding it, as the VM's child threads do.
            if (m_apply && payload)
                Scr_RemoveRefToObject(m_inst, payload);
            m_threads.push_back(payload);
            if (m_current)
                m_current->parent = payload;
        }
        CheckPayload(payload, "thread word");
        const int type = VAR_THREAD + static_cast<int>(kind) - 1;
        SetObject(id, static_cast<uint32_t>(type) | payload << VAR_NAME_BIT_SHIFT, static_cast<uint16_t>(self));
        return type;
    }
    if (kind == 5) {
        const unsigned int next = ObjectRef(d);
        if (m_current)
            m_current->nextDead = next;
        SetObject(id, VAR_DEAD_ENTITY, static_cast<uint16_t>(next));
        return VAR_DEAD_ENTITY;
    }
    if (kind)
        Refuse("bad object tag");
    const int type = d >> 3;
    if (type == VAR_ENTITY) {
        const uint16_t entnum = U16();
        const uint16_t classnum = U16();
        if (classnum >= CLASS_NUM_COUNT)
            Refuse("bad entity class");
        if (m_tableSizes && entnum >= (*m_tableSizes)[classnum])
            Refuse("entity number " + std::to_string(entnum) + " outside its class's table");
        if (m_current) {
            m_current->entnum = entnum;
            m_current->classnum = classnum;
        }
        SetObject(id, VAR_ENTITY | static_cast<uint32_t>(classnum) << VAR_NAME_BIT_SHIFT, entnum);
        return type;
    }
    if (type != VAR_STRUCT && type != VAR_ARRAY && type != VAR_DEAD_ENTITY && type != VAR_DEAD_THREAD)
        Refuse("bad object type " + std::to_string(type));
    SetObject(id, static_cast<uint32_t>(type), 0);
    return type;
}

unsigned int Restorer::ReadArrayKey(VariableValue *keyRef, int *intKey)
{
    keyRef->type = VAR_UNDEFINED;
    const uint8_t b = U8();
    int index;
    switch (b & 7) {
    case 0: index = b >> 3; break;
    case 1: index = (b >> 3) << 8 | U8(); break;
    case 2: index = (b >> 3) << 16 | U16(); break;
    case 3: index = static_cast<int>(U32()); break;
    case 4: {
        const std::string text = StringText();
        const unsigned int name = Intern(text);
        keyRef->type = VAR_STRING;
        keyRef->u.stringValue = name;
        if (m_current) {
            m_current->children.back().keyKind = KeyKind::String;
            m_current->children.back().stringKey = text;
        }
        return name;
    }
    case 5: {
        const unsigned int id = ObjectRef(b);
        if (!id)
            Refuse("array key of no object");
        keyRef->type = VAR_POINTER;
        keyRef->u.pointerValue = id;
        if (m_current) {
            m_current->children.back().keyKind = KeyKind::Object;
            m_current->children.back().keyObject = id;
        }
        return OBJECT_KEY_BASE + id;
    }
    default: Refuse("bad array key");
    }
    if (!IsValidArrayIndex(m_inst, index))
        Refuse("array index out of range");
    *intKey = index;
    if (m_current)
        m_current->children.back().keyKind = KeyKind::Int;
    return GetInternalVariableIndex(m_inst, index);
}

// The name as saved; which names an object can hold is checked once the roots are known
// (CheckFieldNames).
unsigned int Restorer::ReadFieldName()
{
    const uint8_t b = U8();
    unsigned int name = b >> 2;
    static const int shifts[3] = {6, 14, 22};
    for (int i = 0; i < (b & 3); ++i)
        name |= static_cast<unsigned int>(U8()) << shifts[i];
    if (m_current)
        m_current->children.back().name = name;
    return name;
}

void Restorer::StoreChild(unsigned int parent, unsigned int name, const VariableValue &value)
{
    if (!m_apply)
        return;
    const unsigned int child = GetVariable(m_inst, parent, name);
    // A key saved twice keeps its first value.
    if (GetValueType(m_inst, child) != VAR_UNDEFINED) {
        Release(value);
        return;
    }
    SetNewVariableValue(m_inst, child, &value);
}

void Restorer::ReadChildren(unsigned int id)
{
    const unsigned int count = U16();
    m_children += count;
    for (unsigned int i = 0; i < count; ++i) {
        m_lastStack = -1;
        const VariableValue value = ReadValue();
        if (m_current) {
            SavedChild child;
            child.valueType = value.type;
            if (value.type == VAR_POINTER)
                child.valueObject = value.u.pointerValue;
            if (value.type == VAR_STACK)
                child.stack = m_lastStack;
            m_current->children.push_back(child);
        }
        if (m_array) {
            VariableValue keyRef;
            int intKey = -1;
            const unsigned int name = ReadArrayKey(&keyRef, &intKey);
            if (m_current)
                m_current->children.back().intKey = intKey;
            StoreChild(id, name, value);
            Release(keyRef);
        } else {
            StoreChild(id, ReadFieldName(), value);
        }
    }
}

void Restorer::Run()
{
    scrVarPub_t &pub = gScrVarPub[m_inst];
    const uint32_t time = U32();
    m_count = U16();
    if (m_count >= static_cast<unsigned int>(VARIABLELIST_PARENT_SIZE(m_inst)))
        Refuse("too many objects");
    std::memset(s_recentIds, 0, sizeof(s_recentIds));
    s_recentPos = 0;
    if (m_apply) {
        pub.time = static_cast<int>(time);
        pub.savecount = m_count;
        std::memset(pub.saveIdMap, 0, sizeof(uint16_t) * VARIABLELIST_PARENT_SIZE(m_inst));
        std::memset(pub.saveIdMapRev, 0, sizeof(uint16_t) * VARIABLELIST_PARENT_SIZE(m_inst));
        for (unsigned int saved = 1; saved <= m_count; ++saved) {
            const unsigned int id = AllocObject(m_inst);
            pub.saveIdMapRev[saved] = static_cast<uint16_t>(id);
            pub.saveIdMap[id] = static_cast<uint16_t>(saved);
        }
    }
    if (!m_apply) {
        m_saved.resize(m_count + 1);
        m_refs.assign(m_count + 1, 0);
    }
    for (unsigned int saved = 1; saved <= m_count; ++saved) {
        const unsigned int id = m_apply ? pub.saveIdMapRev[saved] : 0;
        m_current = m_apply ? nullptr : &m_saved[saved];
        // Arrays take keys, every other object field names.
        const int type = ReadObjectKind(id);
        if (m_current)
            m_current->type = type;
        m_array = type == VAR_ARRAY;
        ReadChildren(id);
    }
    m_current = nullptr;
    if (pub.gameId)
        Refuse("the game variable exists");
    // The game's shutdown takes the game variable as an object.
    const VariableValue game = ReadValue();
    if (game.type != VAR_POINTER) {
        Release(game);
        Refuse("the game variable is no object");
    }
    if (m_apply) {
        pub.gameId = AllocValue(m_inst);
        SetNewVariableValue(m_inst, pub.gameId, &game);
    }
    SavedRoots saved;
    const std::pair<uint32_t *, unsigned int *> roots[] = {{&pub.levelId, &saved.level},
                                                           {&pub.animId, &saved.anim},
                                                           {&pub.timeArrayId, &saved.timeArray},
                                                           {&pub.pauseArrayId, &saved.pauseArray},
                                                           {&pub.freeEntList, &saved.freeEntList}};
    for (const auto &[root, savedRoot] : roots) {
        if (*root)
            Refuse("a root object exists");
        *savedRoot = RootRef("root");
        if (m_apply) {
            *root = *savedRoot;
            RaiseRootCount(m_inst, *savedRoot);
        }
    }
    for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
        scr_classStruct_t &cls = gScrClassMap[m_inst][classnum];
        if (cls.id || cls.entArrayId)
            Refuse("the class map exists");
        saved.classes[classnum] = RootRef("class object");
        saved.entArrays[classnum] = RootRef("entity array");
        if (m_apply) {
            cls.id = static_cast<uint16_t>(saved.classes[classnum]);
            cls.entArrayId = static_cast<uint16_t>(saved.entArrays[classnum]);
            RaiseRootCount(m_inst, saved.entArrays[classnum]);
        }
    }
    if (!m_apply) {
        CheckRoots(saved);
        CheckFieldNames(saved);
        CheckEntities(saved);
        CheckThreads();
        CheckObjectValues();
        CheckWaits(saved);
        CheckCycles(saved);
        CheckCapacity();
        return;
    }
    // Each thread of a saved stack's chain is the stack's to end, as the VM's stacks hold them.
    for (const unsigned int thread : m_plan->chainRefs)
        Scr_AddRefToObject(m_inst, pub.saveIdMapRev[thread]);
}

bool Restorer::IsThread(unsigned int saved) const
{
    return m_saved[saved].type >= VAR_THREAD && m_saved[saved].type <= VAR_CHILD_THREAD;
}

// The level, the animation object, the time and the pause arrays are walked and cleared at the
// game's shutdown: each must be there, of the kind the VM makes it.
void Restorer::CheckRoots(const SavedRoots &roots) const
{
    const std::pair<unsigned int, int> kinds[] = {
        {roots.level, VAR_STRUCT}, {roots.anim, VAR_STRUCT}, {roots.timeArray, VAR_STRUCT}, {roots.pauseArray, VAR_ARRAY}};
    for (const auto &[root, kind] : kinds) {
        if (!root)
            Refuse("a root object is missing");
        if (m_saved[root].type != kind)
            Refuse("a root object is of another kind");
    }
    for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
        for (const unsigned int root : {roots.classes[classnum], roots.entArrays[classnum]}) {
            if (root && IsThread(root))
                Refuse("a class map object is a thread");
        }
    }
}

// Threads are the VM's own: no value of a script is one.
void Restorer::CheckObjectValues() const
{
    for (const unsigned int saved : m_objectValues) {
        if (IsThread(saved))
            Refuse("a value or a thread's self is a thread");
    }
}

// The names the store and the VM give the children of an object: the time array's are times,
// an object that is notified holds its notify list under a name of its own and a parked thread
// its saved stack; every other name is a field's.
void Restorer::CheckFieldNames(const SavedRoots &roots) const
{
    for (unsigned int saved = 1; saved <= m_count; ++saved) {
        const SavedObject &object = m_saved[saved];
        if (object.type == VAR_ARRAY)
            continue;
        std::set<unsigned int> names;
        for (const SavedChild &child : object.children) {
            const unsigned int name = child.name;
            if (saved == roots.timeArray) {
                if (name > SCR_TIME_MASK)
                    Refuse("a time array entry is no time");
                if (!names.insert(name).second)
                    Refuse("a time saved twice");
                continue;
            }
            if (name == OBJECT_NOTIFY_LIST(m_inst)) {
                if (object.type != VAR_STRUCT && object.type != VAR_ENTITY)
                    Refuse("a notify list on an object that takes no notify");
            } else if (name == OBJECT_STACK(m_inst)) {
                if (object.type != VAR_NOTIFY_THREAD || object.hasNotifyName || child.valueType != VAR_STACK)
                    Refuse("a parked stack outside a parked thread");
            } else {
                if (!name || name > Scr_GetCanonicalStringCount())
                    Refuse("unknown field name " + std::to_string(name));
                continue;
            }
            if (!names.insert(name).second)
                Refuse("a wait list saved twice");
        }
    }
}

// A saved stack's frames lead from its innermost thread through child threads, one for each
// frame above the start thread's, to the thread that waits with it; the VM's frame and local
// stacks hold them. No thread is in two chains.
void Restorer::CheckChain(unsigned int start, const SavedStack &stack, std::vector<bool> &live) const
{
    if (stack.frames > MAX_VM_STACK_DEPTH - 2)
        Refuse("a saved stack has too many frames");
    unsigned int at = stack.localId;
    size_t locals = 0;
    for (unsigned int frame = 0;; ++frame) {
        if (live[at])
            Refuse("a thread is in two saved stacks");
        live[at] = true;
        locals += m_saved[at].children.size();
        if (frame == stack.frames)
            break;
        if (m_saved[at].type != VAR_CHILD_THREAD)
            Refuse("a saved stack's frames lead to no waiting thread");
        at = m_saved[at].parent;
        m_plan->chainRefs.push_back(at);
    }
    if (at != start)
        Refuse("a saved stack's frames lead to no waiting thread");
    if (locals >= SCR_LOCAL_VARS_STACK_SIZE)
        Refuse("a saved stack's threads hold too many variables");
}

// The waits, in the shapes the VM makes and walks them:
// - the time array holds, under a time, a list of the threads that wait until then, each keyed
//   by its start thread (a time thread of that time) and holding its saved stack;
// - an object that is notified (a struct or an entity) holds its notify list, which holds under
//   each notify name a list keyed by thread: a waiting start thread (a notify thread of that name)
//   with its saved stack, or an end-on (a notify thread without variables whose self is the
//   waiting thread it ends) with nothing;
// - the pause array holds, under the self of each such thread, a list that names the object it
//   waits on: one entry for each wait on a notify, and none else;
// - a parked thread (a notify thread without a name) keeps the stack of a chain that only its
//   end-ons still hold, ending at a thread with an end-on.
// Each list is held once, by its place; a wait's stack resumes where its wait left it; the
// threads of a stack's frames form its chain. A thread that is none of these is ended with the
// restore; no value, array key or self but an end-on's is a thread.
void Restorer::CheckWaits(const SavedRoots &roots) const
{
    const unsigned int timeArray = roots.timeArray;
    const unsigned int pauseArray = roots.pauseArray;
    if (m_refs[timeArray] != 1 || m_refs[pauseArray] != 1)
        Refuse("the time or the pause array is held elsewhere");
    enum : uint8_t { NONE, TIME_LIST, NOTIFY_LIST, NAME_LIST, PAUSE_LIST };
    std::vector<uint8_t> role(m_count + 1, NONE);
    const auto takeList = [&](const SavedChild &holder, uint8_t kind, bool nonEmpty) -> const SavedObject & {
        const unsigned int list = holder.valueObject;
        if (holder.valueType != VAR_POINTER)
            Refuse(kind == TIME_LIST ? "a time array entry is no object" : "a wait list entry is no object");
        if (m_saved[list].type != VAR_ARRAY)
            Refuse("a wait list is no array");
        if (role[list] != NONE || m_refs[list] != 1)
            Refuse("a wait list is held elsewhere");
        if (nonEmpty && m_saved[list].children.empty())
            Refuse("an empty wait list");
        role[list] = kind;
        return m_saved[list];
    };
    // A list's entries are keyed by objects (threads), each once.
    const auto keyedByObjects = [](const SavedObject &list, const char *what) {
        std::set<unsigned int> keys;
        for (const SavedChild &entry : list.children) {
            if (entry.keyKind != KeyKind::Object || !keys.insert(entry.keyObject).second)
                Refuse(what);
        }
    };

    struct Wait {
        bool onNotify = false;
        bool endOn = false;
        unsigned int object = 0; // notified
        int stack = -1;
        bool paused = false;
    };
    std::map<unsigned int, Wait> waits; // by thread
    const auto addWait = [&](unsigned int thread, const Wait &wait) {
        if (!waits.emplace(thread, wait).second)
            Refuse("a thread waits twice");
    };

    for (const SavedChild &entry : m_saved[timeArray].children) {
        const SavedObject &list = takeList(entry, TIME_LIST, false);
        keyedByObjects(list, "a time list entry is no thread's");
        for (const SavedChild &waiter : list.children) {
            const SavedObject &thread = m_saved[waiter.keyObject];
            if (waiter.valueType != VAR_STACK)
                Refuse("a time list entry holds no saved stack");
            if (thread.type != VAR_TIME_THREAD || thread.waitTime != entry.name)
                Refuse("a thread waits for another time than its list's");
            addWait(waiter.keyObject, {.stack = waiter.stack});
        }
    }
    for (unsigned int owner = 1; owner <= m_count; ++owner) {
        if (owner == timeArray || m_saved[owner].type == VAR_ARRAY)
            continue;
        for (const SavedChild &holder : m_saved[owner].children) {
            if (holder.name != OBJECT_NOTIFY_LIST(m_inst))
                continue;
            const SavedObject &notifyList = takeList(holder, NOTIFY_LIST, true);
            std::set<std::string> names;
            for (const SavedChild &nameEntry : notifyList.children) {
                if (nameEntry.keyKind != KeyKind::String || !names.insert(nameEntry.stringKey).second)
                    Refuse("a notify list entry is no notify name's");
                const SavedObject &list = takeList(nameEntry, NAME_LIST, true);
                keyedByObjects(list, "a notify name's list entry is no thread's");
                for (const SavedChild &waiter : list.children) {
                    const SavedObject &thread = m_saved[waiter.keyObject];
                    const bool endOn = waiter.valueType == VAR_UNDEFINED;
                    if (!endOn && waiter.valueType != VAR_STACK)
                        Refuse("a notify name's list entry is neither a saved stack nor an end-on");
                    if (thread.type != VAR_NOTIFY_THREAD || !thread.hasNotifyName ||
                        thread.notifyName != nameEntry.stringKey)
                        Refuse("a thread waits for another notify than its list's");
                    if (endOn && !thread.children.empty())
                        Refuse("an end-on holds variables");
                    addWait(waiter.keyObject, {.onNotify = true, .endOn = endOn, .object = owner, .stack = waiter.stack});
                }
            }
        }
    }

    std::set<unsigned int> pauseKeys;
    keyedByObjects(m_saved[pauseArray], "a pause array entry is no object's");
    for (const SavedChild &entry : m_saved[pauseArray].children) {
        pauseKeys.insert(entry.keyObject);
        const SavedObject &list = takeList(entry, PAUSE_LIST, true);
        keyedByObjects(list, "a pause list entry is no thread's");
        for (const SavedChild &waiter : list.children) {
            const auto found = waits.find(waiter.keyObject);
            if (found == waits.end() || !found->second.onNotify || found->second.paused ||
                waiter.valueType != VAR_POINTER || waiter.valueObject != found->second.object ||
                m_saved[waiter.keyObject].self != entry.keyObject)
                Refuse("a pause entry names no wait on a notify");
            found->second.paused = true;
        }
    }

    std::vector<bool> live(m_count + 1, false);
    for (const auto &[thread, wait] : waits) {
        if (wait.onNotify && !wait.paused)
            Refuse("a wait on a notify has no pause entry");
        if (wait.endOn)
            continue;
        const SavedStack &stack = m_stacks[wait.stack];
        CheckChain(thread, stack, live);
        // A waittill resumes after the instruction; a waittillmatch at its count, which it steps
        // over once the values below the name match the notify's.
        const bool resumes =
            !wait.onNotify ? stack.atInstruction
                           : (stack.atInstruction && stack.afterOpcode == OP_WaitTill) ||
                                 (!stack.atInstruction && stack.afterOpcode == OP_WaitTillMatch &&
                                  stack.matchCount <= stack.topValues);
        if (!resumes)
            Refuse(wait.onNotify ? "a wait on a notify resumes at no waittill" : "a saved stack resumes inside an instruction");
    }
    for (unsigned int parked = 1; parked <= m_count; ++parked) {
        for (const SavedChild &child : m_saved[parked].children) {
            if (m_saved[parked].type == VAR_ARRAY || child.name != OBJECT_STACK(m_inst))
                continue;
            const SavedStack &stack = m_stacks[child.stack];
            if (waits.count(parked))
                Refuse("a parked thread waits");
            CheckChain(parked, stack, live);
            if (!stack.atInstruction)
                Refuse("a saved stack resumes inside an instruction");
            if (!pauseKeys.count(stack.localId))
                Refuse("a parked thread has no end-on");
        }
    }

    // Saved stacks lie only where the VM keeps them; threads are keys only of its lists.
    for (unsigned int saved = 1; saved <= m_count; ++saved) {
        const SavedObject &object = m_saved[saved];
        const bool waitList = role[saved] == TIME_LIST || role[saved] == NAME_LIST;
        for (const SavedChild &child : object.children) {
            const bool parkedStack = object.type != VAR_ARRAY && child.name == OBJECT_STACK(m_inst);
            if (child.valueType == VAR_STACK && !waitList && !parkedStack)
                Refuse("saved stack outside a wait list");
            if (child.keyKind == KeyKind::Object && IsThread(child.keyObject) && role[saved] == NONE &&
                saved != pauseArray)
                Refuse("a thread as an array key");
        }
    }
    for (unsigned int thread = 1; thread <= m_count; ++thread) {
        if (!IsThread(thread))
            continue;
        const auto found = waits.find(thread);
        const bool endOn = found != waits.end() && found->second.endOn;
        const unsigned int self = m_saved[thread].self;
        if (endOn ? !live[self] : IsThread(self))
            Refuse(endOn ? "an end-on belongs to no waiting thread" : "a value or a thread's self is a thread");
        if (!live[thread] && !endOn)
            m_plan->orphans.push_back(thread);
    }
}

// The thread code takes a stack's local object and a child thread's parent as threads.
void Restorer::CheckThreads() const
{
    for (const unsigned int saved : m_threads) {
        const int type = saved ? m_saved[saved].type : VAR_UNDEFINED;
        if (type < VAR_THREAD || type > VAR_CHILD_THREAD)
            Refuse("a stack's local object or a thread's parent is no thread");
    }
    // Walking up from a child thread ends at a thread that is no child: each walk stops at a
    // thread an earlier walk already reached the end from.
    enum : uint8_t { UNSEEN, ON_WALK, ENDS };
    std::vector<uint8_t> seen(m_count + 1, UNSEEN);
    for (unsigned int saved = 1; saved <= m_count; ++saved) {
        unsigned int at = saved;
        for (; m_saved[at].type == VAR_CHILD_THREAD && seen[at] == UNSEEN; at = m_saved[at].parent)
            seen[at] = ON_WALK;
        if (seen[at] == ON_WALK)
            Refuse("a child thread is its own ancestor");
        for (at = saved; seen[at] == ON_WALK; at = m_saved[at].parent)
            seen[at] = ENDS;
    }
}

// The objects and children of the state must fit the free entries of the variable pools.
void Restorer::CheckCapacity() const
{
    const scrVarPub_t &pub = gScrVarPub[m_inst];
    if (pub.numScriptObjects + static_cast<int>(m_count) >= VARIABLELIST_PARENT_SIZE(m_inst) ||
        pub.numScriptValues + static_cast<int>(m_children) + 1 >= VARIABLELIST_CHILD_SIZE(m_inst))
        Refuse("the state does not fit the variable pools");
}

// The entity code takes a class's entity array as given: every entry an entity object of that
// class under its own number.
void Restorer::CheckEntityArray(unsigned int classnum, unsigned int savedArray) const
{
    if (!savedArray)
        return;
    if (m_saved[savedArray].type != VAR_ARRAY)
        Refuse("entity array of class " + std::to_string(classnum) + " is no array");
    for (const SavedChild &entry : m_saved[savedArray].children) {
        const unsigned int value = entry.valueObject;
        if (!value || m_saved[value].type != VAR_ENTITY || m_saved[value].classnum != classnum ||
            static_cast<int>(m_saved[value].entnum) != entry.intKey)
            Refuse("entity array of class " + std::to_string(classnum) + " holds a bad entry");
    }
}

// The game's shutdown clears the structs, the removed entities, the threads the restore ends and
// the entities of the class arrays; every other object goes with its last holder. A reference
// cycle through none of the cleared ones would hold itself for good: no script makes one, since
// arrays are copied on write, a dead thread has no variables and every entity is in its array.
void Restorer::CheckCycles(const SavedRoots &roots) const
{
    std::vector<bool> cleared(m_count + 1, false);
    for (unsigned int saved = 1; saved <= m_count; ++saved) {
        const int type = m_saved[saved].type;
        cleared[saved] = type == VAR_STRUCT || type == VAR_DEAD_ENTITY || IsThread(saved);
    }
    for (const unsigned int savedArray : roots.entArrays) {
        if (!savedArray)
            continue;
        // Of entries under one number (a 16-bit entity number, as CheckEntityArray found), the
        // array keeps the first.
        std::vector<bool> listed(0x10000, false);
        for (const SavedChild &entry : m_saved[savedArray].children) {
            if (listed[entry.intKey])
                continue;
            listed[entry.intKey] = true;
            cleared[entry.valueObject] = true;
        }
    }
    // A depth-first walk over the objects no one clears, each object's children in turn.
    enum : uint8_t { UNSEEN, ON_WALK, DONE };
    std::vector<uint8_t> state(m_count + 1, UNSEEN);
    std::vector<std::pair<unsigned int, size_t>> walk;
    for (unsigned int start = 1; start <= m_count; ++start) {
        if (cleared[start] || state[start] != UNSEEN)
            continue;
        state[start] = ON_WALK;
        walk.emplace_back(start, 0);
        while (!walk.empty()) {
            const unsigned int at = walk.back().first;
            size_t &next = walk.back().second;
            const std::vector<SavedChild> &children = m_saved[at].children;
            if (next == children.size()) {
                state[at] = DONE;
                walk.pop_back();
                continue;
            }
            const unsigned int held = children[next++].valueObject;
            if (!held || cleared[held] || state[held] == DONE)
                continue;
            if (state[held] == ON_WALK)
                Refuse("a reference cycle the shutdown cannot free");
            state[held] = ON_WALK;
            walk.emplace_back(held, 0);
        }
    }
}

// Removing the removed entities walks their list to its end: every link a dead entity, no loop.
void Restorer::CheckEntities(const SavedRoots &roots) const
{
    for (unsigned int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum)
        CheckEntityArray(classnum, roots.entArrays[classnum]);
    unsigned int steps = 0;
    for (unsigned int saved = roots.freeEntList; saved; saved = m_saved[saved].nextDead) {
        if (m_saved[saved].type != VAR_DEAD_ENTITY || ++steps > m_count)
            Refuse("bad removed-entity list");
    }
}

} // namespace

bool Scr_LoadGameState(scriptInstance_t inst, unsigned int sys, MemoryFile *memFile,
                       const unsigned int (&entityTableSizes)[CLASS_NUM_COUNT])
{
    ASSERT(sys == SCR_SYS_GAME);
    scrVarPub_t &pub = gScrVarPub[inst];
    ASSERT(!pub.varUsagePos);
    // The check reads a copy of the reader, so the restore starts where it started.
    auto checkFile = std::make_unique<MemoryFile>(*memFile);
    InstructionStarts starts;
    RestorePlan plan;
    s_orphanThreads[inst].clear();
    try {
        Restorer(inst, checkFile.get(), false, &starts, &entityTableSizes, &plan).Run();
    } catch (const RestoreRefused &refused) {
        Com_PrintError(CON_CHANNEL_SCRIPT, "Scr_LoadGameState: bad saved script state: %s\n", refused.reason.c_str());
        return false;
    }
    pub.varUsagePos = "<save game variable>";
    try {
        Restorer(inst, memFile, true, &starts, nullptr, &plan).Run();
    } catch (const RestoreRefused &refused) {
        // The check read the same bytes; only a code position can resolve differently now.
        Com_PrintError(CON_CHANNEL_SCRIPT, "Scr_LoadGameState: bad saved script state: %s\n", refused.reason.c_str());
        pub.varUsagePos = nullptr;
        return false;
    }
    s_orphanThreads[inst] = std::move(plan.orphans);
    return true;
}

unsigned int Scr_ConvertSavedId(scriptInstance_t inst, unsigned int savedId)
{
    if (!savedId)
        return 0;
    scrVarPub_t &pub = gScrVarPub[inst];
    // A saved id comes from the image.
    if (savedId >= static_cast<unsigned int>(VARIABLELIST_PARENT_SIZE(inst)))
        return 0;
    unsigned int id = pub.saveIdMapRev[savedId];
    if (!id) {
        id = AllocObject(inst);
        pub.saveIdMapRev[savedId] = static_cast<uint16_t>(id);
        pub.saveIdMap[id] = static_cast<uint16_t>(savedId);
    } else {
        Scr_AddRefToObject(inst, id);
    }
    return id;
}

unsigned int Scr_GetRestoredId(scriptInstance_t inst, unsigned int savedId)
{
    scrVarPub_t &pub = gScrVarPub[inst];
    // A saved id comes from the image.
    if (savedId >= static_cast<unsigned int>(VARIABLELIST_PARENT_SIZE(inst)) || !pub.saveIdMapRev[savedId])
        return 0;
    const unsigned int id = pub.saveIdMapRev[savedId];
    Scr_AddRefToObject(inst, id);
    return id;
}

const char *Scr_ReadCodePos(scriptInstance_t inst, MemoryFile *memFile, bool *ok)
{
    try {
        InstructionStarts starts;
        const char *pos = Restorer(inst, memFile, true, &starts).ReadCodePos(CodePosKind::Instruction);
        *ok = true;
        return pos;
    } catch (const RestoreRefused &refused) {
        Com_PrintError(CON_CHANNEL_SCRIPT, "Scr_ReadCodePos: %s\n", refused.reason.c_str());
        *ok = false;
        return nullptr;
    }
}

void Scr_ReleaseRestoredObjects(scriptInstance_t inst)
{
    scrVarPub_t &pub = gScrVarPub[inst];
    // A thread that neither waits nor belongs to a waiting chain would never run again: it is
    // ended, so its self (and its notify name) go as they go with a thread that ends.
    for (const unsigned int saved : s_orphanThreads[inst]) {
        const unsigned int id = pub.saveIdMapRev[saved];
        if (GetObjectType(inst, id) == VAR_NOTIFY_THREAD && Scr_GetThreadNotifyName(inst, id))
            Scr_ClearThreadNotifyName(inst, id);
        Scr_KillThread(inst, id);
    }
    s_orphanThreads[inst].clear();
    for (unsigned int saved = 1; saved <= pub.savecount; ++saved)
        Scr_RemoveRefToObject(inst, pub.saveIdMapRev[saved]);
    pub.savecount = 0;
    Scr_DebuggerMarkRefresh(inst);
    pub.varUsagePos = nullptr;
}
