#pragma once
// Thread contexts, thread-local value slots, thread creation and the synchronisation events.
#include "universal/q_shared.h"

extern const char *const s_threadNames[THREAD_CONTEXT_COUNT];

void Sys_InitMainThread();
void Sys_SetThreadValues(threadContext_t context);
void *Sys_GetValue(int slot);
void Sys_SetValue(int slot, void *value);

bool Sys_IsMainThread();
bool Sys_IsRenderThread();
bool Sys_IsServerThread();
bool Sys_IsDatabaseThread();
bool Sys_IsStreamThread();
threadContext_t Sys_GetCurrentThreadContext();
const char *Sys_GetCurrentThreadName();

void Sys_CreateThread(threadContext_t context, void (*function)(unsigned int));
bool Sys_SpawnServerThread(void (*function)(unsigned int));
bool Sys_SpawnDatabaseThread(void (*function)(unsigned int));
bool Sys_SpawnStreamThread(void (*function)(unsigned int));

int Sys_GetCpuCount();
int Sys_GetWorkerCount();
