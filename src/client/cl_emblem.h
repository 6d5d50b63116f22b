#pragma once
// Emblem layers and their compositing into textures. The editor edits layer records with the
// helpers here; a compositing job renders an emblem off screen into the composite target, waits
// for the GPU to pass that render, and copies the result with its mips into one of 18 emblem
// images (the slugs). The machine advances once per screen refresh, one job at a time through the
// GPU stages, because all jobs share the one composite target.
#include <cstdint>

struct EmblemLayer;
struct GfxImage;
class ID3D11Query;

enum : int {
    EMBLEM_JOB_COUNT = 4,
    EMBLEM_SLUG_COUNT = 18,
    COMPOSITE_EMBLEM = 1,
};

enum EmblemJobState : int32_t {
    EMBLEM_JOB_FREE = 0,
    EMBLEM_JOB_QUEUED = 1,
    EMBLEM_JOB_RENDERING = 2,
    EMBLEM_JOB_RENDERED = 3,
    EMBLEM_JOB_WAITING_FOR_GPU = 4,
    EMBLEM_JOB_COPYING = 5,
    EMBLEM_JOB_DONE = 6,
};

struct EmblemCompositeJob {
    int32_t state;
    int32_t type;
    // The emblem to render, the requester's.
    const EmblemLayer *layers;
    int layerCount;
    const GfxImage *renderImage;
    GfxImage *resultImage;
    uint8_t cancelled;
};

struct EmblemSlug {
    GfxImage *image;
    bool inUse;
};

extern EmblemCompositeJob s_jobs[EMBLEM_JOB_COUNT];
extern EmblemSlug s_emblemSlugs[EMBLEM_SLUG_COUNT];

// Layer helpers of the editor and the shared game.
void Emblem_ResetLayerPlacement(EmblemLayer *layer);
int Emblem_ClearLayer(EmblemLayer *layer);
void Emblem_ClearRecentColor(float *recentColor);
void Emblem_RemoveLayer(EmblemLayer *layers, int index, int count);

// Queues a compositing job of the layers; the job's index, -1 when every job is taken.
int CL_RequestEmblemComposite(const EmblemLayer *layers, int layerCount);
// Gives a job up, or releases the slug of a finished one.
void CL_ReleaseEmblemComposite(int jobIndex);
// The slug holding a finished job's emblem; null before it is done.
GfxImage *CL_GetEmblemCompositeImage(int jobIndex);

void CL_UpdateEmblemCompositing();
void CL_EmblemRenderCallback(const GfxImage *image);
void CL_EmblemCopyCallback(void *job);
GfxImage *CL_AllocEmblemSlug();
// Forgets every job, slug and fence, and releases the slugs' textures.
void CL_ResetEmblemCompositing();
// One layer of a composited emblem.
struct CompositeEmblemLayer {
    int16_t iconIndex;
    int16_t colorIndex;
    float position[2];
    float scale[2];
    float angle;
    uint8_t flip;
    uint8_t outline;
    uint8_t pad[2];
};
void CL_Compositing_ResetLayer(CompositeEmblemLayer *layer);
// Empties a layer (icon -1) with the editor's defaults.
void CL_EmblemClearLayer(EmblemLayer *layer);
// A recent colour back to opaque white.
void CL_EmblemResetColor(float *colour);
// The editor's start values: opaque white, centred, scale 1, no rotation, outline or flip; the
// icon stays.
void CL_EmblemResetLayer(EmblemLayer *layer);
