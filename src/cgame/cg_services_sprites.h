#pragma once
// What the head icons ask of the effects system before it draws sprites: the frame's sprite
// queue. Without the effects' sprite pass the queue only keeps what it was given (at most 950 a
// frame) for the frame's end to empty.
#include <cstdint>

struct Material;

enum : int {
    FX_MAX_QUEUED_SPRITES = 950,
    FX_SPRITE_CONSTANT_SIZE = 3,
};

struct FxQueuedSprite {
    const Material *material;
    float pos[3];
    float radius;
    uint32_t color;
    float minScreenRadius;
    int32_t flags;
};

// False when the frame's queue is full.
bool FX_QueueSprite(const Material *material, const float *pos, float radius, uint32_t color, float minScreenRadius,
                    int flags);
int FX_GetQueuedSprites(const FxQueuedSprite **sprites);
void FX_ClearQueuedSprites();
