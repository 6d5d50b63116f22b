/*
 * Measures, dumps and inspects the live variables, threads and object graph of a script instance.
 * The usage estimates are depth-first walks over child lists that share one set of visit marks per
 * instance, so the public entry points clear the marks before they start a walk. The dumps collect
 * records first, then sort them so that equal ones become neighbours, and print one line or block
 * per run with a count. The leak and cycle reports scan the variable store by id. The inspection
 * functions at the end fill arrays supplied by the caller and return how many entries they wrote.
 */
#include "clientscript/scr_vardebug.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <new>
#include <vector>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_source.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

namespace {

enum : int {
    // Both the size of the path array in CycleFinder and the limit of its recursion.
    MAX_CYCLE_DEPTH = 1024,
};

const char *const kStars = "********************************\n";

// ---------------------------------------------------------------------------------------------
// Usage estimates

std::bitset<VARIABLELIST_PARENT_SIZE_MAX> s_visited[SCRIPT_INSTANCE_MAX];

// Declared ahead because ObjectUsage and EntryUsage call each other: an object adds up its
// entries, and an entry may lead to another object.
float ObjectUsage(scriptInstance_t inst, unsigned int object);

// The extra cost of what a value points at; the entry holding it is counted by the caller. The
// cost is split among the holders: an array of usage 6 with a Scr_GetRefCount result of 2 adds 6 /
// 3 = 2 for this holder. Adding 1 also keeps the divisor above zero when the count is 0.
float EntryUsage(scriptInstance_t inst, const VariableValue &value)
{
    if (value.type != VAR_POINTER)
        return 0.0f;
    // Pointers to other kinds, such as threads and entities, add nothing here, so a walk does not
    // spread from one thread or entity into the next.
    const int kind = GetObjectType(inst, value.u.pointerValue);
    if (kind != VAR_ARRAY && kind != VAR_STRUCT)
        return 0.0f;
    return ObjectUsage(inst, value.u.pointerValue) / static_cast<float>(Scr_GetRefCount(inst, value.u.pointerValue) + 1);
}

// Copies a child entry's type and payload into the form that stack slots are also read into, so
// both can go through EntryUsage.
VariableValue ChildValue(scriptInstance_t inst, unsigned int id)
{
    const ChildVariableValue &child = gScrVarGlob[inst].childVariableValue[id];
    VariableValue value;
    value.type = child.type;
    value.u = child.value.u;
    return value;
}

// Counts 1 for the object, 1 for each child entry and the share of what the children point at. An
// array of three integers gives 1 + 3 = 4. An object already marked gives 0, so the result depends
// on the marks left by earlier calls since the last reset.
float ObjectUsage(scriptInstance_t inst, unsigned int object)
{
    if (s_visited[inst].test(object))
        return 0.0f;
    // Marked before the children are walked; otherwise an array that contains itself would recurse
    // without end.
    s_visited[inst].set(object);
    float usage = 1.0f;
    for (unsigned int id = Scr_GetFirstChildId(inst, object); id; id = Scr_GetNextChildId(inst, id))
        usage += 1.0f + EntryUsage(inst, ChildValue(inst, id));
    return usage;
}

// Estimates the cost of a thread's entry in the pause array: 1 for the entry and 2 for each
// element of its list, so a list of 3 gives 7. A thread without an entry, or an instance without a
// pause array, gives 0.
float EndonUsage(scriptInstance_t inst, unsigned int thread)
{
    const unsigned int pauseArrayId = gScrVarPub[inst].pauseArrayId;
    const unsigned int entry = pauseArrayId ? FindObjectVariable(inst, pauseArrayId, thread) : 0;
    return entry ? 1.0f + 2.0f * static_cast<float>(GetArraySize(inst, FindObject(inst, entry))) : 0.0f;
}

// The saved slots of a stack: a type byte and a 4-byte payload each.
VariableValue StackSlot(const VariableStackBuffer *stack, int i)
{
    // Slots are packed behind the header without padding, so the payload after the type byte need
    // not be aligned. It is therefore copied bytewise instead of being read through a typed
    // pointer.
    const char *slot = reinterpret_cast<const char *>(stack) + SCR_STACK_ARCHIVE_HEADER_SIZE + SCR_STACK_ARCHIVE_SLOT_SIZE * i;
    VariableValue value;
    value.type = static_cast<uint8_t>(slot[0]);
    std::memcpy(&value.u, slot + 1, 4);
    return value;
}

// Relies on the thread kinds being consecutive in the type enumeration; a kind inserted between
// the two bounds would count as a thread too.
bool IsThreadKind(int kind)
{
    return kind >= VAR_THREAD && kind <= VAR_CHILD_THREAD;
}

// Every saved thread stack of the instance, in child-id order.
std::vector<const VariableStackBuffer *> SavedStacks(scriptInstance_t inst)
{
    // The vector holds pointers into the live store, not copies, so it must not be kept while
    // threads run or end.
    std::vector<const VariableStackBuffer *> stacks;
    const ChildVariableValue *children = gScrVarGlob[inst].childVariableValue;
    for (int id = 1; id < VARIABLELIST_CHILD_SIZE(inst); ++id) {
        if (children[id].type == VAR_STACK)
            stacks.push_back(children[id].value.u.stackValue);
    }
    return stacks;
}

// ---------------------------------------------------------------------------------------------
// The usage dump

struct UsageRecord {
    const char *label;
    const char *file;
    const char *text;
    int count;
};

// Orders names without regard to case and puts null names last. Two nulls compare equal, so
// records without a name form one group instead of breaking the sort order.
int CompareFiles(const char *a, const char *b)
{
    if (!a || !b)
        return a ? -1 : b ? 1 : 0;
    return I_stricmp(a, b);
}

// Adds a record for one variable if it has a label and passes the filters. Both filters match any
// part of the name, ignoring case.
void CollectLabel(scriptInstance_t inst, const char *label, const char *fileName, const char *function,
                  bool functionSummary, std::vector<UsageRecord> &records)
{
    if (!label)
        return;
    const char *file = Scr_PrevCodePosFileName(inst, label);
    if (fileName && !I_stristr(file, fileName))
        return;
    // The function name is looked up only when a filter or the function summary needs it; in the
    // other modes text stays null.
    const char *text = nullptr;
    if (function || functionSummary) {
        text = Scr_PrevCodePosFunctionName(inst, label);
        if (function && !I_stristr(text, function))
            return;
    }
    records.push_back({label, file, text, 1});
}

void PrintUsageRecord(scriptInstance_t inst, const UsageRecord &record, bool spreadsheet, bool summary,
                      bool functionSummary)
{
    if (!spreadsheet) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "count: %d\n", record.count);
        Scr_PrintPrevCodePos(inst, CON_CHANNEL_DONT_FILTER, record.label, 0);
        return;
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%d\t", record.count);
    // When both summaries are requested the file summary wins, matching the order in which the
    // grouping and the column header test them.
    if (functionSummary && !summary)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\t%s\n", record.file ? record.file : "", record.text ? record.text : "");
    else
        Scr_PrintPrevCodePosSpreadSheet(inst, CON_CHANNEL_DONT_FILTER, record.label, summary);
}

// ---------------------------------------------------------------------------------------------
// The thread dump

struct ThreadRecord {
    const char *positions[MAX_VM_STACK_DEPTH];
    int count;
    float varUsage;
    float endonUsage;
};

// Walks the saved slots from the top down and picks out the code positions, each of which marks
// the step from one call frame to its caller. Chains longer than the array are cut off at the
// outer end.
void DescribeStack(scriptInstance_t inst, const VariableStackBuffer *stack, ThreadRecord *record)
{
    record->count = 0;
    record->positions[record->count++] = stack->pos;
    for (int i = stack->size - 1; i >= 0 && record->count < MAX_VM_STACK_DEPTH; --i) {
        const VariableValue slot = StackSlot(stack, i);
        if (slot.type == VAR_CODEPOS)
            record->positions[record->count++] = slot.u.codePosValue;
    }
    // Resets the visit marks for this stack, so data reached from two threads appears in the usage
    // of both.
    record->varUsage = Scr_GetThreadUsage(inst, stack, &record->endonUsage);
}

// Compares position by position by address, and a chain that is the start of a longer one comes
// first: {A, B} sorts before {A, B, C}. This brings identical chains together, which the run
// counting in Scr_DumpScriptThreads depends on.
bool PositionsLess(const ThreadRecord &a, const ThreadRecord &b)
{
    for (int i = 0; i < a.count && i < b.count; ++i) {
        if (a.positions[i] != b.positions[i])
            return a.positions[i] < b.positions[i];
    }
    return a.count < b.count;
}

bool SamePositions(const ThreadRecord &a, const ThreadRecord &b)
{
    // The counts are compared first so that std::equal stays within the filled part of both
    // arrays.
    return a.count == b.count && std::equal(a.positions, a.positions + a.count, b.positions);
}

// Prints, for each class with an entity array, the number of entries and their summed usage.
void PrintEntityUsage(scriptInstance_t inst)
{
    for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
        const scr_classStruct_t &cls = gScrClassMap[inst][classnum];
        if (!cls.entArrayId)
            continue;
        int count = 0;
        float usage = 0.0f;
        // Cleared once per class rather than per entity, so data shared by several entities of a
        // class is counted for the first one that reaches it.
        s_visited[inst].reset();
        for (unsigned int id = Scr_GetFirstChildId(inst, cls.entArrayId); id; id = Scr_GetNextChildId(inst, id)) {
            ++count;
            const VariableValue value = ChildValue(inst, id);
            // Calls ObjectUsage directly because EntryUsage gives 0 for anything but arrays and
            // structs, and the entity's own fields are what is to be measured.
            if (value.type == VAR_POINTER)
                usage += ObjectUsage(inst, value.u.pointerValue);
        }
        Com_Printf(CON_CHANNEL_SCRIPT, "ent type '%s'... count: %d, var usage: %d\n", cls.name ? cls.name : "", count,
                   static_cast<int>(usage));
    }
}

// ---------------------------------------------------------------------------------------------
// Leaks and cycles

void PrintLiveEntries(scriptInstance_t inst)
{
    const scrVarGlob_t &glob = gScrVarGlob[inst];
    for (int id = 1; id < VARIABLELIST_PARENT_SIZE(inst); ++id) {
        if (!IsObjectFree(inst, id))
            Com_Printf(CON_CHANNEL_SCRIPT, "parent: %d (%s)\n", id, var_typename[GetObjectType(inst, id)]);
    }
    for (int id = 1; id < VARIABLELIST_CHILD_SIZE(inst); ++id) {
        if (IsChildFree(inst, id))
            continue;
        const ChildVariableValue &child = glob.childVariableValue[id];
        const unsigned int parent = child.parentId;
        Com_Printf(CON_CHANNEL_SCRIPT, "child: %d -> %d (%s), parent=%d (%s), sib: %d -> %d -> %d\n", id,
                   child.hashNext, var_typename[child.type], parent, var_typename[GetObjectType(inst, parent)],
                   child.prevSibling, id, child.nextSibling);
    }
}

bool ReportLeakCounts(scriptInstance_t inst, const scrVarDebugPub_t &debug)
{
    // A first pass looks for a single nonzero count and stops there, so that nothing, not even the
    // headings, is printed when there are no leaks.
    bool any = false;
    for (int id = 0; id < VARIABLELIST_PARENT_SIZE(inst) && !any; ++id)
        any = debug.objectLeakCount[id] != 0;
    for (int id = 0; id < VARIABLELIST_CHILD_SIZE(inst) && !any; ++id)
        any = debug.childLeakCount[id] != 0;
    if (!any)
        return false;
    Com_Printf(CON_CHANNEL_SCRIPT, "parent leaks:\n");
    for (int id = 0; id < VARIABLELIST_PARENT_SIZE(inst); ++id) {
        if (debug.objectLeakCount[id])
            Com_Printf(CON_CHANNEL_SCRIPT, "%d, %d\n", id, debug.objectLeakCount[id]);
    }
    Com_Printf(CON_CHANNEL_SCRIPT, "child leaks:\n");
    for (int id = 0; id < VARIABLELIST_CHILD_SIZE(inst); ++id) {
        if (debug.childLeakCount[id])
            Com_Printf(CON_CHANNEL_SCRIPT, "%d, %d\n", id, debug.childLeakCount[id]);
    }
    Com_Printf(CON_CHANNEL_SCRIPT, "\n");
    return true;
}

const char *ObjectLabel(scriptInstance_t inst, unsigned int object)
{
    const scrVarDebugPub_t *debug = gScrVarDebugPub[inst];
    const char *label = debug ? debug->objectVarUsage[object] : nullptr;
    return label ? label : "UNKNOWN";
}

// A depth-first walk from an array through every value that points at an object.
class CycleFinder {
public:
    explicit CycleFinder(scriptInstance_t inst) : m_inst(inst) {}

    void Walk(unsigned int object)
    {
        // Keeps the write to m_holders within the array and bounds the recursion. Objects deeper
        // than this are not followed, so a cycle that closes only beyond the limit is not
        // reported.
        if (m_depth >= MAX_CYCLE_DEPTH)
            return;
        m_holders[m_depth] = object;
        for (unsigned int id = Scr_GetFirstChildId(m_inst, object); id; id = Scr_GetNextChildId(m_inst, id)) {
            const VariableValue value = ChildValue(m_inst, id);
            if (value.type != VAR_POINTER)
                continue;
            const int level = PathLevel(value.u.pointerValue);
            if (level >= 0) {
                // The object is reported but not entered again, which is what ends the walk on a
                // cycle; the remaining children are still examined.
                Report(level);
                continue;
            }
            // The depth is raised only around the recursive call, so siblings overwrite the same
            // level and the path never holds finished branches.
            ++m_depth;
            Walk(value.u.pointerValue);
            --m_depth;
        }
    }

private:
    // The level of the path whose current child belongs to object, -1 when it is not on the path.
    int PathLevel(unsigned int object) const
    {
        // Includes the current level, so an object that points at itself is found as a cycle of
        // length one.
        for (int level = 0; level <= m_depth; ++level) {
            if (m_holders[level] == object)
                return level;
        }
        return -1;
    }
    void Report(int level)
    {
        Com_Printf(CON_CHANNEL_SCRIPT, "\n****data cycle detected*****\n");
        for (int l = level; l <= m_depth; ++l)
            Scr_PrintPrevCodePos(m_inst, CON_CHANNEL_SCRIPT, ObjectLabel(m_inst, m_holders[l]), 0);
        Com_Printf(CON_CHANNEL_SCRIPT, "\n*********\n");
    }

    scriptInstance_t m_inst;
    unsigned int m_holders[MAX_CYCLE_DEPTH];
    int m_depth = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Usage estimates

float Scr_GetObjectUsage(scriptInstance_t inst, unsigned int object)
{
    s_visited[inst].reset();
    return ObjectUsage(inst, object);
}

float Scr_GetEntryUsage(scriptInstance_t inst, const VariableValue *value)
{
    s_visited[inst].reset();
    return EntryUsage(inst, *value);
}

float Scr_GetEndonUsage(scriptInstance_t inst, unsigned int thread)
{
    return EndonUsage(inst, thread);
}

// Sums the usage of a saved call chain, starting with the innermost thread in localId. The endon
// usage of the same threads is returned through endonUsage, which must not be null.
float Scr_GetThreadUsage(scriptInstance_t inst, const VariableStackBuffer *stack, float *endonUsage)
{
    // One reset covers the whole chain, so an array held by two of its frames is counted once.
    s_visited[inst].reset();
    unsigned int thread = stack->localId;
    float usage = ObjectUsage(inst, thread);
    *endonUsage = EndonUsage(inst, thread);
    for (int i = stack->size - 1; i >= 0; --i) {
        const VariableValue slot = StackSlot(stack, i);
        // Ordinary slots are values saved by the current frame. A code position ends that frame,
        // and the thread then moves on to its parent, so slots and threads advance together.
        if (slot.type != VAR_CODEPOS) {
            usage += EntryUsage(inst, slot);
            continue;
        }
        thread = GetSafeParentLocalId(inst, thread);
        // Without a parent there is no further frame to attribute slots to, so the sum ends here.
        if (!thread)
            break;
        usage += ObjectUsage(inst, thread);
        *endonUsage += EndonUsage(inst, thread);
    }
    return usage;
}

// ---------------------------------------------------------------------------------------------
// Dumps

void Scr_DumpScriptVariables(scriptInstance_t inst, bool spreadsheet, bool summary, bool total, bool functionSummary,
                             bool lineSort, const char *fileName, const char *function, int minCount)
{
    const scrVarDebugPub_t *debug = gScrVarDebugPub[inst];
    if (!debug || !gScrVarGlob[inst].childVariableValue)
        return;
    // Outside developer mode only the plain dump, the file summary and the total are available;
    // any other option makes the call return silently.
    if (!gScrVarPub[inst].developer && (spreadsheet || lineSort || functionSummary || fileName || function || minCount))
        return;
    std::vector<UsageRecord> records;
    try {
        // Each id adds at most one record, so this is the largest size possible. Reserving it here
        // means the collecting loops cannot run out of memory halfway.
        records.reserve(VARIABLELIST_PARENT_SIZE(inst) + VARIABLELIST_CHILD_SIZE(inst));
    } catch (const std::bad_alloc &) {
        Com_Printf(CON_CHANNEL_SCRIPT, "Cannot dump script variables: out of memory\n");
        return;
    }
    // Ids start at 1 in both halves; 0 means no variable throughout this code.
    for (int id = 1; id < VARIABLELIST_PARENT_SIZE(inst); ++id)
        CollectLabel(inst, debug->objectVarUsage[id], fileName, function, functionSummary, records);
    for (int id = 1; id < VARIABLELIST_CHILD_SIZE(inst); ++id)
        CollectLabel(inst, debug->childVarUsage[id], fileName, function, functionSummary, records);
    // The total counts variables after the file and function filters, but ignores minCount because
    // no groups have been formed yet.
    if (total) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "num vars:          %d\n", static_cast<int>(records.size()));
        return;
    }

    // The same comparison sorts the records and decides which belong together, so equal records
    // are sure to be adjacent. With neither summary, the key is the code position itself.
    const auto groupLess = [&](const UsageRecord &a, const UsageRecord &b) {
        if (summary)
            return CompareFiles(a.file, b.file) < 0;
        if (functionSummary) {
            const int byFile = CompareFiles(a.file, b.file);
            return byFile ? byFile < 0 : CompareFiles(a.text, b.text) < 0;
        }
        return a.label < b.label;
    };
    std::stable_sort(records.begin(), records.end(), groupLess);
    std::vector<UsageRecord> groups;
    for (const UsageRecord &record : records) {
        // Two records are equal when neither sorts before the other. Labels P, Q, P are sorted to
        // P, P, Q and become P with count 2 and Q with count 1.
        if (!groups.empty() && !groupLess(groups.back(), record) && !groupLess(record, groups.back()))
            ++groups.back().count;
        else
            groups.push_back(record);
    }
    // Regrouping is not needed here, only a new order: by file and code position, or by falling
    // count. The stable sort keeps groups of equal count in their earlier order.
    if (lineSort) {
        std::stable_sort(groups.begin(), groups.end(), [](const UsageRecord &a, const UsageRecord &b) {
            const int byFile = CompareFiles(a.file, b.file);
            return byFile ? byFile < 0 : a.label < b.label;
        });
    } else {
        std::stable_sort(groups.begin(), groups.end(),
                         [](const UsageRecord &a, const UsageRecord &b) { return a.count > b.count; });
    }

    Com_Printf(CON_CHANNEL_SCRIPT, "%s", kStars);
    if (spreadsheet)
        Com_Printf(CON_CHANNEL_DONT_FILTER, summary           ? "count\tfile\n"
                                            : functionSummary ? "count\tfile\tfunction\n"
                                                              : "count\tfile\tline\tsource\tcol\n");
    int listed = 0;
    for (const UsageRecord &record : groups) {
        if (record.count < minCount)
            continue;
        // Adds up variables, not groups: counts 5, 3 and 1 with a minCount of 2 list 5 + 3 = 8.
        listed += record.count;
        PrintUsageRecord(inst, record, spreadsheet, summary, functionSummary);
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", kStars);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "num vars:          %d\n", listed);
    // The remainder covers variables without a label and those removed by the name filters as well
    // as groups below minCount.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "num unlisted vars: %d\n",
               gScrVarPub[inst].numScriptValues + gScrVarPub[inst].numScriptObjects - listed);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", kStars);
}

void Scr_DumpScriptVariablesDefault(scriptInstance_t inst)
{
    Scr_DumpScriptVariables(inst, false, false, false, false, false, nullptr, nullptr, 0);
}

// Prints saved threads grouped by identical call chains, then the entity usage and the instance's
// counters. With no saved stack it returns before printing any of these.
void Scr_DumpScriptThreads(scriptInstance_t inst)
{
    // The string list may run out before the instance's store exists.
    if (!gScrVarGlob[inst].childVariableValue)
        return;
    const std::vector<const VariableStackBuffer *> stacks = SavedStacks(inst);
    if (stacks.empty())
        return;
    std::vector<ThreadRecord> records;
    try {
        // Each record holds a full array of positions, so this is a large allocation; on failure
        // the dump is given up with a message.
        records.resize(stacks.size());
    } catch (const std::bad_alloc &) {
        Com_Printf(CON_CHANNEL_SCRIPT, "Cannot dump script threads: out of memory\n");
        return;
    }
    for (size_t i = 0; i < stacks.size(); ++i)
        DescribeStack(inst, stacks[i], &records[i]);
    std::stable_sort(records.begin(), records.end(), PositionsLess);

    Com_Printf(CON_CHANNEL_SCRIPT, "%s", kStars);
    float varTotal = 0.0f;
    float endonTotal = 0.0f;
    // Each pass handles one run of identical chains. For sorted chains X, X, Y the first pass ends
    // with run = 2 and prints count 2, and the next starts at Y.
    for (size_t i = 0; i < records.size();) {
        size_t run = i + 1;
        float varUsage = records[i].varUsage;
        float endonUsage = records[i].endonUsage;
        for (; run < records.size() && SamePositions(records[run], records[i]); ++run) {
            varUsage += records[run].varUsage;
            endonUsage += records[run].endonUsage;
        }
        // Fractions from shared data are dropped only for printing; the totals below add the
        // unrounded values, so they can exceed the sum of the printed numbers.
        Com_Printf(CON_CHANNEL_SCRIPT, "count: %d, var usage: %d, endon usage: %d\n", static_cast<int>(run - i),
                   static_cast<int>(varUsage), static_cast<int>(endonUsage));
        Scr_PrintPrevCodePos(inst, CON_CHANNEL_SCRIPT, records[i].positions[0], 0);
        Com_Printf(CON_CHANNEL_SCRIPT, "called from:\n");
        // Position 0 was printed above as the place where the thread stands, so the callers start
        // at 1.
        for (int k = 1; k < records[i].count; ++k)
            Scr_PrintPrevCodePos(inst, CON_CHANNEL_SCRIPT, records[i].positions[k], 0);
        varTotal += varUsage;
        endonTotal += endonUsage;
        i = run;
    }
    Com_Printf(CON_CHANNEL_SCRIPT, "%s", kStars);
    Com_Printf(CON_CHANNEL_SCRIPT, "var usage: %d, endon usage: %d\n", static_cast<int>(varTotal),
               static_cast<int>(endonTotal));
    Com_Printf(CON_CHANNEL_SCRIPT, "\n");
    PrintEntityUsage(inst);
    const scrVarPub_t &pub = gScrVarPub[inst];
    Com_Printf(CON_CHANNEL_SCRIPT, "%s", kStars);
    Com_Printf(CON_CHANNEL_SCRIPT, "num vars:    %d\n", pub.numScriptValues + pub.numScriptObjects);
    Com_Printf(CON_CHANNEL_SCRIPT, "parent:    %d\n", pub.numScriptObjects);
    Com_Printf(CON_CHANNEL_SCRIPT, "child:    %d\n", pub.numScriptValues);
    Com_Printf(CON_CHANNEL_SCRIPT, "num threads: %d\n", g_vmCallCount[inst]);
    Com_Printf(CON_CHANNEL_SCRIPT, "%s", kStars);
}

// ---------------------------------------------------------------------------------------------
// Leaks and cycles

void Scr_CheckLeaks(scriptInstance_t inst)
{
    // Leaks count as errors unless the string debug record is attached and asks to ignore them; a
    // detached record means they are checked.
    const bool checked = !gScrStringDebugGlob || !gScrStringDebugGlob->ignoreLeaks;
    if (checked) {
        // Printed before the assertions so that the list is already in the log if one of them
        // stops the program.
        PrintLiveEntries(inst);
        const scrVarPub_t &pub = gScrVarPub[inst];
        ASSERT(!pub.totalObjectRefCount);
        ASSERT(!pub.totalVectorRefCount);
        ASSERT(!pub.ext_threadcount);
    }
    if (const scrVarDebugPub_t *debug = gScrVarDebugPub[inst]) {
        Scr_CountVarLeaks(inst);
        const bool leaked = ReportLeakCounts(inst, *debug);
        // The leak counts are printed even when leaks are ignored; only the assertion depends on
        // checked.
        ASSERT_MSG(!(leaked && checked), "leak");
        (void)leaked;
    }
    // Must come last, since the report above still reads the debug record.
    Scr_DisableVarDebug(inst);
}

// Starts a separate walk from every live array, so a cycle is printed once or more for each array
// that leads to it: two arrays that hold each other give two reports. A cycle that no array
// reaches is not found.
void Scr_FindCycles(scriptInstance_t inst)
{
    for (int id = 1; id < VARIABLELIST_PARENT_SIZE(inst); ++id) {
        if (IsObjectFree(inst, id) || GetObjectType(inst, id) != VAR_ARRAY)
            continue;
        CycleFinder finder(inst);
        finder.Walk(id);
    }
}

void Scr_FindCycles_f()
{
    Scr_FindCycles(SCRIPTINSTANCE_SERVER);
}

// ---------------------------------------------------------------------------------------------
// Debugger inspection

static void AddField(unsigned int name, unsigned int id, unsigned int *names, unsigned int *ids, int &count)
{
    if (names)
        names[count] = name;
    if (ids)
        ids[count] = id;
    ++count;
}

// Lists the fields of an object for inspection; kinds other than threads, structs, entities, dead
// entities and arrays give 0. For an entity the fields of its class come first, followed by those
// stored on the entity itself.
int Scr_GetObjectFieldNames(scriptInstance_t inst, unsigned int object, unsigned int *names, unsigned int *ids)
{
    const int kind = GetObjectType(inst, object);
    int count = 0;
    if (kind == VAR_ENTITY) {
        // An entity keeps its class number in the bits of w above the name bits. A number outside
        // the class table is treated as no class, and only the entity's own fields are listed.
        const unsigned int classnum = gScrVarGlob[inst].objectVariableValue[object].w >> VAR_NAME_BIT_SHIFT;
        const unsigned int classId = classnum < CLASS_NUM_COUNT ? gScrClassMap[inst][classnum].id : 0;
        if (classId) {
            for (unsigned int id = Scr_GetFirstChildId(inst, classId); id; id = Scr_GetNextChildId(inst, id))
                AddField(GetVariableName(inst, id), id, names, ids, count);
        }
    } else if (!IsThreadKind(kind) && kind != VAR_STRUCT && kind != VAR_DEAD_ENTITY && kind != VAR_ARRAY) {
        return 0;
    }
    for (unsigned int id = Scr_GetFirstChildId(inst, object); id; id = Scr_GetNextChildId(inst, id)) {
        const unsigned int name = GetVariableName(inst, id);
        // The notify list and the saved stack are bookkeeping entries, not script fields, so they
        // are hidden. Arrays skip this test and list all their elements.
        if (kind != VAR_ARRAY && (name == OBJECT_NOTIFY_LIST(inst) || name == OBJECT_STACK(inst)))
            continue;
        AddField(name, id, names, ids, count);
    }
    return count;
}

// Writes without a limit, so ids must have room for as many entries as there are live objects.
// Objects of kind VAR_CHILD_THREAD are not included.
int Scr_FindAllThreads(scriptInstance_t inst, unsigned int *ids)
{
    int count = 0;
    for (int id = 1; id < VARIABLELIST_PARENT_SIZE(inst); ++id) {
        if (IsObjectFree(inst, id))
            continue;
        const int kind = GetObjectType(inst, id);
        if (kind == VAR_THREAD || kind == VAR_NOTIFY_THREAD || kind == VAR_TIME_THREAD)
            ids[count++] = static_cast<unsigned int>(id);
    }
    return count;
}

// The first thread of a saved chain, from its innermost one outwards, whose self is (or, with
// other set, is not) the object; 0 when none.
static unsigned int ChainThread(scriptInstance_t inst, const VariableStackBuffer *stack, unsigned int object, bool other)
{
    for (unsigned int thread = stack->localId; thread; thread = GetSafeParentLocalId(inst, thread)) {
        // The comparison with other flips the test: with other false it accepts a thread whose
        // self is the object, with other true one whose self is something else.
        if ((Scr_GetSelf(inst, thread) == object) != other)
            return thread;
    }
    return 0;
}

// Gathers the threads that run on the object, then those of other objects that wait for a notify
// on it. A saved stack can add one thread in each of the two passes, and ids must have room for
// that plus startThread.
int Scr_FindAllThreadsOfObject(scriptInstance_t inst, unsigned int object, unsigned int *ids, unsigned int startThread)
{
    int count = 0;
    // The caller's thread is tested separately and comes first; the loops below look only at saved
    // stacks.
    if (startThread && Scr_GetSelf(inst, startThread) == object)
        ids[count++] = startThread;
    for (const VariableStackBuffer *stack : SavedStacks(inst)) {
        if (const unsigned int thread = ChainThread(inst, stack, object, false))
            ids[count++] = thread;
    }
    // The notify list is a two-level table: notify name, then waiters. An object without one has
    // nobody waiting on it, so the first pass is the whole answer.
    const unsigned int listVar = FindVariable(inst, object, OBJECT_NOTIFY_LIST(inst));
    if (!listVar)
        return count;
    const unsigned int notifyList = FindObject(inst, listVar);
    for (unsigned int nameVar = Scr_GetFirstChildId(inst, notifyList); nameVar;
         nameVar = Scr_GetNextChildId(inst, nameVar)) {
        const unsigned int waiters = FindObject(inst, nameVar);
        for (unsigned int id = Scr_GetFirstChildId(inst, waiters); id; id = Scr_GetNextChildId(inst, id)) {
            const VariableValue value = ChildValue(inst, id);
            if (value.type != VAR_STACK)
                continue;
            if (const unsigned int thread = ChainThread(inst, value.u.stackValue, object, true))
                ids[count++] = thread;
        }
    }
    return count;
}

// Collects the notify names under which a thread and its parents are registered in the pause
// array, from the innermost thread outwards. Names are not merged, so one that occurs twice is
// written twice, and names needs room for all of them.
int Scr_GetThreadWaitNotifies(scriptInstance_t inst, unsigned int thread, unsigned int *names)
{
    int count = 0;
    const unsigned int pauseArrayId = gScrVarPub[inst].pauseArrayId;
    for (; thread && pauseArrayId; thread = GetSafeParentLocalId(inst, thread)) {
        if (const unsigned int entry = FindObjectVariable(inst, pauseArrayId, thread)) {
            const unsigned int list = FindObject(inst, entry);
            for (unsigned int id = Scr_GetFirstChildId(inst, list); id; id = Scr_GetNextChildId(inst, id)) {
                // The list is keyed by waiter objects, so the waiter is taken from the entry's
                // key, not its value. Only notify threads have a name to report.
                const unsigned int waiter = GetVariableKeyObject(inst, id);
                if (GetObjectType(inst, waiter) == VAR_NOTIFY_THREAD)
                    names[count++] = Scr_GetThreadNotifyName(inst, waiter);
            }
        }
    }
    return count;
}

std::vector<const VariableStackBuffer *> Scr_GetSavedStacks(scriptInstance_t inst)
{
    return SavedStacks(inst);
}
