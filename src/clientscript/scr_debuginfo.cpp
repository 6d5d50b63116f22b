/*
 * Ties running script code back to its source, measures it, lists what goes unused and swaps in
 * new builds while it runs. Line tables and source text come from optional archives and hang on
 * each file's record, where position lookups read them. Profiling runs between a begin-frame and
 * an end-frame call that share a state word and time totals per instance, under the debugger's
 * critical section. A new build is first checked and queued, then applied by a later call that
 * processes the queue. Replaced builds are kept aside until the scripts are freed.
 */
#include "clientscript/scr_debuginfo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "clientscript/scr_linker.h"
#include "clientscript/scr_objcheck.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_debugger.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/com_stream.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_debugsocket.h"
#include "win32/win_shared.h"

namespace {

const uint8_t kGdbMagic[8] = {0x80, 0x47, 0x44, 0x42, 0x0D, 0x0A, 0x00, 0x06};

enum : int {
    // Longer source lines are cut to 1023 characters plus the terminator when Scr_GetCodePosInfo
    // copies them out.
    SOURCE_LINE_SIZE = 1024,
};

// Null until Scr_RegisterDebugInfoDvars has run. Scr_GetCodePosInfo treats null like true, so a
// report made before then also frees the source it loaded.
const dvar_t *scr_dynamic_source_loading;

// ---------------------------------------------------------------------------------------------
// Archives

// The archive "scriptgdb.clump" or "scriptsrc.clump" beside the fast files; -1 when missing.
// The archives are optional developer files, so a missing one is not reported.
int OpenArchive(const char *name)
{
    const char sep = SYS_PATH_SEPARATOR;
    const char *path = va("%s%czone%cdedicated%c%s", Sys_GetExeDirectory(), sep, sep, sep, name);
    if (!Sys_FileExists(path))
        return -1;
    return Stream_OpenPack(path);
}

// The line archive "zone_source/english/scriptgdb.clump" of the game folders (a loose file of a
// search path), read for the lines of a link error; -1 when no folder holds it.
int OpenSourceLineArchive()
{
    if (!FS_Initialized())
        return -1;
    char path[MAX_OSPATH] = {};
    if (FS_FOpenFileReadForThread("zone_source/english/scriptgdb.clump", nullptr, FS_THREAD_MAIN, path,
                                  sizeof(path)) < 0 ||
        !*path)
        return -1;
    return Stream_OpenPack(path);
}

// An archive entry is named after the file with its '/' turned into '\'.
void EntryName(const objFileInfo_t *record, const char *suffix, char *out, int size)
{
    // The callers' buffers are 8 bytes larger than a script name buffer, which leaves room for the
    // ".gdb" suffix. A name like "maps/a.gsc" with that suffix becomes "maps\a.gsc.gdb".
    I_snprintf(out, size, "%s%s", record->name, suffix);
    for (char *p = out; *p; ++p) {
        if (*p == '/')
            *p = '\\';
    }
}

// The bytes of an entry with a zero byte after them (heap memory), or null.
char *ReadEntry(int archive, const char *name, int *size)
{
    uint32_t len = 0;
    // An empty entry counts as missing. The upper limit keeps len + 1 within a signed int for the
    // allocation below. On any failure *size stays untouched, so callers test the returned pointer
    // and not the size.
    if (archive < 0 || !Stream_FindPackEntry(archive, name, &len) || !len || len > 0x7FFFFFF0u)
        return nullptr;
    char *data = static_cast<char *>(Z_Malloc(static_cast<int>(len) + 1, "Scr_DebugInfo", TRACK_SCRIPT_DEBUG));
    // A short read gives the block back and reports null, so a caller never sees a half-filled
    // entry. On success the caller owns the block and must free it with the TRACK_SCRIPT_DEBUG
    // tag.
    if (static_cast<uint32_t>(Stream_ReadSync(archive, data, len, nullptr)) != len) {
        Z_Free(data, TRACK_SCRIPT_DEBUG);
        return nullptr;
    }
    data[len] = 0;
    *size = static_cast<int>(len);
    return data;
}

// ---------------------------------------------------------------------------------------------
// Profiling

struct ProfileState {
    // Start, duration and timeInScript are raw timer ticks and go through TicksToMs before they
    // are shown or compared. The threshold alone is already in milliseconds.
    int64_t start;
    int64_t duration;
    int64_t timeInScript;
    int thresholdMs;
};
ProfileState s_profile[SCRIPT_INSTANCE_MAX];

double TicksToMs(int64_t ticks)
{
    return static_cast<double>(ticks) * Sys_GetMsecPerRawTimerTick();
}

void ZeroProfileRecords(scriptInstance_t inst)
{
    // Records belong to the active builds only. A retired build keeps its own records, which are
    // neither cleared here nor reported.
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        const objFileInfo_t &file = gObjFileInfo[inst][i];
        if (file.profileInfo)
            std::memset(file.profileInfo, 0, sizeof(scrProfileInfo_t) * file.profileCount);
    }
    for (bool methods : {false, true}) {
        for (BuiltinProfileInfo *info = Scr_GetBuiltinProfiles(inst, methods); info; info = info->next) {
            info->inclusiveTime = 0;
            info->exclusiveTime = 0;
            info->callCount = 0;
        }
    }
}

// The name of a function or profile point that a record of a file counts for.
const char *ProfileRecordName(const objFileInfo_t &file, int k, const char **start)
{
    // Profile records are numbered with the exports first and the profile points after them. With
    // 5 exports, record 4 is the last export and record 7 is profile point 2. The order must match
    // the one in which the records were laid out, or times appear under the wrong name.
    const char *buffer = file.activeVersion;
    const GscObjHeader h = Scr_GetObjHeader(buffer);
    if (k < h.exportCount) {
        const GscObjExport entry = Scr_GetObjExport(buffer, k);
        *start = buffer + entry.codeOffset;
        return buffer + entry.nameOffset;
    }
    GscObjProfilePoint point;
    // Copied out with memcpy because the entry lies at a byte offset in the file, which need not
    // suit the struct's alignment.
    std::memcpy(&point, buffer + h.profileOffset + sizeof(point) * (k - h.exportCount), sizeof(point));
    *start = buffer + point.location;
    return buffer + point.nameOffset;
}

// Writes one row of a DEBUG_MSG_PROFILE message, so it may only be called between that message's
// begin and end. The callers pass inclusive ticks as first and exclusive ticks as second, with
// total in milliseconds.
void SendProfileRow(const char *file, const char *name, int line, uint32_t calls, uint32_t first, uint32_t second,
                    double total)
{
    const double firstMs = TicksToMs(first);
    const double secondMs = TicksToMs(second);
    Sys_WriteDebugSocketString(file);
    Sys_WriteDebugSocketString(name);
    Sys_WriteDebugSocketInt(line);
    Sys_WriteDebugSocketUInt(calls);
    // Each time is followed by its share of the total: 2 ms out of 8 ms gives 2.0 and 25.0. A
    // total of zero yields 0 percent instead of a division by zero.
    const float values[4] = {static_cast<float>(firstMs), static_cast<float>(total ? firstMs * 100.0 / total : 0.0),
                             static_cast<float>(secondMs), static_cast<float>(total ? secondMs * 100.0 / total : 0.0)};
    for (float value : values) {
        uint32_t bits;
        // The float travels as its raw 32-bit pattern in an unsigned field. A plain cast would
        // drop the fraction.
        std::memcpy(&bits, &value, 4);
        Sys_WriteDebugSocketUInt(bits);
    }
    Sys_WriteDebugSocketUInt(0);
    Sys_WriteDebugSocketUInt(0);
}

bool IsUsed(const GscObjExport &entry)
{
    // An autoexec function counts as used even when no other code refers to it, because it is run
    // without a reference.
    return (entry.flags & (GSC_EXPORT_REFERENCED | GSC_EXPORT_AUTOEXEC)) != 0;
}

int UsedExportCount(const char *buffer)
{
    const GscObjHeader h = Scr_GetObjHeader(buffer);
    int used = 0;
    for (int k = 0; k < h.exportCount; ++k)
        used += IsUsed(Scr_GetObjExport(buffer, k)) ? 1 : 0;
    return used;
}

const char *InstanceName(scriptInstance_t inst)
{
    return inst == SCRIPTINSTANCE_CLIENT ? "client" : "server";
}

// ---------------------------------------------------------------------------------------------
// Re-linking

// A 32-byte aligned heap copy, as a zone holds an object file.
char *AlignedCopy(const void *data, int size)
{
    // The extra room covers the worst case: one pointer for the raw address plus up to 31 bytes of
    // padding, so size bytes still fit after the aligned start.
    char *raw = static_cast<char *>(Z_Malloc(size + 32 + static_cast<int>(sizeof(void *)), "Scr_Relink",
                                             TRACK_SCRIPT_DEBUG));
    // Room for a pointer is added before rounding up, so there is always space for it in front of
    // the result. With 4-byte pointers, a raw address of 0x1004 becomes 0x1027 and rounds down to
    // 0x1020, and the raw address is stored at 0x101C.
    char *aligned = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(raw) + sizeof(void *) + 31) &
                                             ~static_cast<uintptr_t>(31));
    std::memcpy(aligned - sizeof(void *), &raw, sizeof(void *));
    std::memcpy(aligned, data, size);
    return aligned;
}

// Takes null or a pointer made by AlignedCopy, nothing else. It reads the raw address from just
// before the block, so a buffer from a zone or from a plain Z_Malloc would make it free a garbage
// pointer.
void FreeAligned(char *aligned)
{
    if (!aligned)
        return;
    char *raw;
    std::memcpy(&raw, aligned - sizeof(void *), sizeof(void *));
    Z_Free(raw, TRACK_SCRIPT_DEBUG);
}

// Holds at most one waiting build per instance. Both buffers come from AlignedCopy and belong to
// the queue until they are handed on, and a handed-on pointer must be set to null so that
// FreeQueued does not release it.
struct RelinkQueue {
    bool pending;
    char *obj;
    int objSize;
    char *gdb;
    int gdbSize;
};
RelinkQueue s_relink[SCRIPT_INSTANCE_MAX];

// Replaced builds: their code may still run in threads that were there, so they stay until the
// scripts are freed.
struct RetiredBuild {
    // A base version is not allocated by this code, so null is stored for it and only its profile
    // records are released later.
    char *buffer; // a re-linked buffer, or null
    scrProfileInfo_t *profileInfo;
};
std::vector<RetiredBuild> s_retired[SCRIPT_INSTANCE_MAX];

void FreeQueued(RelinkQueue &queue)
{
    FreeAligned(queue.obj);
    FreeAligned(queue.gdb);
    queue = RelinkQueue{};
}

bool HasGdbMagic(const void *data, int size)
{
    // The size test comes first so that the comparison, and later reads of the header by
    // Scr_InstallGdb, stay within the data.
    return data && size >= GDB_HEADER_SIZE && !std::memcmp(data, kGdbMagic, sizeof(kGdbMagic));
}

// The new build takes over the values of the old one's animation references, which must agree.
bool CarryAnimTrees(const char *oldBuffer, char *newBuffer)
{
    const GscObjHeader oldH = Scr_GetObjHeader(oldBuffer);
    const GscObjHeader newH = Scr_GetObjHeader(newBuffer);
    if (oldH.animTreeCount != newH.animTreeCount)
        return false;
    uint32_t oldAt = oldH.animTreeOffset;
    uint32_t newAt = newH.animTreeOffset;
    for (int i = 0; i < oldH.animTreeCount; ++i) {
        GscObjAnimTree oldTree, newTree;
        std::memcpy(&oldTree, oldBuffer + oldAt, sizeof(oldTree));
        std::memcpy(&newTree, newBuffer + newAt, sizeof(newTree));
        if (oldTree.treeRefCount != newTree.treeRefCount || oldTree.animRefCount != newTree.animRefCount)
            return false;
        oldAt += sizeof(oldTree);
        newAt += sizeof(newTree);
        // An entry holds the offset of a spot in the code, and the 4-byte value at that spot is
        // what gets copied. The entry itself stays as the new build has it, since the same
        // reference can sit at another offset there.
        const auto carry = [&](uint32_t oldEntry, uint32_t newEntry) {
            uint32_t oldLocation, newLocation;
            std::memcpy(&oldLocation, oldBuffer + oldEntry, 4);
            std::memcpy(&newLocation, newBuffer + newEntry, 4);
            std::memcpy(newBuffer + newLocation, oldBuffer + oldLocation, 4);
        };
        for (int k = 0; k < oldTree.treeRefCount; ++k, oldAt += 4, newAt += 4)
            carry(oldAt, newAt);
        // An animation reference takes 8 bytes with its code location in the second word, hence
        // the + 4. Tree references are bare 4-byte locations.
        for (int k = 0; k < oldTree.animRefCount; ++k, oldAt += 8, newAt += 8)
            carry(oldAt + 4, newAt + 4);
    }
    return true;
}

// Suspended threads resume at the new build's wait of the same rank.
void MoveResumePositions(scriptInstance_t inst, const char *const *oldWaits, const char *const *newWaits, int count)
{
    const ChildVariableValue *children = gScrVarGlob[inst].childVariableValue;
    for (int id = 1; id < VARIABLELIST_CHILD_SIZE(inst); ++id) {
        if (children[id].type != VAR_STACK)
            continue;
        VariableStackBuffer *stack = children[id].value.u.stackValue;
        for (int i = 0; i < count; ++i) {
            // The arrays are parallel, so a thread waiting at oldWaits[2] continues at
            // newWaits[2]. The break keeps a position that has just been moved from being compared
            // with further old ones. A thread stopped at none of the listed positions keeps its
            // old one, which is why the old code has to stay in memory.
            if (stack->pos == oldWaits[i]) {
                stack->pos = newWaits[i];
                break;
            }
        }
    }
}

// Prepares, links and checks the queued build (its layout is checked) for the loaded file it
// replaces.
bool PrepareQueuedBuild(scriptInstance_t inst, const objFileInfo_t &old, char *buffer, int size, objFileInfo_t *fresh)
{
    ObjPatchSites sites;
    Scr_RecordObjFunctions(inst, buffer, size);
    // Each step needs the one before it: the patch sites filled in by the preparation are used by
    // the linker and then by the code check. Scr_VerifyObjCode returns something non-zero for a
    // problem, so its result is negated.
    if (CarryAnimTrees(old.activeVersion, buffer) && Scr_PrepareRelinkedObjFile(inst, buffer, size, fresh, &sites) &&
        Scr_LinkObjFile(inst, buffer, fresh, &sites, false) && !Scr_VerifyObjCode(inst, buffer, sites))
        return true;
    // Takes back what the failed attempt registered and allocated. The buffer still belongs to the
    // queue and is freed there.
    Scr_ForgetObjFunctions(inst, buffer);
    Z_Free(fresh->profileInfo, TRACK_SCRIPT_DEBUG);
    fresh->profileInfo = nullptr;
    return false;
}

const char *ApplyQueuedBuild(scriptInstance_t inst, RelinkQueue &queue)
{
    const char *name = queue.obj + Scr_GetObjHeader(queue.obj).nameOffset;
    objFileInfo_t *record = Scr_FindObjFileByName(inst, name);
    if (!record)
        record = &gObjFileInfo[inst][0];
    // A copy, because the record is overwritten below while the old buffers and versions are still
    // needed for comparing and retiring. The base version is carried over, so a file replaced
    // several times still knows the build it started from.
    const objFileInfo_t old = *record;
    objFileInfo_t fresh = {};
    fresh.baseVersion = old.baseVersion;
    fresh.baseSize = old.baseSize;
    const char *oldWaits[MAX_RELINK_WAIT_POSITIONS];
    const char *newWaits[MAX_RELINK_WAIT_POSITIONS];
    if (!PrepareQueuedBuild(inst, old, queue.obj, queue.objSize, &fresh))
        return "Updated object failed due to linking errors\n";
    const int oldCount = Scr_CollectObjWaitPositions(old.activeVersion, oldWaits, MAX_RELINK_WAIT_POSITIONS);
    const int newCount = Scr_CollectObjWaitPositions(queue.obj, newWaits, MAX_RELINK_WAIT_POSITIONS);
    // Threads can only be moved if every old wait has a counterpart. An old build with 3 waits and
    // a new one with 4 is refused, and so is a negative count. Everything that can refuse the
    // build happens before the breakpoints are parked, so a refusal leaves the running scripts'
    // record unchanged.
    if (oldCount < 0 || newCount != oldCount) {
        Scr_ForgetObjFunctions(inst, queue.obj);
        Z_Free(fresh.profileInfo, TRACK_SCRIPT_DEBUG);
        return "Updated object failed due to linking errors\n";
    }

    // Must come before the record changes, while the breakpoint positions still refer to the old
    // build. The matching restore runs last, once the new code and its line table are in place.
    Scr_ParkBreakpoints(inst);
    s_retired[inst].push_back({old.activeVersion != old.baseVersion ? old.activeVersion : nullptr, old.profileInfo});
    // Has to run before the assignment below, which would otherwise overwrite the only pointers to
    // the old line table and source text.
    Scr_FreeDebugInfo(record);
    *record = fresh;
    record->activeVersion = queue.obj;
    // The buffer now belongs to the record. Without this, the FreeQueued call after the swap would
    // free code that is in use. The name taken from this buffer stays valid for the same reason.
    queue.obj = nullptr;
    // Every file is linked again, not just the new one, since other files can hold references into
    // the build that was replaced.
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i)
        Scr_LinkObjFile(inst, gObjFileInfo[inst][i].activeVersion, &gObjFileInfo[inst][i], nullptr, false);
    if (queue.gdb && Scr_InstallGdb(record, queue.gdb, queue.gdbSize, name))
        queue.gdb = nullptr;
    MoveResumePositions(inst, oldWaits, newWaits, oldCount);
    Scr_RestoreBreakpoints(inst);
    return "New object file dynamically re-linked successfully\n";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lines and sources

bool Scr_InstallGdb(objFileInfo_t *record, const char *gdb, int size, const char *entryName)
{
    if (!HasGdbMagic(gdb, size)) {
        Com_Printf(CON_CHANNEL_ERROR, "Invalid gscobj gdb file header for '%s'\n", entryName);
        return false;
    }
    uint32_t count;
    std::memcpy(&count, gdb + 16, 4);
    // The count comes from the data, so it is held against the room behind the header: 40 bytes
    // there allow at most 10 lines. The division avoids the overflow that multiplying the count by
    // 4 could cause.
    if (count > static_cast<uint32_t>(size - GDB_HEADER_SIZE) / 4) {
        Com_Printf(CON_CHANNEL_ERROR, "Invalid gscobj gdb file header for '%s'\n", entryName);
        return false;
    }
    // The old debug data goes only after the new table has passed its checks, so a bad table
    // leaves the record as it was. This also drops any loaded source text.
    Scr_FreeDebugInfo(record);
    char *copy = static_cast<char *>(Z_Malloc(size, "Scr_LineTable", TRACK_SCRIPT_DEBUG));
    std::memcpy(copy, gdb, size);
    // The 4-byte offsets are turned into pointers in place, each read before its slot is
    // overwritten. This relies on pointers being 4 bytes wide. The results are based on
    // activeVersion, so that field must be set before the call, and the table must be rebuilt
    // whenever the build changes.
    const char **lines = reinterpret_cast<const char **>(copy + GDB_HEADER_SIZE);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset;
        std::memcpy(&offset, copy + GDB_HEADER_SIZE + 4 * i, 4);
        lines[i] = record->activeVersion + offset;
    }
    record->debugBuffer = copy;
    record->lineTable = lines;
    record->lineCount = static_cast<int>(count);
    return true;
}

// Reads one record's line table from an open archive; false for a bad one.
static bool LoadGdbFromArchive(int archive, objFileInfo_t *record)
{
    char entry[SCRIPT_NAME_BUFFER_SIZE + 8];
    EntryName(record, ".gdb", entry, sizeof(entry));
    int size = 0;
    char *data = ReadEntry(archive, entry, &size);
    // A file without an entry is no error, so the loop over all files goes on. Only a table that
    // Scr_InstallGdb rejects returns false, and Scr_LoadGdbFile then stops, leaving the later
    // files without lines.
    if (!data)
        return true;
    const bool good = Scr_InstallGdb(record, data, size, entry);
    Z_Free(data, TRACK_SCRIPT_DEBUG);
    return good;
}

void Scr_LoadGdbFile(scriptInstance_t inst)
{
    const int archive = OpenArchive("scriptgdb.clump");
    if (archive < 0)
        return;
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        if (!LoadGdbFromArchive(archive, &gObjFileInfo[inst][i]))
            break;
    }
    Stream_Close(archive);
}

void Scr_LoadGdbFileForObj(objFileInfo_t *record)
{
    // A table that is already there is kept, so repeated link errors in one file open the archive
    // only until the first success.
    if (record->lineTable)
        return;
    const int archive = OpenSourceLineArchive();
    if (archive < 0)
        return;
    LoadGdbFromArchive(archive, record);
    Stream_Close(archive);
}

void Scr_FreeDebugInfo(objFileInfo_t *record)
{
    // The line table points into debugBuffer and is not freed by itself. All fields are reset
    // together, so a lineCount above zero always goes with a live table.
    Z_Free(record->debugBuffer, TRACK_SCRIPT_DEBUG);
    Z_Free(record->sourceText, TRACK_SCRIPT_DEBUG);
    record->debugBuffer = nullptr;
    record->lineTable = nullptr;
    record->lineCount = 0;
    record->sourceText = nullptr;
    record->sourceLen = 0;
}

int Scr_GetLineNumForCodePos(const objFileInfo_t *record, const char *pos)
{
    if (!record)
        return -1;
    if (!record->lineCount)
        return 0;
    const char *const *begin = record->lineTable;
    const char *const *end = begin + record->lineCount;
    const char *const *after = std::upper_bound(begin, end, pos);
    return after == begin ? -1 : static_cast<int>(after - begin) - 1;
}

const char *Scr_GetCodePosForLine(const objFileInfo_t *record, int line)
{
    if (!record || !record->lineCount)
        return nullptr;
    // Takes a 0-based line and clamps it, so a line past the end gives the start of the last one
    // and a negative line the first.
    return record->lineTable[std::clamp(line, 0, record->lineCount - 1)];
}

const char *Scr_GetCodePosForFileLine(scriptInstance_t inst, const char *fileName, int line)
{
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        const objFileInfo_t &record = gObjFileInfo[inst][i];
        // Names are compared without regard to case. The line here counts from 1, so 5 reads table
        // entry 4, and both 0 and 1 read entry 0.
        if (!I_stricmp(record.name, fileName))
            return Scr_GetCodePosForLine(&record, std::max(line, 1) - 1);
    }
    return nullptr;
}

void Scr_LoadSourceFile(objFileInfo_t *record)
{
    const int archive = OpenArchive("scriptsrc.clump");
    if (archive < 0)
        return;
    char entry[SCRIPT_NAME_BUFFER_SIZE + 8];
    EntryName(record, "", entry, sizeof(entry));
    int size = 0;
    if (char *text = ReadEntry(archive, entry, &size)) {
        // Cuts the text into one zero-terminated string per line, the form SourceLine walks
        // through. The last line is closed by the zero byte that ReadEntry adds, which is not
        // counted in sourceLen.
        for (int i = 0; i < size; ++i) {
            if (text[i] == '\n')
                text[i] = 0;
        }
        Z_Free(record->sourceText, TRACK_SCRIPT_DEBUG);
        record->sourceText = text;
        record->sourceLen = size;
    }
    Stream_Close(archive);
}

// The text of source line `line` (0-based), or null.
static const char *SourceLine(const objFileInfo_t *record, int line)
{
    const char *p = record->sourceText;
    const char *end = p + record->sourceLen;
    for (int i = 0; i < line && p < end; ++i)
        p += strlen(p) + 1;
    return p < end ? p : nullptr;
}

void Scr_GetCodePosInfo(scriptInstance_t inst, const char *pos, const char **fileName, int *line,
                        const char **sourceLine)
{
    // All three outputs are set on every path, so callers can print them unchecked. The source
    // line is "\n" when no text is found, and the line number is 0-based.
    objFileInfo_t *record = Scr_FindObjFileByCodePos(inst, pos);
    if (!record) {
        *fileName = "<ERROR>";
        *line = -1;
        *sourceLine = "\n";
        return;
    }
    *fileName = record->name;
    *line = Scr_GetLineNumForCodePos(record, pos);
    *sourceLine = "\n";
    if (*line < 0)
        return;
    // Remembers whether the text was there before the call, so that source kept for other uses is
    // not freed below. The copy in t_line is per thread and lasts until the next report on the
    // same thread.
    const bool loadedHere = !record->sourceText;
    if (loadedHere)
        Scr_LoadSourceFile(record);
    // The line is copied out: a source loaded for this report goes again at once.
    thread_local char t_line[SOURCE_LINE_SIZE];
    if (record->sourceText) {
        if (const char *text = SourceLine(record, *line)) {
            I_strlcpy(t_line, text, sizeof(t_line));
            *sourceLine = t_line;
        }
    }
    if (loadedHere && (!scr_dynamic_source_loading || Dvar_GetBool(scr_dynamic_source_loading))) {
        Z_Free(record->sourceText, TRACK_SCRIPT_DEBUG);
        record->sourceText = nullptr;
        record->sourceLen = 0;
    }
}

void Scr_GetCallPosition(scriptInstance_t inst, const char **fileName, int *line)
{
    const char *sourceLine;
    // The position is past the call's opcode.
    Scr_GetCodePosInfo(inst, gFs[inst].pos ? gFs[inst].pos - 1 : nullptr, fileName, line, &sourceLine);
    // Turns the 0-based line into the 1-based one people read; an unknown position comes out as 0
    // instead of -1.
    ++*line;
}

void Scr_RegisterDebugInfoDvars()
{
    scr_dynamic_source_loading =
        Dvar_RegisterBool("scr_dynamic_source_loading", true, DVAR_NOFLAG,
                          "Load and then free source when reporting errors.  If false, keep source loaded.");
}

void Scr_SendLoadedFiles(scriptInstance_t inst)
{
    Sys_BeginDebugSocketMessage(DEBUG_MSG_LOADED_FILES);
    Sys_WriteDebugSocketInt(inst);
    Sys_WriteDebugSocketInt(gObjFileInfoCount[inst]);
    // The file count and each file's export count go out ahead of the entries they cover, so the
    // reader knows how many to expect. The names come from the active build, and so does the key,
    // which Scr_QueueRelinkObjFile compares to tell whether a new build differs.
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        const char *buffer = gObjFileInfo[inst][i].activeVersion;
        const GscObjHeader h = Scr_GetObjHeader(buffer);
        Sys_WriteDebugSocketString(gObjFileInfo[inst][i].name);
        Sys_WriteDebugSocketUInt(h.key);
        Sys_WriteDebugSocketInt(h.exportCount);
        for (int k = 0; k < h.exportCount; ++k)
            Sys_WriteDebugSocketString(buffer + Scr_GetObjExport(buffer, k).nameOffset);
    }
    Sys_EndDebugSocketMessage();
}

// ---------------------------------------------------------------------------------------------
// Profiling

unsigned int g_scrProfileState[SCRIPT_INSTANCE_MAX];

void Scr_SetProfileMode(scriptInstance_t inst, int kind, int value)
{
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    ProfileState &p = s_profile[inst];
    unsigned int &state = g_scrProfileState[inst];
    // Modes are added to the ones already set, and other kinds change nothing. Capturing does not
    // start here but at the next Scr_ProfileBeginFrame, so a measurement covers a frame from its
    // beginning.
    if (kind == 0) {
        state |= SCR_PROFILE_CONTINUOUS;
    } else if (kind == 1) {
        state |= SCR_PROFILE_SINGLE_FRAME;
    } else if (kind == 2) {
        state |= SCR_PROFILE_THRESHOLD;
        p.thresholdMs = value;
    }
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
}

void Scr_ClearProfileModes()
{
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    for (unsigned int &state : g_scrProfileState)
        state &= ~SCR_PROFILE_MODES;
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
}

unsigned int Scr_ProfileGetState(int inst)
{
    return g_scrProfileState[inst];
}

void Scr_ProfileBeginFrame(scriptInstance_t inst)
{
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    ProfileState &p = s_profile[inst];
    unsigned int &state = g_scrProfileState[inst];
    // Records are cleared only when a capture starts. In continuous mode the capturing bit stays
    // set from frame to frame, so the totals keep adding up.
    if (!(state & SCR_PROFILE_CAPTURING) && (state & SCR_PROFILE_MODES)) {
        ZeroProfileRecords(inst);
        p.start = Sys_GetPerformanceCounter();
        state |= SCR_PROFILE_CAPTURING;
        p.timeInScript = 0;
    }
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
}

bool Scr_ProfileEndFrame(scriptInstance_t inst)
{
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    ProfileState &p = s_profile[inst];
    unsigned int &state = g_scrProfileState[inst];
    bool report = false;
    if ((state & SCR_PROFILE_CAPTURING) && !(state & SCR_PROFILE_CONTINUOUS)) {
        p.duration = Sys_GetPerformanceCounter() - p.start;
        // With a threshold of 5 ms, a frame with 7.2 ms in script is reported and one with exactly
        // 5 ms is not. The mode is dropped after its first hit, so one slow frame does not turn
        // into a report every frame.
        if ((state & SCR_PROFILE_THRESHOLD) && TicksToMs(p.timeInScript) > p.thresholdMs) {
            state &= ~SCR_PROFILE_THRESHOLD;
            report = true;
        }
        if (state & SCR_PROFILE_SINGLE_FRAME)
            report = true;
        // Ending the capture makes the next begin-frame call clear the records again, so an armed
        // threshold judges each frame alone. The report is sent while the section is held and
        // enters it again, which needs a section the same thread can enter twice.
        state &= ~(SCR_PROFILE_CAPTURING | SCR_PROFILE_SINGLE_FRAME);
        if (report)
            Scr_SendProfileReport(inst);
    }
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    return report;
}

void Scr_ProfileStartFrameTimer(int inst)
{
    Scr_ProfileBeginFrame(inst);
}

void Scr_ProfileStopFrameTimer(int inst)
{
    Scr_ProfileEndFrame(inst);
}

void Scr_AddTimeInScript(scriptInstance_t inst, int64_t ticks)
{
    if (Scr_IsProfiling(inst))
        s_profile[inst].timeInScript += ticks;
}

void Scr_SendProfileReport(scriptInstance_t inst)
{
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    const ProfileState &p = s_profile[inst];
    const double total = TicksToMs(p.timeInScript);
    Scr_DebuggerSendText(va("Profile %s:  Total Time=%f  Time In Script=%f\n", InstanceName(inst), TicksToMs(p.duration), total));
    // The row count precedes the rows in the message, so the rows are counted first. The test used
    // here and in the sending loops must stay the same, or the reader loses its place in the
    // stream.
    int rows = 0;
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        const objFileInfo_t &file = gObjFileInfo[inst][i];
        for (int k = 0; k < file.profileCount; ++k)
            rows += file.profileInfo[k].callCount || file.profileInfo[k].inclusiveTime ? 1 : 0;
    }
    for (bool methods : {false, true}) {
        for (const BuiltinProfileInfo *info = Scr_GetBuiltinProfiles(inst, methods); info; info = info->next)
            rows += info->callCount || info->inclusiveTime ? 1 : 0;
    }
    Sys_BeginDebugSocketMessage(DEBUG_MSG_PROFILE);
    Sys_WriteDebugSocketInt(inst);
    Sys_WriteDebugSocketInt(rows);
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        objFileInfo_t &file = gObjFileInfo[inst][i];
        for (int k = 0; k < file.profileCount; ++k) {
            const scrProfileInfo_t &info = file.profileInfo[k];
            if (!info.callCount && !info.inclusiveTime)
                continue;
            const char *start;
            const char *name = ProfileRecordName(file, k, &start);
            SendProfileRow(file.name, name, Scr_GetLineNumForCodePos(&file, start), info.callCount,
                           info.inclusiveTime, info.exclusiveTime, total);
        }
    }
    for (bool methods : {false, true}) {
        for (const BuiltinProfileInfo *info = Scr_GetBuiltinProfiles(inst, methods); info; info = info->next) {
            if (info->callCount || info->inclusiveTime)
                SendProfileRow(methods ? "builtin method" : "builtin function", info->name, 0, info->callCount,
                               info->inclusiveTime, info->exclusiveTime, total);
        }
    }
    Sys_EndDebugSocketMessage();
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
}

// ---------------------------------------------------------------------------------------------
// Unused code

static void PrintUnusedCode(scriptInstance_t inst)
{
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        const char *buffer = gObjFileInfo[inst][i].activeVersion;
        const GscObjHeader h = Scr_GetObjHeader(buffer);
        if (!h.exportCount)
            continue;
        Com_Printf(CON_CHANNEL_SCRIPT, "%s\n{\n", gObjFileInfo[inst][i].name);
        for (int k = 0; k < h.exportCount; ++k) {
            const GscObjExport entry = Scr_GetObjExport(buffer, k);
            if (!IsUsed(entry))
                Com_Printf(CON_CHANNEL_SCRIPT, "\t%s\n", buffer + entry.nameOffset);
        }
        Com_Printf(CON_CHANNEL_SCRIPT, "}\n");
    }
}

void Scr_Deadcode_f()
{
    Com_Printf(CON_CHANNEL_SCRIPT, "SERVER UNUSED CODE\n");
    Com_Printf(CON_CHANNEL_SCRIPT, "------------\n");
    PrintUnusedCode(SCRIPTINSTANCE_SERVER);
    Com_Printf(CON_CHANNEL_SCRIPT, "CLIENT UNUSED CODE\n");
    Com_Printf(CON_CHANNEL_SCRIPT, "------------\n");
    PrintUnusedCode(SCRIPTINSTANCE_CLIENT);
}

void Scr_SendUnusedCode(scriptInstance_t inst)
{
    int unused = 0;
    int unusedFiles = 0;
    int savedBytes = 0;
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        const char *buffer = gObjFileInfo[inst][i].activeVersion;
        const GscObjHeader h = Scr_GetObjHeader(buffer);
        int fileUnused = 0;
        for (int k = 0; k < h.exportCount; ++k) {
            const GscObjExport entry = Scr_GetObjExport(buffer, k);
            if (IsUsed(entry))
                continue;
            // What removal would save is the function's code plus its export table entry: a
            // 40-byte function counts as 40 + sizeof(GscObjExport).
            ++fileUnused;
            savedBytes += static_cast<int>(Scr_GetObjExportCodeEnd(buffer, k) - (buffer + entry.codeOffset)) +
                          static_cast<int>(sizeof(GscObjExport));
        }
        unused += fileUnused;
        // A file without exports is not counted as unused, since none of its functions could have
        // been called.
        unusedFiles += h.exportCount && fileUnused == h.exportCount ? 1 : 0;
    }
    Sys_BeginDebugSocketMessage(DEBUG_MSG_UNUSED_CODE);
    Sys_WriteDebugSocketInt(inst);
    Sys_WriteDebugSocketInt(unused);
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        objFileInfo_t &file = gObjFileInfo[inst][i];
        const GscObjHeader h = Scr_GetObjHeader(file.activeVersion);
        for (int k = 0; k < h.exportCount; ++k) {
            const GscObjExport entry = Scr_GetObjExport(file.activeVersion, k);
            if (IsUsed(entry))
                continue;
            Sys_WriteDebugSocketString(file.name);
            Sys_WriteDebugSocketString(file.activeVersion + entry.nameOffset);
            Sys_WriteDebugSocketInt(Scr_GetLineNumForCodePos(&file, file.activeVersion + entry.codeOffset));
        }
    }
    Sys_EndDebugSocketMessage();

    const char *name = InstanceName(inst);
    Scr_DebuggerSendText(va("Total unused %s functions: %d\n", name, unused));
    Scr_DebuggerSendText(va("Total unused %s files: %d (", name, unusedFiles));
    bool first = true;
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        const char *buffer = gObjFileInfo[inst][i].activeVersion;
        // Uses the same condition as the unusedFiles count, so the list in brackets has as many
        // names as the number before it.
        if (Scr_GetObjHeader(buffer).exportCount && !UsedExportCount(buffer)) {
            Scr_DebuggerSendText(va(first ? "%s" : ",%s", gObjFileInfo[inst][i].name));
            first = false;
        }
    }
    Scr_DebuggerSendText(")\n");
    Scr_DebuggerSendText(va("Removing all dead %s functions would save at least %d bytes\n", name, savedBytes));
    Scr_DebuggerSendText("Percentage utilized:\n");
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        const char *buffer = gObjFileInfo[inst][i].activeVersion;
        const GscObjHeader h = Scr_GetObjHeader(buffer);
        const int used = UsedExportCount(buffer);
        // Only files with at least one unused function are listed. Three used out of four exports
        // prints 75.00.
        if (h.exportCount && used < h.exportCount)
            Scr_DebuggerSendText(va("%s:%0.2f\n", gObjFileInfo[inst][i].name, 100.0 * used / h.exportCount));
    }
}

void Scr_SendUnusedCodeBoth()
{
    Scr_SendUnusedCode(SCRIPTINSTANCE_SERVER);
    Scr_SendUnusedCode(SCRIPTINSTANCE_CLIENT);
}

// ---------------------------------------------------------------------------------------------
// Re-linking

const char *Scr_QueueRelinkObjFile(scriptInstance_t inst, const void *obj, int objSize, const void *gdb, int gdbSize)
{
    // The header is checked before anything is read through its offsets, and Scr_CheckObjLayout
    // returns non-zero for a bad layout. All refusals come before the queue is touched, so a
    // rejected build leaves an earlier queued one waiting.
    if (!obj || objSize < GSC_OBJ_HEADER_SIZE || !Scr_IsObjFileHeaderValid(static_cast<const char *>(obj)) ||
        !HasGdbMagic(gdb, gdbSize) || Scr_CheckObjLayout(static_cast<const char *>(obj), objSize))
        return "Incorrect gsc/gdb version number or magic\n";
    const char *bytes = static_cast<const char *>(obj);
    const GscObjHeader h = Scr_GetObjHeader(bytes);
    const objFileInfo_t *record = Scr_FindObjFileByName(inst, bytes + h.nameOffset);
    if (!record)
        return "Couldn't locate object file for replacement in current working set\n";
    // Compared with the active build, not the base one, so going back to the original build after
    // a change is accepted.
    if (Scr_GetObjHeader(record->activeVersion).key == h.key)
        return "Updated object file does not differ from current version\n";
    RelinkQueue &queue = s_relink[inst];
    // A newer build replaces one still waiting, even if that one was for another file. The data is
    // copied, so the caller's buffers are not needed after the return.
    FreeQueued(queue);
    queue.obj = AlignedCopy(obj, objSize);
    queue.objSize = objSize;
    queue.gdb = AlignedCopy(gdb, gdbSize);
    queue.gdbSize = gdbSize;
    queue.pending = true;
    return "Queued file for dynamic re-linking\n";
}

void Scr_RelinkObjFile(scriptInstance_t inst)
{
    void *obj = nullptr;
    void *gdb = nullptr;
    int objSize = 0;
    int gdbSize = 0;
    // Both blocks are read before any check, object first, so the message is consumed in full even
    // when the build is refused.
    Sys_ReadDebugSocketData(&obj, &objSize);
    Sys_ReadDebugSocketData(&gdb, &gdbSize);
    Scr_DebuggerSendText(Scr_QueueRelinkObjFile(inst, obj, objSize, gdb, gdbSize));
}

const char *Scr_ProcessRelinkQueue(scriptInstance_t inst)
{
    RelinkQueue &queue = s_relink[inst];
    if (!queue.pending)
        return nullptr;
    const char *reply = gObjFileInfoCount[inst] ? ApplyQueuedBuild(inst, queue)
                                                 : "Updated object failed due to linking errors\n";
    // Runs after success and failure alike, which clears the pending flag so that a failed build
    // is not tried again. After a success the object pointer is already null and the running code
    // is left alone.
    FreeQueued(queue);
    Scr_DebuggerSendText(reply);
    return reply;
}

void Scr_ClearRelinkQueue(scriptInstance_t inst)
{
    FreeQueued(s_relink[inst]);
}

void Scr_FreeRelinkedBuffer(char *buffer)
{
    // Only for active versions that came from a re-link. A base version has no stored raw address
    // in front of it.
    FreeAligned(buffer);
}

void Scr_FreeRetiredBuilds(scriptInstance_t inst)
{
    for (const RetiredBuild &build : s_retired[inst]) {
        FreeAligned(build.buffer);
        Z_Free(build.profileInfo, TRACK_SCRIPT_DEBUG);
    }
    // Swapping with an empty vector also releases its storage, which clear() would keep. By this
    // point no thread may still run or wait in a replaced build.
    std::vector<RetiredBuild>().swap(s_retired[inst]);
}
