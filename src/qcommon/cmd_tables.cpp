// Command tables, server commands, "exec" and the commands of the command layer.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/db_commands.h"
#include "database/db_registry.h"
#include "live/live_base.h"
#include "live/live_eventlog.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "universal/com_filters.h"

cmd_function_t *cmd_functions;
cmd_function_t *sv_cmd_functions;

enum : int {
    EXEC_NAME_SIZE = 128,
};

// A configuration file read whole; before the file system starts there is none.
static int Cmd_ReadFileFromDisk(const char *name, void **buffer)
{
    *buffer = nullptr;
    if (!FS_Initialized())
        return -1;
    return FS_ReadFile(name, buffer);
}

static void Cmd_FreeFileFromDisk(void *buffer)
{
    FS_FreeFile(buffer);
}

// Listings live in a user hunk of their own, whatever allocation kind the caller names.
static const char **Cmd_ListFiles(const char *dir, const char *ext, int *fileCount, int allocKind)
{
    (void)allocKind;
    return FS_ListFiles(dir, ext, 0, fileCount);
}

// Adds the extension when the last path component of name has none.
static void Cmd_AddDefaultExtension(char *name, int size, const char *extension)
{
    for (const char *p = name + std::strlen(name); p != name; --p) {
        if (p[-1] == '/' || p[-1] == '\\')
            break;
        if (p[-1] == '.')
            return;
    }
    I_strncat(name, size, extension);
}

// Each list keeps, beside its links, an index by lower-cased name so that lookups are hash
// lookups, and the back links that move a found record to the head in constant time. A record
// nearer the head always has a larger stamp.
namespace {

// Hashes a name key and a view of one alike, so a look-up needs no string of its own.
struct NameKeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

struct CmdTable {
    cmd_function_t **head;
    std::unordered_map<std::string, std::vector<cmd_function_t *>, NameKeyHash, std::equal_to<>> byName;
    std::unordered_map<const cmd_function_t *, cmd_function_t *> prev;
    std::unordered_map<const cmd_function_t *, uint64_t> stamp;
    uint64_t nextStamp;
};

// Never destroyed: objects of static duration remove their commands while the process exits,
// possibly after a table of static duration would have been destroyed.
CmdTable &ConsoleTable()
{
    static CmdTable &table = *new CmdTable{&cmd_functions, {}, {}, {}, 0};
    return table;
}

CmdTable &ServerTable()
{
    static CmdTable &table = *new CmdTable{&sv_cmd_functions, {}, {}, {}, 0};
    return table;
}

char LowerChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

std::string LowerName(const char *name)
{
    std::string lower(name);
    for (char &c : lower)
        c = LowerChar(c);
    return lower;
}

void LinkAtHead(CmdTable &table, cmd_function_t *cmd)
{
    cmd->next = *table.head;
    if (cmd->next)
        table.prev[cmd->next] = cmd;
    table.prev[cmd] = nullptr;
    *table.head = cmd;
    table.stamp[cmd] = ++table.nextStamp;
}

void Unlink(CmdTable &table, cmd_function_t *cmd)
{
    cmd_function_t *before = table.prev[cmd];
    if (before)
        before->next = cmd->next;
    else
        *table.head = cmd->next;
    if (cmd->next)
        table.prev[cmd->next] = before;
    table.prev.erase(cmd);
}

// The lower-case key of a name, on the caller's stack when the name is of ordinary length: a
// look-up of a name that is no command (every dvar line of a configuration) allocates nothing.
// Nothing outlives the look-up, so it also serves destructors that run while the process exits.
class LowerKey {
public:
    explicit LowerKey(const char *name)
    {
        const size_t length = std::strlen(name);
        if (length < sizeof(small_)) {
            for (size_t i = 0; i < length; ++i)
                small_[i] = LowerChar(name[i]);
            view_ = std::string_view(small_, length);
        } else {
            large_ = LowerName(name);
            view_ = large_;
        }
    }
    std::string_view view() const { return view_; }

private:
    char small_[128];
    std::string large_;
    std::string_view view_;
};

cmd_function_t *FindExact(CmdTable &table, const char *name)
{
    auto found = table.byName.find(LowerKey(name).view());
    if (found == table.byName.end())
        return nullptr;
    for (cmd_function_t *cmd : found->second) {
        if (std::strcmp(cmd->name, name) == 0)
            return cmd;
    }
    return nullptr;
}

// The record nearest the head whose name matches ignoring case, moved to the head.
cmd_function_t *FindForExecution(CmdTable &table, const char *name)
{
    auto found = table.byName.find(LowerKey(name).view());
    if (found == table.byName.end())
        return nullptr;
    cmd_function_t *best = nullptr;
    for (cmd_function_t *cmd : found->second) {
        if (I_stricmp(cmd->name, name) == 0 && (!best || table.stamp[cmd] > table.stamp[best]))
            best = cmd;
    }
    if (best && *table.head != best) {
        Unlink(table, best);
        LinkAtHead(table, best);
    }
    return best;
}

void AddToTable(CmdTable &table, const char *cmdName, xcommand_t function, cmd_function_t *allocedCmd,
                const char *defined)
{
    ASSERT(cmdName);
    ASSERT(allocedCmd);
    if (!cmdName || !allocedCmd)
        return;
    if (cmd_function_t *cmd = FindExact(table, cmdName)) {
        ASSERT(cmd == allocedCmd);
        if (function)
            Com_Printf(CON_CHANNEL_SYSTEM, defined, cmdName);
        return;
    }
    allocedCmd->name = cmdName;
    allocedCmd->function = function;
    LinkAtHead(table, allocedCmd);
    table.byName[LowerName(cmdName)].push_back(allocedCmd);
}

void RemoveFromTable(CmdTable &table, const char *cmdName)
{
    cmd_function_t *cmd = FindExact(table, cmdName);
    if (!cmd)
        return;
    Unlink(table, cmd);
    table.stamp.erase(cmd);
    std::vector<cmd_function_t *> &sameName = table.byName[LowerName(cmdName)];
    sameName.erase(std::find(sameName.begin(), sameName.end(), cmd));
    if (sameName.empty())
        table.byName.erase(LowerName(cmdName));
}

void ClearTable(CmdTable &table)
{
    *table.head = nullptr;
    table.byName.clear();
    table.prev.clear();
    table.stamp.clear();
}

} // namespace

void Cmd_AddCommand(const char *cmdName, xcommand_t function, cmd_function_t *record)
{
    AddToTable(ConsoleTable(), cmdName, function, record, "Cmd_AddCommand: %s already defined\n");
}

void Cmd_AddServerCommand(const char *cmdName, xcommand_t function, cmd_function_t *record)
{
    AddToTable(ServerTable(), cmdName, function, record, "Cmd_AddServerCommand: %s already defined\n");
}

void Cmd_RemoveCommand(const char *cmdName)
{
    if (cmdName)
        RemoveFromTable(ConsoleTable(), cmdName);
}

cmd_function_t *Cmd_FindCommand(const char *cmdName)
{
    return cmdName ? FindExact(ConsoleTable(), cmdName) : nullptr;
}

cmd_function_t *Cmd_FindCommandForExecution(const char *cmdName)
{
    return cmdName ? FindForExecution(ConsoleTable(), cmdName) : nullptr;
}

void Cmd_SetAutoComplete(const char *cmdName, const char *dir, const char *ext)
{
    ASSERT(cmdName);
    ASSERT(dir);
    ASSERT(ext);
    cmd_function_t *cmd = Cmd_FindCommand(cmdName);
    ASSERT(cmd);
    if (!cmd)
        return;
    ASSERT(cmd->autoCompleteDir == 0);
    ASSERT(cmd->autoCompleteExt == 0);
    cmd->autoCompleteDir = dir;
    cmd->autoCompleteExt = ext;
}

const char **Cmd_GetAutoCompleteFileList(const char *cmdName, int *fileCount, int allocKind)
{
    ASSERT(cmdName);
    ASSERT(fileCount);
    if (!fileCount)
        return nullptr;
    *fileCount = 0;
    cmd_function_t *cmd = Cmd_FindCommand(cmdName);
    if (!cmd || !cmd->autoCompleteDir || !cmd->autoCompleteExt)
        return nullptr;
    return Cmd_ListFiles(cmd->autoCompleteDir, cmd->autoCompleteExt, fileCount, allocKind);
}

void Cmd_ForEach(void (*callback)(const char *name))
{
    for (cmd_function_t *cmd = cmd_functions; cmd; cmd = cmd->next)
        callback(cmd->name);
}

void Cmd_ForEachWithArg(void *value, void (*callback)(void *value, const char *name))
{
    for (cmd_function_t *cmd = cmd_functions; cmd; cmd = cmd->next)
        callback(value, cmd->name);
}

void Cmd_Shutdown()
{
    ClearTable(ConsoleTable());
    ClearTable(ServerTable());
}

void Cbuf_AddServerText_f()
{
    ASSERT_MSG(false, "Cbuf_AddServerText_f was called.");
}

void SV_Cmd_ExecuteString(const char *text)
{
    ASSERT(text);
    if (!text)
        return;
    if (Cmd_RefuseWithoutLevel(&sv_cmd_args, text))
        return;
    // Server commands typed at the console are evaluated; packet text is tokenized elsewhere.
    Cmd_PushArgsInternal(&sv_cmd_args, MAX_TOKENS_SIZE - sv_cmd_args.totalUsedArgvPool, -1, 0, nullptr, text, true);
    if (SV_CmdArgCount() == 0) {
        SV_Cmd_EndTokenizedString();
        return;
    }
    if (I_stricmp(SV_Cmd_Argv(0), "if") == 0 && SV_CmdArgCount() > 2) {
        if (std::atoi(SV_Cmd_Argv(1)) == 0) {
            SV_Cmd_EndTokenizedString();
            return;
        }
        Cmd_ShiftArgs(2, &sv_cmd_args);
    }
    cmd_function_t *cmd = FindForExecution(ServerTable(), SV_Cmd_Argv(0));
    if (cmd && cmd->function)
        cmd->function();
    SV_Cmd_EndTokenizedString();
}

static bool Cmd_IsFastFileInUse()
{
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    return useFastFile && Dvar_GetBool(useFastFile);
}

// Command text ends at its first NUL byte: a file that holds one runs only the text before it.
static void Cmd_ReportNulByte(const char *name, const char *text, int length)
{
    const int textLength = static_cast<int>(strnlen(text, static_cast<size_t>(length)));
    if (textLength < length)
        Com_PrintWarning(CON_CHANNEL_SYSTEM,
                         "WARNING: %s holds a NUL byte at offset %i; its last %i bytes were not run\n", name,
                         textLength, length - textLength);
}

// The files that "exec" is running, innermost last. Each nested exec takes an argument level,
// so there are never more than the levels.
static char s_execNames[CMD_MAX_NESTING][EXEC_NAME_SIZE];
static int s_execDepth;

namespace {
// Keeps a file on the running list while its text runs, also when an error unwinds it.
class ExecScope {
public:
    explicit ExecScope(const char *name)
    {
        I_strlcpy(s_execNames[s_execDepth], name, EXEC_NAME_SIZE);
        ++s_execDepth;
    }
    ~ExecScope() { --s_execDepth; }
    ExecScope(const ExecScope &) = delete;
    ExecScope &operator=(const ExecScope &) = delete;
};
} // namespace

// A file that execs itself (directly or through others) or a chain of execs deeper than the
// argument levels is refused, and the text around it goes on.
static bool Cmd_RefuseNestedExec(const char *name)
{
    for (int i = 0; i < s_execDepth; ++i) {
        if (!I_stricmp(s_execNames[i], name)) {
            Com_PrintError(CON_CHANNEL_ERROR, "couldn't exec %s: it is already running\n", name);
            return true;
        }
    }
    if (s_execDepth >= CMD_MAX_NESTING || !Cmd_HasFreeLevel(Cmd_GetThreadArgs())) {
        Com_PrintError(CON_CHANNEL_ERROR, "couldn't exec %s: execs nested more than %i deep\n", name,
                       static_cast<int>(CMD_MAX_NESTING));
        return true;
    }
    return false;
}

static bool Cmd_ExecFromDisk(const char *name)
{
    void *buffer;
    const int length = Cmd_ReadFileFromDisk(name, &buffer);
    if (length < 0 || !buffer) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Exec From Disk failed to open %s\n", name);
        return false;
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "execing %s from disk\n", name);
    Cbuf_ExecuteText(static_cast<const char *>(buffer), 0, 0, nullptr, name);
    Cmd_ReportNulByte(name, static_cast<const char *>(buffer), length);
    Cmd_FreeFileFromDisk(buffer);
    return true;
}

static void Cmd_ExecFromDiskToBuffer(const char *name, int localClientNum)
{
    void *buffer;
    const int length = Cmd_ReadFileFromDisk(name, &buffer);
    if (length < 0 || !buffer) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Exec From Disk failed to open %s\n", name);
        Com_PrintError(CON_CHANNEL_ERROR, "couldn't exec %s\n", name);
        return;
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "execing %s from disk to command buffer\n", name);
    Cbuf_AddTextForNextExecute(localClientNum, static_cast<const char *>(buffer));
    Cmd_ReportNulByte(name, static_cast<const char *>(buffer), length);
    Cmd_FreeFileFromDisk(buffer);
}

static void Cmd_Exec_f()
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "exec <filename> : execute a script file\n");
        return;
    }
    char name[EXEC_NAME_SIZE];
    I_strlcpy(name, Cmd_Argv(1), sizeof(name));
    Cmd_AddDefaultExtension(name, sizeof(name), ".cfg");
    if (Cmd_RefuseNestedExec(name))
        return;
    ExecScope running(name);

    const bool fastFiles = Cmd_IsFastFileInUse();
    if (fastFiles) {
        // Not in the fast files is no miss yet: the file on disk stands in for it.
        const XAssetHeader asset = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, name, false, -1);
        if (asset.rawfile) {
            Com_Printf(CON_CHANNEL_SYSTEM, "execing %s from fastfile\n", name);
            Cbuf_ExecuteText(asset.rawfile->buffer, 0, 0, nullptr, name);
            Cmd_ReportNulByte(name, asset.rawfile->buffer, asset.rawfile->len);
            return;
        }
    }

    const bool success = Cmd_ExecFromDisk(name);
    if (fastFiles && !success)
        DB_LogMissingAsset(ASSET_TYPE_RAWFILE, name);
    if (Live_IsOnline(0))
        LiveTracker_Update(success ? '1' : '3', Live_GetXuid(0), 1);
    if (!success)
        Com_PrintError(CON_CHANNEL_ERROR, "couldn't exec %s\n", Cmd_Argv(1));
}

static void Cmd_ExecAddText_f()
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "exec_addtext <filename> : execute a script file, appending the contents to the command buffer\n");
        return;
    }
    char name[EXEC_NAME_SIZE];
    I_strlcpy(name, Cmd_Argv(1), sizeof(name));
    Cmd_AddDefaultExtension(name, sizeof(name), ".cfg");
    Cmd_ExecFromDiskToBuffer(name, 0);
}

static void Cmd_List_f()
{
    const char *match = Cmd_Argc() > 1 ? Cmd_Argv(1) : nullptr;
    int count = 0;
    for (cmd_function_t *cmd = cmd_functions; cmd; cmd = cmd->next) {
        if (match && !Com_MatchFilter(match, cmd->name, 0))
            continue;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", cmd->name);
        ++count;
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%i commands\n", count);
}

static void Cmd_SetZM_f()
{
    Com_Printf(CON_CHANNEL_SYSTEM, "Cmd_SetZM_f: zombie session mode set!!!!!\n");
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
}

// Commands known to this server that have no effect here.
static void Cmd_Ignored_f()
{
}

static cmd_function_t Cmd_List_f_VAR;
static cmd_function_t Cmd_Exec_f_VAR;
static cmd_function_t Cmd_ExecAddText_f_VAR;
static cmd_function_t Cmd_Wait_f_VAR;
static cmd_function_t Cmd_SetZM_f_VAR;
static cmd_function_t Cmd_ExecuteArgs_VAR;

static const char *const s_ignoredCommands[] = {
    "say", "say_team", "follownext", "followprev", "mr", "give", "take", "god", "demigod", "ufo", "kill",
    "setviewpos", "printentities", "entitycount", "printclientfields", "ai", "noclip", "notarget", "where",
    "callvote", "vote", "visionsetnaked", "visionsetnight", "spawndebug_user_badspawn", "if_sp",
};
static cmd_function_t s_ignoredCommandVars[ARRAY_COUNT(s_ignoredCommands)];

static void Cmd_ResetArgsBlock(CmdArgs *args)
{
    args->nesting = -1;
    args->totalUsedArgvPool = 0;
    args->totalUsedTextPool = 0;
}

void Cmd_Init()
{
    Cmd_ResetArgsBlock(&g_cmd_args[0]);
    Cmd_ResetArgsBlock(&g_cmd_args[1]);
    Cmd_ResetArgsBlock(&sv_cmd_args);

    Cmd_AddCommand("cmdlist", Cmd_List_f, &Cmd_List_f_VAR);
    Cmd_AddCommand("exec", Cmd_Exec_f, &Cmd_Exec_f_VAR);
    Cmd_AddCommand("exec_addtext", Cmd_ExecAddText_f, &Cmd_ExecAddText_f_VAR);
    Cmd_AddCommand("wait", Cmd_Wait_f, &Cmd_Wait_f_VAR);
    Cmd_AddCommand("zm", Cmd_SetZM_f, &Cmd_SetZM_f_VAR);
    for (size_t i = 0; i < ARRAY_COUNT(s_ignoredCommands); ++i)
        Cmd_AddCommand(s_ignoredCommands[i], Cmd_Ignored_f, &s_ignoredCommandVars[i]);
    Cmd_AddCommand("if_mp", Cmd_ExecuteArgs, &Cmd_ExecuteArgs_VAR);
}
