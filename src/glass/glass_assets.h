#pragma once
// The map's breakable glass set (glasses) as fast files store it (32-bit layouts): the panes with
// their outlines and the glass types they share.
#include <cstddef>
#include <cstdint>

struct FxEffectDef;
struct Material;

enum : int {
    GLASS_TYPE_MATERIALS = 3,
    GLASS_TYPE_SOUNDS = 3,
    GLASS_TYPE_EFFECTS = 2,
};

struct GlassType {
    const char *name;
    int32_t maxHealth;
    float minShardSize;
    float maxShardSize;
    float physicsShare;
    int32_t maxShards;
    uint8_t data24[4];
    Material *materials[GLASS_TYPE_MATERIALS];
    const char *sounds[GLASS_TYPE_SOUNDS]; // crack, shatter with direction, shatter without
    FxEffectDef *effects[GLASS_TYPE_EFFECTS];
};
static_assert(sizeof(GlassType) == 60);
static_assert(offsetof(GlassType, materials) == 28 && offsetof(GlassType, sounds) == 40);
static_assert(offsetof(GlassType, effects) == 52);

struct GlassPane {
    uint32_t leading[4];
    GlassType *type;
    uint32_t index;
    int32_t brushModel;
    float origin[3];
    float angles[3];
    float absmin[3];
    float absmax[3];
    uint8_t onFrame;
    uint8_t numOutlineVerts;
    uint8_t pad[2];
    float (*outline)[2];
    float frame[4][3];
    uint32_t trailing[2];
};
static_assert(sizeof(GlassPane) == 140);
static_assert(offsetof(GlassPane, type) == 16 && offsetof(GlassPane, numOutlineVerts) == 77);
static_assert(offsetof(GlassPane, outline) == 80);

struct Glasses {
    const char *name;
    uint32_t numGlasses;
    GlassPane *glasses;
    uint32_t workMemory[2];
    uint32_t rendererWord;
    int32_t groupCount;
    int32_t shardCount;
    int32_t physicsCount;
    int32_t sharedMemorySize;
    // The glass dynamic mesh's capacities.
    int32_t meshIndexCount;
    int32_t meshVertexCount;
    uint32_t rendererData[2];
};
static_assert(sizeof(Glasses) == 56);
static_assert(offsetof(Glasses, glasses) == 8 && offsetof(Glasses, meshIndexCount) == 40);
