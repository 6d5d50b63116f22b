#pragma once
// The zone heap, virtual memory and interned strings.
#include <cstddef>

void *Z_Malloc(int size, const char *name, int type);
void *Z_MallocNoZero(int size, const char *name, int type);
void Z_Free(void *ptr, int type);

void *Z_VirtualReserve(int size, const char *name);
bool Z_VirtualCommit(int size, void *address);
void Z_VirtualCommitOrDie(void *address, int size);
void Z_VirtualDecommit(void *address, int size);
void Z_VirtualFree(void *address);
void *Z_TryVirtualAlloc(int size, const char *name, int type);
void *Z_VirtualAlloc(int size, const char *name, int type);

const char *CopyString(const char *in);
void FreeString(const char *str);
void ReplaceString(const char **ptr, const char *in);
