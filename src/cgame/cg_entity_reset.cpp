#include "cgame/cg_entity_reset.h"

#include <cstring>

#include "aim_assist/aim_assist.h"
#include "EffectsCore/fx_marks.h"
#include "bgame/bg_animstate_defs.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_trajectory.h"
#include "cgame/cg_actors.h"
#include "cgame/cg_animtrees.h"
#include "cgame/cg_bmodel.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_ents_vehicle.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_nitrous_vehicle.h"
#include "cgame/cg_physics_entity.h"
#include "cgame/cg_players.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_vehicle_pose.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_view_model.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_methods.h"
#include "cgame/cscr_movers.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cg_ents_missile.h"
#include "cgame/cg_scripted_anim.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_threads.h"
#include "demo/demo_play.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ragdoll/ragdoll.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/xanim.h"

namespace {

constexpr int kFirstFreedModelEntity = 110;
constexpr float kUnlinkedOrigin = 131072.0f;
constexpr uint32_t kFlagReset = 1u << 7;
constexpr uint32_t kFlagNotifyShutdown = 1u << 11;
constexpr int32_t kSolidBrushModel = 0xFFFFFF;
constexpr int kSpawnEventWindowMs = 201;

bool KeepsTypeStateOnSameUse(int eType)
{
    switch (eType) {
    case ET_PLAYER:
    case ET_PLAYER_CORPSE:
    case ET_HELICOPTER:
    case ET_VEHICLE:
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
    case ET_ZBARRIER: return true;
    default: return false;
    }
}

bool IsRagdollTrajectoryType(int trType)
{
    return trType >= TR_RAGDOLL && trType <= TR_RAGDOLL_INTERPOLATE;
}

void ReleaseRagdoll(int32_t *handle)
{
    if (*handle != 0 && *handle != -1)
        Ragdoll_Release(*handle);
    *handle = 0;
}

// One more slot for records outside the entity array (the predicted player's).
int16_t s_previousEventSequence[MAX_LOCAL_CLIENTS][CG_COLL_NODES + 1];

// The record's place in the entity array; -1 for a record outside it, which owns no tree entry,
// model instance or script object of its own.
int EntityNumber(int localClientNum, const centity_t *cent)
{
    const centity_t *first = CG_GetEntity(localClientNum, 0);
    if (cent < first || cent >= first + CG_COLL_NODES)
        return -1;
    return static_cast<int>(cent - first);
}

int16_t &PreviousEventSequence(const centity_t *cent)
{
    const int localClientNum = cent->pose.localClientNum;
    ASSERT(localClientNum == 0);
    const int number = EntityNumber(localClientNum, cent);
    return s_previousEventSequence[localClientNum][number < 0 ? CG_COLL_NODES : number];
}

// An actor corpse's record starts from the actor it is the body of: the actor's models and names
// on the corpse's own tree (in zombies one over the corpse's definition) posed as the actor was,
// and the actor's ragdoll. A record already holding that actor's body is kept.
void ResetActorCorpse(int localClientNum, CgameGlobals *cgameGlob, centity_t *cent)
{
    const int number = cent->nextState.number;
    const int corpseIndex = CG_ActorCorpseIndex(number);
    if (corpseIndex < 0) {
        Com_PrintWarning(CON_CHANNEL_DONT_FILTER, "Actor corpse entity %i is outside the corpse slots\n", number);
        CG_SetPreviousEventSequence(cent);
        return;
    }
    // The film plays this body itself.
    if (Demo_IsActorCorpseOwned(corpseIndex))
        return;
    const bool creating = (cent->nextState.lerp.eFlags & EF_CORPSE_CREATING) != 0;
    if (creating)
        PreviousEventSequence(cent) = 0;
    else
        CG_SetPreviousEventSequence(cent);
    cg_actor_info_t &corpse = CG_GetLocalClientStatics(localClientNum)->actorCorpseInfo[corpseIndex];
    // Whatever state the record played belongs to the body it held before.
    corpse.animApplied = {};
    const int actorNum = cent->nextState.lerp.u.actor.index.actorNum;
    if (!creating && corpse.actorIndex == actorNum)
        return;
    if (actorNum < 0 || actorNum >= CG_MAX_ACTORS) {
        Com_PrintWarning(CON_CHANNEL_DONT_FILTER, "Actor corpse entity %i names actor %i, not in [0, %i)\n", number,
                         actorNum, CG_MAX_ACTORS);
        return;
    }
    const cg_actor_info_t &actor = cgameGlob->actorinfo[actorNum];
    XAnimTree_s *tree = corpse.pAnimTree;
    corpse = actor;
    corpse.pAnimTree = tree;
    corpse.actorIndex = actorNum;
    corpse.animApplied = {};
    if (Com_SessionMode_IsZombiesGame()) {
        // The snapshot's aiType may name no loaded definition: the corpse keeps the tree it has.
        const AnimStateDef *def = BG_GetAnimStateDefForAiType(cent->nextState.lerp.u.actor.aiType & 0xFF);
        XAnim_s *anims = def ? def->anims : nullptr;
        if (anims && (!corpse.pAnimTree || XAnimGetAnims(corpse.pAnimTree) != anims)) {
            if (corpse.pAnimTree) {
                if (Com_GetClientDObj(number, localClientNum))
                    CG_FreeEntityDObj(localClientNum, number);
                XAnimFreeTree(corpse.pAnimTree, Hunk_FreeXAnimClient);
            }
            corpse.pAnimTree = XAnimCreateTree(anims, Hunk_AllocXAnimClient);
        }
    }
    if (corpse.pAnimTree && actor.pAnimTree && XAnimGetAnims(corpse.pAnimTree) == XAnimGetAnims(actor.pAnimTree))
        XAnimCloneAnimTree(actor.pAnimTree, corpse.pAnimTree);
    Ragdoll_TransferToCorpse(localClientNum, actor.entityNum, number);
    corpse.newModels = 1;
}

} // namespace

int16_t CG_GetPreviousEventSequence(const centity_t *cent)
{
    return PreviousEventSequence(cent);
}

void CG_SetPreviousEventSequenceValue(centity_t *cent, int16_t sequence)
{
    PreviousEventSequence(cent) = sequence;
}

void CG_ClearPreviousEventSequences()
{
    std::memset(s_previousEventSequence, 0, sizeof(s_previousEventSequence));
}

void CG_SetPreviousEventSequence(centity_t *cent)
{
    static DvarLookup s_newScheme{"cg_usNewEventQueueScheme"};
    const dvar_t *newScheme = Dvar_FindCached(&s_newScheme);
    const int16_t sequence = cent->nextState.eventSequence;
    if (!newScheme || !Dvar_GetBool(newScheme) || PreviousEventSequence(cent) >= sequence) {
        PreviousEventSequence(cent) = sequence;
        return;
    }
    for (int i = sequence; i > sequence - 4; --i) {
        if (cent->nextState.events[i & 3] == EV_ENT_SPAWNED_SENTINEL) {
            PreviousEventSequence(cent) = static_cast<int16_t>(i);
            return;
        }
    }
}

void CG_ResetEntity(int localClientNum, centity_t *cent, bool freeModel, bool keepTypeState)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const int number = EntityNumber(localClientNum, cent);
    const int eType = cent->nextState.eType;
    if (cent->prevState.useCount != cent->nextState.lerp.useCount || !KeepsTypeStateOnSameUse(eType)) {
        if (!cent->destructible || cent->nitrousVeh)
            CG_ReleaseEntity(localClientNum, cent, false);
        CG_ResetEntityTypeUnion(localClientNum, cent);
    }
    if (freeModel && cent->nextState.number >= kFirstFreedModelEntity && number >= 0)
        CG_FreeEntityDObj(localClientNum, number);
    if (number >= 0)
        AimAssist_ClearEntityReferences(localClientNum, number);
    cent->flags &= ~(kFlagReset | CENT_FLAG_PROCESSED);
    cent->prevState = cent->nextState.lerp;
    cent->pose.skinRequest = 0;
    BG_EvaluateTrajectoryFast(&cent->nextState.lerp.pos, cgameGlob->time, cent->pose.origin);
    BG_EvaluateTrajectoryFast(&cent->nextState.lerp.apos, cgameGlob->time, cent->pose.angles);
    ASSERT(cent->pose.localClientNum == localClientNum);
    cent->pose.eType = static_cast<uint8_t>(eType);
    if (number >= 0)
        CG_UnlinkEntity(localClientNum, number);
    // What the entity's looks and held weapon model were set to goes with the old entity, and so
    // do the trail and explosion effects bolted to it.
    R_ShaderConstantSetClear(&cent->scriptLooks.shaderConstants);
    CG_KillEntityTrailEffects(localClientNum, cent);
    if (number >= 0 && CG_GetDroppedWeaponDobjInfo(localClientNum, cent))
        CG_FreeDroppedWeaponDobjInfo(localClientNum, cent);
    if (!keepTypeState) {
        const int16_t sequence = cent->nextState.eventSequence;
        switch (eType) {
        case ET_GENERAL:
        case ET_MISSILE:
            if (!(cent->nextState.lerp.eFlags & EF_TIMED))
                PreviousEventSequence(cent) = 0;
            else if (cgameGlob->time - cent->nextState.lerp.u.anonymous.data[0] < kSpawnEventWindowMs)
                PreviousEventSequence(cent) = 0;
            else
                CG_SetPreviousEventSequence(cent);
            break;
        case ET_PLAYER:
            PreviousEventSequence(cent) = sequence;
            CG_ResetPlayerPose(localClientNum, cgameGlob, cent, freeModel);
            break;
        case ET_PLAYER_CORPSE:
            PreviousEventSequence(cent) = (cent->nextState.lerp.eFlags & EF_CORPSE_CREATING) ? 0 : sequence;
            CG_ResetCorpseInfo(localClientNum, cent);
            break;
        case ET_SCRIPTMOVER:
        case ET_ZBARRIER:
            CG_SetPreviousEventSequence(cent);
            if (cent->nextState.solid == kSolidBrushModel)
                CG_UpdateBModelWorldBounds(localClientNum, cent);
            break;
        case ET_ACTOR:
            CG_SetPreviousEventSequence(cent);
            CG_ResetActorEntity(localClientNum, cgameGlob, cent);
            break;
        case ET_TURRET:
            CG_SetPreviousEventSequence(cent);
            CG_ResetTurretPose(cent);
            break;
        case ET_HELICOPTER:
        case ET_PLANE:
        case ET_VEHICLE:
        case ET_VEHICLE_CORPSE:
            CG_SetPreviousEventSequence(cent);
            if (DObj *obj = number >= 0 ? CG_GetEntityDObj(localClientNum, number) : nullptr) {
                CG_ResetVehiclePose(cent);
                CG_Vehicle_PreControllers(localClientNum, obj, cent);
            }
            break;
        case ET_ACTOR_CORPSE: ResetActorCorpse(localClientNum, cgameGlob, cent); break;
        default: PreviousEventSequence(cent) = sequence; break;
        }
    }
    Vec3Set(cent->lastLinkedOrigin, kUnlinkedOrigin, kUnlinkedOrigin, kUnlinkedOrigin);
}

void CG_ReleaseEntity(int localClientNum, centity_t *cent, bool force)
{
    if (cent->nextState.eType > ET_ZBARRIER)
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const int number = EntityNumber(localClientNum, cent);
    if ((force || cent->nextState.number != cgameGlob->clientNum) && Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT)) {
        const unsigned int shutdown = SL_GetString("entityshutdown", 0);
        CScr_NotifyEntity(localClientNum, cent, shutdown, 0);
        SL_RemoveRefToString(shutdown);
        // An entity the scripts were told of (spawned, or a corpse being made) is seen off too; a
        // barrier only forgets it.
        if ((cent->flags & kFlagNotifyShutdown) &&
            (!Com_SessionMode_IsZombiesGame() || Com_LocalClient_IsPrimary(localClientNum))) {
            cent->flags &= ~kFlagNotifyShutdown;
            if (cent->nextState.eType != ET_ZBARRIER && number >= 0)
                CG_RunClientCallback(localClientNum, CG_SCRIPT_ENTITY_SHUTDOWN, true, number);
        }
        if (number >= 0)
            CScr_FreeEntityScriptObject(localClientNum, number);
    }
    if (cent->pose.isRagdoll || IsRagdollTrajectoryType(cent->prevState.pos.trType)) {
        cent->pose.isRagdoll = 0;
        ReleaseRagdoll(&cent->pose.ragdollHandle);
        ReleaseRagdoll(&cent->pose.killcamRagdollHandle);
        cent->prevState.pos.trType = TR_STATIONARY;
        cent->prevState.apos.trType = TR_STATIONARY;
    }
    if (number >= CG_MAX_SNAPSHOT_ENTITIES && (cent->flags & CENT_FLAG_CLIENT_TRIGGER) && !cent->pose.eType)
        CG_UnlinkEntityColl(localClientNum, number);
    if (cent->pose.physObjId != 0 && cent->pose.physObjId != -1) {
        if (number >= 0)
            CG_UnlinkEntityColl(localClientNum, number);
        CG_DestroyEntityPhysObj(cent);
        cent->prevState.pos.trType = TR_STATIONARY;
        cent->prevState.apos.trType = TR_STATIONARY;
    }
    // A failed marker goes with the entity too.
    cent->pose.physObjId = 0;
    // Its destructible record goes back to the pool, with the model built from its pieces.
    if (cent->destructible) {
        CG_FreeDestructible(localClientNum, cent->destructible);
        cent->destructible = nullptr;
        cent->destructiblePoseID = 0;
        if (number >= 0)
            CG_FreeEntityDObj(localClientNum, number);
    }
    CG_ReleaseNitrousVehicle(cent);
    // The client vehicle record (and its wheels' geometry cache) is the entity's no longer: a
    // vehicle that comes into the slot builds its own.
    CG_FreeClientVehicle(cent);
    CG_ReleasePlayerRigidBodies(cent);
    // The script side's records of the entity: a scripted animation, its link and its moves.
    CG_FreeScriptedRecord(localClientNum, cent);
    CG_FreeLinkRecord(localClientNum, cent);
    if (number >= 0 && number < CSCR_MAX_ENTITIES)
        CScr_GetMover(localClientNum, number) = CScrMover{};
    R_ShaderConstantSetClear(&cent->scriptLooks.shaderConstants);
    // Its impact marks go with it.
    if (number >= 0)
        FX_FreeEntityMarks(localClientNum, number);
}

void CG_ReleaseAllEntities(int localClientNum)
{
    for (int i = 0; i < CG_MAX_SNAPSHOT_ENTITIES; ++i)
        CG_ReleaseEntity(localClientNum, CG_GetEntity(localClientNum, i), true);
}

void CG_CopyNextTrajectories(centity_t *cent)
{
    cent->prevState.pos = cent->nextState.lerp.pos;
    cent->prevState.apos = cent->nextState.lerp.apos;
}
