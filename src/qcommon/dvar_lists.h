#pragma once
// Named lists of dvars read from and written to text: one `name "value"` setting a line. The
// shared game keeps its shell-shock settings in such files.

// Resets each listed dvar to its reset value, then sets the listed dvars the text names (in any
// case); an unlisted name is warned about and skipped. Non-zero on success.
int Dvar_LoadDvarsFromBuffer(const char *const *dvarNames, int numDvars, const char *buffer, const char *filename);
// One `name "value"` line per listed dvar; false when one is missing or the text does not fit.
bool Dvar_DumpDvarsToBuffer(const char *const *dvarNames, int numDvars, char *buffer, int bufferSize);
