// The developer script file slot: one file under "scriptdata", written line by line or read as
// comma-separated tokens a line at a time. Failures are printed and reported by the result;
// none raises a script error.
#include <cstring>

#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_scr_main.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// A name that stays inside "scriptdata": no parent step, no absolute path, no drive.
bool IsScriptDataName(const char *name)
{
    return !std::strstr(name, "..") && name[0] != '/' && name[0] != '\\' && !std::strchr(name, ':');
}

bool SlotInUse()
{
    return level.openScriptIOFileHandles || level.openScriptIOFileBuffers;
}

int OpenForReading(const char *path)
{
    fileHandle_t file = 0;
    const int length = FS_FOpenFileRead(path, &file);
    if (length < 0 || !file)
        return -1;
    char *text = static_cast<char *>(Z_Malloc(length + 1, "GScr_OpenFile", TRACK_MISC));
    const int read = FS_Read(text, length, file);
    FS_FCloseFile(file);
    text[read > 0 ? read : 0] = 0;
    level.openScriptIOFileBuffers = text;
    Com_BeginParseSession("GScr_OpenFile");
    Com_SetCSVMode(1);
    level.currentScriptIOLineMark = {};
    return 0;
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
    if (!IsScriptDataName(name)) {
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

int CloseFile(int number)
{
    if (number != 0) {
        Com_Printf(CON_CHANNEL_SCRIPT, "CloseFile failed, invalid file number %i\n", number);
        return -1;
    }
    if (level.openScriptIOFileHandles) {
        FS_FCloseFile(level.openScriptIOFileHandles);
        level.openScriptIOFileHandles = 0;
        return 1;
    }
    if (level.openScriptIOFileBuffers) {
        Com_EndParseSession();
        Z_Free(level.openScriptIOFileBuffers, TRACK_MISC);
        level.openScriptIOFileBuffers = nullptr;
        return 1;
    }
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
    const unsigned int count = Scr_GetNumParam(kInst);
    for (unsigned int i = 1; i < count; ++i) {
        const char *text = Scr_GetString(kInst, i);
        FS_Write(text, static_cast<int>(std::strlen(text)), level.openScriptIOFileHandles);
        FS_Write(separator, static_cast<int>(std::strlen(separator)), level.openScriptIOFileHandles);
    }
    FS_Write("\n", 1, level.openScriptIOFileHandles);
    return static_cast<int>(count) - 1;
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

int CountTokensAtMark()
{
    const char *position = nullptr;
    Com_ParseReturnToMark(&position, &level.currentScriptIOLineMark);
    return Com_CountTokensOnLine(&position);
}

// Moves to the next line: the number of tokens on it, or -1 at the end of the text.
int ReadLine(const char *text)
{
    com_parse_mark_t &mark = level.currentScriptIOLineMark;
    const char *position = text;
    if (!mark.text) {
        Com_ParseSetMark(&position, &mark);
        return CountTokensAtMark();
    }
    Com_ParseReturnToMark(&position, &mark);
    Com_SkipRestOfLine(&position);
    Com_ParseSetMark(&position, &mark);
    Com_Parse(&position);
    if (!position) {
        Com_ParseReturnToMark(&position, &mark);
        return -1;
    }
    return CountTokensAtMark();
}

// Token index of the current line, or "" after printing why there is none.
const char *LineToken(int index)
{
    const char *position = nullptr;
    Com_ParseReturnToMark(&position, &level.currentScriptIOLineMark);
    for (int i = 0;; ++i) {
        const char *token = Com_ParseOnLine(&position);
        if (!token[0]) {
            Com_Printf(CON_CHANNEL_SCRIPT,
                       "freadline failed, there aren't %i arguments on this line, there are only %i arguments\n",
                       index + 1, i);
            return "";
        }
        if (i == index)
            return token;
    }
}

} // namespace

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
    Scr_AddInt(kInst, text ? ReadLine(text) : -1);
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
    Cbuf_AddText(0, va("exec %s\n", name));
}
