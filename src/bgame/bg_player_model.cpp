/*
 * Assembles the models of a player into one ordered list, has the instance created from it, and
 * then works out which bones to hide. BG_UpdatePlayerDObj drives this: it compares the entity
 * state with the copies kept in clientinfo_t, lets the held-weapon and stowed-weapon hooks append
 * their models, and adds the named attachments last. Places in the list serve as handles
 * throughout: parents, the riot shield record and the bone hiding refer to models by index, so an
 * entry must not move once it is added. The helpers that append take the current count and return
 * the new one; an unchanged count means that nothing was added.
 */
#include "bgame/bg_player_model.h"

#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"
#include "xanim/xmodel.h"

namespace {

// The seat bounds are both inclusive. MAX_ATTACHMENT_UNIQUES is an exclusive bound, so 94 is the
// last index accepted.
enum : int {
    SEAT_FIRST_PASSENGER = 5,
    SEAT_LAST_PASSENGER = 10,
    WORLD_ATTACH_SLOTS = 8,
    SLOT_BASE_ATTACHMENT = 0,
    SLOT_CLIP = 6,
    MAX_ATTACHMENT_UNIQUES = 95,
};

bool IsRocketLauncher(Weapon weapon)
{
    return BG_GetWeaponDef(weapon)->weaponClass == WEAPCLASS_ROCKETLAUNCHER;
}

// The index test comes first so that the empty weapon does not count as a shield. IsRocketLauncher
// has no such test, and its callers rule out weapon 0 themselves.
bool IsRiotShield(Weapon weapon)
{
    return BG_GetWeaponIndex(weapon) && BG_GetWeaponDef(weapon)->weaponType == WEAPTYPE_RIOTSHIELD;
}

// A tag's existing script string, interned when it has none yet.
unsigned int TagString(const char *tag)
{
    if (const unsigned int existing = SL_FindString(tag))
        return existing;
    return SL_GetString(tag, 0);
}

XModel *RegisterModel(const char *name)
{
    // The hook is required here. A failed registration is only reported, and the null result goes
    // back to the caller, which has to cope with it.
    ASSERT(bgs->registerModel);
    XModel *model = bgs->registerModel(name);
    if (!model)
        Com_PrintError(CON_CHANNEL_ERROR, "BG_UpdatePlayerDObj: cannot register model '%s'\n", name);
    return model;
}

// Writes one entry at index count when the list has room; returns the new count.
int AddModel(DObjModel *models, int count, XModel *model, unsigned int bone, int parent, bool ignoreCollision,
             const float *trans, const float *angles)
{
    // A null model is skipped quietly, so callers may pass on a failed registration without a test
    // of their own.
    if (!model)
        return count;
    if (count >= BG_MAX_PLAYER_MODELS) {
        Com_PrintError(CON_CHANNEL_ERROR, "BG_UpdatePlayerDObj: more than %d models, '%s' dropped\n",
                       BG_MAX_PLAYER_MODELS, model->name);
        return count;
    }
    DObjModel *entry = &models[count];
    // Clearing the entry first means that null trans or angles leave a zero offset or rotation.
    std::memset(entry, 0, sizeof(*entry));
    entry->model = model;
    entry->boneName = static_cast<uint16_t>(bone);
    entry->parentModelIndex = static_cast<uint16_t>(parent);
    entry->ignoreCollision = ignoreCollision ? 1 : 0;
    if (trans)
        std::memcpy(entry->trans, trans, sizeof(entry->trans));
    if (angles)
        std::memcpy(entry->angles, angles, sizeof(entry->angles));
    return count + 1;
}

// A later offer replaces an earlier one, unlike OfferShieldAttachment below, where the first index
// recorded stays.
void OfferShieldModel(riotshield_model_t *shield, int index, bool stowed)
{
    if (!shield)
        return;
    if (stowed)
        shield->stowedIndex = index;
    else
        shield->heldIndex = index;
}

void OfferShieldAttachment(riotshield_model_t *shield, int index)
{
    if (shield && shield->attachmentIndex < 0)
        shield->attachmentIndex = index;
}

void HideBone(uint32_t *partBits, int bone)
{
    DObjPartBitsSet(partBits, bone);
}

// The bones a weapon's hide tags name, looked up in one model of the instance (-1: any).
void HideWeaponTags(const DObj *obj, Weapon weapon, int modelIndex, uint32_t *partBits)
{
    if (!BG_GetWeaponIndex(weapon))
        return;
    // Zeroed because the loop below also ends at the first empty tag, whatever count says.
    uint16_t tags[WEAP_HIDE_TAGS_OUT] = {};
    const int count = BG_GetWeaponHideTags(weapon, tags);
    for (int i = 0; i < count && i < WEAP_HIDE_TAGS_OUT && tags[i]; ++i) {
        // Set again for each tag, so that the result of one lookup does not carry into the next.
        uint8_t bone = DOBJ_BONE_NOT_LOOKED_UP;
        const bool found = modelIndex < 0 ? DObjGetBoneIndex(obj, tags[i], &bone)
                                          : DObjGetModelBoneIndex(obj, modelIndex, tags[i], &bone);
        if (found)
            HideBone(partBits, bone);
    }
}

// Compares model pointers, not names. The first match wins when a model is in the list twice; a
// null model or one that is not in the list gives -1.
int ModelIndexNamed(const DObj *obj, const XModel *model)
{
    for (int i = 0; model && i < DObjGetNumModels(obj); ++i)
        if (DObjGetModel(obj, i) == model)
            return i;
    return -1;
}

// Every bone of the models in [first, end) of the instance but the spared one.
void HideModelBones(const DObj *obj, int first, int end, int spared, uint32_t *partBits)
{
    for (int bone = 0; bone < DObjGetNumBones(obj); ++bone) {
        int modelIndex = -1;
        int offset = 0;
        // A spared index of -1 spares nothing, because modelIndex has already passed the test
        // against first. With first 1, end 3 and spared 2, only the bones of model 1 are hidden.
        if (DObjModelOfBone(obj, bone, &modelIndex, &offset) && modelIndex >= first && modelIndex < end &&
            modelIndex != spared)
            HideBone(partBits, bone);
    }
}

// Needs the finished instance, since tags and bones can only be resolved there. heldEnd and
// stowedIndex must come from the same list that the instance was created from.
void SetHiddenBones(DObj *obj, entity_state_t *es, clientinfo_t *ci, int heldEnd, int stowedIndex)
{
    uint32_t partBits[DOBJ_PART_BITS_WORDS] = {};
    // An alternate-mode weapon hides the tags of the primary weapon instead of its own.
    const Weapon hideWeapon =
        BG_GetWeaponInventoryType(es->weapon) == WEAPINVENTORY_ALTMODE ? es->lerp.u.player.primaryWeapon : es->weapon;
    if (ci->usePartBits) {
        // The range starts at 1 to leave out the body at index 0. The held weapon's models vanish
        // whole here, so its hide tags are not consulted.
        HideModelBones(obj, 1, heldEnd, ci->secondWeaponModel, partBits);
        std::memcpy(ci->partBits, partBits, sizeof(ci->partBits));
    } else {
        HideWeaponTags(obj, hideWeapon, -1, partBits);
        if (BG_GetWeaponIndex(es->weapon) && BG_GetWeaponDef(es->weapon)->dualWield && !ci->suppressDualWield) {
            const Weapon dual = BG_GetDualWieldWeapon(es->weapon);
            const WeaponDef *dualDef = BG_GetKnownWeaponDef(dual);
            const XModel *dualModel = dualDef && dualDef->worldModel ? dualDef->worldModel[0] : nullptr;
            // The second gun's tags are looked up in its own model only; a search of the whole
            // instance could find a bone of the same name in another model.
            const int index = ModelIndexNamed(obj, dualModel);
            if (index >= 0)
                HideWeaponTags(obj, dual, index, partBits);
        }
    }
    // stowedIndex is still -1 when no stowed model got into the list, and then there is nothing to
    // search.
    if (BG_GetWeaponIndex(es->lerp.u.player.stowedWeapon) && stowedIndex >= 0)
        HideWeaponTags(obj, es->lerp.u.player.stowedWeapon, stowedIndex, partBits);
    // The same bits go to the entity state and to the instance, so that the two agree.
    std::memcpy(es->partBits, partBits, sizeof(es->partBits));
    DObjSetHidePartBits(obj, partBits);
}

// Only these fields and dobjDirty trigger a rebuild. A new stowed weapon, body model or attachment
// name is not compared here, so such a change shows only once dobjDirty is set.
bool ModelListUnchanged(const entity_state_t *es, const clientinfo_t *ci, Weapon weapon)
{
    return weapon.weaponData == ci->weapon.weaponData && es->weaponModel == ci->weaponModel &&
           es->lerp.u.player.meleeWeapon == ci->meleeWeapon &&
           es->lerp.u.player.meleeWeaponModel == ci->meleeWeaponModel && !ci->dobjDirty;
}

// Must run before ci->weapon is overwritten, because the comparison needs the previous weapon. The
// weaponChanged hook therefore sees the old weapon in ci and gets the new one as its argument.
void NoteWeaponChange(int localClient, const entity_state_t *es, clientinfo_t *ci, Weapon weapon)
{
    if (weapon.weaponData != ci->weapon.weaponData) {
        if (ci->weaponChange[0] || ci->weaponChange[1])
            std::memset(ci->weaponChange, 0, sizeof(ci->weaponChange));
        if (bgs->weaponChanged)
            bgs->weaponChanged(localClient, ci, weapon);
    }
    // The two melee copies are what ModelListUnchanged compares on the next call.
    ci->meleeWeapon = es->lerp.u.player.meleeWeapon;
    ci->meleeWeaponModel = es->lerp.u.player.meleeWeaponModel;
    ci->offhandWeapon = es->lerp.u.player.offhandWeapon;
}

int AddAttachedModels(DObjModel *models, int count, const entity_state_t *es, clientinfo_t *ci, int attachFlags)
{
    // The first empty name ends the loop, so the names must be packed from slot 0; one placed
    // after a gap is not reached.
    for (int i = 0; i < BG_CLIENT_ATTACHMENTS && ci->attachModelNames[i][0]; ++i) {
        XModel *model = RegisterModel(ci->attachModelNames[i]);
        if (!model)
            continue;
        const int index = count;
        // Attachments hang from the body, model 0. Bit i of attachFlags makes slot i ignore
        // collision: with attachFlags 5, slots 0 and 2 do.
        count = AddModel(models, count, model, SL_FindString(ci->attachTagNames[i]), 0, (attachFlags >> i) & 1,
                         nullptr, nullptr);
        if (count == index)
            continue;
        // Each added model is offered, so the last one stays recorded. A shield in the hand takes
        // precedence over one on the back.
        if (IsRiotShield(es->weapon))
            OfferShieldModel(&ci->riotShieldModel, index, false);
        else if (IsRiotShield(es->lerp.u.player.stowedWeapon))
            OfferShieldModel(&ci->riotShieldModel, index, true);
    }
    return count;
}

void FreePlayerDObj(int localClient, const entity_state_t *es, clientinfo_t *ci)
{
    // The animations are cleared, but the tree itself stays with the client for a later build.
    if (ci->pXAnimTree)
        XAnimClearTree(ci->pXAnimTree);
    if (bgs->freeDObj)
        bgs->freeDObj(es->number, localClient);
}

} // namespace

Weapon BG_GetPlayerModelWeapon(const entity_state_t *es)
{
    // In zombies the entity's current weapon is drawn as it is, before any of the rules below.
    if (Com_SessionMode_IsZombiesGame())
        return es->weapon;
    // The remote-control flag overrides the turret and vehicle rules but not the corpse rule. A
    // passenger seat overrides the vehicle rule alone: in a weapons-disabling vehicle seat 4 gives
    // the empty weapon, while seat 7 keeps the primary weapon.
    const bool keepWeapon = (es->lerp.eFlags2 & EF2_REMOTE_CONTROL) != 0;
    const int seat = es->lerp.u.player.vehicleSeat;
    const bool passenger = seat >= SEAT_FIRST_PASSENGER && seat <= SEAT_LAST_PASSENGER;
    if ((es->lerp.eFlags & EF_TURRET) && !keepWeapon)
        return Weapon{0};
    if (BG_WeaponsDisabledInVehicle(es->lerp.eFlags) && !keepWeapon && !passenger)
        return Weapon{0};
    if (es->eType == ET_PLAYER_CORPSE)
        return Weapon{0};
    return es->lerp.u.player.primaryWeapon;
}

// Expects bgs to be set up. A typical list is body 0, held weapon 1, stowed weapon 2, the stowed
// weapon's attachments from 3 on, then head and gear; heldEnd is then 2 and stowedIndex 2.
void BG_UpdatePlayerDObj(int localClient, DObj *dobj, entity_state_t *es, clientinfo_t *ci, int attachFlags)
{
    ASSERT(bgs);
    const Weapon weapon = BG_GetPlayerModelWeapon(es);
    // Without a body there is nothing to build, with or without a tree.
    if (!ci->infoValid || !ci->model[0]) {
        FreePlayerDObj(localClient, es, ci);
        return;
    }
    void *ikState = nullptr;
    if (dobj) {
        if (ModelListUnchanged(es, ci, weapon)) {
            ASSERT(ci->pXAnimTree == DObjGetTree(dobj));
            return;
        }
        // Taken before the free, as dobj must not be read after it.
        ikState = dobj->ikState;
        if (bgs->freeDObj)
            bgs->freeDObj(es->number, localClient);
    }
    NoteWeaponChange(localClient, es, ci, weapon);
    DObjModel models[BG_MAX_PLAYER_MODELS];
    std::memset(models, 0, sizeof(models));
    models[0].model = RegisterModel(ci->model);
    if (!models[0].model)
        return;
    // Indices recorded for the previous list mean nothing in the new one.
    ci->riotShieldModel = {0, 0, -1};
    ci->weapon = weapon;
    ci->weaponModel = es->weaponModel;
    const int heldFlag = (es->lerp.eFlags2 & EF2_CLIP_EMPTY) && BG_GetWeaponIndex(es->weapon) && IsRocketLauncher(es->weapon);
    // Reset before the list is built, since SetHiddenBones reads it later and -1 spares no model.
    ci->secondWeaponModel = -1;
    // Counting starts at 1 because the body is already in place. Without the hook heldEnd is also
    // 1, an empty range.
    int count = bgs->addHeldWeaponModel ? bgs->addHeldWeaponModel(models, 1, ci, heldFlag) : 1;
    const int heldEnd = count;
    int stowedIndex = -1;
    if (bgs->addWeaponModels)
        count = bgs->addWeaponModels(models, count, es, &ci->riotShieldModel, es->lerp.u.player.stowedWeapon, &stowedIndex);
    count = AddAttachedModels(models, count, es, ci, attachFlags);
    // Without a tree no instance is made, and dobjDirty keeps its value; it is cleared only after
    // a create call.
    if (!ci->pXAnimTree || !bgs->createDObj)
        return;
    bgs->createDObj(models, count, ci->pXAnimTree, es->number, localClient, ci);
    ci->dobjDirty = 0;
    DObj *obj = bgs->getDObj ? bgs->getDObj(es->number, localClient) : nullptr;
    if (!obj)
        return;
    SetHiddenBones(obj, es, ci, heldEnd, stowedIndex);
    // The rebuilt instance takes over the IK state of the one it replaces, if there was one and
    // the dvar allows it.
    if (Dvar_GetBool(bg_enableIKActiveFix) && ikState)
        DObjSetIKState(obj, ikState);
}

int BG_AttachWeaponModels(DObjModel *models, int count, const entity_state_t *es, riotshield_model_t *shield,
                          Weapon weapon, int *outIndex)
{
    if (!BG_GetWeaponIndex(weapon))
        return count;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    const XModel *world = nullptr;
    // The second world model is preferred when it has a non-empty name; otherwise the first one
    // serves.
    if (def->worldModel)
        world = def->worldModel[1] && def->worldModel[1]->name && *def->worldModel[1]->name ? def->worldModel[1]
                                                                                                : def->worldModel[0];
    if (!world || !world->name)
        return count;
    XModel *model = bgs->registerModel ? RegisterModel(world->name) : const_cast<XModel *>(world);
    const int index = count;
    // AddModel copies whole vectors from these two addresses, so the fields that follow each of
    // them in WeaponVariantDef must stay its remaining components, in order.
    count = AddModel(models, count, model, TagString("tag_stowed_back"), 0, false, &variant->stowedModelOffsetsF,
                     &variant->stowedModelOffsetsPitch);
    // Nothing was added, so outIndex keeps the caller's value and no attachments are hung on a
    // missing parent.
    if (count == index)
        return count;
    *outIndex = index;
    OfferShieldModel(shield, index, true);
    const bool skipSlot6 = (es->lerp.eFlags2 & EF2_STOWED_CLIP_EMPTY) && IsRocketLauncher(weapon);
    return BG_AddWeaponAttachmentModels(weapon, models, count, TagString("tag_weapon"), shield, index, skipSlot6);
}

namespace {

// Only slots 0 and 6 can be hidden. For slot 6 either an empty clip or a weapon setup that
// disables the base clip is enough.
bool SlotHidden(Weapon weapon, int slot, bool skipSlot6)
{
    if (slot == SLOT_BASE_ATTACHMENT)
        return BG_DisablesBaseWeaponAttachment(weapon);
    if (slot == SLOT_CLIP)
        return skipSlot6 || BG_DisablesBaseWeaponClip(weapon);
    return false;
}

int AddSlotModels(Weapon weapon, DObjModel *models, int count, unsigned int defaultBone, int parentModel,
                  bool skipSlot6)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    if (!variant->attachWorldModel)
        return count;
    for (int j = 0; j < WORLD_ATTACH_SLOTS; ++j) {
        XModel *model = variant->attachWorldModel[j];
        if (!model || SlotHidden(weapon, j, skipSlot6))
            continue;
        const char *tag = variant->attachWorldModelTag ? variant->attachWorldModelTag[j] : nullptr;
        const unsigned int bone = tag && *tag ? TagString(tag) : defaultBone;
        float trans[3];
        // The offsets lie as eight consecutive triples, so slot 2 starts six floats after
        // attachWorldModelOffsetX1. They are copied because the override below writes to them, and
        // the weapon definition must stay unchanged.
        std::memcpy(trans, &variant->attachWorldModelOffsetX1 + 3 * j, sizeof(trans));
        if (j == SLOT_BASE_ATTACHMENT) {
            if (const int mover = BG_GetOffsetOverrideAttachment(weapon))
                BG_GetBaseAttachmentWorldOffset(weapon, mover, trans);
        }
        count = AddModel(models, count, model, bone, parentModel, true, trans,
                         &variant->attachWorldModelOffsetPitch1 + 3 * j);
    }
    return count;
}

int AddUniqueModels(Weapon weapon, DObjModel *models, int count, unsigned int defaultBone, riotshield_model_t *shield,
                    int parentModel, bool skipSlot6)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    if (!variant->attachmentUniques)
        return count;
    // Attachment fields are numbered from 1, and a field of 0 is empty.
    for (int n = 1; n <= WEAPON_MAX_ATTACHMENTS; ++n) {
        const int attachment = BG_GetWeaponAttachmentField(weapon, n);
        if (!attachment)
            continue;
        const int index = BG_GetAttachmentUniqueIndex(weapon, variant, attachment);
        if (index < 0 || index >= MAX_ATTACHMENT_UNIQUES)
            continue;
        const WeaponAttachmentUnique *unique = variant->attachmentUniques[index];
        // With the clip empty, an attachment that takes the place of the base clip is left out
        // too, just as slot 6 is.
        if (!unique || (skipSlot6 && unique->disableBaseWeaponClip))
            continue;
        if (!unique->worldModel) {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Missing model for weapon %s with attachment %s\n",
                       variant->szInternalName, BG_GetAttachmentName(attachment));
            continue;
        }
        const unsigned int bone =
            unique->worldModelTag && *unique->worldModelTag ? TagString(unique->worldModelTag) : defaultBone;
        const int first = count;
        count = AddModel(models, count, unique->worldModel, bone, parentModel, true, &unique->worldModelOffsetX,
                         &unique->worldModelOffsetPitch);
        // The main model is offered before the additional one, so it is the one recorded, unless
        // an earlier attachment already was.
        if (count > first)
            OfferShieldAttachment(shield, first);
        if (unique->worldModelAdditional) {
            const int second = count;
            count = AddModel(models, count, unique->worldModelAdditional, bone, parentModel, true,
                             &unique->worldModelAddOffsetX, &unique->worldModelAddOffsetPitch);
            if (count > second)
                OfferShieldAttachment(shield, second);
        }
    }
    return count;
}

} // namespace

// Slot models come before the attachments' own models, and both hang from parentModel. The result
// is the count after both groups.
int BG_AddWeaponAttachmentModels(Weapon weapon, DObjModel *models, int start, unsigned int defaultBone,
                                 riotshield_model_t *shield, int parentModel, bool skipSlot6)
{
    const int count = AddSlotModels(weapon, models, start, defaultBone, parentModel, skipSlot6);
    return AddUniqueModels(weapon, models, count, defaultBone, shield, parentModel, skipSlot6);
}
