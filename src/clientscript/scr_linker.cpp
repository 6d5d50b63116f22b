/*
 * Links a loaded script file by resolving each of its imports to a builtin or a script export and
 * writing the target straight into the bytecode at every call site. Linker does the work for one
 * file: names without a file try the builtins first, then the file's own exports, then those of
 * its includes. Errors collect while the walk goes on, so one pass reports them together, and only
 * fatal ones make the link fail. The rest answers questions about linked code, such as which
 * function holds a code position, and supplies a per-instance default stub that stands in where no
 * function is found. Builtin calls carry pointers to profile records, so the records must outlive
 * the code that was linked against them.
 */
#include "clientscript/scr_linker.h"

#include <cstring>

#include "cgame/cscr_methods.h"
#include "cgame/cscr_builtins.h"
#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_objcheck.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_source.h"
#include "clientscript/scr_vm_code.h"
#include "clientscript/scr_vm_threads.h"
#include "database/db_registry.h"
#include "game/g_scr_builtins.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

namespace {

enum : int {
    // Bounds both the error text collected for a whole file and the line list of a single import.
    // Longer text is cut, but the console still gets each message from its own larger buffer.
    LINK_ERROR_TEXT_SIZE = 256,
    LINK_DETAIL_SIZE = 1024,
    // The stub's code fills bytes 0 to 12; 16 rounds this up to a multiple of four.
    DEFAULT_STUB_SIZE = 16,
};

// List heads per instance, with functions and methods kept apart. The linked bytecode points at
// the records themselves, so a record must not move once a call site has been patched.
BuiltinProfileInfo *s_builtinFunctions[SCRIPT_INSTANCE_MAX];
BuiltinProfileInfo *s_builtinMethods[SCRIPT_INSTANCE_MAX];

// A builtin handler gets no instance argument, so each instance needs a handler of its own that
// supplies it.
void Scr_UnimplementedServer()
{
    Scr_Unimplemented(SCRIPTINSTANCE_SERVER);
}

void Scr_UnimplementedClient()
{
    Scr_Unimplemented(SCRIPTINSTANCE_CLIENT);
}

// Indexed by script instance, so the row order has to follow the enum. The records are static and
// sit outside the profile lists, so freeing those lists leaves the stubs working.
BuiltinProfileInfo s_unimplemented[SCRIPT_INSTANCE_MAX] = {
    {{Scr_UnimplementedServer}, "stub", 0, 0, 0, nullptr},
    {{Scr_UnimplementedClient}, "stub", 0, 0, 0, nullptr},
};

// Each stub follows a profile slot that holds no record.
struct alignas(4) DefaultStub {
    // Keeps the four bytes before the code readable and zero, which marks them as holding no
    // record.
    char profileSlot[4];
    char code[DEFAULT_STUB_SIZE];
};
DefaultStub s_defaultStub[SCRIPT_INSTANCE_MAX];
// True while the stub's code range is registered, so that repeated initialisation registers it
// only once.
bool s_defaultStubRecorded[SCRIPT_INSTANCE_MAX];

const char *ScriptExtension(scriptInstance_t inst)
{
    return inst == SCRIPTINSTANCE_CLIENT ? "csc" : "gsc";
}

// Copies bytes instead of storing through a cast pointer, so the target in the bytecode needs no
// alignment. It writes a full pointer, and the callers leave four bytes for it.
void WritePointer(char *at, const void *p)
{
    std::memcpy(at, &p, sizeof(p));
}

// The record of a handler's call sites, created on first use.
BuiltinProfileInfo *BuiltinProfileFor(scriptInstance_t inst, void *handler, const char *name, bool method)
{
    // A reference to the chosen head, so the insertion below updates the right list without a
    // second choice.
    BuiltinProfileInfo *&head = method ? s_builtinMethods[inst] : s_builtinFunctions[inst];
    for (BuiltinProfileInfo *info = head; info; info = info->next) {
        // The handler address is the key, not the name: two names for one handler share the record
        // and keep the name seen first.
        if (reinterpret_cast<void *>(info->handler.function) == handler)
            return info;
    }
    auto *info = static_cast<BuiltinProfileInfo *>(
        Z_Malloc(static_cast<int>(sizeof(BuiltinProfileInfo)), "BuiltinProfileInfo", TRACK_SCRIPT_DEBUG));
    info->handler.function = reinterpret_cast<BuiltinFunction>(handler);
    // Only the pointer is kept, so the name's text must live as long as the record.
    info->name = name;
    info->next = head;
    head = info;
    return info;
}

void FreeBuiltinList(BuiltinProfileInfo *&head)
{
    while (head) {
        // The link has to be read before the record that holds it is freed. The head ends up null,
        // so freeing an empty list again does nothing.
        BuiltinProfileInfo *next = head->next;
        Z_Free(head, TRACK_SCRIPT_DEBUG);
        head = next;
    }
}

// One import of a file being linked.
struct Import {
    // The name, file and location pointers all lead into the buffer being linked, so an Import is
    // valid only as long as that buffer.
    const char *name;
    // Empty when the script named no file, which opens the search to builtins and includes.
    const char *file;
    int kind;
    int paramCount;
    bool inDevBlock;
    int refCount;
    const char *locations; // refCount u32 buffer offsets
};

uint32_t ImportLocation(const Import &import, int k)
{
    uint32_t location;
    // Location k lies 4 * k bytes into the list, so k = 3 reads bytes 12 to 15. Copying avoids any
    // need for alignment.
    std::memcpy(&location, import.locations + 4 * k, 4);
    return location;
}

class Linker {
public:
    Linker(scriptInstance_t inst, char *buffer, objFileInfo_t *record, ObjPatchSites *sites)
        : m_inst(inst), m_buf(buffer), m_record(record), m_sites(sites)
    {
    }

    // Returns false when a fatal error was found. Imports that did resolve stay patched even then,
    // so the buffer of a failed link is partly rewritten.
    bool Run(bool raise);

private:
    // Returns false when no builtin has the name, which lets the script search go on. True means
    // the import was dealt with, either patched or reported; unresolved is set when the caller
    // still has to report it.
    bool LinkBuiltin(const Import &import, bool *unresolved);
    bool LinkScriptFunction(const Import &import);
    // Writes target only on a match, so a caller can start it at null and test it after several
    // searches.
    bool FindExport(char *buffer, const Import &import, bool privateToo, const char **target);
    void AddError(const char *text, bool fatal);
    void AddLocationError(const char *prefix, const Import &import);

    scriptInstance_t m_inst;
    char *m_buf;
    objFileInfo_t *m_record;
    // May be null; otherwise it collects the locations of patched builtin calls and references.
    // Sites of script functions are not added.
    ObjPatchSites *m_sites;
    // Starts zeroed because every message is appended to what is already there.
    char m_errors[LINK_ERROR_TEXT_SIZE] = {};
    int m_errorCount = 0;
    // Sticky: once a fatal error is added, later non-fatal ones cannot clear it.
    bool m_fatal = false;
};

void Linker::AddError(const char *text, bool fatal)
{
    I_strncat(m_errors, sizeof(m_errors), text);
    ++m_errorCount;
    m_fatal = m_fatal || fatal;
}

// The reference's place in the source: the 1-based line of each location (1 without lines).
void Linker::AddLocationError(const char *prefix, const Import &import)
{
    // The line table must be loaded before lineCount is tested below.
    Scr_LoadGdbFileForObj(m_record);
    char lines[LINK_ERROR_TEXT_SIZE] = {};
    for (int k = 0; k < import.refCount; ++k) {
        // The lookup counts lines from 0, hence the + 1.
        const int line = m_record->lineCount ? Scr_GetLineNumForCodePos(m_record, m_buf + ImportLocation(import, k)) + 1
                                             : 1;
        char number[16];
        I_snprintf(number, sizeof(number), k ? ",%d" : "%d", line);
        I_strncat(lines, sizeof(lines), number);
    }
    // Names from the file may be long: the texts are cut to their buffers, never raised.
    char detail[LINK_DETAIL_SIZE];
    I_snprintf(detail, sizeof(detail), "\"%s\" with %d parameters in \"%s\" at %s %s ****\n", import.name,
               import.paramCount, m_record->name, import.refCount > 1 ? "lines" : "line", lines);
    Com_Printf(CON_CHANNEL_ERROR, "%s", detail);
    // The prefix goes in through a plain append because AddError counts an error per call, and
    // prefix and detail make up one error.
    I_strncat(m_errors, sizeof(m_errors), prefix);
    AddError(detail, true);
}

bool Linker::LinkBuiltin(const Import &import, bool *unresolved)
{
    const char *name = import.name;
    int developer = 0;
    int minArgs = 0;
    int maxArgs = 0;
    // Only plain method calls use the method table. Run passes no thread calls here, so the other
    // kinds are function calls and references.
    const bool method = import.kind == GSC_IMPORT_METHOD_CALL;
    // The lookup gets the address of the local name and may replace it. The profile record uses
    // the result, while the messages keep the import's own spelling.
    void *handler = method ? reinterpret_cast<void *>(Scr_GetBuiltinMethod(m_inst, &name, &developer, &minArgs, &maxArgs))
                           : reinterpret_cast<void *>(Scr_GetBuiltinFunction(m_inst, &name, &developer, &minArgs, &maxArgs));
    if (!handler)
        return false;
    // A dev-only builtin outside a devblock is a fatal error and its sites are left unpatched.
    // Returning true stops the search, so no script function of the same name is tried.
    if (developer && !import.inDevBlock) {
        AddLocationError("**** Dev only calls must be wrapped in a devblock /#...#/ : ", import);
        return true;
    }
    // Not fatal: a call with 3 arguments to a builtin that takes 2 is printed and counted, then
    // still patched below with its count of 3.
    if (import.paramCount > maxArgs) {
        char text[LINK_DETAIL_SIZE];
        I_snprintf(text, sizeof(text), "**** Too many parameters: \"%s\" with %d parameters in \"%s\"\n", import.name,
                   import.paramCount, m_record->name);
        Com_Printf(CON_CHANNEL_ERROR, "%s", text);
        AddError(text, false);
    }
    // Too few arguments makes Run report an unresolved external without trying script functions of
    // that name.
    if (import.paramCount < minArgs) {
        *unresolved = true;
        return true;
    }
    for (int k = 0; k < import.refCount; ++k) {
        const uint32_t location = ImportLocation(import, k);
        uint32_t begin, end;
        Scr_ImportPatchRange(m_buf, location, import.kind, &begin, &end);
        // A reference stores the handler's own address at the start of the patch range and leaves
        // the opcode alone. Calls store a profile record instead, from which the handler is
        // reached.
        if (import.kind == GSC_IMPORT_FUNCTION_REF) {
            WritePointer(m_buf + begin, handler);
            if (m_sites)
                m_sites->builtinRefs.push_back(location);
            continue;
        }
        // A call site is the opcode, the argument count in the next byte, and the pointer in the
        // last four bytes of the patch range. The opcode is chosen here because only linking tells
        // a builtin call from a script call.
        m_buf[location] = static_cast<char>(method ? OP_CallBuiltinMethod : OP_CallBuiltin);
        m_buf[location + 1] = static_cast<char>(import.paramCount);
        WritePointer(m_buf + end - 4, BuiltinProfileFor(m_inst, handler, name, method));
        if (m_sites)
            (method ? m_sites->builtinMethodCalls : m_sites->builtinCalls).push_back(location);
    }
    return true;
}

bool Linker::FindExport(char *buffer, const Import &import, bool privateToo, const char **target)
{
    const GscObjHeader h = Scr_GetObjHeader(buffer);
    for (int i = 0; i < h.exportCount; ++i) {
        const GscObjExport entry = Scr_GetObjExport(buffer, i);
        // Case matters here, unlike in Scr_GetFunctionHandle.
        if (strcmp(buffer + entry.nameOffset, import.name))
            continue;
        if (!privateToo && (entry.flags & GSC_EXPORT_PRIVATE))
            continue;
        // A call may pass fewer arguments than the function declares, but not more: an export with
        // 2 parameters accepts calls with 0, 1 or 2. A reference has no arguments to compare, so
        // the name alone decides.
        if (import.kind != GSC_IMPORT_FUNCTION_REF && entry.paramCount < import.paramCount)
            continue;
        *Scr_GetObjExportFlags(buffer, i) |= GSC_EXPORT_REFERENCED;
        *target = buffer + entry.codeOffset;
        return true;
    }
    return false;
}

bool Linker::LinkScriptFunction(const Import &import)
{
    int opcode;
    switch (import.kind) {
    case GSC_IMPORT_FUNCTION_REF:
        // Marks a reference, for which the patch loop writes only the address and no opcode or
        // argument count.
        opcode = -1;
        break;
    case GSC_IMPORT_FUNCTION_CALL:
        opcode = OP_Call;
        break;
    case GSC_IMPORT_THREAD_CALL:
        opcode = OP_Thread;
        break;
    case GSC_IMPORT_METHOD_CALL:
        opcode = OP_CallMethod;
        break;
    case GSC_IMPORT_METHOD_THREAD_CALL:
        opcode = OP_MethodThread;
        break;
    default:
        return false;
    }
    const char *target = nullptr;
    if (*import.file) {
        // A script may name its own file. Record names carry the extension, so it is added before
        // comparing, and a match opens the private exports too.
        if (!strcmp(va("%s.%s", import.file, ScriptExtension(m_inst)), m_record->name)) {
            FindExport(m_buf, import, true, &target);
        } else if (char *other = Scr_FindLoadedScriptBuffer(m_inst, import.file)) {
            FindExport(other, import, false, &target);
        }
    } else if (!FindExport(m_buf, import, true, &target)) {
        const GscObjHeader h = Scr_GetObjHeader(m_buf);
        // Includes are searched in their listed order and the first match wins. Only direct
        // includes count, and their private exports stay hidden.
        for (int i = 0; i < h.includeCount && !target; ++i) {
            uint32_t nameOffset;
            std::memcpy(&nameOffset, m_buf + h.includeOffset + 4 * i, 4);
            if (char *include = Scr_FindLoadedScriptBuffer(m_inst, m_buf + nameOffset))
                FindExport(include, import, false, &target);
        }
    }
    // The target is checked before the first write, so an unresolved import leaves its sites
    // untouched.
    if (!target)
        return false;
    for (int k = 0; k < import.refCount; ++k) {
        const uint32_t location = ImportLocation(import, k);
        uint32_t begin, end;
        Scr_ImportPatchRange(m_buf, location, import.kind, &begin, &end);
        if (opcode >= 0) {
            m_buf[location] = static_cast<char>(opcode);
            m_buf[location + 1] = static_cast<char>(import.paramCount);
        }
        WritePointer(m_buf + end - 4, target);
    }
    return true;
}

bool Linker::Run(bool raise)
{
    const GscObjHeader h = Scr_GetObjHeader(m_buf);
    uint32_t at = h.importOffset;
    for (int i = 0; i < h.importCount; ++i) {
        GscObjImport entry;
        std::memcpy(&entry, m_buf + at, sizeof(entry));
        const Import import{m_buf + entry.nameOffset,
                            m_buf + entry.fileOffset,
                            entry.flags & GSC_IMPORT_KIND_MASK,
                            entry.paramCount,
                            (entry.flags & GSC_IMPORT_DEVBLOCK) != 0,
                            entry.refCount,
                            m_buf + at + sizeof(entry)};
        // Entries vary in length because the locations follow each one: an import with 3
        // references takes 12 bytes more than its fixed part. This has to happen before any
        // continue, or the next pass would read the same entry again.
        at += sizeof(entry) + 4 * entry.refCount;
        bool unresolved = false;
        // Thread calls never go to a builtin, and neither does a name qualified with a file. For
        // the other kinds a builtin hides a script function of the same name.
        const bool builtinCandidate = !*import.file && (import.kind == GSC_IMPORT_FUNCTION_REF ||
                                                         import.kind == GSC_IMPORT_FUNCTION_CALL ||
                                                         import.kind == GSC_IMPORT_METHOD_CALL);
        if (builtinCandidate && LinkBuiltin(import, &unresolved) && !unresolved)
            continue;
        if (!unresolved && LinkScriptFunction(import))
            continue;
        AddLocationError("**** Unresolved external : ", import);
    }
    // Non-fatal errors alone still count as success; their text has already reached the console.
    if (!m_fatal)
        return true;
    if (raise)
        Com_Error(ERR_DROP, "\x15" "**** %d script error(s):\n%s", m_errorCount, m_errors);
    return false;
}

// The loaded file and export that hold pos.
bool FindExportAt(scriptInstance_t inst, const char *pos, const objFileInfo_t **file, int *index)
{
    const objFileInfo_t *record = Scr_FindObjFileByCodePos(inst, pos);
    if (!record)
        return false;
    const char *buffer = record->activeVersion;
    const GscObjHeader h = Scr_GetObjHeader(buffer);
    int found = -1;
    // Relies on exports being sorted by code offset, since it stops at the first one that starts
    // after pos. With offsets 100, 180 and 260, position 200 gives index 1.
    for (int i = 0; i < h.exportCount && buffer + Scr_GetObjExport(buffer, i).codeOffset <= pos; ++i)
        found = i;
    // The position lies in the file but before its first function.
    if (found < 0)
        return false;
    *file = record;
    *index = found;
    return true;
}

const char *FunctionNotFoundAt(scriptInstance_t inst, const char *pos)
{
    Com_Printf(CON_CHANNEL_ERROR,
               "Unable to find function at address: \"%08X\"\n******* returning default stub function instead "
               "******\n",
               static_cast<unsigned int>(reinterpret_cast<uintptr_t>(pos)));
    return Scr_GetDefaultStub(inst);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Builtins

BuiltinFunction Scr_GetBuiltinFunction(scriptInstance_t inst, const char **name, int *developer, int *minArgs,
                                       int *maxArgs)
{
    // Client and server have separate builtin tables, so a name known to one instance may be
    // unknown to the other.
    if (inst == SCRIPTINSTANCE_CLIENT)
        return CScr_GetFunction(name, developer, minArgs, maxArgs);
    return GScr_GetFunction(name, developer, minArgs, maxArgs);
}

BuiltinMethod Scr_GetBuiltinMethod(scriptInstance_t inst, const char **name, int *developer, int *minArgs,
                                   int *maxArgs)
{
    if (inst == SCRIPTINSTANCE_CLIENT)
        return CScr_GetMethod(name, developer, minArgs, maxArgs);
    return Scr_GetMethod(name, developer, minArgs, maxArgs);
}

BuiltinProfileInfo *Scr_GetBuiltinProfiles(scriptInstance_t inst, bool methods)
{
    // Null means that no such builtin call has been linked since the list was last freed.
    return methods ? s_builtinMethods[inst] : s_builtinFunctions[inst];
}

void Scr_FreeBuiltinProfiles(scriptInstance_t inst)
{
    // Linked bytecode still holds the addresses of these records, so it must not run again after
    // this unless it is linked anew.
    FreeBuiltinList(s_builtinFunctions[inst]);
    FreeBuiltinList(s_builtinMethods[inst]);
}

// ---------------------------------------------------------------------------------------------
// Linking

bool Scr_LinkObjFile(scriptInstance_t inst, char *buffer, objFileInfo_t *record, ObjPatchSites *sites, bool raise)
{
    // Without imports there is nothing to patch, so the file counts as linked.
    if (!Scr_GetObjHeader(buffer).importCount)
        return true;
    Linker linker(inst, buffer, record, sites);
    return linker.Run(raise);
}

// ---------------------------------------------------------------------------------------------
// Entry points into script code

const char *Scr_GetFunctionHandle(scriptInstance_t inst, const char *file, const char *function, unsigned int *key,
                                  bool errorIfMissing)
{
    // Cleared first, so a null or stub result leaves the key at 0.
    if (key)
        *key = 0;
    char *buffer = const_cast<char *>(Scr_GetDefaultObj());
    if (*file) {
        const ScriptParseTree *tree =
            DB_FindXAssetHeader(ASSET_TYPE_SCRIPTPARSETREE, va("%s.%s", file, ScriptExtension(inst)), errorIfMissing, -1)
                .scriptParseTree;
        // A missing asset gives null, while a missing function gives the default stub, so callers
        // have to handle both.
        if (!tree)
            return nullptr;
        buffer = const_cast<char *>(reinterpret_cast<const char *>(tree->buffer));
    }
    // Only a loaded file's code is linked and checked; a re-linked file answers with its new build.
    if (buffer != Scr_GetDefaultObj())
        buffer = Scr_GetLoadedObjBuffer(inst, buffer);
    // A null buffer skips the search and ends in the stub, just like a name without a match.
    if (buffer) {
        const GscObjHeader h = Scr_GetObjHeader(buffer);
        for (int i = 0; i < h.exportCount; ++i) {
            const GscObjExport entry = Scr_GetObjExport(buffer, i);
            // Ignores case and does not look at the private flag, so the engine can start
            // functions that other scripts cannot import.
            if (I_stricmp(buffer + entry.nameOffset, function))
                continue;
            *Scr_GetObjExportFlags(buffer, i) |= GSC_EXPORT_REFERENCED;
            if (key)
                *key = entry.key;
            return buffer + entry.codeOffset;
        }
    }
    Com_Printf(CON_CHANNEL_ERROR, "Unable to find function: \"%s\" in \"%s\"\n", function, file);
    Com_Printf(CON_CHANNEL_ERROR, "******* Linking to default stub function instead ******\n");
    return Scr_GetDefaultStub(inst);
}

const char *Scr_GetFunctionFromCodePos(scriptInstance_t inst, const char *pos, int *index, unsigned int *key)
{
    const objFileInfo_t *file;
    int found;
    // On failure index and key are not written; the caller gets the stub's address and a console
    // message.
    if (!FindExportAt(inst, pos, &file, &found))
        return FunctionNotFoundAt(inst, pos);
    const GscObjExport entry = Scr_GetObjExport(file->activeVersion, found);
    if (index)
        *index = found;
    if (key)
        *key = entry.key;
    return file->activeVersion + entry.codeOffset;
}

const char *Scr_GetFunctionInfoFromCodePos(scriptInstance_t inst, const char *pos, const char **fileName,
                                           const char **functionName, unsigned int *key)
{
    const objFileInfo_t *file;
    int found;
    if (!FindExportAt(inst, pos, &file, &found)) {
        *fileName = "";
        *functionName = "";
        // Both names are already empty strings here, so a caller can print them without a test.
        // The key is not written.
        return FunctionNotFoundAt(inst, pos);
    }
    const GscObjExport entry = Scr_GetObjExport(file->activeVersion, found);
    *fileName = file->name;
    *functionName = file->activeVersion + entry.nameOffset;
    if (key)
        *key = entry.key;
    return file->activeVersion + entry.codeOffset;
}

const char *Scr_GetFunctionNameOfPos(scriptInstance_t inst, const char *pos)
{
    const objFileInfo_t *file;
    int found;
    // Unlike the lookups above, this one stays silent and returns an empty string when no function
    // holds the position.
    if (!FindExportAt(inst, pos, &file, &found))
        return "";
    return file->activeVersion + Scr_GetObjExport(file->activeVersion, found).nameOffset;
}

scrProfileInfo_t *Scr_GetProfileInfoFromCodePos(scriptInstance_t inst, const char *pos)
{
    // Held for the whole search because a hit also reorders the shared file table.
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    scrProfileInfo_t *info = nullptr;
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        objFileInfo_t *record = &gObjFileInfo[inst][i];
        if (pos < record->codeStart || pos >= record->codeEnd)
            continue;
        const char *buffer = record->activeVersion;
        const GscObjHeader h = Scr_GetObjHeader(buffer);
        // Keeps the entry of the last export that starts at or before pos, which needs the same
        // sorted order as FindExportAt. The profile array runs parallel to the exports; a file
        // without one gives null.
        for (int k = 0; k < h.exportCount && buffer + Scr_GetObjExport(buffer, k).codeOffset <= pos; ++k)
            info = record->profileInfo ? &record->profileInfo[k] : nullptr;
        // Each hit moves the file one place forward, so files that are asked for often are found
        // sooner. An index or pointer into gObjFileInfo therefore may mean another file after this
        // call.
        if (i) {
            const objFileInfo_t before = gObjFileInfo[inst][i - 1];
            gObjFileInfo[inst][i - 1] = *record;
            *record = before;
        }
        break;
    }
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    return info;
}

void Scr_RunAutoExecFunctions(scriptInstance_t inst)
{
    const dvar_t *createfx = Dvar_FindVar("createfx");
    // A non-empty createfx value turns off every autoexec function.
    if (createfx && *Dvar_GetString(createfx))
        return;
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        const char *buffer = gObjFileInfo[inst][i].activeVersion;
        const GscObjHeader h = Scr_GetObjHeader(buffer);
        for (int k = 0; k < h.exportCount; ++k) {
            const GscObjExport entry = Scr_GetObjExport(buffer, k);
            // Runs in table order, file by file and export by export, with no arguments. The
            // thread id that comes back is released at once because nobody here needs it.
            if (entry.flags & GSC_EXPORT_AUTOEXEC)
                Scr_FreeThread(inst, Scr_ExecThread(inst, buffer + entry.codeOffset, 0));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The default stub

const char *Scr_GetDefaultStub(scriptInstance_t inst)
{
    return s_defaultStub[inst].code;
}

void Scr_InitDefaultStub(scriptInstance_t inst)
{
    DefaultStub &stub = s_defaultStub[inst];
    std::memset(&stub, 0, sizeof(stub));
    // The call's opcode is byte 3 and its argument count of 0 is byte 4. Bytes 5 to 7 are filler,
    // so that the record pointer starts at byte 8, a multiple of four.
    const char code[] = {OP_ClearParams, OP_CheckParams, OP_PushCallMarker, OP_CallBuiltin, 0, -1, -1, -1};
    std::memcpy(stub.code, code, sizeof(code));
    WritePointer(stub.code + 8, &s_unimplemented[inst]);
    // Follows the four pointer bytes 8 to 11 and ends the stub's thread after the message is
    // printed.
    stub.code[12] = OP_End;
    // A function value may hold the stub: a call through it must find its code.
    if (!s_defaultStubRecorded[inst])
        Scr_AddFunctionCode(inst, stub.code, stub.code + DEFAULT_STUB_SIZE);
    s_defaultStubRecorded[inst] = true;
}

void Scr_ForgetDefaultStub(scriptInstance_t inst)
{
    // Removes the code range only if it was registered; clearing the flag lets the next
    // initialisation register it again.
    if (s_defaultStubRecorded[inst])
        Scr_RemoveFunctionCode(inst, s_defaultStub[inst].code);
    s_defaultStubRecorded[inst] = false;
}

void Scr_Unimplemented(scriptInstance_t inst)
{
    Com_PrintError(CON_CHANNEL_ERROR, "ERROR!  Unimplemented %s script function called!\n",
                   inst == SCRIPTINSTANCE_CLIENT ? "client" : "server");
    const scrVmPub_t &vm = gScrVmPub[inst];
    // With a count of 1 or less there are no script callers to list.
    if (vm.function_count <= 1) {
        Com_PrintError(CON_CHANNEL_ERROR, "(No callstack - likely a gameside call directly into script)\n");
        return;
    }
    Scr_PrintPrevCodePos(inst, CON_CHANNEL_ERROR, vm.current_frame->fs.pos, 0);
    // Walks from the newest saved frame to the oldest: with a count of 3 it prints the current
    // frame, then frames 2, 1 and 0.
    for (int d = vm.function_count - 1; d >= 0; --d)
        Scr_PrintPrevCodePos(inst, CON_CHANNEL_ERROR, vm.call_frames[d].fs.pos, 0);
}
