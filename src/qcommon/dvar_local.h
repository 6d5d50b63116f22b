#pragma once
// Shared between the dvar store and the dvar value code.
#include "database/threads_interlock.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"

extern dvar_t s_dvarPool[DVAR_COUNT];
extern int dvarCount;
extern SpinRWLock s_dvarLock;

// The store's lock. A thread that holds it for writing reads without waiting on itself, so a
// print or a failed check made while the store changes (both read dvars) cannot stop the thread.
void Dvar_LockWrite();
void Dvar_UnlockWrite();
void Dvar_LockRead();
void Dvar_UnlockRead();

// Whether cheat-protected dvars may be changed from the console (sv_cheats is set).
bool Dvar_AreCheatsAllowed();
// Forgets the cached sv_cheats handle (the store shuts down).
void Dvar_ForgetCheats();

// A count of the changes that may change a server-info string: a server-info dvar's value, any
// registration or flag change, the store's shutdown. Dvar_InfoString keeps its server-info
// string while the count stays.
uint32_t Dvar_InfoChanges();
void Dvar_NoteInfoChange();

// Stores value into one of a dvar's three value slots; string values share one interned copy
// among the slots and a copy is released when no slot uses it any more.
void Dvar_AssignValue(dvar_t *dvar, DvarValue *slot, DvarValue value);
// Releases the string copies of all three slots (a dvar that stops being a string).
void Dvar_FreeStringValues(dvar_t *dvar);
// Creates the external string dvar that a set by name makes before any code registers it;
// null when the name cannot be created.
const dvar_t *Dvar_RegisterExternalFromText(const char *name, const char *text, uint32_t flags);
// Whether the configuration block is open (Dvar_SetConfigBlockOpen).
bool Dvar_IsConfigBlockOpen();
// Clears the callback records (the store shuts down).
void Dvar_ResetCallbacks();
// Dvar_SetCommand for the dvar the name was already found as.
void Dvar_SetCommandOn(const dvar_t *dvar, const char *name, const char *text);
// While the development configuration runs, marks the named dvar as set by it (its value becomes
// its reset value).
void Dvar_MarkSetCommand(const char *name);
// Whether the text's first word is a whole number of the type for the number types (int, int64,
// float): "1e30", "12abc" or "2.5" is no integer, rather than the number its first characters
// read as. Texts of the other types are parsed by their own rules: true.
bool Dvar_TextReadsAsType(dvarType_t type, const char *text);
// "'<text>' is not a valid value for dvar '<name>'" and the domain, on the channel.
void Dvar_PrintInvalidValue(const dvar_t *dvar, const char *text, dvarType_t type, DvarLimits domain,
                            conChannel_t channel);
