/*
 * Keeps a fixed pool of records for breakable entities, with piece healths in a small hunk, and a
 * queue of events that lower them. CG_DestructibleUpdateEntity ties a record to an entity and sets
 * up its pieces, from parsed game-state healths where there are some. Hits and damage run at once
 * or wait for CG_ProcessDestructibleEvents; hits also feed the stage history that
 * CG_ApplyDestructibleHistory reads back. The demo block and the disabled labels work on the same
 * records. CG_InitDestructibles has to run first, since it is what marks the records free.
 */
#include "cgame/cg_destructible.h"

#include <cstring>

#include "EffectsCore/fx_lifecycle.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "cgame/cg_destructible_break.h"
#include "cgame/cg_destructible_damage.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_killcam.h"
#include "client/cl_gamestate.h"
#include "game/g_destructible_def.h"
#include "game/g_spawn.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/msg.h"
#include "sound/snd_banks.h"
#include "universal/assertive.h"
#include "universal/hunk_user.h"
#include "universal/com_filters.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"
#include "zk/physics/include/physics_system.h"

namespace {

enum : int {
    PIECE_BUFFER_SIZE = 73728,
    STAGE_BITS = 3,
    // Three words of stage bits carry three bits for each of at most 32 pieces.
    STAGE_BIT_PIECES = 32,
    DEMO_RECORDS = 64,
};

// Healths the server sent for one entity, held until that entity first builds its pieces. Only the
// first pieceCount entries of health are meaningful.
struct GameStateRecord {
    uint8_t pieceCount;
    uint16_t entNum;
    int16_t health[CG_DESTRUCTIBLE_GAMESTATE_PIECES];
};

// records and entities run in parallel: entities[i] is the client entity shown with records[i]. A
// record is free when its entNum is ENTITYNUM_NONE, and the two counted lists are valid only up to
// their counts.
struct LocalDestructibles {
    Destructible records[CG_DESTRUCTIBLE_POOL_SIZE];
    centity_t *entities[CG_DESTRUCTIBLE_POOL_SIZE];
    int inUse;
    GameStateRecord gameState[DESTRUCTIBLE_GAMESTATE_MAX];
    int gameStateCount;
    unsigned int disabledLabels[DESTRUCTIBLE_MAX_DISABLED_LABELS];
    int disabledLabelCount;
};

// One flat entry for three kinds of event. A hit fills localClientNum, event and es; damage and
// radius damage fill cent and the fields below it as needed. Fields a kind does not set stay zero,
// because entries start from an empty initialiser.
struct DestructibleEvent {
    int kind;
    centity_t *cent;
    int localClientNum;
    int event;
    const entity_state_t *es;
    // Damage and radius damage; the attacker is kept for the dump only.
    centity_t *attacker;
    vec3_t dir;
    vec3_t point;
    float maxDamage;
    float minDamage;
    float radius;
    int damage;
    int mod;
    int modelIndex;
    unsigned int hitBone;
};

LocalDestructibles s_local[1];
DestructibleEvent s_events[CG_DESTRUCTIBLE_EVENTS];
int s_eventCount;
alignas(16) uint8_t g_cgPieceArrayBuffer[PIECE_BUFFER_SIZE];
HunkUser *s_cgPieceHunk;

// There is one slot, so a local client number other than 0 trips the assert, and the number never
// selects different storage.
LocalDestructibles &Local(int localClientNum)
{
    ASSERT(localClientNum == 0);
    return s_local[0];
}

// Created on first use inside the static buffer and then kept: CG_InitDestructibles resets it
// instead of making a new one.
HunkUser *CG_DestructiblePieceHunk()
{
    if (!s_cgPieceHunk)
        s_cgPieceHunk = Hunk_UserCreateInBuffer(g_cgPieceArrayBuffer, PIECE_BUFFER_SIZE, 2, 0, nullptr,
                                                "DesctructiblePieces", 0);
    return s_cgPieceHunk;
}

int RecordIndex(const LocalDestructibles &local, const Destructible *record)
{
    return static_cast<int>(record - local.records);
}

// The stage the bits give a piece; pieces past the bits' reach read as undamaged.
int StageFromBits(const uint32_t *stageBits, int piece)
{
    // Piece 31 uses bits 93 to 95, the last of three words. A higher piece would index past the
    // array, so it must return before the loop.
    if (piece >= STAGE_BIT_PIECES)
        return 0;
    int stage = 0;
    for (int b = 0; b < STAGE_BITS; ++b) {
        // A piece's bits may straddle two words. Piece 10 owns bits 30, 31 and 32: the top two of
        // word 0 and the lowest of word 1. With bits 30 and 32 set, its stage is 1 + 4 = 5.
        const int bit = piece * STAGE_BITS + b;
        if (stageBits[bit / 32] & (1u << (bit % 32)))
            stage |= 1 << b;
    }
    return stage;
}

GameStateRecord *FindGameState(LocalDestructibles &local, int entNum)
{
    for (int i = 0; i < local.gameStateCount; ++i) {
        if (local.gameState[i].entNum == entNum)
            return &local.gameState[i];
    }
    return nullptr;
}

// Fills the gap with the last record, so order is not kept. With three records, removing the first
// moves the third into its place and leaves two. The pointer passed in then names another entity's
// data, or a slot past the count, and must not be used again.
void RemoveGameState(LocalDestructibles &local, GameStateRecord *record)
{
    *record = local.gameState[--local.gameStateCount];
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Records

void CG_InitDestructibles(int localClientNum)
{
    CG_RegisterDestructibleDvars();
    LocalDestructibles &local = Local(localClientNum);
    memset(local.records, 0, sizeof(local.records));
    memset(local.entities, 0, sizeof(local.entities));
    // Zeroed memory would read as a record of entity 0, so each one is marked free by hand. A
    // history time of 0 means an empty slot; time 1 with zero bits gives the first slot an
    // undamaged entry that lies before later client times.
    for (Destructible &record : local.records) {
        record.entNum = ENTITYNUM_NONE;
        record.history[0].time = 1;
    }
    local.inUse = 0;
    local.gameStateCount = 0;
    local.disabledLabelCount = 0;
    s_eventCount = 0;
    CG_ResetDestructiblePoses();
    // Piece arrays of the records just dropped go with the hunk.
    if (s_cgPieceHunk)
        Hunk_UserReset(s_cgPieceHunk);
}

Destructible *CG_FindDestructible(int localClientNum, int entNum)
{
    // ENTITYNUM_NONE marks free records, so a search for it must find nothing instead of handing
    // out the first free one.
    for (Destructible &record : Local(localClientNum).records) {
        if (record.entNum == entNum && entNum != ENTITYNUM_NONE)
            return &record;
    }
    return nullptr;
}

// Does not store entNum or the definition. The caller has to set both straight away, or a new
// record still looks free to the next search although inUse has already counted it.
Destructible *CG_AllocDestructible(int localClientNum, int entNum)
{
    LocalDestructibles &local = Local(localClientNum);
    Destructible *record = CG_FindDestructible(localClientNum, entNum);
    if (!record) {
        for (Destructible &candidate : local.records) {
            if (candidate.entNum == ENTITYNUM_NONE) {
                record = &candidate;
                break;
            }
        }
        if (!record) {
            Com_Error(ERR_DROP, "Ran out of cg destructibles");
            return nullptr;
        }
        ++local.inUse;
    }
    record->burnStartTime = 0;
    record->destructiblePoseID = 0;
    return record;
}

void CG_FreeDestructible(int localClientNum, Destructible *record)
{
    LocalDestructibles &local = Local(localClientNum);
    // A record already freed is left alone, so freeing twice does not lower inUse twice or return
    // the pieces twice.
    if (record->entNum == ENTITYNUM_NONE || !record->ddef)
        return;
    // The pieces' dolls go before the piece states that name them.
    Destructible_FreePieceDolls(record);
    if (record->pieceArray)
        Hunk_UserFreeByScheme(CG_DestructiblePieceHunk(), record->pieceArray);
    record->pieceArray = nullptr;
    --local.inUse;
    record->entNum = ENTITYNUM_NONE;
    record->ddef = nullptr;
    record->burnStartTime = 0;
    // Clearing the flags also drops DESTRUCTIBLE_FLAG_PIECES_INITIALISED, which makes the next
    // user of this record allocate a fresh piece array instead of relying on the one just
    // released.
    record->flags = 0;
    Destructible_ClearHistory(*record);
    if (record->destructiblePoseID)
        CG_FreeDestructiblePose(localClientNum, record->destructiblePoseID);
    record->destructiblePoseID = 0;
    local.entities[RecordIndex(local, record)] = nullptr;
}

int CG_GetDestructibleIndex(int localClientNum, const Destructible *record)
{
    const LocalDestructibles &local = Local(localClientNum);
    // Compares addresses as integers because ordering pointers into unrelated objects is not
    // defined in C++. Null falls below the pool and gives 0, while records[5] gives 6. This lets
    // CG_DestructibleEntity take null or a foreign record and answer null.
    const uintptr_t at = reinterpret_cast<uintptr_t>(record);
    const uintptr_t first = reinterpret_cast<uintptr_t>(local.records);
    if (at < first || at >= first + sizeof(local.records))
        return 0;
    return RecordIndex(local, record) + 1;
}

Destructible *CG_DestructibleFromIndex(int localClientNum, int destructibleID)
{
    // Takes the numbers CG_GetDestructibleIndex gives: 1 to 144 map to records 0 to 143, and 0
    // means no record.
    if (destructibleID < 1 || destructibleID > CG_DESTRUCTIBLE_POOL_SIZE)
        return nullptr;
    return &Local(localClientNum).records[destructibleID - 1];
}

centity_t *CG_DestructibleEntity(int localClientNum, const Destructible *record)
{
    const int id = CG_GetDestructibleIndex(localClientNum, record);
    return id ? Local(localClientNum).entities[id - 1] : nullptr;
}

int CG_DestructibleCount(int localClientNum)
{
    return Local(localClientNum).inUse;
}

DestructibleDef *CG_GetDestructibleDef(const centity_t *cent)
{
    return cent->destructible ? cent->destructible->ddef : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Model updates

static bool CG_DestructibleEntityQualifies(const centity_t *cent)
{
    // The flag alone is not enough: the entity must also be a script mover, a vehicle or a vehicle
    // corpse. CG_SpawnClientDestructible sets both flag and type so that its entity passes here.
    const int type = cent->nextState.eType;
    return (cent->nextState.lerp.eFlags & EF_DESTRUCTIBLE) &&
           (type == ET_SCRIPTMOVER || type == ET_VEHICLE || type == ET_VEHICLE_CORPSE);
}

// A definition already on the record wins over the config string. That is how a destructible
// spawned on the client keeps the definition it was given, whatever its un1 holds.
static DestructibleDef *CG_DestructibleResolveDef(const centity_t *cent)
{
    if (cent->destructible && cent->destructible->ddef)
        return cent->destructible->ddef;
    char name[1024];
    CL_GetConfigString(CS_DESTRUCTIBLES + cent->nextState.un1, name, sizeof(name));
    // An empty config string gives no definition, and CG_DestructibleUpdateEntity then leaves the
    // entity without a record.
    return name[0] ? DestructibleDef_Register(name) : nullptr;
}

// Full health, or what the game state said of this entity, clipped to the definition's pieces.
static void CG_DestructibleInitPieces(Destructible *record, const GameStateRecord *gameState)
{
    const int size = record->pieceCount * static_cast<int>(sizeof(DestructiblePieceState));
    record->pieceArray = static_cast<DestructiblePieceState *>(
        Hunk_UserAllocByScheme(CG_DestructiblePieceHunk(), size, 4, "pieces"));
    ASSERT(record->pieceArray);
    // Zeroing clears the break effect handles too; 0 is the value CG_DestructibleHistoryApply
    // takes to mean that no effect is running.
    memset(record->pieceArray, 0, size);
    for (int piece = 0; piece < record->pieceCount; ++piece) {
        int16_t health = static_cast<int16_t>(record->ddef->pieces[piece].health);
        // With eight pieces in the definition and five in the game state, pieces 0 to 4 take the
        // server's healths and 5 to 7 start at the definition's. Extra healths from the server are
        // ignored.
        if (gameState && piece < gameState->pieceCount)
            health = gameState->health[piece];
        record->pieceArray[piece].health = health;
    }
    if (record->ddef->pristineModel)
        record->flags |= DESTRUCTIBLE_FLAG_PRISTINE;
}

static bool CG_DestructibleLabelDisabled(const LocalDestructibles &local, unsigned int label)
{
    for (int i = 0; i < local.disabledLabelCount; ++i) {
        if (local.disabledLabels[i] == label)
            return true;
    }
    return false;
}

XModel *CG_DestructibleCurrentModel(const Destructible *record)
{
    const DestructibleDef *def = record->ddef;
    if (!def)
        return nullptr;
    // The flag is set only when the definition has a pristine model, so a definition without one
    // shows its ordinary model from the start.
    return (record->flags & DESTRUCTIBLE_FLAG_PRISTINE) ? def->pristineModel : def->model;
}

// Only piece 0 writes to models, and there only to entry 0. Other pieces are just checked for a
// loop sound they cannot play. A disabled label skips its piece entirely, so a disabled base keeps
// the model the caller put in and its loop sound is not set here.
static void CG_DestructibleUpdatePieces(const LocalDestructibles &local, centity_t *cent, Destructible *record,
                                        DObjModel *models)
{
    const DestructibleDef *def = record->ddef;
    for (int piece = 0; piece < record->pieceCount; ++piece) {
        const unsigned int label = def->pieces[piece].pieceLabel;
        if (label && CG_DestructibleLabelDisabled(local, label))
            continue;
        const DestructibleStage *stage = Destructible_CurrentStage(def, piece, record->pieceArray[piece].health);
        if (piece != 0) {
            Destructible_WarnLoopSoundOffBase(def, piece, stage);
            continue;
        }
        models[0].model = CG_DestructibleCurrentModel(record);
        CG_DestructibleSetLoopSound(cent, stage, 1000);
    }
}

// Runs when an entity's model is built, and may run many times for one entity. The record is made
// once and the pieces are set up once, guarded by the flag; the entity pointer, entity number and
// base model are brought up to date on each run.
void CG_DestructibleUpdateEntity(centity_t *cent, DObjModel *models, int localClientNum)
{
    if (!CG_DestructibleEntityQualifies(cent))
        return;
    DestructibleDef *def = CG_DestructibleResolveDef(cent);
    if (!def)
        return;
    LocalDestructibles &local = Local(localClientNum);
    Destructible *record = cent->destructible;
    const bool created = !record;
    if (created) {
        record = CG_AllocDestructible(localClientNum, cent->nextState.number);
        record->ddef = def;
        cent->destructible = record;
    }
    // The hit, history and demo code reach the entity through this table, so it must be filled
    // before any of them can act on the record.
    local.entities[RecordIndex(local, record)] = cent;
    record->entNum = cent->nextState.number;
    record->pieceCount = def->numPieces;
    GameStateRecord *gameState = nullptr;
    if (!(record->flags & DESTRUCTIBLE_FLAG_PIECES_INITIALISED)) {
        gameState = FindGameState(local, record->entNum);
        CG_DestructibleInitPieces(record, gameState);
    }
    // Applied after the pieces are set up, so this flag overrides both the definition's healths
    // and those from the game state. The pristine flag must go before the model is chosen below.
    if (cent->nextState.lerp.eFlags2 & EF2_BASE_PIECE_DESTROYED) {
        for (int piece = 0; piece < record->pieceCount; ++piece)
            record->pieceArray[piece].health = -1;
        record->flags &= ~DESTRUCTIBLE_FLAG_PRISTINE;
    }
    CG_DestructibleUpdatePieces(local, cent, record, models);
    // The stored healths are used once. Left in the list, they could be applied to a later entity
    // that gets the same number.
    if (gameState)
        RemoveGameState(local, gameState);
    record->flags |= DESTRUCTIBLE_FLAG_PIECES_INITIALISED;
    CG_DestructibleRefreshHiddenBones(cent);
    // A new record's first history entry holds its stages as first seen, after game-state damage
    // is counted. A record attached by CG_SpawnClientDestructible is not new here and skips this
    // step.
    if (created) {
        Destructible_GetStageBits(record, record->history[0].stageBits);
        record->history[0].time = CG_GetClientTime(localClientNum);
    }
}

// The record and its definition must be attached before the model build, because the build finds
// the definition through cent->destructible. The pose is copied into the trajectory bases since
// code here, such as CG_DestructibleHitDirection, reads the position from there.
void CG_SpawnClientDestructible(centity_t *cent, DestructibleDef *def, int localClientNum)
{
    Destructible *record = CG_AllocDestructible(localClientNum, cent->nextState.number);
    record->ddef = def;
    record->entNum = cent->nextState.number;
    cent->destructible = record;
    cent->nextState.eType = ET_SCRIPTMOVER;
    cent->nextState.lerp.eFlags |= EF_DESTRUCTIBLE;
    Vec3Copy(cent->pose.origin, cent->nextState.lerp.pos.trBase);
    Vec3Copy(cent->pose.angles, cent->nextState.lerp.apos.trBase);
    // The model build sets up the pieces; the entity is linked anew where it stands.
    CG_UpdateEntityDObj(localClientNum, cent->nextState.number, ET_SCRIPTMOVER, def->model, nullptr);
    CG_UnlinkEntity(localClientNum, cent->nextState.number);
}

// ---------------------------------------------------------------------------------------------
// Stage history

void CG_DestructibleHistoryInsert(Destructible *record, const uint32_t *stageBits, int time, bool hasNitrousVehicle)
{
    record->historyDirty = 1;
    int slot = -1;
    // Takes the first empty slot or the one with this same time. Several hits in one client frame
    // therefore share an entry, and the last set of bits stands for that time.
    for (int i = 0; i < DESTRUCTIBLE_HISTORY; ++i) {
        if (record->history[i].time == 0 || record->history[i].time == time) {
            slot = i;
            break;
        }
    }
    // In the first slot, only an entity with a nitrous vehicle stores the bits passed in. For
    // others it goes back to the state CG_InitDestructibles gives it: zero bits at time 1.
    if (slot == 0 && !hasNitrousVehicle) {
        memset(record->history[0].stageBits, 0, sizeof(record->history[0].stageBits));
        record->history[0].time = 1;
        return;
    }
    if (slot < 0) {
        // A full history keeps entry 0 and drops entry 1, the oldest after it. Entry 2 moves to 1
        // and so on, which frees the last slot for the new time and keeps the times in rising
        // order.
        memmove(&record->history[1], &record->history[2], sizeof(DestructibleHistory) * (DESTRUCTIBLE_HISTORY - 2));
        slot = DESTRUCTIBLE_HISTORY - 1;
    }
    memcpy(record->history[slot].stageBits, stageBits, sizeof(record->history[slot].stageBits));
    record->history[slot].time = time;
}

void CG_DestructibleHistoryApply(centity_t *cent, Destructible *record, int time)
{
    const DestructibleHistory *entry = nullptr;
    // The scan does not stop at a match, so the last fitting entry wins, which is the latest one
    // while times rise by slot. With entries at 1, 500 and 800, time 700 picks 500, and time 500
    // picks 1 because an equal time does not count.
    for (const DestructibleHistory &candidate : record->history) {
        if (candidate.time && candidate.time < time)
            entry = &candidate;
    }
    if (!entry || !record->pieceArray)
        return;
    const bool destroyed = cent->nextState.lerp.eFlags2 & EF2_HISTORY_DESTROYED;
    for (int piece = 0; piece < record->pieceCount; ++piece) {
        DestructiblePieceState &state = record->pieceArray[piece];
        const int stage = StageFromBits(entry->stageBits, piece);
        // Sets the health outright, so a piece can gain health here, unlike in a hit. Stages 6 and
        // 7 leave it as it was.
        if (stage <= DESTRUCTIBLE_DESTROYED_STAGE)
            state.health = static_cast<int16_t>(Destructible_HealthForStageBits(stage, record->ddef, piece));
        if (!destroyed)
            continue;
        // A destroyed entity burns out no break effect.
        if (state.breakEffectHandle && !FX_IsEffectGone(0, state.breakEffectHandle))
            FX_ThroughWithEffectHandle(0, state.breakEffectHandle, false);
        state.breakEffectHandle = 0;
        state.health = -1;
    }
    CG_DestructibleRefreshHiddenBones(cent);
}

void CG_ApplyDestructibleHistory(int localClientNum)
{
    // A negative offset leaves the pieces as they are. Otherwise the offset is taken off the
    // client clock: time 10000 with offset 200 restores the stages last recorded before 9800.
    const int offset = CG_GetSnapshotTimeOffset(localClientNum);
    if (offset < 0)
        return;
    LocalDestructibles &local = Local(localClientNum);
    const int time = CG_GetClientTime(localClientNum) - offset;
    for (int index = 0; index < CG_DESTRUCTIBLE_POOL_SIZE; ++index) {
        Destructible &record = local.records[index];
        // Records whose entity has not yet been through CG_DestructibleUpdateEntity have a null
        // entry in the table and are passed over.
        if (record.entNum != ENTITYNUM_NONE && record.ddef && local.entities[index])
            CG_DestructibleHistoryApply(local.entities[index], &record, time);
    }
}

// ---------------------------------------------------------------------------------------------
// Hit events

// Towards the piece from the blast: its current bone on the entity's model, else the entity.
static void CG_DestructibleHitDirection(const centity_t *cent, const Destructible *record, int piece,
                                        const vec3_t point, vec3_t dir)
{
    vec3_t at, axis[3];
    const unsigned int bone = Destructible_GetPieceBone(record, piece);
    if (!bone || !CG_DObjGetWorldTagMatrix(0, cent->nextState.number, bone, axis, at))
        Vec3Copy(cent->nextState.lerp.pos.trBase, at);
    Vec3Sub(at, point, dir);
    // A blast at the piece's own position has no usable direction, and normalising a near-zero
    // vector would give a meaningless one. Within about 0.03 units (squared length 0.001) the
    // direction becomes 0, 0, 1 instead.
    if (Vec3LengthSq(dir) <= 0.001f) {
        Vec3Set(dir, 0.0f, 0.0f, 1.0f);
        return;
    }
    Vec3Normalize(dir);
}

// The event carries the stage of every piece, not a damage amount. Each piece whose health lies
// above its stage's is brought down to it, so handling the same event again changes no piece
// already at or below its target.
static void CG_DestructibleHandleHit(int localClientNum, int event, const entity_state_t *es)
{
    const int entNum = es->otherEntityNum;
    // The number comes from the event, so it is checked for range before the search. An entity
    // without a record, definition or pieces ignores the hit.
    if (entNum < 0 || entNum >= ENTITYNUM_NONE)
        return;
    LocalDestructibles &local = Local(localClientNum);
    Destructible *record = CG_FindDestructible(localClientNum, entNum);
    centity_t *cent = record ? local.entities[RecordIndex(local, record)] : nullptr;
    if (!cent || !record->ddef || !record->pieceArray)
        return;
    CG_DestructibleReplacePristine(cent, record);
    uint32_t stageBits[STAGE_BITS];
    for (int i = 0; i < STAGE_BITS; ++i)
        stageBits[i] = static_cast<uint32_t>(es->lerp.u.anonymous.data[i]);
    // A kill camera replays the past: its events are no new history.
    if (!CG_IsKillCamActive(localClientNum))
        CG_DestructibleHistoryInsert(record, stageBits, CG_GetClientTime(localClientNum),
                                     cent->nitrousVeh != nullptr);
    const float *point = es->lerp.pos.trBase;
    vec3_t dir;
    // Bullet hits use the direction sent with the event for all pieces. For an explosion it is
    // worked out anew for each piece that loses health.
    Vec3Copy(es->lerp.pos.trDelta, dir);
    const int pieces = record->pieceCount < STAGE_BIT_PIECES ? record->pieceCount : STAGE_BIT_PIECES;
    for (int piece = 0; piece < pieces; ++piece) {
        const int stage = StageFromBits(stageBits, piece);
        // Bits 6 and 7 name no stage.
        if (stage > DESTRUCTIBLE_DESTROYED_STAGE)
            continue;
        const int target = Destructible_HealthForStageBits(stage, record->ddef, piece);
        const int current = record->pieceArray[piece].health;
        // Only lowers health. A piece at 100 with a target of 40 is set to 40 with a change of
        // -60; one already at 30 is left alone, so damage applied earlier on the client is not
        // undone.
        if (target >= current)
            continue;
        if (event == EV_DESTRUCTIBLE_EXPLOSION_HIT)
            CG_DestructibleHitDirection(cent, record, piece, point, dir);
        CG_DestructibleSetPieceHealth(cent, dir, point, piece, target, target - current, es->un1, true, true);
    }
}

// A full buffer drops the event with its own warning and shows what filled it.
static bool CG_DestructibleQueue(const DestructibleEvent &entry, const char *caller)
{
    if (s_eventCount >= CG_DESTRUCTIBLE_EVENTS) {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "%s: Destructible events buffer full.\n", caller);
        CG_DumpDestructibleEvents();
        return false;
    }
    s_events[s_eventCount++] = entry;
    return true;
}

void CG_DestructibleHitEvent(int localClientNum, int event, const entity_state_t *es, bool queue)
{
    if (!queue) {
        CG_DestructibleHandleHit(localClientNum, event, es);
        return;
    }
    DestructibleEvent entry = {};
    entry.kind = CG_DESTRUCTIBLE_EVENT_HIT;
    entry.localClientNum = localClientNum;
    entry.event = event;
    // Only the pointer is queued. The entity state must stay valid and unchanged until
    // CG_ProcessDestructibleEvents has run.
    entry.es = es;
    CG_DestructibleQueue(entry, "CG_DestructibleHitEvent");
}

void CG_DestructibleDamage(centity_t *cent, centity_t *attacker, const vec3_t dir, const vec3_t point, int damage,
                           int mod, int modelIndex, unsigned int hitBone, bool queue)
{
    if (!queue) {
        CG_DestructibleHandleDamage(cent, dir, point, damage, mod, modelIndex, hitBone);
        return;
    }
    // localClientNum is not set here or for radius damage, so these entries carry 0.
    // CG_ResetClientDestructibles goes by that number and drops them together with client 0's
    // hits.
    DestructibleEvent entry = {};
    entry.kind = CG_DESTRUCTIBLE_EVENT_DAMAGE;
    entry.cent = cent;
    entry.attacker = attacker;
    Vec3Copy(dir, entry.dir);
    Vec3Copy(point, entry.point);
    entry.damage = damage;
    entry.mod = mod;
    entry.modelIndex = modelIndex;
    entry.hitBone = hitBone;
    CG_DestructibleQueue(entry, "CG_DestructibleDamage");
}

void CG_DestructibleRadiusDamage(centity_t *cent, const vec3_t origin, float maxDamage, float minDamage,
                                 float radius, int mod, bool queue)
{
    if (!queue) {
        CG_DestructibleHandleRadiusDamage(cent, origin, maxDamage, minDamage, radius, mod);
        return;
    }
    DestructibleEvent entry = {};
    entry.kind = CG_DESTRUCTIBLE_EVENT_RADIUS_DAMAGE;
    entry.cent = cent;
    // Radius damage reuses point for the centre of the blast and leaves dir at zero; its handler
    // takes no direction.
    Vec3Copy(origin, entry.point);
    entry.maxDamage = maxDamage;
    entry.minDamage = minDamage;
    entry.radius = radius;
    entry.mod = mod;
    CG_DestructibleQueue(entry, "CG_DestructibleRadiusDamage");
}

void CG_ProcessDestructibleEvents()
{
    PixNamedEventScope profile("CG_ProcessDestructibleEvents");
    // Events run in the order they were queued. The count is read again on each turn, so an event
    // queued by a handler is processed in this same pass before the queue is emptied.
    for (int i = 0; i < s_eventCount; ++i) {
        const DestructibleEvent &entry = s_events[i];
        if (entry.kind == CG_DESTRUCTIBLE_EVENT_HIT)
            CG_DestructibleHandleHit(entry.localClientNum, entry.event, entry.es);
        else if (entry.kind == CG_DESTRUCTIBLE_EVENT_DAMAGE)
            CG_DestructibleHandleDamage(entry.cent, entry.dir, entry.point, entry.damage, entry.mod,
                                        entry.modelIndex, entry.hitBone);
        else
            CG_DestructibleHandleRadiusDamage(entry.cent, entry.point, entry.maxDamage, entry.minDamage,
                                              entry.radius, entry.mod);
    }
    s_eventCount = 0;
}

void CG_ResetClientDestructibles(int localClientNum)
{
    // Hits queued from the film's past would break pieces the keyframe just restored. The pieces
    // themselves come back with the keyframe's destructible states.
    int kept = 0;
    // Packs the entries to keep towards the front. kept never passes i, so no entry is overwritten
    // before it has been looked at, and the order of the rest is preserved.
    for (int i = 0; i < s_eventCount; ++i) {
        if (s_events[i].localClientNum != localClientNum)
            s_events[kept++] = s_events[i];
    }
    s_eventCount = kept;
}

int CG_DestructibleEventCount()
{
    return s_eventCount;
}

static void CG_DumpDestructibleEntity(const centity_t *cent)
{
    const Destructible *record = cent ? cent->destructible : nullptr;
    if (!record) {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "\tNull destructible pointer\n");
        return;
    }
    const DestructibleDef *def = record->ddef;
    if (!def) {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "\tNull destructible def pointer\n");
        return;
    }
    Com_PrintWarning(CON_CHANNEL_CLIENT, "\tEnt Num: %d\n", record->entNum);
    Com_PrintWarning(CON_CHANNEL_CLIENT, "\tName: %s\n", def->name && *def->name ? def->name : "[Blank]");
    Com_PrintWarning(CON_CHANNEL_CLIENT, "\tModel Name: %s\n", def->model ? def->model->name : "");
    Com_PrintWarning(CON_CHANNEL_CLIENT, "\tModel Name: %s\n", def->pristineModel ? def->pristineModel->name : "");
    Com_PrintWarning(CON_CHANNEL_CLIENT, "\tNum Pieces: %d\n", def->numPieces);
    Com_PrintWarning(CON_CHANNEL_CLIENT, "\tClient Only: %s\n", def->clientOnly ? "YES" : "NO");
}

void CG_DumpDestructibleEvents()
{
    Com_PrintWarning(CON_CHANNEL_CLIENT, "***DESTRUCTIBLE EVENT INFO DUMP BEGIN***\n");
    Com_PrintWarning(CON_CHANNEL_CLIENT, "NUM DESTRUCTIBLE EVENTS: %d\n", s_eventCount);
    for (int i = 0; i < s_eventCount; ++i) {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "Event %d:\n", i);
        // A hit entry names its entity only through es and has a null cent, so it gets a line of
        // its own instead of the entity dump.
        if (s_events[i].kind == CG_DESTRUCTIBLE_EVENT_HIT)
            Com_PrintWarning(CON_CHANNEL_CLIENT, "\tDestructible HITEVENT.\n");
        else
            CG_DumpDestructibleEntity(s_events[i].cent);
    }
    Com_PrintWarning(CON_CHANNEL_CLIENT, "***DESTRUCTIBLE EVENT INFO DUMP END***\n");
}

// ---------------------------------------------------------------------------------------------
// Game state

// The block comes from the server: records past the array, and healths past a record's, are
// read and dropped so the message stays in step; a short message ends the block.
void CG_ParseDestructibleGameState(msg_t *msg, int localClientNum)
{
    LocalDestructibles &local = Local(localClientNum);
    // Each block replaces the stored list. Records not yet claimed by an entity from an earlier
    // block are forgotten.
    local.gameStateCount = 0;
    for (;;) {
        const int entNum = MSG_ReadShort(msg);
        if (msg->overflowed || entNum == ENTITYNUM_NONE)
            return;
        const int pieceCount = MSG_ReadByte(msg);
        GameStateRecord *record = nullptr;
        if (local.gameStateCount < DESTRUCTIBLE_GAMESTATE_MAX) {
            record = &local.gameState[local.gameStateCount];
            record->entNum = static_cast<uint16_t>(entNum);
            record->pieceCount = static_cast<uint8_t>(
                pieceCount < CG_DESTRUCTIBLE_GAMESTATE_PIECES ? pieceCount : CG_DESTRUCTIBLE_GAMESTATE_PIECES);
        }
        // Loops over the count in the message, not the clipped one. With 40 pieces sent, all 40
        // shorts are read and the first 32 are kept; stopping at 32 would make the next health
        // read as an entity number.
        for (int piece = 0; piece < pieceCount; ++piece) {
            const int health = MSG_ReadShort(msg);
            if (record && piece < record->pieceCount)
                record->health[piece] = static_cast<int16_t>(health);
        }
        if (msg->overflowed)
            return;
        // Counted only once all its healths are in, so a record cut short by the end of the
        // message is never found by FindGameState.
        if (record)
            ++local.gameStateCount;
    }
}

int CG_DestructibleGameStateCount(int localClientNum)
{
    return Local(localClientNum).gameStateCount;
}

// ---------------------------------------------------------------------------------------------
// Demo block

void CG_WriteDestructibleDemoState(msg_t *msg, int localClientNum)
{
    LocalDestructibles &local = Local(localClientNum);
    int written = 0;
    for (int index = 0; index < CG_DESTRUCTIBLE_POOL_SIZE && written < DEMO_RECORDS; ++index) {
        const Destructible &record = local.records[index];
        if (record.entNum == ENTITYNUM_NONE || !record.ddef || !record.pieceArray)
            continue;
        // The order is entity number, pool index, piece count, then one short per piece.
        // CG_ReadDestructibleDemoState depends on exactly this order. The index lets it go
        // straight to the record, and the entity number lets it tell whether the slot has changed
        // hands.
        MSG_WriteShort(msg, record.entNum);
        MSG_WriteShort(msg, index);
        MSG_WriteByte(msg, record.pieceCount);
        for (int piece = 0; piece < record.pieceCount; ++piece)
            MSG_WriteShort(msg, record.pieceArray[piece].health);
        ++written;
    }
    MSG_WriteShort(msg, ENTITYNUM_NONE);
}

// The record the entry names, when it still is that entity's with that many pieces; a demo is
// outside input, so an index past the pool names none.
static Destructible *CG_DemoRecord(LocalDestructibles &local, int entNum, int index, int pieceCount)
{
    if (index < 0 || index >= CG_DESTRUCTIBLE_POOL_SIZE)
        return nullptr;
    Destructible &record = local.records[index];
    // The piece count must agree with both the definition and the record, as the reader uses it to
    // index pieceArray without a further check.
    if (record.entNum != entNum || !record.ddef || record.ddef->numPieces != pieceCount || !record.pieceArray ||
        record.pieceCount != pieceCount)
        return nullptr;
    return &record;
}

void CG_ReadDestructibleDemoState(msg_t *msg, int localClientNum)
{
    LocalDestructibles &local = Local(localClientNum);
    for (;;) {
        const int entNum = MSG_ReadShort(msg);
        if (msg->overflowed || entNum == ENTITYNUM_NONE)
            return;
        const int index = MSG_ReadShort(msg);
        const int pieceCount = MSG_ReadByte(msg);
        Destructible *record = CG_DemoRecord(local, entNum, index, pieceCount);
        // Healths of an entry with no matching record are still read, to reach the next entry.
        // Those that match are written directly, without the damage handling a hit goes through.
        for (int piece = 0; piece < pieceCount; ++piece) {
            const int health = MSG_ReadShort(msg);
            if (record)
                record->pieceArray[piece].health = static_cast<int16_t>(health);
        }
        if (msg->overflowed)
            return;
        if (!record)
            continue;
        Destructible_FreePieceDolls(record);
        // The restored pieces stand still: the shaking slot goes back too, or it stays taken.
        if (record->destructiblePoseID)
            CG_FreeDestructiblePose(localClientNum, record->destructiblePoseID);
        record->destructiblePoseID = 0;
        // Healths were changed behind the model's back, so the hidden bones are worked out again;
        // a record without an entity has none to update.
        if (centity_t *cent = local.entities[index])
            CG_DestructibleRefreshHiddenBones(cent);
    }
}

// ---------------------------------------------------------------------------------------------
// Disabled piece labels

static bool CG_DestructibleHasLabel(const Destructible &record, unsigned int label)
{
    for (int piece = 0; piece < record.pieceCount; ++piece) {
        if (record.ddef->pieces[piece].pieceLabel == label)
            return true;
    }
    return false;
}

void CG_DestructibleDisablePieceLabel(int localClientNum, unsigned int label)
{
    LocalDestructibles &local = Local(localClientNum);
    // A label past the tenth distinct one is not kept.
    if (!CG_DestructibleLabelDisabled(local, label) && local.disabledLabelCount < DESTRUCTIBLE_MAX_DISABLED_LABELS)
        local.disabledLabels[local.disabledLabelCount++] = label;
    // Only entities that have a piece with this label need their hidden bones worked out again.
    for (int index = 0; index < CG_DESTRUCTIBLE_POOL_SIZE; ++index) {
        const Destructible &record = local.records[index];
        if (record.entNum == ENTITYNUM_NONE || !record.ddef || !local.entities[index])
            continue;
        if (CG_DestructibleHasLabel(record, label))
            CG_DestructibleRefreshHiddenBones(local.entities[index]);
    }
}

void CG_DestructibleEnableAllPieces(int localClientNum)
{
    // Lookups stop at the count, so setting it to 0 is enough to forget the labels. Hidden bones
    // are not touched here; CG_DestructibleUpdateEntity refreshes them for each entity it handles.
    Local(localClientNum).disabledLabelCount = 0;
}

bool CG_IsDestructibleLabelDisabled(int localClientNum, unsigned int label)
{
    return CG_DestructibleLabelDisabled(Local(localClientNum), label);
}

rigid_body *Destructible_GetWorldBody()
{
    return phys_get_world_rigid_body();
}

// The sizes come from sizeof, so both names must remain real arrays; for a pointer it would give
// only the pointer's own size.
void CG_Destructible_RegisterStaticBuffers()
{
    track_static_alloc(g_cgPieceArrayBuffer, sizeof(g_cgPieceArrayBuffer), "g_cgPieceArrayBuffer", TRACK_PHYSICS);
    track_static_alloc(s_local, sizeof(s_local), "cg_destructibles", TRACK_PHYSICS);
}
