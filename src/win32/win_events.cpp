#include "win32/win_events.h"

#include <cstring>

#include "platform/user32/user32.h"
#include "qcommon/com_events.h"
#include "qcommon/com_print.h"
#include "qcommon/com_quit.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_console.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

static constexpr int EVENT_MEMORY_KIND = 12;

static sysEvent_t eventQue[MAX_QUED_EVENTS];
static int32_t eventHead;
static int32_t eventTail;


void Sys_RegisterEventStaticBuffers()
{
    track_static_alloc(eventQue, sizeof(eventQue), "eventQue", TRACK_MISC);
}

void Sys_QueEvent(int time, sysEventType_t type, int value, int value2, int ptrLength, void *ptr)
{
    Sys_EnterCriticalSection(CRITSECT_SYS_EVENT_QUEUE);
    sysEvent_t *ev = &eventQue[eventHead & MASK_QUED_EVENTS];
    if (eventHead - eventTail >= MAX_QUED_EVENTS) {
        // The slot holds the oldest event: it is lost.
        Com_Printf(CON_CHANNEL_SYSTEM, "Sys_QueEvent: overflow\n");
        if (ev->evPtr)
            Z_Free(ev->evPtr, EVENT_MEMORY_KIND);
        ++eventTail;
    }
    ++eventHead;
    ev->evTime = time ? time : Sys_Milliseconds();
    ev->evType = type;
    ev->evValue = value;
    ev->evValue2 = value2;
    ev->evPtrLength = ptrLength;
    ev->evPtr = ptr;
    Sys_LeaveCriticalSection(CRITSECT_SYS_EVENT_QUEUE);
}

// Caller holds the queue's critical section.
static bool Sys_TakeQueuedEvent(sysEvent_t *ev)
{
    if (eventTail >= eventHead)
        return false;
    *ev = eventQue[eventTail & MASK_QUED_EVENTS];
    ++eventTail;
    return true;
}

// The console's next typed line as an event; false when none waits.
static bool Sys_QueueConsoleLine()
{
    const char *line = Sys_ConsoleInput();
    if (!line)
        return false;
    const int length = static_cast<int>(std::strlen(line));
    if (length <= 0)
        return false;
    // The console appends a newline to what was typed; the event carries the text without it.
    char *text = static_cast<char *>(Com_AllocEvent(length + 1));
    std::memcpy(text, line, length - 1);
    text[length - 1] = 0;
    Sys_QueEvent(0, SE_CONSOLE, 0, 0, length + 1, text);
    return true;
}

// The platform's own input: the quit request, the window messages and the console line.
static void Sys_PumpPlatformInput()
{
    if (Sys_IsQuitRequested())
        Com_Quit_f();
    Sys_PumpMessages();
    Sys_QueueConsoleLine();
}

void Sys_PumpMessages()
{
    // The dedicated server owns no window, so no message queue waits here.
}

sysEvent_t Sys_GetEvent()
{
    sysEvent_t ev;
    Sys_EnterCriticalSection(CRITSECT_SYS_EVENT_QUEUE);
    if (!Sys_TakeQueuedEvent(&ev)) {
        Sys_PumpPlatformInput();
        if (!Sys_TakeQueuedEvent(&ev)) {
            std::memset(&ev, 0, sizeof(ev));
            ev.evTime = Sys_Milliseconds();
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_SYS_EVENT_QUEUE);
    return ev;
}

void Sys_PumpEvents()
{
    Sys_EnterCriticalSection(CRITSECT_SYS_EVENT_QUEUE);
    Sys_PumpMessages();
    // Room is kept: a full queue would lose its oldest event to the next line.
    while (eventHead - eventTail < MAX_QUED_EVENTS && Sys_QueueConsoleLine()) {
    }
    Sys_LeaveCriticalSection(CRITSECT_SYS_EVENT_QUEUE);
}

void Sys_FreeEvents()
{
    Sys_EnterCriticalSection(CRITSECT_SYS_EVENT_QUEUE);
    for (; eventTail < eventHead; ++eventTail) {
        sysEvent_t *ev = &eventQue[eventTail & MASK_QUED_EVENTS];
        if (ev->evPtr) {
            Z_Free(ev->evPtr, EVENT_MEMORY_KIND);
            ev->evPtr = nullptr;
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_SYS_EVENT_QUEUE);
}

char *Sys_GetClipboardData()
{
    const char *clipboard = g_clipboardText;
    if (!clipboard)
        return nullptr;
    const int globalSize = static_cast<int>(std::strlen(clipboard)) + 1;
    char *data = static_cast<char *>(Z_Malloc(globalSize + 1, "Sys_GetClipboardData", EVENT_MEMORY_KIND));
    I_strlcpy(data, clipboard, globalSize);
    data[std::strcspn(data, "\n\r\b")] = 0;
    return data;
}

void Sys_FreeClipboardData(char *data)
{
    Z_Free(data, EVENT_MEMORY_KIND);
}
