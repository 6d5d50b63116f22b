/*
 * Builds the first-person weapon's model instance, keeps it animated and posed, and plays the
 * effects of its shots. CG_UpdateViewModel picks the weapon from the predicted player state,
 * rebuilds through CG_BuildViewModel when the weapon's looks changed and advances the animation
 * tree; CG_AddViewWeaponModel then poses that instance, hands it to the scene and uses up the fire
 * and brass requests on the entity. ViewModelState, one per local client, carries the piece list,
 * optic choice, shot counts and EMP times between these calls, and holds the pool of
 * dropped-weapon records. A reload of the weapon definitions merely raises an atomic flag, which
 * CG_ProcessWeaponDefsReload takes on the main thread before it rebuilds everything.
 */
#include "cgame/cg_view_model.h"
#include "cgame/cg_weapon_switch.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_animtrees.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_players.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_laser.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_riotshield_fx.h"
#include "cgame/cg_player_highlight.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_view_values.h"
#include "cgame/cg_weapon_fire.h"
#include "cgame/cg_weapon_fire_events.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cg_weapon_options.h"
#include "cgame/cg_weapon_sounds.h"
#include "cgame/cg_weapon_utils.h"
#include "cgame/cg_weapon_vehicle.h"
#include "cgame/cg_weapons.h"
#include "cgame_mp/cg_crosshair_mp.h"
#include "cgame_mp/cg_weapon_screens.h"
#include "client/cl_gamestate.h"
#include "clientscript/scr_stringlist.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_gameutils.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "win32/win_threads.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"
#include "xanim/xanim_clientnotify.h"

namespace {

constexpr int kWeaponTypeMelee = 7;
constexpr int kWeaponTypeRiotshield = 8;
constexpr int kAttachmentTypeTacknife = 28;
constexpr int kAttachmentMms = 18;
constexpr int kAttachmentRangefinder = 19;
constexpr uint32_t kWeapFlagChargeShotLevel = 0x4000000;
constexpr int kFireTypeChargeShot = 8;
// Indexes into the weapon's animation tree. CG_BuildViewModel starts a new tree on one of these
// two, depending on whether ammo is left.
constexpr int kIdleAnim = 1;
constexpr int kEmptyIdleAnim = 2;
// Weapon states 60 to 63 pair with animations 45 to 48 in the order forward, back, right, left:
// state 62 plays animation 47.
constexpr int kCrawlFirstState = 60;
constexpr int kCrawlFirstAnim = 45;
// One-shot requests on an entity. CG_ProcessWeaponFlashAndBrass clears them together on entry,
// whether or not it draws anything.
constexpr uint32_t kRequestBits = CENT_FLAG_FIRED_RIGHT | CENT_FLAG_FIRED_LEFT | CENT_FLAG_LAST_SHOT |
                                  CENT_FLAG_BRASS_RIGHT | CENT_FLAG_BRASS_LEFT;
// Entity numbers 0 to 17 are the ones whose bodies are rebuilt after a weapon definition reload.
constexpr int kClientEntities = 18;

// One slot of the dropped-weapon pool. It points at its entity through entnum while droppedOf
// points back at the slot, so both must change together. As 0 means free, the pool relies on its
// users having entity numbers above 0.
struct DroppedWeaponRecord {
    int32_t entnum; // 0 or below: free
    WeaponDobjInfo info;
};

// What must outlast a frame for one local client. It lives in static storage and starts zeroed,
// which is a valid start for everything but droppedOf.
struct ViewModelState {
    WeaponDobjInfo pieces;
    // The optic choice of the last build; CG_UpdateViewModel rebuilds when the aim asks for the
    // other one.
    bool optic;
    // Shots since firing last stopped, right hand in [0] and left in [1]; compared with the
    // weapon's cooldown threshold when firing ends.
    int flashCount[2];
    // When the EMP last began jamming the view weapon, and when it last ended (0: not since).
    int empStartTime;
    int empEndTime;
    DroppedWeaponRecord dropped[CG_DROPPED_WEAPON_RECORDS];
    // The record each client entity holds, -1 for none.
    int16_t droppedOf[CG_MAX_ENTITIES];
    // Zeroed memory would make every entity seem to hold record 0, so State fills droppedOf with
    // -1 on first use and then sets this.
    bool droppedReady;
    // The model variant each weapon's view model was built with.
    uint8_t builtVariant[CG_WEAPON_INFOS];
};

ViewModelState s_state[MAX_LOCAL_CLIENTS];
// Raised when the definitions are reloaded and taken with an exchange by
// CG_ProcessWeaponDefsReload, so several reloads in between lead to one rebuild.
std::atomic<bool> s_weaponDefsReloaded{false};

// All access goes through here rather than s_state, because the first call for a client also
// prepares droppedOf.
ViewModelState &State(int localClientNum)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    ViewModelState &state = s_state[localClientNum];
    if (!state.droppedReady) {
        for (int16_t &index : state.droppedOf)
            index = -1;
        state.droppedReady = true;
    }
    return state;
}

// Zeroing the count empties the list, since old entries are overwritten as new ones are pushed.
// With current at -1, JoinPiece does nothing until a piece exists.
void ClearPieces(CgViewModelPieces *pieces)
{
    pieces->info->numModelMasks = 0;
    pieces->slot = WEAPON_SLOT_HAND;
    pieces->current = -1;
}

// Opens a new piece and makes it the one JoinPiece adds to. In a mask, bit n stands for entry n of
// the model array being built.
void PushPiece(CgViewModelPieces *pieces, bool isWeapon, const void *def, uint32_t mask, int slot)
{
    WeaponDobjInfo *info = pieces->info;
    if (info->numModelMasks >= WEAPON_DOBJ_MODEL_MASKS) {
        // With a full list, later models must not be credited to the previous piece, so there is
        // no current piece from here on.
        pieces->current = -1;
        return;
    }
    WeaponDobjModelMask &entry = info->modelMasks[info->numModelMasks];
    entry.slot = slot;
    entry.isWeapon = isWeapon;
    entry.def = def;
    entry.modelMask = mask;
    pieces->current = info->numModelMasks++;
}

// Adds a model to the current piece: joining model 3 to a piece with mask 0x2 gives 0xA. The mask
// has 32 bits, so an index of 32 or more is left out instead of shifting past its width.
void JoinPiece(CgViewModelPieces *pieces, int modelIndex)
{
    if (pieces->current >= 0 && modelIndex < 32)
        pieces->info->modelMasks[pieces->current].modelMask |= 1u << modelIndex;
}

// A null or empty tag gives the fallback bone. Otherwise the string table is searched first, and
// the tag is added to it just when the search finds nothing.
unsigned int BoneName(const char *tag, unsigned int fallback)
{
    if (!tag || !tag[0])
        return fallback;
    const unsigned int name = SL_FindString(tag);
    return name ? name : SL_GetString(tag, 0);
}

// Reports once per build that the weapon data asks for more models than the list holds.
bool HasRoom(int index, Weapon weapon, bool *warned)
{
    if (index < CG_VIEWMODEL_MAX_MODELS)
        return true;
    if (!*warned) {
        char name[1024];
        BG_GetWeaponName(weapon, name, sizeof(name));
        Com_PrintWarning(CON_CHANNEL_CLIENT, "View model of %s has more than %i models; the rest are left out\n",
                         name, static_cast<int>(CG_VIEWMODEL_MAX_MODELS));
        *warned = true;
    }
    return false;
}

// Null offset or angles mean zeros, which puts the model exactly on its bone.
void SetEntry(DObjModel *entry, XModel *model, unsigned int bone, const float *offset, const float *angles)
{
    *entry = DObjModel{};
    entry->model = model;
    entry->boneName = static_cast<uint16_t>(bone);
    entry->ignoreCollision = 0;
    for (int i = 0; i < 3; ++i) {
        entry->trans[i] = offset ? offset[i] : 0.0f;
        entry->angles[i] = angles ? angles[i] : 0.0f;
    }
}

// A missing definition, a missing model table and a variant out of range all give null, so callers
// need to test nothing but the result.
XModel *GunModel(const WeaponDef *def, int variant)
{
    if (!def || !def->gunModel || variant < 0 || variant >= WEAPON_DEF_MODELS)
        return nullptr;
    return def->gunModel[variant];
}

// Matches on the whole weaponData, not just the weapon index, and takes the first match. Weapon
// index 0 never matches. A weapon that is not held, or a stored variant beyond the model table,
// gives variant 0.
int HeldModelVariant(const player_state_t *ps, Weapon weapon)
{
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (BG_GetWeaponIndex(weapon) && held.weapon.weaponData == weapon.weaponData)
            return held.modelVariant < WEAPON_DEF_MODELS ? held.modelVariant : 0;
    }
    return 0;
}

// Takes the flag as a pointer to member so one loop serves every flag of the attachment data. The
// first attachment with the flag set wins, and which is left untouched when none has it.
bool AnyUnique(Weapon weapon, uint8_t WeaponAttachmentUnique::*flag, const WeaponAttachmentUnique **which = nullptr)
{
    WeaponAttachmentUnique *uniques[3] = {};
    BG_GetWeaponAttachmentUniques(weapon, uniques);
    for (WeaponAttachmentUnique *unique : uniques) {
        if (unique && unique->*flag) {
            if (which)
                *which = unique;
            return true;
        }
    }
    return false;
}

// State 50 is not included: the dual-wield flash code accepts it separately, and then only
// together with that hand's fire request.
bool IsFiringState(int state)
{
    return state == 6 || state == 40;
}

constexpr int kViewModelSceneEntity = 1023;

// The view model goes into the scene as entity 1023 at the view-model pose, with the riot shield
// marked.
void AddViewModelToScene(int localClientNum, CgameGlobals *cgameGlob, DObj *obj, centity_t *cent,
                         const float *lightingOrigin, const CgViewModelLooks &looks, bool riotShield)
{
    if (!CG_SceneTakesDObj(kViewModelSceneEntity, obj))
        return;
    // The shader constants are passed by address from the entity, so ApplyViewModelLooks has to
    // fill them before this call; its returned flags and override head go in here too.
    R_AddDObjToScene(obj, &cgameGlob->viewModelPose, kViewModelSceneEntity, looks.renderFlags, lightingOrigin, 0,
                     0.0f, -1, looks.overrideHead, &cent->scriptLooks.shaderConstants, 0.0f, 1.0f, riotShield);
}

// The EMP's start and end as the view weapon last saw them.
void UpdateEmpTimes(ViewModelState &state, bool empActive, int now)
{
    // Acts on changes only, with 0 meaning unset. EMP on at 1000 stores start 1000; at 1500, still
    // on, nothing changes; off at 3000 gives start 0 and end 3000; on again at 5000 gives start
    // 5000 and end 0.
    if (empActive && (!state.empStartTime || state.empEndTime)) {
        state.empStartTime = now;
        state.empEndTime = 0;
    } else if (!empActive && state.empStartTime && !state.empEndTime) {
        state.empStartTime = 0;
        state.empEndTime = now;
    }
}

// The weapon whose attachments decide the view weapon's looks: an alternate mode shows its
// primary's.
// An alternate mode looks like the weapon it was switched from: its variant, attachments and hidden
// parts (the mode itself when that weapon is unknown).
Weapon LooksWeapon(const player_state_t *ps, Weapon weapon)
{
    // A null player state is allowed and returns the weapon itself. The weapon is checked to be
    // known before its inventory type is asked for.
    if (!ps || !BG_IsKnownWeapon(weapon) || BG_GetWeaponInventoryType(weapon) != WEAPINVENTORY_ALTMODE ||
        !BG_IsKnownWeapon(ps->lastWeaponAltModeSwitch))
        return weapon;
    return ps->lastWeaponAltModeSwitch;
}

bool LooksHaveAttachment(Weapon weapon, int attachment)
{
    return BG_GetWeaponVariantDef(weapon) && BG_WeaponHasAttachment(weapon, attachment);
}

// The view weapon's shader parameters, camo, clan tag, reticles and infrared look, written into
// the local player's constant set and the frame's override chain.
CgViewModelLooks ApplyViewModelLooks(int localClientNum, CgameGlobals *cgameGlob, ViewModelState &state,
                                     const player_state_t *ps, centity_t *cent, Weapon weapon, const WeaponDef *def)
{
    // The override chain starts at -1. The render options and then the camo call take the head by
    // address, so their order is the order in which they see the chain.
    CgViewModelLooks looks{0, -1};
    GfxShaderConstantSet *constants = &cent->scriptLooks.shaderConstants;
    const Weapon looksWeapon = LooksWeapon(ps, weapon);
    const bool empActive = CG_IsEmpActive(localClientNum);
    if (LooksHaveAttachment(looksWeapon, kAttachmentRangefinder)) {
        // This frame's lock, traced along the view just placed, before the model shows it.
        CG_UpdateRangefinder(localClientNum);
        CG_SetWeaponRangefinderParam(localClientNum, constants);
    }
    // Done before the state parameters are set, so CG_GetViewModelEmpTimes already answers for
    // this frame.
    UpdateEmpTimes(state, empActive, cgameGlob->time);
    CG_SetWeaponStateParams(localClientNum, constants, BG_GetTotalAmmo(ps, weapon), ps->fWeaponPosFrac);
    // The sonar's pulse belongs to the first-person sonar view: not through infrared.
    if (BG_WeaponIsMmsWeapon(weapon) && !CG_IsInfraredActive(localClientNum) && !cgameGlob->renderingThirdPerson)
        CG_PlaySonarPulse(localClientNum);
    CG_ApplyWeaponRenderOptions(localClientNum, nullptr, WEAPON_SLOT_HAND, static_cast<uint32_t>(ps->renderOptions),
                                &state.pieces, constants, &looks.overrideHead);
    // The melee slot is the one CG_BuildViewModel gives to a melee gun and to tacknife pieces. Its
    // camo is read from the entity state, unlike the render options above, which come from the
    // player state.
    CG_ApplyWeaponCamo(localClientNum, nullptr, WEAPON_SLOT_MELEE, cent->nextState.lerp.u.player.meleeWeaponCamo,
                       &state.pieces, &looks.overrideHead);
    if (def->fireType == FIRETYPE_CHARGESHOT) {
        // The charge level counts only while the player's flag for it is set; otherwise the shader
        // gets 0.
        const float level = (ps->weapFlags & kWeapFlagChargeShotLevel) ? static_cast<float>(ps->chargeShotLevel) : 0.0f;
        // The first component is the number of shots left before a rechamber: 5 allowed with 2
        // fired gives 3. The second is the charge level, the third 1 while the EMP jams the
        // weapon.
        R_ShaderConstantSetSetFloat4(constants, R_ShaderConstantSetAddConstant(constants, "scriptVector1"),
                                     static_cast<float>(def->shotsBeforeRechamber - ps->shotsFiredFromChamber), level,
                                     empActive ? 1.0f : 0.0f, 0.0f);
        CG_PlayChargeShotLoop(localClientNum);
    }
    if (LooksHaveAttachment(looksWeapon, kAttachmentMms))
        CG_SetWeaponSonarParams(localClientNum, constants);
    if (CG_IsInfraredActive(localClientNum)) {
        looks.renderFlags |= CG_GetInfraredMaterialFlags();
        CG_SetEntityWeaponHeatParam(localClientNum, &cent->nextState, constants);
    }
    return looks;
}

} // namespace

// Points into the client's own state, so the address stays good, but the next CG_BuildViewModel
// that gets as far as the piece list rewrites what it points to.
const WeaponDobjInfo *CG_GetViewModelPieces(int localClientNum)
{
    return &State(localClientNum).pieces;
}

// Writes models from index first onward and returns the next free index. The fixed slots join the
// piece that is current on entry, the gun pushed by the caller; the attachments then open pieces
// of their own and move current on, so the fixed slots have to come first. A weapon without a
// variant definition adds nothing and returns first.
int CG_AddViewModelAttachmentModels(int modelVariant, const player_state_t *ps, Weapon weapon, DObjModel *models,
                                    int first, unsigned int defaultBone, bool optic, CgViewModelPieces *pieces)
{
    ASSERT(models && pieces && pieces->info);
    (void)modelVariant;
    // The models come from the same weapon that CG_BuildViewModel uses for the hidden parts, so
    // the two agree for an alternate mode.
    weapon = LooksWeapon(ps, weapon);
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    if (!variant)
        return first;
    int index = first;
    bool warned = false;

    // Fixed attachment slots 1 to 8; slot 8 stands in for slot 1 while aiming through the optic.
    static_assert(offsetof(WeaponVariantDef, attachViewModelOffsetZ8) ==
                  offsetof(WeaponVariantDef, attachViewModelOffsetX1) + 23 * sizeof(float));
    static_assert(offsetof(WeaponVariantDef, attachViewModelOffsetRoll8) ==
                  offsetof(WeaponVariantDef, attachViewModelOffsetPitch1) + 23 * sizeof(float));
    const bool disableBase = AnyUnique(weapon, &WeaponAttachmentUnique::disableBaseWeaponAttachment);
    const bool disableClip = AnyUnique(weapon, &WeaponAttachmentUnique::disableBaseWeaponClip);
    const WeaponAttachmentUnique *overrideOffsets = nullptr;
    AnyUnique(weapon, &WeaponAttachmentUnique::overrideBaseWeaponAttachmentOffsets, &overrideOffsets);
    XModel *const *fixed = variant->attachViewModel;
    // Slot 1 gives way to slot 8 only if slot 8 has a model; otherwise aiming through the optic
    // would leave the weapon without either.
    const bool slot8Model = fixed && fixed[7];
    for (int slot = 1; fixed && slot <= WEAPON_VARIANT_MODELS; ++slot) {
        XModel *model = fixed[slot - 1];
        if (!model)
            continue;
        if ((slot == 1 || slot == 8) && disableBase)
            continue;
        if (slot == 7 && disableClip)
            continue;
        if (slot == 8 && !optic)
            continue;
        if (slot == 1 && optic && slot8Model)
            continue;
        if (!HasRoom(index, weapon, &warned))
            return index;
        // The separately named offset fields are read as one run of 24 floats, three for each
        // slot: slot 3 starts 6 floats after attachViewModelOffsetX1. The static_asserts above pin
        // the distance to the last field, so a field added in between stops the build.
        const float *offsetBase = &variant->attachViewModelOffsetX1 + (slot - 1) * 3;
        const float *anglesBase = &variant->attachViewModelOffsetPitch1 + (slot - 1) * 3;
        float offset[3] = {offsetBase[0], offsetBase[1], offsetBase[2]};
        // The override moves slot 1 only, and only its position; the angles still come from the
        // variant definition.
        if (slot == 1 && overrideOffsets) {
            offset[0] = overrideOffsets->viewModelOffsetBaseAttachmentX;
            offset[1] = overrideOffsets->viewModelOffsetBaseAttachmentY;
            offset[2] = overrideOffsets->viewModelOffsetBaseAttachmentZ;
        }
        // A variant without a tag table hangs these models on the caller's default bone, as an
        // empty tag does.
        const char *tag = variant->attachViewModelTag ? variant->attachViewModelTag[slot - 1] : nullptr;
        SetEntry(&models[index], model, BoneName(tag, defaultBone), offset, anglesBase);
        JoinPiece(pieces, index);
        ++index;
    }

    // The models of the attachments on the weapon.
    WeaponAttachmentUnique *uniques[3] = {};
    BG_GetWeaponAttachmentUniques(weapon, uniques);
    for (WeaponAttachmentUnique *unique : uniques) {
        if (!unique)
            continue;
        // An attachment without an aiming model keeps its normal one while the optic is used.
        XModel *model = optic && unique->viewModelADS ? unique->viewModelADS : unique->viewModel;
        if (!model)
            continue;
        if (!HasRoom(index, weapon, &warned))
            return index;
        const unsigned int bone = BoneName(unique->viewModelTag, defaultBone);
        const float offset[3] = {unique->viewModelOffsetX, unique->viewModelOffsetY, unique->viewModelOffsetZ};
        const float angles[3] = {unique->viewModelOffsetPitch, unique->viewModelOffsetYaw,
                                 unique->viewModelOffsetRoll};
        SetEntry(&models[index], model, bone, offset, angles);
        // The additional model will take the very next index, so both bits are claimed at once: at
        // index 4 the mask is 0x30, without an additional model 0x10.
        const uint32_t mask = (unique->viewModelAdditional ? 3u : 1u) << index;
        // A tacknife piece goes into the melee slot so that it is addressed along with melee
        // weapons; the others take the caller's slot.
        PushPiece(pieces, false, unique, mask,
                  unique->attachmentType == kAttachmentTypeTacknife ? WEAPON_SLOT_MELEE : pieces->slot);
        ++index;
        if (unique->viewModelAdditional) {
            if (!HasRoom(index, weapon, &warned))
                return index;
            // The additional model hangs on the same bone as the main one, with an offset and
            // angles of its own.
            const float addOffset[3] = {unique->viewModelAddOffsetX, unique->viewModelAddOffsetY,
                                        unique->viewModelAddOffsetZ};
            const float addAngles[3] = {unique->viewModelAddOffsetPitch, unique->viewModelAddOffsetYaw,
                                        unique->viewModelAddOffsetRoll};
            SetEntry(&models[index], unique->viewModelAdditional, bone, addOffset, addAngles);
            ++index;
        }
    }
    return index;
}

// Puts the model list together in a fixed order: hands at 0, gun at 1, its attachments, the left
// gun with its attachments, then the rocket. The old instance is replaced under the same handle,
// and the animation tree survives when the weapon is unchanged. An unknown weapon, a variant
// without a gun model or a weapon not in view returns early and leaves the present view model as
// it is.
void CG_BuildViewModel(int localClientNum, const player_state_t *ps, Weapon weapon, int modelVariant,
                       XModel *hands, XModel *extraModel, XModel *rocketModel, bool blendIn, bool forceNewTree,
                       bool optic)
{
    ASSERT(ps);
    ASSERT(Sys_IsMainThread());
    ASSERT(hands);
    if (!BG_IsKnownWeapon(weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    XModel *gun = GunModel(def, modelVariant);
    if (!gun)
        return;
    CG_RegisterWeapon(localClientNum, weapon);
    // CG_RefreshViewModelHands sends all held weapons through here, but only the one in view is
    // built; the others are just registered. Leaving before the hands and variant are recorded
    // keeps them due for a build later.
    if (weapon.weaponData != BG_GetViewmodelWeapon(ps).weaponData)
        return;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    ViewModelState &state = State(localClientNum);
    viewModelInfo_t *viewModelInfo = CG_GetViewModelInfo(localClientNum);
    weaponInfo_t *weaponInfo = CG_GetWeaponInfo(localClientNum, BG_GetWeaponIndex(weapon));
    weaponInfo->handsModel = hands;
    // CG_UpdateViewModelHands compares against this entry, so both places have to mask the index
    // in the same way.
    state.builtVariant[BG_GetWeaponIndex(weapon) & 255] = static_cast<uint8_t>(modelVariant);
    state.optic = optic;
    // Rebuilding the same weapon, for example when the optic view switches, keeps the tree and so
    // the animations that are playing. Another weapon, or the caller's request, starts over.
    const bool newTree = forceNewTree || weapon.weaponData != cgameGlob->viewModelAnimWeapon.weaponData;
    (void)extraModel;
    weaponInfo->rocketModel = rocketModel;

    // This is just a cursor; the pieces themselves are written straight into the client's state,
    // where the camo and render options read them later.
    CgViewModelPieces pieces{&state.pieces, WEAPON_SLOT_HAND, -1};
    ClearPieces(&pieces);
    DObjModel models[CG_VIEWMODEL_MAX_MODELS];
    // The hands are the base of the instance, so they have no parent bone. They belong to no
    // piece, because the first mask pushed starts at bit 1.
    SetEntry(&models[0], hands, 0, nullptr, nullptr);
    const bool melee = def->weaponType == kWeaponTypeMelee;
    SetEntry(&models[1], gun, BoneName(melee ? "tag_knife_attach" : "tag_weapon", 0), nullptr, nullptr);
    PushPiece(&pieces, true, def, 1u << 1, melee ? WEAPON_SLOT_MELEE : WEAPON_SLOT_HAND);
    int count = CG_AddViewModelAttachmentModels(modelVariant, ps, weapon, models, 2, BoneName("j_gun", 0), optic,
                                                &pieces);
    bool warned = count >= CG_VIEWMODEL_MAX_MODELS;
    if (BG_IsDualWieldWeapon(weapon)) {
        const Weapon left = BG_GetDualWieldWeapon(weapon);
        // An unknown left weapon gives a null definition, which GunModel turns into a null model,
        // so the left side is skipped.
        const WeaponDef *leftDef = BG_IsKnownWeapon(left) ? BG_GetWeaponDef(left) : nullptr;
        XModel *leftGun = GunModel(leftDef, 0);
        if (leftGun && HasRoom(count, weapon, &warned)) {
            // Left-hand attachments without a tag of their own hang on this bone along with the
            // left gun, not on the default bone of the right-hand ones.
            const unsigned int bone = BoneName("tag_weapon1", 0);
            SetEntry(&models[count], leftGun, bone, nullptr, nullptr);
            PushPiece(&pieces, true, leftDef, 1u << count, WEAPON_SLOT_HAND);
            ++count;
            count = CG_AddViewModelAttachmentModels(0, ps, left, models, count, bone, optic, &pieces);
        }
    }
    // No piece is pushed or joined for the rocket, so its bit is in no mask of the list.
    if (weaponInfo->rocketModel && HasRoom(count, weapon, &warned)) {
        SetEntry(&models[count], weaponInfo->rocketModel, BoneName("tag_clip", 0), nullptr, nullptr);
        ++count;
    }
    ASSERT(count <= CG_VIEWMODEL_MAX_MODELS);

    const int handle = CG_GetViewModelDObjHandle(localClientNum);
    // The instance plays through the tree and the new one takes the same handle, so it is freed
    // before the tree is and before the new one is created.
    if (viewModelInfo->viewModelDObj) {
        Com_SafeClientDObjFree(handle, localClientNum);
        viewModelInfo->viewModelDObj = nullptr;
    }
    if (newTree && viewModelInfo->tree) {
        XAnimFreeTree(viewModelInfo->tree, Hunk_FreeXAnimClient);
        viewModelInfo->tree = nullptr;
    }
    if (CG_ViewModelChanged(localClientNum, viewModelInfo, weapon))
        CG_RegisterWeaponAnims(viewModelInfo, weapon);
    if (!viewModelInfo->anims)
        return; // a weapon without animations has no view model
    // Reached without a tree on a first build, or after the old one was freed above; a tree that
    // was kept goes into the new instance with its running animations.
    if (!viewModelInfo->tree) {
        viewModelInfo->tree = XAnimCreateTree(viewModelInfo->anims, Hunk_AllocXAnimClient);
        ASSERT(viewModelInfo->tree);
    }
    DObj *obj = Com_ClientDObjCreate(models, count, viewModelInfo->tree, handle, localClientNum);
    viewModelInfo->viewModelDObj = obj;
    if (!obj)
        return;
    // A new tree plays nothing yet. Its weights are cleared, the root at index 0 gets full weight
    // and one idle is set under it: with 0 rounds in total that is animation 2, otherwise
    // animation 1.
    if (newTree) {
        // Forgets which animations ran on the old tree, so none of them is taken for one already
        // playing on this one.
        viewModelInfo->currentAnimRight = -1;
        viewModelInfo->currentAnimLeft = -1;
        XAnimClearTreeGoalWeights(viewModelInfo->tree, 0, 0.0f, 0);
        XAnimSetGoalWeight(obj, 0, 1.0f, 0.0f, 1.0f, 0, 0, false, 0);
        const int idle = BG_GetTotalAmmo(ps, weapon) > 0 ? kIdleAnim : kEmptyIdleAnim;
        XAnimSetGoalWeight(obj, static_cast<unsigned int>(idle), 1.0f, 0.0f, 1.0f, 0, 0, false, 0);
        CG_SetAdsAnimPose(localClientNum, viewModelInfo, ps, weapon);
    }
    // The old bits belong to the bones of the previous instance, so they are zeroed before the
    // right weapon and then the left one set theirs for the new model list.
    std::memset(viewModelInfo->hidePartBits, 0, sizeof(viewModelInfo->hidePartBits));
    CG_SetWeaponHidePartBits(LooksWeapon(ps, weapon), viewModelInfo, obj, -1);
    if (BG_IsDualWieldWeapon(weapon) && BG_IsKnownWeapon(BG_GetDualWieldWeapon(weapon)))
        CG_SetWeaponHidePartBits(BG_GetDualWieldWeapon(weapon), viewModelInfo, obj, 2);
    DObjSetHidePartBits(obj, viewModelInfo->hidePartBits);
    // Moves the animation on by 0.05 seconds at once. CG_UpdateViewModelHands asks for this
    // because, unlike CG_UpdateViewModel, it does not advance the tree itself.
    if (blendIn)
        XAnimUpdateObj(obj, 0.05f, 0);
    ASSERT(XAnimGetAnims(viewModelInfo->tree) == viewModelInfo->anims);
}

// Rebuilds when the hands or the model variant differ from those last built for this weapon. It
// builds with the optic off; if the player is aiming through it, CG_UpdateViewModel finds the
// stored choice different and builds again.
void CG_UpdateViewModelHands(int localClientNum, Weapon weapon, XModel *hands)
{
    if (!BG_GetWeaponIndex(weapon) || !BG_IsKnownWeapon(weapon) || !hands)
        return;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    const int variant = HeldModelVariant(ps, weapon);
    weaponInfo_t *weaponInfo = CG_GetWeaponInfo(localClientNum, BG_GetWeaponIndex(weapon));
    if (weaponInfo->handsModel == hands &&
        variant == State(localClientNum).builtVariant[BG_GetWeaponIndex(weapon) & 255])
        return;
    CG_BuildViewModel(localClientNum, ps, weapon, variant, hands, nullptr, weaponInfo->rocketModel, true, false,
                      false);
}

void CG_RefreshViewModelHands(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    XModel *hands = CG_GetHandViewmodel(cgameGlob);
    // The list of held weapons comes from the next snapshot, so there is nothing to go through
    // before one exists.
    if (!hands || !cgameGlob->nextSnap)
        return;
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    for (const PlayerHeldWeapon &held : ps.heldWeapons)
        CG_UpdateViewModelHands(localClientNum, held.weapon, hands);
    CG_UpdateViewModelHands(localClientNum, ps.offHandWeapon, hands);
}

// Runs in a fixed order: rebuild if needed, let WeaponRunXModelAnims choose the animations from
// the player state, advance the tree, handle the notes passed on the way, then adjust the crawl
// rate.
void CG_UpdateViewModel(int localClientNum, bool force)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    player_state_t *ps = &cgameGlob->predictedPlayerState;
    if (ps->pm_type >= 10) {
        CG_ResetViewModelAnims(localClientNum, ps, true);
        // With weapon 0 remembered, the next build of a real weapon counts as a change and starts
        // a new tree.
        if (cgameGlob->demoType)
            cgameGlob->viewModelAnimWeapon = Weapon{0};
        // A dead or spectating player has no primary to go back to.
        if (cg_weapon_switch_t *weaponSwitch = CG_GetWeaponSwitchState(localClientNum))
            weaponSwitch->lastPrimaryWeapon = Weapon{};
        return;
    }
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    if (!BG_IsKnownWeapon(weapon))
        return;
    const int variant = HeldModelVariant(ps, weapon);
    CG_RegisterWeapon(localClientNum, weapon);
    // The optic model shows once the aim fraction reaches the dvar. At the default of 1.0 that
    // means fully aimed; at 0.8 a fraction of 0.85 already switches.
    const bool optic = CG_DvarFloat("cg_opticAttachmentViewmodelSwitch", 1.0f) <= ps->fWeaponPosFrac;
    viewModelInfo_t *viewModelInfo = CG_GetViewModelInfo(localClientNum);
    weaponInfo_t *weaponInfo = CG_GetWeaponInfo(localClientNum, BG_GetWeaponIndex(weapon));
    const bool rocketShown = CG_IsRocketModelShown(localClientNum, weapon);
    if (CG_ViewModelNeedsUpdate(viewModelInfo, localClientNum, weapon, weaponInfo, rocketShown) ||
        optic != State(localClientNum).optic) {
        XModel *hands = CG_GetHandViewmodel(cgameGlob);
        // Without hands nothing is built, and the animation is not advanced in this frame either.
        if (!hands)
            return;
        CG_BuildViewModel(localClientNum, ps, weapon, variant, hands, nullptr, weaponInfo->rocketModel, false, false,
                          optic);
    }
    if (!viewModelInfo->viewModelDObj)
        return; // the weapon data gave no model to build
    WeaponRunXModelAnims(localClientNum, ps, viewModelInfo, force);
    ASSERT(Sys_IsMainThread());
    {
        // Collects the notes raised by the update below. The list is a local, so it has to be
        // unhooked before this scope ends, and its names are released only after the notes were
        // handled.
        XAnimClientNotifyList list;
        XAnimSetClientNotifyList(&list);
        // The frame time is in milliseconds and the animation runs on seconds: 16 becomes 0.016.
        XAnimUpdateObj(viewModelInfo->viewModelDObj, static_cast<float>(cgameGlob->frametime) * 0.001f,
                       XANIM_NOTIFY_CLIENT);
        CG_ProcessViewModelNoteTracks(localClientNum, ps, cgameGlob->renderingThirdPerson == 0);
        XAnimResetClientNotifyList();
        list.ReleaseNames();
    }
    // Crawling: the crawl animation plays at the rate of the player's movement.
    const int crawl = ps->weaponstate - kCrawlFirstState;
    // Requiring a speed above 0 and, below, a crawl time above 0 keeps both divisions of the rate
    // away from zero.
    if (crawl >= 0 && crawl < 4 && ps->speed > 0) {
        const WeaponDef *def = BG_GetWeaponDef(weapon);
        const int times[4] = {def->crawlForwardTime, def->crawlBackTime, def->crawlRightTime, def->crawlLeftTime};
        if (times[crawl] > 0) {
            const float speed = CG_GetBobSpeed(ps, cgameGlob->time);
            // The reference pace is 15 percent of the player's speed. With a speed of 200 that is
            // 30, so moving at 15 gives 0.5; a crawl time of 500 ms doubles it to a rate of 1.0.
            float rate = speed / (0.15f * static_cast<float>(ps->speed)) * 1000.0f / static_cast<float>(times[crawl]);
            if (rate < 0.0f)
                rate = -rate;
            XAnimSetAnimRate(viewModelInfo->tree, static_cast<unsigned int>(kCrawlFirstAnim + crawl), rate);
        }
    }
}

void CG_AddViewWeaponModel(int localClientNum, const cg_weapon_placement_t *placement)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob && placement);
    player_state_t *ps = &cgameGlob->predictedPlayerState;
    if (CG_IsViewWeaponHidden(cgameGlob))
        return;
    float overlayFraction = 0.0f;
    const bool drawGun = CG_DvarBool("cg_drawGun", true) && !CG_GetAdsOverlayFrac(cgameGlob, &overlayFraction) &&
                         !cgameGlob->cubemapShot; // a cube-map shot, which also holds the snapshots, draws no gun
    if (!BG_IsKnownWeapon(BG_GetViewmodelWeapon(ps)))
        return;
    // Called even when the gun is not to be drawn, because the pose still has to follow the view
    // and the pending fire requests have to be used up.
    CG_AddPlayerWeapon(localClientNum, placement, ps, CG_GetEntity(localClientNum, ps->clientNum), drawGun);
}

// With a player state this handles the local view weapon: pose, looks, scene, laser and depth of
// field. Without one the weapon is read from the entity state, and only effects and debug-style
// tag drawing follow; no model is added to the scene here.
void CG_AddPlayerWeapon(int localClientNum, const cg_weapon_placement_t *placement, const player_state_t *ps,
                        centity_t *cent, bool drawGun)
{
    ASSERT(cent);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const Weapon weapon = ps ? BG_GetViewmodelWeapon(ps) : cent->nextState.weapon;
    if (!BG_GetWeaponIndex(weapon) || (cent->nextState.lerp.eFlags & EF_TURRET) || !BG_IsKnownWeapon(weapon))
        return;
    if (ps && (BG_WeaponsDisabledInVehicle(ps->eFlags) || ps->vehicleType == 3))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (ps) {
        viewModelInfo_t *viewModelInfo = CG_GetViewModelInfo(localClientNum);
        DObj *obj = viewModelInfo->viewModelDObj;
        if (!obj || !CG_GetHandViewmodel(cgameGlob)) {
            // Not built (no hands named, no model for the weapon): the requests are still used up.
            CG_ProcessWeaponFlashAndBrass(localClientNum, ps, cent, weapon, true, false);
            return;
        }
        // Without a placement the axis and origin of the last one stay in force.
        if (placement) {
            QuatToAxis(placement->quat, cgameGlob->viewWeaponAxis);
            Vec3Copy(placement->origin, cgameGlob->viewWeaponOrigin);
        }
        // The pose comes first and the spinning bones and fire counter adjust it afterwards, all
        // before the instance goes into the scene.
        CG_UpdateViewModelPose(localClientNum, obj);
        CG_UpdateViewModelSpinBones(localClientNum, obj, viewModelInfo->hidePartBits);
        CG_UpdateStackedFireCounter(localClientNum, obj, viewModelInfo->hidePartBits, weapon,
                                    BG_GetAmmoInClip(ps, weapon));
        if (drawGun && !CG_IsGuidedMissileView(ps)) {
            // The gun is lit from the player's eye: the origin raised by the current view height
            // and then shifted by the lean.
            vec3_t lightingOrigin;
            Vec3Copy(ps->origin, lightingOrigin);
            lightingOrigin[2] += ps->viewHeightCurrent;
            Com_OffsetPositionByLean(lightingOrigin, ps->viewangles[1], ps->leanf, 16.0f, 20.0f);
            const CgViewModelLooks looks =
                ApplyViewModelLooks(localClientNum, cgameGlob, State(localClientNum), ps, cent, weapon, def);
            AddViewModelToScene(localClientNum, cgameGlob, obj, cent, lightingOrigin, looks,
                                def->weaponType == kWeaponTypeRiotshield);
            // Forcing the laser on overrides the rest. Otherwise it needs a weapon with a laser
            // sight and a laser that is not switched off.
            if (CG_LaserForceOn() || (!CG_IsLaserOff(localClientNum) && def->laserSight))
                CG_LaserDraw(localClientNum, weapon, cent, obj, &cgameGlob->viewModelPose, cgameGlob->refdef.vieworg,
                             LASER_OWNER_PLAYER, true);
            const float frac = ps->fWeaponPosFrac;
            cg_dof_t &dof = cgameGlob->refdef.dof;
            // Blends from the player's values to the weapon's aiming values by the aim fraction: a
            // start of 10 and an aiming start of 2 give 6 when half aimed.
            dof.viewModelStart = ps->dofViewmodelStart + (def->adsDofStart - ps->dofViewmodelStart) * frac;
            dof.viewModelEnd = ps->dofViewmodelEnd + (def->adsDofEnd - ps->dofViewmodelEnd) * frac;
        }
    }
    CG_ProcessWeaponFlashAndBrass(localClientNum, ps, cent, weapon, ps != nullptr, drawGun);
    CG_DrawWeaponTags(localClientNum, cent, weapon, ps != nullptr);
    if (!ps)
        CG_DrawAnimAttachTags(localClientNum, cent->nextState.number, cent, cent->nextState.lerp.eFlags);
}

// Turns the requests on an entity into muzzle flashes, barrel cooldown and ejected brass.
// localView selects the view model's handle over the entity's; ps may be null for an entity other
// than the local player.
void CG_ProcessWeaponFlashAndBrass(int localClientNum, const player_state_t *ps, centity_t *cent, Weapon weapon,
                                   bool localView, bool draw)
{
    ASSERT(cent);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // The requests are copied and cleared before the first return, so a shot that cannot be drawn
    // now is dropped and does not flash in a later frame.
    const uint32_t requests = cent->flags;
    cent->flags &= ~kRequestBits;
    if (!draw || !CG_IsDrawnThirdPerson(cgameGlob, cent, localView) || !BG_IsKnownWeapon(weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->fireType == kFireTypeChargeShot) {
        // The player's own charge level is preferred, and the one kept for the entity is asked for
        // when that is missing or 0. A level above 0 replaces weapon and definition for all the
        // effects below; level 0 leaves them.
        const int level = ps && ps->chargeShotLevel ? static_cast<int>(ps->chargeShotLevel)
                                                    : CG_TakeEntityChargeShotLevel(localClientNum, cent->nextState.number);
        if (level > 0) {
            weapon = CG_GetChargeShotWeapon(cgameGlob, level, weapon);
            ASSERT(BG_GetWeaponIndex(weapon) != 0);
            if (!BG_IsKnownWeapon(weapon))
                return;
            def = BG_GetWeaponDef(weapon);
        }
    }
    ViewModelState &state = State(localClientNum);
    const bool dualWield = BG_IsDualWieldWeapon(weapon);
    const int viewHandle = CG_GetViewModelDObjHandle(localClientNum);
    const int handle = localView ? viewHandle : cent->nextState.number;
    if (requests & (CENT_FLAG_FIRED_RIGHT | CENT_FLAG_FIRED_LEFT)) {
        if (localView) {
            if (dualWield && ps) {
                // In the local view each hand's weapon state decides whether it flashes. State 50
                // flashes only with that hand's own request, so a shot from the other hand does
                // not set it off.
                if (IsFiringState(ps->weaponstate) || (ps->weaponstate == 50 && (requests & CENT_FLAG_FIRED_RIGHT)))
                    CG_PlayMuzzleFlash(localClientNum, viewHandle, weapon, true, "tag_flash");
                if (IsFiringState(ps->weaponstateLeft) ||
                    (ps->weaponstateLeft == 50 && (requests & CENT_FLAG_FIRED_LEFT)))
                    CG_PlayMuzzleFlash(localClientNum, viewHandle, weapon, true, "tag_flash1");
            } else {
                CG_PlayMuzzleFlash(localClientNum, viewHandle, weapon, true, "tag_flash");
            }
            // Counts by request and not by flash, for the cooldown check once firing stops.
            if (requests & CENT_FLAG_FIRED_RIGHT)
                ++state.flashCount[0];
            if (requests & CENT_FLAG_FIRED_LEFT)
                ++state.flashCount[1];
        } else {
            vec3_t flashOrigin;
            CG_GetPlayerFlashTagOrigin(localClientNum, cgameGlob, cent, flashOrigin);
            // A left-hand request flashes only on a weapon that has a left gun.
            if ((requests & CENT_FLAG_FIRED_LEFT) && dualWield)
                CG_PlayMuzzleFlash(localClientNum, handle, weapon, false, "tag_flash1");
            if (requests & CENT_FLAG_FIRED_RIGHT)
                CG_PlayMuzzleFlash(localClientNum, handle, weapon, false,
                                   def->useAltTagFlash ? "tag_flash_alt" : "tag_flash");
        }
    } else if (ps && !IsFiringState(ps->weaponstate)) {
        // Reached in a frame without a shot once the right hand has left its firing states. The
        // count must exceed the threshold: with a minimum of 10, 11 shots give the effect and 10
        // do not.
        if (def->barrelCooldownMinCount > 0) {
            if (state.flashCount[0] > def->barrelCooldownMinCount)
                CG_PlayBarrelCooldownEffect(localClientNum, viewHandle, weapon, "tag_flash");
            if (state.flashCount[1] > def->barrelCooldownMinCount)
                CG_PlayBarrelCooldownEffect(localClientNum, viewHandle, weapon, "tag_flash1");
        }
        // Resetting the counts right after the check makes the effect play once for each burst.
        state.flashCount[0] = 0;
        state.flashCount[1] = 0;
    }
    // Applies to both hands and is independent of the flash branch above, so brass can be ejected
    // in a frame without a shot.
    const bool lastShot = (requests & CENT_FLAG_LAST_SHOT) != 0;
    if (requests & CENT_FLAG_BRASS_RIGHT)
        CG_EjectWeaponBrass(localClientNum, cent, weapon, "tag_brass", false, lastShot);
    if (requests & CENT_FLAG_BRASS_LEFT)
        CG_EjectWeaponBrass(localClientNum, cent, weapon, "tag_brass1", true, lastShot);
}

void CG_GetViewModelFlashCounts(int localClientNum, int *right, int *left)
{
    const ViewModelState &state = State(localClientNum);
    *right = state.flashCount[0];
    *left = state.flashCount[1];
}

// At most one of the two is set: a start means the weapon is jammed now, an end that the jam is
// over, and zeros in both that none was seen since the session was cleared.
void CG_GetViewModelEmpTimes(int localClientNum, int *start, int *end)
{
    const ViewModelState &state = State(localClientNum);
    *start = state.empStartTime;
    *end = state.empEndTime;
}

// A hidden weapon stops CG_AddViewWeaponModel before posing and effects, which is stronger than
// merely not drawing the gun.
bool CG_IsViewWeaponHidden(const CgameGlobals *cgameGlob)
{
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    return ps->pm_type == 5 || ps->pm_type == 6 || (ps->eFlags & EF_TURRET) || cgameGlob->renderingThirdPerson ||
           CG_IsGuidedMissileView(ps) || BG_WeaponsDisabledInVehicle(ps->eFlags);
}

// Lends the first free record to the entity, which must not hold one yet. The result is null when
// the entity number is out of range or every record is taken. The pointer stays the entity's until
// the record is freed or all records are cleared.
WeaponDobjInfo *CG_AllocDroppedWeaponDobjInfo(int localClientNum, const centity_t *cent)
{
    ASSERT(cent);
    ViewModelState &state = State(localClientNum);
    const int entnum = cent->nextState.number;
    if (entnum < 0 || entnum >= CG_MAX_ENTITIES)
        return nullptr;
    ASSERT(state.droppedOf[entnum] < 0);
    for (int i = 0; i < CG_DROPPED_WEAPON_RECORDS; ++i) {
        DroppedWeaponRecord &record = state.dropped[i];
        if (record.entnum > 0)
            continue;
        record.entnum = entnum;
        // The count alone empties the list; entries left by the previous holder are overwritten as
        // new ones are added.
        record.info.numModelMasks = 0;
        state.droppedOf[entnum] = static_cast<int16_t>(i);
        return &record.info;
    }
    return nullptr;
}

// Call this only for an entity that holds a record: the index is asserted, so a failed allocation
// must not be followed by a free. Entity numbers out of range are ignored.
void CG_FreeDroppedWeaponDobjInfo(int localClientNum, const centity_t *cent)
{
    ASSERT(cent);
    ViewModelState &state = State(localClientNum);
    const int entnum = cent->nextState.number;
    if (entnum < 0 || entnum >= CG_MAX_ENTITIES)
        return;
    const int index = state.droppedOf[entnum];
    ASSERT(index >= 0);
    // Both directions of the link have to agree before either is cut.
    ASSERT(state.dropped[index].entnum == entnum);
    state.dropped[index].entnum = -1;
    state.droppedOf[entnum] = -1;
}

// Null means the entity holds no record, so this also serves as the test before freeing one.
WeaponDobjInfo *CG_GetDroppedWeaponDobjInfo(int localClientNum, const centity_t *cent)
{
    ViewModelState &state = State(localClientNum);
    const int entnum = cent->nextState.number;
    if (entnum < 0 || entnum >= CG_MAX_ENTITIES || state.droppedOf[entnum] < 0)
        return nullptr;
    return &state.dropped[state.droppedOf[entnum]].info;
}

// Frees every record at once by resetting both sides of the links. Pointers handed out earlier no
// longer belong to their entities.
void CG_ClearDroppedWeaponDobjInfos(int localClientNum)
{
    ViewModelState &state = State(localClientNum);
    for (DroppedWeaponRecord &record : state.dropped)
        record = DroppedWeaponRecord{};
    for (int16_t &index : state.droppedOf)
        index = -1;
}

void CG_ClearViewModelSession(int localClientNum)
{
    CG_ClearDroppedWeaponDobjInfos(localClientNum);
    ViewModelState &state = State(localClientNum);
    state.flashCount[0] = state.flashCount[1] = 0;
    state.empStartTime = state.empEndTime = 0;
    state.optic = false;
    CG_ClearLaserTraceCache();
    for (int entnum = 0; entnum < CG_MAX_ENTITIES; ++entnum)
        CG_ClearShieldImpactMarks(localClientNum, entnum);
    CG_ClearDelayedShieldHits(localClientNum);
}

// Touches nothing but the flag, so the rebuild itself happens later, where the main thread can
// free and create models.
void CG_OnWeaponDefsReloaded()
{
    s_weaponDefsReloaded.store(true);
}

void CG_RefreshWeaponAfterUpdate()
{
    CG_OnWeaponDefsReloaded();
}

// Looks without taking the flag, so asking does not cancel the pending rebuild.
bool CG_WeaponDefsReloadPending()
{
    return s_weaponDefsReloaded.load();
}

void CG_ProcessWeaponDefsReload(int localClientNum)
{
    ASSERT(Sys_IsMainThread());
    // The client number is tested first, so a call for another client leaves the flag for client
    // 0. The exchange takes it before the remaining checks run.
    if (localClientNum != 0 || !s_weaponDefsReloaded.exchange(false))
        return;
    if (!Com_LocalClients_IsPrimarySet() || !Com_LocalClient_IsPrimary(0))
        return;
    char registered[64] = {};
    CL_GetConfigString(CS_WEAPONS_REGISTERED, registered, sizeof(registered));
    // With no weapons registered in the config string there is nothing to rebuild.
    if (!registered[0])
        return;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    // The animation list outlives the rebuild; the instance, tree and weapon infos do not.
    viewModelInfo_t *viewModelInfo = CG_GetViewModelInfo(localClientNum);
    // The instance is freed before the tree it plays through, the same order as in
    // CG_BuildViewModel.
    Com_SafeClientDObjFree(CG_GetViewModelDObjHandle(localClientNum), localClientNum);
    viewModelInfo->viewModelDObj = nullptr;
    if (viewModelInfo->tree) {
        XAnimFreeTree(viewModelInfo->tree, Hunk_FreeXAnimClient);
        viewModelInfo->tree = nullptr;
    }
    // The list is set aside and its field nulled while CG_FreeViewModel runs, so that call does
    // not see it; it is put back once the weapon links are resolved.
    XAnim_s *anims = viewModelInfo->anims;
    viewModelInfo->anims = nullptr;
    CG_FreeViewModel(localClientNum);
    // The reloaded definitions name their alternate, dual-wield and mounted weapons afresh.
    BG_ResolveAllWeaponLinks();
    viewModelInfo->anims = anims;
    // Makes the next build count as a weapon change, so that the new tree gets its weights and
    // idle animation.
    cgameGlob->viewModelAnimWeapon = Weapon{0};
    // The weapons are registered again before the hands are refreshed, since the refresh builds
    // the view model from their infos.
    CG_RegisterWeaponsFromConfigString(localClientNum);
    CG_RefreshViewModelHands(localClientNum);
    // The players' bodies are built again on the new definitions, their marks kept. The handler
    // runs inside the frame's shared-game scope, which set the shared-game pointer to ours.
    for (int entnum = 0; entnum < kClientEntities; ++entnum) {
        centity_t *cent = CG_GetEntity(localClientNum, entnum);
        // An entity that carries the number of its own slot has its body rebuilt; any other slot
        // just has its instance freed, so none keeps a model made from the old definitions.
        if (cent->nextState.number == entnum)
            CG_RebuildPlayerDObj(localClientNum, cent);
        else
            CG_FreeEntityDObj(localClientNum, entnum);
    }
}
