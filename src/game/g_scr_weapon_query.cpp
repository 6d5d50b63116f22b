/*
 * Answers script questions about weapons and sets the weapon an entity carries or a player has
 * stowed. A name from the script becomes a Weapon through LookUp, and then one of two policies
 * applies: CheckedWeapon raises a script error for an unknown name, while ArgWeapon lets the
 * caller answer with a neutral value such as 0 or "none". Results go back by pushing them on the
 * script machine, lists as an array opened first and filled one value at a time. The stowed weapon
 * methods also keep a clip-empty flag in the player state and mark the server's player model for
 * rebuilding.
 */
#include "game/g_scr_weapon_query.h"

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_state.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_player_weapons.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_print.h"
#include "universal/q_shared.h"
#include "xanim/xmodel_utils.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum : int {
    FIRE_TYPE_SINGLE_SHOT = 1,
    ATTACHMENT_TYPE_OPTIC = 1,
    FULL_NAME_SIZE = 1024,
};

// A name of the weapon files' tables, "" for a value they do not have (a fast file's record may
// hold any).
const char *NameOf(const char *(*name)(int), int value, int count)
{
    return value >= 0 && value < count ? name(value) : "";
}

Weapon LookUp(const char *name)
{
    return BG_GetWeaponForName(name, G_GetWeaponIndexForName);
}

// Argument 0 as a weapon that must exist (the weapon-name error otherwise).
Weapon CheckedWeapon()
{
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = LookUp(name);
    Scr_ReportWeaponNameError(BG_IsKnownWeapon(weapon), name);
    return weapon;
}

// Raises no error itself, so a caller has to test the weapon, or use BG_GetKnownWeaponDef, before
// it reads a definition.
Weapon ArgWeapon()
{
    return LookUp(Scr_GetString(kInst, 0));
}

void AddFullName(Weapon weapon)
{
    char name[FULL_NAME_SIZE];
    BG_GetWeaponName(weapon, name, sizeof(name));
    Scr_AddString(kInst, name);
}

int ClipRelative(const WeaponDef *def, Weapon weapon, int count)
{
    // Some weapons state ammo in clips: a count of 4 with a clip size of 30 gives 120 rounds.
    // Without the flag the 4 is returned as it is.
    return def->ammoCountClipRelative ? count * BG_GetClipSize(weapon) : count;
}

// The names of every registered weapon whose flag is set.
void AddWeaponsWhere(uint8_t WeaponDef::*flag)
{
    Scr_MakeArray(kInst);
    for (int i = 0; i < BG_GetNumWeapons(); ++i) {
        const Weapon weapon = BG_MakeWeapon(i);
        const WeaponDef *def = BG_GetWeaponDef(weapon);
        if (!def || !(def->*flag))
            continue;
        // Each element takes two steps: push the value, then Scr_AddArray moves it into the array
        // opened above.
        AddFullName(weapon);
        Scr_AddArray(kInst);
    }
}

// A sound of the weapon whose index the value's low byte gives; "" for none, "not given" (0xFF)
// or an index no weapon is known at.
void AddWeaponSound(const char *WeaponDef::*sound)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(BG_MakeWeapon(Scr_GetInt(kInst, 0)));
    Scr_AddString(kInst, def && def->*sound ? def->*sound : "");
}

// Names by which a script means no weapon on purpose; the model queries use this to print nothing
// for them.
bool IsNoWeaponName(const char *name)
{
    return !*name || !I_stricmp(name, "none");
}

int AttachmentArg(unsigned int index)
{
    const int attachment = BG_GetAttachmentIndexFromName(Scr_GetString(kInst, index));
    // ATTACHMENT_NONE is refused along with unknown names, so "no attachment" cannot be asked for.
    if (attachment <= ATTACHMENT_NONE || attachment >= ATTACHMENT_TYPE_COUNT)
        Scr_ParamErrorf(kInst, index, "Unknown attachment \"%s\"", Scr_GetString(kInst, index));
    return attachment;
}

bool IsOptic(Weapon weapon, int attachment)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    // The attachment indexes the table directly and must lie below ATTACHMENT_TYPE_COUNT. A
    // missing variant, table or record counts as not an optic.
    const WeaponAttachment *record = variant && variant->attachments ? variant->attachments[attachment] : nullptr;
    return record && record->attachmentType == ATTACHMENT_TYPE_OPTIC;
}

// The server's model of the player carries the stowed weapon: a change rebuilds it.
void FlagClientInfoForUpdate(const game_entity_t *ent)
{
    // The entity number is the index here, so the entity must be a player.
    level_bgs.clientinfo[ent->s.number].dobjDirty = 1;
}

void SetStowed(game_entity_t *ent, Weapon weapon)
{
    player_state_t &ps = ent->client->ps;
    FlagClientInfoForUpdate(ent);
    ps.stowedWeapon = weapon;
    // The flag follows the rounds this player has in the clip of the stowed weapon. For a weapon
    // that is not known it stays as it was; ScrCmd_ClearStowedWeapon is the method that clears it.
    if (BG_IsKnownWeapon(weapon)) {
        if (BG_GetAmmoInClip(&ps, weapon) > 0)
            ps.eFlags2 &= ~EF2_STOWED_CLIP_EMPTY;
        else
            ps.eFlags2 |= EF2_STOWED_CLIP_EMPTY;
    }
}

} // namespace

const char *GScr_WeaponTypeName(int type)
{
    return NameOf(BG_GetWeaponTypeName, type, WEAPTYPE_COUNT);
}

void GScr_WeaponClipSize()
{
    Scr_AddInt(kInst, BG_GetClipSize(CheckedWeapon()));
}

void GScr_WeaponIsSemiAuto()
{
    Scr_AddInt(kInst, BG_GetWeaponFireType(CheckedWeapon()) == FIRE_TYPE_SINGLE_SHOT);
}

void GScr_WeaponIsBoltAction()
{
    Scr_AddInt(kInst, BG_GetWeaponDef(CheckedWeapon())->boltAction);
}

void GScr_WeaponIsGasWeapon()
{
    const Weapon weapon = ArgWeapon();
    Scr_AddInt(kInst, BG_IsKnownWeapon(weapon) && BG_GetWeaponDef(weapon)->weaponType == WEAPTYPE_GAS);
}

void GScr_WeaponType()
{
    Scr_AddString(kInst, GScr_WeaponTypeName(BG_GetWeaponDef(CheckedWeapon())->weaponType));
}

void GScr_WeaponClass()
{
    const Weapon weapon = ArgWeapon();
    // Two different fallbacks: "none" when the name is no known weapon, and "" when the weapon is
    // known but its class lies outside the name table.
    Scr_AddString(kInst, BG_IsKnownWeapon(weapon)
                             ? NameOf(BG_GetWeaponClassName, BG_GetWeaponDef(weapon)->weaponClass, WEAPCLASS_COUNT)
                             : "none");
}

void GScr_WeaponMountable()
{
    const WeaponDef *def = BG_GetKnownWeaponDef(ArgWeapon());
    Scr_AddInt(kInst, def ? def->mountableWeapon : 0);
}

void GScr_WeaponInventoryType()
{
    const int inventoryType = BG_GetWeaponDef(CheckedWeapon())->inventoryType;
    Scr_AddString(kInst, NameOf(BG_GetWeaponInventoryTypeName, inventoryType, WEAPINVENTORY_COUNT));
}

void GScr_WeaponStartAmmo()
{
    const Weapon weapon = CheckedWeapon();
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    Scr_AddInt(kInst, ClipRelative(def, weapon, def->startAmmo));
}

void GScr_WeaponMaxAmmo()
{
    const Weapon weapon = CheckedWeapon();
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    Scr_AddInt(kInst, ClipRelative(def, weapon, def->maxAmmo));
}

void GScr_WeaponFireTime()
{
    const Weapon weapon = ArgWeapon();
    // The weapon data holds milliseconds and scripts get seconds: 750 becomes 0.75. An unknown
    // name gives 0 here, whereas GScr_WeaponReloadTime raises the error.
    Scr_AddFloat(kInst, BG_IsKnownWeapon(weapon) ? static_cast<float>(BG_GetFireTime(weapon)) * 0.001f : 0.0f);
}

void GScr_WeaponReloadTime()
{
    Scr_AddFloat(kInst, static_cast<float>(BG_GetReloadTime(CheckedWeapon())) * 0.001f);
}

void GScr_WeaponBlocksProne()
{
    Scr_AddBool(kInst, BG_WeaponBlocksProne(CheckedWeapon()));
}

void GScr_IsWeaponClipOnly()
{
    const Weapon weapon = ArgWeapon();
    Scr_AddBool(kInst, BG_IsKnownWeapon(weapon) && BG_WeaponIsClipOnly(weapon));
}

void GScr_IsWeaponDetonationTimed()
{
    const Weapon weapon = ArgWeapon();
    Scr_AddBool(kInst, BG_IsKnownWeapon(weapon) && BG_GetWeaponDef(weapon)->timedDetonation);
}

void GScr_IsItemRestricted()
{
    // The argument is an item reference, not a weapon name. One that is not found has a negative
    // index and counts as not restricted.
    const int item = BG_UnlockablesGetItemIndexFromRef(Scr_GetString(kInst, 0));
    Scr_AddBool(kInst, item >= 0 && Com_GametypeSettings_IsItemRestricted(item, false));
}

void GScr_GetWeaponSupportedAttachments()
{
    const Weapon weapon = CheckedWeapon();
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    // Opened before the early return, so a weapon without an attachment table yields an empty
    // array instead of no value.
    Scr_MakeArray(kInst);
    if (!variant || !variant->attachments)
        return;
    for (int attachment = 0; attachment < ATTACHMENT_TYPE_COUNT; ++attachment) {
        if (!variant->attachments[attachment])
            continue;
        Scr_AddString(kInst, BG_GetAttachmentName(attachment));
        Scr_AddArray(kInst);
    }
}

void GScr_WeaponHasAttachment()
{
    const Weapon weapon = CheckedWeapon();
    bool found = false;
    // Asks whether the weapon has at least one of the named attachments. The loop goes on after a
    // match so that each later name is still checked, and a wrong one is reported either way. With
    // no attachment arguments the answer is false.
    for (unsigned int i = 1; i < Scr_GetNumParam(kInst); ++i) {
        const int attachment = AttachmentArg(i);
        if (!found && BG_WeaponHasAttachment(weapon, attachment))
            found = true;
    }
    Scr_AddBool(kInst, found);
}

void GScr_WeaponAttachmentCount()
{
    // Three fields of 6 bits, at bits 8, 14 and 20, are taken as filled in that order. An empty
    // first field gives 0 whatever the others hold, and a filled third gives 3 without a look at
    // the second. Fields 5, 9 and 0 pass the first test, fail the second because the third field
    // is empty, fail the last because 9 is not 0, and leave the count at 2.
    const uint32_t data = CheckedWeapon().weaponData;
    int count = 2;
    if (!((data >> 8) & 0x3F))
        count = 0;
    else if ((data >> 20) & 0x3F)
        count = 3;
    else if (!((data >> 14) & 0x3F))
        count = 1;
    Scr_AddInt(kInst, count);
}

void GScr_GetWeaponAttachments()
{
    const int item = BG_UnlockablesGetItemIndexFromName(Scr_GetString(kInst, 0));
    int filters[2] = {ATTACHMENT_NONE, ATTACHMENT_NONE};
    const unsigned int filterCount = Scr_GetNumParam(kInst) - 1;
    for (unsigned int i = 0; i < filterCount; ++i)
        filters[i] = BG_GetAttachmentIndexFromName(Scr_GetString(kInst, i + 1));
    Scr_MakeArray(kInst);
    if (item < 0)
        return;
    // Starts at 1, so entry 0 of the item's list is not reported. An attachment is listed only if
    // it is compatible with each filter given; with no filter all the entries from 1 on are
    // listed.
    for (int n = 1; n < BG_UnlockablesGetNumItemAttachments(item); ++n) {
        const int attachment = BG_UnlockablesGetItemAttachment(item, n);
        bool compatible = true;
        for (unsigned int i = 0; i < filterCount; ++i)
            compatible = compatible && BG_AttachmentsAreCompatible(attachment, filters[i]);
        if (!compatible)
            continue;
        Scr_AddString(kInst, BG_GetAttachmentName(attachment));
        Scr_AddArray(kInst);
    }
}

void GScr_WeaponAltWeaponName()
{
    const Weapon alt = BG_GetAltWeapon(CheckedWeapon());
    // A weapon without a known alternate is an ordinary case and answers "none"; only an unknown
    // name in the argument is an error.
    if (BG_IsKnownWeapon(alt))
        AddFullName(alt);
    else
        Scr_AddString(kInst, "none");
}

void GScr_WeaponDualWieldWeaponName()
{
    const Weapon weapon = CheckedWeapon();
    if (BG_IsDualWieldWeapon(weapon))
        AddFullName(BG_GetDualWieldWeapon(weapon));
    else
        Scr_AddString(kInst, "none");
}

void GScr_WeaponIsDualWield()
{
    Scr_AddInt(kInst, BG_IsDualWieldWeapon(CheckedWeapon()));
}

void GScr_GetWatcherWeapons()
{
    // Watched weapons are those whose definition has dieOnRespawn set; there is no separate list
    // to maintain.
    AddWeaponsWhere(&WeaponDef::dieOnRespawn);
}

void GScr_GetRetrievableWeapons()
{
    AddWeaponsWhere(&WeaponDef::retrievable);
}

void GScr_GetWeaponIndexFromName()
{
    // The sound queries below take such an index as their argument, not a name.
    Scr_AddInt(kInst, BG_GetWeaponIndex(ArgWeapon()));
}

void GScr_GetWeaponFireSound()
{
    AddWeaponSound(&WeaponDef::fireSound);
}

void GScr_GetWeaponFireSoundPlayer()
{
    AddWeaponSound(&WeaponDef::fireSoundPlayer);
}

void GScr_GetWeaponPickupSound()
{
    AddWeaponSound(&WeaponDef::pickupSound);
}

void GScr_GetWeaponPickupSoundPlayer()
{
    AddWeaponSound(&WeaponDef::pickupSoundPlayer);
}

void GScr_GetWeaponModel()
{
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = LookUp(name);
    if (!BG_IsKnownWeapon(weapon)) {
        // Only a name that was meant to be a weapon gets the console message; "" and "none" return
        // the empty model name quietly.
        if (!IsNoWeaponName(name))
            Com_Printf(CON_CHANNEL_SCRIPT, "unknown weapon '%s' in getWeaponModel\n", name);
        Scr_AddString(kInst, "");
        return;
    }
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    int variant = 0;
    // The variant is read only when exactly two arguments are given; otherwise slot 0 is used.
    if (Scr_GetNumParam(kInst) == 2)
        variant = Scr_GetInt(kInst, 1);
    // Only the definition's own model slots can be read.
    if (variant < 0 || variant >= WEAPON_DEF_MODELS || !def->worldModel || !def->worldModel[variant])
        variant = 0;
    const XModel *model = def->worldModel ? def->worldModel[variant] : nullptr;
    Scr_AddString(kInst, model ? XModelGetName(model) : "");
}

void GScr_GetWeaponStowedModel()
{
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = LookUp(name);
    if (!BG_IsKnownWeapon(weapon)) {
        if (!IsNoWeaponName(name))
            Com_Printf(CON_CHANNEL_SCRIPT, "unknown weapon '%s' in WeaponHasStowedModel\n", name);
        Scr_AddInt(kInst, 0);
        return;
    }
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const bool stowable = def->weaponClass != WEAPCLASS_GRENADE && def->weaponClass != WEAPCLASS_KILLSTREAK_ALT_STORED;
    // The answer is 1 or 0, not a model name: it tells whether world model slot 1 is filled.
    // Grenades and the alternate stored killstreak class answer 0 even if it is.
    Scr_AddInt(kInst, stowable && def->worldModel && def->worldModel[1]);
}

void ScrCmd_GetWeaponOptic(scr_entref_t entref)
{
    const game_entity_t *player = GScr_GetPlayerForMethod(entref);
    const Weapon weapon = CheckedWeapon();
    // The fraction must be exactly 1; at 0.99 the answer is still "". The weapon comes from the
    // argument and need not be the one in hand. If several optics are attached, the one with the
    // lowest index is returned.
    if (player->client->ps.fWeaponPosFrac == 1.0f) {
        for (int attachment = 1; attachment < ATTACHMENT_TYPE_COUNT; ++attachment) {
            if (BG_WeaponHasAttachment(weapon, attachment) && IsOptic(weapon, attachment)) {
                Scr_AddString(kInst, BG_GetAttachmentName(attachment));
                return;
            }
        }
    }
    Scr_AddString(kInst, "");
}

void ScrCmd_GetAmmoCount(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerForMethod(entref);
    const Weapon weapon = ArgWeapon();
    Scr_AddInt(kInst, BG_IsKnownWeapon(weapon) ? BG_GetTotalAmmo(&player->client->ps, weapon) : 0);
}

void ScrCmd_SetStowedWeapon(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // Entities without a client are ignored without an error, before the argument is read.
    if (!ent->client)
        return;
    const char *name = Scr_GetString(kInst, 0);
    // An empty name skips the lookup and stows the empty weapon.
    SetStowed(ent, *name ? LookUp(name) : Weapon{});
}

void ScrCmd_ClearStowedWeapon(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetPlayerForMethod(entref);
    ent->client->ps.stowedWeapon = Weapon{};
    // With nothing stowed, the clip-empty flag of the last weapon must not remain.
    ent->client->ps.eFlags2 &= ~EF2_STOWED_CLIP_EMPTY;
    FlagClientInfoForUpdate(ent);
}

void ScrCmd_GetStowedWeapon(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // An entity that is not a player gets the same "none" as a player with nothing stowed.
    if (!ent->client || !BG_IsKnownWeapon(ent->client->ps.stowedWeapon))
        Scr_AddString(kInst, "none");
    else
        AddFullName(ent->client->ps.stowedWeapon);
}

void ScrCmd_SetWeapon(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // Writes the entity state's weapon directly, so players are refused. The error for an unknown
    // name also returns before the write, and the entity keeps the weapon it had.
    if (ent->client) {
        Scr_Error(kInst, "Scr_SetWeapon: should not be used with players", false);
        return;
    }
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = LookUp(name);
    if (!BG_IsKnownWeapon(weapon)) {
        Scr_Errorf(kInst, "SetWeapon called with unknown weapon name %s\n", name);
        return;
    }
    ent->s.weapon = weapon;
}
