/*
 * Turns one particle cloud record into the inputs of an indexed draw and the shader constants that
 * shape its particles. R_GetParticleCloudDraw checks the record and yields its placement and index
 * range, and R_SetParticleCloudConstants writes the color, matrix and velocity constants in a form
 * chosen by the technique, the radii and the velocity. The outputs stay unwritten when the first
 * returns false, so its result has to be tested before they are used.
 */
#include "gfx_d3d/rb_tess_cloud.h"

#include <cmath>
#include <cstring>

#include "gfx_d3d/r_scene.h"

// The cloud records are the effects system's; this file reads them apart from the draw-surface
// declarations, whose names the effects header repeats.

bool R_GetParticleCloudDraw(int cloudIndex, const GfxParticleCloud **outCloud, GfxScaledPlacement *outPlacement,
                            GfxDrawPrimArgs *outArgs)
{
    if (cloudIndex < 0 || cloudIndex >= R_GetParticleCloudCount())
        return false;
    const GfxParticleCloud *cloud = R_GetParticleCloud(cloudIndex);
    // A range that ends exactly at 1024 still fits its half.
    if (!cloud || !cloud->particleCount || cloud->startOffset + cloud->particleCount > PARTICLE_CLOUD_HALF)
        return false;
    *outCloud = cloud;
    *outPlacement = {};
    std::memcpy(outPlacement->base.quat, cloud->quat, sizeof(outPlacement->base.quat));
    std::memcpy(outPlacement->base.origin, cloud->origin, sizeof(outPlacement->base.origin));
    outPlacement->scale = cloud->scale;
    // A particle takes four vertices, two triangles and so six indices. A gaussian cloud at offset
    // 10 moves to 10 + 1024 = 1034 and starts at index 6204.
    const int offset = cloud->startOffset + (cloud->gaussian ? PARTICLE_CLOUD_HALF : 0);
    *outArgs = {cloud->particleCount * 4, cloud->particleCount * 2, offset * 6};
    return true;
}

void R_SetParticleCloudConstants(GfxCmdBufSourceState *source, const GfxParticleCloud *cloud,
                                 const MaterialTechnique *technique)
{
    const float *dir = cloud->velDirWorld;
    const float rx = cloud->radius[0];
    const float ry = cloud->radius[1];
    const float lenSq = dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2];
    // With this flag the shader gets a unit direction in world space and the plain radii. A zero
    // velocity gives a zero vector instead of a division by zero.
    if (technique && (technique->flags & 0x100)) {
        const float inv = lenSq > 0.0f ? 1.0f / std::sqrt(lenSq) : 0.0f;
        R_SetCodeConstant(source, CONST_SRC_CODE_PARTICLE_CLOUD_VEL_WORLD, dir[0] * inv, dir[1] * inv, dir[2] * inv, 0.0f);
        R_SetCodeConstant(source, CONST_SRC_CODE_PARTICLE_CLOUD_MATRIX, rx, ry, 0.0f, 0.0f);
    } else if (rx == ry || lenSq < 1.0000001e-6f) {
        // Equal radii have no long side to turn, and a velocity shorter than about 0.001 gives no
        // usable direction. The matrix is then plain diagonal, and the division by length below
        // never sees zero.
        R_SetCodeConstant(source, CONST_SRC_CODE_PARTICLE_CLOUD_VEL_WORLD, 0.0f, 0.0f, 0.0f, 0.0f);
        R_SetCodeConstant(source, CONST_SRC_CODE_PARTICLE_CLOUD_MATRIX, rx, 0.0f, 0.0f, ry);
    } else {
        // The velocity is reversed and scaled to length ry before it is turned into view space, so
        // the view depth shortens what remains in x and y.
        const float scale = -ry / std::sqrt(lenSq);
        const float world[3] = {dir[0] * scale, dir[1] * scale, dir[2] * scale};
        const float(*axis)[3] = source->viewParms.axis;
        float view[3];
        for (int k = 0; k < 3; ++k)
            view[k] = world[0] * axis[k][0] + world[1] * axis[k][1] + world[2] * axis[k][2];
        R_SetCodeConstant(source, CONST_SRC_CODE_PARTICLE_CLOUD_VEL_WORLD, view[0], view[1], view[2], 0.0f);
        const float x = view[0];
        const float y = view[1];
        // With almost nothing left in x and y there is no direction to normalize, so the particle
        // stays unrotated.
        if (std::fabs(x) < 0.001f && std::fabs(y) < 0.001f) {
            R_SetCodeConstant(source, CONST_SRC_CODE_PARTICLE_CLOUD_MATRIX, rx, 0.0f, 0.0f, ry);
        } else {
            const float len = std::sqrt(x * x + y * y);
            const float a0x = y / len * rx;
            const float a0y = -x / len * rx;
            float a1x = x;
            float a1y = y;
            // The long axis never gets shorter than rx. With rx 2 and a view vector of (0.6, 0.8)
            // the length is 1, so the axes become (1.6, -1.2) and (1.2, 1.6).
            if (len < rx) {
                a1x = x / len * rx;
                a1y = y / len * rx;
            }
            R_SetCodeConstant(source, CONST_SRC_CODE_PARTICLE_CLOUD_MATRIX, a0x, a0y, a1x, a1y);
        }
    }
    // This is 1/255, which maps a color component of 255 to about 1.0.
    const float k = 0.003921569f;
    R_SetCodeConstant(source, CONST_SRC_CODE_PARTICLE_CLOUD_COLOR, cloud->color[0] * k, cloud->color[1] * k,
                      cloud->color[2] * k, cloud->color[3] * k);
}

