/*
 * Gives client scripts one text file at a time under the script data folder, opened for reading,
 * writing or appending. The static state holds either a write handle or a loaded text with a mark
 * on its current line, and an open is refused until the earlier file is closed. Each script
 * function takes its parameters, calls a helper and pushes the result; the helpers print the
 * reason for a refusal and return -1 or an empty string instead of raising a script error.
 */
#include "cgame/cscr_files.h"

#include <cstdio>
#include <cstring>

#include "clientscript/scr_vm_native.h"
#include "game/g_scr_datafile.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr char kFolder[] = "scriptdata";

// At most one of the two is set.
fileHandle_t g_cs_file;
// Owned here from a successful read open until FreeReadBuffer.
char *g_cs_file_buffer;
com_parse_mark_t g_cs_line_mark;

// The mark is cleared together with the text: LineCell takes a null mark as "no line read yet",
// and a stale one would refer to freed memory.
void FreeReadBuffer()
{
    Z_Free(g_cs_file_buffer, TRACK_MISC);
    g_cs_file_buffer = nullptr;
    g_cs_line_mark = {};
}

// Turns a handle into the result scripts see: 0 is the number of the one open file, -1 a failed
// open, which leaves the state unchanged.
int KeepWriteFile(fileHandle_t file)
{
    if (!file)
        return -1;
    g_cs_file = file;
    return 0;
}

int OpenFile(const char *name, const char *mode)
{
    // Only one file or read text at a time: a second one would lose the first.
    if (g_cs_file || g_cs_file_buffer) {
        Com_Printf(CON_CHANNEL_SCRIPT, "OpenFile failed.  %i files already open\n", 1);
        return -1;
    }
    if (!Scr_IsScriptDataName(name)) {
        Com_Printf(CON_CHANNEL_SCRIPT, "OpenFile failed, file name %s is outside scriptdata\n", name);
        return -1;
    }
    char path[MAX_OSPATH];
    // snprintf returns the length the whole path needs, so a result of at least the buffer's size
    // means it was cut and would name another file. "a.csv" becomes "scriptdata/a.csv", 16
    // characters; the longest name that fits has MAX_OSPATH - 12.
    if (std::snprintf(path, sizeof(path), "%s/%s", kFolder, name) >= static_cast<int>(sizeof(path))) {
        Com_Printf(CON_CHANNEL_SCRIPT, "OpenFile failed, file name %s is too long\n", name);
        return -1;
    }
    if (!I_stricmp(mode, "read")) {
        g_cs_file_buffer = Scr_LoadDataFile(path, "CScr_OpenFile", &g_cs_line_mark);
        return g_cs_file_buffer ? 0 : -1;
    }
    if (!I_stricmp(mode, "write"))
        return KeepWriteFile(FS_FOpenTextFileWrite(path));
    if (!std::strcmp(mode, "append"))
        return KeepWriteFile(FS_FOpenFileAppend(path));
    Com_Printf(CON_CHANNEL_SCRIPT, "Valid openfile modes are 'write', 'read', and 'append'\n");
    return -1;
}

// The number is only checked against its upper limit; what gets closed is whichever of the two is
// open. Success is 1 here, not 0 as for opening.
int CloseFile(int number)
{
    if (number > 1) {
        Com_Printf(CON_CHANNEL_SCRIPT, "CloseFile failed, invalid file number %i\n", number);
        return -1;
    }
    if (g_cs_file) {
        FS_FCloseFile(g_cs_file);
        g_cs_file = 0;
        return 1;
    }
    if (g_cs_file_buffer) {
        FreeReadBuffer();
        return 1;
    }
    Com_Printf(CON_CHANNEL_SCRIPT, "CloseFile failed, file number %i was not open\n", number);
    return -1;
}

// The values to print are not passed on: Scr_WriteDataLine gets the script instance and takes them
// from the call's parameters. Its result becomes the script's.
int PrintValues(const char *separator)
{
    const int number = Scr_GetInt(kInst, 0);
    if (number > 1) {
        Com_Printf(CON_CHANNEL_SCRIPT, "FPrintln failed, invalid file number %i\n", number);
        return -1;
    }
    if (!g_cs_file) {
        Com_Printf(CON_CHANNEL_SCRIPT, "FPrintln failed, file number %i was not open for writing\n", number);
        return -1;
    }
    return Scr_WriteDataLine(kInst, g_cs_file, separator);
}

int ReadLine(int number)
{
    if (number != 0) {
        Com_Printf(CON_CHANNEL_SCRIPT, "freadln failed, invalid file number %i\n", number);
        return -1;
    }
    if (!g_cs_file_buffer) {
        Com_Printf(CON_CHANNEL_SCRIPT, "freadln failed, file number %i was not open for reading\n", number);
        return -1;
    }
    // Moves the mark to the next line, which is the one LineCell then takes its cells from.
    return Scr_NextDataLine(g_cs_file_buffer, &g_cs_line_mark);
}

const char *LineCell(int number, int index)
{
    if (number > 1) {
        Com_Printf(CON_CHANNEL_SCRIPT, "FGetArg failed, invalid file number %i\n", number);
        return "";
    }
    if (index < 0) {
        Com_Printf(CON_CHANNEL_SCRIPT, "FGetArg failed, invalid argument number %i\n", index);
        return "";
    }
    if (!g_cs_file_buffer) {
        Com_Printf(CON_CHANNEL_SCRIPT, "FGetArg failed, file number %i was not open for reading\n", number);
        return "";
    }
    // Before the first freadln there is no line to read from.
    if (!g_cs_line_mark.text)
        Scr_NextDataLine(g_cs_file_buffer, &g_cs_line_mark);
    int cells = 0;
    // The index counts from 0 and the message from 1: index 5 on a line of three cells reports
    // that there aren't 6 arguments, only 3.
    if (const char *cell = Scr_DataLineCell(&g_cs_line_mark, index, &cells))
        return cell;
    Com_Printf(CON_CHANNEL_SCRIPT,
               "FGetArg failed, there aren't %i arguments on this line, there are only %i arguments\n", index + 1,
               cells);
    return "";
}

} // namespace

// Pushes no result and prints nothing when no file is open, so it can run at shutdown, outside a
// script call.
void CScr_CloseScriptFiles()
{
    if (g_cs_file) {
        FS_FCloseFile(g_cs_file);
        g_cs_file = 0;
    }
    if (g_cs_file_buffer)
        FreeReadBuffer();
}

void CScr_OpenFile()
{
    const char *name = Scr_GetString(kInst, 0);
    const char *mode = Scr_GetString(kInst, 1);
    Scr_AddInt(kInst, OpenFile(name, mode));
}

void CScr_CloseFile()
{
    Scr_AddInt(kInst, CloseFile(Scr_GetInt(kInst, 0)));
}

void CScr_FPrintln()
{
    Scr_AddInt(kInst, PrintValues(""));
}

void CScr_FPrintFields()
{
    Scr_AddInt(kInst, PrintValues(","));
}

void CScr_FReadLn()
{
    Scr_AddInt(kInst, ReadLine(Scr_GetInt(kInst, 0)));
}

void CScr_FGetArg()
{
    const int number = Scr_GetInt(kInst, 0);
    const int index = Scr_GetInt(kInst, 1);
    Scr_AddString(kInst, LineCell(number, index));
}
