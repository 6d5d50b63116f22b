/*
 * Answers script questions about a player's classes: which item, weapon, perks or render options a
 * class gives and what it costs. Class data comes from G_GetPlayerClassLoadout, which picks the
 * source by class index and session type and fills a cacRoot that slot lookups then read.
 * LoadoutItem adds the game type's restrictions on top, and WeaponName turns a weapon item and its
 * attachment slots into a full weapon name. Class indices from scripts go through a range check
 * before they reach the class data. Render options travel as one packed integer, built by
 * PlayerCmd_CalcWeaponOptions and stepped by PlayerCmd_NextPlayerRenderOption.
 */
#include "game/g_scr_loadout.h"

#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_weapon_options.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "ddl/livestats_storage.h"
#include "game/g_gamerprofile.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_spawnsystem_telemetry.h"
#include "game/g_weapon.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "server/sv_stats.h"
#include "universal/blackbox.h"
#include "universal/q_shared.h"

namespace {

const scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// Slot numbers within a class. The secondary weapon's slots are the primary's plus 10: camo 4 and
// 14, reticle 5 and 15, emblem 8 and 18, tag 9 and 19, first attachment 1 and 11.
enum : int {
    SLOT_PRIMARY = 0,
    SLOT_PRIMARY_CAMO = 4,
    SLOT_PRIMARY_RETICLE = 5,
    SLOT_PRIMARY_EMBLEM = 8,
    SLOT_PRIMARY_TAG = 9,
    SLOT_SECONDARY_CAMO = 14,
    SLOT_SECONDARY_RETICLE = 15,
    SLOT_SECONDARY_EMBLEM = 18,
    SLOT_SECONDARY_TAG = 19,
    SLOT_KNIFE_CAMO = 20,
    SLOT_PRIMARY_ATTACHMENT1 = 1,
    SLOT_SECONDARY_ATTACHMENT1 = 11,
    ATTACHMENT_SLOTS = 3,
    PRIMARY_ATTACHMENTS = 3,
    SECONDARY_ATTACHMENTS = 2,
    ATTACHMENT_DUAL_WIELD = 4,
    SLOT_KILLSTREAK1 = 40,
    KILLSTREAK_SLOTS = 4,
    SPECIALTY_SLOTS = 6,
    FIRST_GREED_SPECIALTY = 3, // specialty4, the first a greed card gives
    WEAPON_SECONDARY = 1,
    WEAPON_MELEE = 2,
    GAMEMODE_BIT_PROFILE_CLASSES = 2,
};

// Layout of a weapon options value: camo in bits 0 to 6, reticle in bits 7 to 12, tag in bit 13,
// emblem in bit 14 and the owner in bits 15 to 19. The owner is the client number plus 1, so 0
// means that none is set.
constexpr uint32_t OPTION_OWNER_MASK = 0xF8000u;
constexpr int BONUS_CARD_MAX = 7;
constexpr int MAX_ITEM_INDEX = 255;
constexpr uint32_t OPTION_CAMO_MASK = 0x7Fu;
constexpr uint32_t OPTION_RETICLE_MASK = 0x3Fu << 7;
constexpr uint32_t OPTION_TAG = 1u << 13;
constexpr uint32_t OPTION_EMBLEM = 1u << 14;
// As many steps as the widest option, the 7-bit camo, has values.
constexpr int OPTION_MAX_STEPS = 128;
constexpr int kWeaponNameSize = 64;

// One step of an option of a weapon options value in a direction.
uint32_t StepOption(uint32_t options, uint32_t mask, int direction)
{
    // The mask makes the value wrap both ways: camo 127 plus 1 gives 0, and 0 minus 1 gives 127. A
    // carry out of the field is masked off, so the other options keep their bits.
    if (mask == OPTION_CAMO_MASK)
        return (options & ~mask) | ((options + static_cast<uint32_t>(direction)) & mask);
    if (mask == OPTION_RETICLE_MASK) {
        // Shifted down first so that a step is one reticle: 63 forward wraps to 0.
        const uint32_t reticle = ((options >> 7) + static_cast<uint32_t>(direction)) & 0x3F;
        return (options & ~mask) | reticle << 7;
    }
    // Tag and emblem are single bits, so a step in either direction flips them.
    return options ^ mask;
}

// Gives 0 for an unknown name, which the caller reports. The melee camo uses the same bits as the
// camo and differs only in the weapon it is applied to.
uint32_t OptionMask(const char *name)
{
    if (!strcmp(name, "camo") || !strcmp(name, "meleecamo"))
        return OPTION_CAMO_MASK;
    if (!strcmp(name, "reticle"))
        return OPTION_RETICLE_MASK;
    if (!strcmp(name, "emblem"))
        return OPTION_EMBLEM;
    if (!strcmp(name, "tag"))
        return OPTION_TAG;
    return 0;
}

// The options value a class slot's option index gives through the weapon-options table: 1 for a
// tag or an emblem, else the option's index in its group; 0 for an empty slot (0) and when the
// table has no such option.
int TableOptionValue(int group, int index)
{
    const int option = index ? BG_GetWeaponOptionForGroupIndex(group, index) : -1;
    if (option < 0)
        return 0;
    const int type = BG_GetWeaponOptionGroup(option);
    return type == WEAPONOPTION_GROUP_TAG || type == WEAPONOPTION_GROUP_EMBLEM ? 1
                                                                                 : BG_GetWeaponOptionGroupIndex(option);
}

// The item a slot of a class holds, -1 for a restricted item of a custom class (the grenade
// counts stay).
int LoadoutItem(const game_entity_t *player, int classIndex, const char *slotName)
{
    cacRoot root;
    G_GetPlayerClassLoadout(player, classIndex, &root);
    // A missing or unknown slot name ends in -1, so callers must be ready for a negative item.
    const int slot = slotName[0] ? BG_UnlockablesGetLoadoutSlotFromName(slotName) : -1;
    if (slot < 0)
        return -1;
    int item = BG_UnlockablesGetLoadoutItem(&root, classIndex, slot);
    // The grenade count slots hold a number, not an item index. Checking that number against the
    // item restrictions would test an unrelated item.
    const bool count = !strcmp(slotName, "primarygrenadecount") || !strcmp(slotName, "specialgrenadecount");
    // Preset classes skip this test, as they come from the game type's settings themselves.
    if (classIndex < CUSTOM_CLASS_COUNT && !count && item > 0 && Com_GametypeSettings_IsItemRestricted(item, false))
        item = -1;
    // While the two-tacticals card is restricted the primary grenade slot answers 0, whatever the
    // class holds, even if the test above made it -1.
    if (!strcmp(slotName, "primarygrenade")) {
        const int card = BG_UnlockablesGetItemIndexFromRef("bonuscard_two_tacticals");
        if (card > 0 && Com_GametypeSettings_IsItemRestricted(card, false))
            return 0;
    }
    // While the danger-close card is restricted the count is fixed at 1.
    if (!strcmp(slotName, "primarygrenadecount")) {
        const int card = BG_UnlockablesGetItemIndexFromRef("bonuscard_danger_close");
        if (card > 0 && Com_GametypeSettings_IsItemRestricted(card, false))
            return 1;
    }
    return item;
}

// Whether the item of that reference exists and the game type's settings restrict it.
bool RestrictedRef(const char *ref)
{
    const int item = BG_UnlockablesGetItemIndexFromRef(ref);
    // An unknown reference gives no positive index and so counts as not restricted.
    return item > 0 && Com_GametypeSettings_IsItemRestricted(item, false);
}

// A filled attachment slot costs 1 point and an empty one 0. For an item with 5 attachments,
// number 3 costs 1, while 0 and 6 cost nothing.
int AttachmentAllocationCost(int item, int number)
{
    return number != 0 && number <= BG_UnlockablesGetNumItemAttachments(item);
}

// The attachment an attachment slot of a class names on its weapon item; 0 for none or a
// restricted one.
int SlotAttachment(const cacRoot &root, int classIndex, int weaponItem, int slot)
{
    // The slot holds a number in the weapon item's own attachment list, so the same number can
    // mean different attachments on two weapons. It is translated through the weapon item before
    // the restriction is tested.
    const int number = BG_UnlockablesGetLoadoutItem(&root, classIndex, slot);
    if (number <= 0)
        return ATTACHMENT_NONE;
    const int attachment = BG_UnlockablesGetItemAttachment(weaponItem, number);
    if (attachment == ATTACHMENT_NONE || Com_GametypeSettings_IsAttachmentRestricted(attachment, false))
        return ATTACHMENT_NONE;
    return attachment;
}

// The full name of a weapon item with the attachments of its slots: the '_' form, or the '+' form
// in the weapon system's order when the weapon has attachment variants; a dual-wield attachment
// takes the '_' form and goes first.
std::string WeaponName(const cacRoot &root, int classIndex, int item, const char *slotName, bool secondary)
{
    const char *ref = BG_UnlockablesGetItemRef(item);
    // A slot without a usable weapon ends here, so callers get a name even when there is none to
    // give.
    if (!ref || !ref[0] || !BG_UnlockablesIsWeaponItem(item))
        return "weapon_null_mp";
    const std::string base = std::string(ref) + "_mp";
    const int index = BG_FindWeaponIndexForName(base.c_str());
    // The base weapon decides the form of the name, so it is looked up before the attachments are
    // collected. Index 0 or less means that the weapon is not known, and the '_' form stays.
    bool plusForm = index > 0 && BG_HasAttachmentTable(BG_GetWeaponVariantDef(BG_MakeWeapon(index)));
    // A primary has three attachment slots and a secondary two. With the slot's gunfighter card
    // restricted the last one is ignored, leaving two or one.
    int count = secondary ? SECONDARY_ATTACHMENTS : PRIMARY_ATTACHMENTS;
    if (RestrictedRef(va("bonuscard_%s_gunfighter", slotName)))
        --count;
    std::vector<std::string> names;
    const int firstSlot = secondary ? SLOT_SECONDARY_ATTACHMENT1 : SLOT_PRIMARY_ATTACHMENT1;
    for (int i = 0; i < count; ++i) {
        const int attachment = SlotAttachment(root, classIndex, item, firstSlot + i);
        if (attachment == ATTACHMENT_NONE)
            continue;
        if (attachment == ATTACHMENT_DUAL_WIELD) {
            // Changes the form for the whole name, including attachments collected before this
            // one.
            plusForm = false;
            names.insert(names.begin(), BG_GetAttachmentName(attachment));
        } else {
            names.push_back(BG_GetAttachmentName(attachment));
        }
    }
    // Here the "_mp" suffix comes last: a weapon "gun" with "dw" and "sight" becomes
    // "gun_dw_sight_mp". The '+' form below puts it before the attachments: "gun_mp+sight+grip".
    if (!plusForm) {
        std::string name = ref;
        for (const std::string &attachment : names)
            name += "_" + attachment;
        return name + "_mp";
    }
    std::string name = base;
    for (const std::string &attachment : names)
        name += "+" + attachment;
    char full[kWeaponNameSize];
    // The name is turned into a weapon and back, so the class's slot order gives way to the order
    // the weapon system uses. The same attachments in different slots then give the same name.
    BG_GetWeaponName(BG_GetWeaponForName(name.c_str(), G_GetWeaponIndexForName), full, sizeof(full));
    return full;
}

// The self of a loadout method, which must have a client.
const game_entity_t *LoadoutPlayer(scr_entref_t entref, const char *error)
{
    const game_entity_t *player = GScr_GetEntityForMethod(entref);
    if (!player->client)
        Scr_Error(kInst, error, false);
    return player;
}

// Reads class index and slot name for the item methods. Without a slot name the empty text makes
// LoadoutItem answer -1.
int LoadoutItemArgs(scr_entref_t entref, const char *error)
{
    const game_entity_t *player = LoadoutPlayer(entref, error);
    const int classIndex = G_ClassSlotArg(0);
    const char *slotName = Scr_GetNumParam(kInst) > 1 ? Scr_GetString(kInst, 1) : "";
    return LoadoutItem(player, classIndex, slotName);
}

} // namespace

// Fills root from one of three sources. Indices from CUSTOM_CLASS_COUNT up are preset classes held
// by the game type settings, taken per team if the settings say so and from team 0 otherwise.
// Custom classes come from the gamer profile in system link and the profile game mode, and from
// the client's stats buffer in other sessions. The player must have a client, as the per-team case
// reads its team.
void G_GetPlayerClassLoadout(const game_entity_t *player, int classIndex, cacRoot *root)
{
    if (classIndex >= CUSTOM_CLASS_COUNT) {
        const int team = Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_PRESET_CLASSES_PER_TEAM)
                             ? player->client->sess.cs.team
                             : 0;
        Com_GametypeSettings_GetCACRoot(team, &root->rootState, &root->buffer);
        return;
    }
    if (Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK) || Com_GameMode_IsMode(GAMEMODE_BIT_PROFILE_CLASSES))
        GamerProfile_GetCACRoot(root, 0);
    else
        LiveStats_GetCACRootForBuffer(root, SV_GetClientStatsBuffer(player->s.number));
}

// Shared range check for class arguments. Builtins here call it before a lookup, since the class
// index is used to find slots in the class data.
int G_ClassSlotArg(unsigned int arg)
{
    const int classIndex = Scr_GetInt(kInst, arg);
    if (classIndex < 0 || classIndex >= TOTAL_CLASS_COUNT)
        Scr_ParamErrorf(kInst, arg, "class slot %i is out of range 0 to 14", classIndex);
    return classIndex;
}

void GScr_GetRefFromItemIndex()
{
    const char *ref = BG_UnlockablesGetItemRef(Scr_GetInt(kInst, 0));
    // Scripts get an empty string for an unknown item, so they can compare the result without
    // testing for undefined.
    Scr_AddString(kInst, ref ? ref : "");
}

void GScr_GetItemGroupFromItemIndex()
{
    const int item = Scr_GetInt(kInst, 0);
    // The group is asked for only when the item has an entry.
    const char *group = BG_UnlockablesGetItemInfo(item) ? BG_UnlockablesGetItemGroupNameForItem(item) : nullptr;
    Scr_AddString(kInst, group ? group : "");
}

void GScr_GetBaseWeaponItemIndex()
{
    const char *name = Scr_GetString(kInst, 0);
    int attachments = 0;
    int index = 0;
    const int item = G_GetWeaponItemIndex(name, &attachments, &index);
    // The two results fail differently: an unknown weapon raises an error, while a known weapon
    // without an unlockable item answers 0.
    if (index <= 0) {
        Scr_Errorf(kInst, "GetBaseWeaponItemIndex: invalid weapon %s passed.", name);
        Scr_AddInt(kInst, 0);
        return;
    }
    Scr_AddInt(kInst, item > 0 ? item : 0);
}

void GScr_GetItemAttachment()
{
    const char *name = BG_UnlockablesGetItemAttachmentName(Scr_GetInt(kInst, 0), Scr_GetInt(kInst, 1));
    Scr_AddString(kInst, name ? name : "");
}

void GScr_GetItemAttachmentAllocationCost()
{
    if (Scr_GetNumParam(kInst) != 2)
        Scr_Error(kInst, "GetItemAttachmentAllocationCost requires at 2 parameters.", false);
    const int item = Scr_GetInt(kInst, 0);
    Scr_AddInt(kInst, AttachmentAllocationCost(item, Scr_GetInt(kInst, 1)));
}

void ScrCmd_GetLoadoutItem(scr_entref_t entref)
{
    // The number is passed on as it is, so the script sees -1 for an unknown slot or a restricted
    // item.
    Scr_AddInt(kInst, LoadoutItemArgs(entref, "getloadoutitem: entity must be a player entity"));
}

void ScrCmd_GetLoadoutItemRef(scr_entref_t entref)
{
    const int item = LoadoutItemArgs(entref, "getloadoutitem: entity must be a player entity");
    // Item 0 is still looked up. A negative item, or one without a reference, ends as the null
    // weapon's name.
    const char *ref = item >= 0 ? BG_UnlockablesGetItemRef(item) : nullptr;
    Scr_AddString(kInst, ref && ref[0] ? ref : "weapon_null_mp");
}

// Packs the options in one of two ways. Two arguments, a class and a weapon kind, read them from
// the class. Otherwise the script gives them itself: argument 0 camo, 2 reticle, 3 tag and 4
// emblem, the last two optional.
void PlayerCmd_CalcWeaponOptions(scr_entref_t entref)
{
    const game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    // The owner goes in first and is kept in both forms: client 3 gives 4 << 15, or 0x20000.
    uint32_t options = (static_cast<uint32_t>(player->s.number + 1) << 15) & OPTION_OWNER_MASK;
    const unsigned int args = Scr_GetNumParam(kInst);
    if (args == 2) {
        const int classIndex = G_ClassSlotArg(0);
        const int weapon = Scr_GetInt(kInst, 1);
        cacRoot root;
        G_GetPlayerClassLoadout(player, classIndex, &root);
        const auto slot = [&](int s) { return BG_UnlockablesGetLoadoutItem(&root, classIndex, s); };
        // Kind 2 is the knife, which has a camo and nothing else. Kind 1 is the secondary, and
        // other values are taken as the primary.
        if (weapon == WEAPON_MELEE) {
            options |= static_cast<uint32_t>(TableOptionValue(WEAPONOPTION_GROUP_CAMO, slot(SLOT_KNIFE_CAMO))) & 0x7f;
        } else {
            const bool secondary = weapon == WEAPON_SECONDARY;
            options |= static_cast<uint32_t>(slot(secondary ? SLOT_SECONDARY_CAMO : SLOT_PRIMARY_CAMO)) & 0x7f;
            options |= (static_cast<uint32_t>(slot(secondary ? SLOT_SECONDARY_RETICLE : SLOT_PRIMARY_RETICLE)) & 0x3f) << 7;
            options |= (static_cast<uint32_t>(slot(secondary ? SLOT_SECONDARY_TAG : SLOT_PRIMARY_TAG)) & 1) << 13;
            const int emblemIndex = slot(secondary ? SLOT_SECONDARY_EMBLEM : SLOT_PRIMARY_EMBLEM);
            // The emblem slot holds an option index, not a flag. The table lookup turns it into 1
            // when the option exists, so a slot with no matching option leaves the bit clear.
            const int emblem = TableOptionValue(WEAPONOPTION_GROUP_EMBLEM, emblemIndex);
            options |= (static_cast<uint32_t>(emblem) & 1) << 14;
        }
    } else {
        // Values are cut to their field, so an oversized one cannot spill into the next option.
        // For client 0 with camo 5, reticle 2 and tag 1 the result is 32768 + 8192 + 256 + 5 =
        // 41221.
        options |= static_cast<uint32_t>(Scr_GetInt(kInst, 0)) & 0x7f;
        options |= (static_cast<uint32_t>(Scr_GetInt(kInst, 2)) & 0x3f) << 7;
        if (args >= 4)
            options |= (static_cast<uint32_t>(Scr_GetInt(kInst, 3)) & 1) << 13;
        if (args >= 5)
            options |= (static_cast<uint32_t>(Scr_GetInt(kInst, 4)) & 1) << 14;
    }
    Scr_AddInt(kInst, static_cast<int>(options));
}

// No character option comes from a class: the loadout is read and the result is always 0.
void PlayerCmd_CalcPlayerOptions(scr_entref_t entref)
{
    const game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    if (Scr_GetNumParam(kInst) == 1) {
        cacRoot root;
        // The class argument still goes through the range check, so a bad index raises an error
        // here too.
        G_GetPlayerClassLoadout(player, G_ClassSlotArg(0), &root);
    }
    Scr_AddInt(kInst, 0);
}

void PlayerCmd_SetPlayerRenderOptions(scr_entref_t entref)
{
    GScr_GetPlayerEntityForMethod(entref)->client->ps.renderOptions = Scr_GetInt(kInst, 0);
}

void PlayerCmd_SetHighlighted(scr_entref_t entref)
{
    GScr_GetPlayerEntityForMethod(entref);
}

void GScr_GetDefaultClassSlot()
{
    const char *ref = BG_UnlockablesGetDefaultClassSlotRef(Scr_GetString(kInst, 0), Scr_GetString(kInst, 1));
    Scr_AddString(kInst, ref ? ref : "");
}

// Moves one option of a held weapon to the next valid value and stores it in the player state.
void PlayerCmd_NextPlayerRenderOption(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    if (Scr_GetNumParam(kInst) != 2)
        Scr_Error(kInst, "NextPlayerRenderOption takes 2 arguments: <optionName> <forward>", false);
    const char *name = Scr_GetString(kInst, 0);
    const uint32_t mask = OptionMask(name);
    if (!mask)
        Scr_Errorf(kInst, "NextPlayerRenderOption: Unknown option name: '%s'", name);
    // Exactly 1 steps forward and other numbers step back.
    const int direction = Scr_GetInt(kInst, 1) == 1 ? 1 : -1;
    player_state_t *ps = &player->client->ps;
    const Weapon weapon = !strcmp(name, "meleecamo") ? ps->meleeWeapon : ps->weapon;
    // A player who does not hold the weapon has no options to change, so the call ends quietly.
    PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon);
    if (!held)
        return;
    uint32_t options = held->options;
    // Steps over values the weapon does not support. If none is valid, 128 steps lead back to the
    // start: once around the camos, twice around the 64 reticles, an even number of flips for tag
    // and emblem. The search then ends with the options unchanged.
    for (int step = 0; step < OPTION_MAX_STEPS; ++step) {
        options = StepOption(options, mask, direction);
        if (CG_IsWeaponRenderOptionsValid(options, weapon))
            break;
    }
    if ((options & mask) != (held->options & mask))
        CG_PrintWeaponRenderOptions(options, weapon);
    // A tag or emblem needs an owner, so this player is filled in if the field is empty. An owner
    // already set stays, even if another player holds the weapon now.
    if ((mask == OPTION_TAG || mask == OPTION_EMBLEM) && !(options & OPTION_OWNER_MASK))
        options |= (static_cast<uint32_t>(player->s.number + 1) << 15) & OPTION_OWNER_MASK;
    held->options = options;
}

void ScrCmd_IsBonusCardActive(scr_entref_t entref)
{
    // The answer is in the self's client slot and stats.
    const game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    const int card = Scr_GetInt(kInst, 0);
    const int classIndex = Scr_GetInt(kInst, 1);
    // Test clients get 0 before the arguments are range checked and before any stats are read.
    if (svs.clients[player->s.number].bIsTestClient) {
        Scr_AddInt(kInst, 0);
        return;
    }
    if (card < 0 || card > BONUS_CARD_MAX)
        Scr_ParamErrorf(kInst, 0, "bonus card %i is out of range 0 to 7", card);
    if (classIndex < 0 || classIndex >= TOTAL_CLASS_COUNT)
        Scr_ParamErrorf(kInst, 1, "class %i is out of range 0 to 14", classIndex);
    // One byte for each custom class, filled from the client's stats and then used to judge the
    // card for the class asked about.
    uint8_t list[CUSTOM_CLASS_COUNT];
    BG_UnlockablesBuildBonusCardUseList(SV_GetClientStatsBuffer(player->s.number), list, sizeof(list));
    Scr_AddInt(kInst, BG_UnlockablesIsBonusCardActive(card, classIndex, list, sizeof(list)));
}

void ScrCmd_IsItemLocked(scr_entref_t entref)
{
    const game_entity_t *player = GScr_GetEntityForMethod(entref);
    if (!player->client)
        Scr_Error(kInst, "isItemLocked: entity must be a player entity", false);
    if (Scr_GetNumParam(kInst) > 1) {
        Scr_Error(kInst, "isItemLocked: takes one parameter.", false);
        Scr_AddInt(kInst, 0);
        return;
    }
    Scr_GetInt(kInst, 0);
    // Locks are judged for an active local client only, and a dedicated server has none.
    Scr_AddInt(kInst, 0);
}

void ScrCmd_IsItemPurchased(scr_entref_t entref)
{
    const game_entity_t *player = GScr_GetEntityForMethod(entref);
    if (!player->client)
        Scr_Error(kInst, "isItemLocked: entity must be a player entity", false);
    if (Scr_GetNumParam(kInst) > 1) {
        Scr_Error(kInst, "isItemPurchased: takes one parameter.", false);
        Scr_AddInt(kInst, 1);
        return;
    }
    const int item = Scr_GetInt(kInst, 0);
    const uint8_t *stats = SV_GetClientStatsBuffer(player->s.number);
    // The index must be 0 to 255 and the client must have a stats buffer before the lookup is
    // made. Otherwise the answer is 0 and no error is raised.
    Scr_AddInt(kInst, item >= 0 && item <= MAX_ITEM_INDEX && stats && BG_UnlockablesIsItemPurchasedForStats(item, stats));
}

void ScrCmd_GetLoadoutWeapon(scr_entref_t entref)
{
    const game_entity_t *player = LoadoutPlayer(entref, "GetLoadoutWeapon: entity must be a player entity");
    const int classIndex = G_ClassSlotArg(0);
    const char *slotName = Scr_GetNumParam(kInst) > 1 ? Scr_GetString(kInst, 1) : "";
    const int item = LoadoutItem(player, classIndex, slotName);
    const bool secondary = !strcmp(slotName, "secondary");
    // A primary weapon in the secondary slot depends on the overkill card. With that card
    // restricted the slot counts as empty, though the weapon itself may be allowed.
    if (secondary && BG_UnlockablesGetItemLoadoutSlot(item) == LOADOUTSLOT_PRIMARY &&
        RestrictedRef("bonuscard_overkill")) {
        Scr_AddString(kInst, "weapon_null_mp");
        return;
    }
    cacRoot root;
    // LoadoutItem reads the class into a root of its own, so it is fetched again here for the
    // attachment slots.
    G_GetPlayerClassLoadout(player, classIndex, &root);
    Scr_AddString(kInst, WeaponName(root, classIndex, item, slotName, secondary).c_str());
}

// Returns an array of perk names, empty when the class gives none. Empty or unavailable slots are
// skipped, so a perk's place in the array does not tell its slot.
void ScrCmd_GetLoadoutPerks(scr_entref_t entref)
{
    const game_entity_t *player = LoadoutPlayer(entref, "getloadoutperks: entity must be a player entity");
    const int classIndex = G_ClassSlotArg(0);
    Scr_MakeArray(kInst);
    for (int i = 0; i < SPECIALTY_SLOTS; ++i) {
        // Specialty slots 4 to 6 depend on the greed cards 1 to 3: i = 3 asks for
        // "bonuscard_perk_1_greed" and i = 5 for "bonuscard_perk_3_greed".
        if (i >= FIRST_GREED_SPECIALTY && RestrictedRef(va("bonuscard_perk_%i_greed", i - FIRST_GREED_SPECIALTY + 1)))
            continue;
        const int item = LoadoutItem(player, classIndex, BG_UnlockablesGetLoadoutSlotName(LOADOUTSLOT_FIRST_SPECIALTY + i));
        const char *ref = BG_UnlockablesIsItemAvailable(item) ? BG_UnlockablesGetItemRef(item) : nullptr;
        if (!ref)
            continue;
        // One item can give several perks, joined by '|' in its reference: "a|b" adds "a" and then
        // "b". At the end of a part start is set to the separator, and the loop's increment steps
        // past it.
        for (const char *start = ref;; ++start) {
            const char *end = strchr(start, '|');
            const std::string perk = end ? std::string(start, end) : std::string(start);
            Scr_AddString(kInst, perk.c_str());
            // Moves the string just pushed into the array made above, so the two calls must stay
            // paired.
            Scr_AddArray(kInst);
            if (!end)
                break;
            start = end;
        }
    }
}

// Adds up the points a class spends: first the items of the costed slots, then 1 for each filled
// attachment slot of both weapons. Restrictions apply through LoadoutItem, so a restricted item in
// a custom class is priced as item -1.
void ScrCmd_GetLoadoutAllocation(scr_entref_t entref)
{
    const game_entity_t *player = LoadoutPlayer(entref, "getloadoutallocation: entity must be a player entity");
    const int classIndex = G_ClassSlotArg(0);
    static const char *const kCostedSlots[] = {"primary",    "secondary",      "specialty1",     "specialty2",
                                               "specialty3", "specialty4",     "specialty5",     "specialty6",
                                               "primarygrenade", "specialgrenade", "bonuscard1", "bonuscard2",
                                               "bonuscard3"};
    int total = 0;
    for (const char *slot : kCostedSlots)
        total += BG_UnlockablesGetItemAllocationCost(LoadoutItem(player, classIndex, slot));
    cacRoot root;
    G_GetPlayerClassLoadout(player, classIndex, &root);
    for (const int weaponSlot : {int(LOADOUTSLOT_PRIMARY), int(LOADOUTSLOT_SECONDARY)}) {
        const int weapon = LoadoutItem(player, classIndex, BG_UnlockablesGetLoadoutSlotName(weaponSlot));
        // Without a weapon item its attachment slots have no list to be checked against and add
        // nothing.
        if (!BG_UnlockablesGetItemInfo(weapon))
            continue;
        // The attachment slots directly follow their weapon's slot, so weaponSlot + 1 is the
        // first.
        for (int i = 1; i <= ATTACHMENT_SLOTS; ++i)
            total += AttachmentAllocationCost(weapon, BG_UnlockablesGetLoadoutItem(&root, classIndex, weaponSlot + i));
    }
    Scr_AddInt(kInst, total);
}

// Logs a class choice as one row for the loadout and one for each killstreak and specialty slot.
// The spawn id, -1 without a spawn instance, ties the rows together.
void PlayerCmd_BBClassChoice(scr_entref_t entref)
{
    const game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    const int classIndex = G_ClassSlotArg(0);
    // The weapon names come as a pair: once there is a second argument, the third is read too.
    const bool named = Scr_GetNumParam(kInst) > 1;
    const char *primaryName = named ? Scr_GetString(kInst, 1) : "";
    const char *secondaryName = named ? Scr_GetString(kInst, 2) : "";
    cacRoot root;
    G_GetPlayerClassLoadout(player, classIndex, &root);
    // Reads the slots directly instead of through LoadoutItem, so the log shows what the class
    // holds, restricted items included.
    const auto item = [&](int slot) { return BG_UnlockablesGetLoadoutItem(&root, classIndex, slot); };
    const auto name = [&](int slot) {
        const char *text = BG_UnlockablesGetItemName(item(slot));
        // The text goes to a %s, so an item without a name must give an empty string and not null.
        return text ? text : "";
    };
    const spawn_instance_t *spawn = SpawnSystem_GetSpawnInstance(player->s.number);
    const int spawnId = spawn ? spawn->instanceId : -1;
    // The values have to follow the format's order and types. Slots 9 and 19, the two tags, are
    // left out, and the two grenade counts are logged as numbers, not as item names.
    Blackbox_Print(-1, "mploadouts",
                   "spawnid %d primaryname %s primary %s primaryattachmenttop %s primaryattachmentbottom %s "
                   "primaryattachmentmuzzle %s primarycamo %s primaryreticle %s primaryreticlecolor %s primarylens %s "
                   "primaryemblem %s secondaryname %s secondary %s secondaryattachmenttop %s "
                   "secondaryattachmentbottom %s secondaryattachmentmuzzle %s secondarycamo %s secondaryreticle %s "
                   "secondaryreticlecolor %s secondarylens %s secondaryemblem %s primarygrenade %s "
                   "primarygrenadecount %d specialgrenade %s specialgrenadecount %d",
                   spawnId, primaryName, name(0), name(1), name(2), name(3), name(4), name(5), name(6), name(7),
                   name(8), secondaryName, name(10), name(11), name(12), name(13), name(14), name(15), name(16),
                   name(17), name(18), name(LOADOUTSLOT_PRIMARYGRENADE), item(LOADOUTSLOT_PRIMARYGRENADECOUNT),
                   name(LOADOUTSLOT_SPECIALGRENADE), item(LOADOUTSLOT_SPECIALGRENADECOUNT));
    for (int i = 0; i < KILLSTREAK_SLOTS; ++i)
        Blackbox_Print(-1, "mpkillstreaks", "spawnid %d name %s", spawnId, name(SLOT_KILLSTREAK1 + i));
    for (int i = 0; i < SPECIALTY_SLOTS; ++i)
        Blackbox_Print(-1, "mpspecialties", "spawnid %d name %s", spawnId, name(LOADOUTSLOT_FIRST_SPECIALTY + i));
}
