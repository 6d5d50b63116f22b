#pragma once
// The part of the script string list that interned copies of engine strings need: strings
// are kept once, reference counted, and named by a non-zero handle.

// Interns a zero-terminated text with a reference for `user` and memory type `type`; an equal
// string already interned gains a reference.
unsigned int SL_GetStringWithType(const char *str, unsigned int user, int type);
unsigned int SL_GetString(const char *str, unsigned int user);
// The interned text of a handle; null for 0.
const char *SL_ConvertToString(unsigned int stringValue);
// The handle of an already interned text, 0 when there is none.
unsigned int SL_FindString(const char *str);
void SL_AddRefToString(unsigned int stringValue);
// Drops one reference; the string is freed when none remain.
void SL_RemoveRefToString(unsigned int stringValue);
// References held on a handle (0 for a handle that is not in use).
int SL_GetRefCount(unsigned int stringValue);

// Told of every text queued with Cbuf_AddText.
void Scr_DebuggerCheckMapRestart(const char *text, int inst);
// The script debugger's map-restart flag of a script instance (0 server, 1 client).
bool Scr_DebuggerMapRestartRequested(int inst);
void Scr_DebuggerClearMapRestart(int inst);
