#pragma once
// File-name helpers over game paths, where both '/' and '\' separate folders.

// The position just after the last '/' or '\' (path itself when there is none).
const char *Com_SkipPath(const char *path);
char *Com_SkipPath(char *path);
// The last '.' after the last separator, or the terminator when the name has no extension.
const char *Com_FindExtension(const char *name);
// Copies name up to its extension into out (which must hold name) and terminates it.
void Com_StripExtension(const char *name, char *out);
// Adds extension (".cfg") when the last component of path has no '.'; path keeps at most its
// first 63 characters in that case.
void Com_AddDefaultExtension(char *path, int size, const char *extension);
// path begins with "xmodel/" or "xmodel\" in any letter case.
bool Com_IsXModelPath(const char *path);
