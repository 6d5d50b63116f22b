/*
 * Estimates how much the world blocks each spatial voice and feeds the result to the voice's
 * losOcclusion fader. SND_UpdateOcclusion copies a share of the voices into g_snd.occlusion.traces
 * and queues one worker job; a later update applies the results and sends the next batch. The
 * submitted and completed numbers decide who owns the records: while they differ, the job does. A
 * blocked voice is tested again from points to the left and right of the listener, so a source
 * just behind a corner is muffled less than one behind a long wall.
 */
#include "sound/snd_occlusion.h"

#include <cmath>
#include <cstring>

#include "cgame/cg_occlusion.h"
#include "cgame/cg_sound.h"
#include "qcommon/cm_traceresults.h"
#include "sound/snd_bank.h"
#include "sound/snd_core.h"
#include "sound/snd_voice_params.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/com_workercmds.h"
#include "win32/win_critsect.h"

enum : int {
    SND_OCCLUSION_BATCH = 1,
    SND_OCCLUSION_SINGLE = 0,
    SND_OCCLUSION_FRAMES = 4, // each voice is traced every fourth sound frame
    // m is at most 1 and the step 0.2: six samples; the bound only guards the loop.
    SND_TRACE_MAX_SAMPLES = 16,
};

constexpr float SND_OCCLUSION_STEP = 0.2f;
constexpr float SND_OCCLUSION_SIDE = 100.0f;

// Returns whether the ray is blocked and stores how much of it is free, held to 0..1; a clear ray
// stores 1.
static bool SND_WorldBlocked(uint32_t *hint, const float start[3], const float end[3], float *fraction)
{
    *fraction = 1.0f;
    TraceResults trace{};
    const bool blocked = CG_OcclusionTrace(hint, start, end, SND_OCCLUSION_CONTENTS, &trace);
    *fraction = blocked ? trace.fraction : 1.0f;
    // The fraction says how far sideways the listener can move: no room when it is not a number.
    if (!(*fraction >= 0.0f))
        *fraction = 0.0f;
    else if (*fraction > 1.0f)
        *fraction = 1.0f;
    return blocked;
}

// Tells which part of the sideways offset toEnd the listener could move along before hitting the
// world: with an offset of 100 units and a wall at 50, it returns 0.5. toEnd is relative to start,
// not a point in the world.
float SND_TrimEnd(const char *name, uint32_t *hint, const float start[3], const float toEnd[3])
{
    const SndProfileScope profile("SND_TrimEnd");
    (void)name;
    ASSERT(Vec3IsFinite(start) && Vec3IsFinite(toEnd));
    *hint = 0;
    const float end[3] = {start[0] + toEnd[0], start[1] + toEnd[1], start[2] + toEnd[2]};
    float fraction = 1.0f;
    if (!SND_WorldBlocked(hint, start, end, &fraction))
        return 1.0f;
    ASSERT(fraction < 1.0f + SND_EPSILON);
    return fraction;
}

// Steps sideways from the listener until a point sees the position, and returns the blocked share
// of the samples, from 0 (open) to 1. With step 0.2 and m = 1, a first clear ray at 0.6 makes 0.6,
// 0.8 and 1.0 clear out of six samples, so the result is 1 - 3/6 = 0.5. If no ray is clear, the
// result is 1.
float SND_Trace(const char *name, uint32_t *trimHint, uint32_t *sampleHint, float step, const float listener[3],
                const float position[3], const float side[3], uint32_t *traceCount)
{
    const SndProfileScope profile("SND_Trace");
    ASSERT(Vec3IsFinite(listener) && Vec3IsFinite(position));
    const float m = SND_TrimEnd(name, trimHint, listener, side);
    if (step > m)
        return 1.0f; // no room on this side: fully occluded
    float t = step;
    int clear = 0;
    int total = 1; // the blocked direct path
    for (int samples = 0; clear == 0 && samples < SND_TRACE_MAX_SAMPLES; ++samples) {
        ++total;
        const float start[3] = {listener[0] + side[0] * t, listener[1] + side[1] * t, listener[2] + side[2] * t};
        float fraction = 1.0f;
        // Counts the sideways sample rays; the direct ray and the trim rays are not included.
        ++*traceCount;
        if (!SND_WorldBlocked(sampleHint, start, position, &fraction)) {
            // Every further sample up to m counts as clear without a trace.
            clear = 1;
            for (; m > t && total < SND_TRACE_MAX_SAMPLES * 2; t += step) {
                ++total;
                ++clear;
            }
        }
        t += step;
        // Samples stay within the free part of the offset, so no ray starts beyond the wall that
        // SND_TrimEnd met.
        if (t > m)
            break;
    }
    return 1.0f - static_cast<float>(clear) / static_cast<float>(total);
}

// Returns 0 for a clear direct ray and for input it cannot measure. Otherwise it traces both sides
// and updates the caller's hints, which have to belong to the same voice from call to call.
float SND_LosOcclusionTrace(uint32_t hints[SND_OCCLUSION_HINTS], const float listener[3], const float position[3],
                            uint32_t *traceCount)
{
    const SndProfileScope profile("SND_LosOcclusionTrace");
    if (!Vec3IsFinite(listener) || !Vec3IsFinite(position))
        return 0.0f;
    float fraction = 1.0f;
    if (!SND_WorldBlocked(&hints[SND_HINT_DIRECT], listener, position, &fraction))
        return 0.0f;
    const float d[3] = {listener[0] - position[0], listener[1] - position[1], listener[2] - position[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Below one unit the direction is meaningless, and a length of 0 would divide by zero.
    if (length < 1.0f || !std::isfinite(length))
        return 0.0f;
    const float u[3] = {d[0] / length, d[1] / length, d[2] / length};
    // A horizontal vector at right angles to the line between source and listener. For u = (1, 0,
    // 0) left is (0, -100, 0) and right is (0, 100, 0). The steeper the line, the shorter both
    // become.
    const float left[3] = {u[1] * SND_OCCLUSION_SIDE, -u[0] * SND_OCCLUSION_SIDE, 0.0f};
    const float right[3] = {-u[1] * SND_OCCLUSION_SIDE, u[0] * SND_OCCLUSION_SIDE, 0.0f};
    const float a = SND_Trace("left", &hints[SND_HINT_LEFT_TRIM], &hints[SND_HINT_LEFT], SND_OCCLUSION_STEP, listener,
                              position, left, traceCount);
    if (a < SND_EPSILON)
        return 0.0f;
    const float b = SND_Trace("right", &hints[SND_HINT_RIGHT_TRIM], &hints[SND_HINT_RIGHT], SND_OCCLUSION_STEP,
                              listener, position, right, traceCount);
    if (b < SND_EPSILON)
        return 0.0f;
    // Occluded only as much as the less occluded side.
    return std::fmin(a, b);
}

// Traces at once on the calling thread, with empty hints that are thrown away afterwards.
float SND_OcclusionTraceNow(const float listener[3], const float position[3])
{
    uint32_t hints[SND_OCCLUSION_HINTS] = {};
    uint32_t traces = 0;
    return SND_LosOcclusionTrace(hints, listener, position, &traces);
}

static uint32_t SND_ElapsedMs(int64_t since)
{
    const double ms = static_cast<double>(Sys_GetPerformanceCounter() - since) * Sys_GetMsecPerRawTimerTick();
    // Cuts to whole milliseconds, so 0.9 reads as 0; a negative difference also gives 0.
    return ms > 0.0 ? static_cast<uint32_t>(ms) : 0u;
}

// Worker side of a batch. It writes through the request's pointers, so the records and counters
// must outlive the job and stay untouched by the sound worker until the batch number is stored.
void SND_LosOcclusionMultipleCmd(const SndOcclusionRequest *request)
{
    const SndProfileScope profile("SND_LosOcclusionMultipleCmd");
    const int64_t start = Sys_GetPerformanceCounter();
    uint32_t traces = 0;
    for (uint32_t i = 0; i < request->count; ++i) {
        SndOcclusionTrace &record = request->traces[i];
        ASSERT(record.id != -1);
        record.result = SND_LosOcclusionTrace(record.hints, record.listener, record.position, &traces);
    }
    *request->lastTraces = traces;
    *request->recordsProcessed += request->count;
    *request->lastBatchMs = SND_ElapsedMs(start);
    // Last: the sound worker reads the records only once the batch number is stored.
    request->completed->store(request->batch, std::memory_order_release);
}

// The single-trace request: a listener, a position, the result and the status word.
struct SndOcclusionSingleRequest {
    // Has to stay first, as in SndOcclusionRequest: the callback reads this word before it knows
    // which request it holds.
    uint32_t type;
    float listener[3];
    float position[3];
    float *result;
    uint32_t *status;
};

int snd_occlusionCallback(jqBatch *batch)
{
    void *data = Com_WorkerCmdBegin(batch, "snd_occlusion");
    uint32_t type = 0;
    memcpy(&type, data, sizeof(type));
    if (type == SND_OCCLUSION_BATCH) {
        SND_LosOcclusionMultipleCmd(static_cast<const SndOcclusionRequest *>(data));
    } else {
        const auto *single = static_cast<const SndOcclusionSingleRequest *>(data);
        *single->result = SND_OcclusionTraceNow(single->listener, single->position);
        *single->status = 2;
    }
    Com_WorkerCmdEnd(batch, data, true);
    return JQ_BATCH_DONE;
}

// One command type carries both requests, so its data size is that of the larger one.
constexpr int32_t SND_OCCLUSION_DATA_SIZE = sizeof(SndOcclusionSingleRequest) > sizeof(SndOcclusionRequest)
                                                ? sizeof(SndOcclusionSingleRequest)
                                                : sizeof(SndOcclusionRequest);
static jqModule snd_occlusionModule = {"snd_occlusion", 0, snd_occlusionCallback, 0, {}};
WorkerCmdType snd_occlusionCmd = {&snd_occlusionModule, SND_OCCLUSION_DATA_SIZE, {0}, 0, nullptr, nullptr};

static bool SND_VoiceIsOccludable(int index)
{
    if (SND_IsVoiceFree(index))
        return false;
    const SndAlias *alias = g_snd.voice[index].alias;
    // occlusionLevel is scaled from 0..255 to 0..1; an alias with level 0 is not traced.
    return alias && SND_AliasIsSpatial(alias) && alias->occlusionLevel / 255.0f > SND_EPSILON;
}

static void SND_ApplyOcclusionBatch()
{
    SndOcclusionState &state = g_snd.occlusion;
    for (uint32_t i = 0; i < state.batchCount && i < SND_OCCLUSION_TRACE_COUNT; ++i) {
        const SndOcclusionTrace &record = state.traces[i];
        // The slot may hold another sound by now, so the index alone is not enough:
        // startPlaybackId must still match the one recorded at submission.
        const int j = record.voiceIndex;
        // Voices that ended or restarted meanwhile keep what they have.
        if (j < 0 || j >= SND_MAX_VOICES || !SND_VoiceIsOccludable(j) || record.id != g_snd.voice[j].startPlaybackId)
            continue;
        SndVoice &voice = g_snd.voice[j];
        SND_FaderSetGoal(&voice.losOcclusion, record.result);
        // The hints travel from voice to record and back, so the voice's next trace starts with
        // what this one left.
        memcpy(voice.occlusionHints, record.hints, sizeof(voice.occlusionHints));
    }
}

static uint32_t SND_FillOcclusionBatch()
{
    SndOcclusionState &state = g_snd.occlusion;
    uint32_t n = 0;
    for (int j = 0; j < SND_MAX_VOICES; ++j) {
        // Spreads the voices over four frames: in frame 6 the indices 2, 6, 10 and so on have
        // their turn. A turn that falls while a batch is still running is skipped.
        if ((static_cast<uint32_t>(j) + g_snd.frame) % SND_OCCLUSION_FRAMES != 0 || !SND_VoiceIsOccludable(j))
            continue;
        const SndVoice &voice = g_snd.voice[j];
        float distanceSq = 0.0f;
        const int listener = SND_ClosestListener(voice.position, &distanceSq);
        if (listener < 0 || !Vec3IsFinite(voice.position))
            continue;
        // state.traces needs room for a quarter of the voices, rounded up. Listener and position
        // are copied, so the job does not read voices that go on changing.
        SndOcclusionTrace &record = state.traces[n++];
        record.id = voice.startPlaybackId;
        record.voiceIndex = j;
        memcpy(record.listener, g_snd.listeners[listener].origin, sizeof(record.listener));
        memcpy(record.position, voice.position, sizeof(record.position));
        memcpy(record.hints, voice.occlusionHints, sizeof(record.hints));
        record.result = 0.0f;
    }
    return n;
}

void SND_UpdateOcclusion()
{
    SndOcclusionState &state = g_snd.occlusion;
    const int64_t start = Sys_GetPerformanceCounter();
    // The acquire pairs with the job's release store, so equal numbers also mean that its results
    // are visible. While they differ, nothing in the records may be touched and the voices keep
    // their present goals.
    if (state.completed.load(std::memory_order_acquire) == state.submitted) {
        SND_ApplyOcclusionBatch();
        memset(state.traces, 0, sizeof(state.traces));
        state.batchCount = 0;
        const uint32_t n = SND_FillOcclusionBatch();
        // With nothing to trace the numbers stay equal, so the next frame fills again instead of
        // waiting for a job that was not sent.
        if (n) {
            ++state.submitted;
            state.batchCount = n;
            // The job copies as many bytes as its largest request.
            union {
                SndOcclusionRequest batch;
                SndOcclusionSingleRequest single;
            } data{};
            data.batch = SndOcclusionRequest{SND_OCCLUSION_BATCH, state.traces,       n,
                                             state.submitted,     &state.completed,   &state.lastTraces,
                                             &state.recordsProcessed, &state.lastBatchMs};
            Com_AddWorkerCmd(&snd_occlusionCmd, &data, nullptr);
        }
    }
    state.lastUpdateMs = SND_ElapsedMs(start);
}

// Blocks until the queued occlusion commands have finished, single requests included.
void SND_WaitOcclusion()
{
    const SndProfileScope profile("wait snd_occlusion");
    Com_FinishWorkerCmdsOfType(&snd_occlusionCmd);
}

void SND_ShutdownOcclusion()
{
    // A batch still in flight would store its number over the cleared counters.
    SND_WaitOcclusion();
    // Equal numbers let the next update start a batch, and a batchCount of 0 gives it no old
    // results to apply. Relaxed order is enough because no job is left after the wait.
    g_snd.occlusion.submitted = 0;
    g_snd.occlusion.completed.store(0, std::memory_order_relaxed);
    g_snd.occlusion.batchCount = 0;
}
