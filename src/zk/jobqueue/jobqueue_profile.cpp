/*
 * Records begin and end events from many threads into one caller-supplied buffer, then turns them
 * into a CSV file of timed, nested spans. Recording takes no lock: an atomic position hands each
 * event its own slot, and the event carries its thread's id and time. Nothing is paired while
 * recording; JQProf replays the slots in order and matches begins to ends with one stack per
 * thread. The mutex guards only the thread table, which holds names and those stacks.
 */
#include "zk/jobqueue/jobqueue_profile.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "zk/jobqueue/jobqueue.h"
#include "zk/zk_system.h"

struct jqProfThread {
    uint32_t ThreadID;
    char Name[120];
    // Depth and Stack are working state of JQProf's replay; recording does not touch them.
    int Depth;
    int Stack[JQ_PROF_MAX_DEPTH]; // indices of the open begin events
};

static std::atomic<jqProfileEvent *> s_profEvents{nullptr};
static std::atomic<int> s_profCapacity{0};
static std::atomic<int> s_profPosition{0};
static uint64_t s_profTimeBase;
static std::atomic<int> s_profFrame{0};

// Names persist across captures; the table is changed by whoever names a thread and by JQProf.
static std::mutex s_profThreadMutex;
static jqProfThread s_profThreads[JQ_PROF_MAX_THREADS];
static int s_profThreadCount;

void jqProfSetCaptureBuffer(jqProfileEvent *events, int count)
{
    // Capacity drops to zero first and is set last, so a recorder that reads the new capacity also
    // sees the new buffer and position.
    s_profCapacity.store(0);
    s_profEvents.store(events);
    s_profPosition.store(0);
    s_profCapacity.store(events && count > 0 ? count : 0);
}

bool jqProfIsCapturing()
{
    // Relaxed is enough for a quick check, since jqProfRecord reads the capacity again with
    // acquire before it touches the buffer.
    return s_profCapacity.load(std::memory_order_relaxed) > 0;
}

void jqProfReset()
{
    s_profTimeBase = zkGetTicks();
    s_profFrame.store(0);
    s_profPosition.store(0);
}

static void jqProfRecord(uint32_t color, const char *text)
{
    const int capacity = s_profCapacity.load(std::memory_order_acquire);
    if (capacity <= 0)
        return;
    // The add gives each caller a distinct slot. With a capacity of 4, slots 0 to 3 are written;
    // the fifth caller gets 4 and its event is dropped.
    const int slot = s_profPosition.fetch_add(1);
    if (slot >= capacity) {
        s_profPosition.store(capacity); // full: the capture stops growing
        return;
    }
    jqProfileEvent &event = s_profEvents.load()[slot];
    event.ThreadID = jqGetCurrentThreadID();
    event.Zero = 0;
    event.Time = zkGetTicks();
    event.Color = color;
    std::snprintf(event.Description, sizeof(event.Description), "%s", text);
}

void jqProfBegin(uint32_t color, const char *text)
{
    jqProfRecord(color, text);
}

void jqProfEnd()
{
    // An end has no link to its begin; the replay recognises it by this exact text and closes the
    // thread's innermost open event.
    jqProfRecord(0, "$end");
}

void jqProfFrame()
{
    // Tested before the counter is used, so frames that pass without a capture take no number.
    if (!jqProfIsCapturing())
        return;
    char text[32];
    std::snprintf(text, sizeof(text), "$frame%d", s_profFrame.fetch_add(1));
    jqProfRecord(0, text);
}

int jqProfGetEventCount()
{
    const int position = s_profPosition.load();
    const int capacity = s_profCapacity.load();
    // The position can briefly exceed the capacity, between a failed claim and the store that
    // pulls it back.
    return position < capacity ? position : capacity;
}

// Call with the table's mutex held.
static jqProfThread *jqProfFindThread(uint32_t threadId)
{
    for (int i = 0; i < s_profThreadCount; ++i) {
        if (s_profThreads[i].ThreadID == threadId)
            return &s_profThreads[i];
    }
    if (s_profThreadCount >= JQ_PROF_MAX_THREADS)
        return nullptr;
    // An id not seen before takes the next entry under a default hex name; entries are not given
    // back.
    jqProfThread *thread = &s_profThreads[s_profThreadCount++];
    thread->ThreadID = threadId;
    std::snprintf(thread->Name, sizeof(thread->Name), "Thread 0x%x", threadId);
    thread->Depth = 0;
    return thread;
}

void jqProfSetThreadName(uint32_t threadId, const char *name)
{
    std::lock_guard<std::mutex> lock(s_profThreadMutex);
    if (jqProfThread *thread = jqProfFindThread(threadId))
        std::snprintf(thread->Name, sizeof(thread->Name), "%s", name);
}

static bool jqProfFileExists(const char *name)
{
    if (FILE *f = std::fopen(name, "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

static void jqProfWriteRow(FILE *f, int index, const jqProfThread *thread, int level, uint64_t start, uint64_t stop,
                           const jqProfileEvent &event)
{
    std::fprintf(f, "%d,%s,%d,%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%s,%08x\n", index, thread->Name, level, start, stop,
                 stop - start, event.Description, event.Color);
}

void JQProf(const char *fileName)
{
    if (!jqProfIsCapturing())
        return;

    if (!fileName || !fileName[0])
        fileName = "capture";
    const char *lastSlash = std::strrchr(fileName, '/');
    const char *baseName = lastSlash ? lastSlash + 1 : fileName;
    char name[256];
    // Only the part after the last slash decides: "out.d/run" has no dot there and becomes
    // "out.d/run.jqprof".
    if (std::strchr(baseName, '.'))
        std::snprintf(name, sizeof(name), "%.200s", fileName);
    else
        std::snprintf(name, sizeof(name), "%.200s.jqprof", fileName);

    if (jqProfFileExists(name)) {
        char stem[208];
        std::snprintf(stem, sizeof(stem), "%.207s", name);
        const size_t baseOffset = static_cast<size_t>(baseName - fileName);
        char *extension = baseOffset < sizeof(stem) ? std::strrchr(stem + baseOffset, '.') : nullptr;
        if (extension)
            *extension = 0;
        // Tries numbers until a name is free: if "run.jqprof" exists, "run001.jqprof" is next,
        // then "run002.jqprof".
        for (int number = 1; jqProfFileExists(name); ++number)
            std::snprintf(name, sizeof(name), "%s%03d.jqprof", stem, number);
    }

    zkPrint("JQProf: Saving CPU capture to '%s'...\n", name);
    FILE *f = std::fopen(name, "w");
    if (!f) {
        zkPrint("JQProf: Unable to open '%s' for write.\n", name);
        return;
    }
    std::fprintf(f, "JQProf=1,TICKS_PER_MS=%f\n", zkGetTicksPerMs());
    std::fputs("#,Thread,Level,Start,Stop,Time,Description,Color\n", f);

    std::lock_guard<std::mutex> lock(s_profThreadMutex);
    // Table entries outlive a capture, so begins left open by an earlier replay must be forgotten.
    for (int i = 0; i < s_profThreadCount; ++i)
        s_profThreads[i].Depth = 0;

    // Closes the calling thread's innermost open event, if the buffer still has room, so that it
    // gets a row too.
    jqProfEnd();
    const jqProfileEvent *events = s_profEvents.load();
    const int count = jqProfGetEventCount();
    const uint64_t base = s_profTimeBase;
    // A time before the base becomes 0, where the unsigned subtraction would wrap to a huge value.
    auto relative = [base](const jqProfileEvent &event) { return event.Time >= base ? event.Time - base : 0; };

    for (int i = 0; i < count; ++i) {
        const jqProfileEvent &event = events[i];
        jqProfThread *thread = jqProfFindThread(event.ThreadID);
        if (!thread)
            continue;
        if (!std::strncmp(event.Description, "$frame", 6)) {
            const uint64_t t = relative(event);
            jqProfWriteRow(f, i, thread, thread->Depth, t, t, event);
        } else if (!std::strcmp(event.Description, "$end")) {
            // An end with no open begin, as when the capture started inside a batch, writes no
            // row.
            if (thread->Depth > 0) {
                const int begin = thread->Stack[--thread->Depth];
                // Rows appear as events close, numbered by their begin. Begins in slots 0 and 1
                // followed by two ends on one thread give row 1 at level 1, then row 0 at level 0.
                jqProfWriteRow(f, begin, thread, thread->Depth, relative(events[begin]), relative(event), events[begin]);
            }
        } else if (thread->Depth < JQ_PROF_MAX_DEPTH) {
            thread->Stack[thread->Depth++] = i;
        }
    }
    std::fflush(f);
    std::fclose(f);
    zkPrint("jqProf: Capture complete.  Recorded %d events.\n", count);
}
