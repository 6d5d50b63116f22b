/*
 * Remembers where moving entities were over a short run of samples, and uses that to carry riders
 * along with a mover and to rewind movers to an earlier time. Server and client entities have
 * separate trees of histories, whose records come from one shared pool. BG_MoverHistoryRecord
 * feeds the server side, and lookups by time interpolate between samples. BG_EvaluateMoverPosition
 * builds on those lookups: it expresses a rider relative to the mover at one time and puts it back
 * at another. AdjustMovers and the two adjustment classes change placements for a while, saving
 * the old ones, and need their matching restore call.
 */
#include "bgame/bg_movers.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_pmove.h"
#include "cgame/cg_main.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_entities.h"
#include "game/g_local.h"
#include "game/g_mover.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "zk/physics/include/phys_avl_tree.h"

// ---- the position history ----

void PosHistory_Init(PosHistory *history, const vec3_t origin, const vec3_t angles, int time)
{
    // Every slot gets the same placement and time, so a lookup before the ring has filled finds a
    // valid oldest sample, and the last step of a new history is no movement at all.
    for (PosHistorySample &sample : history->samples) {
        Vec3Copy(origin, sample.origin);
        Vec3Copy(angles, sample.angles);
        sample.time = time;
    }
    history->newest = 0;
}

// Keeps the ring's times in rising order from oldest to newest, which PosHistory_GetAtTime depends
// on. An older time is dropped, an equal time overwrites the newest sample in place, and a later
// time takes over the oldest slot. Samples at 100, 150 and again 150 therefore use two slots, the
// second holding the last placement given.
void PosHistory_Add(PosHistory *history, const vec3_t origin, const vec3_t angles, int time)
{
    PosHistorySample *newest = &history->samples[history->newest];
    if (time < newest->time)
        return;
    if (time > newest->time) {
        history->newest = (history->newest + 1) % POS_HISTORY_SAMPLES;
        newest = &history->samples[history->newest];
        newest->time = time;
    }
    Vec3Copy(origin, newest->origin);
    Vec3Copy(angles, newest->angles);
}

static int PosHistory_Previous(int slot)
{
    return slot == 0 ? POS_HISTORY_SAMPLES - 1 : slot - 1;
}

static void PosHistory_Output(const PosHistorySample *sample, vec3_t outOrigin, vec3_t outAngles)
{
    Vec3Copy(sample->origin, outOrigin);
    Vec3Copy(sample->angles, outAngles);
}

static void PosHistory_Lerp(const PosHistorySample *prev, const PosHistorySample *cur, int time, vec3_t outOrigin,
                            vec3_t outAngles)
{
    const int span = cur->time - prev->time;
    // A zero span gives fraction 0 instead of dividing by zero. With samples at 100 and 150, time
    // 120 gives 20 / 50 = 0.4, so the result lies four tenths of the way to the later sample.
    const float f = span > 0 ? static_cast<float>(time - prev->time) / static_cast<float>(span) : 0.0f;
    for (int i = 0; i < 3; ++i) {
        outOrigin[i] = prev->origin[i] + f * (cur->origin[i] - prev->origin[i]);
        // The turn goes through AngleDelta rather than a plain subtraction, and the sum is not
        // wrapped again afterwards.
        outAngles[i] = prev->angles[i] + f * AngleDelta(cur->angles[i], prev->angles[i]);
    }
}

// Times outside the recorded range are clamped to the oldest or newest sample, never extrapolated.
// Inside it, the search walks back from the newest pair. Since the times never fall and the
// requested one lies strictly between the two ends, some neighbouring pair brackets it and the
// outputs get written.
void PosHistory_GetAtTime(const PosHistory *history, int time, vec3_t outOrigin, vec3_t outAngles)
{
    // The slot after the newest is the next to be overwritten, which makes it the oldest.
    const PosHistorySample *oldest = &history->samples[(history->newest + 1) % POS_HISTORY_SAMPLES];
    const PosHistorySample *newest = &history->samples[history->newest];
    if (time <= oldest->time) {
        PosHistory_Output(oldest, outOrigin, outAngles);
        return;
    }
    if (time >= newest->time) {
        PosHistory_Output(newest, outOrigin, outAngles);
        return;
    }
    int cur = history->newest;
    for (int i = 0; i < POS_HISTORY_SAMPLES - 1; ++i) {
        const int prev = PosHistory_Previous(cur);
        const PosHistorySample *a = &history->samples[prev];
        const PosHistorySample *b = &history->samples[cur];
        if (a->time <= time && time <= b->time) {
            PosHistory_Lerp(a, b, time, outOrigin, outAngles);
            return;
        }
        cur = prev;
    }
}

// A = the newest sample's axis, B = the previous one's.
static void PosHistory_LastStepAxes(const PosHistory *history, vec3_t newestAxis[3], vec3_t previousAxis[3])
{
    AnglesToAxis(history->samples[history->newest].angles, newestAxis);
    AnglesToAxis(history->samples[PosHistory_Previous(history->newest)].angles, previousAxis);
}

// Turns a direction by the rotation between the last two samples: into the previous axes, then out
// through the newest ones. The origins play no part, so use PosHistory_TransformByLastStep for
// positions.
void PosHistory_RotateByLastStep(const PosHistory *history, vec3_t vector)
{
    vec3_t a[3], b[3], local;
    PosHistory_LastStepAxes(history, a, b);
    AxisTransformVec3(b, vector, local);
    AxisTransformVector(a, local, vector);
}

void PosHistory_TransformByLastStep(const PosHistory *history, vec3_t point)
{
    vec3_t a[3], b[3], rel, local, moved;
    PosHistory_LastStepAxes(history, a, b);
    // The offset is taken from the previous origin and later added to the newest one, so the point
    // follows the mover's shift as well as its turn.
    Vec3Sub(point, history->samples[PosHistory_Previous(history->newest)].origin, rel);
    AxisTransformVec3(b, rel, local);
    AxisTransformVector(a, local, moved);
    Vec3Add(history->samples[history->newest].origin, moved, point);
}

// ---- the maps ----

namespace {

enum : int {
    POS_HISTORY_POOL_SIZE = 1024,
    POS_HISTORY_LOCAL_CLIENTS = 1,
};

// The tree links and the key live inside the record, so a record can be in one tree at a time. The
// side is kept so that freeing lowers the right counter, and nextFree has meaning just while the
// record waits on the free list.
struct PosHistoryRecord {
    PosHistory history;
    phys_avl_node<PosHistoryRecord> node;
    phys_avl_key key;
    PosHistoryRecord *nextFree;
    int side;
};

struct PosHistoryAccessor {
    static phys_avl_key get_avl_key(const PosHistoryRecord *record) { return record->key; }
    static void set_avl_key(PosHistoryRecord *record, phys_avl_key key) { record->key = key; }
    static phys_avl_node<PosHistoryRecord> *get_avl_node(PosHistoryRecord *record) { return &record->node; }
};

using PosHistoryMap = phys_avl_tree<PosHistoryRecord, PosHistoryAccessor>;

} // namespace

static PosHistoryRecord s_historyPool[POS_HISTORY_POOL_SIZE];
static PosHistoryRecord *s_historyFree;
// Marks how far into the pool records have ever been handed out. It does not fall when records are
// freed; those come back through s_historyFree.
static int s_historyPoolUsed;
static int s_historyCount[2];
static PosHistoryMap s_serverHistories;
static PosHistoryMap s_clientHistories[POS_HISTORY_LOCAL_CLIENTS];

// The key comes from the owner's address, so a history belongs to the entity slot. If a slot were
// reused without BG_FreeEntityPositionHistory, the new entity would continue the old one's
// history.
static phys_avl_key PosHistory_Key(const void *owner)
{
    return {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner)), 0};
}

// Reuses freed records before touching fresh ones and returns null once all 1024 are in use, a
// limit the server and client sides share.
static PosHistoryRecord *PosHistory_AllocRecord(int side)
{
    PosHistoryRecord *record = s_historyFree;
    if (record)
        s_historyFree = record->nextFree;
    else if (s_historyPoolUsed < POS_HISTORY_POOL_SIZE)
        record = &s_historyPool[s_historyPoolUsed++];
    else
        return nullptr;
    // A reused record still holds its old samples, tree links and free-list pointer, so it is
    // wiped before it goes into a tree.
    memset(record, 0, sizeof(*record));
    record->side = side;
    ++s_historyCount[side];
    return record;
}

static void PosHistory_FreeRecord(PosHistoryRecord *record)
{
    --s_historyCount[record->side];
    record->nextFree = s_historyFree;
    s_historyFree = record;
}

// The owner must not have a record in this map yet. Null means that the pool is full or the tree
// refused the record, which then goes straight back to the pool so that the counts stay right.
static PosHistoryRecord *PosHistory_Insert(PosHistoryMap *map, const void *owner, int side)
{
    ASSERT((map->find(PosHistory_Key(owner)) == 0));
    PosHistoryRecord *record = PosHistory_AllocRecord(side);
    if (record && !map->insert(PosHistory_Key(owner), record)) {
        PosHistory_FreeRecord(record);
        return nullptr;
    }
    return record;
}

static void PosHistory_ClearMap(PosHistoryMap *map)
{
    // Taking the root out each time empties the tree without an iterator that the removals would
    // upset.
    while (map->m_root)
        PosHistory_FreeRecord(map->remove(map->m_root->key));
}

static PosHistoryMap *PosHistory_ClientMap(int localClientNum)
{
    // The cast to unsigned makes a negative number fail the same comparison as one that is too
    // large.
    ASSERT((static_cast<unsigned>(localClientNum) < POS_HISTORY_LOCAL_CLIENTS));
    return &s_clientHistories[localClientNum];
}

static bool BG_KeepsPositionHistory(const game_entity_t *ent)
{
    return (ent->s.lerp.eFlags2 & EF2_POSITION_HISTORY) || ent->vehicle;
}

PosHistory *BG_FindServerPositionHistory(const game_entity_t *ent)
{
    PosHistoryRecord *record = s_serverHistories.find(PosHistory_Key(ent));
    return record ? &record->history : nullptr;
}

// Creates the history on first use, seeded with the current placement, and adds a sample on later
// calls. Right after creation the add just rewrites the same sample, because the time is equal.
// Null means the entity keeps no history or no record could be had, so callers must expect it.
PosHistory *BG_MoverHistoryRecord(const game_entity_t *ent, const vec3_t origin, const vec3_t angles, int time)
{
    if (!BG_KeepsPositionHistory(ent))
        return nullptr;
    PosHistory *history = BG_FindServerPositionHistory(ent);
    if (!history) {
        PosHistoryRecord *record = PosHistory_Insert(&s_serverHistories, ent, MOVER_SIDE_SERVER);
        if (!record)
            return nullptr;
        history = &record->history;
        PosHistory_Init(history, origin, angles, time);
    }
    PosHistory_Add(history, origin, angles, time);
    return history;
}

void BG_FreeEntityPositionHistory(const game_entity_t *ent)
{
    // Looked up first because many entities have no history; for those the call does nothing.
    if (s_serverHistories.find(PosHistory_Key(ent)))
        PosHistory_FreeRecord(s_serverHistories.remove(PosHistory_Key(ent)));
}

void BG_ClearServerPositionHistories()
{
    PosHistory_ClearMap(&s_serverHistories);
}

int BG_GetPositionHistoryCount(int side)
{
    return s_historyCount[side != MOVER_SIDE_CLIENT];
}

// The new history is all zeros, not seeded as on the server side. Call PosHistory_Init on it
// before adding samples, or lookups would blend from the world origin at time 0. Null means no
// record could be had.
PosHistory *BG_CreateClientPositionHistory(int localClientNum, const centity_t *cent)
{
    PosHistoryRecord *record = PosHistory_Insert(PosHistory_ClientMap(localClientNum), cent, MOVER_SIDE_CLIENT);
    return record ? &record->history : nullptr;
}

PosHistory *BG_FindClientPositionHistory(int localClientNum, const centity_t *cent)
{
    PosHistoryRecord *record = PosHistory_ClientMap(localClientNum)->find(PosHistory_Key(cent));
    return record ? &record->history : nullptr;
}

void BG_ClearClientPositionHistories(int localClientNum)
{
    PosHistory_ClearMap(PosHistory_ClientMap(localClientNum));
}

// ---- entities ----

static const PosHistory *BG_EntityNumHistory(int entityNum)
{
    if (entityNum < 0 || entityNum >= MAX_GENTITY_COUNT)
        return nullptr;
    return BG_FindServerPositionHistory(&g_entities[entityNum]);
}

void BG_RotateVectorWithEntity(int entityNum, vec3_t vector)
{
    if (const PosHistory *history = BG_EntityNumHistory(entityNum))
        PosHistory_RotateByLastStep(history, vector);
}

void BG_RotateVector2WithEntity(int entityNum, float *xy)
{
    // The vector enters with no height and the turned height is dropped, so a step that tilts the
    // mover can shorten it: pitching a level mover by 60 degrees turns (1, 0) into (0.5, 0).
    vec3_t v = {xy[0], xy[1], 0.0f};
    BG_RotateVectorWithEntity(entityNum, v);
    xy[0] = v[0];
    xy[1] = v[1];
}

void BG_TransformPointWithEntity(int entityNum, vec3_t point)
{
    if (const PosHistory *history = BG_EntityNumHistory(entityNum))
        PosHistory_TransformByLastStep(history, point);
}

bool G_EntNumHasEFlag2Bit31(int entityNum, int entityCount)
{
    // The range tests come first so that the array is not indexed with a bad number. The flag
    // alone counts here: a vehicle that keeps a history without it gives false.
    return entityNum >= 0 && entityNum < entityCount && (g_entities[entityNum].s.lerp.eFlags2 & EF2_POSITION_HISTORY);
}

int BG_GetEntityGroundMover(const game_entity_t *ent)
{
    if (ent->client)
        return ent->client->ps.moverEntityNum;
    // The parent number is stored one higher, with 0 for no parent: 5 means entity 4. An attached
    // entity whose parent lacks the flag gets ENTITYNUM_NONE, not its own ground entity.
    if (ent->parent.number) {
        const int parentNum = ent->parent.number - 1;
        return G_EntNumHasEFlag2Bit31(parentNum, MAX_GENTITY_COUNT) ? parentNum : ENTITYNUM_NONE;
    }
    return ent->s.groundEntityNum;
}

// ---- carrying ----

static void BG_AssertNotNan(const float *v)
{
    ASSERT((!std::isnan((v)[0]) && !std::isnan((v)[1]) && !std::isnan((v)[2])));
}

// The mover's placement at both moments: its history when it keeps one, else where it is now.
static void BG_MoverPlacements(int side, int localClientNum, int moverNum, int fromTime, int toTime, vec3_t origin1,
                               vec3_t angles1, vec3_t origin2, vec3_t angles2)
{
    const PosHistory *history = nullptr;
    if (side == MOVER_SIDE_SERVER) {
        const game_entity_t *mover = &g_entities[moverNum];
        Vec3Copy(mover->s.lerp.pos.trBase, origin1);
        Vec3Copy(mover->s.lerp.apos.trBase, angles1);
        history = BG_FindServerPositionHistory(mover);
    } else {
        const centity_t *cent = CG_GetEntity(localClientNum, moverNum);
        CG_GetEntityPose(cent, origin1, angles1);
        history = BG_FindClientPositionHistory(localClientNum, cent);
    }
    // Both moments start out equal, so a mover without a history yields no movement between them
    // and riders stay where they are. The caller must have checked the mover number.
    Vec3Copy(origin1, origin2);
    Vec3Copy(angles1, angles2);
    if (history) {
        PosHistory_GetAtTime(history, fromTime, origin1, angles1);
        PosHistory_GetAtTime(history, toTime, origin2, angles2);
    }
}

static void BG_PlacementMatrix(const vec3_t origin, const vec3_t angles, mat4x3_t out)
{
    AnglesToAxis(angles, out);
    Vec3Copy(origin, out[3]);
}

bool BG_MoverCarriesPlayers(int side, int localClientNum, int moverNum)
{
    // Numbers that name no real mover return here, before they could be used as an index.
    // Otherwise the answer is no just for a mover flagged EF2_REMOTE_CONTROL.
    if (moverNum < 0 || moverNum >= MAX_GENTITY_COUNT || moverNum == ENTITYNUM_WORLD || moverNum == ENTITYNUM_NONE)
        return true;
    const int eFlags2 = side == MOVER_SIDE_SERVER ? g_entities[moverNum].s.lerp.eFlags2
                                                  : CG_GetEntity(localClientNum, moverNum)->nextState.lerp.eFlags2;
    return !(static_cast<uint32_t>(eFlags2) & EF2_REMOTE_CONTROL);
}

// Carries a placement from the mover's pose at fromTime to its pose at toTime. Say the mover goes
// from (100, 0, 0) at yaw 0 to (110, 0, 0) at yaw 90. A rider at (120, 0, 0) is 20 ahead of it,
// that offset turns to (0, 20, 0), and the rider ends at (110, 20, 0). Null angles move the point
// alone. The world, no mover and numbers out of range leave the input unchanged.
void BG_EvaluateMoverPosition(int side, int localClientNum, int moverNum, int fromTime, int toTime, vec3_t inoutOrigin,
                              vec3_t inoutAngles)
{
    if (moverNum == ENTITYNUM_NONE || moverNum == ENTITYNUM_WORLD)
        return;
    if (moverNum < 0 || moverNum >= MAX_GENTITY_COUNT)
        return;
    vec3_t origin1, angles1, origin2, angles2;
    BG_MoverPlacements(side, localClientNum, moverNum, fromTime, toTime, origin1, angles1, origin2, angles2);
    BG_AssertNotNan(inoutOrigin);
    if (inoutAngles) {
        BG_AssertNotNan(inoutAngles);
        mat4x3_t from, to, rider, fromInverse, local, moved;
        BG_PlacementMatrix(origin1, angles1, from);
        BG_PlacementMatrix(origin2, angles2, to);
        BG_PlacementMatrix(inoutOrigin, inoutAngles, rider);
        Mat4x3InvertOrthonormal(from, fromInverse);
        // The left matrix is applied first: the rider goes into the mover's old space, then out
        // through its new pose. The cheap orthonormal inverse will do because the matrix holds a
        // rotation and an offset without scale.
        Mat4x3Multiply(rider, fromInverse, local);
        Mat4x3Multiply(local, to, moved);
        Vec3Copy(moved[3], inoutOrigin);
        AxisToAngles(moved, inoutAngles);
        BG_AssertNotNan(inoutAngles);
    } else {
        vec3_t fromAxis[3], toAxis[3], d, local;
        AnglesToAxis(angles1, fromAxis);
        AnglesToAxis(angles2, toAxis);
        Vec3Sub(inoutOrigin, origin1, d);
        AxisTransformVec3(fromAxis, d, local);
        AxisTransformVector(toAxis, local, d);
        Vec3Add(origin2, d, inoutOrigin);
    }
    BG_AssertNotNan(inoutOrigin);
}

// ---- rewinding the movers ----

static vec3_t s_savedMoverOrigins[MAX_MOVERS];
// Filled by list index and shared by the server and client paths, so an adjustment must be
// restored before the next one begins, whichever side it is for. A second adjustment would save
// the rewound poses over the real ones.
static vec3_t s_savedMoverAngles[MAX_MOVERS];

// The listed movers, never more than the 64 the saved arrays hold.
static int BG_MoverCount(int side, int localClientNum, const int **outList)
{
    int count = side == MOVER_SIDE_SERVER ? G_GetMovers(outList) : CG_GetMovers(localClientNum, outList);
    if (count < 0)
        count = 0;
    return count < MAX_MOVERS ? count : MAX_MOVERS;
}

static void BG_BeginMoverProfile(const char *format, int count)
{
    char label[64];
    I_snprintf(label, sizeof(label), format, count);
    PIXBeginNamedEvent(0xFFFFFFFF, label);
}

static game_entity_t *BG_ListedMover(const int *list, int index)
{
    // A slot freed since the list was made gives null and is skipped, so the restore does not
    // write to it.
    const int entityNum = list[index];
    if (entityNum < 0 || entityNum >= MAX_GENTITY_COUNT || !g_entities[entityNum].r.inuse)
        return nullptr;
    return &g_entities[entityNum];
}

static void BG_AdjustServerMovers(int time, int relink)
{
    const int *list = nullptr;
    const int count = BG_MoverCount(MOVER_SIDE_SERVER, 0, &list);
    BG_BeginMoverProfile("AdjustMovers %i", count);
    for (int i = 0; i < count; ++i) {
        game_entity_t *mover = BG_ListedMover(list, i);
        if (!mover)
            continue;
        // Saved under the list index, not the entity number, so the mover list must stay the same
        // until the restore.
        Vec3Copy(mover->r.currentOrigin, s_savedMoverOrigins[i]);
        Vec3Copy(mover->r.currentAngles, s_savedMoverAngles[i]);
        vec3_t origin, angles;
        // Without a history the mover is still moved, to its trajectory base, whatever the
        // requested time.
        Vec3Copy(mover->s.lerp.pos.trBase, origin);
        Vec3Copy(mover->s.lerp.apos.trBase, angles);
        if (const PosHistory *history = BG_FindServerPositionHistory(mover))
            PosHistory_GetAtTime(history, time, origin, angles);
        Vec3Copy(origin, mover->r.currentOrigin);
        Vec3Copy(angles, mover->r.currentAngles);
        if (relink)
            SV_LinkEntity(mover);
    }
    PIXEndNamedEvent();
}

// Pass the same relink here as to the adjustment. Relinking on the way back but not here would
// leave the movers linked at their rewound places.
static void BG_RestoreServerMovers(int relink)
{
    const int *list = nullptr;
    const int count = BG_MoverCount(MOVER_SIDE_SERVER, 0, &list);
    BG_BeginMoverProfile("RestoreMovers %i", count);
    for (int i = 0; i < count; ++i) {
        game_entity_t *mover = BG_ListedMover(list, i);
        if (!mover)
            continue;
        Vec3Copy(s_savedMoverOrigins[i], mover->r.currentOrigin);
        Vec3Copy(s_savedMoverAngles[i], mover->r.currentAngles);
        if (relink)
            SV_LinkEntity(mover);
    }
    PIXEndNamedEvent();
}

// The client game's movers: their poses rewound through the client histories.
static void BG_AdjustClientMovers(int localClientNum, int time, int relink, bool restore)
{
    const int *list = nullptr;
    const int count = BG_MoverCount(MOVER_SIDE_CLIENT, localClientNum, &list);
    BG_BeginMoverProfile(restore ? "RestoreMovers %i" : "AdjustMovers %i", count);
    for (int i = 0; i < count; ++i) {
        centity_t *cent = CG_GetEntity(localClientNum, list[i]);
        if (restore) {
            CG_SetEntityPose(cent, s_savedMoverOrigins[i], s_savedMoverAngles[i]);
        } else {
            // Saved even when there is no history to rewind through, because the restore pass
            // writes back the pose of every listed entity.
            CG_GetEntityPose(cent, s_savedMoverOrigins[i], s_savedMoverAngles[i]);
            if (const PosHistory *history = BG_FindClientPositionHistory(localClientNum, cent)) {
                vec3_t origin, angles;
                PosHistory_GetAtTime(history, time, origin, angles);
                CG_SetEntityPose(cent, origin, angles);
            }
        }
        if (relink)
            CG_LinkEntity(localClientNum, list[i]);
    }
    PIXEndNamedEvent();
}

void AdjustMovers(int side, int localClientNum, int time, int relink)
{
    if (side == MOVER_SIDE_SERVER)
        BG_AdjustServerMovers(time, relink);
    else
        BG_AdjustClientMovers(localClientNum, time, relink, false);
}

void RestoreMovers(int side, int localClientNum, int relink)
{
    if (side == MOVER_SIDE_SERVER)
        BG_RestoreServerMovers(relink);
    else
        BG_AdjustClientMovers(localClientNum, 0, relink, true);
}

// ---- scoped adjustments ----

void EntityMoverAdjustment::Adjust(game_entity_t *relinkEnt, int mover, int fromTime, int toTime, float *inoutOrigin,
                                   float *inoutAngles)
{
    // The arguments are stored before the early return because Restore tests the same mover
    // number. The origin and angles are kept as pointers, so what they point to must live until
    // Restore.
    ent = relinkEnt;
    moverNum = mover;
    origin = inoutOrigin;
    angles = inoutAngles;
    if (moverNum == ENTITYNUM_WORLD || moverNum == ENTITYNUM_NONE)
        return;
    if (origin)
        Vec3Copy(origin, savedOrigin);
    if (angles)
        Vec3Copy(angles, savedAngles);
    // Angles given without an origin are saved but not turned, since the evaluation needs a
    // position to work on.
    if (origin)
        BG_EvaluateMoverPosition(MOVER_SIDE_SERVER, 0, moverNum, fromTime, toTime, origin, angles);
    if (ent)
        SV_LinkEntity(ent);
}

// Nothing is cleared here, so call it once per Adjust: another call would write the saved
// placement over later changes.
void EntityMoverAdjustment::Restore()
{
    if (moverNum == ENTITYNUM_WORLD || moverNum == ENTITYNUM_NONE)
        return;
    if (origin)
        Vec3Copy(savedOrigin, origin);
    if (angles)
        Vec3Copy(savedAngles, angles);
    if (ent)
        SV_LinkEntity(ent);
}

static game_entity_t *BG_ActorSlot(int slot)
{
    game_entity_t *ent = &g_entities[ACTOR_ENTITY_FIRST + slot];
    return ent->r.inuse && ent->actor ? ent : nullptr;
}

void ActorMoverAdjustment::Adjust(int nowTime, int targetTime, int groundOverride)
{
    // A second Adjust before Restore would save the moved placements as if they were the real
    // ones.
    ASSERT((!m_active));
    for (int slot = 0; slot < MOVER_ADJUST_ACTOR_COUNT; ++slot) {
        game_entity_t *ent = BG_ActorSlot(slot);
        if (!ent)
            continue;
        Vec3Copy(ent->r.currentOrigin, savedOrigin[slot]);
        Vec3Copy(ent->r.currentAngles, savedAngles[slot]);
        // An actor with the history flag is placed from its own samples and is not carried by a
        // mover as well, which would count the motion twice. If it has no record it stays put.
        if (ent->s.lerp.eFlags2 & EF2_POSITION_HISTORY) {
            if (const PosHistory *history = BG_FindServerPositionHistory(ent)) {
                PosHistory_GetAtTime(history, targetTime, ent->r.currentOrigin, ent->r.currentAngles);
                SV_LinkEntity(ent);
            }
            continue;
        }
        // A groundOverride replaces the ground entity of each actor that reaches this line, even
        // one standing on something else.
        const int carrier = groundOverride != ENTITYNUM_NONE ? groundOverride : ent->s.groundEntityNum;
        if (carrier == ENTITYNUM_NONE || carrier == ENTITYNUM_WORLD)
            continue;
        // Null angles: the actor is carried around with the mover but keeps its facing.
        BG_EvaluateMoverPosition(MOVER_SIDE_SERVER, 0, carrier, nowTime, targetTime, ent->r.currentOrigin, nullptr);
        SV_LinkEntity(ent);
    }
    m_active = true;
}

void ActorMoverAdjustment::Restore()
{
    // Makes a repeated call, or one without an Adjust, do nothing.
    if (!m_active)
        return;
    for (int slot = 0; slot < MOVER_ADJUST_ACTOR_COUNT; ++slot) {
        game_entity_t *ent = BG_ActorSlot(slot);
        if (!ent)
            continue;
        // Actors that Adjust left in place were saved too, so their slots can be written back
        // without tracking which ones moved.
        Vec3Copy(savedOrigin[slot], ent->r.currentOrigin);
        Vec3Copy(savedAngles[slot], ent->r.currentAngles);
        SV_LinkEntity(ent);
    }
    m_active = false;
}
