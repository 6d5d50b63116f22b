// The developer script file slot: one file under "scriptdata", written line by line or read as
// comma-separated tokens a line at a time. Failures are printed and reported by the result;
// none raises a script error.
#include <cstring>

#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_scr_datafile.h"
#include "game/g_scr_main.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

bool SlotInUse()
{
    return level.openScriptIOFileHandles || level.openScriptIOFileBuffers;
}

int OpenForReading(const char *path)
{
    level.openScriptIOFileBuffers = Scr_LoadDataFile(path, "GScr_OpenFile", &level.currentScriptIOLineMark);
    return level.openScriptIOFileBuffers ? 0 : -1;
}

int KeepWriteHandle(fileHandle_t file)
{
    if (!file)
        return -1;
    level.openScriptIOFileHandles = file;
    return 0;
}

int OpenFile(const char *name, const char *mode)
{
    if (SlotInUse()) {
        Com_Printf(CON_CHANNEL_SCRIPT, "OpenFile failed.  %i files already open\n", 1);
        return -1;
    }
    if (!Scr_IsScriptDataName(name)) {
        Com_Printf(CON_CHANNEL_SCRIPT, "OpenFile failed, file name %s is outside scriptdata\n", name);
        return -1;
    }
    const char *path = va("%s/%s", "scriptdata", name);
    if (!std::strcmp(mode, "read"))
        return OpenForReading(path);
    if (!std::strcmp(mode, "write"))
        return KeepWriteHandle(FS_FOpenTextFileWrite(path));
    if (!std::strcmp(mode, "append"))
        return KeepWriteHandle(FS_FOpenFileAppend(path));
    Com_Printf(CON_CHANNEL_SCRIPT, "Valid openfile modes are 'write', 'read', and 'append'\n");
    return -1;
}

// Closes the slot's write handle or frees its read text; false when neither was open.
bool CloseSlot()
{
    if (level.openScriptIOFileHandles) {
        FS_FCloseFile(level.openScriptIOFileHandles);
        level.openScriptIOFileHandles = 0;
        return true;
    }
    if (level.openScriptIOFileBuffers) {
        Z_Free(level.openScriptIOFileBuffers, TRACK_MISC);
        level.openScriptIOFileBuffers = nullptr;
        level.currentScriptIOLineMark = {};
        return true;
    }
    return false;
}

int CloseFile(int number)
{
    if (number != 0) {
        Com_Printf(CON_CHANNEL_SCRIPT, "CloseFile failed, invalid file number %i\n", number);
        return -1;
    }
    if (CloseSlot())
        return 1;
    Com_Printf(CON_CHANNEL_SCRIPT, "CloseFile failed, file number %i was not open\n", number);
    return -1;
}

// Writes every argument after the file number, each followed by the separator, then a line
// feed; the number of values written, or -1.
int PrintValues(const char *separator)
{
    const int number = Scr_GetInt(kInst, 0);
    if (number != 0) {
        Com_Printf(CON_CHANNEL_SCRIPT, "FPrintln failed, invalid file number %i\n", number);
        return -1;
    }
    if (!level.openScriptIOFileHandles) {
        Com_Printf(CON_CHANNEL_SCRIPT, "FPrintln failed, file number %i was not open for writing\n", number);
        return -1;
    }
    return Scr_WriteDataLine(kInst, level.openScriptIOFileHandles, separator);
}

// The open read text, or null after printing why there is none.
const char *ReadText(int number, const char *what)
{
    if (number != 0) {
        Com_Printf(CON_CHANNEL_SCRIPT, "%s failed, invalid file number %i\n", what, number);
        return nullptr;
    }
    if (!level.openScriptIOFileBuffers) {
        Com_Printf(CON_CHANNEL_SCRIPT, "%s failed, file number %i was not open for reading\n", what, number);
        return nullptr;
    }
    return level.openScriptIOFileBuffers;
}

// Token index of the current line, or "" after printing why there is none.
const char *LineToken(int index)
{
    int cells = 0;
    if (const char *token = Scr_DataLineCell(&level.currentScriptIOLineMark, index, &cells))
        return token;
    Com_Printf(CON_CHANNEL_SCRIPT,
               "freadline failed, there aren't %i arguments on this line, there are only %i arguments\n", index + 1,
               cells);
    return "";
}

} // namespace

void G_CloseScriptFile()
{
    CloseSlot();
}

void GScr_OpenFile()
{
    const char *name = Scr_GetString(kInst, 0);
    const char *mode = Scr_GetString(kInst, 1);
    Scr_AddInt(kInst, OpenFile(name, mode));
}

void GScr_CloseFile()
{
    Scr_AddInt(kInst, CloseFile(Scr_GetInt(kInst, 0)));
}

void GScr_FPrintln()
{
    Scr_AddInt(kInst, PrintValues(""));
}

void GScr_FPrintFields()
{
    Scr_AddInt(kInst, PrintValues(","));
}

void GScr_FReadLn()
{
    const char *text = ReadText(Scr_GetInt(kInst, 0), "freadln");
    Scr_AddInt(kInst, text ? Scr_NextDataLine(text, &level.currentScriptIOLineMark) : -1);
}

void GScr_FGetArg()
{
    const int number = Scr_GetInt(kInst, 0);
    const int index = Scr_GetInt(kInst, 1);
    if (number != 0) {
        Com_Printf(CON_CHANNEL_SCRIPT, "freadline failed, invalid file number %i\n", number);
    } else if (index < 0) {
        Com_Printf(CON_CHANNEL_SCRIPT, "freadline failed, invalid argument number %i\n", index);
    } else if (ReadText(number, "freadline")) {
        Scr_AddString(kInst, LineToken(index));
        return;
    }
    Scr_AddString(kInst, "");
}

// The name becomes part of a console line: one that could end it or start another is refused.
void GScr_ExecDevGui()
{
    const char *name = Scr_GetString(kInst, 0);
    if (std::strpbrk(name, ";\"\n\r")) {
        Com_Printf(CON_CHANNEL_SCRIPT, "execdevgui refused the file name %s\n", name);
        return;
    }
    Cbuf_AddText(Com_LocalClients_GetPrimaryOrFirst(), va("exec %s\n", name));
}
