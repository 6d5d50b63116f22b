#pragma once
// The client game's destructible records: one per destructible client entity it shows, the events
// that change them (queued and drained once a client frame), their stage history for a client
// clock that runs backwards, and the damaged records a connecting client learns from the game
// state. The records and stage arithmetic are the server's (game/g_destructible.h).
#include <cstdint>

#include "game/g_destructible.h"

struct centity_t;
struct entity_state_t;
struct msg_t;
struct DObjModel;

enum : int {
    CG_DESTRUCTIBLE_POOL_SIZE = 144,
    CG_DESTRUCTIBLE_EVENTS = 256,
    CG_DESTRUCTIBLE_GAMESTATE_PIECES = 32,
};

enum : int {
    CG_DESTRUCTIBLE_EVENT_DAMAGE = 0,
    CG_DESTRUCTIBLE_EVENT_RADIUS_DAMAGE = 1,
    CG_DESTRUCTIBLE_EVENT_HIT = 2,
};

void CG_InitDestructibles(int localClientNum);
// The record of that entity number, else the first free one; none left is a drop error.
Destructible *CG_AllocDestructible(int localClientNum, int entNum);
void CG_FreeDestructible(int localClientNum, Destructible *record);
// The record's index + 1; 0 for a record outside the local client's pool.
int CG_GetDestructibleIndex(int localClientNum, const Destructible *record);
// The record of an index + 1 and the client entity shown with a record; null when none.
Destructible *CG_DestructibleFromIndex(int localClientNum, int destructibleID);
centity_t *CG_DestructibleEntity(int localClientNum, const Destructible *record);
// Records in use of the local client.
int CG_DestructibleCount(int localClientNum);
// The record of the entity number, null for none.
Destructible *CG_FindDestructible(int localClientNum, int entNum);

void CG_DestructibleUpdateEntity(centity_t *cent, DObjModel *models, int localClientNum);
void CG_SpawnClientDestructible(centity_t *cent, DestructibleDef *def, int localClientNum);
DestructibleDef *CG_GetDestructibleDef(const centity_t *cent);
// The model the base piece shows now: the pristine one until the first damage.
XModel *CG_DestructibleCurrentModel(const Destructible *record);

// EV_DESTRUCTIBLE_BULLET_HIT and EV_DESTRUCTIBLE_EXPLOSION_HIT: the pieces follow the stages the
// server sent. With queue set the event waits for CG_ProcessDestructibleEvents.
void CG_DestructibleHitEvent(int localClientNum, int event, const entity_state_t *es, bool queue);
void CG_ProcessDestructibleEvents();
void CG_DumpDestructibleEvents();
int CG_DestructibleEventCount();
// After a jump in a film: the local client's queued destructible events are dropped.
void CG_ResetClientDestructibles(int localClientNum);

// Stage history: the stage bits at a client time, and the pieces set back to the stages of the
// last entry before a time.
void CG_DestructibleHistoryInsert(Destructible *record, const uint32_t *stageBits, int time, bool hasNitrousVehicle);
void CG_DestructibleHistoryApply(centity_t *cent, Destructible *record, int time);
// Every record in use back to the stages at the client time less the snapshot's time offset.
void CG_ApplyDestructibleHistory(int localClientNum);

// The damaged records of the game state, read until the entity number 1023.
void CG_ParseDestructibleGameState(msg_t *msg, int localClientNum);
int CG_DestructibleGameStateCount(int localClientNum);

// The demo block: the first 64 records in use with their pieces' healths, ended by 1023. Reading
// sets the healths of the records that still match and drops the rest.
void CG_WriteDestructibleDemoState(msg_t *msg, int localClientNum);
void CG_ReadDestructibleDemoState(msg_t *msg, int localClientNum);

// Script's disabled piece labels on the client, at most 10; the entity events fill and empty it.
void CG_DestructibleDisablePieceLabel(int localClientNum, unsigned int label);
void CG_DestructibleEnableAllPieces(int localClientNum);
bool CG_IsDestructibleLabelDisabled(int localClientNum, unsigned int label);

// Registers the client destructibles' piece memory with memory tracking at start-up.
void CG_Destructible_RegisterStaticBuffers();
