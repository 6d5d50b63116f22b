/*
 * Holds the warning texts and decides when a repeated one may print. A call to R_WarnOncePerFrame
 * first refreshes the frame-rate estimate, then compares the front-end frame count with the stamp
 * of that warning, and formats and prints only when the stamp has passed. The stamp is a frame
 * number, so the delay in seconds is turned into frames with the estimate. The dvar has to be
 * registered before the first warning. The estimate is shared by all warning types, while each
 * type has its own stamp.
 */
#include "gfx_d3d/r_warn.h"

#include <atomic>
#include <cstdarg>

#include "gfx_d3d/r_init.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

// Null until R_RegisterWarnDvars runs; R_WarnOncePerFrame asserts on it.
const dvar_t *r_warningRepeatDelay;

// Indexed by GfxWarningType, so the order here must follow the enum: entry 6 is the scene entity
// text because R_WARN_SCENE_ENTITIES is 6. The conversions in a text fix the number and types of
// the arguments its callers must pass, and the compiler does not check them through the int
// parameter.
static const char *const s_warnFormat[R_WARN_COUNT] = {
    "entity buffer exceeded - not drawing model\n",
    "too many existing models (more than %i)\n",
    "too many existing special models (more than %i)\n",
    "too many texture overrides (more than %i)\n",
    "model light cache alloc failed - not drawing model\n",
    "model lighting handle alloc failed - not drawing model\n",
    "too many scene entities (more than %i)\n",
    "TEMP_SKIN_BUF_SIZE exceeded - not skinning surface\n",
    "Max skinned verts exceeded - not drawing surface\n",
    "MAX_SCENE_SURFS_SIZE(1) exceeded - not drawing surface\n",
    "MAX_SCENE_CULLINFOS_SIZE(1) exceeded - not culling surface\n",
    "Portal plane buffer full - flushing\n",
    "GFX_PARTICLE_CLOUD_LIMIT(256) exceeded - not drawing particle cloud\n",
    "MAX_ADDED_DLIGHTS(32) exceeded.\n",
    "Too many visible static models - not drawing static model\n",
    "MAX_DRAWSURFS(1) exceeded - not drawing geometry\n",
    "GFX_CODE_MESH_LIMIT(1) exceeded - not drawing code mesh\n",
    "GFX_MARK_MESH_LIMIT(1) exceeded - not drawing mark mesh\n",
    "Max scene drawsurfs exceed from %s %d - not drawing surface\n",
    "Max fx drawsurfs %i exceed for region %i - not drawing surface\n",
    "non effect material '%s' used for effect (or code geom) '%s'\n",
    "non impact mark material '%s' used for impact mark\n",
    "PRIM_DRAW_SURF_BUFFER_SIZE((128 * 512)) exceeded - not drawing surface\n",
    "command buffer overflow - not drawing surface\n",
    "Missing decl '%s' techset '%s' tech '%s' shader '%s' (ignore for debug settings).\n",
    "Max dyn ent refs exceeded\n",
    "Max scene dobj refs (%i) exceeded\n",
    "Max scene model refs (%i) exceeded\n",
    "Max scene brush refs (%i) exceeded\n",
    "GFX_CODE_MESH_INDEX_LIMIT((1 * 6 * 5)) exceeded\n",
    "GFX_CODE_MESH_VERT_LIMIT((1 * 4 * 3)) exceeded\n",
    "GFX_CODE_MESH_ARGS_LIMIT(256) exceeded\n",
    "GFX_MARK_MESH_INDEX_LIMIT((1 * 6)) exceeded\n",
    "GFX_MARK_MESH_VERT_LIMIT((1 * 4)) exceeded\n",
    "Out of debug memory for (%s)\n",
    "FX_SPOT_LIGHT_LIMIT(1) exceeded - not spawning spot light effect\n",
    "FX_ELEM_LIMIT(2048) exceeded - not spawning fx elem\n",
    "Dynamic vertex buffer overflow\n",
    "worker command size exceeded for type %i\n",
    "Unknown static model shader (%s)\n",
    "Unknown xmodel shader\n",
    "DYNAMIC_INDEX_BUFFER_SIZE exceeded - speed warning\n",
    "GFX_MICROCODE_BUFFER_SIZE exceeded - things won't look right\n",
    "Too many light grid points\n",
    "too many transfer requests (more than %i)\n",
    "max %i shader constant sets exceeded\n",
    "failed to allocate shader constant %s - all constants are used\n",
    "%s is missing %s(%d), using %s(%d)\n",
    "viewmodel material '%s' not in viewmodel drawlist - change sortkey\n",
    "world material '%s' in viewmodel drawlist - change sortkey\n",
    "viewmodel material '%s' does not use stencil - sorting issue\n",
    "Marks probe mismatch %d,%d mark %s surf %s\n",
    "Marks lmap mismatch %d,%d mark %s surf %s\n",
    "drawnSampleCount (%d) > occlusionQuerySamples (%d)\n",
    "Max occlusion queries (%i) exceeded\n",
    "Max fx actions (%i) exceeded\n",
    "Max fx unique handles (%i) exceeded\n",
    "Max fx_spawn workers (%i) exceeded\n",
    "Tension allocation failed for %s, vert count (%i) exceeds (%i)\n",
    "Tension allocation failed for %s, maximum patches exceeded (%i)\n",
};

// Workers warn too: the stamps and the rate estimate are relaxed atomics (a lost update only
// lets a warning print once more).
static std::atomic<int> s_warnNextFrame[R_WARN_COUNT];
// False until a first frame and time are stored; until then there is nothing to measure an
// interval from.
static std::atomic<bool> s_rateSampled;
static std::atomic<int> s_rateFrame;
static std::atomic<int> s_rateTime;
// Frames per second, with 0 meaning unknown. At 0 the repeat delay shrinks to the current frame.
static std::atomic<float> s_rateEstimate;

void R_RegisterWarnDvars()
{
    // The default is 5 seconds and the range 0 to 30. A delay of 0 still limits a warning to one
    // print per frame, since its stamp is then the current frame.
    r_warningRepeatDelay = Dvar_RegisterFloat("r_warningRepeatDelay", 5.0f, 0.0f, 30.0f, 0,
                                              "Number of seconds after displaying a \"per-frame\" warning before it "
                                              "will display again");
}

const char *R_WarningFormat(int warnType)
{
    // The cast to unsigned turns a negative index into a huge one, so one comparison covers both
    // ends of the range.
    ASSERT(static_cast<unsigned>(warnType) < static_cast<unsigned>(R_WARN_COUNT));
    return s_warnFormat[warnType];
}

void R_ResetWarnings()
{
    // Stamps are absolute frame numbers. If the frame count started again with old stamps in
    // place, warnings would stay silent until it caught up with them.
    for (std::atomic<int> &next : s_warnNextFrame)
        next.store(0, std::memory_order_relaxed);
    // With the flag cleared, the next call only stores a sample, so no rate is measured across the
    // reset.
    s_rateSampled.store(false, std::memory_order_relaxed);
    s_rateFrame.store(0, std::memory_order_relaxed);
    s_rateTime.store(0, std::memory_order_relaxed);
    s_rateEstimate.store(0.0f, std::memory_order_relaxed);
}

float R_GetWarningFrameRate()
{
    return s_rateEstimate.load(std::memory_order_relaxed);
}

void R_SetWarningFrameRate(float framesPerSecond)
{
    // The value lasts until a warning call in a new frame measures again; calls in the already
    // sampled frame, or the first call after a reset, leave it alone.
    s_rateEstimate.store(framesPerSecond, std::memory_order_relaxed);
}

// Once a front-end frame: frames per second from the time since the frame before.
static void R_UpdateWarningFrameRate(int frame)
{
    const int now = Sys_Milliseconds();
    if (s_rateSampled.load(std::memory_order_relaxed)) {
        const int lastFrame = s_rateFrame.load(std::memory_order_relaxed);
        // Later warnings in the same frame keep the first sample, otherwise the interval would be
        // measured from the middle of a frame.
        if (frame == lastFrame)
            return;
        // Only neighbouring frames give a rate. Warnings in frames 100 and 101, 16 ms apart, give
        // 1000 / 16 = 62.5. After a gap the interval spans several frames, so the estimate falls
        // back to 0.
        if (frame == lastFrame + 1) {
            const int elapsed = now - s_rateTime.load(std::memory_order_relaxed);
            // A clock that went backwards gives 0, and two frames within one millisecond count as
            // 1 ms, which caps the estimate at 1000.
            const float estimate = elapsed < 0 ? 0.0f : 1000.0f / static_cast<float>(elapsed ? elapsed : 1);
            s_rateEstimate.store(estimate, std::memory_order_relaxed);
        } else {
            s_rateEstimate.store(0.0f, std::memory_order_relaxed);
        }
    }
    s_rateFrame.store(frame, std::memory_order_relaxed);
    s_rateTime.store(now, std::memory_order_relaxed);
    s_rateSampled.store(true, std::memory_order_relaxed);
}

void R_WarnOncePerFrame(int warnType, ...)
{
    ASSERT(r_warningRepeatDelay);
    ASSERT(static_cast<unsigned>(warnType) < static_cast<unsigned>(R_WARN_COUNT));
    const int frame = rg.frontEndFrameCount;
    // Runs before the stamp test so that suppressed calls keep the estimate up to date too.
    R_UpdateWarningFrameRate(frame);
    std::atomic<int> &next = s_warnNextFrame[warnType];
    // The stamp is the last silent frame, so equality is still silent. This also stops a second
    // print within the frame that printed.
    if (next.load(std::memory_order_relaxed) >= frame)
        return;
    // With 5 seconds at 62.5 frames per second the product is 312.5, cut to 312: a print in frame
    // 101 stamps 413, and the warning can print again from frame 414.
    const float delayFrames = Dvar_GetFloat(r_warningRepeatDelay) * s_rateEstimate.load(std::memory_order_relaxed);
    next.store(frame + static_cast<int>(delayFrames), std::memory_order_relaxed);
    char message[1024];
    va_list args;
    va_start(args, warnType);
    // A message longer than the buffer is cut to 1023 characters and still terminated.
    vsnprintf(message, sizeof(message), s_warnFormat[warnType], args);
    va_end(args);
    // The finished text goes in as an argument, not as the format, so a percent sign in a material
    // name is printed as it is.
    Com_PrintWarning(CON_CHANNEL_GFX, "%s", message);
}
