/*
 * Draws general models, dropped weapons and script movers, with team, infrared, sonar and
 * weapon-model helpers beside them. Each draw handler deals with hidden entities first, then
 * refreshes the entity's DObj from a model index, chooses a lighting point and render flags, and
 * passes them to CG_AddEntityDObjToScene, which drops the add when no renderer frame is open.
 * Shader constants are written into the entity's own scriptLooks set, so they have to be in place
 * before the add. The sonar rings and the entity's hidden-part bits carry over from one call to
 * the next.
 */
#include "cgame/cg_ents_general.h"

#include "qcommon/com_sessionmode.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_factions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_actors.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_laser.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_utils.h"
#include "cgame/cg_player_highlight.h"
#include "cgame/cg_view_model.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_weapon_options.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cscr_appearance.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "cgame/cg_ragdoll_queries.h"
#include "cgame/cg_destructible_break.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_world.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "client/client.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "EffectsCore/fx_marks.h"
#include "qcommon/com_dobj.h"

namespace {

// Set for script movers and items that have EF2_FORCE_NO_CULL.
constexpr uint32_t kRenderFlag26 = 0x4000000;
constexpr uint32_t kRenderRagdollOrBroken = 4;
constexpr uint32_t kRenderMoverSwap = 0x20000;
constexpr int kPerkScavenger = 53;
constexpr int kClassGrenade = 5;
constexpr int kClassKillstreakAltStored = 12;
// The value of solid that marks a brush model entity; its index then names a brush model, not a
// game model.
constexpr int kBrushModelSolid = 0xFFFFFF;
constexpr uint32_t kOtherFlagsFollowing = 1u << 1;
constexpr int kLinkFlagViewLocked = 1 << 2;

// Both scene paths, brush models and DObjs, ask this first, so the entity handlers can run with no
// renderer open.
bool InRendererFrame()
{
    return rg.registered && rg.inFrame;
}

// Index 0 stands for no model and gives null, as does an index outside the table or a client
// without statics.
XModel *GameModel(int localClientNum, int index)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    return cgs && index > 0 && index < CG_GAME_MODELS ? cgs->gameModels[index] : nullptr;
}

// The source depends on the entity type: players go through the client table, actors use their own
// union member, the rest the low four bits of teamAndOwnerIndex. A player whose clientNum lies
// past the table falls through to the last source instead of reading beyond the table.
int EntityTeam(const CgameGlobals *cgameGlob, const centity_t *cent)
{
    if (cent->nextState.eType == ET_PLAYER && cent->nextState.clientNum < CG_MAX_CLIENTS)
        return cgameGlob->clientinfo[cent->nextState.clientNum].team;
    if (cent->nextState.eType == ET_ACTOR)
        return cent->nextState.lerp.u.actor.team;
    return cent->nextState.lerp.faction.teamAndOwnerIndex & 0xF;
}

// The modulo wraps a client number past the table back into it.
int LocalTeam(const CgameGlobals *cgameGlob)
{
    return cgameGlob->clientinfo[cgameGlob->clientNum % CG_MAX_CLIENTS].team;
}

// Items with eFlags2 bit 23 show only to a scavenger.
bool ItemVisibleToLocalPlayer(const CgameGlobals *cgameGlob, const centity_t *cent)
{
    if (!(static_cast<uint32_t>(cent->nextState.lerp.eFlags2) & EF2_SCAVENGER_ITEM))
        return true;
    return PM_PlayerOrWeaponHasPerk(&cgameGlob->predictedPlayerState, kPerkScavenger);
}

// Not a pure query: the infrared branch also writes the entity's shader constants.
uint32_t ScriptMoverRenderFlags(int localClientNum, centity_t *cent)
{
    uint32_t flags = 0;
    // A destructible breaking apart (its own bone pose, or pieces in physics) or a ragdoll.
    if (cent->destructible ? cent->destructiblePoseID != 0 || CG_DestructibleHasPhysicsPieces(cent->destructible)
                           : cent->pose.isRagdoll != 0)
        flags |= kRenderRagdollOrBroken;
    const uint32_t eFlags2 = static_cast<uint32_t>(cent->nextState.lerp.eFlags2);
    if (eFlags2 & EF2_FORCE_NO_CULL)
        flags |= kRenderFlag26;
    // The type test guards the read of u.scriptMover, a union member that means something only for
    // script movers.
    if ((cent->flags & CENT_FLAG_NEXT_VALID) && cent->nextState.eType == ET_SCRIPTMOVER &&
        (cent->prevState.u.scriptMover.flags & 1) && (cent->renderFlags & CENT_RENDER_MOVER_SHOWS_SWAP))
        flags |= kRenderMoverSwap;
    if (eFlags2 & EF2_DRAW_INFRARED)
        flags |= CG_SetInfraredShaderParams(localClientNum, cent);
    return flags;
}

// Usable indices run from 1 to the brush model count less one; 0 and anything past the end draw
// nothing.
void AddBrushModel(const centity_t *cent)
{
    const int index = cent->nextState.index;
    if (!InRendererFrame() || index <= 0 || index >= R_GetBrushModelCount())
        return;
    if (const GfxBrushModel *bmodel = R_GetBrushModel(index))
        R_AddBrushModelToScene(bmodel, cent->pose.origin, cent->pose.angles, cent->nextState.number, 0);
}

} // namespace

// The centre is taken per axis from the absolute bounds: 10 and 30 give 20.
void CG_GetLightingOrigin(const centity_t *cent, vec3_t out, const DObj *obj)
{
    ASSERT(obj);
    if (cent->renderFlags & CENT_RENDER_LIGHTING_AT_ORIGIN) {
        Vec3Copy(cent->pose.origin, out);
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = (cent->pose.absMin[i] + cent->pose.absMax[i]) * 0.5f;
}

// The null test on obj comes before the model count, so a missing instance is a plain false.
bool CG_SceneTakesDObj(int entnum, const DObj *obj)
{
    return InRendererFrame() && entnum >= 0 && entnum < gfxCfg.entCount && obj && obj->numModels > 0;
}

// The entity and client ranges are tested again here because CG_SceneTakesDObj knows only the
// renderer's entity count and no client. Script render flags and scale are merged in at this
// point, so callers pass only their own flags.
void CG_AddEntityDObjToScene(int localClientNum, centity_t *cent, DObj *obj, uint32_t renderFlags,
                             const vec3_t lightingOrigin, float materialParam, int secondaryModelIndex,
                             const GfxShaderConstantSet *shaderConstants, int overrideHead)
{
    ASSERT(obj);
    const int entnum = cent->nextState.number;
    if (!CG_SceneTakesDObj(entnum, obj) || entnum >= CG_MAX_ENTITIES || localClientNum < 0 ||
        localClientNum >= MAX_LOCAL_CLIENTS)
        return;
    // The entity's own pose, which the renderer keeps for the frame: its skeleton then runs the
    // entity's bone controllers.
    const uint32_t param = std::bit_cast<uint32_t>(materialParam);
    // param carries the float's bit pattern, not a converted integer: 1.0f goes through as
    // 0x3F800000.
    R_AddDObjToScene(obj, &cent->pose, entnum, renderFlags | CScr_GetEntityRenderFlags(cent), lightingOrigin, param,
                     0.0f, secondaryModelIndex, overrideHead, shaderConstants, 0.0f, CScr_GetEntityScale(cent), false);
}

// A dropped or carried weapon shows its owner's looks (camouflage, clan tag): the head of the
// overrides it adds, -1 for an entity without a weapon record. The constants go with the add.
static int DroppedWeaponLooks(int localClientNum, centity_t *cent, const GfxShaderConstantSet **constants)
{
    int head = -1;
    *constants = nullptr;
    if (const WeaponDobjInfo *info = CG_GetDroppedWeaponDobjInfo(localClientNum, cent)) {
        // The set belongs to the entity, so the pointer handed out stays good after this function
        // returns.
        GfxShaderConstantSet *set = &cent->scriptLooks.shaderConstants;
        CG_ApplyWeaponRenderOptions(localClientNum, cent->pose.origin, WEAPON_SLOT_HAND,
                                    static_cast<uint32_t>(cent->nextState.renderOptions), info, set, &head);
        *constants = set;
    }
    return head;
}

// A hidden entity leaves before the update, so its instance is neither made nor refreshed by this
// call.
void CG_General(int localClientNum, centity_t *cent)
{
    if (CG_IsEntityHidden(cent))
        return;
    DObj *obj = CG_UpdateEntityDObj(localClientNum, cent->nextState.number, ET_GENERAL,
                                    GameModel(localClientNum, cent->nextState.index), nullptr);
    if (!obj)
        return;
    vec3_t lighting;
    CG_GetLightingOrigin(cent, lighting, obj);
    CG_AddEntityDObjToScene(localClientNum, cent, obj, 0, lighting, 0.0f);
}

void CG_Item(int localClientNum, centity_t *cent)
{
    if (CG_IsEntityHidden(cent))
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!ItemVisibleToLocalPlayer(cgameGlob, cent))
        return;
    // The weapon comes from the snapshot: one outside the table draws nothing.
    const WeaponDef *def = BG_GetKnownWeaponDef(cent->nextState.weapon);
    if (!def || !def->worldModel)
        return;
    // Slot 1 is chosen only when it holds a model, so the missing-model error below can only
    // concern slot 0. The two excluded classes use slot 0 whatever the weapon's flag says.
    const bool stowed = def->useDroppedModelAsStowed && def->worldModel[1] && def->weaponClass != kClassGrenade &&
                        def->weaponClass != kClassKillstreakAltStored;
    const int modelIndex = stowed ? 1 : 0;
    XModel *model = def->worldModel[modelIndex];
    // An unknown weapon is skipped above, but a known one with an empty slot 0 raises an error;
    // ERR_DROP does not come back here, so the update never sees the null model.
    if (!model) {
        const WeaponVariantDef *variant = BG_GetWeaponVariantDef(cent->nextState.weapon);
        Com_Error(ERR_DROP, "\x15No XModel loaded for weap index %i, model %i (%s)",
                  BG_GetWeaponIndex(cent->nextState.weapon), modelIndex,
                  variant && variant->szInternalName ? variant->szInternalName : "");
    }
    DObj *obj = CG_UpdateEntityDObj(localClientNum, cent->nextState.number, ET_ITEM, model, nullptr);
    if (!obj)
        return;
    vec3_t lighting;
    Vec3Copy(cent->pose.origin, lighting);
    // Items are lit from four units above their origin, not from the bounds centre, so
    // CENT_RENDER_LIGHTING_AT_ORIGIN plays no part.
    lighting[2] += 4.0f;
    uint32_t flags = (static_cast<uint32_t>(cent->nextState.lerp.eFlags2) & EF2_FORCE_NO_CULL) ? kRenderFlag26 : 0;
    if (Demo_IsPlaying())
        flags |= Demo_GetLockHighlightFlags(cent);
    const GfxShaderConstantSet *constants = nullptr;
    const int head = DroppedWeaponLooks(localClientNum, cent, &constants);
    // The head and the constants come from the same lookup; without a weapon record they are -1
    // and null, the same as the defaults of the scene add.
    CG_AddEntityDObjToScene(localClientNum, cent, obj, flags, lighting, 0.0f, -1, constants, head);
}

// The owner, or anyone looking at an entity without an enemy model, gets model; a teamless entity
// shows enemyModel to all others. For example, teamAndOwnerIndex 0x32 is owner 3 on team 2: client
// 3 gets model, and another client gets it only if its team is 2.
int CG_GetTeamModelIndex(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent, int team,
                         int model, int enemyModel)
{
    (void)localClientNum;
    const int owner = cent->nextState.lerp.faction.teamAndOwnerIndex >> 4;
    if (enemyModel == 0 || owner == cgameGlob->clientNum)
        return model;
    if (team == 0)
        return enemyModel;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    int localTeam = LocalTeam(cgameGlob);
    // While following another player outside the kill cam, the team of the followed player
    // decides, not the viewer's own.
    if ((static_cast<uint32_t>(ps.otherFlags) & kOtherFlagsFollowing) && !cgameGlob->inKillCam)
        localTeam = cgameGlob->clientinfo[ps.clientNum % CG_MAX_CLIENTS].team;
    return team == localTeam ? model : enemyModel;
}

DObj *CG_UpdateScriptMoverDObj(int localClientNum, centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    int index = cent->nextState.index;
    // With this flag set the index is final and the choice by team is skipped.
    if (!(cent->renderFlags & CENT_RENDER_MOVER_USES_INDEX))
        index = CG_GetTeamModelIndex(localClientNum, cgameGlob, cent, cent->nextState.lerp.faction.teamAndOwnerIndex & 0xF,
                                     cent->nextState.index, cent->nextState.enemyModel);
    return CG_UpdateEntityDObj(localClientNum, cent->nextState.number, cent->nextState.eType,
                               GameModel(localClientNum, index), nullptr);
}

bool CG_IsLocalPlayerLockedTo(int localClientNum, const centity_t *cent)
{
    if (!CL_LocalClient_IsActive(localClientNum))
        return false;
    const player_state_t &ps = CG_GetLocalClientGlobals(localClientNum)->predictedPlayerState;
    // viewlocked_entNum counts only while the link flag is set; otherwise its value is ignored.
    return (ps.linkFlags & kLinkFlagViewLocked) && ps.viewlocked_entNum == cent->nextState.number;
}

bool CG_IsEntityOnLocalTeam(int localClientNum, const centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return false;
    const int team = EntityTeam(cgameGlob, cent);
    // Team 0 is nobody's team, so two teamless entities are not friends.
    return team != 0 && team == LocalTeam(cgameGlob);
}

// The next state must be valid before the call. Entities of other types are left alone, so a
// caller need not filter them.
void CG_UpdateScriptMoverAnims(int localClientNum, centity_t *cent)
{
    ASSERT(cent->flags & CENT_FLAG_NEXT_VALID);
    if (cent->nextState.eType == ET_SCRIPTMOVER || cent->nextState.eType == ET_VEHICLE)
        BG_UpdateScriptMoverAnim(localClientNum, cent);
}

// The flags and the constants belong together: a caller that gets 0 finds the set untouched, and
// otherwise the heat and glow values have been written before the flags are returned.
uint32_t CG_SetInfraredShaderParams(int localClientNum, centity_t *cent)
{
    if (!CG_IsInfraredActive(localClientNum))
        return 0;
    if (CG_IsEntityOnLocalTeam(localClientNum, cent) && CG_DvarInt("cg_infraredFriendlies", 0) < 2)
        return 0;
    GfxShaderConstantSet *set = &cent->scriptLooks.shaderConstants;
    CG_SetEntityWeaponHeatParam(localClientNum, &cent->nextState, set);
    // A negative slot means the set took no constant; the glow is then left out, but the flags are
    // still returned.
    if (const int glow = R_ShaderConstantSetAddConstant(set, "weaponParam0"); glow >= 0)
        R_ShaderConstantSetSetX(set, glow, 1.0f);
    return CG_GetInfraredMaterialFlags();
}

namespace {

// Ring length in samples, one for each recorded call, not a time.
constexpr int kSonarSamples = 60;
constexpr uint32_t kRenderFlagSonar = 0x1000000;

// Each actor's ring of per-frame movement samples and where the last one was taken.
struct SonarRing {
    float samples[kSonarSamples];
    // The slot the next sample overwrites; between calls the newest sample sits one behind it.
    int index;
    // Until this is set, lastOrigin holds no position and the movement counts as zero.
    bool hasOrigin;
    vec3_t lastOrigin;
};
// Indexed by actor number, not entity number.
SonarRing s_sonar[MAX_LOCAL_CLIENTS][CG_MAX_ACTORS];

} // namespace

// A zero sample means no movement, so a cleared actor starts at full strength, and its first step
// is not measured from the world origin.
void CG_ClearSonarSamples()
{
    std::memset(s_sonar, 0, sizeof(s_sonar));
}

// Each call that gets past the early exits records one movement sample for the actor, then turns
// the mean of the newest ones into the strength v: higher samples give a weaker v. A sample is the
// distance moved since the last recorded call, so this needs to run once per actor per frame; a
// second call at the same pose would measure no movement.
uint32_t CG_SetSonarShaderParams(int localClientNum, centity_t *cent, bool noFade)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Read before the type is known, but used as an index only after the ET_ACTOR and range tests
    // below.
    const int actor = cent->nextState.lerp.u.actor.index.actorNum;
    if (!cgameGlob || !cgameGlob->sonarActive || cent->nextState.eType != ET_ACTOR || actor < 0 ||
        actor >= CG_MAX_ACTORS || localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return 0;
    const bool friendly = CG_IsEntityOnLocalTeam(localClientNum, cent);
    // The zombies' sonar shows friends too.
    if (friendly && !CG_IsZombiesSonarGranted(cgameGlob) && CG_DvarBool("cg_sonarAttachmentHideFriendlies", true))
        return 0;
    const float range = CG_GetSonarRange(localClientNum, cgameGlob);
    if (range <= 0.0f)
        return 0;
    // The range test above keeps this division defined; d is 0 at the viewer and 1 at the range or
    // beyond.
    const float d = Clamp01(Vec3Distance(cgameGlob->refdef.vieworg, cent->pose.origin) / range);
    // A distance that is still NaN after the clamp stops here, before the pose is stored in the
    // ring.
    if (!std::isfinite(d))
        return 0;
    SonarRing &ring = s_sonar[localClientNum][actor];
    float sample = 1.0f;
    if (!noFade) {
        // The movement per call that counts as full. With the fallback values, d = 0.5 gives 3.0 *
        // 0.5 + 2.2 = 3.7, so a step of 1.85 units becomes a sample of 0.5. The nearer the actor,
        // the more it may move before it fades.
        const float scale = CG_DvarFloat("cg_sonarAttachmentDistanceFactor", 3.0f) * (1.0f - d) +
                            CG_DvarFloat("cg_sonarAttachmentMaxSpeed", 2.2f);
        float moved = ring.hasOrigin ? Vec3Distance(cent->pose.origin, ring.lastOrigin) : 0.0f;
        // A friend that must not fade counts as still; the dead test comes later and overrides
        // this.
        if (friendly && !CG_DvarBool("cg_sonarAttachmentFadeFriendlies", true))
            moved = 0.0f;
        // A dead actor records full movement, so it fades out as its older samples leave the
        // window instead of vanishing at once.
        if (static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_DEAD)
            moved = scale;
        sample = scale > 0.0f && std::isfinite(moved) ? moved / scale : 1.0f;
    }
    // The pose is stored also when noFade skips the measurement, so the next measured step starts
    // from here.
    Vec3Copy(cent->pose.origin, ring.lastOrigin);
    ring.hasOrigin = true;
    if (ring.index < 0 || ring.index >= kSonarSamples)
        ring.index = 0;
    ring.samples[ring.index] = sample;
    // The fallback 0.8 gives 48 of the 60 samples. The lower clamp keeps at least one, so the mean
    // never divides by zero.
    const int n = std::clamp(static_cast<int>(CG_DvarFloat("cg_sonarAttachmentSpeedDelay", 0.8f) * kSonarSamples), 1,
                             kSonarSamples);
    float sum = 0.0f;
    // Walks back from the newest sample. Adding the ring size keeps the remainder from going
    // negative: from index 2, k = 3 reads slot 59.
    for (int k = 0; k < n; ++k)
        sum += ring.samples[(ring.index - k + kSonarSamples) % kSonarSamples];
    ring.index = (ring.index + 1) % kSonarSamples;
    const float v = std::min(1.0f - sum / static_cast<float>(n), 1.0f);
    // Samples above 1 can push v below zero; written as a negated test, this refuses NaN as well.
    if (!(v > 0.0f))
        return 0;
    GfxShaderConstantSet *set = &cent->scriptLooks.shaderConstants;
    // Strength and nearness go into the first two components for friends and into the last two for
    // others, so the constant itself tells them apart.
    if (const int slot = R_ShaderConstantSetAddConstant(set, "scriptVector7"); slot >= 0) {
        if (friendly)
            R_ShaderConstantSetSetFloat4(set, slot, v, 1.0f - d, 0.0f, 0.0f);
        else
            R_ShaderConstantSetSetFloat4(set, slot, 0.0f, 0.0f, v, 1.0f - d);
    }
    if (const int slot = R_ShaderConstantSetAddConstant(set, "weaponParam0"); slot >= 0)
        R_ShaderConstantSetSetX(set, slot, v);
    return kRenderFlagSonar;
}

float CG_GetScriptMoverFade(int localClientNum, const centity_t *cent)
{
    // No pose here carries a fade start time, and destructibles keep no fade of their own.
    (void)localClientNum;
    (void)cent;
    return 0.0f;
}

// Seat 0 is the driver's. The lowest-numbered match wins, and infoValid keeps an unused client
// entry from matching.
int CG_GetVehicleDriverClient(int localClientNum, const centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int maxClients = Com_GetMaxClients();
    for (int i = 0; i < maxClients; ++i) {
        const cg_client_info_t &ci = cgameGlob->clientinfo[i];
        if (ci.infoValid && ci.attachedVehEntNum == cent->nextState.number && ci.attachedVehSeat == 0)
            return i;
    }
    return ENTITYNUM_NONE;
}

// The order decides what a mover gets: a hidden one runs no spawn callback, and a brush model runs
// the callback but leaves before the laser.
void CG_ScriptMover(int localClientNum, centity_t *cent)
{
    const bool brush = cent->nextState.solid == kBrushModelSolid;
    if (CG_IsEntityHidden(cent)) {
        // Links and the locked view still need the instance.
        if (!brush && ((static_cast<uint32_t>(cent->nextState.clientLinkInfo) >> 24 & 1) ||
                       CG_IsLocalPlayerLockedTo(localClientNum, cent)))
            CG_UpdateScriptMoverDObj(localClientNum, cent);
        return;
    }
    CG_RunEntityTypeSpawnCallback(localClientNum, cent);
    if (brush) {
        AddBrushModel(cent);
        return;
    }
    DObj *obj = CG_UpdateScriptMoverDObj(localClientNum, cent);
    // The instance is refreshed before this test, so a mover with a hidden model keeps a current
    // DObj although it is not drawn and queues no laser.
    if (!obj || (static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_MODEL_HIDDEN))
        return;
    vec3_t lighting;
    CG_GetLightingOrigin(cent, lighting, obj);
    const GfxShaderConstantSet *constants = nullptr;
    const int head = DroppedWeaponLooks(localClientNum, cent, &constants);
    CG_AddEntityDObjToScene(localClientNum, cent, obj, ScriptMoverRenderFlags(localClientNum, cent), lighting,
                            CG_GetScriptMoverFade(localClientNum, cent), -1, constants, head);
    static DvarLookup s_laserForceOn{"laserForceOn"};
    const dvar_t *laserForceOn = Dvar_FindCached(&s_laserForceOn);
    // A missing dvar counts as off, which leaves the entity's own flag to decide.
    if ((laserForceOn && Dvar_GetBool(laserForceOn)) ||
        (static_cast<uint32_t>(cent->nextState.lerp.eFlags2) & EF2_LASER))
        CG_QueueLaser(cent->nextState.number);
}

namespace {

// The instance of the entity's model, made when it has none.
DObj *WeaponModelDObj(int localClientNum, centity_t *cent)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    const int modelIndex = cent->nextState.index;
    // Index 0 or one past the table yields null, and both callers then hide no parts.
    XModel *model = modelIndex > 0 && modelIndex < CG_GAME_MODELS ? cgs->gameModels[modelIndex] : nullptr;
    return model ? CG_UpdateEntityDObj(localClientNum, cent->nextState.number, cent->nextState.eType, model, nullptr)
                 : nullptr;
}

// The bones the weapon lists become the entity's hidden parts, and the instance's.
void HideWeaponTags(centity_t *cent, DObj *obj, Weapon weapon)
{
    std::memset(cent->hidePartBits, 0, sizeof(cent->hidePartBits));
    uint16_t tags[WEAP_HIDE_TAGS_OUT] = {};
    const int count = BG_GetWeaponHideTags(weapon, tags);
    // The list ends at the count, at the size of the array or at the first zero tag, whichever
    // comes first.
    for (int i = 0; i < count && i < WEAP_HIDE_TAGS_OUT && tags[i]; ++i) {
        uint8_t bone = 0;
        // A tag the model has no bone for is passed over, as is a bone number the hide words
        // cannot hold.
        if (!DObjGetBoneIndex(obj, tags[i], &bone) || bone >= CG_HIDE_PART_WORDS * 32)
            continue;
        // Bits run down from the top of each word: bone 33 is word 1, 0x80000000 >> 1 =
        // 0x40000000.
        cent->hidePartBits[bone / 32] |= 0x80000000u >> (bone % 32);
    }
    DObjSetHidePartBits(obj, cent->hidePartBits);
}

} // namespace

// For an entity that keeps its model. The bits are cleared before the lookup, so an entity without
// an instance ends up with none set.
void CG_ApplyWeaponHideTags(centity_t *cent, int localClientNum, Weapon weapon)
{
    std::memset(cent->hidePartBits, 0, sizeof(cent->hidePartBits));
    DObj *obj = WeaponModelDObj(localClientNum, cent);
    if (!obj)
        return;
    // The old bits come from the instance, since the entity's copy is already cleared, and must be
    // read before HideWeaponTags overwrites them.
    uint32_t before[CG_HIDE_PART_WORDS] = {};
    DObjGetHidePartBits(obj, before);
    HideWeaponTags(cent, obj, weapon);
    // Marks on parts that are hidden now go.
    FX_MarksPartsHidden(before, cent->hidePartBits, localClientNum, cent->nextState.number);
}

// Swaps model and weapon in a fixed order: save what the old instance shows, write the new state,
// free the old instance, build the new one from that state, then bring the marks over. An index
// outside the table changes nothing; index 0 is accepted and leaves the entity without an
// instance.
void CG_SetEntityWeaponModel(int localClientNum, centity_t *cent, int modelIndex, Weapon weapon)
{
    if (modelIndex < 0 || modelIndex >= CG_GAME_MODELS)
        return;
    const int entnum = cent->nextState.number;
    // The marks follow the models that stay and leave the parts the weapon hides.
    const DObj *old = Com_GetClientDObj(entnum, localClientNum);
    FxMarkDObjUpdateContext marks;
    // Has to come before CG_FreeEntityDObj, after which old must not be used.
    FX_SaveEntityMarkModels(&marks, old, false, 0);
    uint32_t oldHidden[CG_HIDE_PART_WORDS] = {};
    if (old)
        DObjGetHidePartBits(old, oldHidden);
    // WeaponModelDObj takes the index from nextState, so this is written before the rebuild.
    cent->nextState.index = static_cast<uint16_t>(modelIndex);
    cent->nextState.weapon = weapon;
    CG_FreeEntityDObj(localClientNum, entnum);
    std::memset(cent->hidePartBits, 0, sizeof(cent->hidePartBits));
    DObj *obj = WeaponModelDObj(localClientNum, cent);
    if (obj)
        HideWeaponTags(cent, obj, weapon);
    // The saved marks are checked even when obj is null; only the hidden-part pass below needs an
    // instance.
    FX_CheckEntityMarkModels(&marks, localClientNum, entnum, obj, false, 0);
    if (obj)
        FX_MarksPartsHidden(oldHidden, cent->hidePartBits, localClientNum, entnum);
}
