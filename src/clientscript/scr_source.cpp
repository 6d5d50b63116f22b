/*
 * Loads script text and turns code positions into readable text for logs and errors. Scr_ReadFile
 * chooses between a loose file and a rawfile asset, and an animation tree from an asset goes
 * through InflateAnimTree. The position functions look up codePos - 1 through Scr_GetCodePosInfo,
 * and several first sort out a null position and g_endCodePos, which have no line. The error
 * functions print to the console before they raise through Com_Error, but not every report raises:
 * RuntimeError can stop after printing, and CompileError only records its text during an
 * evaluation.
 */
#include "clientscript/scr_source.h"

#include <cstdio>
#include <cstring>

#include "clientscript/scr_debugger.h"
#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_parsetree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "database/db_registry.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "universal/com_filenames.h"
#include "universal/com_hunk.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

// Takes over the open handle and closes it, so the caller must not use it again.
static char *ReadLooseFile(fileHandle_t file, int len)
{
    // The extra byte holds the terminator; an empty file still gets a one-byte block.
    char *text = static_cast<char *>(Hunk_AllocateTempMemoryHigh(len + 1, "Scr_ReadFile"));
    const int got = FS_Read(text, len, file);
    // A short read ends the text after the bytes that arrived, and a failed read gives an empty
    // text.
    text[got > 0 ? got : 0] = 0;
    FS_FCloseFile(file);
    return text;
}

// Callers carry on after their checks as if the data were good, so this must not return: the throw
// covers the case where Com_Error does.
[[noreturn]] static void RefuseAnimTree(const char *fileName, const char *why)
{
    Com_Error(ERR_DROP, "\x15" "Animation tree file '%s' is corrupt: %s", fileName, why);
    // An engine mode that only prints errors returns from the report; the text cannot be read.
    throw ComErrorUnwind{-1};
}

// An animation tree is stored deflated after its inflated length: the asset's len bytes hold
// both, and only they are inflated.
static char *InflateAnimTree(const RawFile *raw, const char *fileName)
{
    // The length prefix takes four bytes, so anything shorter must be refused before the copy
    // below reads it.
    if (raw->len < 4 || !raw->buffer)
        RefuseAnimTree(fileName, "it holds no inflated length");
    uint32_t len;
    // Copying the bytes avoids reading a 32-bit value through a pointer that may not be aligned.
    std::memcpy(&len, raw->buffer, 4);
    // The range test comes first so that the cast and the + 1 for the terminator cannot overflow:
    // the largest length let through, 0x7FFFFFFE, becomes 0x7FFFFFFF.
    if (len >= 0x7FFFFFFFu || !Hunk_TempMemoryHighFits(static_cast<int>(len) + 1))
        RefuseAnimTree(fileName, va("its inflated length %u does not fit the hunk", len));
    char *text = static_cast<char *>(Hunk_AllocateTempMemoryHigh(static_cast<int>(len) + 1, "Scr_ReadFile"));
    // The deflated data starts after the prefix: an asset of 100 bytes passes 96 of them here, and
    // at most len bytes are written, which leaves room for the terminator.
    const int got = Com_ZlibDecompress(reinterpret_cast<const uint8_t *>(raw->buffer) + 4, raw->len - 4,
                                       reinterpret_cast<uint8_t *>(text), static_cast<int>(len));
    // Text that did not inflate completely ends where the good part ends.
    text[got > 0 ? got : 0] = 0;
    return text;
}

static char *ReadRawFile(const char *fileName)
{
    // Without fast files there is no asset to ask for, so the file counts as missing.
    if (!IsFastFileLoad())
        return nullptr;
    const RawFile *raw = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, fileName, false, 0).rawfile;
    if (!raw)
        return nullptr;
    // A nonzero result means the extension is not .atr. Such text is handed out as the asset's own
    // buffer, not as a copy on the temporary hunk, so a caller that wrote to it would change the
    // asset.
    if (I_strnicmp(Com_FindExtension(fileName), ".atr", 4))
        return const_cast<char *>(raw->buffer);
    return InflateAnimTree(raw, fileName);
}

char *Scr_ReadFile(scriptInstance_t inst, const char *fileName)
{
    (void)inst;
    const dvar_t *fsGame = Dvar_FindVar("fs_game");
    fileHandle_t file;
    // With a mod folder set, a loose file overrides the asset of the same name, and the asset is
    // only the fallback.
    if (fsGame && *Dvar_GetString(fsGame)) {
        const int len = FS_FOpenFileRead(fileName, &file);
        // A length of 0 is a file that exists but is empty; only a negative length falls through
        // to the asset.
        if (len >= 0)
            return ReadLooseFile(file, len);
        return ReadRawFile(fileName);
    }
    // In fast-file mode without a mod, loose files are not looked at, so a file missing from the
    // assets is reported missing even if it is on disk.
    if (IsFastFileLoad())
        return ReadRawFile(fileName);
    const int len = FS_FOpenFileRead(fileName, &file);
    if (len < 0)
        return nullptr;
    return ReadLooseFile(file, len);
}

char *Scr_AddSourceBuffer1(scriptInstance_t inst, const char *fileName)
{
    return Scr_ReadFile(inst, fileName);
}

static const char *SkipBlanks(const char *text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

// A short text at a position without line information (a label the loader left), or null.
static const char *ShortTextAt(const char *codePos)
{
    // The scan is limited because the position may hold plain code bytes with no terminator
    // nearby. A text counts only if its zero is among the first 64 bytes, so it has at most 63
    // characters.
    for (int i = 0; i < 64; ++i) {
        if (!codePos[i])
            return codePos;
    }
    return nullptr;
}

// A frozen or removed thread has no code position to describe: says so and returns true.
static bool PrintedThreadWithoutCode(conChannel_t ch, const char *codePos)
{
    if (!codePos) {
        Com_Printf(ch, "<frozen thread>\n");
        return true;
    }
    if (codePos == g_endCodePos) {
        Com_Printf(ch, "<removed thread>\n");
        return true;
    }
    return false;
}

// Prints one line of a call stack, and is used for the failing position as well as for each
// caller's frame.
void Scr_PrintPrevCodePos(scriptInstance_t inst, int channel, const char *codePos, int index)
{
    (void)index;
    const conChannel_t ch = static_cast<conChannel_t>(channel);
    if (PrintedThreadWithoutCode(ch, codePos))
        return;
    const char *fileName;
    int line;
    const char *sourceLine;
    Scr_GetCodePosInfo(inst, codePos - 1, &fileName, &line, &sourceLine);
    // A negative line means there is no line information, so sourceLine is not used; a position
    // that holds no short text either prints nothing.
    if (line < 0) {
        if (const char *text = ShortTextAt(codePos))
            Com_Printf(ch, "\t%s\n", text);
        return;
    }
    Com_Printf(ch, "\tfile '%s', line %d :: %s\n", fileName, line + 1, SkipBlanks(sourceLine));
}

void Scr_GetCodePosDescription(scriptInstance_t inst, const char *codePos, char *buffer)
{
    if (!codePos) {
        sprintf(buffer, "<frozen thread>");
        return;
    }
    if (codePos == g_endCodePos) {
        sprintf(buffer, "<removed thread>\n");
        return;
    }
    // Source lines are looked up only in developer mode; otherwise the bare address has to do.
    if (gScrVarPub[inst].developer) {
        const char *fileName;
        int line;
        const char *sourceLine;
        Scr_GetCodePosInfo(inst, codePos - 1, &fileName, &line, &sourceLine);
        sprintf(buffer, "file '%s', line %d :: %s", fileName, line + 1, SkipBlanks(sourceLine));
        return;
    }
    // The cast keeps the low 32 bits of the address, which fills the eight hex digits.
    sprintf(buffer, "@ %08X\n", static_cast<unsigned int>(reinterpret_cast<uintptr_t>(codePos)));
}

void Scr_GetCodePosShortDescription(scriptInstance_t inst, const char *codePos, char *buffer, int size)
{
    if (gScrVarPub[inst].developer) {
        const char *fileName;
        int line;
        const char *sourceLine;
        Scr_GetCodePosInfo(inst, codePos - 1, &fileName, &line, &sourceLine);
        I_snprintf(buffer, size, "%s, line %d", fileName, line + 1);
        return;
    }
    I_snprintf(buffer, size, "@ %08X", static_cast<unsigned int>(reinterpret_cast<uintptr_t>(codePos)));
}

const char *Scr_PrevCodePosFileName(scriptInstance_t inst, const char *codePos)
{
    // The two markers take the place of a file name, so callers can print the result for these
    // threads without a check of their own.
    if (!codePos)
        return "<frozen thread>";
    if (codePos == g_endCodePos)
        return "<removed thread>";
    const char *fileName;
    int line;
    const char *sourceLine;
    Scr_GetCodePosInfo(inst, codePos - 1, &fileName, &line, &sourceLine);
    return fileName;
}

const char *Scr_PrevCodePosFunctionName(scriptInstance_t inst, const char *codePos)
{
    if (!codePos)
        return "<frozen thread>";
    if (codePos == g_endCodePos)
        return "<removed thread>";
    return Scr_GetFunctionNameOfPos(inst, codePos - 1);
}

bool Scr_PrevCodePosFileNameMatches(scriptInstance_t inst, const char *codePos, const char *fileName)
{
    // Part of a name is enough for a match, and the markers for frozen and removed threads are
    // searched like file names.
    return I_stristr(Scr_PrevCodePosFileName(inst, codePos), fileName) != nullptr;
}

// Writes one row with tabs between the columns: the name alone for a summary, otherwise the name
// and the line.
void Scr_PrintPrevCodePosSpreadSheet(scriptInstance_t inst, int channel, const char *codePos, bool summary)
{
    const conChannel_t ch = static_cast<conChannel_t>(channel);
    if (PrintedThreadWithoutCode(ch, codePos))
        return;
    const char *fileName;
    int line;
    const char *sourceLine;
    Scr_GetCodePosInfo(inst, codePos - 1, &fileName, &line, &sourceLine);
    const char *name = line < 0 ? ShortTextAt(codePos) : fileName;
    // An empty name keeps the row and its columns when the position has neither a line nor a short
    // text.
    if (!name)
        name = "";
    // Printed lines start at 1, so a 0 in the line column can stand for an unknown line.
    if (summary)
        Com_Printf(ch, "%s\t\n", name);
    else
        Com_Printf(ch, "%s\t%d\n", name, line < 0 ? 0 : line + 1);
}

void RuntimeError(scriptInstance_t inst, const char *codePos, int index, const char *msg, const char *dialogMessage)
{
    const scrVmPub_t &vm = gScrVmPub[inst];
    const scrVarPub_t &pub = gScrVarPub[inst];
    // Outside developer mode an error that can be survived is dropped without a word; an
    // unrecoverable one always goes on.
    if (!pub.developer && !vm.unrecoverable_error)
        return;
    // With debugCode set the banner and call stack are left out, and a recoverable error ends
    // after its message.
    if (vm.debugCode) {
        Com_Printf(CON_CHANNEL_SCRIPT, "%s\n", msg);
        if (!vm.unrecoverable_error)
            return;
    } else {
        // Decides only whether the report goes on to raise the error; the printing below happens
        // either way.
        const bool shown = vm.abort_on_error || vm.unrecoverable_error;
        // Every report goes to the console as well as the log (an error that does not end the
        // map is only reported here): its call stack always reached the console, which without
        // the banner and the message named no error.
        Scr_DebuggerSetErrorMessage(inst, msg);
        Com_Printf(CON_CHANNEL_SCRIPT, "\n******* script runtime error *******\n");
        Com_Printf(CON_CHANNEL_SCRIPT, "%s\n", msg);
        Com_Printf(CON_CHANNEL_SCRIPT, "\n******* Call stack *******\n");
        Scr_PrintPrevCodePos(inst, CON_CHANNEL_SCRIPT, codePos, index);
        if (vm.function_count > 0) {
            // Runs from the innermost caller outwards. With a function_count of 3 it prints frames
            // 2 and 1, and frame 0 follows after the loop.
            for (int d = vm.function_count - 1; d >= 1; --d)
                Scr_PrintPrevCodePos(inst, CON_CHANNEL_DONT_FILTER, vm.call_frames[d].fs.pos,
                                     vm.call_frames[d].fs.localId ? 0 : 1);
            Scr_PrintPrevCodePos(inst, CON_CHANNEL_DONT_FILTER, vm.call_frames[0].fs.pos, 1);
        }
        Com_Printf(CON_CHANNEL_SCRIPT, "************************************\n");
        if (!shown)
            return;
    }
    if (vm.unrecoverable_error) {
        // Keeps SL_ShutdownSystem from listing strings that are still referenced after this error.
        if (gScrStringDebugGlob)
            gScrStringDebugGlob->ignoreLeaks = true;
        Scr_DisableVarDebug(inst);
    }
    const char *fileName;
    int line;
    const char *sourceLine;
    // A null position is passed on as it is, because stepping back one byte is only valid inside
    // real code.
    Scr_GetCodePosInfo(inst, codePos ? codePos - 1 : codePos, &fileName, &line, &sourceLine);
    Com_Error(vm.unrecoverable_error ? ERR_SCRIPT_COMPILE : ERR_SCRIPT, "\x15%s script runtime error\n%s%s%s\n%s:%d\n",
              inst == SCRIPTINSTANCE_CLIENT ? "client" : "server", msg, dialogMessage ? "\n" : "",
              dialogMessage ? dialogMessage : "", fileName, line + 1);
}

// Starts the console report for both compile error functions and turns off the string leak report
// first.
static void CompileErrorBanner(scriptInstance_t inst)
{
    if (gScrStringDebugGlob)
        gScrStringDebugGlob->ignoreLeaks = true;
    Scr_DisableVarDebug(inst);
    Com_Printf(CON_CHANNEL_SCRIPT, "\n");
    Com_Printf(CON_CHANNEL_SCRIPT, "******* %s script compile error *******\n",
               inst == SCRIPTINSTANCE_CLIENT ? "Client" : "Server");
}

void CompileError(scriptInstance_t inst, unsigned int sourcePos, const char *format, ...)
{
    (void)sourcePos;
    char text[1024];
    va_list args;
    va_start(args, format);
    // A message longer than 1023 characters is cut, and the text is always terminated.
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // During an evaluation the error is recorded and control returns to the caller, so the code
    // that called must cope with going on after an error. Only the first message is kept, as later
    // ones are often caused by it.
    if (gScrVarPub[inst].evaluate) {
        if (!gScrVarPub[inst].error_message)
            gScrVarPub[inst].error_message = va("%s", text);
        return;
    }
    CompileErrorBanner(inst);
    // This has to come before Com_Error, since nothing after the raise can be relied on to run.
    Scr_ShutdownAllocNode(inst);
    Com_Printf(CON_CHANNEL_SCRIPT, "%s\n", text);
    Com_Printf(CON_CHANNEL_SCRIPT, "************************************\n");
    Com_Error(ERR_SCRIPT_COMPILE, "\x15 %s script compile error\n%s\n%s\n(see console for details)\n",
              inst == SCRIPTINSTANCE_CLIENT ? "Client" : "Server", text, "");
}

void CompileError2(scriptInstance_t inst, const char *codePos, const char *format, ...)
{
    // Only the animation-tree build reports at a code position, never the debugger's evaluation.
    ASSERT(!gScrVarPub[inst].evaluate);
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    CompileErrorBanner(inst);
    Com_Printf(CON_CHANNEL_SCRIPT, "%s: ", text);
    // Completes the line begun above: the position's text starts with a tab and ends with the line
    // break.
    Scr_PrintPrevCodePos(inst, CON_CHANNEL_SCRIPT, codePos, 0);
    Com_Printf(CON_CHANNEL_SCRIPT, "************************************\n");
    Com_Error(ERR_SCRIPT_COMPILE, "\x15%s script compile error\n%s\n%s\n(see console for details)\n",
              inst == SCRIPTINSTANCE_CLIENT ? "Client" : "Server", text, "");
}
