#pragma once
// Profile capture: begin and end events of batches recorded into a caller-supplied buffer and
// written as a CSV text file ("%s.jqprof").
#include <cstdint>

#define JQ_PROF_MAX_THREADS 128
#define JQ_PROF_MAX_DEPTH 30

struct alignas(8) jqProfileEvent {
    uint32_t ThreadID;
    uint32_t Zero;
    uint64_t Time; // high-resolution ticks
    uint32_t Color;
    uint8_t Unused[12];
    char Description[96];
};
static_assert(sizeof(jqProfileEvent) == 128);

// A count of 0 stops the capture.
void jqProfSetCaptureBuffer(jqProfileEvent *events, int count);
bool jqProfIsCapturing();
// Time base = now, frame counter 0, write position back to the start.
void jqProfReset();
void jqProfBegin(uint32_t color, const char *text);
void jqProfEnd();
void jqProfFrame();
void jqProfSetThreadName(uint32_t threadId, const char *name);
// Number of events recorded so far (at most the buffer's count).
int jqProfGetEventCount();

void JQProf(const char *fileName);
