/*
 * Turns a change of a destructible piece's health into models, effects, sounds and physics on the
 * client. CG_DestructibleSetPieceHealth is the hub: it gives up the pristine model, stores the
 * health, starts burning, shakes the piece, breaks each stage passed and last updates the piece's
 * doll. These steps share the state in record->pieceArray, so burning set early is seen by debris
 * spawned later, and a doll made by a break is seen by the doll step. Shaking uses a separate
 * static table of pose slots, linked with records and entities through ids where 0 means none.
 */
#include "cgame/cg_destructible_break.h"

#include <cmath>
#include <cstring>

#include "cgame/cg_destructible.h"
#include "cgame/cg_destructible_damage.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_trace.h"
#include "cgame/cg_entity_record.h"
#include "DynEntity/dynent_client.h"
#include "DynEntity/dynent_client_damage.h"
#include "cgame/cscr_entities.h"
#include "game/g_destructible.h"
#include "clientscript/scr_stringlist.h"
#include "physics/phys_assets.h"
#include "physics/phys_info_files.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_world.h"
#include "physics/xdoll.h"
#include "game/g_means_of_death.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "cgame/cg_sound.h"
#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_marks.h"
#include "cgame/cg_dobj.h"
#include "qcommon/com_dobj.h"
#include "sound/snd_banks.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

// Stopping ends the effect of this one piece but leaves record->burnStartTime set, so a later
// start on any piece of the record returns early and CG_DestructibleBurnFraction goes on counting
// from the first burn.
void CG_DestructibleBurn(int localClientNum, centity_t *cent, Destructible *record, int piece, bool start)
{
    if (!record || !record->pieceArray || piece < 0 || piece >= record->pieceCount)
        return;
    DestructiblePieceState &state = record->pieceArray[piece];
    // A handle can outlive its effect, so a nonzero handle alone does not show that the effect
    // still plays.
    const bool alive =
        state.burnEffectHandle && !FX_IsEffectGone(localClientNum, state.burnEffectHandle);
    if (!start) {
        if (alive)
            FX_ThroughWithEffectHandle(localClientNum, state.burnEffectHandle, false);
        state.burnEffectHandle = 0;
        state.burnTime = 0;
        return;
    }
    // Only the first burning piece of a destructible burns visibly until the record is freed.
    if (record->burnStartTime)
        return;
    const int now = CG_GetClientTime(localClientNum);
    const FxEffectDef *effect = record->ddef->pieces[piece].burnEffect;
    if (!alive && effect)
        state.burnEffectHandle =
            CG_PlayBoltedEffect(localClientNum, effect, cent->nextState.number, nullptr);
    // Both times are set even when the piece has no burn effect, so its debris still burns and the
    // record's clock still runs.
    state.burnTime = now;
    record->burnStartTime = now;
}

// Milliseconds since the first burn times 0.0002: 1250 ms gives 0.25, 5000 ms or more gives 1. The
// lower clamp covers a client time earlier than the stored start. The record must not be null.
float CG_DestructibleBurnFraction(int localClientNum, const Destructible *record)
{
    if (!record->burnStartTime)
        return 0.0f;
    const float fraction = static_cast<float>(CG_GetClientTime(localClientNum) - record->burnStartTime) * 0.0002f;
    return fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
}

// A local server shares its records with its own client game.
static Destructible *CG_DestructibleRecordOf(const centity_t *cent)
{
    if (cent->destructible)
        return cent->destructible;
    // Without a pointer on the entity the pool is searched by entity number, with indices starting
    // at 1. The ENTITYNUM_NONE test keeps a record that belongs to no entity from matching.
    for (int index = 1; index <= DESTRUCTIBLE_POOL_SIZE; ++index) {
        Destructible *record = Destructible_FromSaveIndex(index);
        if (record->entNum == cent->nextState.number && record->entNum != ENTITYNUM_NONE)
            return record;
    }
    return nullptr;
}

void CG_DestructibleReplacePristine(centity_t *cent, Destructible *record)
{
    if (!(record->flags & DESTRUCTIBLE_FLAG_PRISTINE))
        return;
    // Clearing the flag makes later calls return at once. It has to come before
    // CG_DestructibleRefreshHiddenBones, which hides nothing while the flag is set.
    record->flags &= ~DESTRUCTIBLE_FLAG_PRISTINE;
    // The damaged model replaces the pristine one, and the marks on it go with it.
    const int entnum = cent->nextState.number;
    // With no model instance or no definition model the swap is skipped, but the flag stays
    // cleared and the hidden bones are still worked out.
    if (Com_GetClientDObj(entnum, 0) && record->ddef && record->ddef->model) {
        FX_FreeEntityMarks(0, entnum);
        CG_FreeEntityDObj(0, entnum);
        CG_UpdateEntityDObj(0, entnum, cent->nextState.eType, record->ddef->model, nullptr);
    }
    CG_DestructibleRefreshHiddenBones(cent);
}

void CG_DestructibleSetLoopSound(centity_t *cent, const DestructibleStage *stage, int noneFade)
{
    // A null stage, a null alias and an empty alias all end in the silent branch, the only one
    // that uses noneFade.
    if (stage && stage->loopSound && *stage->loopSound) {
        cent->loopSound = SND_GetAliasId(stage->loopSound);
        cent->loopSoundFade = 1000;
        return;
    }
    cent->loopSound = 0;
    cent->loopSoundFade = noneFade;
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
    // The mask is stored on the entity before the model instance is looked up, so an entity
    // without one still holds the current bits although the result is false.
    memcpy(cent->hidePartBits, bits, sizeof(bits));
    // The model instance shows the mask; the marks on bones it hides or shows again follow.
    const int entnum = cent->nextState.number;
    DObj *obj = Com_GetClientDObj(entnum, 0);
    if (!obj)
        return false;
    uint32_t shown[CG_HIDE_PART_WORDS];
    // The old mask is read before DObjSetHidePartBits overwrites it, because FX_MarksPartsHidden
    // needs both the old and the new one. Reading it from the instance rather than the entity
    // means a newly made instance gets its bits even if the entity already held them.
    DObjGetHidePartBits(obj, shown);
    if (!memcmp(bits, shown, sizeof(bits)))
        return false;
    DObjSetHidePartBits(obj, bits);
    FX_MarksPartsHidden(shown, bits, 0, entnum);
    return true;
}

// The bone comes from stage 0, whatever stage the piece is in. It is returned even when the tag
// lookup failed and the entity's pose was used, so a nonzero result means the definition names a
// bone, not that the tag was found. The piece number is not checked here.
unsigned int CG_DestructiblePieceTransform(int piece, const DestructibleDef *def, const centity_t *cent,
                                           vec3_t origin, vec3_t axis[3])
{
    const unsigned int bone = def->pieces[piece].stages[0].showBone;
    if (bone && CG_DObjGetWorldTagMatrix(0, cent->nextState.number, bone, axis, origin))
        return bone;
    AnglesToAxis(cent->pose.angles, axis);
    Vec3Copy(cent->pose.origin, origin);
    return bone;
}

static const PhysPreset *CG_DestructiblePiecePreset(const DestructiblePiece &info);

// The doll's handle is only returned; the caller has to store it in the piece's xdollHandle. The
// piece number must be in range.
uint32_t CG_DestructibleLaunchPiece(centity_t *cent, int piece, unsigned int bone, const vec3_t point,
                                    const vec3_t dir, int mod)
{
    Destructible *record = CG_DestructibleRecordOf(cent);
    vec3_t view;
    vec3_t forward;
    if (!record || !record->pieceArray || !CG_GetViewOriginAndForward(0, view, forward))
        return 0;
    const float cutoff = phys_piecesSpawnDistanceCutoff ? Dvar_GetFloat(phys_piecesSpawnDistanceCutoff) : 1000.0f;
    // Squared distances are compared, so no square root is needed. With the fallback of 1000, a
    // point 999 units from the view launches and one at exactly 1000 does not.
    if (Vec3DistanceSq(point, view) >= cutoff * cutoff)
        return 0;
    const PhysPreset *preset = CG_DestructiblePiecePreset(record->ddef->pieces[piece]);
    uint32_t handle = record->pieceArray[piece].xdollHandle;
    // A doll the piece already has is reused with its collision switched on, so a piece never gets
    // a second one here. Only a new doll needs a preset; without one the handle stays 0 and no
    // impact is applied.
    if (handle)
        XDoll_SetCollisionByHandle(handle, true);
    else if (preset)
        handle = XDoll_Create(0, cent->nextState.number, piece, bone ? SL_ConvertToString(bone) : nullptr, preset);
    if (handle)
        XDoll_ApplyImpact(handle, point, dir, mod);
    return handle;
}

// A "launch" first constraint throws what breaks off along the entity's angles turned by its
// pitch and yaw, from a point spun about the hit.
static bool CG_DestructibleLaunchMotion(const centity_t *cent, const DestructiblePiece &info, const vec3_t point,
                                        vec3_t launchPoint, vec3_t velocity)
{
    // Only the first constraint is looked at. On false, launchPoint and velocity are left unset,
    // so callers must fall back to the hit's own point and direction.
    const PhysConstraints *constraints = info.physConstraint;
    if (!constraints || !constraints->count || constraints->data[0].type != PHYS_INFO_CONSTRAINT_LAUNCH)
        return false;
    const PhysConstraint &launch = constraints->data[0];
    vec3_t angles;
    // Roll is added as well, but it does not move the forward vector axis[0], the only axis used
    // below, so the third shakeScale entry has no effect on the throw.
    for (int i = 0; i < 3; ++i)
        angles[i] = cent->pose.angles[i] + launch.shakeScale[i];
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    Vec3Scale(axis[0], launch.power, velocity);
    // The random factor runs from -1 to just under 1, so a spinScale of 4 moves each coordinate by
    // at most 4 units from the hit.
    for (int i = 0; i < 3; ++i)
        launchPoint[i] = point[i] + CG_DestructibleCrandom() * launch.spinScale;
    return true;
}

static bool CG_IsVehicleEntity(const centity_t *cent)
{
    return cent->nextState.eType == ET_VEHICLE || cent->nextState.eType == ET_VEHICLE_CORPSE;
}

// The stage's break effect replaces the piece's last one: bolted to the bone when there is one
// (or on a vehicle), else placed at the piece.
static void CG_DestructibleBreakEffect(const centity_t *cent, DestructiblePieceState &state,
                                       const DestructibleStage &stage, unsigned int bone, const vec3_t origin,
                                       const vec3_t axis[3])
{
    // The old effect is ended before its handle is cleared, since the handle is the way to reach
    // it. This runs ahead of the test for a new effect, so a stage without one still ends the
    // last.
    if (state.breakEffectHandle && !FX_IsEffectGone(0, state.breakEffectHandle))
        FX_ThroughWithEffectHandle(0, state.breakEffectHandle, false);
    state.breakEffectHandle = 0;
    if (!stage.breakEffect)
        return;
    const int now = CG_GetClientTime(0);
    state.breakEffectHandle =
        bone || CG_IsVehicleEntity(cent)
            ? CG_PlayBoltedEffect(0, stage.breakEffect, cent->nextState.number,
                                                     bone ? SL_ConvertToString(bone) : nullptr)
            : static_cast<uint32_t>(FX_SpawnOrientedEffect(0, stage.breakEffect, now, origin, axis));
}

constexpr int kNoDebris = 0xFFFF;

// A debris model thrown out as a dynamic entity; a vehicle's debris must have room to leave the
// vehicle and goes on its list. Its dynamic entity's id, or kNoDebris.
static int CG_DestructibleSpawnDebris(const centity_t *cent, XModel *model, const vec3_t origin, const vec3_t axis[3],
                                      const vec3_t point, const vec3_t velocity, int mod)
{
    float quat[4];
    AxisToQuat(axis, quat);
    vec3_t launch;
    Vec3Copy(velocity, launch);
    const bool vehicle = CG_IsVehicleEntity(cent);
    if (vehicle) {
        // This reads the caller's mod and so must stay above the line that overwrites it. A
        // bullet's velocity keeps only its direction, with length 1.
        if (mod == MOD_PISTOL_BULLET || mod == MOD_RIFLE_BULLET)
            Vec3Normalize(launch);
        mod = 2;
        // The trace runs from 10 units above the vehicle's origin to 10 units past the debris:
        // with the vehicle at 0 0 0 and the debris at 30 0 10, from 0 0 10 to 40 0 10. If it
        // starts in solid or is stopped on the way, nothing is created.
        const vec3_t raised = {cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2] + 10.0f};
        vec3_t out;
        Vec3Sub(origin, raised, out);
        Vec3Normalize(out);
        vec3_t end;
        Vec3Mad(origin, 10.0f, out, end);
        TraceResults trace{};
        const vec3_t zero = {0.0f, 0.0f, 0.0f};
        CG_TraceCapsule(&trace, raised, zero, zero, end, cent->nextState.number, 0x280ec93);
        if (trace.startsolid || trace.fraction < 1.0f)
            return kNoDebris;
    }
    // A negative id means no entity was made; it becomes kNoDebris so that callers have one value
    // to test.
    const int id = DynEntCl_Create(model, quat, origin, point, launch, mod, model->physPreset);
    if (id < 0)
        return kNoDebris;
    // A vehicle's debris fades out and leaves its slot, like other spawned debris.
    if (vehicle)
        DynEntCl_AddToFadeList(id, DYNENT_DRAW_MODEL);
    return id;
}

// The stage's spawn models thrown out as debris (the client game's local client 0 is the primary one): each needs a physics
// preset; a "launch" constraint throws them along it, otherwise they leave along the hit. Debris
// of a burning piece burns.
static void CG_DestructibleSpawnStageModels(const centity_t *cent, const Destructible *record, int piece,
                                            const DestructibleStage &stage, const vec3_t origin,
                                            const vec3_t axis[3], const vec3_t point, const vec3_t dir, int mod)
{
    for (XModel *model : stage.spawnModel) {
        if (!model)
            continue;
        if (!model->physPreset) {
            Com_PrintWarning(CON_CHANNEL_PHYS, "Spawn model %s for destructible %s doesn't have physPreset.",
                             model->name, record->ddef->name);
            continue;
        }
        vec3_t launchPoint;
        vec3_t velocity;
        // Worked out anew for each model, so each piece of debris gets its own random launch
        // point, while the velocity is the same for all of them.
        const bool launched =
            CG_DestructibleLaunchMotion(cent, record->ddef->pieces[piece], point, launchPoint, velocity);
        const int id = CG_DestructibleSpawnDebris(cent, model, origin, axis, launched ? launchPoint : point,
                                                  launched ? velocity : dir, mod);
        // A nonzero burnTime marks the piece as burning. The fraction comes from the record's
        // clock, so the debris starts out as far burnt as the destructible it leaves.
        if (id != kNoDebris && record->pieceArray[piece].burnTime) {
            DynEntCl_SetBurning(id, DYNENT_DRAW_MODEL, true);
            DynEntCl_SetShaderFraction(id, DYNENT_DRAW_MODEL, CG_DestructibleBurnFraction(0, record));
        }
    }
}

// Plays a single step. The models, effect, sound and notify come from the stage being left,
// fromStage; toStage only tells whether the piece is now destroyed. The piece number is not
// checked, so callers must pass a valid one.
void CG_DestructibleBreakStage(centity_t *cent, int piece, int fromStage, int toStage, const vec3_t point,
                               const vec3_t dir, int mod)
{
    Destructible *record = CG_DestructibleRecordOf(cent);
    if (!record || !record->pieceArray || fromStage < 0 || fromStage >= DESTRUCTIBLE_STAGES)
        return;
    vec3_t origin;
    vec3_t axis[3];
    const unsigned int bone = CG_DestructiblePieceTransform(piece, record->ddef, cent, origin, axis);
    const DestructibleStage &stage = record->ddef->pieces[piece].stages[fromStage];
    CG_DestructibleSpawnStageModels(cent, record, piece, stage, origin, axis, point, dir, mod);
    // The stage's own preset only decides whether the piece may fly off. A new doll is built with
    // the first preset found among all the piece's stages, which can be a different one.
    if (stage.physPreset && toStage == DESTRUCTIBLE_DESTROYED_STAGE) {
        vec3_t launchPoint;
        vec3_t velocity;
        const bool launched =
            CG_DestructibleLaunchMotion(cent, record->ddef->pieces[piece], point, launchPoint, velocity);
        // A piece that does not fly off keeps the doll it has, so the record still frees it.
        if (const uint32_t handle = CG_DestructibleLaunchPiece(cent, piece, stage.showBone,
                                                               launched ? launchPoint : point,
                                                               launched ? velocity : dir, mod))
            record->pieceArray[piece].xdollHandle = handle;
    }
    // A vehicle's treads hear of their pieces breaking.
    if (stage.breakNotify && *stage.breakNotify && cent->nitrousVeh)
        cent->nitrousVeh->tread_destroyed(stage.breakNotify);
    CG_DestructibleBreakEffect(cent, record->pieceArray[piece], stage, bone, origin, axis);
    // The sound is played on the world entity at the piece's position, so it stays where the break
    // happened and does not follow the destructible.
    if (stage.breakSound && *stage.breakSound)
        CG_PlaySoundAliasByName(0, ENTITYNUM_WORLD, origin, false, 0, 1.0f, stage.breakSound);
}

static float CG_DamageSoundThreshold()
{
    // The dvar is looked up by name on each call, so a new value counts from the next hit; 10 is
    // used when it is not found.
    const dvar_t *threshold = CG_FindDvar("vehicle_piece_damagesfx_threshold");
    return threshold ? Dvar_GetFloat(threshold) : 10.0f;
}

// A hit that leaves the stage as it was sounds the piece's damage sound.
static void CG_DestructibleDamageSound(const centity_t *cent, const DestructibleDef *def, int piece, int damage)
{
    const char *alias = def->pieces[piece].damageSound;
    // Damage equal to the threshold is heard: at 10, a hit of 9 is silent and one of 10 sounds.
    // Zero damage is silent whatever the threshold.
    if (!damage || !alias || !*alias || static_cast<float>(damage) < CG_DamageSoundThreshold())
        return;
    vec3_t origin;
    vec3_t axis[3];
    CG_DestructiblePieceTransform(piece, def, cent, origin, axis);
    CG_PlaySoundAliasByName(0, ENTITYNUM_WORLD, origin, false, 0, 1.0f, alias);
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
    // This is tried again on each hit while the piece has no doll, because a health outside the
    // window now may fall inside it after a later hit.
    if (!state.xdollHandle && info.physConstraint) {
        if (const PhysPreset *preset = CG_DestructiblePiecePreset(info))
            state.xdollHandle = XDoll_CreateConstrained(0, cent->nextState.number, piece, health, info.physConstraint,
                                                        preset);
    }
    if (!state.xdollHandle)
        return;
    // A doll stored by CG_DestructibleBreakStage also reaches this line, so the flag covers pieces
    // that flew off as well as constrained ones.
    record->flags |= DESTRUCTIBLE_FLAG_HAS_PHYSICS;
    XDoll_UpdateConstraints(state.xdollHandle, health);
    if (impulse)
        XDoll_ApplyImpact(state.xdollHandle, point, dir, mod);
}

// health is the new value, not a loss, and damage is used only for the damage sound. The pristine
// model is given up before the range test, so even a bad piece number causes the swap.
bool CG_DestructibleSetPieceHealth(centity_t *cent, const vec3_t dir, const vec3_t point, int piece, int health,
                                   int damage, int mod, bool refresh, bool impulse)
{
    PixNamedEventScope profile("CG_DestructibleDamage1");
    Destructible *record = CG_DestructibleRecordOf(cent);
    if (!record || !record->ddef || !record->pieceArray)
        return false;
    CG_DestructibleReplacePristine(cent, record);
    if (piece < 0 || piece >= record->pieceCount)
        return false;
    const DestructibleDef *def = record->ddef;
    DestructiblePieceState &state = record->pieceArray[piece];
    // The old stage must be taken before state.health is overwritten, since the breaks and the
    // sound below depend on comparing the two stages.
    const int oldStage = Destructible_GetStage(def, piece, state.health);
    state.health = static_cast<int16_t>(health);
    const int newStage = Destructible_GetStage(def, piece, health);
    // Burning starts before the breaks so that debris thrown by them finds burnTime set.
    if (mod == MOD_BURNED)
        CG_DestructibleBurn(0, cent, record, piece, true);
    const PhysConstraints *constraints = def->pieces[piece].physConstraint;
    // The constraint type is tested here because CG_DestructibleShakePiece accepts a first
    // constraint of any type.
    if (newStage != DESTRUCTIBLE_DESTROYED_STAGE && constraints && constraints->count &&
        constraints->data[0].type == PHYS_INFO_CONSTRAINT_FAKE_SHAKE)
        CG_DestructibleShakePiece(0, cent, piece, point, dir, mod);
    bool changed = false;
    bool skipImpulse = false;
    if (oldStage == newStage && newStage != DESTRUCTIBLE_DESTROYED_STAGE)
        CG_DestructibleDamageSound(cent, def, piece, damage);
    // A piece that was already destroyed does not break again, even if its health rises. When the
    // new stage is lower than the old one the loop has no steps, yet the bones are refreshed and a
    // change is reported.
    if (oldStage != newStage && oldStage != DESTRUCTIBLE_DESTROYED_STAGE) {
        // Every stage between breaks in turn; a destroyed piece breaks through all it has.
        const bool hadDoll = state.xdollHandle != 0;
        const int last =
            newStage == DESTRUCTIBLE_DESTROYED_STAGE ? Destructible_GetNumStages(def, piece) : newStage;
        // With three stages, going from stage 0 to destroyed gives last = 3 and the steps 0 to 1,
        // 1 to 2 and 2 to destroyed. Going from stage 0 to stage 2 gives last = 2 and stops after
        // 1 to 2.
        for (int s = oldStage; s < last; ++s) {
            const int to =
                s + 1 == last && newStage == DESTRUCTIBLE_DESTROYED_STAGE ? DESTRUCTIBLE_DESTROYED_STAGE : s + 1;
            CG_DestructibleBreakStage(cent, piece, s, to, point, dir, mod);
        }
        // A doll first made during the breaks had its impact in CG_DestructibleLaunchPiece, so the
        // doll step must not apply the same hit again. state refers to the array entry, so it
        // shows the handle the break stored.
        skipImpulse = !hadDoll && state.xdollHandle;
        if (refresh)
            CG_DestructibleRefreshHiddenBones(cent);
        changed = true;
    }
    CG_DestructiblePieceDoll(cent, record, piece, health, point, dir, mod, impulse && !skipImpulse);
    return changed;
}

int CG_DestructibleGetPieceCount(const Destructible *record)
{
    return record ? record->pieceCount : 0;
}

bool CG_DestructibleHasPhysicsPieces(const Destructible *record)
{
    return record && (record->flags & DESTRUCTIBLE_FLAG_HAS_PHYSICS);
}

// A result of 0 covers both a piece without a doll and a bad record or piece number.
uint32_t CG_DestructibleGetPieceXDoll(const Destructible *record, int piece)
{
    if (!record || !record->pieceArray || piece < 0 || piece >= record->pieceCount)
        return 0;
    return record->pieceArray[piece].xdollHandle;
}

// ---------------------------------------------------------------------------------------------
// Shaking poses

static DestructiblePose s_poses[CG_DESTRUCTIBLE_POSE_SLOTS];

// Only the table is cleared. Records and entities keep their slot numbers, and
// CG_DestructiblePoseSlot trusts a record's number without looking at the slot, so those must be
// reset as well.
void CG_ResetDestructiblePoses()
{
    memset(s_poses, 0, sizeof(s_poses));
}

DestructiblePose *CG_GetDestructiblePose(int slot)
{
    // Slots count from 1, which lets CG_DestructibleShakePiece pass on the 0 of a failed slot
    // search and get null back.
    if (slot < 1 || slot > CG_DESTRUCTIBLE_POSE_SLOTS)
        return nullptr;
    return &s_poses[slot - 1];
}

void CG_FreeDestructiblePose(int localClientNum, int slot)
{
    DestructiblePose *pose = CG_GetDestructiblePose(slot);
    if (!pose || !pose->destructibleID)
        return;
    // destructibleID is the slot's only link to its owner, so the ids on the record and entity are
    // cleared before the memset wipes it. The slot is freed even when the record or entity cannot
    // be found.
    if (Destructible *record = CG_DestructibleFromIndex(localClientNum, pose->destructibleID)) {
        record->destructiblePoseID = 0;
        if (centity_t *cent = CG_DestructibleEntity(localClientNum, record))
            cent->destructiblePoseID = 0;
    }
    memset(pose, 0, sizeof(*pose));
}

// The record's slot, taking the first free one; 0 when both are held by others.
static int CG_DestructiblePoseSlot(int localClientNum, centity_t *cent, Destructible *record)
{
    if (record->destructiblePoseID)
        return record->destructiblePoseID;
    // A record without an index is refused, because a destructibleID of 0 would leave the slot
    // looking free while the record used it.
    const int id = CG_GetDestructibleIndex(localClientNum, record);
    if (!id)
        return 0;
    for (int slot = 1; slot <= CG_DESTRUCTIBLE_POSE_SLOTS; ++slot) {
        DestructiblePose &pose = s_poses[slot - 1];
        if (pose.destructibleID)
            continue;
        pose.destructibleID = static_cast<uint16_t>(id);
        record->destructiblePoseID = static_cast<uint8_t>(slot);
        cent->destructiblePoseID = static_cast<uint8_t>(slot);
        return slot;
    }
    return 0;
}

// The bone's entry in the slot, a new one starting from the model's base pose of the bone; null
// when all 32 are taken.
static DestructibleBonePose *CG_DestructibleBonePose(DestructiblePose &pose, const XModel *model,
                                                     unsigned int bone, int piece)
{
    // Pieces on the same bone share one entry, which keeps the number of the piece that came
    // first.
    for (int i = 0; i < pose.count; ++i) {
        if (pose.bones[i].boneid == bone)
            return &pose.bones[i];
    }
    if (pose.count >= CG_DESTRUCTIBLE_POSE_BONES)
        return nullptr;
    DestructibleBonePose &entry = pose.bones[pose.count++];
    memset(&entry, 0, sizeof(entry));
    entry.boneid = static_cast<uint16_t>(bone);
    entry.piece = piece;
    const int boneIndex = model ? Destructible_FindBone(model, bone) : -1;
    // When the model lacks the bone or has no base pose, baseAngles stays at the zeros from the
    // memset.
    if (boneIndex >= 0 && model->basePose) {
        vec3_t axis[3];
        QuatToAxis(model->basePose[boneIndex].quat, axis);
        AxisToAngles(axis, entry.baseAngles);
    }
    return &entry;
}

static bool CG_DestructibleIsBlast(int mod)
{
    return mod == MOD_GRENADE_SPLASH || mod == MOD_PROJECTILE_SPLASH || mod == MOD_EXPLOSIVE || mod == MOD_BURNED;
}

void CG_DestructibleShakePiece(int localClientNum, centity_t *cent, int piece, const vec3_t point,
                               const vec3_t dir, int mod)
{
    Destructible *record = CG_DestructibleRecordOf(cent);
    if (!record || !record->pieceArray || piece < 0 || piece >= record->pieceCount)
        return;
    const PhysConstraints *constraints = record->ddef->pieces[piece].physConstraint;
    if (!constraints || !constraints->count)
        return;
    const unsigned int bone = Destructible_GetPieceBone(record, piece);
    if (!bone)
        return;
    DestructiblePose *pose = CG_GetDestructiblePose(CG_DestructiblePoseSlot(localClientNum, cent, record));
    if (!pose)
        return;
    DestructibleBonePose *entry = CG_DestructibleBonePose(*pose, record->ddef->model, bone, piece);
    if (!entry)
        return;
    const float scale = CG_DestructibleIsBlast(mod) ? 10.0f : 1.4f;
    // Burning uses this fixed kick and ignores the hit's point and direction, so the blast scale
    // above matters only for the other blast kinds.
    vec3_t kick = {0.75f, 0.0f, 1.5f};
    if (mod != MOD_BURNED) {
        // The hit's torque about the entity, in the bone's base frame.
        vec3_t r;
        vec3_t c;
        Vec3Sub(point, cent->pose.origin, r);
        Vec3Cross(r, dir, c);
        vec3_t axis[3];
        AnglesToAxis(entry->baseAngles, axis);
        vec3_t w;
        for (int k = 0; k < 3; ++k)
            w[k] = c[0] * axis[0][k] + c[1] * axis[1][k] + c[2] * axis[2][k];
        const float *shake = constraints->data[0].shakeScale;
        // Angles are pitch, yaw and roll, turning about y, z and x, so shakeScale, ordered by axis
        // here, is read as 1, 2, 0. With zero base angles, r = 10 0 0 and a bullet's dir = 0 1 0,
        // c is 0 0 10 and only yaw is kicked, by 14 * shake[2].
        kick[0] = w[1] * scale * shake[1];
        kick[1] = c[2] * scale * shake[2];
        kick[2] = w[0] * scale * shake[0];
    }
    vec3_t velocity;
    // The sum is tested in a local before it is stored: a non-finite velocity in the entry would
    // spoil each later kick added to it.
    Vec3Add(entry->angles_vel, kick, velocity);
    // A definition's scales can make it non-finite: the bone then keeps its motion.
    if (!std::isfinite(velocity[0]) || !std::isfinite(velocity[1]) || !std::isfinite(velocity[2]))
        return;
    Vec3Copy(velocity, entry->angles_vel);
}
