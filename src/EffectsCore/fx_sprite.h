#pragma once
// Around effect drawing: the queue of single camera-facing sprites the client game asks for, the
// capsule-shaped post-light volumes, and the far-to-near order of effects and of the sprite
// elements inside an effect.
#include <cstdint>

#include "EffectsCore/fx_system.h"

enum : int {
    FX_SPRITE_LIMIT = 950,
    FX_POST_LIGHT_LIMIT = 96,
};

enum : int32_t {
    FX_SPRITE_RAISE_BY_RADIUS = 0x1,
    FX_SPRITE_SCREEN_SIZE = 0x2,
};

struct FxSprite {
    Material *material;
    float pos[3];
    uint8_t rgbaColor[4];
    float radius;
    float minScreenRadius;
    int32_t flags;
};

struct FxSpriteInfo {
    int32_t count;
    FxSprite sprites[FX_SPRITE_LIMIT];
};

struct FxPostLight {
    float begin[3];
    float end[3];
    float radius; // at least 0.001
    uint8_t color[4];
    Material *material;
};

struct FxPostLightInfo {
    FxPostLight postLights[FX_POST_LIGHT_LIMIT];
    int32_t count;
};

// The view a vertex generation pass draws for.
struct FxGenerateView {
    float origin[3];
    float axis[3][3]; // forward, left, up
    float tanHalfFovX;
    float tanHalfFovY;
};

void FX_SpriteBegin();
void FX_SpriteAdd(const FxSprite *sprite);
// The client game's single sprite for this frame (colour packed as its four bytes in memory order);
// false when the frame already holds FX_SPRITE_LIMIT of them.
bool FX_QueueSprite(const Material *material, const float *pos, float radius, uint32_t color, float minScreenRadius,
                    int flags);
const FxSpriteInfo *FX_SpriteGetInfo();
void FX_SpriteGenerateVerts(const FxSpriteInfo *info, const FxGenerateView *view);

void FX_BeginPostLights();
void FX_AddPostLight(const FxPostLight *postLight);
const FxPostLightInfo *FX_GetPostLights();
void FX_PostLight_GenerateVerts(const FxPostLightInfo *info, const FxSystem *system);

// The mean sortOrder of the effect's non-runner definitions (0..254), cached in the effect.
int FX_GetEffectAverageSortOrder(FxEffect *effect);
// The live effects ordered farthest first from the camera.
void FX_SortEffects(FxSystem *system);
// If fx_enable and fx_draw: FX_SortEffects.
void FX_SortEffectsForDraw(FxSystem *system);
// Moves the effect's new sprite elements into the sorted part of its sprite list.
void FX_SortNewElemsInEffect(FxSystem *system, FxEffect *effect);
