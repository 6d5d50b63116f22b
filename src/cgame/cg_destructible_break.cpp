#include "cgame/cg_destructible_break.h"

#include <cstring>

#include "cgame/cg_services_entities.h"
#include "game/g_destructible.h"
#include "physics/xdoll.h"
#include "qcommon/com_print.h"
#include "xanim/xmodel.h"

// A local server shares its records with its own client game.
static Destructible *CG_DestructibleRecordOf(const centity_t *cent)
{
    if (cent->destructible)
        return cent->destructible;
    for (int index = 1; index <= DESTRUCTIBLE_POOL_SIZE; ++index) {
        Destructible *record = Destructible_FromSaveIndex(index);
        if (record->entNum == cent->nextState.number && record->entNum != DESTRUCTIBLE_FREE_ENTNUM)
            return record;
    }
    return nullptr;
}

void CG_DestructibleReplacePristine(centity_t *cent, Destructible *record)
{
    if (!(record->flags & DESTRUCTIBLE_FLAG_PRISTINE))
        return;
    record->flags &= ~DESTRUCTIBLE_FLAG_PRISTINE;
    CG_DestructibleRefreshHiddenBones(cent);
}

bool CG_DestructibleRefreshHiddenBones(centity_t *cent)
{
    const Destructible *record = cent->destructible;
    if (!record || !record->ddef || !record->pieceArray)
        return false;
    uint32_t bits[CG_HIDE_PART_WORDS] = {};
    // The pristine model is whole: it hides nothing.
    if (!(record->flags & DESTRUCTIBLE_FLAG_PRISTINE))
        Destructible_UpdatePartBits(record, bits);
    if (!memcmp(bits, cent->hidePartBits, sizeof(bits)))
        return false;
    memcpy(cent->hidePartBits, bits, sizeof(bits));
    return true;
}

// Debris from the stage's spawn models: a model must have a physics preset to be thrown.
static void CG_DestructibleSpawnStageModels(const Destructible *record, const DestructibleStage &stage)
{
    for (const XModel *model : stage.spawnModel) {
        if (!model || model->physPreset)
            continue;
        Com_PrintWarning(CON_CHANNEL_PHYS, "Spawn model %s for destructible %s doesn't have physPreset.",
                         model->name, record->ddef->name);
    }
}

void CG_DestructibleBreakStage(centity_t *cent, int piece, int fromStage, int toStage, const vec3_t point,
                               const vec3_t dir, int mod)
{
    const Destructible *record = CG_DestructibleRecordOf(cent);
    if (!record || fromStage < 0 || fromStage >= DESTRUCTIBLE_STAGES)
        return;
    const DestructibleStage &stage = record->ddef->pieces[piece].stages[fromStage];
    CG_DestructibleSpawnStageModels(record, stage);
}

// The first physics preset of the piece's stages; null when none has one.
static const PhysPreset *CG_DestructiblePiecePreset(const DestructiblePiece &info)
{
    for (const DestructibleStage &stage : info.stages) {
        if (stage.physPreset)
            return stage.physPreset;
    }
    return nullptr;
}

// A piece held by constraints gets its doll when the constraint set's health window holds the
// health; a piece with a doll follows the health and takes the hit.
static void CG_DestructiblePieceDoll(const centity_t *cent, Destructible *record, int piece, int health,
                                     const vec3_t point, const vec3_t dir, int mod, bool impulse)
{
    DestructiblePieceState &state = record->pieceArray[piece];
    const DestructiblePiece &info = record->ddef->pieces[piece];
    if (!state.xdollHandle && info.physConstraint) {
        if (const PhysPreset *preset = CG_DestructiblePiecePreset(info))
            state.xdollHandle = XDoll_CreateConstrained(0, cent->nextState.number, piece, health, info.physConstraint,
                                                        preset);
    }
    if (!state.xdollHandle)
        return;
    record->flags |= DESTRUCTIBLE_FLAG_HAS_PHYSICS;
    XDoll_UpdateConstraints(state.xdollHandle, health);
    if (impulse)
        XDoll_ApplyImpact(state.xdollHandle, point, dir, mod);
}

bool CG_DestructibleSetPieceHealth(centity_t *cent, const vec3_t dir, const vec3_t point, int piece, int health,
                                   int damage, int mod, bool refresh, bool impulse)
{
    Destructible *record = CG_DestructibleRecordOf(cent);
    if (!record || !record->ddef || !record->pieceArray)
        return false;
    CG_DestructibleReplacePristine(cent, record);
    if (piece < 0 || piece >= record->pieceCount)
        return false;
    const DestructibleDef *def = record->ddef;
    DestructiblePieceState &state = record->pieceArray[piece];
    const int oldStage = Destructible_GetStage(def, piece, state.health);
    state.health = static_cast<int16_t>(health);
    const int newStage = Destructible_GetStage(def, piece, health);
    bool changed = false;
    bool skipImpulse = false;
    if (oldStage != newStage && oldStage != DESTRUCTIBLE_DESTROYED_STAGE) {
        // Every stage between breaks in turn; a destroyed piece breaks through all it has.
        const bool hadDoll = state.xdollHandle != 0;
        const int last =
            newStage == DESTRUCTIBLE_DESTROYED_STAGE ? Destructible_GetNumStages(def, piece) : newStage;
        for (int s = oldStage; s < last; ++s) {
            const int to =
                s + 1 == last && newStage == DESTRUCTIBLE_DESTROYED_STAGE ? DESTRUCTIBLE_DESTROYED_STAGE : s + 1;
            CG_DestructibleBreakStage(cent, piece, s, to, point, dir, mod);
        }
        skipImpulse = !hadDoll && state.xdollHandle;
        if (refresh)
            CG_DestructibleRefreshHiddenBones(cent);
        changed = true;
    }
    CG_DestructiblePieceDoll(cent, record, piece, health, point, dir, mod, impulse && !skipImpulse);
    return changed;
}
