#pragma once
// The system-event queue: input from the platform (keys, characters, console lines) waiting
// for the main thread's event loop.
#include <cstdint>

enum sysEventType_t : int32_t {
    SE_NONE = 0,
    SE_KEY = 1,
    SE_CHAR = 2,
    SE_CONSOLE = 3,
};

struct sysEvent_t {
    int32_t evTime;
    sysEventType_t evType;
    int32_t evValue;
    int32_t evValue2;
    int32_t evPtrLength;
    void *evPtr; // heap block owned by the event (memory kind 12), or null
};
static_assert(sizeof(sysEvent_t) == 24);

enum : int32_t {
    MAX_QUED_EVENTS = 256,
    MASK_QUED_EVENTS = MAX_QUED_EVENTS - 1,
};

void Sys_QueEvent(int time, sysEventType_t type, int value, int value2, int ptrLength, void *ptr);
sysEvent_t Sys_GetEvent();
// Takes the platform's waiting input into the queue while the main thread is busy (start-up, a
// game start): every event stays for the event loop, and a quit request waits for it too.
void Sys_PumpEvents();
void Sys_FreeEvents();
// Start-up registration of the queue with memory tracking.
void Sys_RegisterEventStaticBuffers();
// Handles the platform's window messages; a console process has none waiting.
void Sys_PumpMessages();

char *Sys_GetClipboardData();
void Sys_FreeClipboardData(char *data);
