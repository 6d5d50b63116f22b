#include "cgame/cg_dobj.h"

#include <cstring>

#include "EffectsCore/fx_marks.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_model.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_weapon_options.h"
#include "universal/com_filters.h"
#include "xanim/xanim.h"
#include "qcommon/com_utils.h"
#include "cgame/cg_animtrees.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_item_touch.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_physics_entity.h"
#include "cgame/cg_players.h"
#include "cgame/cg_ragdoll.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_view_model.h"
#include "client/cl_gamestate.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

namespace {

constexpr float kUnlinkedOrigin = 131072.0f;
constexpr int kVehicleAttachments = 1;
constexpr int kScriptMoverAttachments = 4;

// What an entity's instance was built from.
struct DObjKey {
    int eType;
    const XModel *model;
};
DObjKey s_keys[MAX_LOCAL_CLIENTS][CG_COLL_NODES];

// The turrets' animation lists ("MG42": the root blending the weapon's idle and fire
// animations), one per turret weapon for the session.
constexpr int kTurretAnims = 3;
constexpr int kTurretIdleAnim = 1;
constexpr int kTurretFireAnim = 4;
XAnim_s *s_turretAnims[MAX_WEAPONS];

XAnim_s *TurretAnims(Weapon weapon)
{
    const unsigned int index = BG_GetWeaponIndex(weapon);
    const WeaponVariantDef *variant = index ? BG_GetWeaponVariantDef(weapon) : nullptr;
    if (!variant || !variant->szXAnims || index >= MAX_WEAPONS)
        return nullptr;
    if (s_turretAnims[index])
        return s_turretAnims[index];
    const char *idle = BG_GetWeaponAnim(weapon, variant, kTurretIdleAnim, 0);
    const char *fire = BG_GetWeaponAnim(weapon, variant, kTurretFireAnim, 0);
    if (!idle || !idle[0] || !fire || !fire[0])
        return nullptr;
    XAnim_s *anims = XAnimCreateAnimList("MG42", kTurretAnims, Hunk_AllocXAnimClient);
    if (!anims)
        return nullptr;
    XAnimBlend(anims, 0, "root", 1, 2, 0);
    BG_SetXAnimByName(anims, 1, idle);
    BG_SetXAnimByName(anims, 2, fire);
    XAnimProcessListFlags(anims);
    s_turretAnims[index] = anims;
    return anims;
}

// A turret's tree over its weapon's animations; a turret without a weapon, or one whose
// animations cannot be listed, is drawn without one.
XAnimTree_s *TurretTree(const centity_t *cent)
{
    XAnim_s *anims = isWeaponNone(cent->nextState.weapon) ? nullptr : TurretAnims(cent->nextState.weapon);
    if (!anims) {
        Com_PrintWarning(CON_CHANNEL_DONT_FILTER, "Turret entity %i has no animations of its weapon\n",
                         cent->nextState.number);
        return nullptr;
    }
    return Com_XAnimCreateTree(anims);
}

struct ModelList {
    DObjModel models[CG_DOBJ_MAX_MODELS];
    int count;
};

// The next list entry for a game model (index already checked); null, with a warning when the
// list is full, or when the model is not registered.
DObjModel *AppendGameModel(int localClientNum, ModelList *list, int entnum, int modelIndex)
{
    XModel *model = CG_GetLocalClientStatics(localClientNum)->gameModels[modelIndex];
    if (!model)
        return nullptr;
    if (list->count >= CG_DOBJ_MAX_MODELS) {
        Com_PrintWarning(CON_CHANNEL_DONT_FILTER, "Entity %i: too many models, attachment %i left out\n", entnum,
                         modelIndex);
        return nullptr;
    }
    DObjModel &entry = list->models[list->count++];
    entry.model = model;
    return &entry;
}

// An attachment from the snapshot: the model and tag indices are checked before they are used.
void AddAttachment(int localClientNum, ModelList *list, int entnum, int modelIndex, int tagIndex)
{
    if (modelIndex <= 0)
        return;
    if (modelIndex >= CG_GAME_MODELS || CG_CS_TAGS + tagIndex >= CG_CONFIG_STRINGS) {
        Com_PrintWarning(CON_CHANNEL_DONT_FILTER, "Entity %i: attachment model %i on tag %i is out of range\n",
                         entnum, modelIndex, tagIndex);
        return;
    }
    DObjModel *entry = AppendGameModel(localClientNum, list, entnum, modelIndex);
    if (!entry)
        return;
    char tag[64];
    CL_GetConfigString(CG_CS_TAGS + tagIndex, tag, sizeof(tag));
    entry->boneName = static_cast<uint16_t>(SL_GetString(tag, 0));
}

// A model a client script attached to the entity: its game model on its tag.
void AddScriptAttachment(int localClientNum, ModelList *list, int entnum, int modelIndex, unsigned int tag)
{
    if (modelIndex <= 0 || modelIndex >= CG_GAME_MODELS)
        return;
    DObjModel *entry = AppendGameModel(localClientNum, list, entnum, modelIndex);
    if (!entry)
        return;
    // The list releases one reference per name; the script's own stays with the slot.
    entry->boneName = static_cast<uint16_t>(tag);
    if (tag)
        SL_AddRefToString(tag);
}

// The models the vehicle's definition hangs on it: its alternate list while the entity asks for
// it, else its normal one, up to the first empty slot; the list's end cuts them off with a warning.
void AddVehicleDefModels(ModelList *list, const entity_state_t &state)
{
    const VehicleDef *def = BG_GetVehicleDef(state.un2.vehicleState.vehicleDefIndex);
    if (!def)
        return;
    const bool alternate = (static_cast<uint32_t>(state.lerp.eFlags2) & EF2_VEHICLE_ALTERNATE_MODELS) != 0;
    XModel *const *models = alternate ? def->deathAttachmentModels : def->attachmentModels;
    const uint16_t *tags = alternate ? def->deathAttachmentTags : def->attachmentTags;
    for (int i = 0; i < VEH_MODEL_SLOTS && models[i]; ++i) {
        if (list->count >= CG_DOBJ_MAX_MODELS) {
            Com_PrintWarning(CON_CHANNEL_PHYS, "Cannot attach %s to the vehicle. Too many attachments.\n",
                             models[0]->name ? models[0]->name : "");
            return;
        }
        DObjModel &entry = list->models[list->count++];
        entry.model = models[i];
        entry.boneName = tags[i];
        if (tags[i])
            SL_AddRefToString(tags[i]);
    }
}

// A dropped or carried weapon: its attachment models on "tag_weapon", and the record of which
// models are the weapon's for its render options. An index outside the table adds nothing.
void AddCarriedWeaponModels(int localClientNum, ModelList *list, centity_t *cent)
{
    const Weapon weapon = cent->nextState.weapon;
    if (!BG_IsKnownWeapon(weapon))
        return;
    WeaponDobjInfo *info = CG_GetDroppedWeaponDobjInfo(localClientNum, cent);
    if (!info)
        info = CG_AllocDroppedWeaponDobjInfo(localClientNum, cent);
    const int start = list->count;
    const unsigned int bone = SL_GetString("tag_weapon", 0);
    const int end = BG_AddWeaponAttachmentModels(weapon, list->models, start, bone, nullptr, 0, false);
    list->count = end < CG_DOBJ_MAX_MODELS ? end : static_cast<int>(CG_DOBJ_MAX_MODELS);
    // The list releases one name reference per entry.
    for (int i = start; i < list->count; ++i)
        if (list->models[i].boneName)
            SL_AddRefToString(list->models[i].boneName);
    SL_RemoveRefToString(bone);
    if (!info || info->numModelMasks >= WEAPON_DOBJ_MODEL_MASKS)
        return;
    uint32_t mask = 0;
    for (int i = 0; i < list->count; ++i)
        mask |= 1u << i;
    info->modelMasks[info->numModelMasks++] = {WEAPON_SLOT_HAND, true, BG_GetWeaponDef(weapon), mask};
}

void ReleaseAttachmentNames(const ModelList &list)
{
    for (int i = 0; i < list.count; ++i)
        if (list.models[i].boneName)
            SL_RemoveRefToString(list.models[i].boneName);
}

} // namespace

void CG_FreeEntityDObj(int localClientNum, int entnum)
{
    ASSERT(localClientNum == 0);
    ASSERT(entnum >= 0 && entnum < CG_COLL_NODES);
    if (localClientNum != 0 || entnum < 0 || entnum >= CG_COLL_NODES)
        return;
    Com_SafeClientDObjFree(entnum, localClientNum);
    s_keys[localClientNum][entnum] = {};
    // A dropped weapon's model record goes with its instance.
    if (entnum < CG_MAX_ENTITIES) {
        centity_t *cent = CG_GetEntity(localClientNum, entnum);
        if (CG_GetDroppedWeaponDobjInfo(localClientNum, cent))
            CG_FreeDroppedWeaponDobjInfo(localClientNum, cent);
        // The players' and their corpses' trees belong to their client infos.
        if (entnum >= CG_MAX_CLIENTS + CG_MAX_CLIENT_CORPSES && cent->tree && !cent->destructible) {
            Com_XAnimFreeTree(cent->tree);
            cent->tree = nullptr;
        }
    }
}

void CG_FreeTurretAnims()
{
    for (XAnim_s *&anims : s_turretAnims) {
        CG_FreeAnimList(anims);
        anims = nullptr;
    }
}

void CG_ClearEntityDObjKeys()
{
    std::memset(s_keys, 0, sizeof(s_keys));
}

DObj *CG_UpdateEntityDObj(int localClientNum, int entnum, int eType, XModel *model, XModel *secondModel)
{
    ASSERT(localClientNum == 0);
    ASSERT(entnum >= 0 && entnum < CG_COLL_NODES);
    centity_t *cent = CG_GetEntity(localClientNum, entnum);
    DObj *old = Com_GetClientDObj(entnum, localClientNum);
    if (old) {
        const DObjKey &key = s_keys[localClientNum][entnum];
        if (model && key.eType == eType && key.model == model)
            return old;
        // The physics object was made of the models that go.
        if (cent->pose.physObjId != 0 && cent->pose.physObjId != -1) {
            CG_UnlinkEntity(localClientNum, entnum);
            CG_DestroyEntityPhysObj(cent);
        }
        // The marks were on the models that go.
        FX_FreeEntityMarks(localClientNum, entnum);
        CG_FreeEntityDObj(localClientNum, entnum);
    }
    if (!model)
        return nullptr;
    ModelList list = {};
    list.models[list.count++].model = model;
    if (secondModel)
        list.models[list.count++].model = secondModel;
    const entity_state_t &state = cent->nextState;
    if (eType == ET_ITEM || eType == ET_SCRIPTMOVER)
        AddCarriedWeaponModels(localClientNum, &list, cent);
    if (eType == ET_VEHICLE || eType == ET_VEHICLE_CORPSE) {
        const EntityStateVehicle &vehicle = state.un2.vehicleState;
        for (int i = 0; i < kVehicleAttachments && vehicle.attachModelIndex[i]; ++i)
            AddAttachment(localClientNum, &list, entnum, vehicle.attachModelIndex[i], vehicle.attachTagIndex[i]);
        AddVehicleDefModels(&list, state);
    }
    if (eType == ET_SCRIPTMOVER) {
        const LerpEntityStateScriptMover &mover = state.lerp.u.scriptMover;
        for (int i = 0; i < kScriptMoverAttachments; ++i)
            AddAttachment(localClientNum, &list, entnum, mover.attachModelIndex[i], mover.attachTagIndex[i]);
    }
    if (eType != ET_VEHICLE_CORPSE) {
        const CScrEntityLooks &looks = cent->scriptLooks;
        for (int i = 0; i < CSCR_ATTACHMENTS; ++i)
            AddScriptAttachment(localClientNum, &list, entnum, looks.attachModels[i], looks.attachTags[i]);
    }
    // A destructible picks its model (the pristine one until it is first damaged) and hides the
    // bones of its pieces' other stages itself.
    CG_DestructibleUpdateEntity(cent, list.models, localClientNum);
    // Only a turret's instance takes the entity's tree; a player slot's tree (its client info's)
    // may still be set when a snapshot reuses the number for another kind, and is left alone.
    if (eType == ET_TURRET && !cent->tree && entnum < CG_MAX_ENTITIES)
        cent->tree = TurretTree(cent);
    DObj *obj = Com_ClientDObjCreate(list.models, list.count, eType == ET_TURRET ? cent->tree : nullptr, entnum,
                                     localClientNum);
    ReleaseAttachmentNames(list);
    if (!obj)
        return nullptr;
    DObjSetHidePartBits(obj, cent->destructible ? cent->hidePartBits
                                                : reinterpret_cast<const uint32_t *>(state.partBits));
    s_keys[localClientNum][entnum] = {eType, model};
    Vec3Set(cent->lastLinkedOrigin, kUnlinkedOrigin, kUnlinkedOrigin, kUnlinkedOrigin);
    CG_RebindEntityRagdolls(cent);
    // Bone indices cached from the old models name other bones, or none, in the new ones.
    CG_ResetVehiclePose(cent);
    // The next link takes the new instance's bounds.
    if (!old)
        CG_UnlinkEntity(localClientNum, entnum);
    return obj;
}

namespace {

// The shared game's record a player's or corpse's body is built from; null for other entities.
clientinfo_t *BodyClientInfo(int localClientNum, const centity_t *cent)
{
    const int eType = cent->nextState.eType;
    if (eType == ET_PLAYER) {
        const int clientNum = cent->nextState.clientNum;
        return clientNum >= 0 && clientNum < CG_MAX_CLIENTS
                   ? &CG_GetLocalClientGlobals(localClientNum)->bgs.clientinfo[clientNum]
                   : nullptr;
    }
    if (eType == ET_PLAYER_CORPSE) {
        const int corpse = CG_GetCorpseIndex(cent->nextState.number);
        return corpse >= 0 ? &CG_GetLocalClientStatics(localClientNum)->corpseinfo[corpse] : nullptr;
    }
    return nullptr;
}

} // namespace

void CG_UpdateEntityPartBits(centity_t *cent, int entnum, int localClientNum)
{
    DObj *obj = Com_GetClientDObj(entnum, localClientNum);
    if (!obj || cent->destructible)
        return;
    uint32_t oldBits[DOBJ_PART_BITS_WORDS] = {};
    DObjGetHidePartBits(obj, oldBits);
    uint32_t bits[DOBJ_PART_BITS_WORDS] = {};
    static_assert(sizeof(cent->nextState.partBits) <= sizeof(bits));
    std::memcpy(bits, cent->nextState.partBits, sizeof(cent->nextState.partBits));
    if (clientinfo_t *ci = BodyClientInfo(localClientNum, cent); ci && ci->infoValid) {
        if (cent->nextState.eType == ET_PLAYER && cent->nextState.clientNum == entnum) {
            // A player's own model also hides what his client record hides (the held weapon's models).
            for (int i = 0; i < CG_HIDE_PART_WORDS; ++i)
                bits[i] |= ci->partBits[i];
        } else if (std::memcmp(bits, oldBits, sizeof(bits)) != 0) {
            // Another body whose hidden parts changed is built again with the next model update.
            ci->dobjDirty = 1;
        }
    }
    DObjSetHidePartBits(obj, bits);
    // Marks on parts that are hidden now go.
    FX_MarksPartsHidden(oldBits, bits, localClientNum, entnum);
}
