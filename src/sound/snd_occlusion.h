#pragma once
// Line-of-sight occlusion of spatial voices: a quarter of the voices is traced each sound frame
// in one "snd_occlusion" job, and the results reach the voices' losOcclusion faders on the first
// update after the job finished. Sound worker, except the job itself.
#include <atomic>
#include <cstdint>

struct jqBatch;
struct WorkerCmdType;

enum : int {
    SND_OCCLUSION_HINTS = 5, // direct, left samples, right samples, left trim, right trim
    SND_OCCLUSION_TRACE_COUNT = 68,
    SND_OCCLUSION_CONTENTS = 49,
};

enum SndOcclusionHint : int {
    SND_HINT_DIRECT = 0,
    SND_HINT_LEFT = 1,
    SND_HINT_RIGHT = 2,
    SND_HINT_LEFT_TRIM = 3,
    SND_HINT_RIGHT_TRIM = 4,
};

struct SndOcclusionTrace {
    int32_t id; // the voice's startPlaybackId
    int32_t voiceIndex;
    float listener[3];
    float position[3];
    uint32_t hints[SND_OCCLUSION_HINTS];
    float result;
};
static_assert(sizeof(SndOcclusionTrace) == 56);

struct SndOcclusionState {
    SndOcclusionTrace traces[SND_OCCLUSION_TRACE_COUNT];
    uint32_t submitted;
    std::atomic<uint32_t> completed;
    uint32_t batchCount;
    // For the developer display.
    uint32_t lastTraces;
    uint32_t recordsProcessed;
    uint32_t lastBatchMs;
    uint32_t lastUpdateMs;
};

// The job's data: type 1 a batch, type 0 one trace.
struct SndOcclusionRequest {
    uint32_t type;
    SndOcclusionTrace *traces;
    uint32_t count;
    uint32_t batch;
    std::atomic<uint32_t> *completed;
    uint32_t *lastTraces;
    uint32_t *recordsProcessed;
    uint32_t *lastBatchMs;
};

void SND_UpdateOcclusion();
void SND_WaitOcclusion();
void SND_ShutdownOcclusion();
float SND_OcclusionTraceNow(const float listener[3], const float position[3]);
float SND_LosOcclusionTrace(uint32_t hints[SND_OCCLUSION_HINTS], const float listener[3], const float position[3],
                            uint32_t *traceCount);
float SND_Trace(const char *name, uint32_t *trimHint, uint32_t *sampleHint, float step, const float listener[3],
                const float position[3], const float side[3], uint32_t *traceCount);
float SND_TrimEnd(const char *name, uint32_t *hint, const float start[3], const float toEnd[3]);
void SND_LosOcclusionMultipleCmd(const SndOcclusionRequest *request);
int snd_occlusionCallback(jqBatch *batch);
extern WorkerCmdType snd_occlusionCmd;
