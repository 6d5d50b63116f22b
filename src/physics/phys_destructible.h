#pragma once
// The destructible definition (destructibledef): a model whose pieces take damage apart, change
// their look in up to five stages and break off. The records keep the 32-bit layout fast files
// store them in.
#include <cstddef>
#include <cstdint>

struct FxEffectDef;
struct PhysConstraints;
struct PhysPreset;
struct XModel;

enum : int {
    DESTRUCTIBLE_STAGES = 5,
    DESTRUCTIBLE_STAGE_MODELS = 3,
    DESTRUCTIBLE_HIDE_BONE_WORDS = 5,
};

struct DestructibleStage {
    uint16_t showBone; // script string
    float breakHealth;
    float maxTime;
    uint32_t flags;
    FxEffectDef *breakEffect;
    const char *breakSound;
    const char *breakNotify;
    const char *loopSound;
    XModel *spawnModel[DESTRUCTIBLE_STAGE_MODELS];
    PhysPreset *physPreset;
};
static_assert(sizeof(DestructibleStage) == 48);
static_assert(offsetof(DestructibleStage, breakEffect) == 16 && offsetof(DestructibleStage, spawnModel) == 32);
static_assert(offsetof(DestructibleStage, physPreset) == 44);

struct DestructiblePiece {
    DestructibleStage stages[DESTRUCTIBLE_STAGES];
    int8_t parentPiece;
    float parentDamagePercent;
    float bulletDamageScale;
    float explosiveDamageScale;
    float meleeDamageScale;
    float impactDamageScale;
    float entityDamageTransfer;
    PhysConstraints *physConstraint;
    int32_t health;
    const char *damageSound;
    FxEffectDef *burnEffect;
    const char *burnSound;
    uint16_t pieceLabel; // script string
    uint32_t hideBones[DESTRUCTIBLE_HIDE_BONE_WORDS];
};
static_assert(sizeof(DestructiblePiece) == 312);
static_assert(offsetof(DestructiblePiece, physConstraint) == 268 && offsetof(DestructiblePiece, damageSound) == 276);
static_assert(offsetof(DestructiblePiece, burnEffect) == 280 && offsetof(DestructiblePiece, pieceLabel) == 288);

struct DestructibleDef {
    const char *name;
    XModel *model;
    XModel *pristineModel;
    int32_t numPieces;
    DestructiblePiece *pieces;
    int32_t clientOnly;
};
static_assert(sizeof(DestructibleDef) == 24);
static_assert(offsetof(DestructibleDef, pieces) == 16);
