#include "clientscript/scr_savegame.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clientscript/scr_animtree.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_objcheck.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_debugger.h"
#include "clientscript/scr_stringlist.h"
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

// What the checking pass keeps of each child: its integer key (-1 for any other key), its value's
// type and the saved id of an object value.
struct SavedChild {
    int intKey = -1;
    int valueType = VAR_UNDEFINED;
    unsigned int valueObject = 0;
};

// What the checking pass keeps of each saved object for the checks across objects.
struct SavedObject {
    int type = VAR_STRUCT;
    unsigned int entnum = 0;
    unsigned int classnum = 0;
    unsigned int nextDead = 0; // a dead entity's link in the removed-entity list
    unsigned int parent = 0;   // a child thread's parent
    std::vector<SavedChild> children;
};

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

// What a saved code position must be: a function value the first instruction of a function, any
// other position (a resume position, a return position) the start of an instruction.
enum class CodePosKind { Instruction, Function };

// The instruction starts of each function a code position lay in (Scr_MarkInstructionStarts), by
// the function's first instruction: each function is walked once for the whole restore.
using InstructionStarts = std::map<const char *, std::vector<uint8_t>>;

// One pass over the stream. The checking pass changes nothing of the instance; the restoring
// pass reads the same stream again and builds the objects.
class Restorer {
public:
    Restorer(scriptInstance_t inst, MemoryFile *file, bool apply, InstructionStarts *starts,
             const EntityTableSizes *tableSizes = nullptr)
        : m_inst(inst), m_file(file), m_apply(apply), m_starts(starts), m_tableSizes(tableSizes)
    {
    }
    void Run();
    const char *ReadCodePos(CodePosKind kind);

private:
    void Read(void *out, int size);
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    // A float that scripts may compute with: never a NaN.
    float Number(const char *what);
    std::string Text(int maxChars, const char *what);
    unsigned int ReadString();
    unsigned int ReadOptionalString();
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
    void CheckWaits(const SavedRoots &roots) const;
    void CheckCycles(const SavedRoots &roots) const;
    void CheckCapacity() const;

    scriptInstance_t m_inst;
    MemoryFile *m_file;
    bool m_apply;
    InstructionStarts *m_starts;
    const EntityTableSizes *m_tableSizes;
    unsigned int m_count = 0;
    bool m_array = false; // the object whose children are read is an array
    // Checking pass: the saved objects by saved id, and the one whose contents are read.
    std::vector<SavedObject> m_saved;
    SavedObject *m_current = nullptr;
    std::vector<unsigned int> m_threads; // saved ids that must be threads: stack locals, parents
    // Saved ids that scripts and the VM take as objects of their own, never threads: object
    // values and the selves of threads.
    std::vector<unsigned int> m_objectValues;
    unsigned int m_children = 0; // every child the state creates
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

unsigned int Restorer::ReadString()
{
    const std::string text = Text(SL_MAX_STRING_LEN - 1, "string");
    if (!m_apply)
        return 0;
    return SL_GetStringOfSize(text.c_str(), 0, static_cast<int>(text.size()) + 1, MT_TYPE_SCRIPT_STRING);
}

unsigned int Restorer::ReadOptionalString()
{
    return U8() ? ReadString() : 0;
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

const char *Restorer::ReadCodePos(CodePosKind kind)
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
    if (!found->second[pos - functionStart])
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
    if (bufLen >= 0x10000)
        Refuse("saved stack too large");
    VariableStackBuffer *stack = nullptr;
    if (m_apply) {
        stack = static_cast<VariableStackBuffer *>(MT_Alloc(static_cast<int>(bufLen), MT_TYPE_THREAD));
        ++gScrVarPub[m_inst].numScriptThreads;
        stack->size = static_cast<uint16_t>(size);
        stack->bufLen = static_cast<uint16_t>(bufLen);
        stack->callSitePos = nullptr;
    }
    const char *pos = ReadCodePos(CodePosKind::Instruction);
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
    char *slot = stack ? reinterpret_cast<char *>(stack) + SCR_STACK_ARCHIVE_HEADER_SIZE : nullptr;
    for (unsigned int i = 0; i < size; ++i) {
        const VariableValue value = ReadValue();
        if (value.type == VAR_STACK)
            Refuse("stack inside a stack");
        if (slot) {
            slot[0] = static_cast<char>(value.type);
            std::memcpy(slot + 1, &value.u, 4);
            slot += SCR_STACK_ARCHIVE_SLOT_SIZE;
        }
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
        if (!m_apply)
            m_objectValues.push_back(self);
        uint32_t payload = 0;
        if (kind == 2)
            payload = ReadOptionalString();
        else if (kind == 3)
            payload = U32();
        else if (kind == 4) {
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
        const unsigned int name = ReadString();
        keyRef->type = VAR_STRING;
        keyRef->u.stringValue = name;
        return name;
    }
    case 5: {
        const unsigned int id = ObjectRef(b);
        if (!id)
            Refuse("array key of no object");
        keyRef->type = VAR_POINTER;
        keyRef->u.pointerValue = id;
        return OBJECT_KEY_BASE + id;
    }
    default: Refuse("bad array key");
    }
    if (!IsValidArrayIndex(m_inst, index))
        Refuse("array index out of range");
    *intKey = index;
    return GetInternalVariableIndex(m_inst, index);
}

unsigned int Restorer::ReadFieldName()
{
    const uint8_t b = U8();
    unsigned int name = b >> 2;
    static const int shifts[3] = {6, 14, 22};
    for (int i = 0; i < (b & 3); ++i)
        name |= static_cast<unsigned int>(U8()) << shifts[i];
    if (!name || name > Scr_GetCanonicalStringCount())
        Refuse("unknown field name " + std::to_string(name));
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
        const VariableValue value = ReadValue();
        // The VM keeps saved stacks only in its wait lists, which a restored state cannot hold
        // (see CheckWaits): a stack anywhere else would never run nor be freed.
        if (value.type == VAR_STACK)
            Refuse("saved stack outside a wait list");
        SavedChild child;
        child.valueType = value.type;
        if (value.type == VAR_POINTER)
            child.valueObject = value.u.pointerValue;
        if (m_array) {
            VariableValue keyRef;
            const unsigned int name = ReadArrayKey(&keyRef, &child.intKey);
            StoreChild(id, name, value);
            Release(keyRef);
        } else {
            StoreChild(id, ReadFieldName(), value);
        }
        if (m_current)
            m_current->children.push_back(child);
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
    if (!m_apply)
        m_saved.resize(m_count + 1);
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
        CheckEntities(saved);
        CheckThreads();
        CheckObjectValues();
        CheckWaits(saved);
        CheckCycles(saved);
        CheckCapacity();
    }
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

// Threads are the VM's own: no value of a script and no thread's self is one.
void Restorer::CheckObjectValues() const
{
    for (const unsigned int saved : m_objectValues) {
        if (IsThread(saved))
            Refuse("a value or a thread's self is a thread");
    }
}

// A restored state has no notify lists (their names are no field names) and no saved stacks in
// its wait lists, so no thread can be waiting: the pause array (threads waiting on notifies) is
// empty, and each entry of the time array leads to an empty list of waiting threads.
void Restorer::CheckWaits(const SavedRoots &roots) const
{
    if (!m_saved[roots.pauseArray].children.empty())
        Refuse("threads wait on notifies");
    for (const SavedChild &entry : m_saved[roots.timeArray].children) {
        if (entry.valueType != VAR_POINTER)
            Refuse("a time array entry is no object");
        const SavedObject &list = m_saved[entry.valueObject];
        if (list.type != VAR_ARRAY || !list.children.empty())
            Refuse("a time array entry is no empty list");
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
    try {
        Restorer(inst, checkFile.get(), false, &starts, &entityTableSizes).Run();
    } catch (const RestoreRefused &refused) {
        Com_PrintError(CON_CHANNEL_SCRIPT, "Scr_LoadGameState: bad saved script state: %s\n", refused.reason.c_str());
        return false;
    }
    pub.varUsagePos = "<save game variable>";
    try {
        Restorer(inst, memFile, true, &starts).Run();
    } catch (const RestoreRefused &refused) {
        // The check read the same bytes; only a code position can resolve differently now.
        Com_PrintError(CON_CHANNEL_SCRIPT, "Scr_LoadGameState: bad saved script state: %s\n", refused.reason.c_str());
        pub.varUsagePos = nullptr;
        return false;
    }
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
    for (unsigned int saved = 1; saved <= pub.savecount; ++saved) {
        const unsigned int id = pub.saveIdMapRev[saved];
        // A restored thread neither runs nor waits (the state holds no wait): it is ended, so its
        // self is let go as the VM lets go of the self of a thread that ends.
        const int type = GetObjectType(inst, id);
        if (type >= VAR_THREAD && type <= VAR_CHILD_THREAD)
            Scr_KillThread(inst, id);
        Scr_RemoveRefToObject(inst, id);
    }
    pub.savecount = 0;
    Scr_DebuggerMarkRefresh(inst);
    pub.varUsagePos = nullptr;
}
