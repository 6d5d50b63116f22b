/*
 * Builds, animates and draws the model instances of actors and their corpses, and runs their
 * client script callbacks. Both kinds go through CG_Actor_UpdateModels, which turns a
 * cg_actor_info_t record into a DObj over the record's animation tree. An actor's record sits in
 * the client's globals under the number its entity state carries; a corpse's sits in the client
 * statics and follows from its entity number. CG_ResetActorEntity prepares record and tree, and
 * CG_ActorNewSnapshot refreshes the instance. CG_Actor draws only an instance that already exists,
 * while CG_ActorCorpse refreshes its own first. The record's newModels flag requests a rebuild and
 * stays set until one succeeds.
 */
#include "cgame/cg_actors.h"

#include <cstring>

#include "bgame/bg_entity_state.h"
#include "EffectsCore/fx_marks.h"
#include "bgame/bg_actor_animstate.h"
#include "bgame/bg_animstate_defs.h"
#include "cgame/cg_animtrees.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_players.h"
#include "cgame/cg_ragdoll.h"
#include "cgame/cg_scripts.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_play.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_model.h"
#include "qcommon/com_dobj.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

#include "cgame/cg_ents.h"
#include "cgame/cg_fxtest.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_entitytypes.h"
#include "cgame/cscr_triggers.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "ragdoll/ragdoll.h"

namespace {

constexpr int kChannelCgame = 20;
constexpr float kRelinkOrigin = 131072.0f;
// eFlags: the corpse lies prone or crouches.
// eFlags: the entity is dead; every actor corpse is.
constexpr uint32_t kRenderFlagsActor = 0x400004;
constexpr uint32_t kRenderFlagsCorpse = 0x400000;
// Joined with kRenderFlagsCorpse this gives 0x400004, the value of kRenderFlagsActor, so a ragdoll
// corpse is drawn with the same base bits as an actor.
constexpr uint32_t kRenderFlagsRagdoll = 4;
// renderFlags bit 6: drawn only under the view conditions of CG_Actor.
constexpr uint32_t kRenderDrawConditional = 1u << 6;
// otherFlags of the predicted state.
constexpr uint32_t kOtherFlagsThirdPersonOnly = 1u << 1;
constexpr uint32_t kOtherFlagsShowAllInThirdPerson = 1u << 2;


// Byte 2 of a word of the type union.
int UnionByte2(const centity_t *cent, int word)
{
    return (static_cast<uint32_t>(cent->nextState.lerp.u.anonymous.data[word]) >> 16) & 0xFF;
}

// Index 0, an index outside the table and an empty table entry all come back as null, so the
// caller needs a single test.
XModel *GameModel(int localClientNum, int index)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    return cgs && index > 0 && index < CG_GAME_MODELS ? cgs->gameModels[index] : nullptr;
}

// The record's attachments: the first six named ones, each on its tag (a string reference the
// caller drops after the instance is made).
int AttachmentModels(const cg_actor_info_t *info, DObjModel *models, int numModels)
{
    // The list ends at the first empty name, so an attachment stored after a gap is not reached. A
    // model that fails to load is skipped without advancing numModels, which keeps the output
    // array dense.
    for (int k = 0; k < CG_CLIENT_ATTACHMENTS && info->attachModelNames[k][0]; ++k) {
        char name[CG_MODEL_NAME_SIZE];
        std::memcpy(name, info->attachModelNames[k], sizeof(name));
        name[sizeof(name) - 1] = 0;
        XModel *model = R_RegisterModel(name);
        if (!model) {
            Com_Printf(kChannelCgame, "Actor attachment model '%s' not found; left off\n", name);
            continue;
        }
        char tag[CG_MODEL_NAME_SIZE];
        std::memcpy(tag, info->attachTagNames[k], sizeof(tag));
        tag[sizeof(tag) - 1] = 0;
        DObjModel &entry = models[numModels++];
        entry = DObjModel{};
        entry.model = model;
        entry.boneName = static_cast<uint16_t>(SL_GetString(tag, 0));
        // The bit is picked by the record's place k, not by the output place. With a mask of 5
        // (binary 101), attachments 0 and 2 ignore collision, even if attachment 1 failed to load
        // and 2 moved up.
        entry.ignoreCollision = static_cast<uint8_t>((info->attachIgnoreCollision >> k) & 1);
    }
    return numModels;
}

// The impact marks of an actor's instance across its rebuild: those on models that stay follow
// them, those on models that went (all of them when no instance is left) go.
class MarksFollowModels {
public:
    MarksFollowModels(int localClientNum, int entnum, const DObj *obj) : m_localClientNum(localClientNum), m_entnum(entnum)
    {
        FX_SaveEntityMarkModels(&m_record, obj, false, 0);
    }
    ~MarksFollowModels()
    {
        // The instance is looked up again because the one given to the constructor may have been
        // freed or replaced since. A null result is the case where no instance is left.
        if (m_check)
            FX_CheckEntityMarkModels(&m_record, m_localClientNum, m_entnum,
                                     Com_GetClientDObj(m_entnum, m_localClientNum), false, 0);
    }
    // A copy would run the destructor's check a second time on the same saved marks.
    MarksFollowModels(const MarksFollowModels &) = delete;
    MarksFollowModels &operator=(const MarksFollowModels &) = delete;
    // The instance stays as it is.
    void Keep() { m_check = false; }

private:
    FxMarkDObjUpdateContext m_record;
    int m_localClientNum;
    int m_entnum;
    bool m_check = true;
};

// Compares the animation sets behind the trees, not the trees themselves, since an actor record
// and a corpse record each hold their own tree. Two missing trees count as equal.
bool SameAnims(const XAnimTree_s *a, const XAnimTree_s *b)
{
    return (a ? XAnimGetAnims(a) : nullptr) == (b ? XAnimGetAnims(b) : nullptr);
}

// The view conditions of an actor drawn only in some views.
bool ConditionalActorDrawn(int localClientNum, const centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const uint32_t otherFlags = static_cast<uint32_t>(cgameGlob->predictedPlayerState.otherFlags);
    // This flag decides alone: with it set, a first-person view draws nothing, whatever the second
    // flag or the actor's enemy says.
    if (otherFlags & kOtherFlagsThirdPersonOnly)
        return cgameGlob->renderingThirdPerson == 1;
    if ((otherFlags & kOtherFlagsShowAllInThirdPerson) && cgameGlob->renderingThirdPerson == 1)
        return true;
    // Without a deciding flag, the actor is drawn only for clients that are not its current enemy.
    return cent->nextState.eType == ET_ACTOR && cent->nextState.lerp.u.actor.enemy != cgameGlob->clientNum;
}

// The frame of the record's animation on the entity's instance, in the client's shared-game state.
void RunActorAnimation(int localClientNum, const centity_t *cent, cg_actor_info_t *info)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The animation code works on the shared-game state that bgs points at. When bgs belongs to
    // someone else, the step is skipped so that this client's actor is not run against foreign
    // state.
    if (!cgameGlob || bgs != &cgameGlob->bgs)
        return;
    AnimStateInfo state{info->pAnimTree, info->animApplied};
    BG_GetEntityAnimStateIndex(localClientNum, &cent->nextState, &state);
    // Written back so that the next call knows what is already playing on the tree;
    // CG_ResetActorEntity empties it to make everything apply again.
    info->animApplied = state.applied;
}

void RefuseOnce(centity_t *cent, const char *why)
{
    // The bit is shared with CG_GetActorInfo and CG_Actor_UpdateModels, so an entity prints one
    // refusal in total, and a later one for another reason stays silent.
    if (cent->renderFlags & CENT_RENDER_ACTOR_REFUSED)
        return;
    cent->renderFlags |= CENT_RENDER_ACTOR_REFUSED;
    Com_Printf(kChannelCgame, "Actor corpse entity %i %s; not drawn\n", cent->nextState.number, why);
}

void AddActorToScene(int localClientNum, centity_t *cent, DObj *obj, uint32_t renderFlags, const vec3_t lightingOrigin)
{
    CG_AddEntityDObjToScene(localClientNum, cent, obj, renderFlags, lightingOrigin, 0.0f, -1,
                            &cent->scriptLooks.shaderConstants);
}

} // namespace

void CG_Actor_UpdateModels(int localClientNum, centity_t *cent, cg_actor_info_t *info)
{
    // A null record is accepted, which lets CG_ActorNewSnapshot pass on the result of
    // CG_GetActorInfo without testing it.
    if (!info || !(cent->flags & CENT_FLAG_NEXT_VALID))
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int entnum = cent->nextState.number;
    const int modelIndex = CG_GetTeamModelIndex(localClientNum, cgameGlob, cent, cent->nextState.lerp.u.anonymous.data[2],
                                                cent->nextState.index, cent->nextState.enemyModel);
    DObj *obj = Com_GetClientDObj(entnum, localClientNum);
    // Must be made before anything below frees the instance, because it saves the marks from the
    // old one. Its destructor then settles them on every return path that does not call Keep.
    MarksFollowModels marks(localClientNum, entnum, obj);
    // Model index 0 means the entity shows no model: the tree is emptied and the instance goes,
    // but the record keeps its tree for a later model.
    if (info->pAnimTree && modelIndex == 0) {
        XAnimClearTree(info->pAnimTree);
        CG_FreeEntityDObj(localClientNum, entnum);
        return;
    }
    XModel *body = GameModel(localClientNum, modelIndex);
    if (obj) {
        // Nothing to do while no rebuild is requested and both tree and body are the ones in use.
        // Attachments are not compared, so a change to them alone needs newModels set to take
        // effect.
        if (!info->newModels && DObjGetTree(obj) == info->pAnimTree && DObjGetModel(obj, 0) == body) {
            marks.Keep();
            return;
        }
        CG_FreeEntityDObj(localClientNum, entnum);
    }
    if (!info->pAnimTree)
        return;
    // By now the old instance is gone, so the entity stays undrawn. newModels is left as it was.
    if (!body) {
        if (!(cent->renderFlags & CENT_RENDER_ACTOR_REFUSED)) {
            cent->renderFlags |= CENT_RENDER_ACTOR_REFUSED;
            Com_Printf(kChannelCgame, "Actor entity %i names model %i, which is not loaded; not drawn\n", entnum,
                       modelIndex);
        }
        return;
    }
    DObjModel models[1 + CG_CLIENT_ATTACHMENTS] = {};
    // The body has to stay at place 0: the unchanged test above reads model 0 of the instance to
    // recognise it.
    models[0].model = body;
    const int numModels = AttachmentModels(info, models, 1);
    Com_ClientDObjCreate(models, numModels, info->pAnimTree, entnum, localClientNum);
    // Drops the tag references taken by AttachmentModels, now that the instance is made. The body
    // at 0 has no tag, so the loop starts at 1.
    for (int i = 1; i < numModels; ++i) {
        if (models[i].boneName)
            SL_RemoveRefToString(models[i].boneName);
    }
    CG_RebindEntityRagdolls(cent);
    // Cleared only here, after the new instance exists, so that an update which ended early leaves
    // the request standing.
    info->newModels = 0;
    Vec3Set(cent->lastLinkedOrigin, kRelinkOrigin, kRelinkOrigin, kRelinkOrigin);
}

void CG_ResetActorEntity(int localClientNum, CgameGlobals *cgameGlob, centity_t *cent)
{
    cg_actor_info_t *info = CG_GetActorInfo(localClientNum, cent->nextState.number);
    if (!info || !cgameGlob)
        return;
    // No corpse matches the record any more.
    int32_t words[2] = {0, -1};
    // Overwrites the eight bytes that CG_ActorCorpseMatchesActor compares. As text the name is now
    // empty, but the four 0xFF bytes behind it still make it differ from a name field that is all
    // zero.
    std::memcpy(info->name, words, sizeof(words));
    if (cent->pose.isRagdoll) {
        cent->pose.isRagdoll = 0;
        // Both ragdolls go, the normal one and the kill camera's. The values 0 and -1 stand for no
        // ragdoll and are not released; zeroing the handle keeps a second reset from releasing it
        // again.
        for (int32_t *handle : {&cent->pose.ragdollHandle, &cent->pose.killcamRagdollHandle}) {
            if (*handle != 0 && *handle != -1)
                Ragdoll_Release(*handle);
            *handle = 0;
        }
    }
    // The tree is new or cleared: what it last played is played again.
    info->animApplied = {};
    if (Com_SessionMode_IsZombiesGame()) {
        // The snapshot's aiType may name no loaded definition: the actor keeps the tree it has.
        const AnimStateDef *def = BG_GetAnimStateDefForAiType(cent->nextState.lerp.u.actor.aiType & 0xFF);
        XAnim_s *anims = def ? def->anims : nullptr;
        // The tree is replaced only when it was made from other animations, so resetting an actor
        // of the same type reuses its tree.
        if (anims && (!info->pAnimTree || XAnimGetAnims(info->pAnimTree) != anims)) {
            if (info->pAnimTree) {
                // The instance was built over this tree, so it has to go before the tree is freed.
                if (Com_GetClientDObj(cent->nextState.number, localClientNum))
                    CG_FreeEntityDObj(localClientNum, cent->nextState.number);
                XAnimFreeTree(info->pAnimTree, Hunk_FreeXAnimClient);
            }
            info->pAnimTree = XAnimCreateTree(anims, Hunk_AllocXAnimClient);
        }
    }
    // Forces the rebuild even if tree and body turn out the same. Without a tree the function ends
    // below, and the request waits in the record for a later update.
    info->newModels = 1;
    if (!info->pAnimTree)
        return;
    XAnimClearTreeGoalWeights(info->pAnimTree, 0, 0.0f, -1);
    CG_Actor_UpdateModels(localClientNum, cent, info);
}

int CG_GetActorScriptedAnim(int localClientNum, int entnum)
{
    // Checked here because CG_GetActorInfo looks the entity up without testing its number.
    if (entnum < 0 || entnum >= CG_MAX_ENTITIES)
        return 0;
    const cg_actor_info_t *info = CG_GetActorInfo(localClientNum, entnum);
    return info ? info->animScriptedAnim : 0;
}

bool CG_ActorCorpseMatchesActor(int localClientNum, int corpseIndex)
{
    if (corpseIndex < 0 || corpseIndex >= CG_MAX_ACTOR_CORPSES)
        return false;
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgs || !cgameGlob)
        return false;
    const cg_actor_info_t &corpse = cgs->actorCorpseInfo[corpseIndex];
    // An index outside the actor table means the corpse has no source actor, and it must not be
    // used to index actorinfo.
    if (corpse.actorIndex < 0 || corpse.actorIndex >= CG_MAX_ACTORS)
        return false;
    const cg_actor_info_t &actor = cgameGlob->actorinfo[corpse.actorIndex];
    // Model name, the eight name bytes and the animation set must all agree. A reset actor fails
    // on the name bytes, so a slot reused for a new actor does not pass for the old one.
    return !std::strncmp(corpse.model, actor.model, sizeof(corpse.model)) && !std::memcmp(corpse.name, actor.name, 8) &&
           SameAnims(corpse.pAnimTree, actor.pAnimTree);
}

cg_actor_info_t *CG_GetActorInfo(int localClientNum, int entnum)
{
    centity_t *cent = CG_GetEntity(localClientNum, entnum);
    // Corpses get null here too; their records are reached through CG_ActorCorpseIndex instead.
    if (cent->nextState.eType != ET_ACTOR)
        return nullptr;
    const int actorNum = cent->nextState.lerp.u.actor.index.actorNum;
    if (actorNum < 0 || actorNum >= CG_MAX_ACTORS) {
        if (!(cent->renderFlags & CENT_RENDER_ACTOR_REFUSED)) {
            cent->renderFlags |= CENT_RENDER_ACTOR_REFUSED;
            Com_Printf(kChannelCgame, "Actor entity %i names actor %i, not in [0, %i); not drawn\n", entnum, actorNum,
                       CG_MAX_ACTORS);
        }
        return nullptr;
    }
    return &CG_GetLocalClientGlobals(localClientNum)->actorinfo[actorNum];
}

int CG_ActorCorpseIndex(int entnum)
{
    // Entity 54 gives 0 and 61 gives 7; 53 would give -1 and 62 would give 8, and both are
    // answered with -1.
    const int index = entnum - CG_ACTOR_CORPSE_FIRST_ENTITY;
    return index >= 0 && index < CG_MAX_ACTOR_CORPSES ? index : -1;
}

// The index shares a word of the type union, and the word depends on the entity type: 7 for script
// movers, 5 for actors and corpses.
int CG_GetActorCallbackIndex(const centity_t *cent)
{
    switch (cent->nextState.eType) {
    case ET_SCRIPTMOVER: return UnionByte2(cent, 7);
    case ET_ACTOR:
    case ET_ACTOR_CORPSE: return UnionByte2(cent, 5);
    default: return 0;
    }
}

void CG_RunEntityTypeSpawnCallback(int localClientNum, centity_t *cent)
{
    if (cent->nextState.number >= CG_MAX_SNAPSHOT_ENTITIES || (cent->renderFlags & CENT_RENDER_SCRIPTED_ANIM_STARTED) ||
        !CG_ScriptsEnabled() || !Com_LocalClient_IsPrimary(localClientNum))
        return;
    // Set only after the tests above, so an entity met while scripts are off gets its chance
    // later. It is set before the type lookup, so an entity without a type or main function is not
    // tried again.
    cent->renderFlags |= CENT_RENDER_SCRIPTED_ANIM_STARTED;
    const int index = CG_GetActorCallbackIndex(cent);
    const CScrActorTypeScript *type = index ? CScr_GetActorTypeScript(index) : nullptr;
    if (!type || !type->main || !Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    const unsigned short thread =
        Scr_ExecEntThread(SCRIPTINSTANCE_CLIENT, cent->nextState.number, 0, localClientNum, type->main, 0);
    Scr_FreeThread(SCRIPTINSTANCE_CLIENT, thread);
}

void CG_Actor(int localClientNum, centity_t *cent)
{
    if (CG_IsEntityHidden(cent))
        return;
    cg_actor_info_t *info = CG_GetActorInfo(localClientNum, cent->nextState.number);
    if (!info)
        return;
    CG_UpdateEntityWaterRipples(localClientNum, cent);
    // Without an instance nothing below runs, so the spawn callbacks also wait until the models
    // have been built.
    DObj *obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj)
        return;
    CG_RunEntityTypeSpawnCallback(localClientNum, cent);
    if (CG_ShouldRunSpawnedCallback(localClientNum, cent)) {
        // CG_ActorNewSnapshot sends no "enemy" notify before this flag is set, so scripts hear of
        // the spawn first.
        cent->flags |= CENT_FLAG_SPAWN_NOTIFIED;
        CG_RunClientCallback(localClientNum, CG_SCRIPT_ENTITYSPAWNED, true, cent->nextState.number);
    }
    RunActorAnimation(localClientNum, cent, info);
    // Actors always use these fixed prone values; they are rewritten on each call before the actor
    // is drawn.
    cent->pose.u.actor.proneType = 1;
    cent->pose.u.actor.proneRoll = 0.0f;
    cent->pose.u.actor.proneHeight = 0.0f;
    vec3_t lightingOrigin;
    Vec3Copy(cent->pose.origin, lightingOrigin);
    lightingOrigin[2] += 32.0f;
    if (cent->pose.isRagdoll)
        CG_UpdateRagdollOrigin(cent);
    // An actor outside the camera's view is not drawn.
    vec3_t mins, maxs, absMins, absMaxs;
    CG_GetEntityRadiusBounds(cent, obj, mins, maxs, absMins, absMaxs);
    // Culling skips only the drawing. Animation has already run, and the trigger touch below still
    // follows.
    if (!R_DpvsBoxCulledByCamera(absMins, absMaxs, localClientNum)) {
        uint32_t renderFlags = kRenderFlagsActor | CG_SetInfraredShaderParams(localClientNum, cent);
        if (Com_SessionMode_IsZombiesGame())
            renderFlags |= CG_SetSonarShaderParams(localClientNum, cent, false);
        if (Demo_IsPlaying())
            renderFlags |= Demo_GetLockHighlightFlags(cent);
        if (!(cent->renderFlags & kRenderDrawConditional) || ConditionalActorDrawn(localClientNum, cent))
            AddActorToScene(localClientNum, cent, obj, renderFlags, lightingOrigin);
    }
    // Drawn or not, the actor touches the client triggers.
    if (cent->nextState.eType == ET_ACTOR && Com_LocalClient_IsPrimary(localClientNum))
        CG_DoTouchTriggers(cent, localClientNum);
}

void CG_ActorCorpse(int localClientNum, centity_t *cent)
{
    if (CG_IsEntityHidden(cent))
        return;
    const int corpseIndex = CG_ActorCorpseIndex(cent->nextState.number);
    if (corpseIndex < 0) {
        RefuseOnce(cent, "is outside 54 .. 61");
        return;
    }
    // Every corpse the server makes is dead; one that is not holds no body of a record.
    if (!(static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_DEAD)) {
        RefuseOnce(cent, "is not marked dead");
        return;
    }
    if (Demo_IsActorCorpseHidden(localClientNum, corpseIndex))
        return;
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgs)
        return;
    cg_actor_info_t &record = cgs->actorCorpseInfo[corpseIndex];
    // Usually returns early because nothing changed. The instance must be fetched after this call,
    // since the call may free or replace it.
    CG_Actor_UpdateModels(localClientNum, cent, &record);
    DObj *obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj)
        return;
    RunActorAnimation(localClientNum, cent, &record);
    const uint32_t eFlags = static_cast<uint32_t>(cent->nextState.lerp.eFlags);
    vec3_t lightingOrigin;
    Vec3Copy(cent->pose.origin, lightingOrigin);
    // Raises the lighting point above the origin by posture: 12 units prone, 20 crouching, 32
    // otherwise. Prone is tested first and wins if both bits are set.
    lightingOrigin[2] += (eFlags & EF_PRONE) ? 12.0f : (eFlags & EF_CROUCHING) ? 20.0f : 32.0f;
    const uint32_t renderFlags = kRenderFlagsCorpse | (cent->pose.isRagdoll ? kRenderFlagsRagdoll : 0);
    AddActorToScene(localClientNum, cent, obj, renderFlags, lightingOrigin);
}

void CG_ReposeActorCorpse(int localClientNum, centity_t *cent)
{
    const int corpseIndex = CG_ActorCorpseIndex(cent->nextState.number);
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (corpseIndex < 0 || !cgs || cent->nextState.eType != ET_ACTOR_CORPSE)
        return;
    cg_actor_info_t &record = cgs->actorCorpseInfo[corpseIndex];
    // Without this the update would find the same tree and body and keep the present instance.
    record.newModels = 1;
    CG_Actor_UpdateModels(localClientNum, cent, &record);
}

void CG_ActorNewSnapshot(int localClientNum, centity_t *cent)
{
    // Runs before the returns below, so every local client gets its models, even one that sends no
    // notify.
    CG_Actor_UpdateModels(localClientNum, cent, CG_GetActorInfo(localClientNum, cent->nextState.number));
    if (Com_SessionMode_IsZombiesGame() && !Com_LocalClient_IsPrimary(localClientNum))
        return;
    // Notifies only on a change between the previous and the new state, and only after the spawn
    // callback has been announced.
    if (!(cent->flags & CENT_FLAG_SPAWN_NOTIFIED) ||
        cent->prevState.u.actor.enemy == cent->nextState.lerp.u.actor.enemy ||
        !Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    const unsigned int enemy = SL_GetString("enemy", 0);
    CScr_NotifyEntity(localClientNum, cent, enemy, 0);
    SL_RemoveRefToString(enemy);
}
