#pragma once
// Back-buffer read-back and cube-map shots: six square faces around a point, copied from the
// back buffer after each face is drawn, optionally turned into a diffuse lighting cube, and
// written as 32-bit targa files.
#include <cstdint>

enum : int {
    CUBEMAPSHOT_NONE = 0,
    CUBEMAPSHOT_COUNT = 7, // faces are 1 to 6
    CUBEMAPSHOT_TGA_HEADER_SIZE = 18,
    CUBEMAPSHOT_LIGHTING_MAX_RES = 64,
};

struct GfxMetrics {
    uint16_t cubemapShotRes;
    uint16_t cubemapShotPixelBorder;
};

struct CubemapShotGlob {
    uint8_t *pixels[CUBEMAPSHOT_COUNT]; // per face: cubemapShotRes^2 pixels of 4 bytes, rows bottom to top
};

extern GfxMetrics gfxMetrics;
extern CubemapShotGlob cubeShotGlob;

// Copies width x height pixels of back buffer 0 from its top-left corner, three colour bytes
// per pixel in blue-green-red order of the source, pixelStep bytes apart; x and y are not used.
bool R_ReadBackBuffer(int x, int y, int width, int height, int pixelStep, uint8_t *buffer);
void R_CubemapShotSetResolution(int pixelWidthHeight, int pixelBorder);
void R_CopyCubemapShot(int shotIndex);
// Copies the face, then points the back end at the frame buffer again.
void R_CubemapShotRestoreFrameBuffer(int shotIndex);
void R_LightingFromCubemapShot(const float colourScale[3]);
// Writes the face as a targa file with the Fresnel factor of n0/n1 in its alpha; frees the face.
void R_CubemapShotWriteTargaFile(const char *filename, int shotIndex, float n0, float n1);
// Frees every face still held (renderer shutdown).
void R_CubemapShotShutdown();
// The cubemap shot tables, for memory tracking.
void R_RegisterScreenshotMemory();
