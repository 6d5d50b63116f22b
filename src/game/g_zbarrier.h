#pragma once
// Zombie barriers: map entities of up to six boards that scripts tear open and repair. Each board
// (piece) runs a small state machine timed by its opening and closing animations; the entity
// state carries every piece's progress for the clients.
#include <cstdint>

#include "game/g_local.h"
#include "universal/com_configstrings.h"

struct XAnim_s;

enum : int {
    ZBARRIER_MAX_PIECES = 6,
    // The file-data kind the barrier types are registered under, by the name after "zbarrier_".
    FILEDATA_ZBARRIER_TYPE = 3,
    // Animation 1 plays while a board opens, 2 while it closes.
    ZBARRIER_ANIM_OPEN = 1,
    ZBARRIER_ANIM_CLOSE = 2,
};

enum zbarrierPieceState_t : uint8_t {
    ZBARRIER_STATE_CLOSED = 0,
    ZBARRIER_STATE_OPENING = 1,
    ZBARRIER_STATE_OPEN = 2,
    ZBARRIER_STATE_CLOSING = 3,
    ZBARRIER_STATE_TARGETTED_BY_ZOMBIE = 4,
};

// The piece flags of the entity state.
enum : uint8_t {
    ZBARRIER_PIECE_IN_PLACE = 4,
    ZBARRIER_PIECE_AUTO_HIDDEN = 8,
};

// What the zombies read of each board: the tears a board of the upgraded kind takes and the
// animation states of tearing it.
struct ZBarrierBoardDef {
    int32_t proBoardNumRepsToTear;
    uint16_t zombieBoardTearAnimState; // script strings
    uint16_t zombieBoardTearAnimSubState;
};

struct ZBarrierDef {
    int32_t numBoardsInBarrier; // at most 6
    int32_t autoHideOpenPieces;
    int32_t taunts; // 1: yes
    int32_t reachThroughAttacks; // 1: yes
    uint16_t zombieTauntAnimState; // script strings
    uint16_t zombieReachThroughAnimState;
    int32_t numAttackSlots;
    float attackSpotHorzOffset;
    ZBarrierBoardDef boards[ZBARRIER_MAX_PIECES];
};

// A barrier type of the level: its place in the level's list, its definition and the animations
// of each piece.
struct ZBarrierType {
    uint8_t serverIndex;
    const ZBarrierDef *zbarrierDef;
    const XAnim_s *pieceAnims[ZBARRIER_MAX_PIECES];
};

struct ZBarrierPieceState {
    uint8_t state;
    uint8_t rate; // round((scalar - 0.1) / 1.9 * 255)
    uint8_t nextState;
    int32_t startTime;
};

// The spawn function of "zbarrier_" classes.
int G_ZBarrier_Spawn(game_entity_t *ent);
// Gives every barrier of the map its type and closes its pieces (game start).
void G_ZBarrier_FinishSpawningAll();
// A script's scalar outside 0.1..2.0 is clamped to it.
void G_ZBarrier_SetPieceState(game_entity_t *ent, int piece, int state, float scalar);
void ZBarrierThink(game_entity_t *ent);
void G_ZBarrier_RunFrame(game_entity_t *ent);

// The rate code of a scalar and the scalar of a code.
uint8_t G_ZBarrier_RateCode(float scalar);
float G_ZBarrier_RateScalar(uint8_t rate);
// The server part of a barrier's piece.
const ZBarrierPieceState *G_ZBarrier_GetPieceState(const game_entity_t *ent, int piece);
// The barrier's type (null before the game start gave it one) and its number of pieces.
const ZBarrierType *G_ZBarrier_GetType(const game_entity_t *ent);
int G_ZBarrier_PieceCount(const game_entity_t *ent);

// The definition's config-string fields as its live update parses them (19 field types) and the
// table's row count.
enum : int {
    ZBARRIER_FIELD_TYPE_COUNT = 19,
};
const cspField_t *ZBarrier_GetFieldTable(int *count);
