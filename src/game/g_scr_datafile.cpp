/*
 * Reads and writes text tables for scripts, one line at a time. Scr_LoadDataFile brings in the
 * whole file, Scr_NextDataLine steps through its lines and Scr_DataLineCell picks a cell from the
 * current one. The parse mark carries the position between these calls, so the text must stay
 * allocated while the mark is in use.
 */
#include "game/g_scr_datafile.h"

#include <cstring>

#include "clientscript/scr_vm_native.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"

// Two dots fail anywhere, so "a..b" is refused too, while "maps/list.csv" passes.
bool Scr_IsScriptDataName(const char *name)
{
    return !std::strstr(name, "..") && name[0] != '/' && name[0] != '\\' && !std::strchr(name, ':');
}

char *Scr_LoadDataFile(const char *path, const char *label, com_parse_mark_t *mark)
{
    fileHandle_t file = 0;
    const int length = FS_FOpenFileRead(path, &file);
    if (length < 0 || !file)
        return nullptr;
    // One byte extra for the terminator; the caller owns the buffer.
    char *text = static_cast<char *>(Z_Malloc(length + 1, label, TRACK_MISC));
    const int read = FS_Read(text, length, file);
    FS_FCloseFile(file);
    // Ends the text at what was really read, so a failed read gives an empty string.
    text[read > 0 ? read : 0] = 0;
    *mark = {};
    return text;
}

// The separator follows the last value too: "a" and "b" with a comma write "a,b," and return 2.
int Scr_WriteDataLine(scriptInstance_t inst, fileHandle_t file, const char *separator)
{
    const unsigned int count = Scr_GetNumParam(inst);
    for (unsigned int i = 1; i < count; ++i) {
        const char *text = Scr_GetString(inst, i);
        FS_Write(text, static_cast<int>(std::strlen(text)), file);
        FS_Write(separator, static_cast<int>(std::strlen(separator)), file);
    }
    FS_Write("\n", 1, file);
    return static_cast<int>(count) - 1;
}

namespace {

// Each read parses in a session of its own, from the mark: a script's next read may run on another
// thread (a game start runs scripts on the main thread, frames on the server thread), and a
// session held open between reads would be ended on the wrong thread's parser.
class DataFileParseSession {
public:
    DataFileParseSession()
    {
        Com_BeginParseSession("scriptdata");
        Com_SetCSVMode(1);
    }
    ~DataFileParseSession() { Com_EndParseSession(); }
    DataFileParseSession(const DataFileParseSession &) = delete;
    DataFileParseSession &operator=(const DataFileParseSession &) = delete;
};

int CountCellsAtMark(com_parse_mark_t *mark)
{
    const char *position = nullptr;
    Com_ParseReturnToMark(&position, mark);
    return Com_CountTokensOnLine(&position);
}

} // namespace

// A mark without text means the first call, which takes line one without skipping. Later calls
// skip a line, then parse one token just to detect the end.
int Scr_NextDataLine(const char *text, com_parse_mark_t *mark)
{
    const DataFileParseSession session;
    const char *position = text;
    if (!mark->text) {
        Com_ParseSetMark(&position, mark);
        return CountCellsAtMark(mark);
    }
    Com_ParseReturnToMark(&position, mark);
    Com_SkipRestOfLine(&position);
    Com_ParseSetMark(&position, mark);
    Com_Parse(&position);
    if (!position) {
        Com_ParseReturnToMark(&position, mark);
        return -1;
    }
    return CountCellsAtMark(mark);
}

// Cells count from 0 and an empty token ends the line; cells is written only when index was not
// reached.
const char *Scr_DataLineCell(com_parse_mark_t *mark, int index, int *cells)
{
    const DataFileParseSession session;
    const char *position = nullptr;
    Com_ParseReturnToMark(&position, mark);
    for (int i = 0;; ++i) {
        const char *token = Com_ParseOnLine(&position);
        if (!token[0]) {
            *cells = i;
            return nullptr;
        }
        if (i == index)
            return token;
    }
}
