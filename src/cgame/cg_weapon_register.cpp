/*
 * Keeps a per-client table of weapon display data and builds the model lists and hide bits that
 * show weapons. The server's registered-weapon mask is decoded into indexes, and CG_RegisterWeapon
 * fills one record for each, with its icon and translated texts. A record is filled once and then
 * left alone, so changed definitions need the table cleared first, as CG_ReloadWeapons does. The
 * rest works at display time: third-person models are appended to a caller's list, and the rocket
 * model noted in a record helps decide when the view model must be rebuilt.
 */
#include <cstring>

#include "bgame/bg_player_model.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_attachments.h"
#include "cgame/cg_media.h"
#include "cgame/cg_weapons.h"
#include "client/cl_gamestate.h"
#include "client/cl_scrn.h"
#include "clientscript/scr_stringlist.h"
#include "gfx_d3d/r_model.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "stringed/stringed_hooks.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "xanim/dobj.h"

namespace {

constexpr const char *kIndexMismatch = "CGAME_SERVER_WEAPON_INDEX_MISMATCH";
// A hexadecimal digit marks four weapons, so the mask needs a quarter as many digits as there are
// records.
constexpr int kMaskDigits = CG_WEAPON_INFOS / 4;

// The first two arrays are indexed by weapon index, the last by attachment type, so its names are
// shared by the client's weapons. The struct is cleared with memset and must stay free of members
// that zero bytes would break.
struct cg_weapon_tables_t {
    weaponInfo_t infos[CG_WEAPON_INFOS];
    Material *hudIcons[CG_WEAPON_INFOS];
    const char *attachmentNames[CG_ATTACHMENT_NAMES];
};

cg_weapon_tables_t s_weaponTables[MAX_LOCAL_CLIENTS];
Weapon s_lastRegisteredWeapon;

cg_weapon_tables_t &Tables(int localClientNum)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    return s_weaponTables[localClientNum];
}

// A translated weapon text; what cannot be translated warns (or raises with
// loc_warningsAsErrors) and stays as its key.
const char *Translate(const char *key, const char *weaponName, const char *what)
{
    if (!key || !key[0])
        return "";
    if (const char *text = SEH_LookupString(key))
        return text;
    if (SEH_Warnings()) {
        if (SEH_WarningsAsErrors())
            Com_Error(ERR_LOCALIZATION, "Weapon %s: Could not translate %s \"%s\"", weaponName, what, key);
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP, "WARNING: Weapon %s: Could not translate %s \"%s\"\n", weaponName,
                         what, key);
    }
    return key;
}

// Fills the gaps in the shared name table from one weapon's attachments. A name already found is
// kept; one that could not be translated stays null, so the next weapon registered with that
// attachment tries again.
void TranslateAttachmentNames(cg_weapon_tables_t &tables, const WeaponVariantDef *variant)
{
    // Type 0 gets an empty name instead of null, and the loop below therefore starts at 1.
    if (!tables.attachmentNames[0])
        tables.attachmentNames[0] = "";
    if (!variant->attachments)
        return;
    for (int type = 1; type < CG_ATTACHMENT_NAMES; ++type) {
        const WeaponAttachment *attachment = variant->attachments[type];
        if (tables.attachmentNames[type] || !attachment || !attachment->displayName || !attachment->displayName[0])
            continue;
        if (const char *text = SEH_LookupString(attachment->displayName)) {
            tables.attachmentNames[type] = text;
            continue;
        }
        if (!SEH_Warnings())
            continue;
        if (SEH_WarningsAsErrors())
            Com_Error(ERR_LOCALIZATION, "Weapon %s: Could not translate attachment name \"%s\"",
                      variant->szInternalName, BG_GetAttachmentName(type));
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP, "WARNING: Weapon %s: Could not translate attachment name \"%s\"\n",
                         variant->szInternalName, BG_GetAttachmentName(type));
    }
}

// A digit of the registered-weapon mask; anything but '0'-'9' and 'a'-'f' marks nothing.
int MaskDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

constexpr int kWeaponTypeRiotshield = 8;
constexpr int kWorldModelVariants = 16;

// Appends a model on a bone; a full list keeps its models and warns.
int AppendModel(DObjModel *models, int numModels, XModel *model, unsigned int bone)
{
    if (!model)
        return numModels;
    if (numModels >= BG_MAX_PLAYER_MODELS) {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "CG_AddWeaponModels: the player's model list is full (%d models)\n",
                         BG_MAX_PLAYER_MODELS);
        return numModels;
    }
    DObjModel &entry = models[numModels];
    // The entry is reset first because the caller's array may hold old values in the fields not
    // set here.
    entry = DObjModel{};
    entry.model = model;
    entry.boneName = static_cast<uint16_t>(bone);
    return numModels + 1;
}

// The weapon's world model on its bone, then the models of its attachments bolted to it.
int AppendWeaponWithAttachments(Weapon weapon, DObjModel *models, int numModels, XModel *model, unsigned int bone,
                                bool skipClip)
{
    const int index = numModels;
    numModels = AppendModel(models, numModels, model, bone);
    // An unchanged count means that there was no model or no room. The attachments are then left
    // out too, since index would not name this weapon's model.
    if (numModels == index)
        return numModels;
    return BG_AddWeaponAttachmentModels(weapon, models, numModels, bone, nullptr, index, skipClip);
}

// The variant can come from entity state, so it is bounded before it indexes worldModel; a null
// table or a bad variant gives null, which AppendModel skips.
XModel *WorldModel(const WeaponDef *def, int variant)
{
    return def && def->worldModel && variant >= 0 && variant < kWorldModelVariants ? def->worldModel[variant]
                                                                                   : nullptr;
}

// The offhand weapon the client info shows drawn: its first world model in the hand, noted as
// the model hiding the held weapon spares.
int AddShownOffhandModel(DObjModel *models, int numModels, clientinfo_t *ci)
{
    const Weapon offhand{static_cast<uint32_t>(ci->offhandWeapon)};
    if (!ci->secondWeaponShown || !BG_IsKnownWeapon(offhand))
        return numModels;
    const WeaponDef *def = BG_GetWeaponDef(offhand);
    XModel *model = def->worldModel ? def->worldModel[0] : nullptr;
    const int index = numModels;
    numModels = AppendModel(models, numModels, model, SL_FindString("tag_inhand"));
    // The index is noted only when a model was really added; otherwise it would point past the
    // list or at another model.
    if (numModels > index)
        ci->secondWeaponModel = index;
    return numModels;
}

} // namespace

void CG_TrackWeaponMemory()
{
    track_static_alloc(s_weaponTables, sizeof(s_weaponTables), "cg_weaponsArray", TRACK_MISC);
}

// The record is returned whether or not the weapon was registered; an unregistered one is still
// zeroed.
weaponInfo_t *CG_GetWeaponInfo(int localClientNum, int weaponIndex)
{
    ASSERT(weaponIndex >= 0 && weaponIndex < CG_WEAPON_INFOS);
    return &Tables(localClientNum).infos[weaponIndex];
}

Material *CG_GetWeaponHudIcon(int localClientNum, int weaponIndex)
{
    ASSERT(weaponIndex >= 0 && weaponIndex < CG_WEAPON_INFOS);
    return Tables(localClientNum).hudIcons[weaponIndex];
}

// Unlike the lookups by weapon index, a type out of range is answered with null rather than
// asserted. Null is also the answer for a name not translated so far.
const char *CG_GetAttachmentDisplayName(int localClientNum, int attachmentType)
{
    if (attachmentType < 0 || attachmentType >= CG_ATTACHMENT_NAMES)
        return nullptr;
    return Tables(localClientNum).attachmentNames[attachmentType];
}

Weapon CG_GetLastRegisteredWeapon()
{
    return s_lastRegisteredWeapon;
}

// Drops the icons, records and attachment names of one client together. The other clients' tables
// and the last registered weapon stay as they are.
void CG_ClearWeaponInfos(int localClientNum)
{
    std::memset(&Tables(localClientNum), 0, sizeof(cg_weapon_tables_t));
}

// Index 0 is no weapon and is ignored, while an index outside the loaded table is a mismatch with
// the server and drops the game. Records are keyed by index, so a later call whose Weapon value
// differs but shares the index keeps the first record.
void CG_RegisterWeapon(int localClientNum, Weapon weapon)
{
    // Noted before the checks, so it is the last weapon asked for, even if that was none, invalid
    // or already registered.
    s_lastRegisteredWeapon = weapon;
    const int index = BG_GetWeaponIndex(weapon);
    if (!index)
        return;
    if (!BG_IsValidWeaponIndex(index)) {
        Com_Error(ERR_DROP, "%s", kIndexMismatch);
        return;
    }
    cg_weapon_tables_t &tables = Tables(localClientNum);
    weaponInfo_t &info = tables.infos[index];
    if (info.registered)
        return;
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!variant || !def)
        return;
    CL_UpdateScreenIfEnabled();
    // Reset before filling, so no field keeps a value from earlier use of the slot, such as a
    // rocket model.
    info = weaponInfo_t{};
    info.registered = 1;
    info.weapon = weapon;
    info.weaponIndex = index;
    // A weapon without an icon gets the white material, so a registered weapon's entry is null
    // only if that material is.
    tables.hudIcons[index] = def->hudIcon ? def->hudIcon : cgMedia.whiteMaterial;
    const char *name = variant->szInternalName ? variant->szInternalName : "";
    info.translatedDisplayName = Translate(variant->szDisplayName, name, "display name");
    info.translatedModeName = Translate(def->modeName, name, "mode name");
    info.translatedAIOverlayDescription = Translate(def->AIOverlayDescription, name, "AI overlay description");
    TranslateAttachmentNames(tables, variant);
}

void CG_RegisterWeaponsFromConfigString(int localClientNum)
{
    // A client that has loaded no weapon table at all (only the built-in default weapon) has
    // nothing to check the server's marks against: the client-side weapon loading comes later.
    if (BG_GetNumWeapons() <= 1)
        return;
    // One character more than the digits, for the terminator. A shorter string ends the loop early
    // and leaves the remaining weapons unmarked.
    char mask[kMaskDigits + 1];
    CL_GetConfigString(CS_WEAPONS_REGISTERED, mask, sizeof(mask));
    for (int digit = 0; digit < kMaskDigits && mask[digit]; ++digit) {
        const int bits = MaskDigit(mask[digit]);
        for (int bit = 0; bit < 4; ++bit) {
            // The lowest bit of a digit is its lowest index: an 'a' (binary 1010) at digit 2 marks
            // weapons 9 and 11. Index 0 is no weapon, so its mark is ignored.
            const int index = digit * 4 + bit;
            if (!(bits & (1 << bit)) || index == 0)
                continue;
            if (!BG_IsValidWeaponIndex(index)) {
                Com_Error(ERR_DROP, "%s", kIndexMismatch);
                return;
            }
            CG_RegisterWeapon(localClientNum, BG_MakeWeapon(index));
        }
    }
}

void CG_ReloadWeapons()
{
    // The zone's weapon definitions replaced the old ones: what was registered from them goes and
    // the server's marked weapons are registered again.
    const int localClientNum = 0;
    if (!CG_GetLocalClientGlobals(localClientNum))
        return;
    // Clearing must come first: with the registered marks still set, CG_RegisterWeapon would
    // return early and keep texts and icons of the old definitions.
    CG_ClearWeaponInfos(localClientNum);
    CG_RegisterWeaponsFromConfigString(localClientNum);
}

// Adds the bones of the weapon's hide tags to hidePartBits, looking them up in one model of the
// DObj. Bits are only ever set, so clearing stale ones is up to the caller. A tag the model lacks
// is reported and skipped, and the others still take effect.
void CG_SetWeaponHidePartBits(Weapon weapon, viewModelInfo_t *viewModelInfo, const DObj *obj, int modelIndex)
{
    ASSERT(viewModelInfo && obj);
    uint16_t tags[WEAP_HIDE_TAGS_OUT];
    const int count = BG_GetWeaponHideTags(weapon, tags);
    for (int i = 0; i < count && tags[i]; ++i) {
        uint8_t bone = 254;
        if (!DObjGetBoneIndex(obj, tags[i], &bone, modelIndex)) {
            const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
            Com_PrintError(CON_CHANNEL_CLIENT, "CG_SetWeaponHidePartBits: No such bone tag (%s) for weapon (%s)\n",
                           SL_ConvertToString(tags[i]), variant && variant->szInternalName ? variant->szInternalName : "");
            continue;
        }
        // Keeps the write below inside the array.
        if (bone / 32 >= CG_HIDE_PART_WORDS)
            continue;
        // Bones count from the top bit of a word: bone 35 falls in word 1 as 0x80000000 >> 3,
        // which is 0x10000000.
        viewModelInfo->hidePartBits[bone / 32] |= 0x80000000u >> (bone % 32);
    }
}

// Without a snapshot there is no index to read. The index selects a config string holding the
// model name, and an empty name means no hand model.
XModel *CG_GetHandViewmodel(const CgameGlobals *cgameGlob)
{
    ASSERT(cgameGlob);
    if (!cgameGlob->snap)
        return nullptr;
    const int index = cgameGlob->snap->ps.viewmodelIndex;
    // The index comes from the network: only a named model of the table is used.
    if (index <= 0 || index >= CG_VIEWMODEL_INDEXES)
        return nullptr;
    char name[256];
    CL_GetConfigString(CS_VIEWMODELS + index, name, sizeof(name));
    if (!name[0])
        return nullptr;
    return R_RegisterModel(name);
}

// Appends to the list and returns the new count, leaving existing entries alone. A nonzero flag
// makes the attachment step skip the clip.
int CG_AddWeaponModels(DObjModel *models, int numModels, clientinfo_t *ci, int flag)
{
    ASSERT(models && ci);
    // The weapon and its model variant come from the entity state, so both are checked here.
    if (!BG_IsKnownWeapon(ci->weapon))
        return AddShownOffhandModel(models, numModels, ci);
    const WeaponDef *def = BG_GetWeaponDef(ci->weapon);
    // A riot shield or a weapon hidden in third person adds no held model here, but the melee or
    // offhand model below is still considered.
    if (def->weaponType != kWeaponTypeRiotshield && !def->hideThirdPerson) {
        const unsigned int bone = CG_GetWeaponAttachTag(false, def->weaponType, def->inventoryType);
        numModels = AppendWeaponWithAttachments(ci->weapon, models, numModels, WorldModel(def, ci->weaponModel), bone,
                                                flag != 0);
        const Weapon left = BG_GetDualWieldWeapon(ci->weapon);
        // The left weapon is checked as known by itself before its definition is read, because its
        // type and inventory type choose the left-hand tag.
        if (BG_IsDualWieldWeapon(ci->weapon) && BG_IsKnownWeapon(left)) {
            const WeaponDef *leftDef = BG_GetWeaponDef(left);
            const unsigned int leftBone = CG_GetWeaponAttachTag(true, leftDef->weaponType, leftDef->inventoryType);
            numModels = AppendWeaponWithAttachments(left, models, numModels, WorldModel(leftDef, ci->weaponModel),
                                                    leftBone, flag != 0);
        }
    }
    // The additional melee model takes precedence over a drawn offhand weapon: the offhand step is
    // not reached, so secondWeaponModel is not updated.
    if (def->AdditionalMeleeModel)
        return AppendModel(models, numModels, def->AdditionalMeleeModel, SL_FindString("tag_weapon_left"));
    return AddShownOffhandModel(models, numModels, ci);
}

// With ammunition left the rocket is shown. With none, it appears only late in a reload, once the
// new rocket is due in the model.
bool CG_IsRocketModelShown(int localClientNum, Weapon weapon)
{
    if (!BG_IsKnownWeapon(weapon))
        return false;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!def->rocketModel)
        return false;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (BG_GetTotalAmmo(&ps, weapon) > 0)
        return true;
    const bool reloading = ps.weaponstate >= 11 && ps.weaponstate <= 18;
    // The difference is the part of the reload already done. With reloadTime 3000 and weaponTime
    // 1200 it is 1800, so a reloadShowRocketTime of 1500 has passed and the rocket shows.
    return reloading && BG_GetWeaponVariantDef(weapon)->reloadTime - ps.weaponTime > def->reloadShowRocketTime;
}

// Brings the record's rocket model up to date and tells whether the view model must follow. The
// call has a side effect: a second one with the same state returns false.
bool CG_UpdateWeaponInfoRocketModel(weaponInfo_t *weaponInfo, int localClientNum, Weapon weapon)
{
    ASSERT(weaponInfo);
    // The pending mark is read before it is cleared, so a change noted elsewhere is reported once
    // even if the rocket model stays the same.
    const bool wasChanged = weaponInfo->changed != 0;
    weaponInfo->changed = 0;
    XModel *shown = nullptr;
    if (CG_IsRocketModelShown(localClientNum, weapon))
        shown = BG_GetWeaponDef(weapon)->rocketModel;
    const bool changed = shown != weaponInfo->rocketModel;
    weaponInfo->rocketModel = shown;
    return changed || wasChanged;
}

bool CG_ViewModelNeedsUpdate(const viewModelInfo_t *viewModelInfo, int localClientNum, Weapon weapon,
                             weaponInfo_t *weaponInfo, bool rocketShown)
{
    ASSERT(viewModelInfo && weaponInfo);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // A missing model or another weapon settles the matter before the record is touched, so a
    // pending change mark survives for a later call.
    if (!viewModelInfo->viewModelDObj || weapon.weaponData != cgameGlob->viewModelAnimWeapon.weaponData)
        return true;
    if (CG_UpdateWeaponInfoRocketModel(weaponInfo, localClientNum, weapon))
        return true;
    // The record is current by now, but the caller's model may not be: rocketShown is what that
    // model displays, and a difference asks for a rebuild.
    return rocketShown != (weaponInfo->rocketModel != nullptr);
}
