#pragma once
// Movers and their position history: the last 32 placements of every entity that keeps one, the
// carry of a point riding a mover between two moments, and the rewind of every listed mover to a
// past moment around antilag traces (AdjustMovers, then RestoreMovers, never nested).
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "universal/q_shared.h"

struct game_entity_t;
struct centity_t;

enum : int {
    POS_HISTORY_SAMPLES = 32,
    MAX_MOVERS = 64,
    MOVER_SIDE_CLIENT = 0,
    MOVER_SIDE_SERVER = 1,
};

struct PosHistorySample {
    vec3_t origin;
    vec3_t angles;
    int32_t time;
};

// Samples never go back in time from the oldest, slot (newest + 1) % 32, to the newest.
struct PosHistory {
    PosHistorySample samples[POS_HISTORY_SAMPLES];
    int32_t newest;
};

void PosHistory_Init(PosHistory *history, const vec3_t origin, const vec3_t angles, int time);
// Older than the newest: ignored; equal: overwrites the newest; later: a new sample.
void PosHistory_Add(PosHistory *history, const vec3_t origin, const vec3_t angles, int time);
// Clamped to the oldest and newest samples, interpolated between.
void PosHistory_GetAtTime(const PosHistory *history, int time, vec3_t outOrigin, vec3_t outAngles);
void PosHistory_RotateByLastStep(const PosHistory *history, vec3_t vector);
void PosHistory_TransformByLastStep(const PosHistory *history, vec3_t point);

// The server's histories, keyed by the game entity. Recording needs the history bit or a vehicle;
// none is returned otherwise (or when every record is taken).
PosHistory *BG_MoverHistoryRecord(const game_entity_t *ent, const vec3_t origin, const vec3_t angles, int time);
PosHistory *BG_FindServerPositionHistory(const game_entity_t *ent);
void BG_FreeEntityPositionHistory(const game_entity_t *ent);
void BG_ClearServerPositionHistories();
// Live records of a side, for memory statistics.
int BG_GetPositionHistoryCount(int side);

// A local client's histories, keyed by the client entity; the caller fills a created record.
PosHistory *BG_CreateClientPositionHistory(int localClientNum, const centity_t *cent);
PosHistory *BG_FindClientPositionHistory(int localClientNum, const centity_t *cent);
void BG_ClearClientPositionHistories(int localClientNum);

// The last step of the entity's server history applied; unchanged without one.
void BG_RotateVectorWithEntity(int entityNum, vec3_t vector);
void BG_RotateVector2WithEntity(int entityNum, float *xy);
void BG_TransformPointWithEntity(int entityNum, vec3_t point);
bool G_EntNumHasEFlag2Bit31(int entityNum, int entityCount);
// The entity that carries ent: its player's mover, a history-keeping parent, or its ground.
int BG_GetEntityGroundMover(const game_entity_t *ent);

// A remote-controlled entity carries no player standing on it.
bool BG_MoverCarriesPlayers(int side, int localClientNum, int moverNum);
// Moves a placement riding moverNum from where the mover was at fromTime to where it is at toTime.
// Side 1 is the server. inoutAngles may be null. Mover 1022 or 1023 moves nothing.
void BG_EvaluateMoverPosition(int side, int localClientNum, int moverNum, int fromTime, int toTime, vec3_t inoutOrigin,
                              vec3_t inoutAngles);
void AdjustMovers(int side, int localClientNum, int time, int relink);
void RestoreMovers(int side, int localClientNum, int relink);

// One point riding a mover, moved and later put back.
struct EntityMoverAdjustment {
    game_entity_t *ent;
    int moverNum;
    float *origin;
    float *angles;
    vec3_t savedOrigin;
    vec3_t savedAngles;

    void Adjust(game_entity_t *relinkEnt, int mover, int fromTime, int toTime, float *inoutOrigin, float *inoutAngles);
    void Restore();
};

enum : int {
    MOVER_ADJUST_ACTOR_COUNT = 32,
};

// Every actor moved to a past moment and later put back.
struct ActorMoverAdjustment {
    vec3_t savedOrigin[MOVER_ADJUST_ACTOR_COUNT];
    vec3_t savedAngles[MOVER_ADJUST_ACTOR_COUNT];
    bool m_active = false;

    void Adjust(int nowTime, int targetTime, int groundOverride);
    void Restore();
};
