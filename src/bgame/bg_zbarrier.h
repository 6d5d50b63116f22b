#pragma once
// The zombie barrier asset (zbarrier) as fast files store it (32-bit layout): its name, two
// script strings and six boards, each with its models, texts, effects and script strings.
#include <cstddef>
#include <cstdint>

struct FxEffectDef;
struct XModel;

enum : int {
    ZBARRIER_BOARDS = 6,
    ZBARRIER_BOARD_MODELS = 3,
};

struct ZBarrierBoard {
    XModel *models[ZBARRIER_BOARD_MODELS];
    const char *texts[2];
    FxEffectDef *effects[2];
    uint8_t data28[44];
    uint16_t scriptStrings[2];
    uint8_t data76[4];
};
static_assert(sizeof(ZBarrierBoard) == 80);
static_assert(offsetof(ZBarrierBoard, texts) == 12 && offsetof(ZBarrierBoard, effects) == 20);
static_assert(offsetof(ZBarrierBoard, scriptStrings) == 72);

struct ZBarrier {
    const char *name;
    uint8_t data4[64];
    uint16_t scriptStrings[2];
    uint8_t data72[8];
    ZBarrierBoard boards[ZBARRIER_BOARDS];
};
static_assert(sizeof(ZBarrier) == 560);
static_assert(offsetof(ZBarrier, scriptStrings) == 68 && offsetof(ZBarrier, boards) == 80);
