#pragma once
// Script values and the variable store. Every value a script handles is a VariableValue (a type
// code and a 32-bit payload); objects (structs, arrays, threads, entity objects) are parent
// entries of a per-instance pool, and their named slots are child entries of a second pool,
// found by (parent, 24-bit name) through one hash table per instance. Objects, strings and
// vectors are reference counted; ids are 16-bit so values and handles stay 32-bit.
#include <cstdint>

// The two script instances: the server's game scripts and the client's scripts.
using scriptInstance_t = int;
enum : int {
    SCRIPTINSTANCE_SERVER = 0,
    SCRIPTINSTANCE_CLIENT = 1,
    SCRIPT_INSTANCE_MAX = 2,
};

// Type codes. 0..13 are values (the only types a child entry holds), 14..22 object kinds
// (only in parent entries); 23 marks a free entry; 24 and 25 are names only.
enum VarType : int32_t {
    VAR_UNDEFINED = 0,
    VAR_POINTER = 1,
    VAR_STRING = 2,
    VAR_LOCALIZED_STRING = 3,
    VAR_VECTOR = 4,
    VAR_HASH = 5,
    VAR_FLOAT = 6,
    VAR_INTEGER = 7,
    VAR_CODEPOS = 8,
    VAR_PRECODEPOS = 9,
    VAR_FUNCTION = 10,
    VAR_STACK = 11,
    VAR_ANIMATION = 12,
    VAR_DEVELOPER_CODEPOS = 13,
    VAR_THREAD = 14,
    VAR_NOTIFY_THREAD = 15,
    VAR_TIME_THREAD = 16,
    VAR_CHILD_THREAD = 17,
    VAR_STRUCT = 18,
    VAR_DEAD_ENTITY = 19,
    VAR_ENTITY = 20,
    VAR_ARRAY = 21,
    VAR_DEAD_THREAD = 22,
    VAR_COUNT = 23,
    VAR_FREE = 23,
    VAR_THREAD_LIST = 24,
    VAR_ENT_LIST = 25,
    VAR_TYPENAME_COUNT = 26,
};

// Group boundaries used by range tests.
enum : int32_t {
    FIRST_OBJECT = VAR_THREAD,
    FIRST_CLEARABLE_OBJECT = VAR_STRUCT,
    FIRST_NONFIELD_OBJECT = VAR_ARRAY,
    FIRST_DEAD_OBJECT = VAR_DEAD_THREAD,
};

enum : uint32_t {
    VAR_TYPE_MASK = 0x7F,
    VAR_STAT_HAS_CHILDREN = 0x80,
    VAR_NAME_BIT_SHIFT = 8,
    VAR_NAME_HIGH_MASK = 0xFFFFFF00,
    VAR_NAME_LOW_MASK = 0x00FFFFFF,
    SL_MAX_STRING_INDEX = 0x10000,
    OBJECT_KEY_BASE = 0x10000,           // name of an object key: 0x10000 + object id
    ARRAY_INDEX_BIAS = 0x800000,         // integer keys are stored as (i + 0x800000) & 0xFFFFFF
    ENTITY_NUM_BITS = 14,
    ENTITY_NUM_MASK = (1u << ENTITY_NUM_BITS) - 1,
};

// Pool sizes (entries per instance; ids 1..size-1, 0 = none).
enum : int {
    SERVER_VARIABLELIST_PARENT_SIZE = 24576,
    CLIENT_VARIABLELIST_PARENT_SIZE = 16384,
    SERVER_VARIABLELIST_CHILD_SIZE = 65536,
    CLIENT_VARIABLELIST_CHILD_SIZE = 65536,
    VARIABLELIST_PARENT_SIZE_MAX = SERVER_VARIABLELIST_PARENT_SIZE,
    VARIABLELIST_CHILD_SIZE_MAX = 65536,
    CHILD_VARIABLE_BUCKET_COUNT = 32768,
    CHILD_VARIABLE_BUCKET_MASK = CHILD_VARIABLE_BUCKET_COUNT - 1,
};

inline int VARIABLELIST_PARENT_SIZE(scriptInstance_t inst)
{
    return inst == SCRIPTINSTANCE_SERVER ? SERVER_VARIABLELIST_PARENT_SIZE : CLIENT_VARIABLELIST_PARENT_SIZE;
}
inline int VARIABLELIST_CHILD_SIZE(scriptInstance_t inst)
{
    return inst == SCRIPTINSTANCE_SERVER ? SERVER_VARIABLELIST_CHILD_SIZE : CLIENT_VARIABLELIST_CHILD_SIZE;
}
// The child of an object that holds the VM's notify bookkeeping for it.
inline unsigned int OBJECT_NOTIFY_LIST(scriptInstance_t inst)
{
    return OBJECT_KEY_BASE + VARIABLELIST_PARENT_SIZE(inst);
}
// The child of a thread object that holds its saved stack.
inline unsigned int OBJECT_STACK(scriptInstance_t inst)
{
    return OBJECT_KEY_BASE + VARIABLELIST_PARENT_SIZE(inst) + 1;
}

struct VariableStackBuffer; // a saved thread stack (the VM's)

union VariableUnion {
    int32_t intValue;
    float floatValue;
    uint32_t stringValue;
    const float *vectorValue;
    const char *codePosValue;
    uint32_t pointerValue;
    VariableStackBuffer *stackValue;
    uint32_t hashValue;
    uint32_t animValue; // list index << 16 | entry
    uint32_t uintValue;
};
static_assert(sizeof(VariableUnion) == 4);

struct VariableValue {
    int32_t type; // a VarType code 0..22
    VariableUnion u;
};
static_assert(sizeof(VariableValue) == 8);

// The 16-byte memory-tree block a vector value points into (at its 5th byte).
struct VectorBlock {
    uint16_t refCount; // holders minus one
    uint8_t pad;
    uint8_t constant; // non-zero: not reference counted, never freed by the store
    float v[3];
};
static_assert(sizeof(VectorBlock) == 16);

// Parent entry (an object). In a free entry refCount is the previous and the second word the
// next free entry.
struct ObjectVariableValue {
    union {
        struct {
            uint16_t refCount;
            union {
                uint16_t size;       // arrays: number of children
                uint16_t self;       // thread kinds: the self object
                uint16_t entnum;     // entities: number | local client << 14; on the removed-entity list: next
                uint16_t next;       // free entry: next free
            } u;
        } o;
        struct {
            uint16_t prev;
            uint16_t next;
        } f;
    } u;
    uint32_t w; // type (bits 0..6), has children (bit 7), 24-bit payload (bits 8..31)
};
static_assert(sizeof(ObjectVariableValue) == 8);

struct ObjectVariableChildren {
    uint16_t firstChild;
    uint16_t lastChild;
};
static_assert(sizeof(ObjectVariableChildren) == 4);

// Child entry (a variable): the value, its hash chain link, its 24-bit name, its parent and its
// place among the parent's children. Bytes 8..11 read as one word are the lookup key.
struct ChildVariableValue {
    union {
        VariableUnion u;
        struct {
            uint16_t prev;
            uint16_t next;
        } f; // free entry
    } value;
    uint16_t hashNext;
    uint8_t type;     // 0..13 in use, VAR_FREE when free
    uint8_t nameLow;  // name bits 0..7
    uint16_t nameHi;  // name bits 8..23
    uint16_t parentId;
    uint16_t nextSibling;
    uint16_t prevSibling;
};
static_assert(sizeof(ChildVariableValue) == 16);

struct scrVarGlob_t {
    ObjectVariableValue *objectVariableValue;
    ObjectVariableChildren *objectVariableChildren;
    uint16_t *childVariableBucket;
    ChildVariableValue *childVariableValue;
};

struct scrVarPub_t {
    char *fieldBuffer;
    uint8_t developer;
    uint8_t developer_script;
    uint8_t evaluate;
    const char *error_message;
    int error_index;
    int time;
    uint32_t timeArrayId;
    uint32_t pauseArrayId;
    uint32_t levelId;
    uint32_t gameId;
    uint32_t animId;
    uint32_t freeEntList;
    uint32_t tempVariable;
    uint8_t bInited;
    uint32_t checksum;
    uint32_t entId;
    uint32_t entFieldName;
    char *programBuffer;
    char *endScriptBuffer;
    uint16_t *saveIdMap;
    uint16_t *saveIdMapRev;
    uint32_t savecount; // saved objects of a restore in progress, cleared with the instance state
    int numScriptThreads;
    int numScriptValues;
    int numScriptObjects;
    const char *varUsagePos;
    int ext_threadcount;
    int totalObjectRefCount;
    int totalVectorRefCount;
};

// Development record: allocation labels and the leak counts (every entry in use with its
// holders), the latter filled by Scr_CountVarLeaks for the leak report.
struct scrVarDebugPub_t {
    const char **objectVarUsage;
    const char **childVarUsage;
    uint16_t *rootRefCount;
    int *objectLeakCount;
    int *childLeakCount;
};

struct dvar_t;
// Registered by the first Scr_InitInstanceState ("sv_clientside" by the server instance's).
extern const dvar_t *scrVmEnableScripts;
extern const dvar_t *scrShowVarUseage;
extern const dvar_t *scrShowStrUsage;
extern const dvar_t *scrVmErrorHitcount;
extern const dvar_t *sv_clientside;

extern scrVarGlob_t gScrVarGlob[SCRIPT_INSTANCE_MAX];
extern scrVarPub_t gScrVarPub[SCRIPT_INSTANCE_MAX];
extern scrVarDebugPub_t *gScrVarDebugPub[SCRIPT_INSTANCE_MAX];

// Variables made while it lives carry the label; the label it found comes back at its end, also
// when a script error unwinds through it.
class ScrVarUsageScope {
public:
    ScrVarUsageScope(scriptInstance_t inst, const char *label) : m_pub(gScrVarPub[inst]), m_saved(m_pub.varUsagePos)
    {
        m_pub.varUsagePos = label;
    }
    ~ScrVarUsageScope() { m_pub.varUsagePos = m_saved; }
    ScrVarUsageScope(const ScrVarUsageScope &) = delete;
    ScrVarUsageScope &operator=(const ScrVarUsageScope &) = delete;

private:
    scrVarPub_t &m_pub;
    const char *m_saved;
};
extern const char *const var_typename[VAR_TYPENAME_COUNT];

// Values (the references each type owns)
void Scr_AddRefToValue(scriptInstance_t inst, const VariableValue *value);
void Scr_RemoveRefToValue(scriptInstance_t inst, const VariableValue *value);
void Scr_RemoveRefToValue(scriptInstance_t inst, int type, VariableUnion u);
float *Scr_AllocVector(scriptInstance_t inst);
const float *Scr_AllocVectorFromVec3(scriptInstance_t inst, const float *v);
void Scr_AddRefToVector(scriptInstance_t inst, const float *vectorValue);
void Scr_RemoveRefToVector(scriptInstance_t inst, const float *vectorValue);
VectorBlock *Scr_GetVectorBlock(const float *vectorValue);

// Lookup
unsigned int FindVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name);
unsigned int FindArrayVariable(scriptInstance_t inst, unsigned int parentId, int index);
unsigned int FindObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int id);
unsigned int GetVariableName(scriptInstance_t inst, unsigned int id);
unsigned int GetVariableKeyObject(scriptInstance_t inst, unsigned int id);
unsigned int Scr_GetFirstChildId(scriptInstance_t inst, unsigned int parentId);
unsigned int Scr_GetLastChildId(scriptInstance_t inst, unsigned int parentId);
unsigned int Scr_GetNextChildId(scriptInstance_t inst, unsigned int id);
unsigned int Scr_GetPrevChildId(scriptInstance_t inst, unsigned int id);
int GetObjectType(scriptInstance_t inst, unsigned int id);
int GetValueType(scriptInstance_t inst, unsigned int id);
bool IsObjectFree(scriptInstance_t inst, unsigned int id);
bool IsChildFree(scriptInstance_t inst, unsigned int id);
bool IsFieldObject(scriptInstance_t inst, unsigned int id);
unsigned int GetArraySize(scriptInstance_t inst, unsigned int id);
unsigned int GetInternalVariableIndex(scriptInstance_t inst, int index);
bool IsValidArrayIndex(scriptInstance_t inst, int index);
VariableValue Scr_GetArrayIndexValue(scriptInstance_t inst, unsigned int name);

// Creation of children
unsigned int GetVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name);
unsigned int GetNewVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name);
unsigned int GetNewVariableReverse(scriptInstance_t inst, unsigned int parentId, unsigned int name);
unsigned int GetArrayVariable(scriptInstance_t inst, unsigned int parentId, int index);
unsigned int GetNewArrayVariable(scriptInstance_t inst, unsigned int parentId, int index);
unsigned int GetObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int id);
unsigned int GetNewObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int id);
unsigned int GetNewObjectVariableReverse(scriptInstance_t inst, unsigned int parentId, unsigned int id);
unsigned int AllocValue(scriptInstance_t inst);
void FreeValue(scriptInstance_t inst, unsigned int id);
unsigned int GetObjectField(scriptInstance_t inst, unsigned int parentId, unsigned int name);

// Values of children
VariableValue Scr_EvalVariable(scriptInstance_t inst, unsigned int id);
void SetVariableValue(scriptInstance_t inst, unsigned int id, const VariableValue *value);
void SetNewVariableValue(scriptInstance_t inst, unsigned int id, const VariableValue *value);
void ClearVariableValue(scriptInstance_t inst, unsigned int id);
VariableUnion *GetVariableValueAddress(scriptInstance_t inst, unsigned int id);
void SetVariableFieldValue(scriptInstance_t inst, unsigned int id, VariableValue *value);
VariableValue Scr_EvalVariableField(scriptInstance_t inst, unsigned int id);
unsigned int GetObject(scriptInstance_t inst, unsigned int id);
unsigned int GetArray(scriptInstance_t inst, unsigned int id);
unsigned int FindObject(scriptInstance_t inst, unsigned int id);
void Scr_SetFieldObjectValue(scriptInstance_t inst, unsigned int id, const VariableValue *value);

// Removal
void RemoveVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name);
void SafeRemoveVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name);
void RemoveNextVariable(scriptInstance_t inst, unsigned int parentId);
void RemoveObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int id);
void RemoveArrayVariable(scriptInstance_t inst, unsigned int parentId, int index);
void SafeRemoveArrayVariable(scriptInstance_t inst, unsigned int parentId, int index);
void RemoveVariableValue(scriptInstance_t inst, unsigned int parentId, unsigned int id);
void RemoveAllChildren(scriptInstance_t inst, unsigned int parentId);

// Objects
unsigned int AllocObject(scriptInstance_t inst);
unsigned int Scr_AllocArray(scriptInstance_t inst);
unsigned int AllocThread(scriptInstance_t inst, unsigned int self);
unsigned int AllocChildThread(scriptInstance_t inst, unsigned int self, unsigned int parentLocalId);
unsigned int AllocEntity(scriptInstance_t inst, unsigned int classnum, int entnum, int clientNum);
unsigned int Scr_GetSelf(scriptInstance_t inst, unsigned int threadId);
unsigned int Scr_GetRefCount(scriptInstance_t inst, unsigned int id);

// Thread status words
void Scr_SetThreadNotifyName(scriptInstance_t inst, unsigned int startLocalId, unsigned int stringValue);
unsigned int Scr_GetThreadNotifyName(scriptInstance_t inst, unsigned int startLocalId);
void Scr_ClearThreadNotifyName(scriptInstance_t inst, unsigned int startLocalId);
void Scr_SetThreadWaitTime(scriptInstance_t inst, unsigned int startLocalId, unsigned int waitTime);
unsigned int Scr_GetThreadWaitTime(scriptInstance_t inst, unsigned int startLocalId);
void Scr_ClearThreadWaitTime(scriptInstance_t inst, unsigned int startLocalId);
unsigned int GetParentLocalId(scriptInstance_t inst, unsigned int threadId);
unsigned int GetSafeParentLocalId(scriptInstance_t inst, unsigned int threadId);
unsigned int GetStartLocalId(scriptInstance_t inst, unsigned int threadId);
bool Scr_IsThreadAlive(scriptInstance_t inst, unsigned int thread);

int Scr_GetNumScriptValues(scriptInstance_t inst);
int Scr_GetNumScriptObjects(scriptInstance_t inst);

// Lifecycle
void Scr_InitVariables(scriptInstance_t inst);
void Scr_InitInstanceState(scriptInstance_t inst);
void Scr_ShutdownVariables(scriptInstance_t inst);
void Scr_AllocGameVariable(scriptInstance_t inst);
void Scr_FreeGameVariable(scriptInstance_t inst, bool complete);
void Scr_ClearErrorMessage(scriptInstance_t inst);
// The development record of the store: attached when the store initialises, detached after an
// error report and by the leak report, so that nothing reads it any more (the store keeps
// writing its arrays, which only the next initialisation attaches again, cleared).
void Scr_EnableVarDebug(scriptInstance_t inst);
void Scr_DisableVarDebug(scriptInstance_t inst);
// While the record is attached, fills its leak counts from the pools: an object in use counts
// its references plus one, a child in use one, a free entry none.
void Scr_CountVarLeaks(scriptInstance_t inst);
void Scr_GetChecksum(scriptInstance_t inst, uint32_t *checksum);

// Reference counting and freeing
void Scr_AddRefToObject(scriptInstance_t inst, unsigned int id);
void Scr_RemoveRefToObject(scriptInstance_t inst, unsigned int id);
void RemoveRefToEmptyObject(scriptInstance_t inst, unsigned int id);
void ClearObjectVariables(scriptInstance_t inst, unsigned int parentId);
void Scr_FreeObjectRef(scriptInstance_t inst, unsigned int id);
void Scr_ClearThread(scriptInstance_t inst, unsigned int parentId);
void Scr_StopThread(scriptInstance_t inst, unsigned int threadId);
void Scr_KillEndonThread(scriptInstance_t inst, unsigned int threadId);
void Scr_KillThread(scriptInstance_t inst, unsigned int parentId);
void Scr_FreeObjects(scriptInstance_t inst);

// The three store steps of every script call, for the interpreter, whose loop is compiled once
// per instance: one copy per instance, with its pools at fixed addresses and no test of the
// instance, taking its first three arguments in registers.
// Scr_AddRefToObject of self, then AllocChildThread, in one call; self is that of parentLocalId.
template <scriptInstance_t Inst>
[[gnu::regparm(3)]] unsigned int Scr_AllocChildThreadAddingSelfRef(unsigned int self, unsigned int parentLocalId);
// The count parameters of a function just called: new children of its thread localId named by
// the count 16-bit names at names, made in order as GetNewVariable would, their ids stored to
// ids. Each takes the value at top while one lies above startTop that is no call marker (its
// reference moves in); returns the top left.
template <scriptInstance_t Inst>
[[gnu::regparm(3)]] VariableValue *Scr_NewLocals(unsigned int localId, const char *names, int count,
                                                 unsigned int *ids, VariableValue *top,
                                                 const VariableValue *startTop);
// Scr_KillThread, then Scr_RemoveRefToObject of the same thread, in one call.
template <scriptInstance_t Inst> [[gnu::regparm(3)]] void Scr_KillThreadAndRemoveRef(unsigned int parentId);

void TRACK_scr_variable();

// Registers the variables' debug records with memory tracking at start-up.
void Scr_RegisterVarDebugStaticBuffers();
