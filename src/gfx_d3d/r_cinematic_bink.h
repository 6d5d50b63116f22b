#pragma once
// The cinematics' playback back end over the movie decoder: a current and a next movie for
// seamless transitions, frames decoded into CPU-visible plane textures and copied into four
// GPU planes (Y, Cr, Cb, alpha) that materials sample as code images, paced by the movie clock.
#include <cstdint>

#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_image.h"
#include "platform/bink/bink.h"

class ID3D11Texture2D;

enum : int {
    CINEMATIC_IMAGES_REQUIRED = 2,
    CINEMATIC_PLANE_COUNT = 4, // Y, Cr, Cb, alpha
    PERCENTAGE_PRELOAD = 10,
    BINK_MISC_BUFFER_SIZE = (1024 + 512) * 1024,
    TEXTURE_SRC_CODE_CINEMATIC_Y = 22,
    TEXTURE_SRC_CODE_CINEMATIC_CR = 23,
    TEXTURE_SRC_CODE_CINEMATIC_CB = 24,
    TEXTURE_SRC_CODE_CINEMATIC_A = 25,
};

struct CinematicHunk {
    uint8_t *base;
    uint8_t *atFront;
    uint8_t *atBack;
    uint8_t *end;
    void *lastAlloc;
    bool fragmented;
};

struct CinematicBinkMovie {
    HBINK bink;
    uint32_t ioSize;
    uint32_t playbackFlags;
    float value;
    uint8_t started;
    uint8_t paused;
    uint8_t useAltHunk;
};

struct BinkTextureSet {
    BinkFrameBuffers bink_buffers;
    ID3D11Texture2D *staging[CINEMATIC_IMAGES_REQUIRED][CINEMATIC_PLANE_COUNT];
    ID3D11Texture2D *planes[CINEMATIC_PLANE_COUNT];
    GfxImage images[CINEMATIC_PLANE_COUNT];
};

struct CinematicBinkGlob {
    CinematicBinkMovie current;
    CinematicBinkMovie next;
    BinkTextureSet binkTextureSet;
    CinematicHunk mainHunk;
    CinematicHunk binkHunk;
    CinematicHunk altBinkHunk;
    bool altBinkHunkAlloced;
    bool nextBinkShouldUseAlt;
    uint32_t playbackFlags;
    float framesPerMs;
    int32_t playTime;
    int32_t timeOffset;
    int32_t startTime;
    int32_t carryOverTime;
    int32_t frameToDisplay;
    int32_t asyncThreadIndex;
    int32_t readRequestId;
};

extern CinematicBinkGlob cinematicBinkGlob;
extern const CinematicBackend cinematicBinkBackend;

void CinematicHunk_Init(CinematicHunk *hunk, void *base, int size);
void *CinematicHunk_Alloc(CinematicHunk *hunk, int size);
int CinematicHunk_GetFreeSpace(const CinematicHunk *hunk);
void CinematicHunk_Reset(CinematicHunk *hunk);

void R_Cinematic_Bink_InitMemory(void *base, int size, uint32_t playbackFlags);
void R_Cinematic_Bink_Update(bool sync);
CinematicHandle R_Cinematic_Bink_OpenFile(const char *path, uint32_t playbackFlags);
CinematicHandle R_Cinematic_Bink_OpenFastFile(const char *name, uint32_t playbackFlags);
void R_Cinematic_Bink_Start(CinematicHandle movie, uint32_t playbackFlags);
void R_Cinematic_Bink_Close(CinematicHandle movie);
void R_Cinematic_Bink_SetPaused(CinematicHandle movie, bool paused, bool underrun);
int R_Cinematic_Bink_MemoryNeeded(uint32_t playbackFlags);
// 0 to 100: how full the current movie's read buffer is.
int R_Cinematic_Bink_GetBufferFillPercentage();
// The body of the worker command "launch_async_bink_draw": maps the planes of the started
// movie and starts decoding its next frame.
void R_Cinematic_Bink_LaunchAsyncDrawCmd(void *data);
