#pragma once
// What the server's and the client's developer file builtins share: the check that a name stays
// inside "scriptdata", loading a read file whole, writing a line of script values, and walking
// the comma-separated cells of the read text a line at a time under a parse mark.
#include "clientscript/scr_entity.h"
#include "qcommon/files.h"
#include "universal/q_parse.h"

// No parent step, no absolute path, no drive prefix.
bool Scr_IsScriptDataName(const char *name);
// The whole file, NUL-terminated, in a block of the label (the caller frees it with Z_Free);
// null when the file does not open. The mark is cleared; each read below parses the text in CSV
// mode in a session of its own, so nothing stays open between reads.
char *Scr_LoadDataFile(const char *path, const char *label, com_parse_mark_t *mark);
// Writes each argument from 1 on as text, each followed by the separator, then a line feed; the
// number of values written.
int Scr_WriteDataLine(scriptInstance_t inst, fileHandle_t file, const char *separator);
// Moves the mark to the next line (the first line on the first call): the number of cells on
// it, or -1 at the end of the text.
int Scr_NextDataLine(const char *text, com_parse_mark_t *mark);
// The cell of the marked line at index; null when the line ends first (*cells gets how many
// cells it has).
const char *Scr_DataLineCell(com_parse_mark_t *mark, int index, int *cells);
