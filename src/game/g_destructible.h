#pragma once
// The server's destructible entities: one record per entity whose state carries the
// destructible flag, holding the health of every piece, and the stage arithmetic that follows
// from those healths (shared with the client).
#include <cstdint>

#include "game/g_destructible_def.h"
#include "game/g_local.h"
#include "universal/com_matrix.h"

struct DObjModel;
struct MemoryFile;
struct msg_t;

enum : int {
    DESTRUCTIBLE_POOL_SIZE = 64,
    DESTRUCTIBLE_DESTROYED_STAGE = 5,
    DESTRUCTIBLE_HISTORY = 5,
    DESTRUCTIBLE_GAMESTATE_MAX = 32,
    DESTRUCTIBLE_MAX_DISABLED_LABELS = 10,
};

// Record flags.
enum : uint32_t {
    DESTRUCTIBLE_FLAG_HAS_PHYSICS = 0x1,
    DESTRUCTIBLE_FLAG_PIECES_INITIALISED = 0x2,
    DESTRUCTIBLE_FLAG_PRISTINE = 0x4,
};

struct DestructiblePieceState {
    int16_t health;
    uint32_t xdollHandle;
    uint32_t breakEffectHandle;
    int32_t burnTime;
    uint32_t burnEffectHandle;
};

struct DestructibleHistory {
    uint32_t stageBits[3];
    int32_t time;
};

struct Destructible {
    int32_t entNum;
    DestructiblePieceState *pieceArray;
    int32_t burnStartTime;
    uint8_t destructiblePoseID;
    int32_t pieceCount;
    DestructibleDef *ddef;
    uint32_t flags;
    DestructibleHistory history[DESTRUCTIBLE_HISTORY];
    uint8_t historyDirty;
};

void Destructible_InitPool();
Destructible *Destructible_Alloc();
void Destructible_Free(Destructible *record);
// The record of an entity's model update: created or refreshed; the model to use goes into
// models[0].
void Destructible_UpdateEntity(game_entity_t *ent, DObjModel *models);

int Destructible_GetStage(const DestructibleDef *def, int piece, int health);
int Destructible_GetNumStages(const DestructibleDef *def, int piece);
uint16_t Destructible_GetPieceBone(const Destructible *record, int piece);
void Destructible_GetStageBits(const Destructible *record, uint32_t *stageBits);
int Destructible_HealthForStageBits(int stageBits, const DestructibleDef *def, int piece);
void Destructible_UpdatePartBits(const Destructible *record, uint32_t *partBits);

// The stage record of the piece at that health; null when it is destroyed.
const DestructibleStage *Destructible_CurrentStage(const DestructibleDef *def, int piece, int health);
// The base piece's loop sound on the entity, when the stage has one.
void Destructible_SetBaseLoopSound(game_entity_t *ent, const DestructibleStage *stage);
// Loop sounds play on the base piece only: another piece's is reported.
void Destructible_WarnLoopSoundOffBase(const DestructibleDef *def, int piece, const DestructibleStage *stage);
// The bone's index in the model; -1 when the model lacks it.
int Destructible_FindBone(const XModel *model, unsigned int bone);

// Script's disabled piece labels: a listed label disables its pieces on the next model update.
void Destructible_DisablePieceLabel(unsigned int label);
void Destructible_EnableAllPieces();
bool Destructible_IsLabelDisabled(unsigned int label);

// False for a hit on an attached model; otherwise true with the first piece showing the bone (or
// piece 0).
bool Destructible_FindPieceByBone(const Destructible *record, int modelIndex, unsigned int bone, int *piece);
// The world matrix of the parent of the piece's first-stage bone; the entity's own frame when the
// bone, its parent or the model instance is missing.
void Destructible_GetPieceTransform(int piece, const DestructibleDef *def, game_entity_t *ent, mat4x3_t out);

// A saved entity's record: index + 1, 0 for none. Null outside 1..64.
Destructible *Destructible_FromSaveIndex(int index);
// The pool from a history state; false (with an error printed) when the state is malformed.
bool Destructible_LoadHistoryState(MemoryFile *memFile);

void Destructible_WriteGameState(msg_t *msg);

// Empties a record's hit history; entry 0 starts at time 1 (shared by the client's records).
void Destructible_ClearHistory(Destructible &record);
// Frees the physics dolls the client made of the record's pieces and forgets their handles; a
// handle whose doll slot went to another entity or piece meanwhile is only forgotten (shared by
// the client's records).
void Destructible_FreePieceDolls(Destructible *record);

// Registers the destructible records and their piece memory with memory tracking at start-up.
void G_Destructible_RegisterStaticBuffers();
