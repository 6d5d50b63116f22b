#pragma once
// The zombie barrier asset (zbarrier) as fast files store it (32-bit layout): its name, its board
// count and zombie settings, two script strings and six boards, each with its models, its opening
// and closing animations, effects and script strings. The server's barrier types read it as their
// definition.
#include <cstddef>
#include <cstdint>

struct FxEffectDef;
struct XModel;

enum : int {
    ZBARRIER_BOARDS = 6,
    ZBARRIER_BOARD_MODELS = 3,
};

// The strings and script strings of a board by their place in its arrays.
enum : int {
    ZBARRIER_BOARD_OPEN_ANIM = 0,  // texts: the animation the board plays while it opens
    ZBARRIER_BOARD_CLOSE_ANIM = 1, // and while it closes
    ZBARRIER_BOARD_TEAR_ANIM_STATE = 0, // scriptStrings: the zombie's tearing animation state
    ZBARRIER_BOARD_TEAR_ANIM_SUBSTATE = 1,
    ZBARRIER_TAUNT_ANIM_STATE = 0, // ZBarrier::scriptStrings
    ZBARRIER_REACH_THROUGH_ANIM_STATE = 1,
};

// The pointer fields' places are the stored format's; the numbers beside them are kept where
// this program's barrier writer puts them.
struct ZBarrierBoard {
    XModel *models[ZBARRIER_BOARD_MODELS]; // the board, its alternate and its upgraded model
    const char *texts[2];
    FxEffectDef *effects[2];
    int32_t proBoardNumRepsToTear; // the tears an upgraded board takes
    uint8_t data32[40];
    uint16_t scriptStrings[2];
    uint8_t data76[4];
};
static_assert(sizeof(ZBarrierBoard) == 80);
static_assert(offsetof(ZBarrierBoard, texts) == 12 && offsetof(ZBarrierBoard, effects) == 20);
static_assert(offsetof(ZBarrierBoard, proBoardNumRepsToTear) == 28 && offsetof(ZBarrierBoard, scriptStrings) == 72);

struct ZBarrier {
    const char *name;
    int32_t numBoardsInBarrier; // the pieces, at most 6
    int32_t autoHideOpenPieces;
    int32_t taunts;              // 1: yes
    int32_t reachThroughAttacks; // 1: yes
    int32_t numAttackSlots;
    float attackSpotHorzOffset;
    uint8_t data28[40];
    uint16_t scriptStrings[2];
    uint8_t data72[8];
    ZBarrierBoard boards[ZBARRIER_BOARDS];
};
static_assert(sizeof(ZBarrier) == 560);
static_assert(offsetof(ZBarrier, numBoardsInBarrier) == 4 && offsetof(ZBarrier, attackSpotHorzOffset) == 24);
static_assert(offsetof(ZBarrier, scriptStrings) == 68 && offsetof(ZBarrier, boards) == 80);
