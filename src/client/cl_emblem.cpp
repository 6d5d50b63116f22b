/*
 * Runs a small state machine that turns emblem layers into textures on the GPU, and holds the
 * reset helpers for layer records. A request takes a free slot in the shared job table;
 * CL_UpdateEmblemCompositing then moves it from queued through rendering, the GPU fence and the
 * copy to done. The render and copy callbacks report progress by writing the job's state, so the
 * states are the link between the command list and the update. Releasing sets a flag that the
 * update acts on later. A finished job owns a slug until that release is processed.
 */
#include "client/cl_emblem.h"

#include <cstdio>
#include <cstring>

#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "ui/ui_emblem_editor.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

EmblemCompositeJob s_jobs[EMBLEM_JOB_COUNT];
EmblemSlug s_emblemSlugs[EMBLEM_SLUG_COUNT];

namespace {

ID3D11Query *s_currentQuery;

// The GPU has passed the render when the fence answers with a non-zero result.
bool FencePassed()
{
    // With no query there is nothing to wait for, so the render counts as passed and the job
    // cannot hang.
    if (!s_currentQuery)
        return true;
    uint32_t result = 0;
    // The immediate context is not thread-safe, hence the lock. GetData returns S_FALSE while the
    // GPU is still working, which reads as "not yet" and is asked again on the next update.
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    const HRESULT hr = dx.context ? dx.context->GetData(s_currentQuery, &result, sizeof(result), 0) : E_FAIL;
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    return hr == S_OK && result != 0;
}

// Each job's commands are an off-screen section of the frame's list, closed by its own end.
void QueueCopy(EmblemCompositeJob *job)
{
    ASSERT_MSG(job->renderImage != nullptr, "(job->renderImage != 0)");
    ASSERT_MSG(job->resultImage != nullptr, "(job->resultImage != 0)");
    // The state is written before the command is queued. Set afterwards, it could overwrite the
    // DONE that CL_EmblemCopyCallback stores.
    job->state = EMBLEM_JOB_COPYING;
    const bool section = R_MarkOffscreenCommandStart();
    R_AddCmdCopyImageGenMip(CL_EmblemCopyCallback, job->resultImage, job);
    // The end marker is added only if this call opened the section, so starts and ends stay
    // paired.
    if (section)
        R_AddCmdEndOfList();
}

void QueueRender(EmblemCompositeJob *job)
{
    // CL_EmblemRenderCallback finds its job by this state, so it must be set before the resolve
    // command is queued.
    job->state = EMBLEM_JOB_RENDERING;
    static const float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const bool section = R_MarkOffscreenCommandStart();
    R_AddCmdProjectionSet();
    R_AddCmdClearScreen(R_CLEAR_COLOR, kClear, 0.0f, 0);
    R_AddCmdResolveComposite(CL_EmblemRenderCallback);
    if (section)
        R_AddCmdEndOfList();
}

// One job of the GPU stages; whether the composite target is taken.
bool AdvanceGpuStage(EmblemCompositeJob *job, bool renderBusy)
{
    // Works as a fold over the job table: renderBusy comes in from the earlier jobs and goes out
    // to the later ones. The asserts hold that no two jobs occupy the target at once.
    switch (job->state) {
    case EMBLEM_JOB_RENDERING:
        ASSERT_MSG(!renderBusy, "(renderBusy == 0)");
        return true;
    case EMBLEM_JOB_RENDERED:
        ASSERT_MSG(!renderBusy, "(renderBusy == 0)");
        ASSERT_MSG(job->resultImage == nullptr, "(job->resultImage == 0)");
        // A cancelled job can stop here because it has no slug yet. Once it has one, cancellation
        // waits until the job is DONE, where the slug is returned.
        if (job->cancelled) {
            job->state = EMBLEM_JOB_FREE;
            return false;
        }
        job->resultImage = CL_AllocEmblemSlug();
        // With all slugs in use the job stays RENDERED and tries again on the next update. It
        // keeps the target meanwhile, because its picture exists nowhere else.
        if (!job->resultImage)
            return true;
        job->state = EMBLEM_JOB_WAITING_FOR_GPU;
        [[fallthrough]];
    case EMBLEM_JOB_WAITING_FOR_GPU:
        ASSERT_MSG(!renderBusy, "(renderBusy == 0)");
        if (FencePassed())
            QueueCopy(job);
        // Still busy in the pass that queues the copy, so a new render is queued on a later update
        // at the earliest and lands behind the copy.
        return true;
    default:
        return renderBusy;
    }
}

// The slug's own image record: the registry only finds or loads images (a missing asset would
// be the default image), and a slug lives for the whole process. The copy makes its texture.
GfxImage *SlugImage(int index)
{
    static char s_names[EMBLEM_SLUG_COUNT][16];
    static GfxImage s_images[EMBLEM_SLUG_COUNT];
    // The longest name, "emblem_slug_17", takes 15 bytes with its terminator and fits the 16.
    std::snprintf(s_names[index], sizeof(s_names[index]), "emblem_slug_%d", index);
    GfxImage &image = s_images[index];
    // The name doubles as the "already set up" mark, so a later call hands back the same record
    // unchanged.
    if (!image.name) {
        image.name = s_names[index];
        image.category = IMG_CATEGORY_RENDERTARGET;
        image.track = 3;
    }
    return &image;
}

// Frees the slot but keeps its image pointer, so the next owner reuses the record.
void ReleaseSlug(const GfxImage *image)
{
    for (EmblemSlug &slug : s_emblemSlugs) {
        if (slug.image == image)
            slug.inUse = false;
    }
}

} // namespace

// Zeroes the placement, scale included; colour and icon are left alone. Callers wanting a visible
// scale set it afterwards.
void Emblem_ResetLayerPlacement(EmblemLayer *layer)
{
    ASSERT_MSG(layer, "(layer)");
    if (!layer)
        return;
    layer->position[0] = layer->position[1] = 0.0f;
    layer->scale[0] = layer->scale[1] = 0.0f;
    layer->rotation = 0.0f;
    layer->outline = 0;
    layer->flip = 0;
}

// Returns -1 on both paths, the same value it stores as the empty icon.
int Emblem_ClearLayer(EmblemLayer *layer)
{
    ASSERT_MSG(layer, "(layer)");
    if (!layer)
        return -1;
    for (float &c : layer->colour)
        c = 0.0f;
    Emblem_ResetLayerPlacement(layer);
    layer->icon = -1;
    return -1;
}

void Emblem_ClearRecentColor(float *recentColor)
{
    ASSERT_MSG(recentColor, "(recentColor)");
    if (!recentColor)
        return;
    for (int i = 0; i < 4; ++i)
        recentColor[i] = 0.0f;
}

void Emblem_RemoveLayer(EmblemLayer *layers, int index, int count)
{
    ASSERT_MSG(layers, "(layers)");
    if (!layers || count <= 0 || index < 0 || index >= count)
        return;
    // Closes the gap by moving the later layers down one. With count 4 and index 1, two records
    // move and slot 3 becomes the empty one; for the last index nothing moves. The ranges overlap,
    // hence memmove.
    std::memmove(&layers[index], &layers[index + 1], sizeof(EmblemLayer) * static_cast<size_t>(count - index - 1));
    std::memset(&layers[count - 1], 0, sizeof(EmblemLayer));
    layers[count - 1].icon = -1;
}

int CL_RequestEmblemComposite(const EmblemLayer *layers, int layerCount)
{
    for (int i = 0; i < EMBLEM_JOB_COUNT; ++i) {
        EmblemCompositeJob &job = s_jobs[i];
        if (job.state != EMBLEM_JOB_FREE)
            continue;
        // Assigning the whole record also clears the cancel flag and images of the slot's previous
        // job. The layers pointer is stored as it is, without copying the layers.
        job = {EMBLEM_JOB_QUEUED, COMPOSITE_EMBLEM, layers, layerCount, nullptr, nullptr, 0};
        return i;
    }
    return -1;
}

// Marks the job and leaves the freeing to CL_UpdateEmblemCompositing. The index can be handed out
// again once the slot is free, so the caller must forget it after this.
void CL_ReleaseEmblemComposite(int jobIndex)
{
    if (jobIndex >= 0 && jobIndex < EMBLEM_JOB_COUNT && s_jobs[jobIndex].state != EMBLEM_JOB_FREE)
        s_jobs[jobIndex].cancelled = 1;
}

GfxImage *CL_GetEmblemCompositeImage(int jobIndex)
{
    if (jobIndex < 0 || jobIndex >= EMBLEM_JOB_COUNT || s_jobs[jobIndex].state != EMBLEM_JOB_DONE)
        return nullptr;
    return s_jobs[jobIndex].resultImage;
}

void CL_UpdateEmblemCompositing()
{
    if (!Sys_IsMainThread()) {
        ASSERT_MSG(Sys_IsRenderThread(), "(Sys_IsRenderThread())");
        return;
    }
    bool renderBusy = false;
    // The GPU stages of all jobs run before any queued job starts. In a single pass, queued job 0
    // would start before rendering job 2 had reported the target taken.
    for (EmblemCompositeJob &job : s_jobs)
        renderBusy = AdvanceGpuStage(&job, renderBusy);
    for (EmblemCompositeJob &job : s_jobs) {
        if (job.state == EMBLEM_JOB_QUEUED) {
            if (job.cancelled) {
                job.state = EMBLEM_JOB_FREE;
            } else if (!renderBusy && job.type == COMPOSITE_EMBLEM) {
                // Claims the target for the rest of this pass. Waiting jobs start in slot order,
                // not in the order they were requested.
                renderBusy = true;
                QueueRender(&job);
            }
        } else if (job.state == EMBLEM_JOB_DONE && job.cancelled) {
            ASSERT_MSG(job.resultImage, "(job->resultImage)");
            // The slug goes back before the pointer is cleared, since ReleaseSlug finds it by that
            // pointer.
            ReleaseSlug(job.resultImage);
            job.resultImage = nullptr;
            job.state = EMBLEM_JOB_FREE;
        }
    }
}

void CL_EmblemRenderCallback(const GfxImage *image)
{
    // The next query of the ring the frame ends take too, so the two fences never share one.
    const int index = static_cast<unsigned>(backEnd.endFrameQueryIndex) % RB_END_FRAME_QUERY_COUNT;
    // Ending the query here places the fence behind the render's commands; FencePassed later polls
    // this same query.
    s_currentQuery = backEnd.endFrameQueries[index];
    backEnd.endFrameQueryIndex = (index + 1) % RB_END_FRAME_QUERY_COUNT;
    if (s_currentQuery) {
        Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
        if (dx.context)
            dx.context->End(s_currentQuery);
        Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    }
    // The composite target admits one render at a time, so the first job found in RENDERING is the
    // one that finished.
    for (EmblemCompositeJob &job : s_jobs) {
        if (job.state != EMBLEM_JOB_RENDERING)
            continue;
        ASSERT_MSG(job.type == COMPOSITE_EMBLEM, "(s_jobs[idx].type == COMPOSITE_EMBLEM)");
        job.state = EMBLEM_JOB_RENDERED;
        job.renderImage = image;
        return;
    }
    ASSERT_MSG(false, "emblem render callback without active emblem render");
}

void CL_EmblemCopyCallback(void *job)
{
    ASSERT_MSG(job, "(pJob)");
    static_cast<EmblemCompositeJob *>(job)->state = EMBLEM_JOB_DONE;
}

// Hands out the lowest free slug, or null when all are in use. The image record is attached on
// first use.
GfxImage *CL_AllocEmblemSlug()
{
    for (int i = 0; i < EMBLEM_SLUG_COUNT; ++i) {
        EmblemSlug &slug = s_emblemSlugs[i];
        if (slug.inUse)
            continue;
        if (!slug.image)
            slug.image = SlugImage(i);
        slug.inUse = true;
        return slug.image;
    }
    return nullptr;
}

void CL_ResetEmblemCompositing()
{
    // A zeroed job is a free one, because EMBLEM_JOB_FREE is 0.
    for (EmblemCompositeJob &job : s_jobs)
        job = {};
    for (EmblemSlug &slug : s_emblemSlugs) {
        // The texture the copy made belongs to the device being let go.
        if (slug.image && slug.image->texture.basemap)
            static_cast<ID3D11ShaderResourceView *>(slug.image->texture.basemap)->Release();
        // The image record outlives this reset and SlugImage will return it again, so it must not
        // keep the released pointer.
        if (slug.image)
            slug.image->texture.basemap = nullptr;
        slug = {};
    }
    s_currentQuery = nullptr;
}

void CL_Compositing_ResetLayer(CompositeEmblemLayer *layer)
{
    std::memset(layer, 0, sizeof(*layer));
    layer->iconIndex = -1;
    layer->scale[0] = 1.0f;
    layer->scale[1] = 1.0f;
}

void CL_EmblemClearLayer(EmblemLayer *layer)
{
    // The order matters: the first call empties the layer and sets icon -1, the second puts in the
    // defaults and leaves the icon. Reversed, scale and colour would end up zero.
    Emblem_ClearLayer(layer);
    CL_EmblemResetLayer(layer);
}

void CL_EmblemResetColor(float *colour)
{
    Emblem_ClearRecentColor(colour);
    for (int i = 0; i < 4; ++i)
        colour[i] = 1.0f;
}

void CL_EmblemResetLayer(EmblemLayer *layer)
{
    Emblem_ResetLayerPlacement(layer);
    CL_EmblemResetColor(layer->colour);
    // Must follow the placement reset, which sets the scale to 0.
    layer->scale[0] = layer->scale[1] = 1.0f;
}
