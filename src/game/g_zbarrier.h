#pragma once
// Zombie barriers: map entities of up to six boards that scripts tear open and repair. Each board
// (piece) runs a small state machine timed by its opening and closing animations; the entity
// state carries every piece's progress for the clients.
#include <cstdint>

#include "bgame/bg_zbarrier.h"
#include "game/g_local.h"
#include "universal/com_configstrings.h"

struct XAnimTree_s;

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

// A barrier type of the level, kept on the hunk under the name after "zbarrier_" across map
// restarts: its number in the level's list, its definition (the barrier asset) and one animation
// tree per piece.
struct ZBarrierType {
    uint8_t serverIndex;
    const ZBarrier *zbarrierDef;
    XAnimTree_s *pieceTrees[ZBARRIER_MAX_PIECES];
};

struct ZBarrierPieceState {
    uint8_t state;
    uint8_t rate; // round((scalar - 0.1) / 1.9 * 255)
    uint8_t nextState;
    int32_t startTime;
};

// The allocator of the kept barrier types: low hunk, 32-byte aligned.
void *G_ZBarrier_Alloc(int size);
// Registers the barrier type a map's "zbarrier_<name>" class names when the script load meets it
// (first meetings only), with the next number: its definition from the barrier asset of the name,
// its boards' models precached and a tree per board over the board's opening and closing
// animations. With rebuild, a type kept from an earlier load gets its definition and trees anew;
// else it is only numbered. Types past the 255th of a walk are not registered. A definition of
// more boards than a barrier has is a drop error.
void G_ZBarrier_RegisterType(const char *name, bool rebuild);
// The level's barrier types start again (a walk of the map's entities numbers them from 1).
void G_ZBarrier_ClearTypes();
// The type of a number, null for none.
const ZBarrierType *G_ZBarrier_GetTypeByIndex(int serverIndex);

// The spawn function of "zbarrier_" classes; it keeps a reference on the class name, which
// G_ZBarrier_Free (called as the entity is freed) lets go.
int G_ZBarrier_Spawn(game_entity_t *ent);
void G_ZBarrier_Free(game_entity_t *ent);
// Gives every barrier of the map its type and closes its pieces (game start).
void G_ZBarrier_FinishSpawningAll();
// A script's scalar outside 0.1..2.0 is clamped to it.
void G_ZBarrier_SetPieceState(game_entity_t *ent, int piece, int state, float scalar);
void ZBarrierThink(game_entity_t *ent);
void G_ZBarrier_RunFrame(game_entity_t *ent);

// The rate code of a scalar and the scalar of a code.
uint8_t G_ZBarrier_RateCode(float scalar);
float G_ZBarrier_RateScalar(uint8_t rate);
// The length in seconds of a piece's animation (ZBARRIER_ANIM_OPEN or _CLOSE), 0 when its board
// names none.
float G_ZBarrier_PieceAnimLength(const ZBarrierType *type, int piece, int anim);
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
